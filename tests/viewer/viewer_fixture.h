// Shared by the viewer tests: one offscreen QApplication, small PDFs made on the spot, and a
// viewer over them.
#pragma once

#include "qx_test_app.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <gtest/gtest.h>

#include "pdfcore/document.h"
#include "viewer/page_viewer.h"

namespace qx::viewer::test {

inline void ensureApp()
{
    qx::test::ensureApp();
}

struct PageSpec {
    float width = 612;
    float height = 792;
    std::string content;  // content stream; empty for a blank page
    std::string extra;    // more page dictionary entries ("/Rotate 90", "/UserUnit -1")
};

// A PDF with a correct cross-reference table, one page per spec.
inline QByteArray buildPdf(const std::vector<PageSpec>& pages)
{
    std::vector<std::string> objects {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (const PageSpec& p : pages) {
        std::string contents;
        if (!p.content.empty()) {
            objects.push_back("<< /Length " + std::to_string(p.content.size()) + " >>\nstream\n" +
                p.content + "\nendstream");
            contents = " /Contents " + std::to_string(objects.size()) + " 0 R";
        }
        char box[96];
        std::snprintf(box, sizeof box, "[0 0 %g %g]", double(p.width), double(p.height));
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) + contents +
            " " + p.extra + " >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
        " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return QByteArray(out.data(), qsizetype(out.size()));
}

inline qx::pdfcore::Document openPdf(const std::vector<PageSpec>& pages)
{
    qx::pdfcore::OpenResult r = qx::pdfcore::Document::openMemory(buildPdf(pages));
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    return r.document;
}

inline std::vector<PageSpec> letterPages(int n, const std::string& content = {})
{
    return std::vector<PageSpec>(size_t(n), PageSpec {612, 792, content, {}});
}

struct ViewerRelease {
    void operator()(IPDE_PDViewer* v) const { v->Release(); }
};

// A document, its provider and a viewer over it.
struct ViewerRig {
    explicit ViewerRig(
        const std::vector<PageSpec>& pages, int layoutKind = 0, BOOL uniform = 0, int threshold = 0)
        : provider(openPdf(pages))
        , viewer(static_cast<CPDE_ViewerImpl*>(
              CreateViewer(&provider, layoutKind, uniform, threshold)))
    {}
    CPDE_ToRenderPageImpl* page(int i) { return viewer->PageRecord(i); }
    // Renders until no page remains; answers the number of steps taken (bounded).
    int finish(int limit = 10000)
    {
        int steps = 0;
        while (steps < limit && viewer->ContinueRendering())
            ++steps;
        return steps;
    }

    DocumentContentProvider provider;
    std::unique_ptr<CPDE_ViewerImpl, ViewerRelease> viewer;
};

}  // namespace qx::viewer::test

// Shared by the text tests: an offscreen application, small PDFs and hand-made text pages.
#pragma once

#include "qx_test_app.h"

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#ifndef QX_PDFCORE_TEST_DATA
#define QX_PDFCORE_TEST_DATA ""
#endif
#include "../pdfcore/pdfcore_fixture.h"
#include "pdfcore/document.h"
#include "pdfcore/textpage.h"
#include "viewer/text_page.h"

namespace qx::viewer::test {

inline QApplication* ensureTextApp()
{
    return qx::test::ensureApp();
}

// One page of 300 x 200 with one Helvetica line of 12 points per entry, `spacing` points apart
// (20: each line a paragraph of its own; 14: one paragraph).
inline pdfcore::Document pdfWithLines(const std::vector<std::string>& lines,
    const std::string& baseFont = "Helvetica", int spacing = 20)
{
    pdfcore::test::MiniPdf pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont + " >>");
    std::string content;
    int y = 170;
    for (const std::string& line : lines) {
        content += "BT /F1 12 Tf 10 " + std::to_string(y) + " Td (" + line + ") Tj ET\n";
        y -= spacing;
    }
    const int stream = pdf.addStream(content);
    const int page =
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 " +
            std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(stream) + " 0 R >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    return pdfcore::Document::openMemory(pdf.bytes()).document;
}

// A text page whose lines are laid out as 10 x 12 boxes from x 10, line l at y 100 - 20 l.
inline std::unique_ptr<CPDE_TextPageImpl> handMadePage(const std::vector<std::u32string>& lines)
{
    const auto helvetica = std::make_shared<pdfcore::TextFont>();
    helvetica->name = "Helvetica";
    std::vector<pdfcore::TextChar> chars;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        float x = 10;
        const float y = 100 - 20 * float(l);
        for (char32_t c : lines[l]) {
            pdfcore::TextChar ch;
            ch.unicode = c;
            ch.box = {x, y, x + 10, y + 12};
            ch.origin = {x, y + 2};
            ch.font = helvetica;
            ch.fontSize = 12;
            ch.line = int(l);
            chars.push_back(ch);
            x += 10;
        }
    }
    return std::make_unique<CPDE_TextPageImpl>(
        pdfcore::TextPage::fromChars(std::move(chars)), 200.0f, 0);
}

}  // namespace qx::viewer::test

// Shared helpers of the page organizer and merge tests: hand-made PDFs, page identities and a
// qpdf --check run.
#pragma once

#ifndef QX_PDFCORE_TEST_DATA
#define QX_PDFCORE_TEST_DATA ""
#endif
#include "../pdfcore/pdfcore_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

namespace qx::document::test {

using pdfcore::test::MiniPdf;

inline pdfcore::Document openPdf(const QByteArray& bytes)
{
    pdfcore::OpenResult r = pdfcore::Document::openMemory(bytes);
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    return r.document;
}

inline pdfcore::Document openPdf(const MiniPdf& pdf)
{
    return openPdf(pdf.bytes());
}

// Object numbers of the pages in page order.
inline std::vector<int> pageNumbers(const pdfcore::Document& doc)
{
    std::vector<int> out;
    for (int i = 0; i < doc.pageCount(); ++i)
        out.push_back(pdfcore::pageDictionary(doc, i).objectNumber());
    return out;
}

// The decoded content of a page ("BT ... (Page 3) Tj ET" for MiniPdf pages).
inline std::string pageText(const pdfcore::Document& doc, int index)
{
    const QByteArray c = pdfcore::pageDictionary(doc, index).get("Contents").readDecoded();
    const int open = c.indexOf('('), close = c.indexOf(')');
    return open >= 0 && close > open ? c.mid(open + 1, close - open - 1).toStdString()
                                     : std::string();
}

inline std::vector<std::string> pageTexts(const pdfcore::Document& doc)
{
    std::vector<std::string> out;
    for (int i = 0; i < doc.pageCount(); ++i)
        out.push_back(pageText(doc, i));
    return out;
}

// Objects of the document whose /Type is `type`.
inline int countObjectsOfType(const pdfcore::Document& doc, const char* type)
{
    int n = 0;
    for (int i = 1; i < pdfcore::objectCount(doc); ++i) {
        const pdfcore::Object o = pdfcore::objectByNumber(doc, i);
        if (o.isDictionary() && o.get("Type").isName(type))
            ++n;
    }
    return n;
}

// Saves with garbage collection (only what is reachable stays) and runs qpdf --check.
inline QByteArray expectQpdfClean(const pdfcore::Document& doc)
{
    pdfcore::SaveOptions options;
    options.garbageCollect = true;
    const QByteArray bytes = pdfcore::saveToMemory(doc, options);
    const pdfcore::test::QpdfResult r = pdfcore::test::qpdfCheck(bytes);
    EXPECT_TRUE(r.ok) << r.output.toStdString();
    return bytes;
}

}  // namespace qx::document::test

// The form files of the form-data tests: a PDF with three text fields and a widget that /Fields
// does not list, an XFDF file for it, and what the tests read back and check of saved files.
#pragma once

#include "interop.h"

#include "../forms/pdf_objects.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <string>
#include <vector>

namespace qx::test {

// "first", "second" and "third" text fields one above the other; "loose" (object 9) is a widget
// that the form's /Fields does not list.
inline QByteArray FormFilesPdf()
{
    const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 /DA (/Helv 14 Tf 0 g) ";
    return qx::forms::test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] /DA (/Helv 0 Tf "
        "0 g) /DR << /Font << /Helv 7 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << >> /Annots [4 0 R 5 0 "
        "R 6 0 R] >>",
        "<< " + w + "/FT /Tx /T (first) /V () /Rect [20 340 220 370] >>",
        "<< " + w + "/FT /Tx /T (second) /V () /Rect [20 290 220 320] >>",
        "<< " + w + "/FT /Tx /T (third) /V () /Rect [20 240 220 270] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << >> /Annots [9 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /P 8 0 R /F 4 /FT /Tx /T (loose) /V (kept) "
        "/DA (/Helv 14 Tf 0 g) /Rect [20 340 220 370] /AP << /N 10 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 30] /Resources << /Font << /Helv 7 0 R "
        ">> >> /Length 34 >>stream\nBT /Helv 14 Tf 2 9 Td (kept) Tj ET\nendstream",
    });
}

// An XFDF file for form.pdf: two field values, a squiggly and an ink comment, and a note whose
// text has a line break.
inline QByteArray FormFilesXfdf()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" xml:space=\"preserve\">"
           "<fields><field name=\"first\"><value>Grace</value></field>"
           "<field name=\"third\"><value>Hopper</value></field></fields>"
           "<annots>"
           "<squiggly page=\"0\" flags=\"print\" name=\"sq-1\" color=\"#00AA00\" "
           "rect=\"40,200,160,220\" "
           "coords=\"40,220,160,220,40,200,160,200\"/>"
           "<ink page=\"0\" flags=\"print\" name=\"ink-1\" color=\"#FF0000\" width=\"3\" "
           "rect=\"30,60,200,160\">"
           "<inklist><gesture>40,70;80,150;120,80</gesture><gesture>150,90;190,140</gesture>"
           "</inklist></ink>"
           "<text page=\"0\" flags=\"print\" name=\"note-1\" rect=\"240,40,260,60\">"
           "<contents>one&#13;two</contents></text>"
           "</annots><f href=\"form.pdf\"/></xfdf>";
}

// The value of a field of the document by its name; "<none>" without such a field.
inline QString FormFieldValue(const qx::pdfcore::Document& doc, const QString& name)
{
    const qx::pdfcore::Object fields = qx::pdfcore::catalog(doc).get("AcroForm").get("Fields");
    for (int i = 0; fields.isArray() && i < fields.size(); ++i)
        if (fields.at(i).get("T").toText() == name)
            return fields.at(i).get("V").toText();
    return QStringLiteral("<none>");
}

// The page's annotation dictionaries of a subtype.
inline std::vector<qx::pdfcore::Object> PageAnnotsOf(
    const qx::pdfcore::Document& doc, int page, const char* subtype)
{
    std::vector<qx::pdfcore::Object> out;
    const qx::pdfcore::Object annots = qx::pdfcore::pageDictionary(doc, page).get("Annots");
    for (int i = 0; annots.isArray() && i < annots.size(); ++i)
        if (annots.at(i).get("Subtype").isName(subtype))
            out.push_back(annots.at(i));
    return out;
}

// qpdf accepts the file and pdftoppm, mutool and Ghostscript draw its pages (the first
// `pages`, all when negative) as we do.
inline void ExpectSoundFile(const QString& path, int pages = -1)
{
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0)
        << path.toStdString();
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    EXPECT_TRUE(opened.ok()) << path.toStdString();
    if (!opened.ok())
        return;
    const int count = pages < 0 ? opened.document.pageCount() : pages;
    for (int page = 0; page < count; ++page)
        for (const InteropResult& r : compareWithOtherRenderers(path, page)) {
            EXPECT_TRUE(r.ran) << r.tool.toStdString() << " " << r.message.toStdString();
            EXPECT_TRUE(r.passed) << "page " << page << " " << r.tool.toStdString() << ": "
                                  << r.message.toStdString();
        }
}

}  // namespace qx::test

// Comments exchanged through files in the running program: the comments service exports an open
// document's comments to XFDF and imports them into another copy of it; the markup handler
// imports an FDF file's comments. Saved files are checked with qpdf and drawn by the other
// renderers.
#include "program_fixture.h"

#include "comment_thread.h"
#include "interop.h"

#include "annot/annot_module.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_popup.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "shell/main_frame.h"

#ifndef QX_PDFCORE_TEST_DATA
#define QX_PDFCORE_TEST_DATA ""
#endif
#include "../pdfcore/pdfcore_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <map>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::numbers;
using qx::test::ProgramFixture;

// Two pages; page 1 has a highlight with a pop-up and a reply, page 2 a square and a note.
QString commentFile(ProgramFixture& program)
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(2));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object highlight = Object::newDictionary(doc);
    highlight.set("Type", Object::name("Annot"));
    highlight.set("Subtype", Object::name("Highlight"));
    highlight.set("Rect", numbers(doc, {40, 295, 160, 322}));
    highlight.set("QuadPoints", numbers(doc, {40, 322, 160, 322, 40, 295, 160, 295}));
    highlight.set("C", numbers(doc, {1, 1, 0}));
    highlight.set("T", Object::textString(QStringLiteral("Ann")));
    highlight.set("Contents", Object::textString(QStringLiteral("Look here")));
    // The names matter in this file: the tests find the imported comments by them, and they are
    // what stays the same between a first and a second import.
    highlight.set("NM", Object::textString(QStringLiteral("hl-1")));
    qx::test::attachPopupAndReply(doc, highlight, 0, QStringLiteral("Bob"));
    // The helper leaves highlight, pop-up and reply in that order, so index 2 is the reply. It
    // gets its name only now because it does not exist before the helper has run.
    qx::pdfcore::pageDictionary(doc, 0).get("Annots").at(2).set(
        "NM", Object::textString(QStringLiteral("reply-1")));

    Object square = Object::newDictionary(doc);
    square.set("Type", Object::name("Annot"));
    square.set("Subtype", Object::name("Square"));
    square.set("Rect", numbers(doc, {60, 100, 200, 180}));
    square.set("C", numbers(doc, {0, 0, 1}));
    square.set("CA", Object::real(0.5));
    square.set("NM", Object::textString(QStringLiteral("sq-1")));
    square.set("Subj", Object::textString(QStringLiteral("Rectangle")));
    Object note = Object::newDictionary(doc);
    note.set("Type", Object::name("Annot"));
    note.set("Subtype", Object::name("Text"));
    note.set("Rect", numbers(doc, {220, 200, 240, 220}));
    note.set("C", numbers(doc, {1, 0, 0}));
    note.set("NM", Object::textString(QStringLiteral("note-1")));
    note.set("Contents", Object::textString(QStringLiteral("A note")));
    // The second page gets a fresh array that holds references to indirect objects. Unlike the
    // first page, it is filled by hand, as neither comment here has a pop-up or a reply.
    Object annots = Object::newArray(doc);
    annots.append(Object::addIndirect(doc, square));
    annots.append(Object::addIndirect(doc, note));
    qx::pdfcore::pageDictionary(doc, 1).set("Annots", annots);
    const QString path = program.Folder() + QStringLiteral("/comments.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

// Returns null for a null document, and parses at most once so that annotation pointers from
// earlier calls are not replaced.
IPDE_PEPage* parsedPage(IPDE_PEDocument* doc, int index)
{
    IPDE_PEPage* page = doc ? doc->GetPage(index) : nullptr;
    if (page && !page->IsParsed())
        page->ParsePage();
    return page;
}

// Subtype -> count of the page's annotation objects.
std::map<std::string, int> census(IPDE_PEDocument* doc, int index)
{
    // The callers compare the whole map, so a surplus subtype fails just as a missing one does.
    // Entries that are not CPDE_Annot objects are skipped, and a null page gives an empty map.
    std::map<std::string, int> out;
    IPDE_PEPage* page = parsedPage(doc, index);
    for (int i = 0; page && i < page->CountAnnots(); ++i)
        if (auto* annot = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i)))
            ++out[annot->GetAnnotDict().get("Subtype").toName()];
    return out;
}

CPDE_Annot* named(IPDE_PEDocument* doc, int index, const QString& name)
{
    IPDE_PEPage* page = parsedPage(doc, index);
    for (int i = 0; page && i < page->CountAnnots(); ++i) {
        auto* annot = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i));
        // Declared inside the loop so that an annotation without a name cannot match by means of
        // the name left from the one before it. The callers pass non-empty names.
        QString unique;
        if (annot)
            annot->GetUniqueName(&unique);
        if (unique == name)
            return annot;
    }
    return nullptr;
}

// The save command names no document, so the one given must be the active one and the path must be
// the file it was opened from.
QByteArray saveAndRead(ProgramFixture& program, IPDE_PEDocument* doc, const QString& path)
{
    doc->SetModified();
    program.MainFrame()->OnCommand(kCmdFileSave);
    QFile file(path);
    // EXPECT and not ASSERT, because the fatal form needs a function that returns void. If the
    // file cannot be opened, the result is empty and the qpdf check that follows reports it too.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void expectOtherRenderersAgree(const QString& path, int pages)
{
    for (int page = 0; page < pages; ++page)
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, page)) {
            // Results of gs are left out of the comparison. A tool that did not run is passed over
            // as well, so a machine without one of the renderers does not fail the test.
            if (r.tool == QLatin1String("gs") || !r.ran)
                continue;
            EXPECT_TRUE(r.passed) << "page " << page << " " << r.tool.toStdString() << ": "
                                  << r.message.toStdString();
        }
}

TEST(ProgramCommentExchange, XfdfExportedFromOneCopyImportsIntoAnother)
{
    ProgramFixture program;
    const QString source = commentFile(program);
    // Has two pages like the source, because comments are placed by page index and the second page
    // needs a counterpart.
    const QString target = program.MakePdf(2, QStringLiteral("target.pdf"));
    const QString xfdf = program.Folder() + QStringLiteral("/comments.xfdf");
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(source));
    IPDE_PEDocument* from = program.Host()->GetActiveDocument();
    // The service belongs to the host and is given the document with each call, so the same
    // pointer serves the export from one document and the import into the other.
    IPDE_CommentsAnnot* comments = program.Host()->GetCommentsService();
    ASSERT_NE(comments, nullptr);
    ASSERT_EQ(comments->ExportXfdf(from, xfdf), 1);
    QFile file(xfdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><xfdf"));
    // The reference holds the bare file name, without the temporary folder in which the document
    // lies.
    EXPECT_TRUE(text.contains("<f href=\"comments.pdf\""));

    ASSERT_TRUE(program.Open(target));
    IPDE_PEDocument* to = program.Host()->GetActiveDocument();
    ASSERT_NE(to, from);
    // Fixes the starting state; without it, the check for a modified document after the import
    // would prove nothing.
    ASSERT_FALSE(to->IsModified());
    ASSERT_EQ(comments->ImportXfdf(to, xfdf, 1), 1);
    EXPECT_TRUE(to->IsModified()) << "closing asks after an import";
    // Pop-ups count as annotations of their own, so the first page's highlight with its pop-up and
    // reply gives three entries. On the second page, the Text entry is the note and not a reply.
    const std::map<std::string, int> page1 {{"Highlight", 1}, {"Popup", 1}, {"Text", 1}};
    const std::map<std::string, int> page2 {{"Square", 1}, {"Text", 1}};
    EXPECT_EQ(census(to, 0), page1);
    EXPECT_EQ(census(to, 1), page2);
    // The cast of a null pointer is null again, so the next assertion covers both a missing
    // highlight and one of the wrong class.
    auto* highlight = dynamic_cast<CPDE_MarkupAnnot*>(named(to, 0, QStringLiteral("hl-1")));
    ASSERT_NE(highlight, nullptr);
    EXPECT_EQ(highlight->GetContents(), QStringLiteral("Look here"));
    EXPECT_EQ(highlight->CountReplies(), 1);
    EXPECT_NE(highlight->GetPopup(0), nullptr);
    CPDE_Annot* reply = named(to, 0, QStringLiteral("reply-1"));
    ASSERT_NE(reply, nullptr);
    // XFDF ties a reply to its parent by name. The import has to turn that into a link to the
    // highlight's dictionary in this document.
    EXPECT_EQ(reply->GetAnnotDict().get("IRT"), highlight->GetAnnotDict());
    EXPECT_EQ(reply->GetContents(), QStringLiteral("Answer"));
    CPDE_Annot* square = named(to, 1, QStringLiteral("sq-1"));
    ASSERT_NE(square, nullptr);
    // An exact comparison is fine here, since 0.5 has an exact binary form and survives being
    // written as text and read again.
    EXPECT_EQ(square->GetAnnotDict().get("CA").toReal(), 0.5);
    // The square was created without an AP entry, so its appearance was built by the program.
    EXPECT_TRUE(square->HasAppearance());

    // A second import updates in place.
    ASSERT_EQ(comments->ImportXfdf(to, xfdf, 1), 1);
    // Had the second import added instead of updated, the highlight count would now be 2.
    EXPECT_EQ(census(to, 0), page1);
    EXPECT_EQ(census(to, 1), page2);

    const QByteArray saved = saveAndRead(program, to, target);
    const auto check = qx::pdfcore::test::qpdfCheck(saved);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
    expectOtherRenderersAgree(target, 2);
    program.Stop();
}

TEST(ProgramCommentExchange, FdfCommentsLandOnTheirPagesWithPopupsAndReplies)
{
    ProgramFixture program;
    const QString target = program.MakePdf(2, QStringLiteral("fdf-target.pdf"));
    const QString fdf = program.Folder() + QStringLiteral("/comments.fdf");
    {
        // The inner block closes the file, which flushes the buffered text to disk before the
        // import reads it.
        QFile out(fdf);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Page numbers count from zero, so /Page 1 is the second page. The pop-up is missing from
        // the Annots list and can be reached only through the square's /Popup entry. The reply
        // names its parent by the string fdf-sq, not by a reference. There is no cross-reference
        // table, so the reader has to find the objects without one.
        out.write("%FDF-1.2\n"
                  "1 0 obj\n<< /FDF << /Annots [2 0 R 4 0 R 5 0 R] >> >>\nendobj\n"
                  "2 0 obj\n<< /Type /Annot /Subtype /Square /Rect [50 100 150 200] /NM (fdf-sq) "
                  "/Page 1 /C [1 0 0] /Popup 3 0 R /T (Carol) /Contents (Boxed) >>\nendobj\n"
                  "3 0 obj\n<< /Type /Annot /Subtype /Popup /Rect [150 100 290 200] /Parent 2 0 R "
                  "/Page 1 /F 28 >>\nendobj\n"
                  "4 0 obj\n<< /Type /Annot /Subtype /Text /Rect [50 220 70 240] /NM (fdf-re) "
                  "/IRT (fdf-sq) /Page 1 /Contents (Seen) >>\nendobj\n"
                  "5 0 obj\n<< /Type /Annot /Subtype /Text /Rect [200 300 220 320] /NM (fdf-tx) "
                  "/Page 0 /C [0 0 1] /Contents (First page) >>\nendobj\n"
                  "trailer\n<< /Root 1 0 R >>\n%%EOF\n");
    }
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(target));
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    IPDE_Annot* annots = GetBaseAnnotInterface(program.Host());
    ASSERT_NE(annots, nullptr);
    IPDE_AnnotMarkupHandler* handler = annots->GetMarkupHandler();
    ASSERT_NE(handler, nullptr);
    ASSERT_FALSE(doc->IsModified());
    // The call takes only the path of the FDF file, no document; the target is the only document
    // this test opens.
    ASSERT_EQ(handler->ImportFdfComments(fdf), 1);
    EXPECT_TRUE(doc->IsModified()) << "closing asks after an import";
    const std::map<std::string, int> page1 {{"Text", 1}};
    // The pop-up is expected although the file does not list it, and one Text is the reply. The
    // other Text belongs to page index 0.
    const std::map<std::string, int> page2 {{"Popup", 1}, {"Square", 1}, {"Text", 1}};
    EXPECT_EQ(census(doc, 0), page1);
    EXPECT_EQ(census(doc, 1), page2);
    auto* square = dynamic_cast<CPDE_MarkupAnnot*>(named(doc, 1, QStringLiteral("fdf-sq")));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->CountReplies(), 1);
    EXPECT_NE(square->GetPopup(0), nullptr);
    EXPECT_TRUE(square->HasAppearance());
    CPDE_Annot* reply = named(doc, 1, QStringLiteral("fdf-re"));
    ASSERT_NE(reply, nullptr);
    // The string in the file has become a link to the square's own dictionary, which is also what
    // lets the square count its reply.
    EXPECT_EQ(reply->GetAnnotDict().get("IRT"), square->GetAnnotDict());

    ASSERT_EQ(handler->ImportFdfComments(fdf), 1);
    EXPECT_EQ(census(doc, 1), page2) << "a second import copies nothing";

    const QByteArray saved = saveAndRead(program, doc, target);
    const auto check = qx::pdfcore::test::qpdfCheck(saved);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
    expectOtherRenderersAgree(target, 2);
    program.Stop();
}

}  // namespace

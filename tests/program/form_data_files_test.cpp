// Form data and comment files in the running program: an FDF or XFDF file opened from File >
// Open opens its PDF and brings its field values and comments along, squiggly and ink comments
// keep their geometry, line breaks of comments survive an XFDF round trip; Tab and Shift+Tab move
// between fields; Save As a Copy leaves the document on its own file; pages extracted or
// duplicated keep their widgets.
// Every saved file is checked with qpdf and drawn by the other renderers.
#include "dialog_script.h"
#include "form_files.h"
#include "form_session.h"
#include "interop.h"
#include "program_fixture.h"
#include "saved_file_check.h"

#include "../forms/pdf_objects.h"

#include "annot/annot_handler.h"
#include "annot/annot_module.h"
#include "forms/widget.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pages/po_mgr.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "view/view_commands.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <string>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// Reports false when the open fails or fewer bytes go out than were given. WriteOnly truncates, so
// a file already at the path is replaced. The folder must exist. The file is closed when the
// function returns, so the program can open it right after.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that can't be opened gives the same empty array as an empty file, so a caller also has to
// check for text it expects, not just for text that must be absent.
QByteArray readFile(const QString& path)
{
    // Opened without the Text flag, so no line ends are translated and a raw carriage return in an
    // exported file stays visible to the test.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A session on the form saved as form.pdf. The name matters: the FDF below refers to its PDF by
// it, and extracted pages are named after it. start() has to succeed before the other members are
// used.
struct FormFiles : qx::test::FormProgram {
    // Opens the form, then closes nothing: the program stays on it.
    bool start() { return open(qx::test::FormFilesPdf(), QStringLiteral("form.pdf")); }

    // File > Open of `path` as the user chooses it in the open dialog.
    void fileOpen(const QString& path)
    {
        // The answer is set before the command is sent, so it is already there when the command
        // asks for a file.
        program.Prompter().answerOpenFile({path});
        qx::platform::sendMessage(program.MainFrame(), WM_COMMAND, kCmdFileOpen, 0);
        ProgramFixture::ProcessEvents();
    }

    // Takes a height in page space on the first page, where y grows upwards; x is fixed at 60,
    // inside the text fields. 355 hits the first field and 305 the second.
    QPoint fieldPoint(float y) { return program.ClientPoint(0, 60, y); }
};

TEST(ProgramFormDataFiles, AnFdfOpenedFromFileOpenFillsItsTargetsFieldsAndBringsItsComments)
{
    FormFiles s;
    ASSERT_TRUE(s.start());
    // The FDF names its PDF relative to its own folder; the PDF is open already.
    const QString fdf = s.program.Folder() + QStringLiteral("/data.fdf");
    // Object 1 holds the field values and refers to object 2, the square; /Page 0 puts the square
    // on the first page, as FDF counts pages from zero.
    ASSERT_TRUE(writeFile(fdf,
        "%FDF-1.2\n1 0 obj\n<< /FDF << /F (form.pdf) /Fields [<< /T (first) /V (Ada) >> << /T "
        "(second) /V (Lovelace) >>] /Annots [2 0 R] >> >>\nendobj\n2 0 obj\n<< /Type /Annot "
        "/Subtype /Square /Rect [40 60 140 140] /NM (fdf-sq) /Page 0 /F 4 /C [0 0 1] >>\nendobj\n"
        "trailer\n<< /Root 1 0 R >>\n%%EOF\n"));
    s.fileOpen(fdf);
    // Waits on the value stored in the document rather than on the command's return, so the test
    // holds even if the data is applied in a later round of events.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] {
        return qx::test::FormFieldValue(*s.doc->GetPDFDocument(), "second") == "Lovelace";
    }));
    EXPECT_EQ(s.program.ActiveView()->GetDocFacade(), s.doc) << "the open tab took the data";
    EXPECT_EQ(qx::test::FormFieldValue(*s.doc->GetPDFDocument(), "first"), QStringLiteral("Ada"));
    EXPECT_EQ(qx::test::PageAnnotsOf(*s.doc->GetPDFDocument(), 0, "Square").size(), 1u);
    // Saved while the program still runs and read back after it stops, so the values below come
    // from the file on disk and not from the open document.
    const QString saved = qx::test::SaveChecked(s.program, s.doc, QStringLiteral("fdf.pdf"));
    s.program.Stop();
    qx::pdfcore::OpenResult back = Document::open(saved);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(qx::test::FormFieldValue(back.document, "first"), QStringLiteral("Ada"));
    EXPECT_EQ(qx::test::FormFieldValue(back.document, "second"), QStringLiteral("Lovelace"));
    qx::test::ExpectSoundFile(saved);
}

TEST(ProgramFormDataFiles, AnXfdfOpenedFromFileOpenOpensItsPdfWithFieldsAndComments)
{
    ProgramFixture program;
    const QString pdf = program.Folder() + QStringLiteral("/form.pdf");
    const QString xfdf = program.Folder() + QStringLiteral("/data.xfdf");
    // The program starts with no document open, so the PDF has to lie on disk beside the XFDF
    // before the command is sent.
    ASSERT_TRUE(writeFile(pdf, qx::test::FormFilesPdf()));
    ASSERT_TRUE(writeFile(xfdf, qx::test::FormFilesXfdf()));
    ASSERT_TRUE(program.Start());
    program.Prompter().answerOpenFile({xfdf});
    qx::platform::sendMessage(program.MainFrame(), WM_COMMAND, kCmdFileOpen, 0);
    // No view exists before the command, so the first one to appear belongs to the PDF opened for
    // the data file.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.ActiveView() != nullptr; }));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(QFileInfo(doc->GetFilePath(1, 1)).fileName(), QStringLiteral("form.pdf"));
    const Document& pdfDoc = *doc->GetPDFDocument();
    EXPECT_EQ(qx::test::FormFieldValue(pdfDoc, "first"), QStringLiteral("Grace"));
    EXPECT_EQ(qx::test::FormFieldValue(pdfDoc, "third"), QStringLiteral("Hopper"));

    // The squiggly keeps its quadrilateral, the ink its strokes and width; both are drawn.
    const std::vector<Object> squiggly = qx::test::PageAnnotsOf(pdfDoc, 0, "Squiggly");
    ASSERT_EQ(squiggly.size(), 1u);
    const Object quads = squiggly[0].get("QuadPoints");
    ASSERT_EQ(quads.size(), 8);
    // QuadPoints holds four corners as x, y pairs: index 0 is the x of the first corner and index
    // 7 the y of the fourth.
    EXPECT_EQ(quads.at(0).toReal(), 40);
    EXPECT_EQ(quads.at(7).toReal(), 200);
    EXPECT_TRUE(squiggly[0].get("AP").get("N").isStream());
    const std::vector<Object> ink = qx::test::PageAnnotsOf(pdfDoc, 0, "Ink");
    ASSERT_EQ(ink.size(), 1u);
    const Object strokes = ink[0].get("InkList");
    // InkList has one flat array of x, y pairs per stroke. Six numbers are three points, here
    // 40,70 then 80,150 then 120,80, so index 2 is the x of the second point. In the second stroke
    // index 3 is the y of its second point.
    ASSERT_EQ(strokes.size(), 2);
    EXPECT_EQ(strokes.at(0).size(), 6);
    EXPECT_EQ(strokes.at(0).at(2).toReal(), 80);
    EXPECT_EQ(strokes.at(1).at(3).toReal(), 140);
    EXPECT_EQ(ink[0].get("BS").get("W").toInt(), 3);
    EXPECT_TRUE(ink[0].get("AP").get("N").isStream());
    const std::vector<Object> notes = qx::test::PageAnnotsOf(pdfDoc, 0, "Text");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].get("Contents").toText(), QStringLiteral("one\rtwo"));

    // The comments go out again with their geometry and the line break as a reference.
    IPDE_CommentsAnnot* comments = program.Host()->GetCommentsService();
    const QString exported = program.Folder() + QStringLiteral("/out.xfdf");
    ASSERT_EQ(comments->ExportXfdf(doc, exported), 1);
    const QByteArray text = readFile(exported);
    // An XML parser turns a raw carriage return into a line feed, so the break survives only when
    // written as a character reference. The check for the reference also fails if the export could
    // not be read.
    EXPECT_FALSE(text.contains('\r'));
    EXPECT_TRUE(text.contains("one&#13;two")) << text.toStdString();
    EXPECT_TRUE(text.contains("<gesture>40,70;80,150;120,80</gesture>")) << text.toStdString();
    EXPECT_TRUE(text.contains("coords=\"40.000000,220.000000,160.000000,220.000000"))
        << text.toStdString();

    const QString saved = qx::test::SaveChecked(program, doc, QStringLiteral("xfdf.pdf"));
    program.Stop();
    qx::test::ExpectSoundFile(saved);

    // Another program imports the exported file into a fresh copy: the same comments.
    const QString fresh = program.Folder() + QStringLiteral("/fresh.pdf");
    // Built anew from the same form, so the comments counted after the import can only come from
    // the exported file and not from the first run.
    ASSERT_TRUE(writeFile(fresh, qx::test::FormFilesPdf()));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(fresh));
    IPDE_PEDocument* other = program.ActiveView()->GetDocFacade();
    ASSERT_EQ(program.Host()->GetCommentsService()->ImportXfdf(other, exported, 1), 1);
    const Document& otherDoc = *other->GetPDFDocument();
    ASSERT_EQ(qx::test::PageAnnotsOf(otherDoc, 0, "Text").size(), 1u);
    EXPECT_EQ(qx::test::PageAnnotsOf(otherDoc, 0, "Text")[0].get("Contents").toText(),
        QStringLiteral("one\rtwo"));
    ASSERT_EQ(qx::test::PageAnnotsOf(otherDoc, 0, "Ink").size(), 1u);
    // Four numbers are the two points of the second stroke, so the strokes were neither merged nor
    // cut short.
    EXPECT_EQ(qx::test::PageAnnotsOf(otherDoc, 0, "Ink")[0].get("InkList").at(1).size(), 4);
    ASSERT_EQ(qx::test::PageAnnotsOf(otherDoc, 0, "Squiggly").size(), 1u);
    EXPECT_EQ(qx::test::PageAnnotsOf(otherDoc, 0, "Squiggly")[0].get("QuadPoints").size(), 8);
    program.Stop();
}

// Only the first field is clicked; all later typing relies on the focus moved by the keys. Each
// move has to commit the field it leaves, which the values at the end and in the saved copy show.
TEST(ProgramFormDataFiles, TabAndShiftTabMoveBetweenFieldsAndTheNextKeysFollow)
{
    FormFiles s;
    ASSERT_TRUE(s.start());
    CBF_Widget* first = s.widget(4);
    CBF_Widget* second = s.widget(5);
    CBF_Widget* third = s.widget(6);
    ASSERT_TRUE(first && second && third);
    s.program.Click(s.fieldPoint(355));
    ASSERT_EQ(s.doc->GetFocusAnnot(), first);
    s.type(QStringLiteral("A"));
    s.program.Key(Qt::Key_Tab);
    EXPECT_EQ(s.doc->GetFocusAnnot(), second) << "Tab from the first field focuses the second";
    EXPECT_EQ(first->GetValue(), QStringLiteral("A")) << "leaving a field commits it";
    // The leading space is deliberate input: it must reach the field as text and survive both the
    // commit and the save.
    s.type(QStringLiteral(" B"));
    s.program.Key(Qt::Key_Tab);
    EXPECT_EQ(s.doc->GetFocusAnnot(), third);
    s.type(QStringLiteral("C"));
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab.
    s.program.Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(s.doc->GetFocusAnnot(), second) << "Shift+Tab goes back";
    s.program.Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(s.doc->GetFocusAnnot(), first);
    // The second field was entered again and left without typing, so this also shows that passing
    // through a field keeps its value.
    EXPECT_EQ(first->GetValue(), QStringLiteral("A"));
    EXPECT_EQ(second->GetValue(), QStringLiteral(" B"));
    EXPECT_EQ(third->GetValue(), QStringLiteral("C"));
    const QString saved = s.saveCopy(QStringLiteral("tabbed.pdf"));
    ASSERT_FALSE(saved.isEmpty());
    s.program.Stop();
    qx::pdfcore::OpenResult back = Document::open(saved);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(qx::test::FormFieldValue(back.document, "second"), QStringLiteral(" B"));
    qx::test::ExpectSoundFile(saved);
}

TEST(ProgramFormDataFiles, SaveAsACopyLeavesTheDocumentOnItsOwnFile)
{
    FormFiles s;
    ASSERT_TRUE(s.start());
    s.program.Click(s.fieldPoint(355));
    s.type(QStringLiteral("copy"));
    // A click on the page outside the fields takes the focus away and so commits the typed text
    // before the copy is made.
    s.program.Click(s.program.ClientPoint(0, 260, 200));
    ASSERT_EQ(s.widget(4)->GetValue(), QStringLiteral("copy"));
    // Read after the edit is committed, so a difference later on can only come from saving the
    // copy.
    const QString tabBefore = s.program.ActiveFrame()->GetTabTitle();

    const QString copy = s.program.Folder() + QStringLiteral("/copy.pdf");
    s.program.Prompter().answerSaveFile(copy);
    qx::platform::sendMessage(s.program.MainFrame(), WM_COMMAND, qx::view::kCmdSaveCopy, 0);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); }));
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(s.doc->GetFilePath(1, 1), s.path) << "the tab's path is unchanged";
    EXPECT_EQ(s.program.ActiveView()->GetDocFacade(), s.doc);
    EXPECT_EQ(s.program.ActiveFrame()->GetTabTitle(), tabBefore);

    // A further edit and Save go to the original; the copy keeps what it had.
    s.program.Click(s.fieldPoint(305));
    s.type(QStringLiteral("later"));
    s.program.Click(s.program.ClientPoint(0, 260, 200));
    // No file answer is set for this command: Save writes to the document's own path.
    s.program.MainFrame()->OnCommand(kCmdFileSave);
    ProgramFixture::ProcessEvents();
    s.program.Stop();
    qx::pdfcore::OpenResult original = Document::open(s.path);
    ASSERT_TRUE(original.ok());
    // The first edit had gone only into the copy until now, so finding it here shows that saving a
    // copy did not make the document count it as already saved.
    EXPECT_EQ(qx::test::FormFieldValue(original.document, "first"), QStringLiteral("copy"));
    EXPECT_EQ(qx::test::FormFieldValue(original.document, "second"), QStringLiteral("later"));
    qx::pdfcore::OpenResult copied = Document::open(copy);
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(qx::test::FormFieldValue(copied.document, "first"), QStringLiteral("copy"));
    // A null QString equals an empty one, so this holds whether the field has no value or an empty
    // one.
    EXPECT_EQ(qx::test::FormFieldValue(copied.document, "second"), QString());
    qx::test::ExpectSoundFile(s.path);
    qx::test::ExpectSoundFile(copy);
}

TEST(ProgramFormDataFiles, ExtractedAndDuplicatedPagesKeepTheirWidgets)
{
    FormFiles s;
    ASSERT_TRUE(s.start());
    auto* mgr = static_cast<CPDE_POMgr*>(s.program.Host()->GetPOMgr());
    ASSERT_NE(mgr, nullptr);
    const QString folder = s.program.Folder() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(folder));
    qx::test::DialogScript script;
    // Both the dialog's step and the folder answer are prepared before ExtractPages is called,
    // since the call itself brings up the prompts they answer.
    script.steps.push_back(qx::test::DialogScript::rangeAndOk(1428, QStringLiteral("1-2"), {1423}));
    s.program.Prompter().answerFolder(folder);
    ASSERT_EQ(mgr->ExtractPages(nullptr), 1);
    // Each page of the range becomes a file of its own, named after the document with the
    // one-based page number: "form 1.pdf" and "form 2.pdf". The page sits at index 0 in either
    // file.
    for (int page = 1; page <= 2; ++page) {
        const QString path = folder + QStringLiteral("/form %1.pdf").arg(page);
        ASSERT_TRUE(QFileInfo::exists(path))
            << path.toStdString() << " " << s.program.Prompter().last().text.toStdString();
        qx::test::ExpectSoundFile(path);
        qx::pdfcore::OpenResult out = Document::open(path);
        ASSERT_TRUE(out.ok());
        const std::vector<Object> widgets = qx::test::PageAnnotsOf(out.document, 0, "Widget");
        ASSERT_EQ(widgets.size(), page == 1 ? 3u : 1u) << path.toStdString();
        // The widget that /Fields did not list is a field of the extracted file.
        if (page == 2)
            EXPECT_EQ(qx::test::FormFieldValue(out.document, "loose"), QStringLiteral("kept"));
        else
            EXPECT_EQ(qx::test::FormFieldValue(out.document, "third"), QString());
        // A widget's /P has to refer to the page object of the new file; a reference carried over
        // from the source would point at some other object or at none.
        for (const Object& widget : widgets)
            EXPECT_EQ(widget.get("P").objectNumber(),
                qx::pdfcore::pageDictionary(out.document, 0).objectNumber());
    }

    // Duplicate: the copy of page 1 has widgets of the same fields.
    const IReader_PageOrganizeMgr::PageList firstPage {0};
    ASSERT_EQ(mgr->DuplicatePages(0, &firstPage, 0), 1);
    ASSERT_EQ(s.doc->GetPageCount(), 3);
    const Document& doc = *s.doc->GetPDFDocument();
    EXPECT_EQ(qx::test::PageAnnotsOf(doc, 0, "Widget").size(), 3u);
    // The second page of the form has a single widget, as its extracted file showed, so three
    // widgets at index 1 mean the copy was put directly after the original.
    EXPECT_EQ(qx::test::PageAnnotsOf(doc, 1, "Widget").size(), 3u);
    const QString saved = qx::test::SaveChecked(s.program, s.doc, QStringLiteral("dup.pdf"));
    s.program.Stop();
    // A field with two widgets sets NeedAppearances, so poppler lays out the third page's field
    // text itself; the pages with the copied widgets are compared.
    qx::test::ExpectSoundFile(saved, 2);
}

}  // namespace

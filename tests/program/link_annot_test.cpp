// Link annotations in the running program: under the Hand tool a link shows the link cursor, a
// press inverts it, the release follows it (page 3, or a web address through the opener); with
// the "Annot" tool links are moved, resized, deleted, copied and pasted with undo, and the saved
// file keeps them and passes qpdf.
#include "program_fixture.h"

#include "page_ink.h"
#include "undo_steps.h"

#include "annot/annot_module.h"
#include "annot/link/link_annot.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "shell/web_links.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;
using qx::test::ProgramFixture;

// The order is left, bottom, right, top in page units, so index 2 minus index 0 is the width. The
// saved-file check in the Annot tool test relies on this.
Object rectArray(const Document& doc, float l, float b, float r, float t)
{
    Object rect = Object::newArray(doc);
    for (float v : {l, b, r, t})
        rect.append(Object::real(v));
    return rect;
}

QString linksFile(ProgramFixture& program)
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(3));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object annots = Object::newArray(doc);
    Object toPage3 = Object::newDictionary(doc);
    toPage3.set("Type", Object::name("Annot"));
    toPage3.set("Subtype", Object::name("Link"));
    toPage3.set("Rect", rectArray(doc, 100, 330, 250, 370));
    toPage3.set("H", Object::name("I"));
    Object border = Object::newArray(doc);
    for (int v : {0, 0, 0})
        border.append(Object::integer(v));
    toPage3.set("Border", border);
    Object dest = Object::newArray(doc);
    // The target is the page dictionary itself, not a number. Index 2 is the third page, so
    // following the link must end with PageIndex() == 2.
    dest.append(qx::pdfcore::pageDictionary(doc, 2));
    dest.append(Object::name("XYZ"));
    // Null for left, top and zoom means that the viewer keeps its current values, so only the page
    // changes.
    for (int i = 0; i < 3; ++i)
        dest.append(Object::null());
    toPage3.set("Dest", dest);
    // As an indirect object the annotation has an object number of its own. The delete and undo
    // checks tell links apart by such numbers.
    annots.append(Object::addIndirect(doc, toPage3));
    Object web = Object::newDictionary(doc);
    web.set("Type", Object::name("Annot"));
    web.set("Subtype", Object::name("Link"));
    web.set("Rect", rectArray(doc, 100, 240, 250, 280));
    Object action = Object::newDictionary(doc);
    action.set("S", Object::name("URI"));
    action.set("URI", Object::string("https://example.com/link"));
    web.set("A", Object::addIndirect(doc, action));
    annots.append(Object::addIndirect(doc, web));
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    const QString path = program.Folder() + QStringLiteral("/links.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

// Collects the links of one page in the page's annotation order; a null document or page gives an
// empty vector. The tests call it again after a paste, delete, undo or redo, because an earlier
// result does not follow the page's list.
std::vector<CPDE_LinkAnnot*> links(IPDE_PEDocument* doc, int pageIndex = 0)
{
    std::vector<CPDE_LinkAnnot*> out;
    IPDE_PEPage* page = doc ? doc->GetPage(pageIndex) : nullptr;
    if (!page)
        return out;
    // The annotations are counted only on a parsed page, and a page that is parsed already is not
    // parsed a second time.
    if (!page->IsParsed())
        page->ParsePage();
    // The cast gives null for other kinds of annotation, so they are skipped and do not shift the
    // indexes of the links.
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* link = dynamic_cast<CPDE_LinkAnnot*>(page->GetAnnot(i)))
            out.push_back(link);
    return out;
}

// Gives a point in page window pixels that serves both as a mouse position and as a pixel to read
// from a grab. Halving is integer division: device x from 100 to 251 gives 175.
QPoint centreOf(IPDE_PageView* pv, CPDE_Annot* annot)
{
    qx::pdfcore::IntRect device;
    annot->GetDeviceRect(pv, annot->GetRect(), &device);
    return {(device.x0 + device.x1) / 2, (device.y0 + device.y1) / 2};
}

// The web link is tried first because following it leaves the view on the first page. Following
// the page link moves the view, so it comes last, split into hover, press and release.
TEST(ProgramLinks, TheHandToolShowsInvertsAndFollowsLinks)
{
    ProgramFixture program;
    const QString path = linksFile(program);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(program.Start());
    ASSERT_NE(program.Host()->GetModuleByName("LinkAnnot"), nullptr);
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    program.Host()->SetCurrentToolByName(QByteArrayLiteral("Hand"), 0);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    const std::vector<CPDE_LinkAnnot*> found = links(doc);
    ASSERT_EQ(found.size(), 2u);
    IPDE_PageView* pv = found[0]->GetPage()->GetPageViewOfDocView(doc->GetCurrentDocView());
    ASSERT_NE(pv, nullptr);
    const QPoint inside = centreOf(pv, found[0]);

    // A web address goes through the host's opener.
    QList<QUrl> opened;
    // The lambda records the address in place of a browser. It holds a reference to the list, so
    // the list is declared first and outlives the opener. Returning true reports the address as
    // handled.
    qx::shell::ScopedUrlOpener opener([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    program.Click(centreOf(pv, found[1]));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toString(), QStringLiteral("https://example.com/link"));

    program.MoveMouse(inside);
    EXPECT_EQ(program.PageWindow()->cursor().shape(), Qt::PointingHandCursor);

    // The press inverts the link with yellow: white becomes blue.
    const QImage before = program.PageWindow()->grab().toImage();
    // Press and release are sent separately so that a grab can be taken while the button is down.
    // A whole click would leave only the state after the release.
    QTest::mousePress(program.PageWindow(), Qt::LeftButton, Qt::NoModifier, inside);
    ProgramFixture::ProcessEvents();
    const QImage pressed = program.PageWindow()->grab().toImage();
    // The mask drops the alpha byte, so only red, green and blue are compared. Reading at the
    // mouse position assumes one image pixel for each widget pixel.
    const QRgb was = before.pixel(inside) & 0xffffff;
    EXPECT_EQ(pressed.pixel(inside) & 0xffffff, was ^ 0xffff00u);
    QTest::mouseRelease(program.PageWindow(), Qt::LeftButton, Qt::NoModifier, inside);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 2; }));
    ProgramFixture::ProcessEvents();
    const QImage released = program.PageWindow()->grab().toImage();
    // The view has gone to another page by now, so the pixel need not equal its old value. Only
    // the inverted colour is ruled out.
    EXPECT_NE(released.pixel(inside) & 0xffffff, was ^ 0xffff00u) << "the pressed look goes";

    program.Stop();
}

// The steps build on each other: the move and the resize are undone and redone, the resized link
// is pasted, the web link is deleted, and the saved file must then hold the resized link first and
// two links in all.
TEST(ProgramLinks, TheAnnotToolMovesResizesDeletesAndPastesWithUndo)
{
    ProgramFixture program;
    const QString path = linksFile(program);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    host->SetCurrentToolByName(QByteArrayLiteral("Annot"), 0);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_Undo* undo = GetUndoInterface(host);
    ASSERT_NE(undo, nullptr);
    std::vector<CPDE_LinkAnnot*> found = links(doc);
    ASSERT_EQ(found.size(), 2u);
    CPDE_LinkAnnot* link = found[0];
    IPDE_PageView* pv = link->GetPage()->GetPageViewOfDocView(doc->GetCurrentDocView());
    ASSERT_NE(pv, nullptr);

    // Every link shows its outline in the design colour (black ^ 0xAAAAAA).
    program.PageWindow()->update();
    ProgramFixture::ProcessEvents();
    qx::pdfcore::IntRect device;
    link->GetDeviceRect(pv, link->GetRect(), &device);
    int x = 0, y = 0;
    // The sample lies one page unit inside the left edge at half height: for the page link, x 101
    // and y 350.
    link->PageToDevicePoint(
        pv, link->GetRect().x0 + 1, (link->GetRect().y0 + link->GetRect().y1) / 2, &x, &y);
    QImage shot = program.PageWindow()->grab().toImage();
    EXPECT_EQ(shot.pixel(x, y) & 0xffffff, 0xaaaaaau);

    // A drag by the body moves it: one "Move Link" step.
    const Rect start = link->GetRect();
    const QPoint body = centreOf(pv, link);
    program.Click(body);
    EXPECT_EQ(link->IsSelected(), 1);
    // Device y grows downwards and page y upwards, so dragging 60 pixels down must lower y0. The
    // limit of 15 page units leaves room for the zoom.
    program.Drag(body, body + QPoint(0, 60));
    ProgramFixture::ProcessEvents();
    const Rect moved = link->GetRect();
    EXPECT_LT(moved.y0, start.y0 - 15);
    EXPECT_NEAR(moved.width(), start.width(), 2);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Move Link"));

    // The bottom-right handle resizes it: "Change Link".
    link->GetDeviceRect(pv, link->GetRect(), &device);
    // The corner comes from the rectangle as it is after the move; the one measured earlier would
    // no longer lie on the handle.
    program.Drag({device.x1, device.y1}, {device.x1 + 40, device.y1 + 20});
    ProgramFixture::ProcessEvents();
    const Rect resized = link->GetRect();
    EXPECT_GT(resized.width(), moved.width() + 10);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Change Link"));
    // The first undo takes back the resize and the second the move. The same link pointer is read
    // throughout, so these steps must change the link in place. Both redos are needed because the
    // saved width is later compared with the resized one.
    undo->Undo(doc);
    EXPECT_NEAR(link->GetRect().width(), moved.width(), 0.5);
    undo->Undo(doc);
    EXPECT_NEAR(link->GetRect().y0, start.y0, 0.5);
    undo->Redo(doc);
    undo->Redo(doc);
    EXPECT_NEAR(link->GetRect().width(), resized.width(), 0.5);

    // Copy and paste make a second link.
    program.Click(centreOf(pv, link));
    program.MainFrame()->OnCommand(qx::view::kCmdCopy);
    ProgramFixture::ProcessEvents();
    program.MainFrame()->OnCommand(qx::view::kCmdPaste);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(links(doc).size(), 3u);

    // Delete removes the selected one; undo brings the same dictionary back last.
    found = links(doc);
    CPDE_LinkAnnot* web = found[1];
    // Clearing the selection first makes sure that the count of one below comes from the click and
    // not from an annotation that was selected before.
    doc->ClearSelectedAnnots();
    program.Click(centreOf(pv, web));
    ASSERT_EQ(doc->CountSelectedAnnots(), 1);
    auto* chosen = dynamic_cast<CPDE_Annot*>(doc->GetSelectedAnnot(0));
    ASSERT_NE(chosen, nullptr);
    // The number is taken from the annotation the click really selected, so the check after the
    // undo follows exactly the one that Delete removes.
    const int webObject = chosen->GetAnnotDict().objectNumber();
    ASSERT_GT(webObject, 0);
    program.Key(Qt::Key_Delete);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(links(doc).size(), 2u);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Delete Link"));
    undo->Undo(doc);
    found = links(doc);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found.back()->GetAnnotDict().objectNumber(), webObject);
    undo->Redo(doc);
    EXPECT_EQ(links(doc).size(), 2u);

    // Save and read the file again.
    const QString copy = program.Folder() + QStringLiteral("/edited.pdf");
    // The answer is queued before the command, since the save prompt asks for it while the command
    // runs.
    program.Prompter().answerSaveFile(copy, 1);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); }));
    // The exit code must be 0. QProcess::execute gives a negative value when the tool cannot be
    // started or crashes, so a machine without qpdf fails here too.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    qx::pdfcore::OpenResult reopened = Document::open(copy);
    ASSERT_TRUE(reopened.ok());
    const Object annots = qx::pdfcore::pageDictionary(reopened.document, 0).get("Annots");
    ASSERT_EQ(annots.size(), 2);
    EXPECT_NEAR(annots.at(0).get("Rect").at(2).toReal() - annots.at(0).get("Rect").at(0).toReal(),
        resized.width(), 0.5);
    // linksFile writes no AP entry, so an appearance stream found here was made by the program
    // during the edits.
    EXPECT_TRUE(annots.at(0).get("AP").get("N").isStream());
    program.Stop();
}

// The web link gets a thick black border, and the result is checked three ways: pixels in our
// window, pixels from pdftoppm, and the stream bytes that mutool reads from the saved file.
TEST(ProgramLinks, ALinkAppearanceShowsInPdftoppmAsInTheView)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(linksFile(program)));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    std::vector<CPDE_LinkAnnot*> found = links(doc);
    ASSERT_EQ(found.size(), 2u);
    CPDE_LinkAnnot* web = found[1];
    IPDE_PageView* pv = doc->GetCurrentDocView()->GetPageView(0);
    qx::pdfcore::IntRect device;
    web->GetDeviceRect(pv, web->GetRect(), &device);
    // Dark pixels along the link's left edge and down its middle, in the page window.
    const auto darkColumns = [&] {
        program.PageWindow()->update();
        ProgramFixture::ProcessEvents();
        const QImage shot = program.PageWindow()->grab().toImage();
        std::pair<int, int> dark {0, 0};
        // The middle half of the height, clear of the top and bottom edges.
        const int quarter = (device.y1 - device.y0) / 4;
        // With a link 40 pixels high the quarter is 10, so rows 10 to 29 are counted, 20 in all.
        // The later limit of a third, 13 more dark rows than before, is then within reach only if
        // most of the edge is drawn.
        for (int y = device.y0 + quarter; y < device.y1 - quarter; ++y) {
            dark.first += qGray(shot.pixel(device.x0 + 1, y)) < 128 ? 1 : 0;
            dark.second += qGray(shot.pixel((device.x0 + device.x1) / 2, y)) < 128 ? 1 : 0;
        }
        return dark;
    };
    const std::pair<int, int> before = darkColumns();
    Object dict = web->GetAnnotDict();
    const Document& pdf = *doc->GetPDFDocument();
    Object border = Object::newArray(pdf);
    // The first two values are corner radii and the third is the width, so this is a
    // square-cornered border 3 units wide.
    for (int v : {0, 0, 3})
        border.append(Object::integer(v));
    dict.set("Border", border);
    Object black = Object::newArray(pdf);
    for (int v : {0, 0, 0})
        black.append(Object::integer(v));
    dict.set("C", black);
    // Border and C must both be in the dictionary before this call, because the new appearance is
    // built from them. The result is then read through the same dictionary object.
    web->ResetAppearance();
    const QByteArray stream = dict.get("AP").get("N").readDecoded();
    ASSERT_FALSE(stream.isEmpty());

    // Our view draws the border along the left edge and nothing over the middle.
    const std::pair<int, int> after = darkColumns();
    EXPECT_GT(after.first, before.first + (device.y1 - device.y0) / 3);
    EXPECT_EQ(after.second, before.second);

    const QString copy = program.Folder() + QStringLiteral("/bordered.pdf");
    program.Prompter().answerSaveFile(copy, 1);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); }));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);

    // pdftoppm draws it alike; MuPDF never draws link appearances, so its tool shows the stream.
    const std::vector<QImage> others = qx::test::OtherRenderings(copy, program.Folder());
    ASSERT_EQ(others.size(), 2u);
    const QImage& poppler = others[1];
    // The strip is the 3 units of the left border, kept 4 units clear of the link's bottom at 240
    // and top at 280. The second box lies wholly inside the border and must stay empty.
    EXPECT_GT(qx::test::InkIn(poppler, 100, 244, 103, 276), 40);
    EXPECT_EQ(qx::test::InkIn(poppler, 120, 250, 230, 270), 0);
    qx::pdfcore::OpenResult saved = Document::open(copy);
    ASSERT_TRUE(saved.ok());
    const Object savedAnnots = qx::pdfcore::pageDictionary(saved.document, 0).get("Annots");
    ASSERT_EQ(savedAnnots.size(), 2);
    // The number is looked up in the saved file because saving may number objects differently from
    // the open document.
    const int number = savedAnnots.at(1).get("AP").get("N").objectNumber();
    ASSERT_GT(number, 0);
    QProcess show;
    show.start(QStringLiteral("mutool"),
        {QStringLiteral("show"), QStringLiteral("-b"), copy, QString::number(number)});
    ASSERT_TRUE(show.waitForFinished(10000));
    // Trimming both sides keeps a line end at either end of the output from counting as a
    // difference.
    EXPECT_EQ(show.readAllStandardOutput().trimmed(), stream.trimmed());
    program.Stop();
}

}  // namespace

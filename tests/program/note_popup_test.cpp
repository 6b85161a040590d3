// Note pop-ups of comments in the running program: the page window shows the note of a
// highlight whose pop-up is open, translucent until it is clicked; the rope appears while the
// mouse rests on it; typing goes into the comment, undoes as "Input" steps and survives Save As;
// the caption drags, the size box stops at 100 x 100, the close box hides; the note follows
// zooming; the comment's hover hint shows once the note is closed; the manager makes windows
// only when needed.
#include "comment_thread.h"
#include "program_fixture.h"
#include "usage_log.h"

#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/note/popup_frame.h"
#include "annot/note/popup_hint.h"
#include "annot/note/popup_mgr.h"
#include "annot/note/popup_rope.h"
#include "editing/undo_impl.h"
#include "host/app_impl.h"
#include "host/data_collector.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "widgets/label.h"
#include "widgets/note.h"
#include "widgets/note_parts.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>

#include <functional>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

using qx::test::numbers;

// One page with a yellow highlight by "Ann" saying "Old" and its open pop-up to the right.
QString highlightFile(ProgramFixture& program)
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(1));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object annot = Object::newDictionary(doc);
    annot.set("Type", Object::name("Annot"));
    annot.set("Subtype", Object::name("Highlight"));
    annot.set("Rect", numbers(doc, {40, 295, 120, 322}));
    annot.set("QuadPoints", numbers(doc, {40, 322, 120, 322, 40, 295, 120, 295}));
    annot.set("C", numbers(doc, {1, 1, 0}));
    annot.set("T", Object::textString(QStringLiteral("Ann")));
    annot.set("Contents", Object::textString(QStringLiteral("Old")));
    const Object highlight = Object::addIndirect(doc, annot);
    Object popup = Object::newDictionary(doc);
    popup.set("Type", Object::name("Annot"));
    popup.set("Subtype", Object::name("Popup"));
    popup.set("Rect", numbers(doc, {150, 200, 290, 320}));
    popup.set("Open", Object::boolean(true));
    popup.set("Parent", highlight);
    const Object popupRef = Object::addIndirect(doc, popup);
    Object(highlight).set("Popup", popupRef);
    Object annots = Object::newArray(doc);
    annots.append(highlight);
    annots.append(popupRef);
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    const QString path = program.Folder() + QStringLiteral("/highlight.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

template <class T> std::vector<T*> childrenOf(QWidget* parent)
{
    std::vector<T*> found;
    if (!parent)
        return found;
    for (QWidget* w : parent->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w))
            found.push_back(t);
    return found;
}

CPopup_Note_Frame* visibleNote(ProgramFixture& program)
{
    for (CPopup_Note_Frame* f : childrenOf<CPopup_Note_Frame>(program.PageWindow()))
        if (f->isVisible())
            return f;
    return nullptr;
}

CPDE_MarkupAnnot* firstComment(IPDE_PEDocument* doc)
{
    IPDE_PEPage* page = doc ? doc->GetPage(0) : nullptr;
    if (!page)
        return nullptr;
    if (!page->IsParsed())
        page->ParsePage();
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* m = dynamic_cast<CPDE_MarkupAnnot*>(page->GetAnnot(i));
            m && m->GetCoreSubtype() != "Popup")
            return m;
    return nullptr;
}

// A point of the frame whose note part (hit test) is `part`, searched along a line.
QPoint partPoint(CPopup_Note_Frame* frame, int part)
{
    CPWL_Note* note = frame->GetNote();
    const int w = frame->width();
    const int h = frame->height();
    for (int y = 1; y < h; ++y)
        for (int x : {w / 3, w / 2, w - 4, 3}) {
            const int fromBottom = h - y;
            if (note->NoteHitTest({float(x), float(fromBottom)}) == part)
                return {x, y};
        }
    return {-1, -1};
}

// The name of the step that Undo takes next: the open edit's own stack while one is open.
QString nextStep(IPDE_App* app, IPDE_PEDocument* doc)
{
    auto* undo = dynamic_cast<CPDE_UndoImpl*>(GetUndoInterface(app));
    CPDE_DocUndoData* record = undo ? undo->GetDocData(doc) : nullptr;
    CPDE_DocUndo* stack = record ? record->current() : nullptr;
    QString name;
    if (stack && stack->position() > 0)
        stack->itemAt(stack->position() - 1)->GetName(name);
    return name;
}

// Press on the frame at `from`, one move and release with the cursor `by` further, as the
// cursor goes: positions follow the screen, not the moving window.
void dragOn(CPopup_Note_Frame* frame, const QPoint& from, const QPoint& by)
{
    const QPoint target = frame->mapToGlobal(from + by);
    QTest::mousePress(frame, Qt::LeftButton, {}, from);
    QTest::mouseMove(frame, frame->mapFromGlobal(target));
    QTest::mouseRelease(frame, Qt::LeftButton, {}, frame->mapFromGlobal(target));
    ProgramFixture::ProcessEvents();
}

struct Session {
    ProgramFixture program;
    QString path;
    IPDE_PEDocument* doc = nullptr;
    CPopup_Note_Frame* frame = nullptr;

    bool open()
    {
        path = highlightFile(program);
        if (path.isEmpty() || !program.Start() || !program.Open(path) ||
            !program.WaitForRendering())
            return false;
        ProgramFixture::ProcessEvents();
        doc = program.ActiveView()->GetDocFacade();
        frame = visibleNote(program);
        return doc && frame;
    }
    void clickInto()
    {
        const QPoint p = partPoint(frame, 0);
        QTest::mouseMove(frame, p);
        QTest::mouseClick(frame, Qt::LeftButton, {}, p);
        ProgramFixture::ProcessEvents();
    }
    // Focus back on the page: editing ends and the text goes into the comment.
    void leave()
    {
        program.PageWindow()->setFocus();
        ProgramFixture::ProcessEvents();
    }
};

TEST(ProgramNotePopup, AnOpenPopupShowsItsNoteTypesAndSaves)
{
    std::vector<QStringList> events;  // outlives the program, whose collector writes it
    Session s;
    ASSERT_TRUE(s.open());
    CPopup_Note_Frame* frame = s.frame;
    EXPECT_EQ(frame->objectName(), QStringLiteral("QelPDFPopupWndClass"));
    EXPECT_EQ(frame->parentWidget(), static_cast<QWidget*>(s.program.PageWindow()));
    EXPECT_EQ(frame->GetNote()->GetTransparency(), 178) << "resting opacity";
    EXPECT_EQ(frame->GetNote()->GetAuthorText(), QStringLiteral("Ann"));
    EXPECT_TRUE(frame->GetNote()->GetContents().contains(QStringLiteral("Old")));

    // The rope shows while the mouse rests on the note and goes when it leaves.
    QTest::mouseMove(frame, partPoint(frame, 0));
    ProgramFixture::ProcessEvents();
    ASSERT_NE(frame->GetRope(), nullptr);
    EXPECT_TRUE(frame->GetRope()->isVisible());
    QEvent leaveEvent(QEvent::Leave);
    QCoreApplication::sendEvent(frame, &leaveEvent);
    EXPECT_FALSE(frame->GetRope()->isVisible());

    ASSERT_NE(GetDataCollector(), nullptr);
    GetDataCollector()->AddSink(new qx::test::UsageEventLog(&events));
    s.clickInto();
    EXPECT_TRUE(frame->IsEditing());
    EXPECT_EQ(frame->GetNote()->GetTransparency(), 255) << "opaque while edited";
    EXPECT_EQ(s.doc->GetSelectionHandlerName(), QByteArray("PopupSelect"));
    QTest::keyClicks(frame, QStringLiteral("Hi"));
    EXPECT_TRUE(frame->GetNote()->GetContents().contains(QStringLiteral("Hi")));
    s.leave();
    EXPECT_FALSE(frame->IsEditing());
    EXPECT_EQ(frame->GetNote()->GetTransparency(), 178);
    CPDE_MarkupAnnot* annot = firstComment(s.doc);
    ASSERT_NE(annot, nullptr);
    EXPECT_TRUE(annot->GetContents().contains(QStringLiteral("Hi")));
    // Leaving editing is counted without the words typed.
    ASSERT_FALSE(events.empty());
    for (const QStringList& e : events) {
        EXPECT_FALSE(e.join(QLatin1Char(' ')).contains(QStringLiteral("Hi")));
        EXPECT_FALSE(e.join(QLatin1Char(' ')).contains(QStringLiteral("Old")));
    }
    EXPECT_EQ(events.front(), (QStringList {QStringLiteral("Note"), QStringLiteral("Edit"), {}}));

    const QString copy = s.program.Folder() + QStringLiteral("/typed.pdf");
    s.program.Prompter().answerSaveFile(copy, 1);
    s.program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); }));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    s.program.Stop();
    ASSERT_TRUE(s.program.Start());
    ASSERT_TRUE(s.program.Open(copy));
    ASSERT_TRUE(s.program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    CPopup_Note_Frame* again = visibleNote(s.program);
    ASSERT_NE(again, nullptr) << "the saved pop-up is still open";
    EXPECT_TRUE(again->GetNote()->GetContents().contains(QStringLiteral("Hi")));
    s.program.Stop();
}

TEST(ProgramNotePopup, TypingUndoesAsInputStepsUntilEditingEnds)
{
    Session s;
    ASSERT_TRUE(s.open());
    CPE_AppImpl* host = s.program.Host();
    // A first edit leaves a document step behind.
    s.clickInto();
    QTest::keyClicks(s.frame, QStringLiteral("x"));
    s.leave();
    const QString committed = s.frame->GetNote()->GetContents();
    ASSERT_TRUE(committed.contains(QStringLiteral("x")));

    s.clickInto();
    ASSERT_TRUE(s.frame->IsEditing());
    QTest::keyClicks(s.frame, QStringLiteral("abc"));
    EXPECT_TRUE(s.frame->GetNote()->GetContents().contains(QStringLiteral("abc")));
    ASSERT_EQ(nextStep(host, s.doc), QStringLiteral("Input"));
    int steps = 0;
    while (nextStep(host, s.doc) == QStringLiteral("Input") && steps < 10) {
        s.program.MainFrame()->OnCommand(kCmdEditUndo);
        ProgramFixture::ProcessEvents();
        ++steps;
    }
    EXPECT_GE(steps, 1);
    EXPECT_EQ(s.frame->GetNote()->GetContents(), committed) << "the typing is undone";
    EXPECT_TRUE(s.frame->IsEditing());
    // Past the typing, Undo ends editing first.
    s.program.MainFrame()->OnCommand(kCmdEditUndo);
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(s.frame->IsEditing());
    EXPECT_NE(s.doc->GetSelectionHandlerName(), QByteArray("PopupSelect"));
    s.program.Stop();
}

// The comment's "RC" is written in another form than the note's own: entering and leaving the
// note, or typing and taking it back, is no change; typing back to the first text later is one.
TEST(ProgramNotePopup, OnlyAChangedTextBecomesAStepAndItsKeysEdit)
{
    Session s;
    ASSERT_TRUE(s.open());
    CPE_AppImpl* host = s.program.Host();
    CPDE_MarkupAnnot* annot = firstComment(s.doc);
    ASSERT_NE(annot, nullptr);
    const auto contents = [&] { return s.frame->GetNote()->GetContents(); };

    s.clickInto();
    ASSERT_TRUE(s.frame->IsEditing());
    s.leave();
    EXPECT_EQ(nextStep(host, s.doc), QString());
    EXPECT_FALSE(annot->GetAnnotDict().contains("M")) << "the date stays untouched";

    s.clickInto();
    QTest::keyClick(s.frame, Qt::Key_End);
    QTest::keyClicks(s.frame, QStringLiteral("x"));
    EXPECT_EQ(contents(), QStringLiteral("Oldx"));
    QTest::keyClick(s.frame, Qt::Key_Backspace);
    EXPECT_EQ(contents(), QStringLiteral("Old"));
    s.leave();
    EXPECT_EQ(nextStep(host, s.doc), QString());

    s.clickInto();
    QTest::keyClick(s.frame, Qt::Key_End);
    QTest::keyClicks(s.frame, QStringLiteral("x"));
    s.leave();
    EXPECT_EQ(nextStep(host, s.doc), QStringLiteral("Edit Popup"));
    EXPECT_EQ(annot->GetContents(), QStringLiteral("Oldx"));

    s.clickInto();
    QTest::keyClick(s.frame, Qt::Key_End);
    QTest::keyClick(s.frame, Qt::Key_Left);
    QTest::keyClick(s.frame, Qt::Key_Delete);
    EXPECT_EQ(contents(), QStringLiteral("Old"));
    s.leave();
    EXPECT_EQ(annot->GetContents(), QStringLiteral("Old")) << "back to the first text";
    s.program.MainFrame()->OnCommand(kCmdEditUndo);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(annot->GetContents(), QStringLiteral("Oldx"));

    // Punctuation whose Qt codes are the edit's own key codes ("." Delete, "%" Left, "#" End,
    // "$" Home) goes in as text.
    s.clickInto();
    const QString before = contents();
    QTest::keyClick(s.frame, Qt::Key_Home);
    QTest::keyClicks(s.frame, QStringLiteral("5%.#$x"));
    EXPECT_EQ(contents(), QStringLiteral("5%.#$x") + before);
    s.leave();
    s.program.Stop();
}

TEST(ProgramNotePopup, TheCaptionDragsTheSizeBoxStopsTheCloseBoxHides)
{
    Session s;
    ASSERT_TRUE(s.open());
    CPopup_Note_Frame* frame = s.frame;
    CPDE_MarkupAnnot* annot = firstComment(s.doc);
    ASSERT_NE(annot, nullptr);
    CPDE_MarkupAnnotPopup* popup = annot->GetPopup(0);
    ASSERT_NE(popup, nullptr);

    const QPoint caption = partPoint(frame, 1);
    ASSERT_GE(caption.y(), 0);
    const QPoint before = frame->pos();
    const qx::pdfcore::Rect stored = popup->GetPopupRect();
    dragOn(frame, caption, {-20, 15});
    EXPECT_EQ(frame->pos(), before + QPoint(-20, 15));
    EXPECT_FALSE(frame->IsCaptured());
    EXPECT_NE(popup->GetPopupRect(), stored) << "the pop-up's Rect follows";

    const QPoint grip = partPoint(frame, 3);
    ASSERT_GE(grip.y(), 0);
    dragOn(frame, grip, {20 - frame->width(), 20 - frame->height()});
    EXPECT_EQ(frame->size(), QSize(100, 100));

    // Zooming keeps the note's corner at its page point.
    IPDE_PageView* pageView = annot->GetPage()->GetPageView(0);
    ASSERT_NE(pageView, nullptr);
    float px = 0, py = 0;
    pageView->DevicePointToPage(frame->x(), frame->y(), &px, &py);
    s.program.ActiveView()->SetZoom(1, 1.5);
    ASSERT_TRUE(s.program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    int dx = 0, dy = 0;
    pageView->PagePointToDevice(px, py, &dx, &dy);
    IntRect cell;
    pageView->GetPageCellRect(cell);
    QWidget* page = s.program.PageWindow();
    const IntRect expected = ClampNoteRect({dx, dy, dx + frame->width(), dy + frame->height()},
        cell, {0, 0, page->width(), page->height()});
    EXPECT_NEAR(frame->x(), expected.x0, 1);
    EXPECT_NEAR(frame->y(), expected.y0, 1);

    // The close box acts only when released on it.
    const QPoint close = partPoint(frame, 4);
    ASSERT_GE(close.y(), 0);
    QTest::mousePress(frame, Qt::LeftButton, {}, close);
    QTest::mouseRelease(frame, Qt::LeftButton, {}, partPoint(frame, 0));
    EXPECT_TRUE(frame->isVisible());
    QTest::mouseClick(frame, Qt::LeftButton, {}, partPoint(frame, 4));
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(popup->IsOpen());

    // With the note closed, resting on the highlight shows the comment's hint.
    const QPoint onHighlight = s.program.ClientPoint(0, 80, 308);
    s.program.MoveMouse(onHighlight + QPoint(1, 0));
    s.program.MoveMouse(onHighlight);
    CPopup_Hint_Wnd* hint = nullptr;
    ASSERT_TRUE(ProgramFixture::WaitFor([&] {
        for (CPopup_Hint_Wnd* w : childrenOf<CPopup_Hint_Wnd>(page))
            if (w->isVisible())
                hint = w;
        return hint != nullptr;
    }));
    // Moves inside the hint of at most 1 px keep it; a longer one hides it.
    const auto moveIn = [&](const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(hint->mapToGlobal(at)),
            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(hint, &move);
    };
    moveIn({5, 5});
    moveIn({6, 6});
    moveIn({7, 5});
    EXPECT_TRUE(hint->isVisible());
    moveIn({9, 5});
    EXPECT_FALSE(hint->isVisible());

    // Closing the document view destroys its notes.
    auto* mgr = dynamic_cast<CPopup_Mgr*>(GetMarkupModule(s.program.Host())->GetPopupMgr());
    ASSERT_NE(mgr, nullptr);
    EXPECT_FALSE(mgr->GetNotes().empty());
    s.program.MainFrame()->OnCommand(kCmdFileClose);
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(mgr->GetNotes().empty());
    s.program.Stop();
}

TEST(ProgramNotePopup, TheManagerMakesWindowsOnlyWhenNeeded)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    auto* mgr = dynamic_cast<CPopup_Mgr*>(GetMarkupModule(host)->GetPopupMgr());
    ASSERT_NE(mgr, nullptr);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PageView* pageView = doc->GetPage(0)->GetPageView(0);
    ASSERT_NE(pageView, nullptr);
    CPWL_FontMap* fontMap = host->GetFontMap(doc->GetPDFDocument());
    QWidget* page = program.PageWindow();

    IPopup_Note* quiet = mgr->CreateNote(pageView, fontMap, nullptr);
    EXPECT_FALSE(quiet->IsCreated());
    mgr->DestroyNote(quiet);
    EXPECT_TRUE(childrenOf<CPopup_Note_Frame>(page).empty()) << "no window was ever made";
    mgr->DestroyNote(nullptr);

    IPopup_Note* note = mgr->CreateNote(pageView, fontMap, nullptr);
    note->LoadStrings();
    ASSERT_TRUE(note->IsCreated());
    CPopup_Note_Frame* frame = static_cast<CPopup_Note*>(note)->GetFrame();
    CPWL_Note* widget = frame->GetNote();
    EXPECT_EQ(widget->GetOptions()->GetLabel()->GetText(), QStringLiteral("Options"));
    EXPECT_EQ(widget->GetReplyString(), QStringLiteral("Reply"));
    EXPECT_EQ(widget->GetSubjectTemplate(true), QStringLiteral("<AUTHOR_NAME>"));
    EXPECT_EQ(
        widget->GetSubjectTemplate(false), QStringLiteral("<AUTHOR_NAME> to <PARENT_AUTHOR_NAME>"));

    // The resting opacity follows the setting; an edited note is opaque.
    note->SetRect({40, 40, 280, 200}, 1);
    note->Show(1);
    EXPECT_EQ(widget->GetTransparency(), 178);
    host->GetRegistryManager()->WriteProfileInt(
        QStringLiteral("Annotation"), QStringLiteral("PopupOpacity"), 50);
    mgr->RefreshOpacity(nullptr);
    EXPECT_EQ(widget->GetTransparency(), 127);
    note->BeginEdit(1);
    EXPECT_EQ(widget->GetTransparency(), 255);
    note->EndEdit();
    EXPECT_EQ(widget->GetTransparency(), 127);

    // Deactivating the program during a drag ends it where the cursor is.
    const QPoint caption = partPoint(frame, 1);
    const QPoint start = frame->pos();
    QTest::mousePress(frame, Qt::LeftButton, {}, caption);
    QTest::mouseMove(frame, caption + QPoint(10, 12));
    ASSERT_TRUE(frame->IsCaptured());
    host->FireActivateApp(0);
    EXPECT_FALSE(frame->IsCaptured());
    EXPECT_EQ(frame->pos(), start + QPoint(10, 12));
    QTest::mouseRelease(frame, Qt::LeftButton, {}, caption + QPoint(10, 12));

    // A window destroyed from outside is made again by the next call.
    delete frame;
    EXPECT_FALSE(note->IsCreated());
    note->Show(1);
    EXPECT_TRUE(note->IsCreated());

    // Destroying the notes of a view leaves those of other views.
    ASSERT_TRUE(program.Open(program.MakePdf(1, QStringLiteral("second.pdf"))));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PEDocument* second = program.ActiveView()->GetDocFacade();
    IPDE_PageView* otherView = second->GetPage(0)->GetPageView(0);
    ASSERT_NE(otherView, nullptr);
    IPopup_Note* other = mgr->CreateNote(otherView, fontMap, nullptr);
    const std::size_t before = mgr->GetNotes().size();
    mgr->DestroyNotesOfView(pageView->GetDocView());
    ASSERT_EQ(mgr->GetNotes().size(), before - 1);
    EXPECT_EQ(mgr->GetNotes().back(), other);
    mgr->DestroyNote(other);
}

}  // namespace

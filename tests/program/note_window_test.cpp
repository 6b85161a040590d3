// The note window in the running program: a test owner standing in for the note pop-up frame
// shows a note with two replies over page 1, hands it the page window's mouse and keys, and
// hears typing, resizing and deleting through IPWL_NoteNotify; a Text annotation that wears the
// note icon's stream survives Save As and reopening and renders elsewhere as in our view.
#include "check_box_widget.h"
#include "page_widgets.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "interop.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/render_device.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "viewer/platform_handler.h"
#include "widgets/font_map.h"
#include "widgets/icon.h"
#include "widgets/label.h"
#include "widgets/note.h"
#include "widgets/note_parts.h"
#include "widgets/scroll_bar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>

#include <memory>
#include <vector>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::deviceRect;
using qx::test::displayMatrix;
using qx::test::firstPageView;
using qx::test::PageViewProvider;
using qx::test::ProgramFixture;

// Tall enough to list the note and its replies whatever sans-serif face the machine has.
const PWL_FloatRect kNoteRect {20, 60, 200, 290};
const PWL_FloatRect kIconRect {230, 330, 254, 354};
const CPWL_WidgetColor kNoteColor(COLORTYPE_RGB, 1, 1, 0.6f);
const CPWL_WidgetColor kBlack(COLORTYPE_GRAY, 0);

// The owner of the note: stands in for the pop-up frame, draws the note and the icon over the
// page, routes the page window's input and records every notification.
class NoteOwner : public IPDE_Tool, public qx::widgets::IPWL_NoteNotify {
public:
    QByteArray GetName() override { return QByteArrayLiteral("NoteWindowTest"); }
    void Draw(IPDE_PageView* pv, QPainter* dc, QPainter*, int) override
    {
        if (!pv || !dc)
            return;
        qx::platform::RenderDevice device(dc);
        const PWL_Matrix page = displayMatrix(pv);
        if (note)
            note->DrawAppearance(&device, &page);
        if (drawIcon)
            DrawIconOnDevice(
                &device, &page, PWL_ICONTYPE_TEXTNOTE, kIconRect, kNoteColor, kBlack, 255);
    }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        if (!note)
            return 0;
        const PWL_FloatPoint p = pagePoint(pv, pt);
        grip = note->NoteHitTest(note->ParentToChild(p)) == PWL_NOTE_HIT_RBBOX;
        dragFrom = p;
        if (!grip)
            note->OnLButtonDown(p);
        return 1;
    }
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        if (!note)
            return 0;
        const PWL_FloatPoint p = pagePoint(pv, pt);
        if (grip) {
            // The frame's resize: the lower-right corner follows the mouse.
            grip = false;
            PWL_FloatRect r = note->GetWindowRect();
            r.x1 += p.x - dragFrom.x;
            r.y0 += p.y - dragFrom.y;
            note->Move(r, true, true);
            OnPopupRectChanged(note->ToDeviceRect(r));
            return 1;
        }
        note->OnLButtonUp(p);
        return 1;
    }
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        return note && !grip && note->OnMouseMove(pagePoint(pv, pt));
    }
    BOOL OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return note != nullptr; }
    BOOL OnRButtonUp(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        return note && note->OnRButtonUp(pagePoint(pv, pt));
    }
    BOOL OnChar(unsigned key, unsigned) override { return note && note->OnChar(key); }
    BOOL OnKeyDown(unsigned, unsigned) override { return 0; }

    static PWL_FloatPoint pagePoint(IPDE_PageView* pv, const QPoint& pt)
    {
        float x = 0;
        float y = 0;
        pv->DevicePointToPage(pt.x(), pt.y(), &x, &y);
        return {x, y};
    }

    // IPWL_NoteNotify
    void OnPopupRectChanged(const PWL_DeviceRect& rect) override
    {
        rects.push_back(rect);
        log.push_back("rect");
    }
    void OnPopupShown(bool) override { log.push_back("shown"); }
    void OnPopupActivated(bool) override { log.push_back("activated"); }
    void OnPopupDestroyed() override { log.push_back("destroyed"); }
    void OnReplyCreated(qx::widgets::IPWL_NoteItem* reply) override { record("created", reply); }
    void OnReplyDeleting(qx::widgets::IPWL_NoteItem* reply) override { record("deleting", reply); }
    void OnAuthorChanged(qx::widgets::IPWL_NoteItem* item) override { record("author", item); }
    void OnBackgroundColorChanged(qx::widgets::IPWL_NoteItem* item) override
    {
        record("color", item);
    }
    void OnContentsChanged(qx::widgets::IPWL_NoteItem* item) override { record("contents", item); }
    void OnDateTimeChanged(qx::widgets::IPWL_NoteItem* item) override { record("date", item); }
    void OnSubjectChanged(qx::widgets::IPWL_NoteItem* item) override { record("subject", item); }
    void OnItemMenu(qx::widgets::IPWL_NoteItem* item, std::int32_t, std::int32_t) override
    {
        record("itemmenu", item);
    }
    void OnOptionsMenu(std::int32_t, std::int32_t) override { log.push_back("options"); }
    int CanModify(qx::widgets::IPWL_NoteItem*) override { return modifiable; }
    void SetRopeAnchor(IPDE_PageView*, CPWL_Wnd*) override {}

    void record(const char* what, qx::widgets::IPWL_NoteItem* item)
    {
        log.push_back(what);
        items.push_back(item);
    }
    void clear()
    {
        log.clear();
        items.clear();
    }

    CPWL_Note* note = nullptr;
    bool drawIcon = true;
    bool grip = false;
    PWL_FloatPoint dragFrom;
    int modifiable = 1;
    std::vector<std::string> log;
    std::vector<qx::widgets::IPWL_NoteItem*> items;
    std::vector<PWL_DeviceRect> rects;
};

// Opens a one-page PDF; its first page view, null when that failed.
IPDE_PageView* openOnePage(ProgramFixture& program)
{
    if (!program.OpenPdf(1) || !program.WaitForRendering())
        return nullptr;
    return firstPageView(program);
}

// The parameters of a note over page 1 of the open document.
PWL_CREATEPARAM noteParams(ProgramFixture& program, IPDE_PageView* pv, IPWL_Provider* provider)
{
    PWL_CREATEPARAM cp;
    cp.rcRectWnd = kNoteRect;
    cp.dwFlags = PWL_STYLE_VISIBLE | PWL_STYLE_BORDER | PWL_STYLE_BACKGROUND;
    cp.pSystemHandler = GetSystemHandler(program.Host());
    cp.pProvider = provider;
    cp.pAttachedData = pv;
    cp.hAttachedWnd = program.PageWindow();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    cp.pFontMap = program.Host()->GetFontMap(doc->GetPDFDocument());
    cp.sBackgroundColor = kNoteColor;
    cp.sBorderColor = kBlack;
    cp.sTextColor = kBlack;
    cp.fFontSize = 9;
    return cp;
}

// Makes the note as the pop-up frame does and destroys it at the end of the scope.
struct NoteGuard {
    NoteOwner& owner;
    std::unique_ptr<CPWL_Note> note;
    NoteGuard(NoteOwner& o, const PWL_CREATEPARAM& cp)
        : owner(o)
        , note(std::make_unique<CPWL_Note>(nullptr, &o, nullptr))
    {
        note->Create(cp);
        note->SetOptionsText(QStringLiteral("Options"));
        note->SetReplyString(QStringLiteral("Reply %d"));
        note->SetSubjectTemplate(QStringLiteral("<AUTHOR_NAME>"), true);
        note->SetSubjectTemplate(QStringLiteral("<AUTHOR_NAME> to <PARENT_AUTHOR_NAME>"), false);
        note->Move(cp.rcRectWnd, true, false);
        owner.note = note.get();
    }
    void destroy()
    {
        if (!note)
            return;
        owner.note = nullptr;
        note->EnableNotify(false);
        note->Destroy();
        note.reset();
    }
    ~NoteGuard() { destroy(); }
};

void useTool(ProgramFixture& program, NoteOwner& owner)
{
    CPE_AppImpl* app = program.Host();
    ASSERT_TRUE(app->RegisterTool(&owner));
    app->SetCurrentTool(&owner, 0, 0);
    program.PageWindow()->setFocus();
    program.PageWindow()->update();
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
}

QPoint centreOf(ProgramFixture& program, const CPWL_Wnd* wnd)
{
    const PWL_FloatRect r = wnd->ChildToParent(wnd->GetWindowRect());
    return program.ClientPoint(0, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
}

PWL_FloatPoint middle(const CPWL_Wnd* wnd)
{
    const PWL_FloatRect r = wnd->ChildToParent(wnd->GetWindowRect());
    return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

// A Text annotation on page 1 whose normal appearance is the note icon's stream.
void addTextAnnot(Document& doc, const QByteArray& stream)
{
    auto numbers = [&doc](std::initializer_list<double> values) {
        return qx::test::numberArray(doc, values);
    };
    Object form = Object::newDictionary(doc);
    form.set("Type", Object::name("XObject"));
    form.set("Subtype", Object::name("Form"));
    form.set("BBox", numbers({kIconRect.x0, kIconRect.y0, kIconRect.x1, kIconRect.y1}));
    Object ap = Object::newDictionary(doc);
    ap.set("N", Object::newStream(doc, stream, qx::pdfcore::StreamEncoding::Flate, form));
    const Object page = qx::pdfcore::pageDictionary(doc, 0);
    Object annot = Object::newDictionary(doc);
    annot.set("Type", Object::name("Annot"));
    annot.set("Subtype", Object::name("Text"));
    annot.set("Name", Object::name("Note"));
    annot.set("Rect", numbers({kIconRect.x0, kIconRect.y0, kIconRect.x1, kIconRect.y1}));
    annot.set("C", numbers({1, 1, 0.6}));
    annot.set("F", Object::integer(4));
    annot.set("Contents", Object::textString(QStringLiteral("A note")));
    annot.set("AP", ap);
    annot.set("P", page);
    const Object ref = Object::addIndirect(doc, annot);
    qx::test::appendPageAnnot(doc, ref);
}

TEST(ProgramNoteWindow, ANoteWithRepliesShowsOverThePageAndReportsTypingResizingAndDeleting)
{
    NoteOwner owner;  // outlives the program
    PageViewProvider provider;
    ProgramFixture program;
    IPDE_PageView* pv = openOnePage(program);
    ASSERT_NE(pv, nullptr);
    // A zoom that shows the whole note, resized too, inside the window: every click lands on
    // the part it aims at whatever the fonts' metrics.
    program.ActiveView()->SetZoom(1, 1);
    ASSERT_TRUE(program.WaitForRendering());
    const PWL_CREATEPARAM cp = noteParams(program, pv, &provider);
    ASSERT_NE(cp.pFontMap, nullptr);
    ASSERT_NE(cp.pSystemHandler, nullptr);
    NoteGuard guard(owner, cp);
    CPWL_Note* note = guard.note.get();

    note->SetIconType(PWL_ICONTYPE_TEXTNOTE);
    note->SetSubjectText(QStringLiteral("Note"));
    note->SetAuthorText(QStringLiteral("Ann"));
    CPWL_NoteDateTime when;
    when.wYear = 2024;
    when.wMonth = 3;
    when.wDay = 7;
    when.wHour = 9;
    when.wMinute = 5;
    note->SetDateTime(when, {});
    EXPECT_EQ(note->GetDateLabel()->GetText(), QStringLiteral("3/7/24 09:05:00"));
    note->SetRichContents(QStringLiteral("<body><p>Hello</p><p>world</p></body>"));
    EXPECT_TRUE(note->GetContents().startsWith(QStringLiteral("Hello")))
        << note->GetContents().toStdString();
    EXPECT_TRUE(note->GetRichContents().contains(QStringLiteral("world")));

    // A reply to the note takes its author as subject, a reply to it names both authors.
    qx::widgets::IPWL_NoteItem* first = note->CreateReply();
    ASSERT_NE(first, nullptr);
    first->SetAuthorText(QStringLiteral("Bob"));
    first->SetContents(QStringLiteral("First reply"));
    qx::widgets::IPWL_NoteItem* nested = first->CreateReply();
    ASSERT_NE(nested, nullptr);
    nested->SetAuthorText(QStringLiteral("Cy"));
    EXPECT_EQ(first->GetSubjectText(), QStringLiteral("Bob"));
    EXPECT_EQ(nested->GetSubjectText(), QStringLiteral("Cy to Bob"));
    EXPECT_EQ(nested->GetParentItem(), first);
    EXPECT_EQ(first->GetParentItem(), note);
    EXPECT_EQ(note->GetParentItem(), nullptr);
    EXPECT_TRUE(note->ContainsNoteItem(nested));
    qx::widgets::IPWL_NoteItem* second = note->CreateReply();
    second->SetAuthorText(QStringLiteral("Dee"));
    EXPECT_EQ(note->CountReplies(), 2);
    EXPECT_EQ(note->GetReply(1), second);
    EXPECT_EQ(note->GetReply(2), nullptr);
    EXPECT_EQ(note->GetReply(-1), nullptr);

    useTool(program, owner);
    note->InvalidateRect();
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();

    // The page shows the note in its colour with its parts where the layout put them.
    const QImage shown = program.PageWindow()->grab().toImage();
    const QRect area = deviceRect(pv, kNoteRect);
    ASSERT_TRUE(shown.rect().contains(area.adjusted(0, 0, 0, 60))) << "the note is off the window";
    int yellow = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = shown.pixel(x, y);
            yellow += qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 120 && qBlue(p) < 180;
        }
    EXPECT_GT(yellow, area.width() * area.height() / 20);
    for (const CPWL_Wnd* part : std::initializer_list<const CPWL_Wnd*> {note->GetIcon(),
             note->GetSubjectLabel(), note->GetAuthorLabel(), note->GetDateLabel(),
             note->GetOptions(), note->GetCloseBox(), note->GetNoteContents()})
        EXPECT_TRUE(part->IsVisible());
    EXPECT_EQ(note->NoteHitTest(middle(note->GetCloseBox())), PWL_NOTE_HIT_CLOSE);
    EXPECT_EQ(note->NoteHitTest(middle(note->GetLBBox())), PWL_NOTE_HIT_LBBOX);
    EXPECT_EQ(note->NoteHitTest(middle(note->GetRBBox())), PWL_NOTE_HIT_RBBOX);
    EXPECT_EQ(note->NoteHitTest(middle(note->GetOptions())), PWL_NOTE_HIT_OPTIONS);
    EXPECT_EQ(note->NoteHitTest(middle(note->GetSubjectLabel())), PWL_NOTE_HIT_CAPTION);
    EXPECT_EQ(note->NoteHitTest(middle(note->GetNoteContents())), PWL_NOTE_HIT_TEXT);
    const PWL_FloatRect c = note->GetClientRect();
    EXPECT_EQ(note->NoteHitTest({c.x0 + 30, c.y0 + 3}), PWL_NOTE_HIT_CAPTION);
    EXPECT_FLOAT_EQ(note->GetCaptionRect().y0, note->GetNoteContents()->GetWindowRect().y1);

    // Typing into the note's text, then clicking the second reply's caption: the note's text
    // changed and its owner hears of it when the edit loses the focus.
    owner.clear();
    program.Click(centreOf(program, note->GetEdit()));
    ASSERT_TRUE(note->GetEdit()->IsFocused());
    note->GetEdit()->SetCaret(note->GetEdit()->GetTotalWords());
    for (Qt::Key key : {Qt::Key_X, Qt::Key_Y})
        program.Key(key);
    EXPECT_TRUE(note->GetContents().endsWith(QStringLiteral("xy")))
        << note->GetContents().toStdString();
    auto* secondItem = static_cast<CPWL_NoteItem*>(second);
    const PWL_FloatRect secondSubject =
        secondItem->GetChildToRoot().map(secondItem->GetSubjectLabel()->GetWindowRect());
    program.Click(program.ClientPoint(
        0, (secondSubject.x0 + secondSubject.x1) / 2, (secondSubject.y0 + secondSubject.y1) / 2));
    EXPECT_TRUE(second->GetEdit()->IsFocused());
    ASSERT_FALSE(owner.log.empty());
    EXPECT_EQ(owner.log[0], "contents");
    EXPECT_EQ(owner.items[0], note);

    // A right click on a reply outside its text asks the owner for the item's menu.
    owner.clear();
    program.Click(program.ClientPoint(0, (secondSubject.x0 + secondSubject.x1) / 2,
                      (secondSubject.y0 + secondSubject.y1) / 2),
        Qt::RightButton);
    ASSERT_FALSE(owner.log.empty());
    EXPECT_EQ(owner.log.back(), "itemmenu");
    EXPECT_EQ(owner.items.back(), second);

    // The options label asks the owner for its menu.
    owner.clear();
    program.Click(centreOf(program, note->GetOptions()));
    ASSERT_FALSE(owner.log.empty());
    EXPECT_EQ(owner.log.back(), "options");

    // Dragging the lower-right grip resizes the note; the owner reports its new rectangle and
    // the note lays itself out again.
    owner.clear();
    const QPoint grip = centreOf(program, note->GetRBBox());
    program.Drag(grip, grip + QPoint(40, 30));
    ASSERT_EQ(owner.rects.size(), 1u);
    EXPECT_GT(note->GetWindowRect().width(), kNoteRect.width() + 10);
    EXPECT_LT(note->GetWindowRect().y0, kNoteRect.y0 - 5);
    const PWL_FloatRect resized = note->GetClientRect();
    EXPECT_FLOAT_EQ(note->GetRBBox()->GetWindowRect().x1, resized.x1);
    EXPECT_FLOAT_EQ(note->GetCloseBox()->GetWindowRect().x1, resized.x1 - 1);

    // Deleting the first reply: the owner hears of it first, the other reply moves up to
    // number 1.
    owner.clear();
    note->DeleteReply(first);
    ASSERT_FALSE(owner.log.empty());
    EXPECT_EQ(owner.log[0], "deleting");
    EXPECT_EQ(owner.items[0], first);
    EXPECT_EQ(note->CountReplies(), 1);
    EXPECT_EQ(note->GetReply(0), second);

    // Without notifications no change reaches the owner, replies' changes included.
    owner.clear();
    note->EnableNotify(false);
    second->SetContents(QStringLiteral("quiet"));
    second->SetAuthorText(QStringLiteral("Eve"));
    note->SetSubjectText(QStringLiteral("Quiet"));
    note->CreateReply();
    EXPECT_TRUE(owner.log.empty());
    note->EnableNotify(true);
    second->SetContents(QStringLiteral("loud"));
    EXPECT_EQ(owner.log, (std::vector<std::string> {"contents"}));

    // Read-only while the owner says so; the edit swallows typed characters.
    owner.modifiable = 0;
    note->UpdateModifiable();
    EXPECT_TRUE(note->GetEdit()->IsReadOnly());
    EXPECT_TRUE(second->GetEdit()->IsReadOnly());
    owner.modifiable = 1;
    note->UpdateModifiable();
    EXPECT_FALSE(second->GetEdit()->IsReadOnly());
}

TEST(ProgramNoteWindow, RepliesRenumberAndTheBarComesWithTooMuchText)
{
    NoteOwner owner;
    PageViewProvider provider;
    ProgramFixture program;
    IPDE_PageView* pv = openOnePage(program);
    ASSERT_NE(pv, nullptr);
    NoteGuard guard(owner, noteParams(program, pv, &provider));
    CPWL_Note* note = guard.note.get();
    note->SetSubjectTemplate({}, true);
    note->SetSubjectTemplate({}, false);
    note->SetContents(QStringLiteral("Short"));

    // A body that fits: no bar, contents 3 from the right edge.
    const PWL_FloatRect c = note->GetClientRect();
    EXPECT_FALSE(note->GetContentsBar()->IsVisible());
    EXPECT_FLOAT_EQ(note->GetNoteContents()->GetWindowRect().x1, c.x1 - 3);

    // Without templates the subjects are the reply string with the index.
    std::vector<qx::widgets::IPWL_NoteItem*> replies;
    for (int i = 0; i < 3; ++i)
        replies.push_back(note->CreateReply());
    EXPECT_EQ(replies[0]->GetSubjectText(), QStringLiteral("Reply 1"));
    EXPECT_EQ(replies[2]->GetSubjectText(), QStringLiteral("Reply 3"));
    const float secondTop = static_cast<CPWL_NoteItem*>(replies[1])->GetWindowRect().y1;
    note->DeleteReply(replies[0]);
    EXPECT_EQ(replies[1]->GetSubjectText(), QStringLiteral("Reply 1"));
    EXPECT_EQ(replies[2]->GetSubjectText(), QStringLiteral("Reply 2"));
    EXPECT_GT(static_cast<CPWL_NoteItem*>(replies[1])->GetWindowRect().y1, secondTop);
    // The note's own edit cannot be deleted.
    note->GetNoteContents()->DeleteReplyWindow(nullptr);
    EXPECT_EQ(note->CountReplies(), 2);

    // A translated reply string with "%s" stays text.
    note->SetReplyString(QStringLiteral("Antwort %s %d"));
    static_cast<CPWL_NoteItem*>(replies[1])->ResetSubjectText(-1);
    EXPECT_EQ(replies[1]->GetSubjectText(), QStringLiteral("Antwort %s 1"));

    // Text beyond the body brings the bar; the contents end 15 from the right edge.
    QString lines;
    for (int i = 0; i < 40; ++i)
        lines += QStringLiteral("line %1\r").arg(i);
    note->SetContents(lines);
    EXPECT_TRUE(note->IsContentTooTall());
    EXPECT_TRUE(note->GetContentsBar()->IsVisible());
    EXPECT_FLOAT_EQ(note->GetNoteContents()->GetWindowRect().x1, c.x1 - 15);
    EXPECT_TRUE(note->OnMouseWheel(-120, {100, 200}));
    EXPECT_LT(note->GetNoteContents()->GetScrollPos().y, 0.0f);
    note->SetContents(QStringLiteral("Short"));
    EXPECT_FALSE(note->GetContentsBar()->IsVisible());
    EXPECT_FLOAT_EQ(note->GetNoteContents()->GetWindowRect().x1, c.x1 - 3);
    EXPECT_FALSE(note->OnMouseWheel(-120, {100, 200}));

    // A dark colour turns the captions white; unreadable notes mark every edit.
    owner.clear();
    note->SetBackgroundColor(CPWL_WidgetColor(COLORTYPE_RGB, 0.1f, 0.1f, 0.3f));
    EXPECT_EQ(owner.log, (std::vector<std::string> {"color"}));
    EXPECT_EQ(note->GetAuthorLabel()->GetTextColor(), CPWL_WidgetColor(COLORTYPE_GRAY, 1.0f));
    EXPECT_EQ(note->GetCloseBox()->GetTextColor(), CPWL_WidgetColor(COLORTYPE_GRAY, 1.0f));
    note->EnableRead(false);
    EXPECT_TRUE(note->GetEdit()->HasFlag(PES_NOREAD));
    EXPECT_TRUE(replies[2]->GetEdit()->HasFlag(PES_NOREAD));
    note->EnableRead(true);
    EXPECT_FALSE(replies[2]->GetEdit()->HasFlag(PES_NOREAD));

    // The parts: a narrow options window hides its label, review states 0 and 5 draw nothing.
    note->GetOptions()->Move({0, 0, 15, 10}, true, false);
    EXPECT_FALSE(note->GetOptions()->GetLabel()->IsVisible());
    note->GetOptions()->Move({0, 0, 40, 10}, true, false);
    EXPECT_TRUE(note->GetOptions()->GetLabel()->IsVisible());
    QImage image(40, 40, QImage::Format_ARGB32);
    for (int state : {0, 5, 1}) {
        image.fill(Qt::white);
        QPainter painter(&image);
        qx::platform::RenderDevice device(&painter);
        const PWL_Matrix identity;
        DrawReviewStateIcon(&device, &identity, state, {0, 0, 40, 40}, 255);
        painter.end();
        int marked = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                marked += image.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_EQ(marked > 0, state == 1) << state;
    }
}

TEST(ProgramNoteWindow, ATextAnnotationWearingTheNoteIconShowsAsOurViewDrewIt)
{
    NoteOwner owner;
    ProgramFixture program;
    IPDE_PageView* pv = openOnePage(program);
    ASSERT_NE(pv, nullptr);
    // The view draws Text annotations one pixel a point whatever the zoom: compare at the zoom
    // that shows the page so.
    program.ActiveView()->SetZoom(1, 0.75);
    ASSERT_TRUE(program.WaitForRendering());
    useTool(program, owner);
    const QImage drawn = program.PageWindow()->grab().toImage();
    const QRect area = deviceRect(pv, kIconRect);

    const QByteArray stream =
        "q\n" + GetIconAppStream(PWL_ICONTYPE_TEXTNOTE, kIconRect, kNoteColor, kBlack) + "Q\n";
    ASSERT_TRUE(stream.endsWith("B*\nQ\n"));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    addTextAnnot(*doc->GetPDFDocument(), stream);
    const QString copy = program.Folder() + QStringLiteral("/note_icon.pdf");
    ASSERT_TRUE(qx::test::saveAsCopy(program, copy));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);

    owner.drawIcon = false;
    ASSERT_TRUE(qx::test::reopenUntinted(program, copy));
    program.ActiveView()->SetZoom(1, 0.75);
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    IPDE_PageView* reopened = firstPageView(program);
    ASSERT_NE(reopened, nullptr);
    const QImage shown = program.PageWindow()->grab().toImage();
    ASSERT_EQ(deviceRect(reopened, kIconRect), area);
    int differing = 0;
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            differing += std::abs(qGray(shown.pixel(x, y)) - qGray(drawn.pixel(x, y))) > 96;
            inked += qGray(shown.pixel(x, y)) < 96;
        }
    EXPECT_GT(inked, 10);
    EXPECT_LT(differing, area.width() * area.height() / 10);

    for (const auto& r : qx::test::compareWithOtherRenderers(copy, 0, 72, 0.15)) {
        if (r.tool == QLatin1String("gs") || !r.ran)
            continue;
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

}  // namespace

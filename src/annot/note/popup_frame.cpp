/*
 * Hosts a note widget in a child window of the page: Qt events become calls on the widget, and
 * edits, moves and focus changes travel back out through a notify object. CreateFrame has to
 * succeed first, since painting, moving and showing do nothing before it. The corner and the
 * anchor are kept in page coordinates and turned into device pixels when needed, so the pop-up
 * follows the page. Focus drives the editing state: gaining it enters editing and registers the
 * frame as selection handler, and losing it undoes both. Widget items reach the notify object
 * through adapters that ItemOf makes on demand and ForgetItem drops.
 */
#include "annot/note/popup_frame.h"

#include "annot/annot.h"
#include "annot/annot_module.h"
#include "annot/edit_input.h"
#include "annot/note/popup_mgr.h"
#include "annot/note/popup_rope.h"
#include "annot/spell_check.h"
#include "document/core_entry.h"
#include "host/app.h"
#include "host/data_collector.h"
#include "host/input_method.h"
#include "host/pe_document.h"
#include "platform/render_device.h"
#include "view/page_view.h"
#include "widgets/edit.h"
#include "widgets/edit_keys.h"
#include "widgets/font_map.h"
#include "widgets/label.h"
#include "widgets/note_parts.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

// The platform handler of the "SystemHandle" module (viewer/platform_handler.h, whose time
// record clashes with the annotation layer's).
class IPDE_PlatformHandler;
IPDE_PlatformHandler* GetSystemHandler(IPDE_App* app);

using qx::pdfcore::IntRect;
using WidgetItem = qx::widgets::IPWL_NoteItem;

namespace {

// Lower limit for width and height alike, in device pixels; ClampNoteRect lets a smaller visible
// area override it.
constexpr int kMinNoteSize = 100;
// These part numbers are compared with the result of NoteHitTest; m_pressedPart is 0 when nothing
// is pressed.
constexpr int kCaptionPart = 1;
constexpr int kLowerLeftPart = 2;
constexpr int kLowerRightPart = 3;
constexpr int kClosePart = 4;
constexpr int kOptionsPart = 5;

// The far edges come from width and height because QRect::right() is left + width - 1. QRect(10,
// 20, 100, 50) becomes {10, 20, 110, 70}, and toQRect turns it back without losing a pixel.
IntRect toIntRect(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect toQRect(const IntRect& r)
{
    return QRect(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
}

IntRect intersect(const IntRect& a, const IntRect& b)
{
    IntRect r {
        std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    // Rectangles that do not meet would give a negative size: x ranges 0..10 and 20..30 give x0 =
    // 20 and x1 = 10. Raising x1 to x0 makes the result empty instead.
    if (r.x1 < r.x0)
        r.x1 = r.x0;
    if (r.y1 < r.y0)
        r.y1 = r.y0;
    return r;
}

CPWL_WidgetColor widgetColor(const PWL_NoteColor& c)
{
    return CPWL_WidgetColor(c.colorSpace, c.c1, c.c2, c.c3, c.c4);
}

// Pressing one of these parts moves or resizes the frame; presses elsewhere are left to the
// widget.
bool isDragPart(int part)
{
    return part == kCaptionPart || part == kLowerLeftPart || part == kLowerRightPart;
}

// Collects the contents of the note and every reply, depth first.
void collectItems(CPWL_NoteItem* item, std::vector<CPWL_NoteItem*>& out)
{
    if (!item)
        return;
    out.push_back(item);
    for (int i = 0; i < item->CountReplies(); ++i)
        collectItems(static_cast<CPWL_NoteItem*>(item->GetReply(i)), out);
}

}  // namespace

// Fits a rectangle into the visible part of the page cell: enforce the minimum, cap to the area,
// then shift inside. With cell {0, 0, 1000, 800} and client {0, 0, 1000, 600}, {950, 50, 1050,
// 250} has its right edge 50 too far and becomes {900, 50, 1000, 250}.
IntRect ClampNoteRect(const IntRect& in, const IntRect& cell, const IntRect& client)
{
    const IntRect area = intersect(cell, client);
    const int incomingHeight = in.y1 - in.y0;
    IntRect r = in;
    // The minimum is applied before the cap below, so the area has the last word: in an area 80
    // wide the note ends up 80 wide, not 100.
    if (r.x1 - r.x0 < kMinNoteSize)
        r.x1 = r.x0 + kMinNoteSize;
    if (r.y1 - r.y0 < kMinNoteSize)
        r.y1 = r.y0 + kMinNoteSize;
    if (r.x1 - r.x0 > area.x1 - area.x0) {
        r.x0 = area.x0;
        r.x1 = area.x1;
    }
    if (r.y1 - r.y0 > area.y1 - area.y0) {
        r.y0 = area.y0;
        r.y1 = area.y1;
    }
    auto shift = [](int& lo, int& hi, int by) {
        lo += by;
        hi += by;
    };
    // After the cap the note is no wider than the area, so a single shift is enough and cannot
    // push the other edge out.
    if (r.x0 < area.x0)
        shift(r.x0, r.x1, area.x0 - r.x0);
    else if (r.x1 > area.x1)
        shift(r.x0, r.x1, area.x1 - r.x1);
    if (r.y0 < area.y0)
        shift(r.y0, r.y1, area.y0 - r.y0);
    else if (r.y1 > area.y1)
        shift(r.y0, r.y1, area.y1 - r.y1);
    // A note that fills the visible height gets its incoming height back, running out of view but
    // keeping its size. It grows upwards if the cell has room there, otherwise downwards. With
    // cell y 0..1000, client y 0..300 and height 400, growing up would reach -100, so the result
    // is 0..400.
    if (r.y0 == area.y0 && r.y1 == area.y1) {
        if (r.y1 - incomingHeight >= cell.y0)
            r.y0 = r.y1 - incomingHeight;
        else if (cell.y1 >= r.y1)
            r.y1 = r.y0 + incomingHeight;
    }
    return r;
}

// ---- CPopup_EditUndoItem ----

void CPopup_EditUndoItem::Undo()
{
    // The edit may be gone by the time the step is undone; the step then does nothing.
    if (m_edit)
        m_edit->Undo();
}

void CPopup_EditUndoItem::Redo()
{
    if (m_edit)
        m_edit->Redo();
}

// ---- CPopup_NoteItem ----

void CPopup_NoteItem::SetAnnot(CPDE_Annot* annot)
{
    // GetAnnot and the plain-text fallback in SetContents read this item data back, so the
    // annotation has to be set before contents that may be empty.
    m_item->SetItemData(annot);
}

void CPopup_NoteItem::SetColor(const PWL_NoteColor& color)
{
    m_item->SetBackgroundColor(widgetColor(color));
}

void CPopup_NoteItem::SetSubject(const QString& subject)
{
    m_item->SetSubjectText(subject);
}

void CPopup_NoteItem::SetAuthor(const QString& author)
{
    m_item->SetAuthorText(author);
}

void CPopup_NoteItem::SetDate(const PDE_SystemTime& time, const QString& text)
{
    // The widget has a time type of its own, so the fields are copied one by one.
    CPWL_NoteDateTime when;
    when.wYear = time.wYear;
    when.wMonth = time.wMonth;
    when.wDayOfWeek = time.wDayOfWeek;
    when.wDay = time.wDay;
    when.wHour = time.wHour;
    when.wMinute = time.wMinute;
    when.wSecond = time.wSecond;
    when.wMilliseconds = time.wMilliseconds;
    m_item->SetDateTime(when, text);
}

void CPopup_NoteItem::SetContents(const QString& richContents)
{
    // Comments without rich contents show their plain "Contents".
    if (richContents.isEmpty()) {
        auto* annot = static_cast<CPDE_Annot*>(m_item->GetItemData());
        m_item->SetContents(annot ? annot->GetContents() : QString());
    } else if (richContents.trimmed().startsWith(QLatin1Char('<'))) {
        // The only test for markup is a leading '<' after trimming: "  <body>" counts as rich, "5
        // < 6" as plain.
        m_item->SetRichContents(richContents);
    } else {
        m_item->SetContents(richContents);
    }
    // The baseline is what the widget hands back, not the string passed in, because the two may
    // differ in form. Comparing with the input could make an untouched note look changed.
    m_reportedRich = m_item->GetRichContents();
}

bool CPopup_NoteItem::TakeContentsChange()
{
    // Answers true once for each change, because the baseline moves to the new text. Without a
    // baseline, when SetContents has not run yet, the first call reports a change.
    QString rich = m_item->GetRichContents();
    if (m_reportedRich && *m_reportedRich == rich)
        return false;
    m_reportedRich = std::move(rich);
    return true;
}

void CPopup_NoteItem::SetReviewState(int index)
{
    m_item->SetReviewState(index);
}

int CPopup_NoteItem::CountChildren()
{
    return m_item->CountReplies();
}

IPWL_NoteItem* CPopup_NoteItem::GetChild(int index)
{
    // When the widget has no reply to give, ItemOf turns the null into a null adapter; GetParent
    // relies on the same rule.
    return m_frame->ItemOf(static_cast<CPWL_NoteItem*>(m_item->GetReply(index)));
}

IPWL_NoteItem* CPopup_NoteItem::GetParent()
{
    return m_frame->ItemOf(static_cast<CPWL_NoteItem*>(m_item->GetParentItem()));
}

CPDE_Annot* CPopup_NoteItem::GetAnnot()
{
    return static_cast<CPDE_Annot*>(m_item->GetItemData());
}

QString CPopup_NoteItem::GetSubjectText()
{
    return m_item->GetSubjectText();
}

QString CPopup_NoteItem::GetAuthor()
{
    return m_item->GetAuthorText();
}

PWL_NoteColor CPopup_NoteItem::GetColor()
{
    CPWL_WidgetColor c;
    m_item->GetBackgroundColor(c);
    return {c.nColorType, c.fColor1, c.fColor2, c.fColor3, c.fColor4};
}

QString CPopup_NoteItem::GetPlainText()
{
    return m_item->GetContents();
}

QString CPopup_NoteItem::GetRichText()
{
    return m_item->GetRichContents();
}

QString CPopup_NoteItem::GetDateText()
{
    CPWL_Label* label = m_item->GetDateLabel();
    // An item without a date label gives an empty text.
    return label ? label->GetText() : QString();
}

void CPopup_NoteItem::RemoveChild(int index)
{
    auto* reply = static_cast<CPWL_NoteItem*>(m_item->GetReply(index));
    if (!reply)
        return;
    // The removed item and everything below it lose their adapters.
    std::vector<CPWL_NoteItem*> gone;
    // The subtree must be gathered before DeleteReply, as it cannot be walked afterwards.
    collectItems(reply, gone);
    m_item->DeleteReply(reply);
    // These pointers now refer to deleted items. ForgetItem uses them just as map keys and for
    // comparison, and they must not be dereferenced here.
    for (CPWL_NoteItem* item : gone)
        m_frame->ForgetItem(item);
}

// ---- The widget's notifications ----

::IPWL_NoteItem* CPopup_Note_Frame::NoteBridge::itemOf(WidgetItem* item)
{
    // Two interfaces share the name IPWL_NoteItem: WidgetItem is the one in the widgets namespace,
    // the global one is what the notify object receives. The cast relies on the widget passing
    // CPWL_NoteItem objects.
    return m_frame->ItemOf(static_cast<CPWL_NoteItem*>(item));
}

void CPopup_Note_Frame::NoteBridge::OnReplyCreated(WidgetItem* reply)
{
    if (::IPWL_NoteNotify* notify = m_frame->m_notify)
        notify->OnItemAdded(itemOf(reply));
}

void CPopup_Note_Frame::NoteBridge::OnReplyDeleting(WidgetItem* reply)
{
    if (::IPWL_NoteNotify* notify = m_frame->m_notify)
        notify->OnItemDeleted(itemOf(reply));
}

void CPopup_Note_Frame::NoteBridge::OnAuthorChanged(WidgetItem* item)
{
    if (::IPWL_NoteNotify* notify = m_frame->m_notify)
        notify->OnAuthorChanged(itemOf(item));
}

void CPopup_Note_Frame::NoteBridge::OnBackgroundColorChanged(WidgetItem* item)
{
    // The rope is drawn in the colour of the top note, so a new colour there means setting it up
    // again. Passing its present visibility keeps a hidden rope hidden; a reply's colour does not
    // matter to it.
    if (m_frame->m_rope && item == m_frame->m_note.get())
        m_frame->ShowNoteRope(m_frame->m_rope->isVisible());
    if (::IPWL_NoteNotify* notify = m_frame->m_notify)
        notify->OnColorChanged(itemOf(item));
}

// An edit that loses the focus reports its text whether or not it was typed into: only a text
// that differs from the one the item was given or last reported with goes on, so that leaving
// an untouched note records no step.
void CPopup_Note_Frame::NoteBridge::OnContentsChanged(WidgetItem* item)
{
    ::IPWL_NoteNotify* notify = m_frame->m_notify;
    // The cast holds because ItemOf creates no other kind of adapter.
    auto* adapter = static_cast<CPopup_NoteItem*>(itemOf(item));
    // TakeContentsChange comes last because it moves the baseline: a change with no one to report
    // it to must not be used up.
    if (notify && adapter && adapter->TakeContentsChange())
        notify->OnContentsChanged(adapter);
}

void CPopup_Note_Frame::NoteBridge::OnSubjectChanged(WidgetItem* item)
{
    if (::IPWL_NoteNotify* notify = m_frame->m_notify)
        notify->OnSubjectChanged(itemOf(item));
}

void CPopup_Note_Frame::NoteBridge::OnOptionsMenu(std::int32_t x, std::int32_t y)
{
    if (m_frame->m_editable && m_frame->m_notify)
        m_frame->m_notify->OnContextMenu(x, y);
}

int CPopup_Note_Frame::NoteBridge::CanModify(WidgetItem* item)
{
    ::IPWL_NoteNotify* notify = m_frame->m_notify;
    // Without a notify object the answer is 0, so no item can be modified.
    return notify ? notify->CanEditItem(itemOf(item)) : 0;
}

// ---- CPopup_Note_Frame ----

CPopup_Note_Frame::CPopup_Note_Frame(
    CPopup_Note* facade, IPDE_PageView* pageView, CPWL_FontMap* fontMap, IPWL_NoteNotify* notify)
    : QWidget(nullptr)
    , m_facade(facade)
    , m_fontMap(fontMap)
    , m_notify(notify)
    , m_pageView(pageView)
{
    // Any link from page view to application may be null, which leaves m_app null. The window has
    // no parent until CreateFrame gives it one.
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    m_app = doc ? doc->GetApp() : nullptr;
}

CPopup_Note_Frame::~CPopup_Note_Frame()
{
    // A page window that is being destroyed deletes its children after its own members (the
    // input method among them) and its page views are gone: touch none of them then.
    const QWidget* page = parentWidget();
    // While a QObject is being destroyed its virtual metaObject() answers for the base class whose
    // destructor is running. A pointer that differs from the one stored in CreateFrame therefore
    // shows that the page window's own part is already gone.
    if (m_created && (!page || page->metaObject() != m_pageWindowMeta)) {
        m_inputMethod = nullptr;
        m_pageView = nullptr;
        m_notify = nullptr;
    }
    // Sent while the note still exists, so the receiver can still read its items.
    if (m_created && m_editable && m_notify)
        m_notify->OnNoteClose();
    if (m_note) {
        // Notifications go off first, so that taking the focus away and destroying the note are
        // not reported as edits.
        m_note->EnableNotify(false);
        m_note->KillFocus();
        m_note->Destroy();
        m_note.reset();
    }
    if (m_app && m_registered)
        m_app->UnregisterSelectionHandler(this);
    // The rope is a child of the page window, not of this frame, so it would outlive the frame if
    // it were not deleted here. Deleting null is harmless when no rope was made.
    delete m_rope.data();
    m_created = false;
}

IPDE_PEDocument* CPopup_Note_Frame::GetDocument() const
{
    IPDE_PEPage* page = m_pageView ? m_pageView->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

bool CPopup_Note_Frame::CreateFrame()
{
    // Without a page window nothing has been changed yet, and the caller gets false.
    QWidget* pageWindow = m_pageView ? m_pageView->GetWindow() : nullptr;
    if (!pageWindow)
        return false;
    setParent(pageWindow);
    // Stored while the page window is complete; the destructor compares against it.
    m_pageWindowMeta = pageWindow->metaObject();
    setObjectName(QStringLiteral("QelPDFPopupWndClass"));
    setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::ClickFocus);
    // Delivers mouse moves with no button held, which mouseMoveEvent needs to show the rope when
    // the pointer enters.
    setMouseTracking(true);
    // The frame starts empty and hidden; MoveTo gives it a place and ShowNote makes it visible.
    setGeometry(0, 0, 0, 0);
    hide();
    if (pageWindow->layoutDirection() == Qt::RightToLeft)
        setLayoutDirection(Qt::RightToLeft);
    m_inputMethod = m_pageView->GetInputMethod();
    m_spellCheck = std::make_unique<CPDE_AnnotSpellCheck>(m_app, QStringLiteral("ANNOT"));

    PWL_CREATEPARAM cp;
    cp.rcRectWnd = {0, 0, 0, 0};
    cp.pSystemHandler = GetSystemHandler(m_app);
    cp.pFontMap = m_fontMap;
    // The frame serves the widget as provider, focus handler and attached window at once, so the
    // widget calls back into this object.
    cp.pProvider = this;
    cp.pFocusHandler = this;
    cp.dwFlags = PWL_STYLE_BORDER | PWL_STYLE_BACKGROUND | PWL_STYLE_VISIBLE;
    cp.hAttachedWnd = this;
    // A bare pointer: the frame owns the spell checker, and the note must be destroyed before it.
    cp.pSpellCheck = m_spellCheck.get();
    cp.nBorderStyle = PBS_SOLID;
    cp.dwBorderWidth = 1;
    cp.sBorderColor = CPWL_WidgetColor(COLORTYPE_RGB, 80 / 255.0f, 80 / 255.0f, 80 / 255.0f);
    if (m_fontMap) {
        // A negative index means that no font was found; index 0 is used then.
        const int font = m_fontMap->GetFontIndex("Arial", 1, 0, 1, 0, 0);
        cp.nFontIndex = font < 0 ? 0 : font;
    }
    cp.sTextColor = CPWL_WidgetColor(COLORTYPE_GRAY, 0);
    cp.nTransparency = CurrentOpacity();
    cp.fFontSize = 13;
    m_note = std::make_unique<CPWL_Note>(m_facade, &m_bridge, this);
    m_note->EnableNotify(m_editable);
    m_note->Create(cp);
    LoadStrings();
    // Set last, so that MoveTo, ShowNote and the rope stay inactive while the widget is being
    // built.
    m_created = true;
    return true;
}

void CPopup_Note_Frame::LoadStrings()
{
    if (!m_note)
        return;
    m_note->SetOptionsText(QStringLiteral("Options"));
    m_note->SetReplyString(QStringLiteral("Reply"));
    m_note->SetSubjectTemplate(QStringLiteral("<AUTHOR_NAME>"), true);
    m_note->SetSubjectTemplate(QStringLiteral("<AUTHOR_NAME> to <PARENT_AUTHOR_NAME>"), false);
}

IPWL_NoteItem* CPopup_Note_Frame::ItemOf(CPWL_NoteItem* item)
{
    if (!item)
        return nullptr;
    // The first request leaves an empty slot that is filled below. Later requests get the same
    // adapter, which matters because it holds the baseline for TakeContentsChange. An entry left
    // behind for a deleted item could be matched to a new item at the same address, hence
    // ForgetItem.
    auto& adapter = m_items[item];
    if (!adapter)
        adapter = std::make_unique<CPopup_NoteItem>(this, item);
    return adapter.get();
}

void CPopup_Note_Frame::ForgetItem(CPWL_NoteItem* item)
{
    m_items.erase(item);
    // m_focusItem is a bare pointer kept between editing sessions, so it must not survive its
    // item.
    if (m_focusItem == item)
        m_focusItem = nullptr;
}

IPWL_NoteItem* CPopup_Note_Frame::GetContentsItem()
{
    return ItemOf(m_note.get());
}

IPWL_NoteItem* CPopup_Note_Frame::GetFocusedItem()
{
    return m_note ? ItemOf(m_note->GetFocusedNoteItem()) : nullptr;
}

// ---- Geometry ----

PWL_FloatPoint CPopup_Note_Frame::toWidget(const QPointF& point) const
{
    // Qt counts y downwards, the widget upwards. At height 200 the point (10, 30) becomes (10,
    // 170). It uses m_height, the height of the last layout, just as GetWindowMatrix does.
    return {float(point.x()), float(m_height - point.y())};
}

IntRect CPopup_Note_Frame::GetWindowRect() const
{
    // In coordinates of the page window; empty until CreateFrame has succeeded.
    return m_created ? toIntRect(geometry()) : IntRect {};
}

IntRect CPopup_Note_Frame::Clamp(const IntRect& rect) const
{
    IntRect cell;
    if (m_pageView)
        m_pageView->GetPageCellRect(cell);
    const QWidget* page = parentWidget();
    // Both the cell and the client area are in page window coordinates, like the rectangle to be
    // clamped.
    const IntRect client = page ? IntRect {0, 0, page->width(), page->height()} : IntRect {};
    return ClampNoteRect(rect, cell, client);
}

void CPopup_Note_Frame::layoutWidget()
{
    // m_width and m_height record the size the note was last laid out for. Other methods compare
    // them with the real size to find out whether a layout is due.
    m_width = width();
    m_height = height();
    if (m_note)
        m_note->Move({0, 0, float(m_width), float(m_height)}, true, false);
}

void CPopup_Note_Frame::MoveTo(const IntRect& in, unsigned flags)
{
    if (!m_created)
        return;
    const IntRect rect = flags & kClamp ? Clamp(in) : in;
    // Compared after clamping, so a request that ends up at the present place counts as unchanged.
    if ((flags & kSkipUnchanged) && GetWindowRect() == rect)
        return;
    if (flags & kZOrder)
        raise();
    setGeometry(toQRect(rect));
    // Qt holds back the resize event of a hidden widget, so the layout is done here. For a visible
    // frame resizeEvent has already run and the sizes match.
    if (width() != m_width || height() != m_height)
        layoutWidget();
    if (flags & kInvalidate)
        InvalidateUnder();
    // UpdatePosition places the frame from this page point. A move without the flag lasts until
    // the next UpdatePosition, which goes back to the old corner.
    if ((flags & kUpdateCorner) && m_pageView)
        m_pageView->DevicePointToPage(rect.x0, rect.y0, &m_corner.x, &m_corner.y);
    if ((flags & kNotify) && m_editable && m_notify)
        m_notify->OnNoteRectChanged(rect);
    // The rope ends at the frame, so it has to be set again after each move.
    if (m_rope && m_rope->isVisible())
        ShowNoteRope(true);
}

void CPopup_Note_Frame::UpdatePosition()
{
    // During a press or drag the mouse decides the position; following the page would pull the
    // frame away from the cursor.
    if (!m_created || m_captured || !m_pageView)
        return;
    int x = 0;
    int y = 0;
    m_pageView->PagePointToDevice(m_corner.x, m_corner.y, &x, &y);
    // The clamped place is not written back to m_corner. If scrolling maps the corner to y = -40,
    // the frame waits at the visible top, 0; scrolling back by 100 maps it to 60 and the frame
    // returns to its own spot.
    const IntRect rect = Clamp({x, y, x + width(), y + height()});
    if (rect == GetWindowRect())
        return;
    setGeometry(toQRect(rect));
    if (width() != m_width || height() != m_height)
        layoutWidget();
    InvalidateUnder();
    if (m_rope && m_rope->isVisible())
        ShowNoteRope(true);
}

void CPopup_Note_Frame::InvalidateUnder()
{
    // A hidden frame covers nothing: the page under it shows already.
    if (!isVisible())
        return;
    // The page is repainted along with the frame, since a note below full opacity lets it show
    // through.
    if (QWidget* page = parentWidget())
        page->update(geometry());
    update();
}

void CPopup_Note_Frame::InvalidateDateArea()
{
    if (!m_note || !isVisible())
        return;
    CPWL_Label* date = m_note->GetDateLabel();
    if (!date)
        return;
    const IntRect r = date->ToDeviceRect(date->GetWindowRect());
    // The upward y axis can deliver top and bottom swapped, so the rectangle is normalized, then
    // widened by one pixel to cover rounding at its edges.
    const QRect area = toQRect(r).normalized().adjusted(-1, -1, 1, 1);
    if (QWidget* page = parentWidget())
        page->update(area.translated(pos()));
    update(area);
}

void CPopup_Note_Frame::SetAnchor(const QPoint& point)
{
    // Kept in page coordinates like the corner, so that GetAnchor gives the right pixel after
    // scrolling or zooming.
    if (m_pageView)
        m_pageView->DevicePointToPage(point.x(), point.y(), &m_anchor.x, &m_anchor.y);
}

QPoint CPopup_Note_Frame::GetAnchor() const
{
    int x = 0;
    int y = 0;
    if (m_pageView)
        m_pageView->PagePointToDevice(m_anchor.x, m_anchor.y, &x, &y);
    return {x, y};
}

// ---- Showing, rope, opacity ----

void CPopup_Note_Frame::ShowNote(bool show)
{
    if (!m_created)
        return;
    if (show) {
        // A hidden frame may still be waiting for its resize event, so the note is laid out before
        // the first paint.
        layoutWidget();
        setVisible(true);
    } else {
        setVisible(false);
        if (m_rope)
            m_rope->ShowRope(false);
    }
    // Sent on each call for an editable frame, even if it was already open or closed.
    if (m_editable && m_notify)
        m_notify->OnNoteOpenChanged(show ? 1 : 0);
}

void CPopup_Note_Frame::ShowNoteRope(bool show)
{
    QWidget* page = parentWidget();
    if (!m_created || !page)
        return;
    if (!m_rope)
        m_rope = new CPopup_Note_Rope(page);
    // This comes before GetAnchor below, so that an anchor set by the receiver is used at once.
    if (m_notify)
        m_notify->UpdateAnchor(m_pageView, m_facade);
    if (show && m_note) {
        CPWL_WidgetColor color = m_note->GetBackgroundColor();
        // The components can be packed as red, green and blue only after this conversion; the
        // note's colour may be of another type.
        color.ConvertToType(COLORTYPE_RGB);
        // Red goes into the lowest byte: (1, 0.5, 0) gives 255, 127 and 0, packed as 0x007FFF.
        const std::uint32_t rgb = std::uint32_t(int(color.fColor1 * 255)) |
            (std::uint32_t(int(color.fColor2 * 255)) << 8) |
            (std::uint32_t(int(color.fColor3 * 255)) << 16);
        m_rope->SetColor(rgb);
        const IntRect caption = m_note->ToDeviceRect(m_note->GetCaptionRect());
        const QPoint origin = pos();
        // The caption is relative to the frame while the rope lives in the page window, so the
        // frame's position is added. Taking minimum and maximum puts edges swapped by the y flip
        // back in order.
        const IntRect captionInPage {std::min(caption.x0, caption.x1) + origin.x(),
            std::min(caption.y0, caption.y1) + origin.y(),
            std::max(caption.x0, caption.x1) + origin.x(),
            std::max(caption.y0, caption.y1) + origin.y()};
        m_rope->SetRope(GetAnchor(), GetWindowRect(), captionInPage);
    }
    // A hidden frame never shows a rope, whatever the caller asks.
    m_rope->ShowRope(show && isVisible());
}

int CPopup_Note_Frame::CurrentOpacity() const
{
    // 255 is fully opaque: the note is solid during editing, and at all times if translucency is
    // off.
    if (m_editing || !m_translucent)
        return 255;
    return PopupRestingOpacity(m_app ? m_app->GetRegistryManager() : nullptr);
}

void CPopup_Note_Frame::SetOpacity(int transparency)
{
    if (!m_note || m_note->GetTransparency() == transparency)
        return;
    m_note->SetTransparency(transparency);
    InvalidateUnder();
}

void CPopup_Note_Frame::SetEditable(bool editable)
{
    m_editable = editable;
    if (m_note)
        m_note->EnableNotify(editable);
}

void CPopup_Note_Frame::SetNoCopy(bool noCopy)
{
    if (m_note)
        m_note->EnableRead(!noCopy);
}

void CPopup_Note_Frame::UpdateReadOnly()
{
    if (!m_note)
        return;
    // The note asks its notify only while notifications are on.
    m_note->EnableNotify(true);
    std::vector<CPWL_NoteItem*> items;
    collectItems(m_note.get(), items);
    for (CPWL_NoteItem* item : items)
        item->UpdateModifiable();
    // Back to the state SetEditable chose; otherwise a frame that is not editable would go on
    // reporting.
    m_note->EnableNotify(m_editable);
}

void CPopup_Note_Frame::SetIconType(int iconType)
{
    if (!m_note)
        return;
    m_note->SetIconType(iconType);
    update();
}

// ---- Editing ----

void CPopup_Note_Frame::EnterEditing()
{
    if (isVisible() && m_note) {
        raise();
        m_editing = true;
        SetOpacity(255);
        m_doubleBuffer = true;
        // LeaveEditing remembered this item and its selection. The item may have left the note
        // since, so it is looked up before use; the top note gets the focus if it is gone.
        if (m_focusItem && m_note->ContainsNoteItem(m_focusItem)) {
            m_focusItem->SetFocus();
            m_focusItem->SetSelection(m_caretStart, m_caretEnd);
        } else {
            m_note->SetNoteFocus(false);
        }
        m_focusItem = nullptr;
        if (m_editable && m_notify)
            m_notify->OnNoteActivate(1);
        // Focus may come later than the click while the program is not the active one.
        if (m_app && !m_registered)
            m_registered = m_app->RegisterSelectionHandler(this) != 0;
        // Makes this frame the holder of the document's selection; LeaveEditing checks for that
        // name before it clears anything.
        if (IPDE_PEDocument* doc = GetDocument())
            doc->SetSelection(GetName(), nullptr);
    }
    // Set for a hidden frame too, so that focusOutEvent still finds an editing session to end.
    m_editing = true;
}

void CPopup_Note_Frame::LeaveEditing(bool clearSelection)
{
    m_tracking = false;
    m_captured = false;
    m_editing = false;
    if (m_note) {
        // The focused item and its selection must be read before KillFocus, or EnterEditing would
        // have nothing to restore.
        m_focusItem = m_note->GetFocusedNoteItem();
        // The event is counted without the note's words.
        if (IReader_DataCollector* collector = GetDataCollector()) {
            std::vector<CPWL_NoteItem*> items;
            collectItems(m_note.get(), items);
            for (std::size_t i = 0; i < items.size(); ++i)
                collector->ReportEvent(QStringLiteral("Note"), QStringLiteral("Edit"), QString());
        }
        if (m_focusItem)
            m_focusItem->GetSelection(m_caretStart, m_caretEnd);
        m_note->KillFocus();
    }
    if (m_rope)
        m_rope->ShowRope(false);
    if (isVisible()) {
        m_doubleBuffer = false;
        // m_editing is already false here, so CurrentOpacity gives the resting value.
        if (m_translucent)
            SetOpacity(CurrentOpacity());
        if (m_editable && m_notify)
            m_notify->OnNoteActivate(0);
    }
    // The selection is cleared only while this frame still holds it, so that one made elsewhere in
    // the meantime survives. OnDeselect passes false because the document is already dropping the
    // selection.
    IPDE_PEDocument* doc = GetDocument();
    if (clearSelection && doc && doc->GetSelectionHandlerName() == GetName())
        doc->ClearSelection(1);
}

void CPopup_Note_Frame::onContextExhausted(std::uintptr_t value)
{
    // The value is the frame pointer that OnSetFocus passed to PushUndoContext.
    auto* frame = reinterpret_cast<CPopup_Note_Frame*>(value);
    if (!frame)
        return;
    const bool editable = frame->m_editable;
    // Switched off for the moment so that LeaveEditing skips OnNoteActivate; the old value returns
    // at the end.
    frame->m_editable = false;
    if (frame->m_editing)
        frame->LeaveEditing(true);
    if (frame->m_app && frame->m_registered)
        frame->m_app->UnregisterSelectionHandler(frame);
    frame->m_registered = false;
    frame->m_editable = editable;
}

// ---- IPWL_Provider ----

PWL_Matrix CPopup_Note_Frame::GetWindowMatrix(void*)
{
    // Maps the widget's upward y to Qt's downward y as height - y: at height 200, 170 becomes 30.
    // It must stay the inverse of toWidget, or clicks would miss what is drawn.
    return PWL_Matrix {1, 0, 0, -1, 0, float(m_height)};
}

QString CPopup_Note_Frame::LoadPopupMenuString(CPWL_Wnd*, std::int32_t index)
{
    return LoadPopupMenuText(m_app, index);
}

bool CPopup_Note_Frame::CanUndo(CPWL_Wnd* edit)
{
    auto* ctrl = dynamic_cast<CPWL_EditCtrl*>(edit);
    IPDE_Undo* undo = GetUndoInterface(m_app);
    // Both the edit and the document's undo history must have a step to offer.
    return ctrl && ctrl->CanUndo() && undo && undo->CanUndo(GetDocument());
}

bool CPopup_Note_Frame::CanRedo(CPWL_Wnd* edit)
{
    auto* ctrl = dynamic_cast<CPWL_EditCtrl*>(edit);
    IPDE_Undo* undo = GetUndoInterface(m_app);
    return ctrl && ctrl->CanRedo() && undo && undo->CanRedo(GetDocument());
}

void CPopup_Note_Frame::Undo(CPWL_Wnd* edit)
{
    auto* ctrl = dynamic_cast<CPWL_EditCtrl*>(edit);
    // The step is taken through the application's undo history, whose CPopup_EditUndoItem then
    // calls the edit. Undoing in the edit directly would let the two drift apart.
    if (IPDE_Undo* undo = GetUndoInterface(m_app); undo && ctrl && ctrl->CanUndo())
        undo->Undo(GetDocument());
}

void CPopup_Note_Frame::Redo(CPWL_Wnd* edit)
{
    auto* ctrl = dynamic_cast<CPWL_EditCtrl*>(edit);
    if (IPDE_Undo* undo = GetUndoInterface(m_app); undo && ctrl && ctrl->CanRedo())
        undo->Redo(GetDocument());
}

void CPopup_Note_Frame::OnSetCaret(bool, const PWL_FloatPoint&, const PWL_FloatPoint&) {}

// ---- IPWL_FocusHandler ----

void CPopup_Note_Frame::OnSetFocus(CPWL_Wnd* wnd)
{
    auto* edit = dynamic_cast<CPWL_Edit*>(wnd);
    // The class name is checked besides the cast, so classes derived from CPWL_Edit that report
    // another name are left out. OnKillFocus uses the same test, which keeps the two paired.
    if (!edit || wnd->GetClassName() != "CPWL_Edit")
        return;
    auto bridge = std::make_unique<CPDE_AnnotEditInputMethod>(edit);
    if (m_inputMethod) {
        // The input method is handed a bare pointer; m_inputMethods keeps the bridge alive until
        // OnKillFocus.
        m_inputMethod->SetHandler(bridge.get());
        m_inputMethod->Activate();
    }
    m_inputMethods.push_back(std::move(bridge));
    edit->SetEditNotify(this);
    IPDE_PEDocument* doc = GetDocument();
    // Each push here needs the pop in OnKillFocus. The frame travels as an integer and comes back
    // to onContextExhausted.
    if (IPDE_Undo* undo = GetUndoInterface(m_app); undo && doc)
        undo->PushUndoContext(doc, &onContextExhausted, reinterpret_cast<std::uintptr_t>(this));
}

void CPopup_Note_Frame::OnKillFocus(CPWL_Wnd* wnd)
{
    auto* edit = dynamic_cast<CPWL_Edit*>(wnd);
    if (!edit || wnd->GetClassName() != "CPWL_Edit")
        return;
    // The handler is cleared before its bridge is erased, so that the input method is not left
    // pointing at a deleted object.
    if (m_inputMethod)
        m_inputMethod->ClearHandler();
    // Walks backwards and removes every bridge of this edit. erase returns the element after the
    // erased one, so the decrement at the top goes on to the one before it.
    for (auto it = m_inputMethods.end(); it != m_inputMethods.begin();) {
        --it;
        if ((*it)->GetEdit() == edit)
            it = m_inputMethods.erase(it);
    }
    IPDE_PEDocument* doc = GetDocument();
    if (IPDE_Undo* undo = GetUndoInterface(m_app); undo && doc)
        undo->PopUndoContext(doc);
    edit->SetEditNotify(nullptr);
}

// ---- IPWL_Edit_Notify ----

void CPopup_Note_Frame::OnBeginUndoGroup(CPWL_Wnd*)
{
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->BeginGroup(GetDocument(), QString(), 1);
}

void CPopup_Note_Frame::OnEndUndoGroup(CPWL_Wnd*)
{
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->EndGroup(GetDocument(), kUndoContextStack);
}

void CPopup_Note_Frame::OnAddUndo(CPWL_EditCtrl* edit)
{
    IPDE_PEDocument* doc = GetDocument();
    // The item goes to the same kUndoContextStack that OnEndUndoGroup names, and the frame keeps
    // no pointer to it.
    if (IPDE_Undo* undo = GetUndoInterface(m_app); undo && doc)
        undo->AddItem(doc, new CPopup_EditUndoItem(m_app, edit), kUndoContextStack);
    if (doc)
        doc->SetModified();
}

// ---- IPDE_SelectionHandler ----

CPWL_Edit* CPopup_Note_Frame::focusedEdit() const
{
    // Base of all the clipboard and selection commands below: without a focused plain edit it
    // gives null, so the Can methods answer no and the Do methods do nothing.
    CPWL_Wnd* focused = m_note ? m_note->GetFocused() : nullptr;
    return focused && focused->GetClassName() == "CPWL_Edit" ? dynamic_cast<CPWL_Edit*>(focused)
                                                             : nullptr;
}

void CPopup_Note_Frame::OnDeselect(IPDE_PEDocument*, void*, BOOL)
{
    // LeaveEditing clears m_editing early, so a deselection that comes back while it runs stops
    // here.
    if (m_editing)
        LeaveEditing(false);
}

BOOL CPopup_Note_Frame::CanDelete(IPDE_PEDocument*, void*)
{
    CPWL_Edit* edit = focusedEdit();
    return edit && edit->CanClear();
}

void CPopup_Note_Frame::DoDelete(IPDE_PEDocument*, void*)
{
    if (CPWL_Edit* edit = focusedEdit())
        edit->Clear();
}

BOOL CPopup_Note_Frame::CanCopy(IPDE_PEDocument*, void*)
{
    CPWL_Edit* edit = focusedEdit();
    return edit && edit->CanCopy();
}

void CPopup_Note_Frame::DoCopy(IPDE_PEDocument*, void*)
{
    if (CPWL_Edit* edit = focusedEdit())
        edit->CopyText();
}

BOOL CPopup_Note_Frame::CanCut(IPDE_PEDocument*, void*)
{
    CPWL_Edit* edit = focusedEdit();
    return edit && edit->CanCut();
}

void CPopup_Note_Frame::DoCut(IPDE_PEDocument*, void*)
{
    if (CPWL_Edit* edit = focusedEdit())
        edit->CutText();
}

BOOL CPopup_Note_Frame::CanPaste(IPDE_PEDocument*)
{
    CPWL_Edit* edit = focusedEdit();
    return edit && edit->CanPaste();
}

void CPopup_Note_Frame::DoPaste(IPDE_PEDocument*)
{
    if (CPWL_Edit* edit = focusedEdit())
        edit->PasteText();
}

BOOL CPopup_Note_Frame::CanSelectAll(IPDE_PEDocument*, void*)
{
    CPWL_Edit* edit = focusedEdit();
    return edit && edit->CanSelectAll();
}

void CPopup_Note_Frame::DoSelectAll(IPDE_PEDocument*, void*)
{
    if (CPWL_Edit* edit = focusedEdit())
        edit->SelectAll();
}

void CPopup_Note_Frame::DoDeselectAll(IPDE_PEDocument*, void*)
{
    if (CPWL_Edit* edit = focusedEdit())
        edit->SetSel(-1, -1);
}

// ---- Snapshot ----

QImage CPopup_Note_Frame::CreateSnapshot()
{
    if (!m_created || width() <= 0 || height() <= 0)
        return {};
    // A frame that has not been shown may never have had its resize event, so the note is fitted
    // to the real size first.
    if (width() != m_width || height() != m_height)
        layoutWidget();
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Empty flags leave out the window background and child widgets, so the note is drawn over the
    // white fill.
    render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// ---- Events ----

bool CPopup_Note_Frame::event(QEvent* event)
{
    // The handlers below are reached through QWidget::event, so a core error in one of them ends
    // here and is reported instead of passing into Qt. The event then counts as handled, unless Qt
    // had already given another answer.
    bool handled = true;
    if (!qx::pdfcore::coreRun([&] { handled = QWidget::event(event); }))
        qx::document::ReportCoreError(GetDocument());
    return handled;
}

void CPopup_Note_Frame::paintEvent(QPaintEvent*)
{
    if (!m_note)
        return;
    QPainter painter(this);
    // While the mouse is captured the note is drawn on white.
    if (m_captured)
        painter.fillRect(rect(), Qt::white);
    qx::platform::RenderDevice device(&painter);
    const PWL_Matrix matrix = GetWindowMatrix(nullptr);
    m_note->DrawAppearance(&device, &matrix);
}

void CPopup_Note_Frame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Skipped when the note already fits this size, as after MoveTo has laid out a hidden frame.
    if (width() != m_width || height() != m_height) {
        // Refreshing is off during the layout, so the note does not redraw in between.
        if (m_note)
            m_note->EnableRefresh(false);
        layoutWidget();
        if (m_note)
            m_note->EnableRefresh(true);
    }
}

QRect CPopup_Note_Frame::draggedRect(const QPoint& delta) const
{
    // Always starts from the rectangle at the press, not the present one, so clamping on the way
    // adds no drift. From {100, 100, 300, 250}, a delta of (20, -10) gives {120, 90, 320, 240} for
    // the caption, {120, 100, 300, 240} for the lower left and {100, 100, 320, 240} for the lower
    // right.
    IntRect r = toIntRect(m_pressRect);
    switch (m_pressedPart) {
    case kCaptionPart:
        r = {r.x0 + delta.x(), r.y0 + delta.y(), r.x1 + delta.x(), r.y1 + delta.y()};
        break;
    case kLowerLeftPart:
        r.x0 += delta.x();
        r.y1 += delta.y();
        break;
    case kLowerRightPart:
        r.x1 += delta.x();
        r.y1 += delta.y();
        break;
    default:
        break;
    }
    // Dragging a corner past the opposite edge swaps the sides; normalizing puts them back in
    // order.
    return toQRect(r).normalized();
}

void CPopup_Note_Frame::mousePressEvent(QMouseEvent* event)
{
    if (!m_note)
        return;
    const PWL_FloatPoint p = toWidget(event->position());
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        // setFocus normally enters editing through focusInEvent; this covers the case where the
        // focus has not arrived yet.
        if (!m_editing)
            EnterEditing();
        m_note->OnRButtonDown(p);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    if (!m_editing)
        EnterEditing();
    m_pressedPart = m_note->NoteHitTest(p);
    // The cursor is kept in page window coordinates. The frame moves during a drag, so its own
    // coordinates would shift under the mouse.
    m_pressCursor = mapToParent(event->position().toPoint());
    m_lastCursor = m_pressCursor;
    m_pressRect = geometry();
    // A press on the options part captures nothing, so keys, the wheel and UpdatePosition keep
    // working.
    if (m_pressedPart != kOptionsPart)
        m_captured = true;
    m_note->OnLButtonDown(p);
    m_moved = false;
}

void CPopup_Note_Frame::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_note)
        return;
    const QPoint cursor = mapToParent(event->position().toPoint());
    if (m_captured && isDragPart(m_pressedPart)) {
        m_lastCursor = cursor;
        const QPoint delta = cursor - m_pressCursor;
        if (delta.isNull())
            return;
        // No kNotify here: the new rectangle is reported once, by finishDrag, and not at each
        // step.
        MoveTo(toIntRect(draggedRect(delta)), kUpdateCorner | kClamp);
        if (!m_moved) {
            m_moved = true;
            update();
            if (m_rope)
                m_rope->ShowRope(false);
        }
        return;
    }
    // m_tracking marks the pointer as inside, so the rope is set up on the first move only;
    // leaveEvent resets it.
    if (!m_tracking) {
        m_tracking = true;
        ShowNoteRope(true);
    }
    m_note->OnMouseMove(toWidget(event->position()));
}

void CPopup_Note_Frame::finishDrag(const QPoint& cursor)
{
    const QPoint delta = cursor - m_pressCursor;
    m_captured = false;
    // A click on the caption or a corner without movement neither moves the frame nor reports a
    // new rectangle.
    if (isDragPart(m_pressedPart) && m_moved) {
        MoveTo(toIntRect(draggedRect(delta)), kUpdateCorner | kZOrder | kNotify | kClamp);
        ShowNoteRope(true);
    }
    m_pressedPart = 0;
}

void CPopup_Note_Frame::FinishDrag()
{
    // Ends a drag without a release event, using the last position that mouseMoveEvent recorded.
    if (!m_captured || !isDragPart(m_pressedPart))
        return;
    releaseMouse();
    finishDrag(m_lastCursor);
    update();
}

void CPopup_Note_Frame::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_note)
        return;
    const PWL_FloatPoint p = toWidget(event->position());
    if (event->button() == Qt::RightButton) {
        // The context menu opens only if the widget did not take the click itself and no left
        // press is in progress.
        if (!m_note->OnRButtonUp(p) && !m_captured && m_editable && m_notify) {
            const QPoint global = event->globalPosition().toPoint();
            m_notify->OnContextMenu(global.x(), global.y());
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Both values are copied first because finishing the press resets them.
    const int part = m_pressedPart;
    const bool wasCaptured = m_captured;
    const QPoint cursor = mapToParent(event->position().toPoint());
    if (wasCaptured && isDragPart(part)) {
        m_lastCursor = cursor;
        finishDrag(cursor);
    } else {
        m_captured = false;
        m_pressedPart = 0;
    }
    update();
    // Closing needs press and release on the close part; sliding off it before letting go cancels.
    if (part == kClosePart && m_note->NoteHitTest(p) == kClosePart) {
        ShowNote(false);
        return;
    }
    m_note->OnLButtonUp(p);
}

void CPopup_Note_Frame::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press, so mousePressEvent does not run and
    // nothing is captured.
    if (m_note && event->button() == Qt::LeftButton)
        m_note->OnLButtonDblClk(toWidget(event->position()));
}

void CPopup_Note_Frame::wheelEvent(QWheelEvent* event)
{
    // An unfocused pop-up leaves the wheel to the page: an ignored event goes on to the parent
    // widget.
    if (!hasFocus()) {
        if (m_rope)
            m_rope->ShowRope(false);
        event->ignore();
        return;
    }
    // Returning without ignore() swallows the event, so the page does not scroll during a drag.
    if (m_captured)
        return;
    if (m_rope)
        m_rope->ShowRope(false);
    const QPointF at = event->position();
    if (!rect().contains(at.toPoint())) {
        event->ignore();
        return;
    }
    if (m_note && m_note->OnMouseWheel(short(event->angleDelta().y()), toWidget(at)))
        return;
    // The page window scrolls.
    event->ignore();
}

void CPopup_Note_Frame::keyPressEvent(QKeyEvent* event)
{
    if (!m_note || m_captured)
        return;
    // Escape closes the pop-up as its close button does; the page takes the keys again.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        QWidget* page = parentWidget();
        ShowNote(false);
        if (page)
            page->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The widget has key codes of its own and takes Backspace and Return as characters.
    const auto key = std::uint32_t(event->key());
    const int ch = PWL_ControlCharFromQt(key, event->modifiers() & Qt::ControlModifier);
    // A negative value means the key is no control character and is handled as a key code or text
    // below.
    if (ch >= 0) {
        m_note->OnChar(std::uint32_t(ch));
        return;
    }
    if (const std::uint32_t editCode = PWL_WidgetKeyFromQt(key))
        m_note->OnKeyDown(editCode);
    const QString text = event->text();
    // Editing keys can carry control characters as their text; the print test keeps those from
    // being typed.
    if (!text.isEmpty() && text.at(0).isPrint())
        m_note->OnChar(text.at(0).unicode());
}

void CPopup_Note_Frame::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // EnterEditing tests m_registered as well, so the frame is registered once, whichever of the
    // two runs first.
    if (m_app && !m_registered)
        m_registered = m_app->RegisterSelectionHandler(this) != 0;
    if (!m_editing)
        EnterEditing();
}

void CPopup_Note_Frame::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Editing ends while the frame is still registered, since LeaveEditing may have to clear the
    // document's selection.
    if (m_editing)
        LeaveEditing(true);
    if (m_app && m_registered)
        m_app->UnregisterSelectionHandler(this);
    m_registered = false;
}

void CPopup_Note_Frame::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_tracking = false;
    if (m_rope)
        m_rope->ShowRope(false);
}

void CPopup_Note_Frame::inputMethodEvent(QInputMethodEvent* event)
{
    if (auto* im = dynamic_cast<CPDE_InputMethod*>(m_inputMethod);
        im && im->OnInputMethodEvent(event))
        return;
    QWidget::inputMethodEvent(event);
}

QVariant CPopup_Note_Frame::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (auto* im = dynamic_cast<CPDE_InputMethod*>(m_inputMethod)) {
        // An invalid answer means that the input method leaves this query to Qt.
        const QVariant answer = im->Query(query);
        if (answer.isValid())
            return answer;
    }
    return QWidget::inputMethodQuery(query);
}

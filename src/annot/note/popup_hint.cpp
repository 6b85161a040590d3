/*
 * Shows a small box with an optional title over an optional text beside the cursor. CPopup_Hint
 * only stores what callers set; Show(1) makes the window when needed and hands the values over,
 * and the window then measures its two labels, passes the sizes to LayoutPopupHint and places
 * itself by the result. paintEvent draws from that stored layout, so labels, layout and window
 * size must change together, as they do in ShowHint. A press on the box, or more than a slight
 * move over it, hides it.
 */
#include "annot/note/popup_hint.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "platform/render_device.h"
#include "viewer/platform_handler.h"
#include "widgets/edit_ctrl.h"
#include "widgets/font_map.h"
#include "widgets/label.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>

#include <algorithm>

using qx::pdfcore::IntRect;

namespace {

constexpr float kLabelWidth = 340;
constexpr float kLabelHeight = 14;
constexpr int kTitleLimit = 30;

// The label's text size when laid out `width` wide (zero without words).
QSize measure(CPWL_Label* label, float width)
{
    // isEmpty() is the test for a missing part: the default QSize returned here holds -1 by -1.
    if (!label || label->GetTotalWords() <= 0)
        return {};
    label->Move({0, 0, width, kLabelHeight}, true, false);
    // Fractions are cut off, so a content width of 57.8 gives 57; ShowHint makes up for it with
    // one extra unit of width.
    const PWL_FloatRect content = label->GetContentRect();
    return {int(content.x1 - content.x0), int(content.y1 - content.y0)};
}

// Draws the label with its top-left corner at the box's.
void drawLabel(qx::platform::RenderDevice* device, CPWL_Label* label, const IntRect& box)
{
    // Label space has y growing upwards, so y is flipped and the label's y = 0 lands on the box's
    // y1. With a box of 4, 4, 64, 18 and a label 14 high, the label's top (0, 14) lands on (4, 4).
    const PWL_Matrix matrix {1, 0, 0, -1, float(box.x0), float(box.y1)};
    label->DrawAppearance(device, &matrix);
}

}  // namespace

// Each box starts 4 pixels in, and 14 pixels separate title and text. A 60 x 14 title over a 200 x
// 28 text gives the boxes 4, 4, 64, 18 and 4, 32, 204, 60, and a window of 212 x 68.
PopupHintLayout LayoutPopupHint(
    const QSize& title, const QSize& text, const QPoint& position, const QSize& client)
{
    PopupHintLayout layout;
    int used = 0;
    int textTop = 0;
    const bool hasTitle = !title.isEmpty();
    const bool hasText = !text.isEmpty();
    if (hasTitle) {
        layout.titleBox = {4, 4, title.width() + 4, title.height() + 4};
        if (hasText)
            textTop = title.height() + 14;
        else
            used = title.height();
    }
    if (hasText) {
        layout.textBox = {4, textTop + 4, text.width() + 4, textTop + text.height() + 4};
        used = textTop + text.height();
    }
    // The width stays 0 only here, since a part with content makes it at least 13; ShowHint relies
    // on that to tell an empty hint.
    if (!hasTitle && !hasText)
        return layout;
    layout.width = std::max(title.width(), text.width()) + 12;
    layout.height = std::max(used, 14) + 12;
    // Past the right edge the window slides left; past the bottom it jumps above the point,
    // leaving 20 pixels free. A 212 x 68 window at (700, 580) in an 800 x 600 client moves to x =
    // 800 - 212 = 588 and y = 580 - 20 - 68 = 492.
    QPoint origin = position;
    if (origin.x() + layout.width > client.width())
        origin.setX(client.width() - layout.width);
    if (origin.y() + layout.height > client.height())
        origin.setY(position.y() - 20 - layout.height);
    layout.origin = origin;
    return layout;
}

// ---- CPopup_Hint_Wnd ----

CPopup_Hint_Wnd::CPopup_Hint_Wnd(IPDE_App* app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::ArrowCursor);
    // Without tracking, Qt reports moves only while a button is held, and mouseMoveEvent could not
    // hide the hint.
    setMouseTracking(true);
    setGeometry(0, 0, 0, 0);
    hide();
    m_title.reset(makeLabel(false));
    m_text.reset(makeLabel(true));
}

CPopup_Hint_Wnd::~CPopup_Hint_Wnd()
{
    for (CPWL_Label* label : {m_title.get(), m_text.get()})
        if (label)
            label->Destroy();
}

// Null without an active document or its font map. Only the constructor calls this, so the other
// methods test the labels for null.
CPWL_Label* CPopup_Hint_Wnd::makeLabel(bool multiLine)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    CPWL_FontMap* map = doc ? m_app->GetFontMap(doc->GetPDFDocument()) : nullptr;
    if (!map)
        return nullptr;
    PWL_CREATEPARAM cp;
    cp.rcRectWnd = {0, 0, kLabelWidth, kLabelHeight};
    cp.pSystemHandler = GetSystemHandler(m_app);
    cp.pFontMap = map;
    const int font = map->GetFontIndex("Helvetica", 1, 0, 1, 0, 0);
    cp.nFontIndex = font < 0 ? 0 : font;
    cp.fFontSize = 14;
    cp.sTextColor = CPWL_WidgetColor(COLORTYPE_GRAY, 0);
    cp.nTransparency = 255;
    cp.dwFlags = PWL_STYLE_VISIBLE | PES_LEFT | PES_CENTER |
        (multiLine ? PES_MULTILINE | PES_AUTORETURN : 0);
    auto* label = new CPWL_Label;
    label->Create(cp);
    label->SetLimitChar(5000);
    return label;
}

void CPopup_Hint_Wnd::SetTitle(const QString& title)
{
    if (m_title)
        m_title->SetText(title);
}

void CPopup_Hint_Wnd::SetText(const QString& text)
{
    if (m_text)
        m_text->SetText(text);
}

void CPopup_Hint_Wnd::SetRightToLeft(bool rtl)
{
    if (m_text)
        m_text->SetTextDirection(rtl, true);
}

bool CPopup_Hint_Wnd::ShowHint()
{
    const QSize title = measure(m_title.get(), kLabelWidth);
    const QSize text = measure(m_text.get(), kLabelWidth);
    const QSize client = parentWidget() ? parentWidget()->size() : QSize();
    m_layout = LayoutPopupHint(title, text, m_position, client);
    // A null point means no move seen yet: the first move after showing only sets the reference.
    m_lastMove = {};
    if (m_layout.width == 0) {
        hide();
        return false;
    }
    // Shrinks the labels from the measuring width to their content. The height must equal that of
    // the box in the layout, because drawLabel places a label by its bottom edge.
    if (!title.isEmpty())
        m_title->Move({0, 0, float(title.width() + 1), float(title.height())}, true, false);
    if (!text.isEmpty())
        m_text->Move({0, 0, float(text.width() + 1), float(text.height())}, true, false);
    setGeometry(m_layout.origin.x(), m_layout.origin.y(), m_layout.width, m_layout.height);
    // What it shows, for screen readers: the title line and the text.
    QStringList shown;
    for (const CPWL_Label* label : {m_title.get(), m_text.get()})
        if (label && !label->GetText().isEmpty())
            shown << label->GetText();
    setAccessibleName(shown.join(u'\n'));
    raise();
    show();
    update();
    return true;
}

void CPopup_Hint_Wnd::HideHint()
{
    m_lastMove = {};
    hide();
}

void CPopup_Hint_Wnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qx::platform::RenderDevice device(&painter);
    const int w = width();
    const int h = height();
    // The shadow goes first, 3 pixels in from the left and top; the body then covers it except for
    // a strip of 2 pixels at the right and bottom.
    qx::platform::PathData shadow;
    shadow.appendRect(3, float(h), float(w), 3);
    device.drawPath(shadow, nullptr, nullptr, 0x647D7D7Du, 0, qx::platform::FillRule::Winding);
    qx::platform::PathData body;
    body.appendRect(0, float(h - 2), float(w - 2), 0);
    device.drawPath(
        body, nullptr, nullptr, 0xFFFAFADCu, 0xFF0A0A0Au, qx::platform::FillRule::Winding);
    const bool hasTitle = m_title && m_title->GetTotalWords() > 0;
    const bool hasText = m_text && m_text->GetTotalWords() > 0;
    if (hasTitle)
        drawLabel(&device, m_title.get(), m_layout.titleBox);
    if (hasTitle && hasText) {
        qx::platform::PathData line;
        // Halfway through the 14-pixel gap: with a title box ending at 18 and the text starting at
        // 32, the line lies at 25.
        const float y = float(m_layout.titleBox.y1 + 7);
        line.moveTo(4, y);
        line.lineTo(float(w - 4), y);
        device.drawPath(line, nullptr, nullptr, 0, 0xFF0A0A0Au, qx::platform::FillRule::Winding);
    }
    if (hasText)
        drawLabel(&device, m_text.get(), m_layout.textBox);
}

void CPopup_Hint_Wnd::mousePressEvent(QMouseEvent* event)
{
    // As a tooltip: the press hides the hint and goes to what lies beneath it, once; the
    // hidden hint no longer holds the button, so the release and the moves go there too.
    HideHint();
    QWidget* beneath = parentWidget();
    if (!beneath)
        return;
    // Only the local position needs converting, as the scene and global positions do not depend on
    // the receiver. Hiding keeps the geometry, so mapToParent still works.
    QMouseEvent press(event->type(), mapToParent(event->position()), event->scenePosition(),
        event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
        event->pointingDevice());
    QCoreApplication::sendEvent(beneath, &press);
}

void CPopup_Hint_Wnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (m_lastMove.isNull()) {
        m_lastMove = pt;
        return;
    }
    // The reference follows small steps, so a slow drift keeps the hint. From (10, 10), a move to
    // (11, 11) is kept and becomes the new reference, while one to (12, 10) hides it.
    if (std::abs(pt.x() - m_lastMove.x()) > 1 || std::abs(pt.y() - m_lastMove.y()) > 1)
        HideHint();
    else
        m_lastMove = pt;
}

// ---- CPopup_Hint ----

CPopup_Hint::CPopup_Hint(IPDE_App* app, PDE_HWND parent)
    : m_parent(parent)
    , m_app(app)
{}

CPopup_Hint::~CPopup_Hint()
{
    // Later: the hint may go while its window handles a press (hiding it moves the pointer onto
    // the page, which may end the hover that owns the hint).
    if (m_wnd) {
        m_wnd->hide();
        m_wnd->deleteLater();
    }
}

CPopup_Hint_Wnd* CPopup_Hint::window()
{
    // The QPointer clears itself when the parent deletes the window, so the next call makes a new
    // one.
    if (!m_wnd && m_parent)
        m_wnd = new CPopup_Hint_Wnd(m_app, m_parent);
    return m_wnd;
}

void CPopup_Hint::Show(BOOL show)
{
    CPopup_Hint_Wnd* wnd = window();
    if (!wnd)
        return;
    // The setters of this class only store, so a change to a hint already on screen appears with
    // the next Show(1).
    wnd->SetRightToLeft(m_rtl);
    if (show) {
        wnd->SetTitle(m_title);
        wnd->SetText(m_text);
        wnd->SetShowPosition(m_position);
        wnd->ShowHint();
    } else {
        wnd->HideHint();
    }
}

void CPopup_Hint::SetPosition(const QPoint& point)
{
    m_position = point;
}

void CPopup_Hint::SetText(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && QStringLiteral("\t\n\v\f\r ").contains(text.at(end - 1)))
        --end;
    m_text = text.left(end);
}

void CPopup_Hint::SetTitle(const QString& title)
{
    // A title of 31 characters becomes 33 long, 30 kept and three dots; one of exactly 30 stays
    // whole.
    m_title = title.size() > kTitleLimit ? title.left(kTitleLimit) + QStringLiteral("...") : title;
}

bool CPopup_Hint::IsVisible() const
{
    return m_wnd && m_wnd->isVisible();
}

CPopup_Hint* CreatePopupHint(IPDE_App* app, PDE_HWND parent)
{
    return new CPopup_Hint(app, parent);
}

void DestroyPopupHint(CPopup_Hint* hint)
{
    delete hint;
}

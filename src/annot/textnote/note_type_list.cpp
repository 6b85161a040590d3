/*
 * Hosts a PWL icon list inside a Qt widget: Qt events are translated into calls on the list, which
 * is then painted through a render device. The list measures y upward from the bottom edge, so
 * mouse points and the paint matrix are both flipped by the widget's height. The scroll position
 * belongs to the list; syncScrollBar copies it to the Qt scroll bar, and onScroll carries the
 * user's scroll bar actions back to the list.
 */
#include "annot/textnote/note_type_list.h"

#include "annot/textnote/note_icons.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "platform/render_device.h"
#include "viewer/platform_handler.h"
#include "widgets/font_map.h"
#include "widgets/icon_list.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Windows key codes the widgets read.
std::uint32_t virtualKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    default:
        // Zero means no navigation key, and keyPressEvent then skips OnKeyDown; typed text takes
        // the OnChar path instead.
        return 0;
    }
}

}  // namespace

CPDE_TextAnnotTextTypeList::CPDE_TextAnnotTextTypeList(
    IPDE_App* app, IPWL_IconList_Notify* owner, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("NoteTypeList"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(160, 120);
    resize(200, 220);
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setObjectName(QStringLiteral("NoteTypeScrollBar"));
    m_bar->setProperty("qx_ctrl_id", kScrollBarId);
    m_bar->hide();
    // actionTriggered reports slider actions and is not emitted by setValue, so the updates made
    // by syncScrollBar do not come back through onScroll.
    connect(m_bar, &QScrollBar::actionTriggered, this, [this](int action) { onScroll(action); });
    // Has to be last, since it measures the scroll bar for the list's rectangle and then sets the
    // bar's range.
    createList();
}

CPDE_TextAnnotTextTypeList::~CPDE_TextAnnotTextTypeList()
{
    // The list is owned here and is a plain object, not a Qt child, so it is torn down and freed
    // by hand.
    if (m_list) {
        m_list->Destroy();
        delete m_list;
    }
}

PWL_Matrix CPDE_TextAnnotTextTypeList::GetWindowMatrix(void*)
{
    // Maps y to height - y, the same flip as toWidget: at height 220, list y 0 is drawn at widget
    // y 220. The two must agree, or clicks would miss the rows they are aimed at.
    return PWL_Matrix {1, 0, 0, -1, 0, float(height())};
}

PWL_FloatRect CPDE_TextAnnotTextTypeList::listRect() const
{
    // The bar's width is set aside even while the bar is hidden, so the rows do not change width
    // when it appears. Vertically one unit is left free at each end: a height of 220 gives 1 to
    // 219.
    const float width = float(std::max(1, this->width() - m_bar->sizeHint().width()));
    return {0, 1, width, float(height() - 1)};
}

void CPDE_TextAnnotTextTypeList::createList()
{
    PWL_CREATEPARAM cp;
    cp.rcRectWnd = listRect();
    cp.pSystemHandler = ::GetSystemHandler(m_app);
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    // The font map belongs to a PDF document, so without an active one the list is created with a
    // null map and the default font index.
    IPWL_FontMap* map = m_app && pdf ? m_app->GetFontMap(pdf) : nullptr;
    cp.pFontMap = map;
    if (map) {
        QFont gui;
        m_app->GetDefaultGUIFont(gui);
        // A negative result, where no font was found, falls back to index 0.
        cp.nFontIndex = std::max(0, map->GetFontIndex(gui.family().toStdString(), 1, 0, 1, 0, 0));
    }
    cp.pProvider = this;
    cp.dwFlags = PWL_STYLE_VISIBLE | PWL_STYLE_BACKGROUND;
    cp.sBackgroundColor = CPWL_WidgetColor(COLORTYPE_RGB, 1, 1, 1);
    cp.dwBorderWidth = 1;
    cp.nTransparency = 255;
    cp.fFontSize = 15;
    cp.hAttachedWnd = this;
    m_list = new CPWL_IconList(kIconCount);
    m_list->Create(cp);
    // Row number, icon number and name index are the same, so a selected row can be used directly
    // as a note icon number.
    for (int i = 0; i < kIconCount; ++i) {
        m_list->SetListIcon(i, i);
        m_list->SetListString(i, QString::fromLatin1(GetIconNameByIndex(i)));
    }
    // Attached after the rows are filled, so the owner is not notified while that happens.
    m_list->SetNotify(m_owner);
    syncScrollBar();
}

void CPDE_TextAnnotTextTypeList::syncScrollBar()
{
    if (!m_list)
        return;
    const int content = int(m_list->GetContentHeight());
    const int page = height();
    const QSignalBlocker block(m_bar);
    // The range is the part that does not fit: content of 300 in a height of 220 gives 0 to 80.
    // Content that fits gives 0 to 0 and hides the bar.
    m_bar->setRange(0, std::max(0, content - page));
    m_bar->setPageStep(page);
    m_bar->setSingleStep(int(GetIconListScrollStep()));
    m_bar->setValue(int(m_list->GetScrollPos()));
    m_bar->setVisible(page < content);
}

void CPDE_TextAnnotTextTypeList::onScroll(int action)
{
    if (!m_list)
        return;
    const float step = GetIconListScrollStep();
    // Starts from the list's position and not the bar's, because the bar holds whole numbers and
    // would lose a fraction.
    const float current = m_list->GetScrollPos();
    const float page = float(height());
    const float max = std::max(0.0f, m_list->GetContentHeight() - page);
    float pos = current;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        pos = current - step;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        pos = current + step;
        break;
    case QAbstractSlider::SliderPageStepSub:
        pos = current - page;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        pos = current + page;
        break;
    case QAbstractSlider::SliderToMinimum:
        pos = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        pos = max;
        break;
    case QAbstractSlider::SliderMove:
        // During this signal sliderPosition already has the new place while value() still has the
        // old one.
        pos = float(m_bar->sliderPosition());
        break;
    default:
        return;
    }
    // With content 300 and height 220 the limit is 80, so a page down from 50 asks for 270 and
    // stops at 80.
    pos = std::clamp(pos, 0.0f, max);
    m_list->ScrollContentTo(pos);
    const QSignalBlocker block(m_bar);
    m_bar->setValue(int(pos));
    update();
}

PWL_FloatPoint CPDE_TextAnnotTextTypeList::toWidget(const QPointF& point) const
{
    return {float(point.x()), float(height() - point.y())};
}

void CPDE_TextAnnotTextTypeList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_list)
        return;
    // Set again on each paint, so a change of layout direction takes effect without a handler of
    // its own.
    if (layoutDirection() == Qt::RightToLeft)
        m_list->AddFlag(PWL_STYLE_RTL);
    else
        m_list->RemoveFlag(PWL_STYLE_RTL);
    qx::platform::RenderDevice device(&painter);
    const PWL_Matrix matrix = GetWindowMatrix(nullptr);
    m_list->DrawAppearance(&device, &matrix);
}

void CPDE_TextAnnotTextTypeList::resizeEvent(QResizeEvent*)
{
    // Uses the same size hint as listRect, so the bar fills exactly the strip the list leaves
    // free.
    m_bar->setGeometry(width() - m_bar->sizeHint().width(), 0, m_bar->sizeHint().width(), height());
    if (m_list)
        m_list->Move(listRect(), true, false);
    // The scroll range depends on the height, so it is worked out again once the list has its new
    // rectangle.
    syncScrollBar();
}

void CPDE_TextAnnotTextTypeList::mousePressEvent(QMouseEvent* event)
{
    if (!m_list)
        return;
    setFocus(Qt::MouseFocusReason);
    m_list->SetFocus();  // also while the window is not active
    const PWL_FloatPoint at = toWidget(event->position());
    if (event->button() == Qt::LeftButton) {
        // Keeps moves and the release coming when the pointer leaves the widget during a drag;
        // mouseReleaseEvent gives the grab back.
        grabMouse();
        m_list->OnLButtonDown(at);
    } else if (event->button() == Qt::RightButton) {
        m_list->OnRButtonDown(at);
    }
    update();
}

void CPDE_TextAnnotTextTypeList::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_list)
        return;
    const PWL_FloatPoint at = toWidget(event->position());
    if (event->button() == Qt::LeftButton) {
        releaseMouse();
        m_list->OnLButtonUp(at);
    } else if (event->button() == Qt::RightButton) {
        m_list->OnRButtonUp(at);
    }
    syncScrollBar();
    update();
}

void CPDE_TextAnnotTextTypeList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press, so the list gets no OnLButtonDown for that
    // click.
    if (m_list && event->button() == Qt::LeftButton)
        m_list->OnLButtonDblClk(toWidget(event->position()));
    syncScrollBar();
    update();
}

void CPDE_TextAnnotTextTypeList::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_list)
        return;
    m_list->OnMouseMove(toWidget(event->position()));
    syncScrollBar();
    update();
}

void CPDE_TextAnnotTextTypeList::wheelEvent(QWheelEvent* event)
{
    if (!m_list) {
        // Leaves the wheel event to the parent widget when there is no list to scroll.
        event->ignore();
        return;
    }
    m_list->OnMouseWheel(short(event->angleDelta().y()), toWidget(event->position()));
    syncScrollBar();
    update();
    event->accept();
}

void CPDE_TextAnnotTextTypeList::keyPressEvent(QKeyEvent* event)
{
    if (!m_list)
        return;
    // A key that reaches the window finds the widget focused, whatever focus changes came first.
    if (!m_list->GetContent() || !m_list->GetContent()->IsFocused())
        m_list->SetFocus();
    if (const std::uint32_t key = virtualKey(event->key()))
        m_list->OnKeyDown(key);
    // Control characters, such as those from Enter or Backspace, are dropped here, so only
    // printable text reaches the list.
    for (const QChar ch : event->text())
        if (ch.isPrint())
            m_list->OnChar(ch.unicode());
    syncScrollBar();
    update();
}

void CPDE_TextAnnotTextTypeList::focusInEvent(QFocusEvent*)
{
    if (m_list)
        m_list->SetFocus();
    update();
}

void CPDE_TextAnnotTextTypeList::focusOutEvent(QFocusEvent*)
{
    if (m_list)
        m_list->KillFocus();
    update();
}

void CPDE_TextAnnotTextTypeList::changeEvent(QEvent* event)
{
    // Qt also sends this when a parent is enabled or disabled, so the list follows the widget's
    // effective state. EnableList relies on it and only calls setEnabled.
    if (event->type() == QEvent::EnabledChange && m_list) {
        m_list->EnableWindow(isEnabled());
        update();
    }
    QWidget::changeEvent(event);
}

void CPDE_TextAnnotTextTypeList::EnableNotify(bool enable)
{
    if (m_list)
        m_list->EnableNotify(enable);
}

void CPDE_TextAnnotTextTypeList::SetSelect(int index)
{
    if (m_list)
        m_list->SetSelect(index);
    update();
}

void CPDE_TextAnnotTextTypeList::SetTopItem(int index)
{
    if (m_list)
        m_list->SetTopItem(index);
    // A new top row moves the content, so the bar has to be brought to the new position.
    syncScrollBar();
    update();
}

void CPDE_TextAnnotTextTypeList::SetIconFillColor(COLORREF color)
{
    // COLORREF holds red in the low byte, then green, then blue, and the widget colour takes 0 to
    // 1: 0xFFFF becomes 1, 1, 0.
    if (m_list)
        m_list->SetIconFillColor(CPWL_WidgetColor(COLORTYPE_RGB, float(color & 0xFF) / 255.0f,
            float((color >> 8) & 0xFF) / 255.0f, float((color >> 16) & 0xFF) / 255.0f));
    update();
}

void CPDE_TextAnnotTextTypeList::EnableList(bool enable)
{
    setEnabled(enable);
}

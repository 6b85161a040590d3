/*
 * Provides a script editor with a line number gutter and the dialog around it. The edit derives
 * the visible line range from its scroll position and font and pushes it to the gutter, which
 * paints the numbers and signals the clicked row back for selection. The dialog loads the script
 * when it is initialised and copies the text back only on accept, so cancelling leaves m_script as
 * it was passed in.
 */
#include "editing/cmdlg_js_dialog.h"

#include "editing/cmdlg_dialogs.h"
#include "host/lang.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>

using namespace qx::editing;

namespace {

// The format must be a printf pattern that consumes exactly one int: "%05i" with 42 gives "00042".
// Output beyond 63 characters is cut off.
QString formatNumber(const QString& format, int n)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format.toLatin1().constData(), n);
    return QString::fromLatin1(buffer);
}

// Serves both as the cap on the document's character count and as the number that sizes the gutter
// when no highest line is set.
constexpr int kTextLimit = 10000000;

}  // namespace

// ---- CPDE_CMDlg_LineNumberLabel

CPDE_CMDlg_LineNumberLabel::CPDE_CMDlg_LineNumberLabel(QWidget* parent)
    : QWidget(parent)
{
    // Qt will not erase the background, so paintEvent has to cover the whole widget, which its
    // filled pixmap does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPDE_CMDlg_LineNumberLabel::SetFgColor(const QColor& color, BOOL redraw)
{
    m_fg = color;
    if (redraw)
        update();
}

void CPDE_CMDlg_LineNumberLabel::SetBgColor(const QColor& color, BOOL redraw)
{
    m_bg = color;
    if (redraw)
        update();
}

void CPDE_CMDlg_LineNumberLabel::SetLineNumberFormat(const QString& format)
{
    m_format = format;
    update();
}

void CPDE_CMDlg_LineNumberLabel::SetLineNumberRange(int first, int last)
{
    m_first = first;
    m_last = last;
    update();
}

void CPDE_CMDlg_LineNumberLabel::SetTopMargin(int margin)
{
    m_topMargin = margin;
    update();
}

QStringList CPDE_CMDlg_LineNumberLabel::Numbers() const
{
    QStringList out;
    // A last value of 0 means nothing to show. The end is exclusive: first 0 and last 3 give three
    // entries, for 0, 1 and 2.
    if (m_last != 0)
        for (int i = m_first; i < m_last; ++i)
            out << formatNumber(m_format, i);
    return out;
}

void CPDE_CMDlg_LineNumberLabel::paintEvent(QPaintEvent*)
{
    // Drawn off screen and copied in one step to avoid flicker. The inner scope ends the pixmap's
    // painter before the pixmap is itself drawn.
    QPixmap image(size());
    image.fill(m_bg);
    {
        QPainter p(&image);
        p.setPen(m_fg);
        p.drawLine(width() - 2, 0, width() - 2, height());
        // Uses the edit's font so that the numbers keep the same line height as the text beside
        // them.
        p.setFont(parentWidget() ? parentWidget()->font() : font());
        const QStringList numbers = Numbers();
        const int ascent = p.fontMetrics().ascent();
        // drawText takes a baseline, hence the ascent. With row height 16, margin 4 and ascent 12,
        // row 2 is drawn at y = 48.
        for (int i = 0; i < numbers.size(); ++i)
            p.drawText(2, i * m_digitHeight + m_topMargin + ascent, numbers.at(i));
    }
    QPainter(this).drawPixmap(0, 0, image);
}

void CPDE_CMDlg_LineNumberLabel::mousePressEvent(QMouseEvent* event)
{
    // Integer division turns the y position into a row, so y = 40 with height 16 reports row 2.
    // SetDigitHeight keeps the divisor at 1 or more.
    emit lineClicked(static_cast<int>(event->position().y()) / m_digitHeight);
    QWidget::mousePressEvent(event);
}

// ---- CPDE_CMDlg_LineNumberEdit

CPDE_CMDlg_LineNumberEdit::CPDE_CMDlg_LineNumberEdit(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_gutter(new CPDE_CMDlg_LineNumberLabel(this))
{
    // Without wrapping each text block takes one visual row, which the gutter's row arithmetic
    // relies on.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Zero means no limit on the number of blocks.
    document()->setMaximumBlockCount(0);
    connect(m_gutter, &CPDE_CMDlg_LineNumberLabel::lineClicked, this,
        &CPDE_CMDlg_LineNumberEdit::SelectLine);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Qt counts the final paragraph separator too, so an empty document counts 1. An undo that
        // changes the text emits textChanged again and re-enters this handler.
        if (document()->characterCount() > kTextLimit)
            undo();
        UpdateLineNumbers();
        emit textChangedNotify();
    });
    // Scrolling also emits updateRequest, which is how the numbers follow the text.
    connect(this, &QPlainTextEdit::updateRequest, this, [this] { UpdateLineNumbers(); });
    UpdateColors();
    Prepare();
}

void CPDE_CMDlg_LineNumberEdit::SetLineNumberFormat(const QString& format)
{
    m_format = format;
    m_gutter->SetLineNumberFormat(format);
    Prepare();
}

int CPDE_CMDlg_LineNumberEdit::CalcMarginWidth() const
{
    const QFontMetrics metrics(font());
    // Measures the longest number expected. With no highest line that is 10000000, eight digits
    // even under a five-digit minimum format. The extra 5 pixels leave room for the separator
    // line.
    const QString widest = formatNumber(m_format, m_highest ? m_highest + m_offset : kTextLimit);
    return metrics.horizontalAdvance(widest) + 5;
}

void CPDE_CMDlg_LineNumberEdit::Prepare()
{
    const int margin = CalcMarginWidth();
    // The text area starts one pixel right of the gutter, which occupies the reserved margin.
    setViewportMargins(margin + 1, 0, 0, 0);
    const QRect client = contentsRect();
    m_gutter->setGeometry(client.left(), client.top(), margin, client.height());
    // Setting the row height does not repaint by itself, but SetTopMargin after it does, so keep
    // this order.
    m_gutter->SetDigitHeight(QFontMetrics(font()).height());
    m_gutter->SetTopMargin(static_cast<int>(document()->documentMargin()));
    UpdateLineNumbers();
}

void CPDE_CMDlg_LineNumberEdit::UpdateLineNumbers()
{
    const int digit = std::max(1, QFontMetrics(font()).height());
    const int first = firstVisibleBlock().blockNumber() + m_offset;
    // The end is exclusive and limited by the text. With 40 lines, first 10, a 320 pixel viewport
    // and 16 pixel rows, last is 30 and the gutter shows 10 to 29.
    int last = std::min(first + viewport()->height() / digit, blockCount() + m_offset);
    if (m_highest)
        last = std::min(last, m_highest + m_offset);
    // This runs at every update request, so the gutter is repainted only when the range has really
    // moved.
    if (m_gutter->First() != first || m_gutter->Last() != last)
        m_gutter->SetLineNumberRange(first, last);
}

void CPDE_CMDlg_LineNumberEdit::SelectLine(int line)
{
    const QTextBlock block =
        document()->findBlockByNumber(firstVisibleBlock().blockNumber() + line);
    // A click below the last line finds no block and leaves the selection alone.
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    // Selects up to the end of the block, without its line break.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CPDE_CMDlg_LineNumberEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    Prepare();
}

void CPDE_CMDlg_LineNumberEdit::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        UpdateColors();
    // Gutter width and row height both come from the font, so they are recalculated.
    if (event->type() == QEvent::FontChange)
        Prepare();
}

void CPDE_CMDlg_LineNumberEdit::UpdateColors()
{
    if (isEnabled()) {
        m_gutter->SetFgColor(Qt::black, 1);
        m_gutter->SetBgColor(QColor(255, 255, 248), 1);
    } else {
        m_gutter->SetFgColor(palette().color(QPalette::Disabled, QPalette::Text), 1);
        m_gutter->SetBgColor(palette().color(QPalette::Button), 1);
    }
}

// ---- CPDE_CMDlg_JSDlg

CPDE_CMDlg_JSDlg::CPDE_CMDlg_JSDlg(IPDE_App* app, PDE_HWND parent, const QString& script)
    : CPDE_DialogEx(2181, parent, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_script(script)
    , m_edit(new CPDE_CMDlg_LineNumberEdit(this))
    , m_caption(new QLabel(QStringLiteral("JavaScript Codes:"), this))
    , m_ok(new QPushButton(QStringLiteral("&OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setWindowTitle(QStringLiteral("JavaScript Edition"));
    qx::host::SetDlgCtrlID(m_edit, 2182);
    qx::host::SetDlgCtrlID(m_caption, 2185);
    qx::host::SetDlgCtrlID(m_ok, kIdOk);
    qx::host::SetDlgCtrlID(m_cancel, kIdCancel);
    m_ok->setDefault(true);
    // With auto-default off, Cancel does not take over the default role when it gains focus.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 320);
    // A hidden widget receives its resize event only when shown, so the first placement is done
    // directly.
    Layout();
}

BOOL CPDE_CMDlg_JSDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    m_edit->setPlainText(m_script);
    // The size at initialisation becomes the smallest the user can resize to.
    setMinimumSize(size());
    return 1;
}

void CPDE_CMDlg_JSDlg::Layout()
{
    const QRect r = rect();
    // QRect's right and bottom are inclusive, so 1 is added to get outer edges, and each rectangle
    // below subtracts it again. Spacing scales with button height: at 420x320 with 80x24 buttons,
    // the edit spans y 28 to 284, OK starts at x = 224 and Cancel at x = 328.
    const int left = r.left(), top = r.top(), right = r.right() + 1, bottom = r.bottom() + 1;
    const QSize okSize = m_ok->sizeHint(), cancelSize = m_cancel->sizeHint();
    const int w = okSize.width(), h = okSize.height();
    const int wc = cancelSize.width(), hc = cancelSize.height();
    m_caption->move(left + 8, top + 4);
    m_caption->adjustSize();
    m_edit->setGeometry(
        QRect(QPoint(left, top + int(1.2 * h)), QPoint(right, bottom - int(1.5 * h)))
            .adjusted(0, 0, -1, -1));
    m_ok->setGeometry(QRect(QPoint(right - int(2 * w + 1.5 * h), bottom - int(1.3 * h)),
        QPoint(right - int(w + 1.5 * h), bottom - int(0.3 * h)))
                          .adjusted(0, 0, -1, -1));
    m_cancel->setGeometry(QRect(QPoint(right - int(wc + 0.5 * hc), bottom - int(1.3 * hc)),
        QPoint(right - int(0.5 * hc), bottom - int(0.3 * hc)))
                              .adjusted(0, 0, -1, -1));
    update();
}

void CPDE_CMDlg_JSDlg::resizeEvent(QResizeEvent* event)
{
    CPDE_DialogEx::resizeEvent(event);
    Layout();
}

void CPDE_CMDlg_JSDlg::accept()
{
    // Copied before the base call, because the caller reads m_script once the dialog has ended.
    m_script = m_edit->toPlainText();
    CPDE_DialogEx::accept();
}

#include "shell/about_dlg.h"

#include "host/app.h"
#include "host/app_impl.h"
#include "host/lang.h"
#include "pdfcore/bitmap_qimage.h"
#include "shell/main_frame.h"
#include "shell/web_links.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWindow>

namespace {

constexpr int kAboutTemplate = 1844;
constexpr int kCloseImage = 6736;
constexpr int kAboutImage = 6737;
constexpr int kProgramIcon = 3249;
constexpr int kCaptionHeight = 26;
constexpr int kFrameWidth = 2;
const QColor kBackground(245, 249, 255);
const QColor kCaptionLine(224, 224, 224);
const QColor kBorder(204, 204, 204);
const QColor kDarkText(51, 51, 51);
const QColor kGreyText(153, 153, 153);

// Dialog units of an Arial 9 dialog to pixels.
QRect fromDialogUnits(const QRect& r)
{
    return QRect(
        r.x() * 3 / 2, r.y() * 13 / 8 + kCaptionHeight, r.width() * 3 / 2, r.height() * 13 / 8);
}

QFont arial(int points, int weight)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QImage storeImage(IPDE_App* app, int id)
{
    qx::pdfcore::Bitmap* bitmap = app ? app->LoadCachedImage(nullptr, id) : nullptr;
    return bitmap ? qx::pdfcore::toQImage(*bitmap).copy() : QImage();
}

}  // namespace

namespace qx::shell {

QRect DialogUnitsToPixels(const QRect& r)
{
    return QRect(r.x() * 3 / 2, r.y() * 13 / 8, r.width() * 3 / 2, r.height() * 13 / 8);
}

QString AboutVersionText(const QString& label, const qx::host::FileVersion& version, int languageId)
{
    const QString number = qx::host::FormatVersionNumbers(version, 0);
    return languageId == 1 ? number + label : label + number;
}

int AboutHitTestZone(const QSize& size, const QPoint& p, int captionHeight, int frame)
{
    static constexpr int kZones[3][3] = {{kHtTopLeft, kHtCaption, kHtTopRight},
        {kHtLeft, kHtNowhere, kHtRight}, {kHtBottomLeft, kHtBottom, kHtBottomRight}};
    const int column = p.x() < frame ? 0 : (p.x() >= size.width() - frame ? 2 : 1);
    const int row = p.y() < captionHeight + 2 ? 0 : (p.y() >= size.height() - frame ? 2 : 1);
    const int zone = kZones[row][column];
    return zone == kHtCaption && p.y() < frame ? kHtTop : zone;
}

}  // namespace qx::shell

// ---- CPDE_BaseBtn ----

CPDE_BaseBtn::CPDE_BaseBtn(QWidget* parent)
    : QPushButton(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void CPDE_BaseBtn::DrawNormal(QPainter&, const QRect&) {}
void CPDE_BaseBtn::DrawHover(QPainter&, const QRect&) {}
void CPDE_BaseBtn::DrawPressed(QPainter&, const QRect&) {}
void CPDE_BaseBtn::DrawDisabled(QPainter&, const QRect&) {}

void CPDE_BaseBtn::setBit(unsigned bit, bool on)
{
    const unsigned before = m_state;
    m_state = on ? (m_state | bit) : (m_state & ~bit);
    if (before != m_state)
        update();
}

void CPDE_BaseBtn::paintEvent(QPaintEvent*)
{
    QPixmap buffer(size());
    buffer.fill(Qt::transparent);
    {
        QPainter painter(&buffer);
        const QRect r = rect();
        if (m_state & kHover)
            DrawHover(painter, r);
        else if (m_state & (kPressed | kToggled))
            DrawPressed(painter, r);
        else if (!isEnabled())
            DrawDisabled(painter, r);
        else
            DrawNormal(painter, r);
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}

void CPDE_BaseBtn::enterEvent(QEnterEvent*)
{
    setBit(kHover, true);
}

void CPDE_BaseBtn::leaveEvent(QEvent*)
{
    setBit(kHover | kTracking, false);
}

void CPDE_BaseBtn::mouseMoveEvent(QMouseEvent*)
{
    if (!(m_state & kTracking))
        setBit(kTracking | kHover, true);
}

void CPDE_BaseBtn::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setBit(kPressed, true);
}

void CPDE_BaseBtn::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !(m_state & kPressed))
        return;
    m_state ^= kToggled;
    setBit(kPressed, false);
    update();
    emit clicked();
}

void CPDE_BaseBtn::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && hasFocus()) {
        emit clicked();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CPDE_BaseBtn::focusInEvent(QFocusEvent* event)
{
    setBit(kFocus, true);
    QPushButton::focusInEvent(event);
}

void CPDE_BaseBtn::focusOutEvent(QFocusEvent* event)
{
    setBit(kFocus, false);
    QPushButton::focusOutEvent(event);
}

// ---- CPDE_LinkBtnEx ----

CPDE_LinkBtnEx::CPDE_LinkBtnEx(QWidget* parent)
    : CPDE_BaseBtn(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void CPDE_LinkBtnEx::SetFace(const QString& face, int pointSizeTenths, int weight)
{
    m_face = face;
    m_pointSize = pointSizeTenths;
    m_weight = weight;
    m_font.reset();
    update();
}

void CPDE_LinkBtnEx::SetColors(QColor background, QColor text)
{
    m_background = background;
    m_textColor = text;
    update();
}

const QFont& CPDE_LinkBtnEx::GetFont()
{
    if (!m_font) {
        m_font = std::make_unique<QFont>(m_face);
        m_font->setPointSizeF(m_pointSize / 10.0);
        m_font->setWeight(static_cast<QFont::Weight>(m_weight));
    }
    return *m_font;
}

void CPDE_LinkBtnEx::SetLinkText(const QString& text, bool fit, QRect* out)
{
    m_linkText = text;
    setText(text);
    if (fit) {
        const QRect measured = QFontMetrics(GetFont()).boundingRect(text);
        const QRect old = geometry();
        const int width = measured.width() + 2;
        const int height = measured.height() + 2;
        setGeometry(old.left(), old.bottom() + 1 - height, width, height);
    }
    if (out)
        *out = geometry();
    update();
}

void CPDE_LinkBtnEx::drawText(QPainter& painter, const QRect& rect, bool underline)
{
    painter.fillRect(rect, m_background);
    painter.setFont(GetFont());
    painter.setPen(m_textColor);
    const QRect textRect = rect.adjusted(0, 0, 0, -4);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, m_linkText);
    if (underline) {
        const int y = rect.bottom() - 4;
        painter.drawLine(rect.left(), y, rect.right(), y);
    }
}

void CPDE_LinkBtnEx::DrawNormal(QPainter& painter, const QRect& rect)
{
    drawText(painter, rect, false);
}

void CPDE_LinkBtnEx::DrawHover(QPainter& painter, const QRect& rect)
{
    drawText(painter, rect, true);
}

void CPDE_LinkBtnEx::DrawPressed(QPainter& painter, const QRect& rect)
{
    DrawHover(painter, rect);
}

void CPDE_LinkBtnEx::DrawDisabled(QPainter& painter, const QRect& rect)
{
    DrawNormal(painter, rect);
}

// ---- CPDE_ImageFrame ----

CPDE_ImageFrame::CPDE_ImageFrame(QWidget* parent)
    : QWidget(parent)
{}

void CPDE_ImageFrame::SetImage(IPDE_App* app, int imageId)
{
    m_app = app;
    m_imageId = imageId;
    m_image = QImage();
    update();
}

void CPDE_ImageFrame::SetBackground(QColor color)
{
    m_background = color;
    update();
}

void CPDE_ImageFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    // A failed load is tried again on the next paint.
    if (m_image.isNull() && m_imageId)
        m_image = storeImage(m_app, m_imageId);
    if (!m_image.isNull()) {
        const QSize s = m_image.size();
        painter.drawImage((width() - s.width()) / 2, (height() - s.height()) / 2, m_image);
    }
}

// ---- CAboutDlg ----

CAboutDlg::CAboutDlg(IPDE_App* app, QWidget* parent)
    : CPDE_Dialog(kAboutTemplate, parent, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_link(new CPDE_LinkBtnEx(this))
    , m_image(new CPDE_ImageFrame(this))
    , m_font23(arial(23, 400))
    , m_font11(arial(11, 400))
    , m_font9(arial(9, 400))
{
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(433 * 3 / 2, 239 * 13 / 8 + kCaptionHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);
    setAutoFillBackground(true);
    addText(2792, "QuorixPDF", {0, 88, 432, 19}, Qt::AlignHCenter, m_font23, kDarkText);
    m_version =
        addText(2793, "Current version:", {0, 108, 432, 8}, Qt::AlignHCenter, m_font11, kGreyText);
    addText(
        2802, qx::shell::kCopyrightLine, {1, 211, 432, 15}, Qt::AlignHCenter, m_font11, kGreyText);
    addText(2880, "For more information about Quorixsoft products", {1, 171, 432, 13},
        Qt::AlignHCenter, m_font11, kDarkText);
    addText(2881, "please visit:", {144, 180, 48, 10}, Qt::AlignLeft, m_font11, kDarkText);
    qx::host::SetDlgCtrlID(m_link, 2882);
    m_link->setGeometry(fromDialogUnits({190, 182, 91, 9}));
    qx::host::SetDlgCtrlID(m_image, 2883);
    m_image->setGeometry(fromDialogUnits({196, 40, 40, 40}));
    connect(m_link, &QPushButton::clicked, this, [this] { OnLink(); });
}

CAboutDlg::~CAboutDlg() = default;

QLabel* CAboutDlg::addText(int id, const char* text, QRect dialogUnits, Qt::Alignment align,
    const QFont& font, QColor color)
{
    auto* label = new QLabel(QString::fromUtf8(text), this);
    qx::host::SetDlgCtrlID(label, id);
    label->setGeometry(fromDialogUnits(dialogUnits));
    label->setAlignment(align | Qt::AlignVCenter);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

BOOL CAboutDlg::OnInitDialog()
{
    CPDE_Dialog::OnInitDialog();
    m_image->SetImage(GetApp(), kAboutImage);
    m_image->SetBackground(Qt::white);
    m_link->SetColors(Qt::white, QColor(18, 176, 255));
    m_link->SetFace(QStringLiteral("Arial"), 110, 500);
    m_version->setText(qx::shell::AboutVersionText(
        m_version->text(), qx::host::kProgramFileVersion, ::GetUILanguageId()));
    m_link->SetLinkText(QString::fromUtf8(qx::shell::kMakerWebAddress), true, nullptr);
    return 1;
}

void CAboutDlg::OnLink()
{
    OpenURLInBrowser(this, QString::fromUtf8(qx::shell::kMakerWebAddress), 5, false);
}

int CAboutDlg::HitTest(const QPoint& point) const
{
    return qx::shell::AboutHitTestZone(size(), point, kCaptionHeight, kFrameWidth);
}

QRect CAboutDlg::CloseButtonRect() const
{
    return QRect(width() - 4 - 20, (kCaptionHeight - 20) / 2, 20, 20);
}

void CAboutDlg::paintEvent(QPaintEvent*)
{
    QPixmap buffer(size());
    buffer.fill(kBackground);
    {
        QPainter p(&buffer);
        p.fillRect(0, 0, width(), kCaptionHeight, kBackground);
        p.fillRect(0, kCaptionHeight, width(), 1, kCaptionLine);
        p.fillRect(0, 0, width(), kFrameWidth, kBorder);
        p.fillRect(0, 0, kFrameWidth, height(), kBorder);
        p.fillRect(width() - kFrameWidth, 0, kFrameWidth, height(), kBorder);
        p.fillRect(0, height() - kFrameWidth, width(), kFrameWidth, kBorder);
        const QRect close = CloseButtonRect();
        p.fillRect(close, kBackground);
        const QImage cross = storeImage(GetApp(), kCloseImage);
        if (!cross.isNull())
            p.drawImage(close.center() - QPoint(cross.width() / 2, cross.height() / 2), cross);
        const QRect icon(6, (kCaptionHeight - 16) / 2, 16, 16);
        const QImage programIcon = storeImage(GetApp(), kProgramIcon);
        if (!programIcon.isNull())
            p.drawImage(icon, programIcon);
        p.setFont(m_font9);
        p.setPen(Qt::black);
        p.drawText(QRect(icon.right() + 6, 0, width(), kCaptionHeight),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, windowTitle());
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}

void CAboutDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    if (CloseButtonRect().contains(p)) {
        m_closePressed = true;
        return;
    }
    QWindow* window = windowHandle();
    switch (HitTest(p)) {
    case kHtCaption:
        if (window)
            window->startSystemMove();
        break;
    default:
        break;
    }
}

void CAboutDlg::mouseReleaseEvent(QMouseEvent* event)
{
    const bool onClose = CloseButtonRect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && onClose && m_closePressed)
        close();
    m_closePressed = false;
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg dialog(CPE_AppImpl::Get(), this);
    dialog.DoModal();
}

/*
 * Shows a signature appearance in a dialog control and rebuilds it when the control changes size.
 * A preview is laid out for one size, so the control keeps the style and certificate itself and
 * hands them to each new preview, together with the reason and location of the former one.
 * Painting fills the background and lets the current preview draw over it.
 */
#include "security/signature/sig_ctrl.h"

#include "host/lang.h"
#include "platform/render_device.h"

#include <QPainter>
#include <QResizeEvent>

CSG_SignatureCtrl::CSG_SignatureCtrl(CSG_Module* module, const QString& fontName, QWidget* parent)
    : QWidget(parent)
    , m_fontName(fontName)
    , m_module(module)
{
    setProperty("qx_window_class", QString::fromLatin1(kSignaturePreviewClass));
    qx::host::SetDlgCtrlID(this, kSignaturePreviewCtrlId);
    setAccessibleName(QString::fromLatin1(kSignaturePreviewClass));
    // No tab stop.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    createPreview();
}

CSG_SignatureCtrl::~CSG_SignatureCtrl()
{
    // The preview was given this control as its owner, so it goes first, while the control is
    // still whole.
    m_preview.reset();
}

void CSG_SignatureCtrl::createPreview()
{
    // The reason and location given to the former preview stay (a dialog sets them before it
    // is shown at its size).
    std::unique_ptr<QString> reason;
    std::unique_ptr<QString> location;
    // The strings are copied out here because the former preview is destroyed when the new one is
    // assigned below.
    if (m_preview) {
        const CSG_SigAppearanceSettings& former = m_preview->GetSettings();
        if (former.pReason)
            reason = std::make_unique<QString>(*former.pReason);
        if (former.pLocation)
            location = std::make_unique<QString>(*former.pLocation);
    }
    m_preview = std::make_unique<CSG_SignaturePreview>(this, false, nullptr, m_module);
    // A control of 200 by 100 pixels gives left 1, bottom 0, right 199 and top 98.
    m_preview->Create(m_fontName, {1, 0, float(width() - 1), float(height() - 2)});
    if (m_cert)
        m_preview->SetCertificate(m_cert, false);
    if (m_style) {
        // Moved into a local that lives through the call, since ApplyStyle puts a new copy into
        // m_style.
        const std::unique_ptr<tagSG_SIGSTYLE> style = std::move(m_style);
        ApplyStyle(*style);
    }
    if (reason)
        m_preview->SetReason(reason.get(), false);
    if (location)
        m_preview->SetLocation(location.get(), false);
}

// Copies member by member and duplicates the image, so the caller may change or free its style
// afterwards. A member added to tagSG_SIGSTYLE has to be copied here too, or the preview never
// sees it.
void CSG_SignatureCtrl::ApplyStyle(const tagSG_SIGSTYLE& style)
{
    auto copy = std::make_unique<tagSG_SIGSTYLE>();
    copy->nTextDirection = style.nTextDirection;
    copy->nIconType = style.nIconType;
    copy->sTitle = style.sTitle;
    copy->bShowDN = style.bShowDN;
    copy->bShowDate = style.bShowDate;
    copy->bShowLabels = style.bShowLabels;
    copy->bShowLocation = style.bShowLocation;
    copy->bShowLogo = style.bShowLogo;
    copy->bShowName = style.bShowName;
    copy->bShowReason = style.bShowReason;
    if (style.pImage)
        copy->pImage = std::make_unique<qx::pdfcore::Bitmap>(*style.pImage);
    copy->nOpacity = style.nOpacity;
    copy->nTextColor = style.nTextColor;
    copy->sFontName = style.sFontName;
    m_style = std::move(copy);
    m_preview->ApplyStyle(*m_style);
    update();
}

void CSG_SignatureCtrl::SetCertificate(const CSG_Certificate* cert)
{
    // Only the pointer is kept and a resize passes it on again, so the certificate must outlive
    // its use here.
    m_cert = cert;
    m_preview->SetCertificate(cert, true);
}

void CSG_SignatureCtrl::OnPreviewChanged(float left, float right, float bottom, float top)
{
    (void)left;
    (void)right;
    (void)bottom;
    (void)top;
    update();
}

void CSG_SignatureCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size() != event->oldSize())
        createPreview();
}

void CSG_SignatureCtrl::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    // WA_OpaquePaintEvent stops Qt from clearing the background, so the whole area has to be
    // filled before anything else is drawn.
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, width() - 1, height() - 1);
    painter.setRenderHint(QPainter::Antialiasing);
    qx::platform::RenderDevice device(&painter);
    // Device y is height - 1 - y: at a height of 100, page y 0 falls on row 99 and page y 98 on
    // row 1.
    const PWL_Matrix matrix {1, 0, 0, -1, 0, float(height() - 1)};
    m_preview->Draw(&device, &matrix);
}

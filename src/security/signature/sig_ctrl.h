// CSG_SignatureCtrl: the dialog control that shows a signature appearance ("Signature Preview",
// control 20200): white, a one-pixel frame, the preview drawn with page space's y upwards.
#pragma once

#include "security/signature/sig_preview.h"

#include <QWidget>

#include <memory>

inline constexpr char kSignaturePreviewClass[] = "Signature Preview";
inline constexpr int kSignaturePreviewCtrlId = 20200;

class CSG_SignatureCtrl : public QWidget, public ISG_PreviewOwner {
public:
    CSG_SignatureCtrl(CSG_Module* module, const QString& fontName, QWidget* parent = nullptr);
    ~CSG_SignatureCtrl() override;

    // In this order: font, text colour (redrawn), date, DN, logo, labels, location, name,
    // reason, graphic kind, direction, and the image of an image style. The style is copied, so
    // a later resize lays it out again.
    void ApplyStyle(const tagSG_SIGSTYLE& style);
    void SetCertificate(const CSG_Certificate* cert);
    CSG_SignaturePreview* GetPreview() const { return m_preview.get(); }

    // ISG_PreviewOwner
    PDE_HWND GetWindow() override { return this; }
    void OnPreviewChanged(float left, float right, float bottom, float top) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A preview for the client area: left 1, right width - 1, bottom 0, top height - 2.
    void createPreview();

    QString m_fontName;
    CSG_Module* m_module;
    std::unique_ptr<CSG_SignaturePreview> m_preview;
    std::unique_ptr<tagSG_SIGSTYLE> m_style;
    const CSG_Certificate* m_cert = nullptr;
};

// The certificate view: a modal dialog with a certificate's subject, issuer, serial number,
// validity, key and usage (the stand-in for the system's certificate dialog).
#pragma once

#include "platform/cert_store.h"

#include <QDialog>
#include <QString>

class QWidget;

namespace qx::platform {

class CertificateViewer : public QDialog {
    Q_OBJECT
public:
    // `title` empty: "Certificate".
    CertificateViewer(const Certificate& cert, const QString& title, QWidget* parent = nullptr);
    // The shown rows as "Label: value" lines, in order.
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Runs the view for the certificate; nothing for a null certificate.
void showCertificate(const Certificate& cert, QWidget* parent, const QString& title = {});

}  // namespace qx::platform

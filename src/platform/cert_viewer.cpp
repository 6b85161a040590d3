#include "platform/cert_viewer.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::platform {

namespace {

QString joined(const QList<QPair<QString, QString>>& entries)
{
    QStringList parts;
    for (const auto& e : entries)
        parts << e.first + QLatin1Char('=') + e.second;
    return parts.join(QStringLiteral(", "));
}

QString usageText(int byte)
{
    if (byte < 0)
        return QStringLiteral("(no key usage extension)");
    static const char* const kNames[] = {"Digital Signature", "Non-Repudiation", "Key Encipherment",
        "Data Encipherment", "Key Agreement", "Certificate Signing", "CRL Signing",
        "Encipher Only"};
    QStringList names;
    for (int bit = 0; bit < 8; ++bit)
        if (byte & (0x80 >> bit))
            names << QString::fromLatin1(kNames[bit]);
    return names.isEmpty() ? QStringLiteral("(none)") : names.join(QStringLiteral(", "));
}

// The serial number's own bytes, without the DER INTEGER's tag and length.
QString serialText(const QByteArray& der)
{
    QByteArray value = der;
    if (value.size() >= 2 && value[0] == 0x02 && static_cast<unsigned char>(value[1]) < 0x80)
        value = value.mid(2);
    return QString::fromLatin1(value.toHex(' ').toUpper());
}

}  // namespace

CertificateViewer::CertificateViewer(const Certificate& cert, const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title.isEmpty() ? QStringLiteral("Certificate") : title);
    auto* form = new QFormLayout;
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'");
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("Issued to"), cert.simpleName()},
        {QStringLiteral("Issued by"), cert.issuerSimpleName()},
        {QStringLiteral("Subject"), joined(cert.subjectEntries())},
        {QStringLiteral("Issuer"), joined(cert.issuerEntries())},
        {QStringLiteral("Serial number"), serialText(cert.serialNumberDer())},
        {QStringLiteral("Valid from"), cert.notBefore().toString(format)},
        {QStringLiteral("Valid to"), cert.notAfter().toString(format)},
        {QStringLiteral("Signature algorithm"), cert.signatureAlgorithm()},
        {QStringLiteral("Public key"), QStringLiteral("%1 bits").arg(cert.publicKeyBits())},
        {QStringLiteral("Key usage"), usageText(cert.keyUsageByte())},
    };
    QStringList lines;
    for (const auto& row : rows) {
        auto* value = new QLabel(row.second, this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        form->addRow(row.first + QLatin1Char(':'), value);
        lines << row.first + QStringLiteral(": ") + row.second;
    }
    m_text = lines.join(QLatin1Char('\n'));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void showCertificate(const Certificate& cert, QWidget* parent, const QString& title)
{
    if (cert.isNull())
        return;
    CertificateViewer viewer(cert, title, parent);
    viewer.exec();
}

}  // namespace qx::platform

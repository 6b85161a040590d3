/*
 * Builds the prompt with English texts in its constructor and replaces them with the host's
 * resources when it is run. The application pointer and the message are read in exec, so both have
 * to be set before it. Without an application the built-in texts stay and no pictures are loaded.
 */
#include "security/signature/sign_prompt.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "host/app.h"
#include "host/lang.h"

namespace {

constexpr int kProgramIcon = 3249;
constexpr int kPromptImage = 6725;
const QColor kBackground(250, 250, 250);

// Gives the control its id twice, as Qt object name and as dialog control id, so it can be found
// either way. Returns the widget so that creation and naming fit in one expression.
template <class W> W* named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    qx::host::SetDlgCtrlID(widget, id);
    return widget;
}

}  // namespace

CPDE_SignPromptDlg::CPDE_SignPromptDlg(QWidget* parent)
    : QDialog(parent)
    , m_text(named(new QLabel(this), kSignPromptTextId))
    , m_confirm(named(new QPushButton(QStringLiteral("Drag New Signature Rectangle"), this), 1))
{
    setObjectName(QString::number(kSignPromptTemplate));
    setWindowTitle(QStringLiteral("QuorixPDF"));
    // The dialog and its controls are painted on one light grey.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::Button, kBackground);
    setPalette(palette);
    setAutoFillBackground(true);

    m_text->setText(QStringLiteral(
        "To begin signing, choose the 'Drag New Signature Rectangle' button, and then drag out the "
        "area where you would like your signature to appear. Once you finish dragging out the "
        "desired area, you will be taken to the next step of the signing process."));
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(320);
    auto* picture = m_picture = named(new QLabel(this), -1);
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel"), this), 2);
    // Enter triggers the confirm button; Cancel gives up autoDefault so that it does not take over
    // that role when focused.
    m_confirm->setDefault(true);
    m_confirm->setAutoDefault(true);
    cancel->setAutoDefault(false);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_confirm);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

// The order matters: localising comes first, so the caller's message, set last, is what remains in
// the text label. An image that fails to load leaves its place as it was.
void CPDE_SignPromptDlg::OnInitDialog()
{
    if (m_app) {
        m_app->LocalizeDialog(nullptr, QByteArrayLiteral("QelPDF"), this, kSignPromptTemplate);
        const QImage icon = m_app->LoadImageBitmap(nullptr, kProgramIcon);
        if (!icon.isNull())
            m_icon = QIcon(QPixmap::fromImage(icon));
        const QImage image = m_app->LoadImageBitmap(nullptr, kPromptImage);
        if (!image.isNull())
            m_picture->setPixmap(QPixmap::fromImage(image));
    }
    if (!m_icon.isNull())
        setWindowIcon(m_icon);
    if (!m_message.isEmpty())
        m_text->setText(m_message);
}

int CPDE_SignPromptDlg::exec()
{
    // Runs on every exec, so a changed message or application takes effect at the next showing.
    OnInitDialog();
    m_confirm->setFocus();
    return QDialog::exec();
}

// Empty without an application; an empty message makes OnInitDialog keep the dialog's own text.
QString CertifyPromptText(IPDE_App* app)
{
    QString out;
    if (app)
        app->LoadString(out, nullptr, QByteArrayLiteral("QelPDF"), kCertifyPromptTextId);
    return out;
}

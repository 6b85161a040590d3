/*
 * Builds the signing dialog, fills its lists from the certificate store, the style list and the
 * saved profile, and on Sign moves the choices into the caller's settings. The constructor only
 * creates and wires the controls; OnInitDialog fills them, in an order that InitTexts depends on.
 * Combo rows carry an index into m_store or m_styleList as item data, while rows that run a
 * command carry none, so the lists and those two objects must be rebuilt together. The settings
 * are written only in OnSign, after the key has been obtained, but the default signer and new
 * styles are kept even when the dialog is cancelled.
 */
#include "security/signature/sig_sign_doc_dlg.h"

#include "editing/digital_id_wizard.h"
#include "editing/global_wnd.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/registry_manager.h"
#include "platform/cert_viewer.h"
#include "security/signature/sig_cfg_style_dlg.h"
#include "security/signature/sig_ctrl.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The kText values are string resource IDs for dialogText. kIssuerWidth is in pixels and
// kLocationLimit in characters.
constexpr int kTextReasons = 20070;
constexpr int kTextActions = 20079;
constexpr int kTextCertifyCaption = 20090;
constexpr int kTextRefresh = 20051;
constexpr int kTextNewId = 20298;
constexpr int kTextNewStyle = 20053;
constexpr int kTextNoCertificate = 20271;
constexpr int kTextEnterPassword = 20102;
constexpr int kTextWrongPassword = 20308;
constexpr int kIssuerWidth = 270;
constexpr int kLocationLimit = 1024;

// The number serves both as the Qt object name and as the dialog control ID, so a control can be
// found either way. Returning the widget lets creation and numbering stay in one expression.
template <class W> W* dialogControl(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    qx::host::SetDlgCtrlID(widget, id);
    return widget;
}

QString dialogText(CSG_Module* module, int id)
{
    QString out;
    if (module && module->GetApp())
        module->GetApp()->LoadString(out, nullptr, QByteArrayLiteral("QelPDF"), id);
    return out;
}

void fillFromList(QComboBox* box, const QString& list)
{
    // The text is a slash-separated list, so an entry cannot itself contain a slash: "A/B" gives
    // two rows. An empty text still gives one blank row, which keeps index 0 valid for the
    // callers.
    box->clear();
    for (const QString& part : list.split(u'/'))
        box->addItem(part);
}

IPDE_App* appOf(CSG_Module* module)
{
    return module ? module->GetApp() : nullptr;
}

}  // namespace

bool RunCreateStyleDialog(
    QWidget* parent, CSG_Module* module, tagSG_SIGSTYLE& style, CSG_SigStyleData& styles)
{
    // The dialog works on the caller's style object, which is already in the list; on false the
    // caller has to take it out again, as OnStyleChanged does.
    CSG_CfgStyleDlg dialog(&styles, module, parent);
    dialog.SetStyle(&style);
    return dialog.DoModal() == QDialog::Accepted;
}

// The settings pointer is borrowed and must outlive the dialog. The base class gets the
// application through appOf, which accepts a null module.
CSG_SignDocDlg::CSG_SignDocDlg(
    tagSG_SIGNDOCINFO* settings, int mode, CSG_Module* module, QWidget* parent)
    : CPDE_Dialog(
          kSignDocDialogId, parent, appOf(module), nullptr, QByteArrayLiteral("QelPDF"), 1, 0, 0)
    , m_settings(settings)
    , m_mode(mode)
    , m_module(module)
{
    setObjectName(QString::number(kSignDocDialogId));
    setWindowTitle(QStringLiteral("Sign Document"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    setFont(font);

    // Qt parents own the controls, and the nested layouts are adopted by addLayout, so nothing
    // created here is deleted by hand.
    auto* signAsLabel = dialogControl(new QLabel(QStringLiteral("Sign &As:"), this), 20201);
    m_signAs = dialogControl(new QComboBox(this), 20194);
    signAsLabel->setBuddy(m_signAs);
    m_info = dialogControl(new QPushButton(QStringLiteral("I&nfo..."), this), 20195);
    m_passwordLabel = dialogControl(new QLabel(QStringLiteral("&Password:"), this), 20267);
    m_password = dialogControl(new QLineEdit(this), 20242);
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordLabel->setBuddy(m_password);
    m_issuerLabel = dialogControl(new QLabel(QStringLiteral("Certificate Issuer:"), this), 20270);
    m_issuer = dialogControl(new QLabel(this), 20275);

    m_textGroup = dialogControl(new QGroupBox(QStringLiteral("Text For Signing"), this), 20206);
    auto* locationLabel =
        dialogControl(new QLabel(QStringLiteral("L&ocation:"), m_textGroup), 20202);
    m_location = dialogControl(new QLineEdit(m_textGroup), 20197);
    m_location->setMaxLength(kLocationLimit);
    locationLabel->setBuddy(m_location);
    auto* reasonLabel = dialogControl(new QLabel(QStringLiteral("&Reason:"), m_textGroup), 20203);
    m_reason = dialogControl(new QComboBox(m_textGroup), 20196);
    m_reason->setEditable(true);
    reasonLabel->setBuddy(m_reason);
    auto* textLayout = new QGridLayout(m_textGroup);
    textLayout->addWidget(locationLabel, 0, 0);
    textLayout->addWidget(m_location, 0, 1);
    textLayout->addWidget(reasonLabel, 1, 0);
    textLayout->addWidget(m_reason, 1, 1);

    m_actionsLabel = dialogControl(
        new QLabel(QStringLiteral("&Permitted Actions After Certifying"), this), 20258);
    m_actions = dialogControl(new QComboBox(this), 20245);
    m_actionsLabel->setBuddy(m_actions);
    m_lock =
        dialogControl(new QCheckBox(QStringLiteral("Lock &Document After Signing"), this), 20198);

    m_previewGroup = dialogControl(new QGroupBox(QStringLiteral("Signature Preview"), this), 20204);
    m_styleLabel =
        dialogControl(new QLabel(QStringLiteral("Appearance &Type:"), m_previewGroup), 20205);
    m_styles = dialogControl(new QComboBox(m_previewGroup), 20199);
    m_styleLabel->setBuddy(m_styles);
    m_preview = dialogControl(
        new CSG_SignatureCtrl(module, QStringLiteral("Helvetica"), m_previewGroup), 20200);
    m_preview->setMinimumSize(300, 110);
    auto* previewLayout = new QGridLayout(m_previewGroup);
    previewLayout->addWidget(m_styleLabel, 0, 0);
    previewLayout->addWidget(m_styles, 0, 1);
    previewLayout->addWidget(m_preview, 1, 0, 1, 2);

    m_sign = dialogControl(new QPushButton(QStringLiteral("&Sign"), this), 20191);
    m_sign->setDefault(true);
    auto* cancel = dialogControl(new QPushButton(QStringLiteral("Cancel"), this), 2);

    auto* top = new QGridLayout;
    top->addWidget(signAsLabel, 0, 0);
    top->addWidget(m_signAs, 0, 1);
    top->addWidget(m_info, 0, 2);
    top->addWidget(m_passwordLabel, 1, 0);
    top->addWidget(m_password, 1, 1, 1, 2);
    top->addWidget(m_issuerLabel, 2, 0);
    top->addWidget(m_issuer, 2, 1, 1, 2);
    top->setColumnStretch(1, 1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_actionsLabel);
    actions->addWidget(m_actions, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_sign);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_textGroup);
    layout->addLayout(actions);
    layout->addWidget(m_lock);
    layout->addWidget(m_previewGroup);
    layout->addLayout(buttons);

    // QComboBox::activated fires only for a choice made by the user, not for setCurrentIndex. Code
    // that changes a row itself must therefore update the dependent controls too.
    connect(m_signAs, &QComboBox::activated, this, &CSG_SignDocDlg::OnSignAsChanged);
    connect(m_styles, &QComboBox::activated, this, &CSG_SignDocDlg::OnStyleChanged);
    connect(m_info, &QPushButton::clicked, this, &CSG_SignDocDlg::OnInfo);
    connect(m_sign, &QPushButton::clicked, this, &CSG_SignDocDlg::OnSign);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited ignores setText, so InitTexts hands the restored location to the preview itself.
    // editTextChanged, used for the reason, also fires on changes made by code.
    connect(m_location, &QLineEdit::textEdited, this, [this](const QString& value) {
        if (m_preview->GetPreview())
            m_preview->GetPreview()->SetLocation(&value);
    });
    connect(m_reason, &QComboBox::editTextChanged, this, [this](const QString& value) {
        if (m_preview->GetPreview())
            m_preview->GetPreview()->SetReason(&value);
    });
}

CSG_SignDocDlg::~CSG_SignDocDlg()
{
    // This runs on cancel as well, so a style created in the dialog is stored even when nothing is
    // signed. The list is null in the invisible certify mode, where FillStyles is not called.
    if (m_styleList && m_styleList->IsModified())
        m_styleList->Save();
}

void CSG_SignDocDlg::SetFieldTextAttributes(const QString& fontName, int textColor)
{
    // The values are kept for styles chosen later, since chooseStyle writes them into each style
    // it selects. A style that is already chosen is updated at once.
    m_fontName = fontName;
    m_textColor = textColor;
    if (m_chosen) {
        m_chosen->sFontName = fontName;
        m_chosen->nTextColor = textColor;
    }
}

BOOL CSG_SignDocDlg::OnInitDialog()
{
    CPDE_Dialog::OnInitDialog();
    if (IPDE_App* app = appOf(m_module))
        app->LocalizeDialog(nullptr, QByteArrayLiteral("QelPDF"), this, kSignDocDialogId);
    // The mode and the HideLockOption setting are read here, so HideLockOption has to be called
    // before the dialog is initialised.
    ArrangeForMode();
    // The reason list must be filled before InitTexts, which looks up the saved reason in it.
    // Certificates and styles must also come first, because InitTexts reads SelectedCertificate
    // and m_chosen.
    fillFromList(m_reason, dialogText(m_module, kTextReasons));
    m_reason->setCurrentIndex(0);
    FillCertificates();
    if (m_mode != kSignDocModeCertifyInvisible)
        FillStyles();
    if (m_mode != kSignDocModeSign) {
        fillFromList(m_actions, dialogText(m_module, kTextActions));
        m_actions->setCurrentIndex(0);
        setWindowTitle(dialogText(m_module, kTextCertifyCaption));
    }
    InitTexts();
    // The size is computed last, when the rows that this mode or certificate does not need are
    // already hidden.
    adjustSize();
    return 1;
}

void CSG_SignDocDlg::ArrangeForMode()
{
    const bool sign = m_mode == kSignDocModeSign;
    m_actionsLabel->setVisible(!sign);
    m_actions->setVisible(!sign);
    // OnSign reads this hidden state: a hidden box counts as not locking, even if it is checked.
    m_lock->setVisible(sign && !m_hideLock);
    m_previewGroup->setVisible(m_mode != kSignDocModeCertifyInvisible);
}

// Replaces m_store and rebuilds the rows, so a certificate pointer obtained earlier must not be
// used afterwards. With two certificates, rows 0 and 1 carry data 0 and 1, row 2 is refresh and
// row 3 is new ID. With none, row 0 is blank and has no data, and the two commands are still the
// last two rows, which OnSignAsChanged relies on.
void CSG_SignDocDlg::FillCertificates()
{
    m_filling = true;
    m_signAs->clear();
    m_store = std::make_unique<CSG_CertStore>(appOf(m_module));
    m_store->Open();
    m_store->LoadSigningCertificates(1);
    if (m_store->Count() == 0) {
        m_signAs->addItem(QString());
        m_info->setEnabled(false);
        m_sign->setEnabled(false);
    } else {
        int index = 0;
        for (const CSG_Certificate* cert = m_store->First(); cert; cert = m_store->Next(cert))
            m_signAs->addItem(cert->simpleName(), index++);
        m_info->setEnabled(true);
        m_sign->setEnabled(true);
    }
    m_signAs->addItem(dialogText(m_module, kTextRefresh));
    m_signAs->addItem(dialogText(m_module, kTextNewId));
    // The default signer is remembered by serial text, because row numbers change with the store's
    // contents. A serial that is no longer listed falls back to row 0.
    const QString signer = m_module ? m_module->GetDefaultSigner() : QString();
    if (!signer.isEmpty())
        SelectCertificate(signer);
    else
        m_signAs->setCurrentIndex(0);
    m_filling = false;
}

const CSG_Certificate* CSG_SignDocDlg::SelectedCertificate() const
{
    const QVariant data = m_signAs->currentData();
    // The blank row and the two command rows have no item data, so they give null here, as does a
    // store already moved out by OnSign.
    if (!data.isValid() || !m_store)
        return nullptr;
    int index = data.toInt();
    // The store is walked as a chain, and the index counts down to the wanted entry: data 2 passes
    // two certificates and returns the third. The pointer belongs to m_store.
    for (const CSG_Certificate* cert = m_store->First(); cert; cert = m_store->Next(cert))
        if (index-- == 0)
            return cert;
    return nullptr;
}

void CSG_SignDocDlg::SelectCertificate(const QString& serial)
{
    int index = 0;
    // The position in the store equals the row number, because FillCertificates adds certificates
    // first and in this same order. m_store must not be null here.
    for (const CSG_Certificate* cert = m_store->First(); cert; cert = m_store->Next(cert)) {
        if (GetCertificateSerialText(*cert) == serial) {
            m_signAs->setCurrentIndex(index);
            return;
        }
        ++index;
    }
    m_signAs->setCurrentIndex(0);
}

// Row data is -1 for the built-in style and the list index for a loaded one; the last row, which
// creates a style, has no data. With two loaded styles the rows carry -1, 0, 1 and nothing.
// m_chosen points into m_builtIn or m_styleList, so it is set again after both are replaced.
void CSG_SignDocDlg::FillStyles()
{
    m_filling = true;
    m_styles->clear();
    m_styleList = std::make_unique<CSG_SigStyleData>(m_module);
    m_builtIn = m_styleList->CreateDefaultStyle();
    m_styles->addItem(m_builtIn->sTitle, -1);
    if (m_styleList->Load())
        for (int i = 0; i < m_styleList->GetCount(); ++i)
            m_styles->addItem(m_styleList->GetAt(i)->sTitle, i);
    m_styles->addItem(dialogText(m_module, kTextNewStyle));
    const QString last = m_module ? m_module->GetDefaultSigStyles() : QString();
    int selected = 0;
    if (!last.isEmpty()) {
        selected = -1;
        // The bound leaves out the last row, so a saved title can never select the command that
        // creates a style. When titles repeat, the first row wins.
        for (int i = 0; i + 1 < m_styles->count(); ++i)
            if (m_styles->itemText(i) == last) {
                selected = i;
                break;
            }
        if (selected < 0) {
            // The remembered style no longer exists, so the setting is cleared and the built-in
            // style is used. m_module cannot be null here, since a null module gives an empty
            // title above.
            m_module->SetDefaultSigStyles(QString());
            selected = 0;
        }
    }
    m_styles->setCurrentIndex(selected);
    const int data = m_styles->itemData(selected).toInt();
    m_chosen = data < 0 ? m_builtIn.get() : m_styleList->GetAt(data);
    m_filling = false;
}

void CSG_SignDocDlg::InitTexts()
{
    IPDE_App* app = appOf(m_module);
    IReader_RegistryManager* registry = app ? app->GetRegistryManager() : nullptr;
    QString location, reason;
    if (registry) {
        const QString section = QString::fromLatin1(kSignatureSection);
        location = registry->GetProfileString(section, QStringLiteral("Location"), QString());
        const int index = registry->GetProfileInt(section, QStringLiteral("ReasonIndex"), -1);
        // A ReasonIndex of -1 means that the reason was saved as free text under Reason. An index
        // outside the list is ignored, and the first entry set by OnInitDialog stays.
        if (index == -1)
            reason = registry->GetProfileString(section, QStringLiteral("Reason"), QString());
        else if (index >= 0 && index < m_reason->count())
            m_reason->setCurrentIndex(index);
    }
    if (!reason.isEmpty()) {
        const int found = FindPrefix(m_reason, reason);
        if (found >= 0)
            m_reason->setCurrentIndex(found);
        else
            m_reason->setEditText(reason);
    }
    // The text is read back from the box, so the preview gets what is really shown, whether it
    // came from an index, a matching entry or free text.
    reason = m_reason->currentText();
    if (!location.isEmpty())
        m_location->setText(location);
    if (CSG_SignaturePreview* preview = m_preview->GetPreview()) {
        preview->SetReason(&reason, false);
        preview->SetLocation(&location, false);
    }
    const CSG_Certificate* cert = SelectedCertificate();
    // With null output pointers the call only asks whether the certificate has a digital ID file,
    // the case in which OnSign needs a password.
    ShowPasswordRow(cert && FindDigitalIDFile(app, *cert, nullptr, nullptr));
    SetIssuerText(cert);
    // The reason restored above must survive the initial choice of style, hence no reset.
    if (m_mode != kSignDocModeCertifyInvisible && m_chosen)
        chooseStyle(m_chosen, false);
    if (cert)
        m_preview->SetCertificate(cert);
}

int CSG_SignDocDlg::FindPrefix(const QComboBox* box, const QString& text)
{
    // An empty text is a prefix of everything and would return row 0, so both callers in this
    // class test for an empty reason first.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

void CSG_SignDocDlg::ShowPasswordRow(bool show)
{
    m_passwordLabel->setVisible(show);
    m_password->setVisible(show);
    m_issuerLabel->setVisible(show);
    m_issuer->setVisible(show);
    // The password is cleared on every call, so one typed for the previous certificate is not
    // carried over to the next.
    m_password->clear();
}

QString CSG_SignDocDlg::CutIssuerText(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // At 7 pixels a character and a width of 270, a 50-character text needs 350. The first prefix
    // that is too wide has 39 characters (273), so 38 are kept and the dots added. If ten
    // characters are already too wide, ten are kept. A text of ten or fewer never enters the loop
    // and is returned whole.
    for (int i = 10; i < text.size(); ++i)
        if (metrics.horizontalAdvance(text.left(i)) > width)
            return text.left(std::max(i - 1, 10)) + QStringLiteral("...");
    return text;
}

void CSG_SignDocDlg::SetIssuerText(const CSG_Certificate* cert)
{
    const QString issuer = cert ? cert->issuerSimpleName() : QString();
    m_issuer->setText(CutIssuerText(issuer, QFontMetrics(font()), kIssuerWidth));
}

// The style is borrowed from m_builtIn or m_styleList, and its font name and text colour are
// overwritten in place with the field's. A null style only clears the choice and leaves the
// controls as they are.
void CSG_SignDocDlg::chooseStyle(tagSG_SIGSTYLE* style, bool resetReason)
{
    m_chosen = style;
    if (!style)
        return;
    style->nTextColor = m_textColor;
    style->sFontName = m_fontName;
    m_preview->ApplyStyle(*style);
    m_preview->update();
    m_location->setEnabled(style->bShowLocation != 0);
    m_reason->setEnabled(style->bShowReason != 0);
    // An index of -1 empties the editable reason box for a style that shows no reason.
    if (resetReason)
        m_reason->setCurrentIndex(style->bShowReason ? 0 : -1);
}

void CSG_SignDocDlg::OnSignAsChanged(int index)
{
    if (m_filling)
        return;
    const int count = m_signAs->count();
    // The last two rows are commands, found by counting from the end: of four rows, 2 is refresh
    // and 3 is new ID. Refresh goes to row 0 even when FillCertificates has just selected the
    // default signer.
    if (index == count - 2) {
        FillCertificates();
        m_signAs->setCurrentIndex(0);
    } else if (index == count - 1) {
        IGlobalWnd* dialogs = GetGlobalWndInterface(appOf(m_module));
        QString path, password;
        HCERTSTORE added = dialogs ? dialogs->AddDigitalID(this, &path, &password) : nullptr;
        if (added && !added->certificates().empty()) {
            const CSG_Certificate& cert = added->certificates().front();
            // An ID added for encryption only is no signing ID: say why it is not listed.
            const QString refusal = qx::editing::SigningIdRefusal(appOf(m_module), cert);
            // FillCertificates replaces both the rows and m_store, so the new certificate is found
            // again by its serial and not by a pointer or row number.
            const QString serial = GetCertificateSerialText(cert);
            FillCertificates();
            if (refusal.isEmpty()) {
                SelectCertificate(serial);
            } else {
                if (m_module)
                    m_module->MessageBox(refusal, kSigMessageError, QString());
                m_signAs->setCurrentIndex(0);
            }
        }
    }
    // The selection is read again at this point because either command may have replaced the
    // store. The signer is remembered as soon as it is picked, without waiting for Sign; a row
    // with no certificate clears it.
    const CSG_Certificate* cert = SelectedCertificate();
    ShowPasswordRow(cert && FindDigitalIDFile(appOf(m_module), *cert, nullptr, nullptr));
    SetIssuerText(cert);
    if (m_module)
        m_module->SetDefaultSigner(cert ? GetCertificateSerialText(*cert) : QString());
    m_preview->SetCertificate(cert);
}

void CSG_SignDocDlg::OnStyleChanged(int index)
{
    if (m_filling || !m_styleList)
        return;
    // The new style is appended first, so that the style dialog can edit it in place. With two
    // stored styles the command is row 3: the new style is inserted there with data 2 and the
    // command moves to row 4, staying last. On cancel the appended style is removed and the
    // built-in row is selected.
    if (index == m_styles->count() - 1) {
        tagSG_SIGSTYLE* style = m_styleList->AddNewStyle();
        if (RunCreateStyleDialog(this, m_module, *style, *m_styleList)) {
            m_styles->insertItem(index, style->sTitle, m_styleList->GetCount() - 1);
            m_styles->setCurrentIndex(index);
        } else {
            m_styleList->RemoveLastStyle();
            m_styles->setCurrentIndex(0);
        }
    }
    // The data is read after the branch above, which may have changed the current row.
    const int data = m_styles->currentData().toInt();
    chooseStyle(data < 0 ? m_builtIn.get() : m_styleList->GetAt(data), true);
}

void CSG_SignDocDlg::OnInfo()
{
    // Rows without a certificate do nothing.
    if (const CSG_Certificate* cert = SelectedCertificate())
        qx::platform::showCertificate(*cert, this);
}

void CSG_SignDocDlg::SaveReasonLocation()
{
    IPDE_App* app = appOf(m_module);
    IReader_RegistryManager* registry = app ? app->GetRegistryManager() : nullptr;
    if (!registry)
        return;
    const QString section = QString::fromLatin1(kSignatureSection);
    // An empty location or reason is not written, so the value saved earlier remains.
    if (!m_location->text().isEmpty()) {
        const QString location = m_location->text();
        registry->WriteProfileString(section, QStringLiteral("Location"), &location);
    }
    const QString reason = m_reason->currentText();
    if (reason.isEmpty())
        return;
    const int found = FindPrefix(m_reason, reason);
    // FindPrefix also accepts a partial match, so the whole entry is compared before its index is
    // saved. Typing "approved" when row 3 is "Approved" saves index 3; any other text is saved as
    // Reason with index -1. Reason text left over from before does no harm beside an index,
    // because InitTexts reads it only at -1.
    if (found >= 0 && m_reason->itemText(found).compare(reason, Qt::CaseInsensitive) == 0) {
        registry->WriteProfileInt(section, QStringLiteral("ReasonIndex"), found);
    } else {
        registry->WriteProfileString(section, QStringLiteral("Reason"), &reason);
        registry->WriteProfileInt(section, QStringLiteral("ReasonIndex"), -1);
    }
}

// Each early return leaves the dialog open with the profile and the settings untouched, so the
// user can correct the input and try again. Everything that can refuse must stay ahead of
// SaveReasonLocation.
void CSG_SignDocDlg::OnSign()
{
    const CSG_Certificate* cert = SelectedCertificate();
    if (!cert) {
        m_module->MessageBox(dialogText(m_module, kTextNoCertificate), kSigMessageError, QString());
        return;
    }
    IPDE_App* app = appOf(m_module);
    QString idPath, idPassword;
    qx::platform::PrivateKey key;
    if (FindDigitalIDFile(app, *cert, &idPath, &idPassword)) {
        // The digital ID's file is opened with what was typed, and its key signs.
        const QString typed = m_password->text();
        if (typed.isEmpty()) {
            m_module->MessageBox(
                dialogText(m_module, kTextEnterPassword), kSigMessageError, QString());
            return;
        }
        QFile file(idPath);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const auto opened = qx::platform::importPkcs12(bytes, typed);
        // A failed import, a file without a key and a key that does not belong to the chosen
        // certificate all end in the same message.
        if (!opened || opened->key.isNull() || !opened->key.matches(*cert)) {
            m_module->MessageBox(
                dialogText(m_module, kTextWrongPassword), kSigMessageError, QString());
            return;
        }
        key = opened->key;
    } else {
        key = GetCertificatePrivateKey(app, *cert);
    }
    SaveReasonLocation();
    if (m_mode != kSignDocModeCertifyInvisible && m_chosen) {
        // The settings receive their own style object, since m_chosen points into data that is
        // destroyed with the dialog. The image has a single owner and is therefore cloned.
        auto style = std::make_unique<tagSG_SIGSTYLE>();
        style->nTextDirection = m_chosen->nTextDirection;
        style->nIconType = m_chosen->nIconType;
        style->sTitle = m_chosen->sTitle;
        style->bShowDN = m_chosen->bShowDN;
        style->bShowDate = m_chosen->bShowDate;
        style->bShowLabels = m_chosen->bShowLabels;
        style->bShowLocation = m_chosen->bShowLocation;
        style->bShowLogo = m_chosen->bShowLogo;
        style->bShowName = m_chosen->bShowName;
        style->bShowReason = m_chosen->bShowReason;
        style->nTextColor = m_chosen->nTextColor;
        style->nOpacity = m_chosen->nOpacity;
        if (m_chosen->pImage)
            style->pImage = std::make_unique<qx::pdfcore::Bitmap>(*m_chosen->pImage);
        // The location and reason pointers are set only if the style shows them; otherwise the
        // settings keep what they had.
        if (m_chosen->bShowLocation)
            m_settings->location = std::make_unique<QString>(m_location->text());
        if (m_chosen->bShowReason)
            m_settings->reason = std::make_unique<QString>(m_reason->currentText());
        m_settings->style = std::move(style);
        // FillStyles looks up this title the next time the dialog opens.
        if (m_module)
            m_module->SetDefaultSigStyles(m_chosen->sTitle);
    }
    // The certificate is copied out of the store, so the settings do not depend on a pointer into
    // it.
    m_settings->certificate = *cert;
    m_settings->key = key;
    // isHidden reports an explicit hide, as done by ArrangeForMode, and does not depend on whether
    // the dialog itself is on screen.
    m_settings->bLock = !m_lock->isHidden() && m_lock->isChecked() ? 1 : 0;
    // When signing, the level repeats the lock flag, 0 or 1. When certifying, rows 0, 1 and 2 of
    // the actions box give levels 1, 2 and 3.
    m_settings->nLevel =
        m_mode == kSignDocModeSign ? m_settings->bLock : m_actions->currentIndex() + 1;
    // The store is handed over last, because SelectedCertificate returns null once m_store is
    // empty.
    m_settings->store = std::move(m_store);
    accept();
}

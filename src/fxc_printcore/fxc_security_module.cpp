/*
 * Adds the encryption page to the property sheet and stores its choice in the "Security" section
 * of the settings file. RegisterSecurityModule makes the one module, its CreatePages makes the
 * page, and the page builds a password dialog and a certificate dialog inside itself. Changes of
 * PDF version or PDF/A arrive as messages at the page, which adjusts its type combo and passes
 * them on to both dialogs. OK on the frame runs the page's Store, which clears the encryption or
 * calls Save on the chosen dialog. EncryptType is 0, 1 or 2 for none, password or certificate.
 */
#include "fxc_printcore/fxc_security_module.h"

#include "fxc_printcore/fxc_data_exchange.h"
#include "fxc_printcore/fxc_list_helpers.h"
#include "fxc_printcore/fxc_profile.h"
#include "fxc_printcore/fxc_ui_base_module.h"

#include "platform/cert_keys.h"
#include "platform/cert_viewer.h"
#include "platform/prompts.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

namespace qx::fxc {

void InstallButtonHook(QPushButton* button, std::function<bool()> action);

namespace {

using qx::platform::Certificate;

CFXC_SecurityModule*& theSecurityModule()
{
    // Returned by reference so that RegisterSecurityModule can set the pointer and the destructor
    // can clear it.
    static CFXC_SecurityModule* module = nullptr;
    return module;
}

IFXC_DataExchange* securityFile()
{
    // Null without a settings core; the write helpers then do nothing and report nothing.
    IFXC_CoreModule* core = GetCoreModule();
    return core ? core->GetDataExchange(0) : nullptr;
}

void writeInt(const char16_t* key, int value)
{
    if (IFXC_DataExchange* file = securityFile())
        file->WriteInt(u"Security", key, value);
}

void writeString(const char16_t* key, const QString& text)
{
    if (IFXC_DataExchange* file = securityFile()) {
        // The local string keeps the buffer alive for the length of the call.
        const std::u16string wide = text.toStdU16String();
        file->WriteString(u"Security", key, wide.c_str());
    }
}

void removeKeys(std::initializer_list<const char16_t*> keys)
{
    IFXC_DataExchange* file = securityFile();
    // An empty path means there is no file to edit. The keys are removed through the profile
    // functions, where a null text deletes the entry.
    if (!file || !file->GetFilePath()[0])
        return;
    const QString path = QString::fromUtf16(file->GetFilePath());
    for (const char16_t* key : keys)
        WritePrivateProfileStringW(u"Security", key, nullptr, path);
}

CFXC_GeneralPage* generalPage()
{
    // The cast relies on the page with this id being a CFXC_GeneralPage; nothing checks it here.
    return static_cast<CFXC_GeneralPage*>(FindPage(kGeneralPage));
}

int generalVersion()
{
    CFXC_GeneralPage* general = generalPage();
    // Without a general page the version counts as 17, which passes each version test in this
    // code, so nothing is switched off.
    return general ? general->Version() : 17;
}

bool generalPdfA()
{
    CFXC_GeneralPage* general = generalPage();
    return general && general->IsPdfA();
}

void warn(int textId, QWidget* parent)
{
    qx::platform::messageBox(LoadText(textId), LoadText(2216),
        qx::platform::MB_OK | qx::platform::MB_ICONWARNING, parent);
}

QComboBox* comboOf(const CFXC_Dialog* dialog, int id)
{
    return qobject_cast<QComboBox*>(dialog->GetControl(id));
}

QLineEdit* editOf(const CFXC_Dialog* dialog, int id)
{
    return qobject_cast<QLineEdit*>(dialog->GetControl(id));
}

void setEnabled(const CFXC_Dialog* dialog, std::initializer_list<int> ids, bool on)
{
    // An id without a control in this dialog is skipped.
    for (int id : ids)
        if (QWidget* w = dialog->GetControl(id))
            w->setEnabled(on);
}

// Fills the two combos in the order that gives the stored values: the item's index is what gets
// saved, 0 to 2 for printing and 0 to 4 for changes. Reordering the items would change the meaning
// of settings already stored.
void fillPermissionCombos(const CFXC_Dialog* dialog, int printingId, int changesId)
{
    if (QComboBox* printing = comboOf(dialog, printingId)) {
        // Clearing and refilling would otherwise send selection changes that look like the user's.
        const QSignalBlocker block(printing);
        printing->clear();
        for (int id : {2209, 2210, 2211})
            printing->addItem(LoadText(id));
    }
    if (QComboBox* changes = comboOf(dialog, changesId)) {
        const QSignalBlocker block(changes);
        changes->clear();
        for (int id : {2209, 2212, 2213, 2214, 2215})
            changes->addItem(LoadText(id));
    }
}

void setIndex(const CFXC_Dialog* dialog, int id, int index)
{
    if (QComboBox* c = comboOf(dialog, id)) {
        // Signals are blocked so that a value set by code does not come back as a user's choice.
        const QSignalBlocker block(c);
        c->setCurrentIndex(index);
    }
}

int indexOf(const CFXC_Dialog* dialog, int id)
{
    QComboBox* c = comboOf(dialog, id);
    // No selection is index -1 and is read as 0, the first item; a missing combo also gives 0.
    return c ? std::max(0, c->currentIndex()) : 0;
}

// True when a character lies beyond U+00FF: "é" (U+00E9) is accepted, "€" (U+20AC) is not.
bool aboveLatin1(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return true;
    return false;
}

// Places a child dialog in the page, under its combo.
void embed(HWND child, HWND page)
{
    // A page without a layout leaves the child where it is, still parented to the page.
    if (!child || !page)
        return;
    if (QLayout* layout = page->layout())
        layout->addWidget(child);
}

// The user's personal certificates in a chooser; a null certificate when none was chosen.
Certificate chooseCertificate(QWidget* owner)
{
    // If the store cannot be opened, the chooser still appears with an empty list, and the result
    // is a null certificate even after OK.
    std::unique_ptr<qx::platform::CertStore> store =
        qx::platform::openUserStore(QStringLiteral("My"));
    QDialog chooser(owner);
    chooser.setWindowTitle(QStringLiteral("Select Certificate"));
    auto* layout = new QVBoxLayout(&chooser);
    auto* list = new QTreeWidget(&chooser);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Issued to"), QStringLiteral("Issued by"),
        QStringLiteral("Expiration Date")});
    list->setAccessibleName(QStringLiteral("Certificates"));
    if (store)
        for (const Certificate& cert : store->certificates())
            new QTreeWidgetItem(list,
                {cert.simpleName(), cert.issuerSimpleName(),
                    cert.notAfter().toString(QStringLiteral("yyyy-MM-dd"))});
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &chooser);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &chooser, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &chooser, &QDialog::reject);
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, &chooser, &QDialog::accept);
    layout->addWidget(buttons);
    if (chooser.exec() != QDialog::Accepted || !store)
        return {};
    // The list was filled in store order and is not sorted, so the row number is also the index in
    // the store. Sorting the list would break this.
    const int row = list->currentIndex().row();
    return row >= 0 && row < store->count() ? store->at(row) : Certificate();
}

}  // namespace

void ClearEncryption()
{
    // The type is set to 0 and the secrets of both kinds of encryption are removed. This runs when
    // no encryption is stored and when the owning dialog is rejected.
    writeInt(u"EncryptType", 0);
    removeKeys({u"UserPassword", u"OwnerPassword", u"PDFKey"});
}

// ---- Child dialogs ----

HWND CFXC_ChildDialog::CreateChild()
{
    // A second call returns the window that already exists.
    if (m_hWnd)
        return m_hWnd;
    auto* window = new QWidget(m_hParent);
    // The dialog is announced before the first message goes out, so that the message can be
    // matched to it. Afterwards m_hWnd must be the new window; if it is not, creation failed and
    // the window is deleted again.
    SetBeingCreated(this);
    m_ownsWindow = true;
    FirstMessageProc(window, WM_INITDIALOG, 0, 0);
    if (m_hWnd != window) {
        delete window;
        m_ownsWindow = false;
        return nullptr;
    }
    m_ownedWindow = window;
    return window;
}

// ---- Password dialog ----

CFXC_PSWDlg::CFXC_PSWDlg(HINSTANCE instance, HWND parent)
    : CFXC_ChildDialog(instance, parent, 1200)
{}

void CFXC_PSWDlg::EnablePermissionControls(bool on)
{
    setEnabled(this, {1210, 1212, 1214, 1216, 1217, 1218}, on);
    // While 1217 is ticked, 1218 is implied and stays locked; OnClicked keeps the same rule.
    if (on && IsChecked(1217))
        setEnabled(this, {1218}, false);
}

BOOL CFXC_PSWDlg::OnInitDialog()
{
    CFXC_Dialog::OnInitDialog();
    // The combos must be filled before setIndex picks their items. The controls are then loaded
    // from the dialog's fields, which hold the values of the last successful Save.
    fillPermissionCombos(this, 1214, 1216);
    if (QComboBox* printing = comboOf(this, 1214))
        printing->view()->setMinimumHeight(printing->view()->sizeHint().height() + 200);
    for (int id : {1204, 1206, 1210, 1212})
        if (QLineEdit* edit = editOf(this, id)) {
            edit->setEchoMode(QLineEdit::Password);
            // The same limit as the cut to 255 characters in Save.
            edit->setMaxLength(255);
        }
    SetChecked(1202, openRequired);
    SetChecked(1208, permissionRequired);
    SetControlText(1204, openPassword);
    SetControlText(1206, openPassword);
    SetControlText(1210, permissionPassword);
    SetControlText(1212, permissionPassword);
    setIndex(this, 1214, printing);
    setIndex(this, 1216, changes);
    SetChecked(1217, copying);
    SetChecked(1218, textAccess);
    SetChecked(aes ? 1221 : 1222, 1);
    SetChecked(1223, metadataClear);
    setEnabled(this, {1204, 1206}, openRequired);
    if (openRequired)
        if (QWidget* edit = GetControl(1204))
            edit->setFocus();
    EnablePermissionControls(permissionRequired);
    // Below version 16 the choice 1221 is not offered and 1222 is ticked in its place.
    if (generalVersion() < 16) {
        SetChecked(1221, 0);
        setEnabled(this, {1221}, false);
        SetChecked(1222, 1);
    }
    return 1;
}

void CFXC_PSWDlg::Enable(bool enabled)
{
    // The five main controls follow the flag directly, while the password fields and the
    // permission group also need their own tick, 1202 or 1208.
    setEnabled(this, {1202, 1208, 1221, 1222, 1223}, enabled);
    setEnabled(this, {1204, 1206}, enabled && IsChecked(1202));
    EnablePermissionControls(enabled && IsChecked(1208));
    if (generalVersion() < 16)
        setEnabled(this, {1221}, false);
}

void CFXC_PSWDlg::Versioned(int version)
{
    // Up to 13 the whole dialog is off; 14 and 15 allow it with 1222 alone; from 16 both ciphers
    // can be chosen. Going back up to 16 unlocks 1221 but does not tick it again.
    if (version <= 13) {
        Enable(false);
        return;
    }
    Enable(true);
    if (version < 16) {
        SetChecked(1221, 0);
        setEnabled(this, {1221}, false);
        SetChecked(1222, 1);
    }
}

BOOL CFXC_PSWDlg::WindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result)
{
    if (msg == WM_PAGE_PDFA || msg == WM_PAGE_PDFVERSION) {
        // A PDF/A message with 1 switches the dialog off. With another value the version of the
        // general page decides, while a version message brings the version in w.
        if (msg == WM_PAGE_PDFA && w == 1)
            Enable(false);
        else
            Versioned(msg == WM_PAGE_PDFVERSION ? int(w) : generalVersion());
        result = 0;
        return 1;
    }
    return CFXC_Dialog::WindowProc(window, msg, w, l, result);
}

BOOL CFXC_PSWDlg::OnClicked(HWND, int id)
{
    switch (id) {
    case 1202:
        openRequired = IsChecked(1202);
        setEnabled(this, {1204, 1206}, openRequired);
        if (openRequired)
            GetControl(1204)->setFocus();
        return 1;
    case 1208:
        permissionRequired = IsChecked(1208);
        // Switching permissions on starts from the strictest choice, with both combos at their
        // first item and both ticks off. Switching them off shows the most permissive items, index
        // 2 of 0 to 2 and index 4 of 0 to 4.
        if (permissionRequired) {
            SetChecked(1217, 0);
            SetChecked(1218, 0);
            setIndex(this, 1214, 0);
            setIndex(this, 1216, 0);
        } else {
            SetChecked(1217, 1);
            SetChecked(1218, 1);
            setIndex(this, 1214, 2);
            setIndex(this, 1216, 4);
        }
        EnablePermissionControls(permissionRequired);
        if (permissionRequired)
            GetControl(1210)->setFocus();
        return 1;
    case 1217:
        // 1217 and 1218 depend on each other: ticking 1217 also ticks and locks 1218, and ticking
        // 1218 clears 1217.
        if (IsChecked(1217))
            SetChecked(1218, 1);
        setEnabled(this, {1218}, !IsChecked(1217) && IsChecked(1208));
        return 1;
    case 1218:
        if (IsChecked(1218))
            SetChecked(1217, 0);
        return 1;
    default:
        return 0;
    }
}

// Checks the input, then copies it to the fields and writes the settings. A failed check returns
// before a field or the file has changed, so the user can correct the entry and press OK again.
bool CFXC_PSWDlg::Save()
{
    const bool open = IsChecked(1202);
    const bool restrict = IsChecked(1208);
    // Warns, empties the named fields, moves the focus and returns false, so a check can end Save
    // in one statement.
    auto fail = [this](int text, std::initializer_list<int> emptied, int focus) {
        warn(text, m_hWnd);
        for (int id : emptied)
            SetControlText(id, QString());
        if (QWidget* w = GetControl(focus))
            w->setFocus();
        return false;
    };
    if (!open && !restrict) {
        warn(2217, m_hWnd);
        return false;
    }
    QString openText = ControlText(1204).left(255);
    const QString openRepeat = ControlText(1206).left(255);
    QString permText = ControlText(1210).left(255);
    const QString permRepeat = ControlText(1212).left(255);
    // A character beyond U+00FF empties both fields of the pair, as the typed text cannot be used
    // in part.
    if (aboveLatin1(openText) || aboveLatin1(openRepeat))
        return fail(2218, {1204, 1206}, 1204);
    if (aboveLatin1(permText) || aboveLatin1(permRepeat))
        return fail(2218, {1210, 1212}, 1210);
    if (open) {
        if (openText.isEmpty())
            return fail(2219, {1204}, 1204);
        if (openText != openRepeat)
            return fail(2220, {1206}, 1206);
    } else {
        // A password that is not asked for is dropped here, so text still standing in its field is
        // not stored.
        openText.clear();
    }
    if (restrict) {
        if (permText.isEmpty())
            return fail(2221, {}, 1210);
        if (permText != permRepeat)
            return fail(2220, {1212}, 1212);
    } else {
        permText.clear();
    }
    // Both passwords are compared once each has been accepted by itself; equal ones are refused
    // with the fields left filled.
    if (open&& restrict && openText == permText) {
        warn(2222, m_hWnd);
        return false;
    }
    openRequired = open;
    permissionRequired = restrict;
    openPassword = openText;
    permissionPassword = permText;
    metadataClear = IsChecked(1223);
    textAccess = IsChecked(1218);
    copying = IsChecked(1217);
    changes = indexOf(this, 1216);
    printing = indexOf(this, 1214);
    aes = IsChecked(1221);
    writeInt(u"EncryptType", 1);
    writeInt(u"EncryptMetadata", metadataClear);
    writeInt(u"TextAccess", textAccess);
    writeInt(u"CopyContext", copying);
    writeInt(u"ChangeAllow", changes);
    writeInt(u"PrintAllow", printing);
    writeInt(u"Cipher", aes);
    writeInt(u"OpenPurview", openRequired);
    writeInt(u"Permission", permissionRequired);
    // The passwords rest sealed for the user, never in the clear.
    const QString sealedOpen = SealSecret(openPassword);
    const QString sealedPermission = SealSecret(permissionPassword);
    // An empty sealed text means failure only when there was a password to seal. Neither password
    // is written unless both pass.
    if ((!openPassword.isEmpty() && sealedOpen.isEmpty()) ||
        (!permissionPassword.isEmpty() && sealedPermission.isEmpty())) {
        qx::platform::messageBox(
            QStringLiteral("The passwords could not be stored safely for this job."), {},
            qx::platform::MB_OK | qx::platform::MB_ICONERROR, m_hWnd);
        return false;
    }
    writeString(u"UserPassword", sealedOpen);
    writeString(u"OwnerPassword", sealedPermission);
    // The key belongs to certificate encryption and would be left over from an earlier choice.
    // CFXC_CertificateDlg::Save removes the two passwords in the same way.
    removeKeys({u"PDFKey"});
    return true;
}

// ---- Certificate dialog ----

CFXC_CertificateDlg::CFXC_CertificateDlg(HINSTANCE instance, HWND parent)
    : CFXC_ChildDialog(instance, parent, 1100)
{}

CFXC_CertificateDlg::~CFXC_CertificateDlg()
{
    // Overwrites the key bytes before the array is released.
    key.fill('\0');
}

QTreeWidget* CFXC_CertificateDlg::List() const
{
    return qobject_cast<QTreeWidget*>(GetControl(1107));
}

// The recipient behind the selection, or null unless exactly one is selected. The pointer comes
// from the list item's data, where OnInitDialog or AddRecipient put it. Rows are held by
// unique_ptr, so their addresses stay valid when m_rows grows.
CFXC_CertificateDlg::Row* CFXC_CertificateDlg::SelectedRow() const
{
    QTreeWidget* list = List();
    if (!list || ListViewSelectedCount(list) != 1)
        return nullptr;
    // The first selected position counts from 1, with 0 for none, while the item data is indexed
    // from 0.
    return reinterpret_cast<Row*>(ListViewItemData(list, ListViewFirstSelected(list) - 1));
}

BOOL CFXC_CertificateDlg::OnInitDialog()
{
    CFXC_Dialog::OnInitDialog();
    fillPermissionCombos(this, 1112, 1113);
    QTreeWidget* list = List();
    // Columns and the signal connection are set up while the list has fewer than two columns, so a
    // list that already has them is not connected twice.
    if (list && list->columnCount() < 2) {
        const int width = std::max(list->width(), 300);
        ListViewInsertColumn(list, 0, QStringLiteral("Name"), 0, width / 2);
        ListViewInsertColumn(list, 1, QStringLiteral("Email"), 0, width / 2 - 20);
        ListViewSetExtendedStyle(list, 0x20);
        // With the window as context object, the connection ends when the window is destroyed.
        QObject::connect(list, &QTreeWidget::itemSelectionChanged, m_hWnd, [this] {
            if (!m_updating)
                UpdatePermissionControls();
        });
    }
    if (list) {
        // The list is rebuilt from m_rows, which hold the recipients independently of the widget.
        ListViewDeleteAll(list);
        for (const auto& row : m_rows) {
            const int at =
                ListViewInsertItem(list, ListViewItemCount(list), row->cert.simpleName());
            ListViewSetItemText(list, at, 1, QString());
            ListViewSetItemData(list, at, reinterpret_cast<std::uintptr_t>(row.get()));
        }
    }
    UpdatePermissionControls();
    if (m_rows.empty())
        setEnabled(this, {1110, 1111, 1114, 1115, 1112, 1113}, false);
    else
        SetChecked(1114, 0);
    SetChecked(1118, metadataClear);
    Versioned(generalVersion());
    return 1;
}

void CFXC_CertificateDlg::Versioned(int version)
{
    // Below 15 the dialog is off, 15 allows 1117 alone, and from 16 on 1116 is ticked by default.
    // Each call from 16 upward sets this again, replacing an earlier choice of 1117.
    if (version < 15) {
        Enable(false);
        return;
    }
    Enable(true);
    if (version == 15) {
        SetChecked(1116, 0);
        setEnabled(this, {1116}, false);
        SetChecked(1117, 1);
    } else {
        SetChecked(1116, 1);
        SetChecked(1117, 0);
    }
}

void CFXC_CertificateDlg::Enable(bool enabled)
{
    // Remembered because UpdatePermissionControls also runs on selection changes and must not
    // unlock controls that the version or PDF/A has switched off.
    m_enabled = enabled;
    setEnabled(this, {1108, 1109, 1116, 1117, 1118}, enabled);
    QTreeWidget* list = List();
    if (list && ListViewItemCount(list) > 0)
        UpdatePermissionControls();
    else
        setEnabled(this, {1110, 1111, 1112, 1113, 1114, 1115}, false);
}

void CFXC_CertificateDlg::UpdatePermissionControls()
{
    QTreeWidget* list = List();
    if (!list)
        return;
    const int selected = ListViewSelectedCount(list);
    // Several recipients can be removed together, but details and permissions belong to one, so
    // those need exactly one selected.
    setEnabled(this, {1110}, m_enabled && selected > 0);
    setEnabled(this, {1111, 1112, 1113, 1114, 1115}, m_enabled && selected == 1);
    // While this is set, OnSelChange ignores the combos, so showing a recipient's choices does not
    // write them back.
    m_updating = true;
    if (Row* row = SelectedRow()) {
        setIndex(this, 1112, row->choices.printing);
        setIndex(this, 1113, row->choices.changes);
        SetChecked(1114, row->choices.copying);
        SetChecked(1115, row->choices.textAccess);
        if (row->choices.copying)
            setEnabled(this, {1115}, false);
    } else {
        // With none or several selected the controls show full permission. This is display alone
        // and changes no recipient.
        SetChecked(1114, 1);
        SetChecked(1115, 1);
        setIndex(this, 1112, 2);
        setIndex(this, 1113, 4);
    }
    m_updating = false;
}

void CFXC_CertificateDlg::SelectFirstWhenNone()
{
    QTreeWidget* list = List();
    if (!list)
        return;
    list->setFocus();
    if (ListViewItemCount(list) > 0 && ListViewSelectedCount(list) == 0) {
        list->setCurrentItem(list->topLevelItem(0));
        list->topLevelItem(0)->setSelected(true);
    }
    UpdatePermissionControls();
}

// Adds a certificate to the store and to the rows, which must hold the same set: Save takes the
// recipients from the store and looks their permissions up in the rows. Null and duplicate
// certificates are refused with a warning.
bool CFXC_CertificateDlg::AddRecipient(const Certificate& cert)
{
    if (cert.isNull()) {
        warn(2224, m_hWnd);
        return false;
    }
    if (m_store.contains(cert)) {
        warn(2223, m_hWnd);
        return false;
    }
    m_store.add(cert, qx::platform::AddMode::AddNew);
    auto row = std::make_unique<Row>();
    row->cert = cert;
    if (QTreeWidget* list = List()) {
        QString email;
        // The address comes from the subject; with several entries the last one is shown, with
        // none the column stays empty.
        for (const auto& [name, value] : cert.subjectEntries())
            if (name == QStringLiteral("E") || name == QStringLiteral("emailAddress"))
                email = value;
        const int at =
            ListViewInsertItem(list, ListViewItemCount(list), cert.simpleName().left(255));
        ListViewSetItemText(list, at, 1, email.left(255));
        // The pointer remains right after the move into m_rows below, since moving a unique_ptr
        // does not move the row itself.
        ListViewSetItemData(list, at, reinterpret_cast<std::uintptr_t>(row.get()));
    }
    m_rows.push_back(std::move(row));
    return true;
}

void CFXC_CertificateDlg::Import()
{
    const Certificate chosen = chooseCertificate(m_hWnd);
    // A null certificate means the chooser was cancelled, so it is not passed on to AddRecipient,
    // which would warn.
    if (!chosen.isNull()) {
        if (m_store.contains(chosen))
            warn(2223, m_hWnd);
        else
            AddRecipient(chosen);
    }
    SelectFirstWhenNone();
}

void CFXC_CertificateDlg::Browse()
{
    char16_t path[520] = {};
    if (ChooseFile(true, QStringLiteral("PKCS12 Certificate file(*.cer)|*.cer||"), path, QString(),
            QString())) {
        QFile file(QString::fromUtf16(path));
        QByteArray data;
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
        // The file may hold DER or PEM whatever its name says; DER is tried first. If both give
        // null, AddRecipient shows the warning.
        Certificate cert = Certificate::fromDer(data);
        if (cert.isNull())
            cert = Certificate::fromPem(data);
        AddRecipient(cert);
    }
    SelectFirstWhenNone();
}

void CFXC_CertificateDlg::Remove()
{
    QTreeWidget* list = List();
    if (!list)
        return;
    // Deleting items changes the selection; the flag keeps the selection handler from running
    // halfway through.
    m_updating = true;
    // Runs from the end so that deleting an item does not shift the ones still to be visited.
    for (int i = ListViewItemCount(list) - 1; i >= 0; --i) {
        if (!(ListViewItemState(list, i) & 2))
            continue;
        // The row pointer must be read before its list item goes.
        auto* row = reinterpret_cast<Row*>(ListViewItemData(list, i));
        ListViewDeleteItem(list, i);
        for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
            if (it->get() == row) {
                // The store entry is removed first, because erasing the row destroys the
                // certificate that is passed here.
                m_store.remove(row->cert);
                m_rows.erase(it);
                break;
            }
    }
    m_updating = false;
    // Moves the selection to the first remaining recipient, so the permission controls have
    // someone to show.
    if (ListViewItemCount(list) > 0 && ListViewSelectedCount(list) == 0) {
        list->setCurrentItem(list->topLevelItem(0));
        list->topLevelItem(0)->setSelected(true);
    }
    UpdatePermissionControls();
    if (m_rows.empty())
        setEnabled(this, {1110, 1111, 1112, 1113, 1114, 1115}, false);
}

void CFXC_CertificateDlg::Details()
{
    QTreeWidget* list = List();
    const int first = list ? ListViewFirstSelected(list) : 0;
    if (!first)
        return;
    const Row* row = reinterpret_cast<Row*>(ListViewItemData(list, first - 1));
    qx::platform::showCertificate(row->cert, m_hWnd);
}

BOOL CFXC_CertificateDlg::OnClicked(HWND, int id)
{
    // Null with none or several selected; the ticks then change on screen without being stored for
    // a recipient.
    Row* row = SelectedRow();
    switch (id) {
    case 1108:
        Import();
        return 1;
    case 1109:
        Browse();
        return 1;
    case 1110:
        Remove();
        return 1;
    case 1111:
        Details();
        return 1;
    case 1114:
        if (row)
            row->choices.copying = IsChecked(1114) ? 1 : 0;
        // Ticking 1114 includes 1115, on screen and in the row; unticking it unlocks 1115 again if
        // the dialog is on and one recipient is selected.
        if (IsChecked(1114)) {
            SetChecked(1115, 1);
            setEnabled(this, {1115}, false);
            if (row)
                row->choices.textAccess = 1;
        } else {
            setEnabled(this, {1115}, m_enabled && row);
        }
        return 1;
    case 1115:
        if (row)
            row->choices.textAccess = IsChecked(1115) ? 1 : 0;
        if (IsChecked(1115)) {
            SetChecked(1114, 0);
            if (row)
                row->choices.copying = 0;
        }
        return 1;
    default:
        return 0;
    }
}

BOOL CFXC_CertificateDlg::OnSelChange(HWND, int id)
{
    Row* row = SelectedRow();
    // Ignores changes made by UpdatePermissionControls and those with no single recipient to take
    // them.
    if (m_updating || !row)
        return 0;
    if (id == 1112)
        row->choices.printing = std::uint8_t(indexOf(this, 1112));
    else if (id == 1113)
        row->choices.changes = std::uint8_t(indexOf(this, 1113));
    else
        return 0;
    return 1;
}

BOOL CFXC_CertificateDlg::WindowProc(
    HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result)
{
    if (msg == WM_PAGE_PDFA || msg == WM_PAGE_PDFVERSION) {
        if (msg == WM_PAGE_PDFA && w == 1)
            Enable(false);
        else
            Versioned(msg == WM_PAGE_PDFVERSION ? int(w) : generalVersion());
        result = 0;
        return 1;
    }
    return CFXC_Dialog::WindowProc(window, msg, w, l, result);
}

// Builds one envelope for each group of recipients with equal permissions and stores the
// envelopes, their sizes and the key derived from them. Nothing is written to the file until at
// least one envelope has been made and the settings file is known to exist.
bool CFXC_CertificateDlg::Save()
{
    aes = IsChecked(1116);
    metadataClear = IsChecked(1118);
    if (m_store.count() == 0) {
        warn(2225, m_hWnd);
        key.fill('\0');
        return false;
    }
    std::vector<std::int32_t> values;
    // values follows the order of the store, so one index serves both this list and m_store.at
    // below. The preset -4 stays for a certificate without a matching row.
    for (const Certificate& cert : m_store.certificates()) {
        std::int32_t value = -4;
        for (const auto& row : m_rows)
            if (row->cert == cert)
                value = qx::platform::recipientPermissionValue(row->choices);
        values.push_back(value);
    }
    // One seed goes into the envelopes and into the key digest, so a recipient who opens an
    // envelope can derive the same key. Fewer than 20 bytes end the save.
    const QByteArray seed = qx::platform::randomBytes(20);
    if (seed.size() != 20)
        return false;
    std::vector<QByteArray> envelopes;
    bool any = false;
    for (const std::vector<int>& group : qx::platform::groupByPermission(values)) {
        std::vector<Certificate> recipients;
        for (int i : group)
            recipients.push_back(m_store.at(i));
        envelopes.push_back(qx::platform::makeEnvelope(
            qx::platform::envelopeContent(seed, values[std::size_t(group.front())]), recipients));
        any = any || !envelopes.back().isEmpty();
    }
    if (!any)
        return false;
    IFXC_DataExchange* file = securityFile();
    if (!file)
        return false;
    QByteArray all;
    // The envelopes are stored end to end, and this list tells where to divide them. Envelopes of
    // 300 and 280 bytes give 580 bytes of data and 8 bytes of sizes, four for each, in the
    // machine's byte order.
    QByteArray sizes;
    for (const QByteArray& envelope : envelopes) {
        all += envelope;
        const auto size = std::uint32_t(envelope.size());
        sizes.append(reinterpret_cast<const char*>(&size), 4);
    }
    writeInt(u"EncryptType", 2);
    file->WriteStruct(u"Security", u"Envolopes", all.constData(), FX_DWORD(all.size()));
    writeInt(u"EnvolopCount", int(envelopes.size()));
    file->WriteStruct(u"Security", u"EnvolopesSize", sizes.constData(), FX_DWORD(sizes.size()));
    // The key entry is a fixed 256 bytes: the digest at the front and zeros after it, so the
    // digest must not be longer than that.
    key = QByteArray(256, '\0');
    // metadataClear is part of the digest, so the EncryptMetadata value written below must be the
    // same one.
    const QByteArray digest = qx::platform::documentKeyDigest(seed, envelopes, metadataClear);
    std::memcpy(key.data(), digest.constData(), std::size_t(digest.size()));
    writeInt(u"EncryptMetadata", metadataClear);
    writeInt(u"Cipher", aes);
    file->WriteStruct(u"Security", u"PDFKey", key.constData(), 256);
    removeKeys({u"UserPassword", u"OwnerPassword"});
    return true;
}

// ---- Security page ----

CFXC_SecurityPage::CFXC_SecurityPage(HINSTANCE instance)
    : CFXC_PropertyPageOf(instance, nullptr, 1300)
{}

CFXC_SecurityPage::~CFXC_SecurityPage() = default;

void CFXC_SecurityPage::OnDestroy()
{
    CFXC_PropertyPage::OnDestroy();
}

// Shows the certificate dialog for 2 and the password dialog otherwise. For 0 the password dialog
// stays visible but greyed out.
void CFXC_SecurityPage::ShowChild(int selection)
{
    HWND passwords = m_passwords ? m_passwords->GetHWnd() : nullptr;
    HWND certificates = m_certificates ? m_certificates->GetHWnd() : nullptr;
    if (selection == 2) {
        if (passwords)
            passwords->hide();
        if (certificates)
            certificates->show();
        return;
    }
    if (certificates)
        certificates->hide();
    if (passwords)
        passwords->show();
    if (m_passwords)
        m_passwords->Enable(selection == 1);
}

BOOL CFXC_SecurityPage::OnInitDialog()
{
    CFXC_PropertyPage::OnInitDialog();
    QWidget* frame = m_hWnd->window();
    // The page can be set up again in the same frame; the property on the frame keeps the hook
    // from being installed twice.
    if (frame && frame != m_hWnd && !frame->property("fxcSecurityHooked").toBool()) {
        frame->setProperty("fxcSecurityHooked", true);
        InstallButtonHook(FrameButton(m_hWnd, QStringLiteral("OK")), [] {
            // The module and page are looked up at the click instead of being captured, since they
            // may be gone by then. With no page window there is nothing to store and the hook
            // returns true.
            CFXC_SecurityModule* module = SecurityModule();
            return !module || !module->Page() || !module->Page()->GetHWnd() ||
                module->Page()->Store();
        });
        if (QWidget* owner = frame->parentWidget();
            owner && !owner->property("fxcOwnerHooked").toBool()) {
            owner->setProperty("fxcOwnerHooked", true);
            // The owner cancelled or closed: no encryption for a job that is not printed.
            if (auto* dialog = qobject_cast<QDialog*>(owner->window()))
                QObject::connect(dialog, &QDialog::rejected, dialog, [] { ClearEncryption(); });
        }
    }
    if (QComboBox* types = comboOf(this, 1302)) {
        const QSignalBlocker block(types);
        types->clear();
        // The item order is the encryption type: index 0, 1 and 2 are what Store switches on.
        for (int id : {2206, 2207, 2208})
            types->addItem(LoadText(id));
        // The type can be chosen from version 14 on and not for PDF/A; without a general page the
        // combo is left as it is.
        if (generalPage())
            types->setEnabled(!generalPdfA() && generalVersion() >= 14);
    }
    m_certificates = std::make_unique<CFXC_CertificateDlg>(m_hInstance, m_hWnd);
    embed(m_certificates->CreateChild(), m_hWnd);
    m_passwords = std::make_unique<CFXC_PSWDlg>(m_hInstance, m_hWnd);
    embed(m_passwords->CreateChild(), m_hWnd);
    // The page starts with no encryption, whatever the file holds from before.
    setIndex(this, 1302, 0);
    encryptType = 0;
    ShowChild(0);
    // Added after both dialogs so that it takes the spare height below them.
    if (QLayout* layout = m_hWnd->layout())
        layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    return 1;
}

BOOL CFXC_SecurityPage::OnSelChange(HWND, int id)
{
    if (id != 1302)
        return 0;
    ShowChild(indexOf(this, 1302));
    return 1;
}

BOOL CFXC_SecurityPage::WindowProc(
    HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result)
{
    if (msg != WM_PAGE_PDFA && msg != WM_PAGE_PDFVERSION)
        return CFXC_PropertyPage::WindowProc(window, msg, w, l, result);
    QComboBox* types = comboOf(this, 1302);
    if (types && msg == WM_PAGE_PDFA) {
        types->setEnabled(w == 0 && generalVersion() >= 14);
    } else if (types && !generalPdfA()) {
        // Version 14 offers passwords but not certificates, so a selected certificate type falls
        // back to none. Below 14 the type goes to none and the combo is locked.
        const int version = int(w);
        if (version >= 14) {
            types->setEnabled(true);
            if (version == 14 && types->currentIndex() == 2)
                types->setCurrentIndex(0);
        } else {
            types->setCurrentIndex(0);
            types->setEnabled(false);
        }
    }
    if (m_certificates && m_certificates->GetHWnd())
        SendMessageW(m_certificates->GetHWnd(), msg, w, l);
    if (m_passwords && m_passwords->GetHWnd())
        SendMessageW(m_passwords->GetHWnd(), msg, w, l);
    // The password dialog may just have enabled itself on the forwarded message. Showing the
    // current type again switches it off when no encryption is selected.
    if (types && types->currentIndex() == 0)
        ShowChild(0);
    else if (types)
        ShowChild(types->currentIndex());
    result = 0;
    return 1;
}

bool CFXC_SecurityPage::Store()
{
    // PDF/A overrides the combo: the job is stored without encryption even if a type is still
    // selected.
    int type = generalPdfA() ? 0 : indexOf(this, 1302);
    switch (type) {
    case 0:
        encryptType = 0;
        ClearEncryption();
        return true;
    case 1:
        // The type is noted before Save runs, and a false result from Save is returned to the OK
        // hook.
        encryptType = 1;
        return m_passwords && m_passwords->Save();
    case 2:
        encryptType = 2;
        return m_certificates && m_certificates->Save();
    default:
        encryptType = 0;
        return false;
    }
}

// ---- The module ----

CFXC_SecurityModule::CFXC_SecurityModule(HINSTANCE instance)
    : m_instance(instance)
{}

CFXC_SecurityModule::~CFXC_SecurityModule()
{
    // Clears the shared pointer so that SecurityModule gives null and a later registration makes a
    // new module.
    if (theSecurityModule() == this)
        theSecurityModule() = nullptr;
}

BOOL CFXC_SecurityModule::CreatePages(void*)
{
    IFXC_CoreModule* core = GetCoreModule();
    if (!core)
        return 0;
    // The module owns the page and the sheet gets a bare pointer, so the module must not be
    // released while the sheet still uses its pages.
    m_page = std::make_unique<CFXC_SecurityPage>(m_instance);
    core->GetPropertySheet()->AddPage(m_page.get());
    return 1;
}

BOOL CFXC_SecurityModule::IsEnabled()
{
    // Answers from the settings file, not from the page, so a choice counts once it has been
    // stored. Without a file or entry the type stays 0.
    int type = 0;
    if (IFXC_DataExchange* file = securityFile())
        file->ReadInt(u"Security", u"EncryptType", type, 0);
    return type != 0 ? 1 : 0;
}

void CFXC_SecurityModule::Release()
{
    // The module must come from new, as in RegisterSecurityModule, and must not be used after this
    // call.
    delete this;
}

IFXC_PluginModule* RegisterSecurityModule(HINSTANCE instance)
{
    // Later calls return the existing module and ignore their instance; the dialog templates are
    // added along with the first one.
    if (!theSecurityModule()) {
        if (CFXC_Resources* resources = CFXC_Resources::Of(instance))
            AddSecurityTemplates(*resources);
        theSecurityModule() = new CFXC_SecurityModule(instance);
    }
    return theSecurityModule();
}

CFXC_SecurityModule* SecurityModule()
{
    return theSecurityModule();
}

}  // namespace qx::fxc

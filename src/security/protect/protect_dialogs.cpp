/*
 * Builds three Qt dialogs: a prompt for a permission password, the password protection settings,
 * and a save hint with a check box. The settings dialog works on plain fields: the caller fills
 * them, exec() loads them into the widgets through start(), and accept() writes them back and
 * checks the passwords. A password that is already stored is shown as a placeholder of six U+00FF
 * characters, which the getters and checks treat as "kept" and not as a new password.
 * m_initialising separates text the dialog sets itself from user edits, which raise the changed
 * flags.
 */
#include "security/protect/protect_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include "editing/cmdlg_edits.h"
#include "host/app.h"
#include "pdfcore/security.h"
#include "platform/prompts.h"
#include "security/protect/protect_crypt.h"
#include "ui/ui_manager.h"

namespace {

// As 32 bits this is 0xFFFFF0C0: the permission bits 0x4, 0x8, 0x10, 0x20, 0x100, 0x200, 0x400 and
// 0x800 are clear and the other high bits are set. accept() starts from it and ORs in what the
// user grants.
constexpr int32_t kRestrictedBase = -3904;

// Shows nothing when there is no application or UI manager, so a caller must refuse the input
// itself and not count on the message having been seen.
void warn(IPDE_App* app, QWidget* owner, int id)
{
    if (IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr)
        ui->MessageBox(SecurityText(app, id), qx::platform::MB_OK | qx::platform::MB_ICONWARNING,
            QString(), nullptr, 0, owner);
}

// The numeric id becomes the object name, by which findChild can find the widget. Returning the
// widget with its own type lets a call stand inside an initializer or an addWidget() call.
template <class W> W* named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// Empties the field as a user edit would, so that it no longer stands for a stored password.
void emptyEdit(CPDE_CMDlg_PasswordEdit* edit)
{
    // The space gives del() something to remove even when the field was already empty. Each text
    // change emits textChanged, so in the settings dialog this also marks the password as changed
    // unless m_initialising is set.
    edit->setText(QStringLiteral(" "));
    edit->selectAll();
    edit->del();
    edit->SetPassword(QString());
}

}  // namespace

// ---- Permission password prompt ----

CPDE_ProtectorPasswordDlg::CPDE_ProtectorPasswordDlg(IPDE_App* app, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_edit(named(new CPDE_CMDlg_PasswordEdit(this), 1003))
{
    setWindowTitle(QStringLiteral("Password"));
    setObjectName(QStringLiteral("1002"));
    m_edit->SetApp(app);
    m_edit->setMaxLength(100);
    auto* icon = named(new QLabel(this), 1006);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1);
    grid->addWidget(named(new QLabel(QStringLiteral("Current document is protected, Please enter a "
                                                    "Permission Password."),
                              this),
                        1007),
        0, 1, 1, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("Password:"), this), 1008), 1, 1);
    grid->addWidget(m_edit, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept() is virtual in QDialog, so this connection reaches the override below, which
    // collects the password first.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 2, 0, 1, 3);
}

// Clears both the collected password and the field. accept() is what fills m_password, so without
// this a cancelled second prompt would still hold the earlier answer.
void CPDE_ProtectorPasswordDlg::ClearPassword()
{
    m_password.clear();
    emptyEdit(m_edit);
}

void CPDE_ProtectorPasswordDlg::accept()
{
    m_edit->GetPassword(m_password);
    m_password = m_password.left(100);
    QDialog::accept();
}

// ---- Password protection settings ----

CPDE_ProtectorPasswordEncryptDlg::CPDE_ProtectorPasswordEncryptDlg(IPDE_App* app, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_placeholder(6, QChar(0xFF))
{
    setObjectName(QStringLiteral("1040"));
    setWindowTitle(QStringLiteral("Password Protection"));
    const auto edit = [this, app](int id) {
        auto* e = named(new CPDE_CMDlg_PasswordEdit(this), id);
        e->SetApp(app);
        return e;
    };
    m_permission = edit(1048);
    m_permissionConfirm = edit(1050);
    m_open = edit(1044);
    m_openConfirm = edit(1046);
    // The check boxes, combo boxes and radio buttons are created without a parent; adding them to
    // the group box layouts below gives them one, and with it their owner.
    m_openBox =
        named(new QCheckBox(QStringLiteral("Require a password to &open the document")), 1042);
    m_permissionBox = named(new QCheckBox(QStringLiteral("A password will be required in order to "
                                                         "change these permission settings.")),
        2783);
    m_printing = named(new QComboBox, 1064);
    m_changes = named(new QComboBox, 1066);
    m_copyBox = named(
        new QCheckBox(QStringLiteral("Enable copying of text, images, and other content")), 1067);
    m_readerBox =
        named(new QCheckBox(QStringLiteral(
                  "Enable text access for screen reader devices for the visually impaired")),
            1068);
    m_rc4 = named(new QRadioButton(QStringLiteral("RC4(128bit)")), 2804);
    m_aes128 = named(new QRadioButton(QStringLiteral("AES(128bit)")), 2805);
    m_aes256 = named(new QRadioButton(QStringLiteral("AES(256bit)")), 2806);
    m_metadataBox = named(new QCheckBox(QStringLiteral("Don't encrypt &metadata")), 1033);
    m_policyBox = named(new QCheckBox(QStringLiteral("&Save the settings as a new policy")), 1034);
    m_openNote = named(new QLabel, 1061);

    auto* top = new QVBoxLayout(this);
    auto* openGroup = named(new QGroupBox(QStringLiteral("Document Open")), 1041);
    auto* og = new QGridLayout(openGroup);
    og->addWidget(m_openBox, 0, 0, 1, 2);
    og->addWidget(named(new QLabel(QStringLiteral("Document open password:")), 1043), 1, 0);
    og->addWidget(m_open, 1, 1);
    og->addWidget(named(new QLabel(QStringLiteral("Password &Confirm:")), 1045), 2, 0);
    og->addWidget(m_openConfirm, 2, 1);
    og->addWidget(m_openNote, 3, 0, 1, 2);
    top->addWidget(openGroup);
    auto* permGroup = named(new QGroupBox(QStringLiteral("Permissions")), 1062);
    auto* pg = new QGridLayout(permGroup);
    pg->addWidget(m_permissionBox, 0, 0, 1, 2);
    pg->addWidget(named(new QLabel(QStringLiteral("Printing Allowed:")), 2868), 1, 0);
    pg->addWidget(m_printing, 1, 1);
    pg->addWidget(named(new QLabel(QStringLiteral("Changes Allowed:")), 2869), 2, 0);
    pg->addWidget(m_changes, 2, 1);
    pg->addWidget(m_copyBox, 3, 0, 1, 2);
    pg->addWidget(m_readerBox, 4, 0, 1, 2);
    pg->addWidget(named(new QLabel(QStringLiteral("Change Permission Password:")), 1047), 5, 0);
    pg->addWidget(m_permission, 5, 1);
    pg->addWidget(named(new QLabel(QStringLiteral("Password Con&firm:")), 1049), 6, 0);
    pg->addWidget(m_permissionConfirm, 6, 1);
    top->addWidget(permGroup);
    auto* encGroup = named(new QGroupBox(QStringLiteral("Encrypt Settings")), 1051);
    auto* eg = new QGridLayout(encGroup);
    eg->addWidget(named(new QLabel(QStringLiteral("&Encryption Algorithm:")), 1052), 0, 0);
    // The three radio buttons exclude each other because they end up with the same parent,
    // encGroup. Moved into separate containers, they could be checked together.
    eg->addWidget(m_rc4, 0, 1);
    eg->addWidget(m_aes128, 0, 2);
    eg->addWidget(m_aes256, 0, 3);
    eg->addWidget(m_metadataBox, 1, 0, 1, 4);
    top->addWidget(encGroup);
    top->addWidget(m_policyBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPDE_ProtectorPasswordEncryptDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);

    // clicked is emitted for user clicks but not for setChecked(), so start() can load the boxes
    // and radio buttons without running these handlers, which may empty password fields.
    connect(m_openBox, &QCheckBox::clicked, this, [this] { onOpenBox(); });
    connect(m_permissionBox, &QCheckBox::clicked, this, [this] { onPermissionBox(); });
    for (CPDE_CMDlg_PasswordEdit* e : {m_open, m_openConfirm})
        connect(e, &QLineEdit::textChanged, this, [this] {
            // Only edits outside the dialog's own loading count as a change. The OK button is
            // refreshed in both cases, because emptied or filled fields affect it either way.
            if (!m_initialising)
                openPasswordChanged = 1;
            updateOkButton();
        });
    for (CPDE_CMDlg_PasswordEdit* e : {m_permission, m_permissionConfirm})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_initialising)
                permissionPasswordChanged = 1;
            updateOkButton();
        });
    connect(m_rc4, &QRadioButton::clicked, this, [this] { onAlgorithm(1, 16, m_aes128); });
    connect(m_aes128, &QRadioButton::clicked, this, [this] { onAlgorithm(2, 16, m_rc4); });
    connect(m_aes256, &QRadioButton::clicked, this, [this] { onAlgorithm(2, 32, nullptr); });
    connect(m_metadataBox, &QCheckBox::clicked, this, [this] {
        scope = m_metadataBox->isChecked() ? 1 : 0;
        m_aes128->setEnabled(true);
        m_permissionBox->setEnabled(true);
    });
}

QString CPDE_ProtectorPasswordEncryptDlg::text(int id) const
{
    return SecurityText(m_app, id);
}

// Fills both open password fields without raising openPasswordChanged. The earlier flag value is
// restored instead of set to false, because start() calls this while it is still initialising and
// its own guard must stay up.
void CPDE_ProtectorPasswordEncryptDlg::SetOpenPasswordPlaceholder(const QString& password)
{
    const bool was = m_initialising;
    m_initialising = true;
    m_open->SetPassword(password);
    m_openConfirm->SetPassword(password);
    m_initialising = was;
}

void CPDE_ProtectorPasswordEncryptDlg::SetPermissionPasswordPlaceholder(const QString& password)
{
    const bool was = m_initialising;
    m_initialising = true;
    m_permission->SetPassword(password);
    m_permissionConfirm->SetPassword(password);
    m_initialising = was;
}

QString CPDE_ProtectorPasswordEncryptDlg::value(CPDE_CMDlg_PasswordEdit* edit) const
{
    QString out;
    return edit->GetPassword(out);
}

// Empty both when no open password is required and when the stored one is kept. A caller tells the
// cases apart by openPasswordRequired: 1 with an empty result means the field still held the
// placeholder or nothing.
QString CPDE_ProtectorPasswordEncryptDlg::GetOpenPassword() const
{
    const QString v = value(m_open);
    return openPasswordRequired && v != m_placeholder ? v : QString();
}

QString CPDE_ProtectorPasswordEncryptDlg::GetPermissionPassword() const
{
    const QString v = value(m_permission);
    return permissionPasswordRequired && v != m_placeholder ? v : QString();
}

// True only when both fields still stand for the stored password. Typing into just one of the pair
// makes it false, so a half-entered new password is not discarded by the callers.
bool CPDE_ProtectorPasswordEncryptDlg::holdsPlaceholder(
    CPDE_CMDlg_PasswordEdit* a, CPDE_CMDlg_PasswordEdit* b) const
{
    // Shown as the placeholder: an existing password the user has not replaced.
    const auto shows = [this](CPDE_CMDlg_PasswordEdit* e) {
        return e->text() == m_placeholder || value(e) == m_placeholder;
    };
    return shows(a) && shows(b);
}

void CPDE_ProtectorPasswordEncryptDlg::empty(CPDE_CMDlg_PasswordEdit* a, CPDE_CMDlg_PasswordEdit* b)
{
    emptyEdit(a);
    emptyEdit(b);
}

// Loads the fields into the widgets before each run, so the caller must set cipher, keyBytes,
// permissions and the required flags first. show() or open() alone would not call start() and
// would leave the combo boxes empty.
int CPDE_ProtectorPasswordEncryptDlg::exec()
{
    start();
    return QDialog::exec();
}

void CPDE_ProtectorPasswordEncryptDlg::start()
{
    // Stays set until the password fields and boxes are loaded, so that their textChanged signals
    // do not report a user change. The combo boxes are filled after it drops, as no handler here
    // listens to them.
    m_initialising = true;
    m_policyBox->setVisible(m_showPolicyBox != 0);
    for (CPDE_CMDlg_PasswordEdit* e : {m_permission, m_permissionConfirm, m_open, m_openConfirm}) {
        e->SetPlaceholderText(m_placeholder);
        e->setMaxLength(32);
    }
    // With AES-256, a required password whose field is empty is shown as the placeholder. A value
    // set before exec() is left alone.
    if (cipher == 2 && keyBytes == 32) {
        if (openPasswordRequired == 1 && value(m_open).isEmpty())
            SetOpenPasswordPlaceholder(m_placeholder);
        if (permissionPasswordRequired == 1 && value(m_permission).isEmpty())
            SetPermissionPasswordPlaceholder(m_placeholder);
    }
    // cipher 1 is RC4 and cipher 2 is AES; for AES the key length decides between the 128-bit and
    // the 256-bit button.
    if (cipher == 2 && keyBytes == 32)
        m_aes256->setChecked(true);
    else if (cipher == 1)
        m_rc4->setChecked(true);
    else
        m_aes128->setChecked(true);
    m_openBox->setChecked(openPasswordRequired == 1);
    m_permissionBox->setChecked(permissionPasswordRequired == 1);
    m_policyBox->setChecked(saveAsPolicy != 0);
    for (QWidget* w : std::initializer_list<QWidget*> {m_permissionBox, m_rc4, m_aes128, m_aes256})
        w->setToolTip(text(6606));
    m_metadataBox->setChecked(scope == 1);
    m_openNote->setText(text(m_openBox->isChecked() ? 19865 : 19866));
    m_initialising = false;

    // Clearing first keeps a second exec() from adding the items twice.
    m_printing->clear();
    m_printing->addItem(text(19858), 0);
    m_printing->addItem(text(19859), 1);
    m_printing->addItem(text(19860), 2);
    m_changes->clear();
    // The item data are the codes that the switch in accept() turns into permission bits; they are
    // not the bits themselves. Code 4, for example, stands for 0x400.
    m_changes->addItem(text(19858), 0);
    m_changes->addItem(text(19861), 4);
    m_changes->addItem(text(19862), 16);
    m_changes->addItem(text(19863), 32);
    m_changes->addItem(text(19864), 8);
    const auto p = static_cast<uint32_t>(permissions);
    // The index can be used directly because the three printing items have data 0, 1 and 2 in that
    // order. 0x800 is tested first, since the highest choice is stored as 0x804 and would also
    // match 0x4.
    m_printing->setCurrentIndex((p & 0x800u) ? 2 : (p & 0x4u) ? 1 : 0);
    // The first match wins, from the widest bit down. With -4 every permission bit is set, so
    // 0x400 selects code 4; 0x120 gives 32, 0x100 alone gives 16, and 0x28 needs both of its bits
    // to give 8.
    int change = 0;
    if (p & 0x400u)
        change = 4;
    else if (p & 0x100u)
        change = (p & 0x20u) ? 32 : 16;
    else if ((p & 0x28u) == 0x28u)
        change = 8;
    m_changes->setCurrentIndex(m_changes->findData(change));
    // Copying needs both 0x10 and 0x200, while the screen reader box needs only 0x200. Permissions
    // that allow copying therefore show both boxes checked.
    m_copyBox->setChecked((p & 0x210u) == 0x210u);
    m_readerBox->setChecked((p & 0x200u) != 0);
    updateEnabled();
}

void CPDE_ProtectorPasswordEncryptDlg::updateEnabled()
{
    const bool open = m_openBox->isChecked();
    const bool perm = m_permissionBox->isChecked();
    m_open->setEnabled(open);
    m_openConfirm->setEnabled(open);
    for (QWidget* w : std::initializer_list<QWidget*> {
             m_permission, m_permissionConfirm, m_printing, m_changes, m_copyBox, m_readerBox})
        w->setEnabled(perm);
    updateOkButton();
}

// OK needs at least one kind of protection, and both fields of each chosen kind filled. The
// placeholder counts as filled, so stored passwords can be kept. Whether the two fields agree is
// left to accept(), which can explain the refusal.
void CPDE_ProtectorPasswordEncryptDlg::updateOkButton()
{
    const bool open = m_openBox->isChecked();
    const bool perm = m_permissionBox->isChecked();
    bool ok = open || perm;
    if (open)
        ok = ok && !value(m_open).isEmpty() && !value(m_openConfirm).isEmpty();
    if (perm)
        ok = ok && !value(m_permission).isEmpty() && !value(m_permissionConfirm).isEmpty();
    m_ok->setEnabled(ok);
}

// Unticking discards the password, stored or typed, and reports a change. Ticking the box again
// does not bring the placeholder back, so a new password has to be entered.
void CPDE_ProtectorPasswordEncryptDlg::onOpenBox()
{
    openPasswordRequired = m_openBox->isChecked() ? 1 : 0;
    if (!openPasswordRequired) {
        empty(m_open, m_openConfirm);
        openPasswordChanged = 1;
    }
    m_openNote->setText(text(openPasswordRequired ? 19865 : 19866));
    updateEnabled();
}

void CPDE_ProtectorPasswordEncryptDlg::onPermissionBox()
{
    permissionPasswordRequired = m_permissionBox->isChecked() ? 1 : 0;
    if (!permissionPasswordRequired) {
        empty(m_permission, m_permissionConfirm);
        permissionPasswordChanged = 1;
        // Dropping the permission password also drops an open password that is merely kept; one
        // the user typed stays. If the open box is still ticked, OK remains disabled until an open
        // password is entered twice, and the tooltip draws attention to this.
        if (holdsPlaceholder(m_open, m_openConfirm)) {
            empty(m_open, m_openConfirm);
            openPasswordChanged = 1;
            popTooltip(m_permissionBox);
        }
    }
    updateEnabled();
}

// Takes over the new algorithm and empties the pairs that still show a stored password, so those
// must be entered again; typed passwords survive the switch. The emptying runs under
// m_initialising and so does not raise the changed flags, which follow once the user types.
void CPDE_ProtectorPasswordEncryptDlg::onAlgorithm(int cipherId, int bytes, QWidget* tipAt)
{
    cipher = cipherId;
    keyBytes = bytes;
    m_initialising = true;
    if (holdsPlaceholder(m_permission, m_permissionConfirm))
        empty(m_permission, m_permissionConfirm);
    if (holdsPlaceholder(m_open, m_openConfirm))
        empty(m_open, m_openConfirm);
    m_initialising = false;
    if (tipAt)
        popTooltip(tipAt);
    updateOkButton();
}

void CPDE_ProtectorPasswordEncryptDlg::popTooltip(QWidget* at)
{
    m_lastTooltipAt = at;
    QToolTip::hideText();
    // showText() expects global coordinates. The empty rectangle leaves the tip untied to any
    // area, and 30000 ms keeps it up for half a minute instead of a time worked out from the text
    // length.
    QToolTip::showText(at->mapToGlobal(at->rect().center()), text(6606), at, {}, 30000);
}

// Writes the choices to the fields first and checks the passwords afterwards. A failed check
// returns without QDialog::accept(), so the dialog stays open with the fields already updated;
// callers should read them only once exec() reports acceptance.
void CPDE_ProtectorPasswordEncryptDlg::accept()
{
    // The part before the semicolon stores the box state in the field, and the part after it is
    // the condition.
    if (permissionPasswordRequired = m_permissionBox->isChecked() ? 1 : 0;
        permissionPasswordRequired) {
        // The reverse of the decoding in start(). Printing choice 2, changes code 32 and copying
        // give 0xFFFFF0C0 | 0x804 | 0x120 | 0x210 = 0xFFFFFBF4, or -1036, which start() reads back
        // as the same three choices.
        uint32_t p = static_cast<uint32_t>(kRestrictedBase);
        const int print = m_printing->currentData().toInt();
        if (print == 1)
            p |= 0x4u;
        else if (print == 2)
            p |= 0x804u;
        switch (m_changes->currentData().toInt()) {
        case 4:
            p |= 0x400u;
            break;
        case 8:
            p |= 0x28u;
            break;
        case 16:
            p |= 0x100u;
            break;
        case 32:
            p |= 0x120u;
            break;
        default:
            break;
        }
        // Copying sets 0x200 as well, so the screen reader bit is granted even when only the copy
        // box is checked.
        if (m_copyBox->isChecked())
            p |= 0x210u;
        if (m_readerBox->isChecked())
            p |= 0x200u;
        permissions = static_cast<int32_t>(p);
    } else {
        // -4 is 0xFFFFFFFC: without a permission password all permission bits are granted, and
        // only the two lowest bits stay clear.
        permissions = -4;
    }
    openPasswordRequired = m_openBox->isChecked() ? 1 : 0;
    copyAllowed = m_copyBox->isChecked() ? 1 : 0;
    screenReaderAllowed = m_readerBox->isChecked() ? 1 : 0;
    // isVisible() is false once the dialog is hidden, so this has to be read before
    // QDialog::accept(). A policy box that start() hid counts as unchecked.
    saveAsPolicy = m_policyBox->isVisible() && m_policyBox->isChecked() ? 1 : 0;
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
    scope = m_metadataBox->isChecked() ? 1 : 0;
    const QString open = value(m_open);
    const QString perm = value(m_permission);
    if (openPasswordRequired && open != value(m_openConfirm)) {
        warn(m_app, this, 6607);
        m_openConfirm->setFocus();
        m_openConfirm->selectAll();
        return;
    }
    if (permissionPasswordRequired && perm != value(m_permissionConfirm)) {
        warn(m_app, this, 6608);
        m_permissionConfirm->setFocus();
        m_permissionConfirm->selectAll();
        return;
    }
    // Two kept passwords (both placeholders) are the file's own, not equal new ones.
    if (openPasswordRequired && permissionPasswordRequired && open == perm &&
        open != m_placeholder) {
        warn(m_app, this, 6610);
        return;
    }
    // RC4 and AES 128-bit hold PDFDocEncoding only: a password with other characters is
    // refused, or the person takes AES 256-bit, which holds them all.
    const qx::pdfcore::Encryption method = cipher == 2
        ? (keyBytes == 32 ? qx::pdfcore::Encryption::Aes256 : qx::pdfcore::Encryption::Aes128)
        : qx::pdfcore::Encryption::Rc4_128;
    // The placeholder passes because it stands for a stored password and is not text to be
    // encoded.
    const auto fits = [&](const QString& p) {
        return p == m_placeholder || qx::pdfcore::passwordFits(method, p);
    };
    // Picks the first required password that does not fit, the open one before the permission one.
    // One question is enough even if both fail, since the switch to AES-256 covers both.
    CPDE_CMDlg_PasswordEdit* unfit = openPasswordRequired && !fits(open) ? m_open
        : permissionPasswordRequired && !fits(perm)                      ? m_permission
                                                                         : nullptr;
    if (unfit) {
        // Without a UI manager the answer counts as No: the password is refused and the dialog
        // stays open on that field.
        IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
        const int answer = ui ? ui->MessageBox(SecurityText(m_app, 6630),
                                    qx::platform::MB_YESNO | qx::platform::MB_ICONWARNING,
                                    QString(), nullptr, 0, this)
                              : qx::platform::IDNO;
        if (answer != qx::platform::IDYES) {
            unfit->setFocus();
            unfit->selectAll();
            return;
        }
        // setChecked() does not emit clicked, so the handler is called directly; otherwise cipher
        // and keyBytes would keep the old algorithm although the AES-256 button is checked.
        m_aes256->setChecked(true);
        onAlgorithm(2, 32, nullptr);
    }
    QDialog::accept();
}

// ---- Save hint ----

CPDE_ProtectorSaveHintDlg::CPDE_ProtectorSaveHintDlg(IPDE_App* app, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_box(named(new QCheckBox(SecurityText(app, 4191), this), 1113))
{
    setObjectName(QStringLiteral("1110"));
    setWindowTitle(QStringLiteral("Security"));
    auto* icon = named(new QLabel(this), 1006);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* text = named(new QLabel(SecurityText(app, 4185), this), 1114);
    text->setWordWrap(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0);
    grid->addWidget(text, 0, 1);
    grid->addWidget(m_box, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPDE_ProtectorSaveHintDlg::accept);
    grid->addWidget(buttons, 2, 0, 1, 2);
}

// The box is recorded only when the dialog is confirmed with OK. Escape or closing the window goes
// through reject() and leaves dontShowAgain as it was.
void CPDE_ProtectorSaveHintDlg::accept()
{
    dontShowAgain = m_box->isChecked() ? 1 : 0;
    QDialog::accept();
}

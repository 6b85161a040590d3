/*
 * Asks the user for files, a file format, a link address or a password, and collects files from a
 * folder tree. The file dialog is a request passed to the platform's prompt layer, while an
 * application-wide event filter finds the Qt dialog so that a change of type can rename the file.
 * The other dialogs build their widgets in the constructor and fill in texts and history in
 * OnInitDialog, which has to run before the user answers. The answer is kept in a member for the
 * caller to read after the dialog ends.
 */
#include "editing/cmdlg_dialogs.h"

#include "editing/cmdlg_edits.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/registry_manager.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

using namespace qx::editing;

namespace {

// The (description, pattern) pairs of a "description|pattern|...||" filter.
QList<QPair<QString, QString>> filterPairs(const QString& filter)
{
    // The closing bars leave empty parts that must go before pairing: "PDF|*.pdf||" splits into
    // four parts, of which two remain and make one pair. A last description without a pattern is
    // dropped.
    QStringList parts = filter.split(u'|');
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    QList<QPair<QString, QString>> pairs;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        pairs.append({parts.at(i), parts.at(i + 1)});
    return pairs;
}

// Connects the file-name rule to the Qt file dialog that the prompt layer shows while the
// watcher lives.
class FileDialogWatcher : public QObject {
public:
    explicit FileDialogWatcher(CPDE_CMDlg_FileDlg* owner)
        : m_owner(owner)
    {
        // The prompt layer makes the dialog itself, so the watcher can get hold of it only through
        // the application's events.
        qApp->installEventFilter(this);
    }
    ~FileDialogWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        // Show can come more than once for a dialog, and the list keeps it from being connected
        // twice. The guarded pointers turn null when a dialog dies, so a new one at the same
        // address is not mistaken for it.
        if (!dialog || event->type() != QEvent::Show || m_connected.contains(dialog))
            return false;
        m_connected.append(dialog);
        CPDE_CMDlg_FileDlg* owner = m_owner;
        QPointer<QFileDialog> guarded = dialog;
        // The connection is bound to the dialog, not to the watcher, so the owner has to live as
        // long as the dialog can send this signal.
        QObject::connect(
            dialog, &QFileDialog::filterSelected, dialog, [owner, guarded](const QString& filter) {
                if (!guarded)
                    return;
                // An unknown filter gives -1, which OnTypeChange answers with an empty name.
                // Otherwise the index is used as the position of the pair, so the Qt filters must
                // keep the order of m_filter.
                const int index = static_cast<int>(guarded->nameFilters().indexOf(filter));
                const QString name = owner->OnTypeChange(index);
                if (!name.isEmpty())
                    guarded->selectFile(name);
            });
        // The event is only observed; returning true would keep it from the dialog.
        return false;
    }

private:
    CPDE_CMDlg_FileDlg* m_owner;
    QList<QPointer<QFileDialog>> m_connected;
};

}  // namespace

// ---- CPDE_CMDlg_FileDlg

CPDE_CMDlg_FileDlg::CPDE_CMDlg_FileDlg(BOOL open, const QString& defaultExt,
    const QString& fileName, unsigned flags, const QString& filter, PDE_HWND parent, int structSize,
    BOOL vistaStyle)
    : m_open(open)
    , m_defaultExt(defaultExt)
    , m_initialName(fileName)
    , m_fileName(fileName)
    , m_flags(flags)
    , m_filter(filter)
    , m_parent(parent)
{
    (void)structSize;
    (void)vistaStyle;
}

// Starts from the initial name each time, so repeated changes do not pile up extensions. The full
// path goes to m_fileName and the bare name is returned; an index out of range or an unsuitable
// pattern returns an empty string and leaves m_fileName alone.
QString CPDE_CMDlg_FileDlg::OnTypeChange(int filterIndex)
{
    const QList<QPair<QString, QString>> pairs = filterPairs(m_filter);
    if (filterIndex < 0 || filterIndex >= pairs.size())
        return {};
    QString pattern = pairs.at(filterIndex).second;
    // One asterisk stands for one extension: "*.pdf" becomes ".pdf", while "*.jpg;*.jpeg" and
    // "*.*" have two and cause no renaming.
    if (pattern.count(u'*') != 1)
        return {};
    pattern.remove(u'*');
    const QFileInfo info(m_initialName);
    QString folder = m_initialName.left(m_initialName.size() - info.fileName().size());
    QString title = info.fileName();
    // Only the last suffix is replaced: "docs/a.b.txt" with the type "*.pdf" becomes
    // "docs/a.b.pdf", and "a.b.pdf" is returned.
    const qsizetype dot = title.lastIndexOf(u'.');
    if (dot >= 0)
        title.truncate(dot);
    m_fileName = folder + title + pattern;
    return title + pattern;
}

int CPDE_CMDlg_FileDlg::DoModal()
{
    qx::platform::FileDialogRequest request;
    const QFileInfo info(m_initialName);
    if (!m_initialName.isEmpty()) {
        request.fileName = info.fileName();
        // For a bare name QFileInfo::path() gives ".", which would be passed on as a folder nobody
        // asked for.
        if (m_initialName.contains(u'/'))
            request.folder = info.path();
    }
    request.filter = qx::platform::qtFilterFromWindows(m_filter);
    request.defaultSuffix = m_defaultExt;
    request.multiple = (m_flags & OFN_ALLOWMULTISELECT) != 0;
    request.confirmOverwrite = (m_flags & OFN_OVERWRITEPROMPT) != 0;
    // Has to exist before the dialog opens and last until it closes; its destructor removes the
    // event filter.
    FileDialogWatcher watcher(this);
    const qx::platform::FileDialogResult result = m_open
        ? qx::platform::openFileDialog(request, m_parent)
        : qx::platform::saveFileDialog(request, m_parent);
    // Acceptance without a file counts as a cancel, and m_files and m_filterIndex keep their
    // former values.
    if (!result.accepted || result.files.isEmpty())
        return kIdCancel;
    m_files = result.files;
    // Stored one higher than the prompt layer's index, so 0 becomes 1.
    m_filterIndex = result.filterIndex + 1;
    return kIdOk;
}

// ---- CPDE_CMDlg_FileFormatDlg

CPDE_CMDlg_FileFormatDlg::CPDE_CMDlg_FileFormatDlg(
    IPDE_App* app, QWidget* parent, const QList<int>& formats, int current)
    : CPDE_DialogEx(kDialogId, parent, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_app(app)
    , m_formats(formats)
    , m_format(current)
    , m_list(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("File Format"));
    auto* label = new QLabel(QStringLiteral("Please select a file format:"), this);
    qx::host::SetDlgCtrlID(label, 2138);
    qx::host::SetDlgCtrlID(m_list, 2135);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = qx::editing::AddDialogButton(
        buttons, QDialogButtonBox::AcceptRole, kIdOk, QStringLiteral("OK"));
    m_ok->setDefault(true);
    qx::editing::AddDialogButton(
        buttons, QDialogButtonBox::RejectRole, kIdCancel, QStringLiteral("Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // activated comes only from the user's choice, not from setCurrentIndex, so OnInitDialog has
    // to set m_format itself.
    connect(m_list, &QComboBox::activated, this, [this](int item) {
        if (item >= 0)
            m_format = m_list->itemData(item).toInt();
    });
}

BOOL CPDE_CMDlg_FileFormatDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    const QStringList names = ProgramText(m_app, kTextFormatNames).split(u'\n');
    m_list->clear();
    // Each row carries its format number as item data, because the two can differ: with formats 0
    // and 2 the second row stands for 2. Numbers without a name are left out.
    for (int index : m_formats)
        if (index >= 0 && index < names.size())
            m_list->addItem(names.at(index), index);
    // A current format that is not offered gives way to the first row, and m_format follows, so
    // that OK without a choice returns what is shown.
    int selected = m_list->findData(m_format);
    if (selected < 0 && m_list->count() > 0)
        selected = 0;
    if (selected >= 0) {
        m_list->setCurrentIndex(selected);
        m_format = m_list->itemData(selected).toInt();
    }
    m_ok->setEnabled(m_format >= 0);
    return 1;
}

// ---- CPDE_CMDlg_OpenURLDlg

CPDE_CMDlg_OpenURLDlg::CPDE_CMDlg_OpenURLDlg(IPDE_App* app, QWidget* parent, const QString& url)
    : CPDE_DialogEx(kDialogId, parent, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_url(url)
    , m_app(app)
    , m_combo(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("URL Edit"));
    auto* label = new QLabel(QStringLiteral("&Input the URL for this link:"), this);
    label->setBuddy(m_combo);
    qx::host::SetDlgCtrlID(label, 2194);
    m_combo->setEditable(true);
    // Enter must not add the typed text to the list, since WriteHistory takes the list to be the
    // old history.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    // Without a completer the text stays as typed and is not extended to an older entry.
    m_combo->setCompleter(nullptr);
    m_combo->setMinimumWidth(320);
    qx::host::SetDlgCtrlID(m_combo, 2195);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = qx::editing::AddDialogButton(
        buttons, QDialogButtonBox::AcceptRole, kIdOk, QStringLiteral("&OK"));
    ok->setDefault(true);
    qx::editing::AddDialogButton(
        buttons, QDialogButtonBox::RejectRole, kIdCancel, QStringLiteral("&Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_combo);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPDE_CMDlg_OpenURLDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

BOOL CPDE_CMDlg_OpenURLDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    m_combo->clear();
    if (IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr) {
        const QString section = QString::fromUtf16(kUrlHistorySection);
        for (int i = 0, n = registry->GetValueCount(section); i < n; ++i) {
            const QString value =
                registry->GetProfileString(section, registry->GetValueName(section, i), QString());
            if (!value.isEmpty())
                m_combo->addItem(value);
        }
    }
    // Comes after the items, because the first item added to an empty combo box becomes current
    // and would replace the text.
    m_combo->setEditText(m_url);
    return 1;
}

// Blank input keeps the dialog open. m_url has to be set before WriteHistory, which reads the new
// address from it.
void CPDE_CMDlg_OpenURLDlg::OnOK()
{
    const QString trimmed = m_combo->currentText().trimmed();
    if (trimmed.isEmpty())
        return;
    m_url = trimmed;
    WriteHistory();
    done(kIdOk);
}

// Writes the whole section anew from the combo box, which still holds the entries read by
// OnInitDialog, so the stored values can be deleted first.
void CPDE_CMDlg_OpenURLDlg::WriteHistory()
{
    IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr;
    if (!registry)
        return;
    const QString section = QString::fromUtf16(kUrlHistorySection);
    // Going down from the last index keeps the remaining indexes valid even if a deletion moves
    // later values up.
    for (int i = registry->GetValueCount(section) - 1; i >= 0; --i)
        registry->DeleteValue(section, registry->GetValueName(section, i));
    // The address as it was taken (without the blanks around it), so that it matches later.
    const QString typed = m_url;
    int next = 0;
    auto write = [&](const QString& value) {
        registry->WriteProfileString(section, QStringLiteral("L%1").arg(next++), &value);
    };
    bool listed = false;
    for (int i = 0; i < m_combo->count() && !listed; ++i)
        listed = m_combo->itemText(i).startsWith(typed, Qt::CaseInsensitive);
    // A new address is written first as L0 and the old ones follow from L1. When it counts as
    // listed, the old entries keep their order and start at L0.
    if (!listed)
        write(typed);
    for (int i = 0; i < m_combo->count(); ++i)
        write(m_combo->itemText(i));
}

// ---- CGW_PassWord

CGW_PassWord::CGW_PassWord(
    IPDE_App* app, const QString& fileName, int kind, const QString& message, QWidget* parent)
    : CPDE_DialogEx(kDialogId, parent, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_app(app)
    , m_fileName(fileName)
    , m_kind(kind)
    , m_callerMessage(message)
    , m_message(new QLabel(
          QStringLiteral("This file is protected. Please enter a Document Open Password."), this))
    , m_edit(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Password"));
    qx::host::SetDlgCtrlID(m_message, 2293);
    m_message->setWordWrap(true);
    // OnInitDialog measures the prompt against this fixed size when it decides whether to shorten
    // the file name.
    m_message->setFixedSize(344, 26);
    auto* icon = new QLabel(this);
    qx::host::SetDlgCtrlID(icon, 2294);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* label = new QLabel(QStringLiteral("Enter Password:"), this);
    qx::host::SetDlgCtrlID(label, 2289);
    m_edit->setEchoMode(QLineEdit::Password);
    qx::host::SetDlgCtrlID(m_edit, 2290);
    label->setBuddy(m_edit);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = qx::editing::AddDialogButton(
        buttons, QDialogButtonBox::AcceptRole, kIdOk, QStringLiteral("OK"));
    ok->setDefault(true);
    qx::editing::AddDialogButton(
        buttons, QDialogButtonBox::RejectRole, kIdCancel, QStringLiteral("Cancel"));

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(m_message);
    auto* entry = new QHBoxLayout;
    entry->addWidget(label);
    entry->addWidget(m_edit, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(entry);
    layout->addWidget(buttons);
    // The password is copied from the field only here, so a cancel leaves m_password untouched.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_password = m_edit->text();
        done(kIdOk);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(kIdCancel); });
}

BOOL CGW_PassWord::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    const QString openPrompt = ProgramText(m_app, kTextOpenPasswordPrompt);
    const QString permissionPrompt = ProgramText(m_app, kTextPermissionPasswordPrompt);
    if (!m_fileName.isEmpty()) {
        const QString& format = m_kind != 0 ? permissionPrompt : openPrompt;
        auto formatted = [&format](const QString& name) {
            // Replacing text in a copy leaves the template usable for a second call, and percent
            // signs in a file name are not read as format codes.
            return QString(format).replace(QLatin1String("%s"), name);
        };
        const QFontMetrics metrics(m_message->font());
        const QString whole = formatted(m_fileName);
        QString name = m_fileName;
        if ((metrics.horizontalAdvance(whole) > m_message->width() ||
                metrics.height() > m_message->height()) &&
            m_fileName.size() > kShortNameLength) {
            for (qsizetype length = kShortNameLength; length < m_fileName.size(); ++length) {
                // The first prefix wider than kNameWidth ends the search, and one character less
                // is kept: if that happens at length 50, 49 characters and the ending are shown.
                // If no prefix is too wide, the name stays whole.
                if (metrics.horizontalAdvance(m_fileName.left(length)) > kNameWidth) {
                    name = m_fileName.left(length - 1) + QStringLiteral("... .pdf");
                    break;
                }
            }
        }
        m_message->setText(formatted(name));
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The position depends on the final size, so the layout is applied first: a width of 400
        // on a 1920-pixel screen gives x = 760.
        adjustSize();
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
    // Set last, so that the caller's text replaces the prompt made from the file name.
    if (!m_callerMessage.isEmpty())
        m_message->setText(m_callerMessage);
    m_edit->setFocus();
    return 1;
}

// ---- Gathering files

namespace {

// Calls itself for each subfolder and appends paths that begin with the folder as it was given, in
// no sorted order. Hidden and system entries are included.
void gather(const QString& folder, const QStringList& tokens, QStringList& out)
{
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // Linked folders are not entered, since a link back to a parent could make the
            // recursion endless.
            if (!entry.isSymLink())
                gather(entry.filePath(), tokens, out);
            continue;
        }
        const QString name = entry.fileName();
        const qsizetype dot = name.lastIndexOf(u'.');
        // A name without a dot counts as its own extension, so a file called "pdf" matches the
        // token pdf, as ".pdf" does.
        const QString extension = dot >= 0 ? name.mid(dot + 1) : name;
        if (tokens.isEmpty()) {
            out.append(entry.filePath());
            continue;
        }
        for (const QString& token : tokens)
            if (extension.compare(token, Qt::CaseInsensitive) == 0)
                out.append(entry.filePath());
    }
}

}  // namespace

// The separators include the asterisk and the dot, so "*.pdf;*.tif" gives pdf and tif. "*.*" or an
// empty string leaves no token, and gather then takes every file. Results are added to what out
// already holds.
void FindFilesWithExtensions(const QString& folder, const QString& extensions, QStringList& out)
{
    static const QRegularExpression separators(QStringLiteral("[ ,;*|.]"));
    const QStringList tokens = extensions.split(separators, Qt::SkipEmptyParts);
    gather(folder, tokens, out);
}

// The role decides whether a click raises the box's accepted or rejected signal. The box owns the
// button, so the caller must not delete it.
QPushButton* qx::editing::AddDialogButton(
    QDialogButtonBox* box, QDialogButtonBox::ButtonRole role, int id, const QString& text)
{
    QPushButton* button = box->addButton(text, role);
    qx::host::SetDlgCtrlID(button, id);
    return button;
}

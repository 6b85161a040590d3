/*
 * Builds the list of files to be combined, asking for passwords where PDFs need them. A path
 * enters the list in two steps: a hook before the insertion decides whether the file is admitted
 * and prepares a pending entry, and a hook after it ties that entry to the new row. Rows can then
 * be moved or removed, with the buttons recomputed from the selection. OK collects the entries in
 * row order. Entries are shared pointers, and the last owner to let go of one deletes its
 * converted file.
 */
#include "shell/combine_files.h"

#include "document/merge.h"
#include "editing/cmdlg_dialogs.h"
#include "host/app.h"
#include "host/app_impl.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "platform/prompts.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_text.h"
#include "ui/progress.h"
#include "ui/ui_manager_impl.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using qx::platform::MB_ICONERROR;
using qx::platform::MB_ICONINFORMATION;
using qx::platform::MB_ICONWARNING;
using qx::shell::ShellText;

constexpr int kAddFilesDialog = 2454;
constexpr int kPasswordDialog = 2434;
constexpr int kPasswordEdit = 2437;
constexpr int kAddFilesMenu = 3143;
constexpr int kMaxPasswordTries = 3;
constexpr int kShownNameLimit = 25;
constexpr int kShownNameKept = 20;

// A bar stands on both sides of each extension, so that a lookup with bars can tell ".doc" from
// ".docx". Keep the leading and trailing bar when adding a type.
const char* const kFolderExtensions =
    "|.pdf|.txt|.text|.htm|.html|.shtml|.bmp|.dib|.jpg|.jpeg|.jpe|.gif|.tif|.tiff|.png|.wps|.doc|"
    ".rtf|.docx|.dot|.dotx|.docm|.dotm|.ppt|.pptx|.pot|.potx|.pptm|.ppsx|.ppsm|.potm|.xls|.xlt|"
    ".xlsx|.xltx|.xlsm|.xlsb|.xltm|.vsd|.mpp|";

}  // namespace

namespace qx::shell::combine {

// The pattern is taken by value, so the replacement changes a private copy. A "%s" inside the name
// itself is not replaced again.
QString withName(QString pattern, const QString& name)
{
    return pattern.replace(QLatin1String("%s"), name);
}

// The text after the last separator up to the first "." after it.
QString baseTitle(const QString& path)
{
    // With no separator lastIndexOf gives -1, so mid starts at 0 and takes the whole path.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    // The first dot counts here, not the last: "/a/report.v2.pdf" gives "report", where
    // lowerExtension gives "pdf" for the same path.
    const int dot = name.indexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// The extension from the last "." after the first character, in lower case.
QString lowerExtension(const QString& path)
{
    const int dot = path.lastIndexOf(u'.');
    return dot > 0 ? path.mid(dot + 1).toLower() : QString();
}

}  // namespace qx::shell::combine

using namespace qx::shell::combine;

// The entry owns its converted file on disk. Anyone who still needs that file must hold a shared
// pointer to the entry; an empty path means there is nothing to delete.
CPE_MergeFileEntry::~CPE_MergeFileEntry()
{
    if (!convertedPath.isEmpty())
        QFile::remove(convertedPath);
}

// ---- Password prompt ----

CPDE_MergePasswordDlg::CPDE_MergePasswordDlg(const QString& fileName, QWidget* parent)
    : CPDE_Dialog(
          kPasswordDialog, parent, CPE_AppImpl::Get(), nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_message(new QLabel(this))
    , m_edit(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Password"));
    m_message->setWordWrap(true);
    // File names may contain characters that look like markup. Plain text makes the label show
    // them literally instead of guessing at rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setText(MessageFor(fileName));
    qx::host::SetDlgCtrlID(m_edit, kPasswordEdit);
    m_edit->setEchoMode(QLineEdit::Password);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_edit);
    layout->addWidget(qx::shell::OkCancelButtons(this));
}

// Shortens long names so the message stays readable. A name of 25 characters is shown whole; one
// of 26 becomes its first 20 plus "...", 23 in all.
QString CPDE_MergePasswordDlg::MessageFor(const QString& fileName)
{
    QString shown = fileName;
    if (shown.size() > kShownNameLimit)
        shown = shown.left(kShownNameKept) + QStringLiteral("...");
    return withName(
        ShellText(4426, "'%s' is protected. A password is needed to open this file."), shown);
}

// The text is copied before the base class ends the dialog, so the caller can read it once DoModal
// has returned. Cancel does not pass through here and leaves m_password untouched.
void CPDE_MergePasswordDlg::accept()
{
    m_password = m_edit->text();
    CPDE_Dialog::accept();
}

// Returns 1 once a password opens the file, and 0 on cancel, on three wrong passwords or on any
// other failure to open. The password is written, as UTF-8, on success alone; the pointer may be
// null when the caller just wants the answer.
int AskMergePassword(QWidget* owner, const QString& path, QByteArray* password)
{
    const QFileInfo info(path);
    const QString shown = info.exists() ? info.fileName() : path;
    for (int attempt = 0; attempt < kMaxPasswordTries; ++attempt) {
        // A new dialog for each attempt, so the field starts out empty again.
        CPDE_MergePasswordDlg dialog(shown, owner);
        if (dialog.DoModal() != QDialog::Accepted)
            return 0;
        // The open is a test of the password; its result is not kept beyond this attempt.
        const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path, dialog.Password());
        if (opened.ok()) {
            if (password)
                *password = dialog.Password().toUtf8();
            return 1;
        }
        // A file that fails for another reason, such as damage, would fail with any password, so
        // asking again is pointless.
        if (opened.status != qx::pdfcore::Status::WrongPassword &&
            opened.status != qx::pdfcore::Status::NeedsPassword)
            return 0;
        // With three tries the request to enter it again follows the first and second failure;
        // after the third there is no further prompt to announce.
        if (attempt + 1 < kMaxPasswordTries)
            qx::shell::ShowDialogMessage(
                ShellText(4460, "Invalid password. Please input again."), MB_ICONERROR, owner);
    }
    return 0;
}

// ---- Add Files dialog ----

CPE_AddMergeFilesDlg::CPE_AddMergeFilesDlg(IPDE_App* app, QWidget* parent)
    : CPDE_Dialog(kAddFilesDialog, parent, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_app(app)
    , m_list(new FileList(this))
    , m_addMenu(new QMenu(this))
    , m_label(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Add Files"));
    auto addButton = [this](int id, const char* text) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        // Push buttons in a QDialog are auto-default, so Enter could otherwise trigger one of
        // these instead of OK.
        button->setAutoDefault(false);
        qx::host::SetDlgCtrlID(button, id);
        return button;
    };
    QPushButton* add = addButton(kIdAddFiles, "Add &Files...");
    QPushButton* up = addButton(kIdMoveUp, "Move &Up");
    QPushButton* down = addButton(kIdMoveDown, "Move &Down");
    QPushButton* remove = addButton(kIdRemove, "Re&move");
    QPushButton* output = addButton(kIdOutput, "Out&put...");
    output->hide();

    // The "AddFiles" menu without "Add Open Files...".
    m_addMenu->setObjectName(QStringLiteral("AddFiles"));
    const struct {
        int id;
        const char* text;
    } items[] = {{kIdMenuAddFiles, "Add Files..."}, {kIdMenuAddFolder, "Add Folder..."}};
    for (const auto& item : items) {
        QAction* action = m_addMenu->addAction(QString::fromUtf8(item.text));
        action->setData(item.id);
    }
    // Localizing comes before the connections because the loop below finds actions by the id in
    // their data. The two items built above do not include the open-files command, so the removal
    // matters for a menu that LocalizeMenu has changed.
    if (m_app)
        m_app->LocalizeMenu(1, QByteArrayLiteral("QelPDF"), m_addMenu, kAddFilesMenu);
    // actions() returns a copy of the list, so removing an action inside the loop does not disturb
    // the iteration.
    for (QAction* action : m_addMenu->actions()) {
        if (action->data().toInt() == kIdMenuAddOpenFiles)
            m_addMenu->removeAction(action);
        else if (action->data().toInt() == kIdMenuAddFiles)
            connect(action, &QAction::triggered, this, &CPE_AddMergeFilesDlg::OnAddFiles);
        else if (action->data().toInt() == kIdMenuAddFolder)
            connect(action, &QAction::triggered, this, &CPE_AddMergeFilesDlg::OnAddFolder);
    }
    connect(add, &QPushButton::clicked, this,
        [this, add] { m_addMenu->exec(add->mapToGlobal(QPoint(0, add->height()))); });
    connect(up, &QPushButton::clicked, this, &CPE_AddMergeFilesDlg::OnMoveUp);
    connect(down, &QPushButton::clicked, this, &CPE_AddMergeFilesDlg::OnMoveDown);
    connect(remove, &QPushButton::clicked, this, &CPE_AddMergeFilesDlg::OnRemove);

    // The list: the columns of string 4499, each three times as wide as its title.
    qx::host::SetDlgCtrlID(m_list, kIdList);
    const QStringList titles =
        ShellText(4499, "Name/Location/Size/Modified/Date").split(u'/', Qt::KeepEmptyParts);
    // The column count follows the text: the default string has five parts, and a translation must
    // keep the same number and order.
    m_list->setColumnCount(int(titles.size()));
    m_list->setHeaderLabels(titles);
    for (int i = 0; i < titles.size(); ++i)
        m_list->header()->resizeSection(i, 3 * m_list->fontMetrics().horizontalAdvance(titles[i]));
    m_list->SetAcceptedExtensions(DropExtensions());
    if (m_app) {
        int language = 0;
        m_list->SetLanguageId(m_app->QueryLanguageId(language));
    }
    // The hooks are static functions that receive the dialog as an argument, and both must be set
    // before the first file is added. Without them a row would have no entry and accept would skip
    // it.
    m_list->m_owner = this;
    m_list->m_beforeAdd = &CPE_AddMergeFilesDlg::beforeAdd;
    m_list->m_afterAdd = &CPE_AddMergeFilesDlg::afterAdd;
    m_list->installEventFilter(this);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CPE_AddMergeFilesDlg::UpdateButtons);
    // Adding or moving rows can change which row is first or last while the selection stays the
    // same, so selection changes alone would leave the move buttons stale.
    connect(m_list, &vov::xlistctrl::rowsChanged, this, &CPE_AddMergeFilesDlg::UpdateButtons);

    qx::host::SetDlgCtrlID(m_label, kIdLabel);
    QFont bold(QStringLiteral("Arrial"));
    bold.setPixelSize(16);
    bold.setBold(true);
    m_label->setFont(bold);
    m_label->setWordWrap(true);
    m_label->setText(ShellText(19901,
        "Add documents to the list below.\nPress Output Options to set the output "
        "preference.\nPress OK when all the desired documenets have been added."));

    QDialogButtonBox* buttons = qx::shell::OkCancelButtons(this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    // Nothing to combine yet; afterAdd enables OK with the first row.
    m_ok->setEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_label, 0, 0, 1, 2);
    grid->addWidget(m_list, 1, 0, 6, 1);
    int row = 1;
    // The five buttons take grid rows 1 to 5, leaving row at 6, which gets the stretch and pushes
    // them to the top. The list spans rows 1 to 6 and the OK and Cancel buttons sit in row 7.
    for (QPushButton* button : {add, up, down, remove, output})
        grid->addWidget(button, row++, 1);
    grid->setRowStretch(row, 1);
    grid->addWidget(buttons, 7, 0, 1, 2);
    resize(720, 420);
    UpdateButtons();
}

// The list is a child widget, so Qt deletes it after this dialog's own members are gone. Clearing
// the owner first keeps the list from reaching the dialog during that time.
CPE_AddMergeFilesDlg::~CPE_AddMergeFilesDlg()
{
    // The rows go first, so that only the entries free the temporary files.
    m_list->m_owner = nullptr;
}

// Holds the same file types as kFolderExtensions, written as wildcards. Change both together, or
// dropping a file and adding its folder would accept different types.
QString CPE_AddMergeFilesDlg::DropExtensions()
{
    return QStringLiteral(
        "*.pdf;*.txt;*.text;*.htm;*.html;*.shtml; *.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.gif;*.tif;"
        "*.tiff;*.png; *.wps; *.doc;*.rtf;*.docx;*.dot;*.dotx;*.docm;*.dotm; *.ppt;*.pptx;*.pot;"
        "*.potx;*.pptm;*.ppsx;*.ppsm;*.potm; *.xls;*.xlt;*.xlsx;*.xltx;*.xlsm;*.xlsb;*.xltm; "
        "*.vsd; *.mpp");
}

// Looks at the last three characters in any case: "scan.Pdf" is taken as it is, "notes.txt" needs
// conversion.
bool CPE_AddMergeFilesDlg::NeedsConversion(const QString& path)
{
    return path.right(3).compare(QLatin1String("PDF"), Qt::CaseInsensitive) != 0;
}

// OK is matched by either of two ids; the others are found by the control id set in the
// constructor. Unknown ids give null, and the callers here use the result unchecked, so pass only
// ids of buttons that exist.
QPushButton* CPE_AddMergeFilesDlg::Button(int id) const
{
    if (id == QDialogButtonBox::Ok || id == 1)
        return m_ok;
    for (QPushButton* button : findChildren<QPushButton*>())
        if (qx::host::GetDlgCtrlID(button) == id)
            return button;
    return nullptr;
}

// A row out of range or without an entry gives a null pointer.
CPE_MergeFileEntryPtr CPE_AddMergeFilesDlg::RowEntry(int row) const
{
    return m_rowEntries.value(m_list->topLevelItem(row));
}

// Returns 1 to admit the path and 0 to refuse it. Files needing conversion are admitted without
// being opened, PDFs already open in the application take over that document's password, and other
// PDFs must open here, if need be after a password prompt.
BOOL CPE_AddMergeFilesDlg::beforeAdd(CPE_AddMergeFilesDlg* dialog, const QString& path)
{
    if (!dialog)
        return 1;
    auto entry = std::make_shared<CPE_MergeFileEntry>();
    entry->path = path;
    // Drops what an earlier path left behind, so that a refused file leaves no pending entry for
    // afterAdd to pick up.
    dialog->m_pending.reset();
    if (NeedsConversion(path)) {
        entry->needsConversion = true;
        dialog->m_pending = std::move(entry);
        return 1;
    }
    IPDE_App* app = dialog->m_app;
    const QString clean = QDir::cleanPath(path);
    // Without an application the index starts at -1 and the loop is skipped; with three documents
    // it runs 2, 1, 0.
    for (int i = app ? app->CountDocuments() - 1 : -1; i >= 0; --i) {
        IPDE_PEDocument* doc = app->GetDocument(i);
        // Both paths are cleaned, so "/a/./b.pdf" matches "/a/b.pdf". The comparison is textual
        // and does not resolve symbolic links.
        if (doc && QDir::cleanPath(doc->GetFilePath(1, 1)) == clean) {
            entry->openDocument = doc;
            entry->password = doc->GetPassword().toUtf8();
            dialog->m_pending = std::move(entry);
            return 1;
        }
    }
    const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    bool admitted = opened.ok();
    // Only a missing password leads to the prompt. Other failures, and a cancelled prompt, end in
    // the message below.
    if (!admitted && opened.status == qx::pdfcore::Status::NeedsPassword)
        admitted = AskMergePassword(dialog, path, &entry->password) == 1;
    if (!admitted) {
        qx::shell::ShowDialogMessage(
            ShellText(4458, "You have no permissions to access the document."), MB_ICONINFORMATION,
            dialog);
        return 0;
    }
    dialog->m_pending = std::move(entry);
    return 1;
}

void CPE_AddMergeFilesDlg::afterAdd(CPE_AddMergeFilesDlg* dialog, int row, const QString& path)
{
    if (!dialog)
        return;
    // The pending entry is used only if it was prepared for this very path. Otherwise the row gets
    // a fresh entry, with no password or open document, so one file's data cannot end up on
    // another's row.
    if (!dialog->m_pending || dialog->m_pending->path != path) {
        dialog->m_pending = std::make_shared<CPE_MergeFileEntry>();
        dialog->m_pending->path = path;
        dialog->m_pending->needsConversion = NeedsConversion(path);
    }
    // The key is the item, not the row number, so the entry stays with its item when rows above it
    // come or go.
    dialog->m_rowEntries.insert(dialog->m_list->topLevelItem(row), std::move(dialog->m_pending));
    dialog->m_ok->setEnabled(true);
}

// Checks for duplicates before the list sees the path, so a repeated file runs neither hook and
// asks for no password.
void CPE_AddMergeFilesDlg::addPath(const QString& path)
{
    if (m_list->IsFileInList(path)) {
        const QString caption = ShellText(4007, "Bates Numbering");
        IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
        const QString text =
            ShellText(4438, "This file already exists, there is no need to choose it again.");
        if (ui)
            ui->MessageBox(text, MB_ICONWARNING, caption, nullptr, 0, this);
        else
            qx::platform::messageBox(text, caption, MB_ICONWARNING, this);
        return;
    }
    m_list->AddFile(path);
}

void CPE_AddMergeFilesDlg::OnAddFiles()
{
    qx::platform::FileDialogRequest request;
    request.filter =
        qx::platform::qtFilterFromWindows(m_pdfOnly ? ShellText(4500, "PDF Files (*.pdf)|*.pdf||")
                                                    : ShellText(4504, "") + ShellText(4423, ""));
    request.multiple = true;
    const qx::platform::FileDialogResult chosen = qx::platform::openFileDialog(request, this);
    if (!chosen.accepted)
        return;
    // Each file is handled on its own: a duplicate or a refused one does not stop the rest.
    for (const QString& path : chosen.files)
        addPath(path);
    UpdateButtons();
}

void CPE_AddMergeFilesDlg::OnAddFolder()
{
    qx::platform::FolderDialogRequest request;
    request.caption = ShellText(4501, "");
    request.folder = QDir::homePath();
    const qx::platform::FolderDialogResult chosen = qx::platform::folderDialog(request, this);
    if (!chosen.accepted)
        return;
    QStringList files;
    FindFilesWithExtensions(chosen.folder, QString::fromLatin1(kFolderExtensions), files);
    // Goes straight to the list rather than through addPath, so a folder holding many files
    // already listed does not bring up a message for each.
    for (const QString& path : files)
        m_list->AddFile(path);
    if (m_list->topLevelItemCount() > 0) {
        Button(kIdRemove)->setEnabled(true);
        m_ok->setEnabled(true);
    }
    UpdateButtons();
}

void CPE_AddMergeFilesDlg::OnMoveUp()
{
    m_list->MoveSelectionUp();
    UpdateButtons();
}

void CPE_AddMergeFilesDlg::OnMoveDown()
{
    m_list->MoveSelectionDown();
    UpdateButtons();
}

void CPE_AddMergeFilesDlg::OnRemove()
{
    const QList<int> rows = m_list->SelectedRows();
    if (rows.isEmpty())
        return;
    // Works from the highest row down, because deleting a row shifts the numbers of those below
    // it. The map entry goes before the item, while the pointer is still a valid key.
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        QTreeWidgetItem* item = m_list->topLevelItem(rows[i]);
        m_rowEntries.remove(item);
        delete item;
    }
    // Selects the row above the removed block: after removing rows 3 and 4 that is row 2, after
    // removing row 0 it is row 0 again.
    m_list->SelectOnlyRow(std::max(0, rows.first() - 1));
    UpdateButtons();
}

void CPE_AddMergeFilesDlg::UpdateButtons()
{
    const QList<int> rows = m_list->SelectedRows();
    // Moving needs one unbroken block. Rows 2, 3, 4 give 4 - 2 + 1 = 3, equal to the count; rows 2
    // and 4 give 3 against 2. This relies on SelectedRows being in ascending order.
    const bool consecutive = !rows.isEmpty() && rows.last() - rows.first() + 1 == rows.size();
    Button(kIdRemove)->setEnabled(!rows.isEmpty());
    Button(kIdMoveUp)->setEnabled(consecutive && rows.first() != 0);
    Button(kIdMoveDown)->setEnabled(consecutive && rows.last() != m_list->topLevelItemCount() - 1);
}

bool CPE_AddMergeFilesDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::FocusIn)
        UpdateButtons();
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Arrow keys move the selected rows instead of the selection. The button state serves as
        // the guard against moving past an end or moving a broken block, and the key is consumed
        // even when no move is possible, so the list does not act on it.
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            QPushButton* button = Button(key == Qt::Key_Up ? kIdMoveUp : kIdMoveDown);
            if (button->isEnabled())
                key == Qt::Key_Up ? OnMoveUp() : OnMoveDown();
            return true;
        }
        if (key == Qt::Key_Delete) {
            OnRemove();
            return true;
        }
    }
    return CPDE_Dialog::eventFilter(watched, event);
}

// Collects the entries in the order shown, which is the order after all moves. The list is cleared
// first so a repeated accept adds no duplicates, and sharing the pointers keeps the entries alive
// after their rows are gone.
void CPE_AddMergeFilesDlg::accept()
{
    m_entries.clear();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (CPE_MergeFileEntryPtr entry = RowEntry(i))
            m_entries.push_back(entry);
    CPDE_Dialog::accept();
}

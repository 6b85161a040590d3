/*
 * Lets the user choose and order the files to split, pick more among the open documents, and set
 * the output options. The file dialog edits the caller's entry list in place: an entry is appended
 * as pending, the list control is asked for a row by name, AddCheck accepts or refuses it, and
 * AfterAdd ties the row to the entry and clears the flag. Row order reaches the entry list on
 * accept, while a cancel deletes the additions. The hooks must be installed before the first row
 * is added. The picker and the options dialog hand back results on accept, provided the active
 * document is still the one they hold.
 */
#include "pages/split/po_split_files_dlg.h"

#include "editing/global_wnd.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "pages/dialogs/po_pane.h"
#include "pages/po_file_list.h"
#include "platform/prompts.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace qx::platform;

namespace {

constexpr int kTextColumns = 6436;
constexpr int kTextAdded = 6580;
constexpr int kTextUnsaved = 6586;
constexpr int kTextBytes = 6599;
constexpr int kTextKB = 6598;
constexpr int kTextMB = 6601;
constexpr int kTextTotal = 6603;
constexpr int kTextNothingDropped = 4383;
constexpr int kTextProtected = 5486;
constexpr int kTextNoOutputFolder = 6582;
constexpr int kTextBrowseOutput = 6584;
constexpr int kCmdAddFiles = 3140;
constexpr int kCmdAddOpenFiles = 3142;
constexpr int kMenuAdd = 3139;

// Returns the widget it was given, with its type kept, so that creation, id and assignment fit in
// one expression.
template <class W> W* withId(W* widget, int id)
{
    qx::host::SetDlgCtrlID(widget, id);
    return widget;
}

QString text(IPDE_App* app, int id)
{
    return POString(app, id, kPODialogSection);
}

QString addedMessage(IPDE_App* app, const QString& name)
{
    return QLatin1Char('"') + name + QStringLiteral("\" ") + text(app, kTextAdded);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The file list

int CPDE_POSplitListCtrl::ProcessDroppedFiles(const QMimeData* data, BOOL add)
{
    int result = 0;
    CollectDroppedFiles(data, add, &result);
    if (add && result == 0) {
        QStringList none;
        BeforeDrop(none);
        AfterDrop(0);
        return 0;
    }
    return vov::CGW_ListCtrl<CPDE_POSplitFilesDlg>::ProcessDroppedFiles(data, add);
}

// The caller's list is used directly, not copied, and must outlive the dialog. m_originals is a
// snapshot of its pointers, by which reject and AfterDrop tell entries that were there before from
// those added here. A null list is accepted, and the handlers then do nothing with entries.
CPDE_POSplitFilesDlg::CPDE_POSplitFilesDlg(IPDE_App* app, QList<FileInfo*>* files)
    : CPDE_PODlg(app, kTemplateId)
    , m_files(files)
    , m_originals(files ? *files : QList<FileInfo*>())
{
    setWindowTitle(QStringLiteral("Select Files"));
    m_list = withId(new ListCtrl(this), 1587);
    m_add = withId(new QPushButton(QStringLiteral("&Add Files..."), this), 1580);
    m_add->setDefault(true);
    m_ok = withId(new QPushButton(QStringLiteral("&OK"), this), IDOK);
    m_remove = withId(new QPushButton(QStringLiteral("&Remove"), this), 1582);
    m_cancel = withId(new QPushButton(QStringLiteral("&Cancel"), this), IDCANCEL);
    m_total = withId(new QLabel(QStringLiteral("Total 0 Files"), this), 1534);
    m_down = withId(new QPushButton(QStringLiteral("Move &Down"), this), 1585);
    m_up = withId(new QPushButton(QStringLiteral("Move &Up"), this), 1586);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    left->addWidget(m_total);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_remove, m_up, m_down})
        right->addWidget(b);
    right->addStretch(1);
    right->addWidget(m_ok);
    right->addWidget(m_cancel);
    layout->addLayout(right);
    connect(m_add, &QPushButton::clicked, this, &CPDE_POSplitFilesDlg::OnAddButton);
    connect(m_remove, &QPushButton::clicked, this, &CPDE_POSplitFilesDlg::OnRemove);
    connect(m_down, &QPushButton::clicked, this, &CPDE_POSplitFilesDlg::OnMoveDown);
    connect(m_up, &QPushButton::clicked, this, &CPDE_POSplitFilesDlg::OnMoveUp);
    // QDialog::accept and reject are virtual, so these connections reach the overrides below,
    // which reorder the entries or take back the additions.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
        &CPDE_POSplitFilesDlg::OnSelectionChanged);
    m_list->installEventFilter(this);
}

BOOL CPDE_POSplitFilesDlg::OnInitDialog()
{
    CPDE_PODlg::OnInitDialog();
    IPDE_App* app = GetApp();
    if (app)
        app->LocalizeDialog(nullptr, QByteArray(kPODialogSection), this, int(kTemplateId));
    // The three column titles come as one string separated by line breaks; any further parts are
    // cut off.
    const QStringList columns = text(app, kTextColumns).split(QLatin1Char('\n'));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels(columns.mid(0, 3));
    m_list->header()->resizeSection(0, 150);
    m_list->header()->resizeSection(1, 200);
    m_list->header()->resizeSection(2, 70);
    m_list->SetAcceptedExtensions(QStringLiteral("*.pdf"));
    // The add check decides about duplicates by name and path.
    m_list->SetRejectDuplicates(false);
    // These hooks have to be in place before ShowEntries, because adding a row relies on AddCheck
    // to judge the entry and on AfterAdd to fill the row.
    m_list->m_owner = this;
    m_list->m_beforeAdd = &CPDE_POSplitFilesDlg::AddCheck;
    m_list->m_afterAdd = &CPDE_POSplitFilesDlg::AfterAdd;
    m_list->m_beforeDrop = &CPDE_POSplitFilesDlg::BeforeDrop;
    m_list->m_afterDrop = &CPDE_POSplitFilesDlg::AfterDrop;
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAllColumnsShowFocus(true);
    int language = 0;
    if (app)
        app->QueryLanguageId(language);
    m_list->SetLanguageId(language);
    m_list->RegisterDropTarget();
    ShowEntries(0);
    if (m_list->topLevelItemCount() == 0)
        m_remove->setEnabled(false);
    OnSelectionChanged();
    return 1;
}

// Asks the list for one row per entry from the given index on; a negative index counts as 0. The
// entry is marked pending just before AddFile, since AddCheck and AfterAdd recognise it by that
// flag alone and not by an index.
void CPDE_POSplitFilesDlg::ShowEntries(int from)
{
    if (!m_files)
        return;
    // The step is taken at the end of the body, not here, because AddCheck may remove the entry at
    // k. With entries A, B, C and B refused at k = 1, C moves to index 1 and must be tried at the
    // same k.
    for (int k = std::max(0, from); k < m_files->size();) {
        FileInfo* entry = (*m_files)[k];
        entry->pending = 1;
        const int sizeBefore = int(m_files->size());
        m_list->AddFile(entry->fileName);
        // A refused duplicate left the array: the next entry took its place.
        if (int(m_files->size()) < sizeBefore)
            continue;
        ++k;
    }
}

// Decides whether a row may be added for a name, compared without regard to case against both the
// name and the path of each entry. It returns 1 if the last match is pending and no match has a
// row yet. If one has, the pending entry is a duplicate: it is taken out of the list, reported and
// deleted here, so callers must not keep a pointer to it across the call.
BOOL CPDE_POSplitFilesDlg::AddCheck(CPDE_POSplitFilesDlg* dlg, const QString& name)
{
    if (!dlg || !dlg->m_files)
        return 0;
    QList<FileInfo*>& files = *dlg->m_files;
    bool shown = false;
    int lastMatch = -1;
    for (int i = 0; i < files.size(); ++i) {
        const FileInfo* e = files[i];
        if (e->fileName.compare(name, Qt::CaseInsensitive) == 0 ||
            e->path.compare(name, Qt::CaseInsensitive) == 0) {
            if (!e->pending)
                shown = true;
            // The last match is kept because new entries stand at the end. With two pending
            // entries of the same name, the first call finds none shown and accepts; AfterAdd
            // clears the first flag, so the second call finds one shown and one pending, and
            // refuses the latter.
            lastMatch = i;
        }
    }
    const bool lastPending = lastMatch >= 0 && files[lastMatch]->pending;
    if (shown && lastPending) {
        FileInfo* entry = files.takeAt(lastMatch);
        // The message still reads the entry's name, so the entry is deleted after it.
        POMessage(dlg->GetApp(), addedMessage(dlg->GetApp(), entry->fileName), MB_ICONINFORMATION);
        delete entry;
        return 0;
    }
    return lastPending ? 1 : 0;
}

QString CPDE_POSplitFilesDlg::SizeText(IPDE_App* app, std::int64_t bytes)
{
    QString out;
    if (bytes <= 1024)
        out = QStringLiteral("%1 ").arg(bytes) + text(app, kTextBytes);
    else if (bytes <= 1048576)
        out = QString::asprintf("%.2f ", double(bytes) / 1024) + text(app, kTextKB);
    else
        out = QString::asprintf("%.2f ", double(bytes) / 1048576) + text(app, kTextMB);
    if (app)
        app->LocalizeDecimalSeparator(&out, 0);
    return out;
}

// Fills the new row and binds it to its entry. The name parameter is ignored: the entry is found
// by its pending flag, which also works after rows were moved and no longer follow the order of
// the entry list.
void CPDE_POSplitFilesDlg::AfterAdd(CPDE_POSplitFilesDlg* dlg, int row, const QString&)
{
    if (!dlg || !dlg->m_files || row < 0 || row >= dlg->m_files->size())
        return;
    // Rows are added in the order of the entries, so row r shows the first pending entry.
    FileInfo* entry = nullptr;
    for (FileInfo* e : *dlg->m_files) {
        if (e->pending) {
            entry = e;
            break;
        }
    }
    // With nothing pending, the entry at the row's own index is taken instead.
    if (!entry)
        entry = (*dlg->m_files)[row];
    QTreeWidgetItem* item = dlg->m_list->topLevelItem(row);
    if (!item)
        return;
    // The row keeps the entry's address and not its index, so moving rows or removing others does
    // not break the link. The row does not own the entry.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(entry)));
    item->setText(0, entry->fileName);
    item->setText(1, entry->folder.isEmpty() ? text(dlg->GetApp(), kTextUnsaved) : entry->folder);
    item->setText(2, SizeText(dlg->GetApp(), entry->fileSize));
    // Must be cleared before the next row is added, or that row would be bound to this entry
    // again.
    entry->pending = 0;
    dlg->updateTotal();
}

// Turns the dropped paths into entries and replaces the paths by the names of the entries made,
// for which the list then adds rows. Paths that do not exist, or for which AddFileEntry appends
// nothing, are left out.
void CPDE_POSplitFilesDlg::BeforeDrop(CPDE_POSplitFilesDlg* dlg, QStringList& paths)
{
    if (!dlg || !dlg->m_files)
        return;
    // Counted before anything is filtered out. If two files are dropped and both turn out to be
    // duplicates, the count is 2 with 0 added, and AfterDrop does not claim that nothing was
    // dropped.
    dlg->m_droppedCount = int(paths.size());
    QStringList names;
    for (const QString& path : paths) {
        const QFileInfo found(path);
        if (!found.exists())
            continue;
        const int before = int(dlg->m_files->size());
        AddFileEntry(dlg->GetApp(), &found, *dlg->m_files, nullptr, path, 0);
        // The list adds rows by the entries' names.
        if (dlg->m_files->size() > before)
            names << dlg->m_files->last()->fileName;
    }
    ResetPortfolioWarning(0);
    paths = names;
}

void CPDE_POSplitFilesDlg::AfterDrop(CPDE_POSplitFilesDlg* dlg, int added)
{
    if (!dlg)
        return;
    if (added == 0 && dlg->m_droppedCount == 0)
        POMessage(dlg->GetApp(), text(dlg->GetApp(), kTextNothingDropped), MB_ICONERROR);
    // Entries whose rows were not added do not stay behind.
    if (dlg->m_files) {
        // Runs backwards so that removeAt does not shift the indexes still to be visited. Entries
        // from before the dialog opened are spared even when pending, as a cancel has to leave
        // them with the caller.
        for (int i = int(dlg->m_files->size()) - 1; i >= 0; --i) {
            FileInfo* e = (*dlg->m_files)[i];
            if (e->pending && !dlg->m_originals.contains(e)) {
                dlg->m_files->removeAt(i);
                delete e;
            }
        }
    }
    dlg->OnSelectionChanged();
}

void CPDE_POSplitFilesDlg::updateTotal()
{
    m_total->setText(
        text(GetApp(), kTextTotal)
            .replace(QLatin1String("%d"), QString::number(m_list->topLevelItemCount())));
}

// Gives the entry stored in the row by AfterAdd, or null when there is no such row. The pointer is
// borrowed and becomes invalid once the entry is deleted.
FileInfo* CPDE_POSplitFilesDlg::entryOfRow(int row) const
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item ? static_cast<FileInfo*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

void CPDE_POSplitFilesDlg::OnAddButton()
{
    QMenu menu(this);
    QAction* files = menu.addAction(QStringLiteral("Add Files..."));
    qx::host::SetMenuCommandId(files, kCmdAddFiles);
    QAction* open = menu.addAction(QStringLiteral("Add Open Files..."));
    qx::host::SetMenuCommandId(open, kCmdAddOpenFiles);
    IPDE_App* app = GetApp();
    if (app)
        app->LocalizeMenu(0, QByteArray(kPODialogSection), &menu, kMenuAdd);
    open->setEnabled(app && app->CountDocuments() >= 1);
    // exec gives null when the menu is dismissed, which equals neither action, so nothing happens
    // then.
    QAction* chosen = menu.exec(m_add->mapToGlobal(m_add->rect().bottomLeft()));
    if (chosen == files)
        OnAddFiles();
    else if (chosen == open)
        OnAddOpenFiles();
}

void CPDE_POSplitFilesDlg::OnAddFiles()
{
    if (!m_files)
        return;
    BOOL notPdf = 0;
    if (AddFilesToList(this, GetApp(), *m_files, &notPdf, m_list, 0)) {
        // Steps back over the pending entries at the end to find where the new ones begin. With
        // three rows shown and two files added, the size is 5, entries 4 and 3 are pending, and
        // start becomes 3.
        int start = int(m_files->size());
        while (start > 0 && (*m_files)[start - 1]->pending)
            --start;
        ShowEntries(start);
    }
    ResetPortfolioWarning(0);
    OnSelectionChanged();
}

// Works in two passes: it lists the open documents as records for the picker, then makes entries
// of the chosen ones. Rows are added together at the end, by ShowEntries.
void CPDE_POSplitFilesDlg::OnAddOpenFiles()
{
    IPDE_App* app = GetApp();
    if (!app || !m_files)
        return;
    QList<POOpenFileRecord> records;
    for (int i = 0, n = app->CountDocuments(); i < n; ++i) {
        IPDE_PEDocument* doc = app->GetDocument(i);
        if (!doc)
            continue;
        POOpenFileRecord r;
        r.document = doc;
        r.path = doc->GetFilePath(1, 1);
        QString date;
        // For such a document no file on disk is consulted: the record shows the path as its name
        // and the current time as its date.
        if (doc->IsModifiedOnOpen()) {
            r.fileName = r.path;
            app->FormatDateTime(date, QDateTime::currentDateTime());
        } else {
            const QFileInfo info(r.path);
            r.fileName = info.fileName();
            app->FormatDateTime(date, info.lastModified().toLocalTime());
        }
        r.dateText = date;
        records << r;
    }
    // The picker receives the address of the records, which are declared before it and thus
    // destroyed after it.
    CPDE_POOpenPOFilesDlg picker(app, this);
    picker.SetRecords(&records);
    if (picker.DoModal() != IDOK || picker.Chosen().isEmpty())
        return;
    const int rows = m_list->topLevelItemCount();
    for (int i = 0; i < records.size(); ++i) {
        // The flags run parallel to the records, so i means the same document in both. value(i)
        // yields 0 past the end instead of failing.
        if (!picker.Chosen().value(i))
            continue;
        const POOpenFileRecord& r = records[i];
        if (!IsPageCopyAllowed(r.document, app)) {
            POMessage(app,
                POString(app, kTextProtected, kPOStringSection)
                    .replace(QLatin1String("%s"), r.fileName),
                MB_ICONINFORMATION);
            continue;
        }
        // The entry belongs to this loop until it is appended to m_files; each path that skips it
        // before then has to delete it. The document pointer is only borrowed.
        auto* entry = new FileInfo;
        entry->document = r.document;
        entry->fileName = r.fileName;
        entry->path = entry->sourcePath = r.path;
        entry->extension = QStringLiteral("pdf");
        entry->isPdf = 1;
        entry->pending = 1;
        // The check also covers entries appended earlier in this same loop, so two open documents
        // with one path give a single entry.
        const bool listed = std::any_of(m_files->begin(), m_files->end(),
            [&](const FileInfo* e) { return e->path.compare(r.path, Qt::CaseInsensitive) == 0; });
        if (listed) {
            POMessage(app, addedMessage(app, entry->fileName), MB_ICONINFORMATION);
            delete entry;
            continue;
        }
        if (!r.document->IsModifiedOnOpen()) {
            if (IGlobalWnd* wnd = GetGlobalWndInterface(app)) {
                int answer = 0;
                // The file is skipped only if the call returns 0 and the answer is No; any other
                // combination lets it through.
                if (!wnd->ConfirmLargeFile(nullptr, r.path, 1, &answer, 0, nullptr, 250, 30) &&
                    answer == IDNO) {
                    delete entry;
                    continue;
                }
            }
            // The folder keeps its final slash: "/a/b/c.pdf" gives "/a/b/". For a document
            // modified on open this block is skipped, so its folder stays unset and AfterAdd shows
            // the unsaved text in that column.
            const qsizetype slash = r.path.lastIndexOf(QLatin1Char('/'));
            entry->folder = slash < 0 ? QString() : r.path.left(slash + 1);
            entry->fileSize = QFileInfo(r.path).size();
        }
        m_files->append(entry);
    }
    // The row count taken before the loop serves as the index of the first new entry, which holds
    // as long as each earlier entry has its row.
    ShowEntries(rows);
    OnSelectionChanged();
}

void CPDE_POSplitFilesDlg::OnRemove()
{
    const QList<int> selected = m_list->SelectedRows();
    if (selected.isEmpty())
        return;
    const int first = selected.first();
    QList<int> rows = selected;
    // Rows are removed from the bottom up, since taking a row shifts the ones below it: with rows
    // 1 and 3 selected, removing 1 first would turn 3 into 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        FileInfo* entry = entryOfRow(row);
        delete m_list->takeTopLevelItem(row);
        if (entry && m_files) {
            // The removal stands (a cancel takes back only additions): no list holds the entry
            // any more, an original one either.
            m_files->removeOne(entry);
            // The snapshot must forget the entry too, because a later allocation could reuse its
            // address and be mistaken for an original.
            m_originals.removeOne(entry);
            delete entry;
        }
    }
    updateTotal();
    const int count = m_list->topLevelItemCount();
    if (count > 0) {
        m_list->clearSelection();
        // The selection goes to the row that moved into the first gap, or to the last row. With
        // five rows and 1 and 3 removed, min(1, 2) selects row 1; with only row 4 removed, min(4,
        // 3) selects row 3.
        QTreeWidgetItem* item = m_list->topLevelItem(std::min(first, count - 1));
        item->setSelected(true);
        m_list->setCurrentItem(item);
    }
    OnSelectionChanged();
}

// Moves rows only; m_files keeps its order until accept, so a cancel also undoes the moves. The
// buttons are refreshed because the selection may have reached an end of the list.
void CPDE_POSplitFilesDlg::OnMoveDown()
{
    m_list->MoveSelectionDown();
    OnSelectionChanged();
}

void CPDE_POSplitFilesDlg::OnMoveUp()
{
    m_list->MoveSelectionUp();
    OnSelectionChanged();
}

void CPDE_POSplitFilesDlg::OnSelectionChanged()
{
    const QList<int> selected = m_list->SelectedRows();
    const int count = m_list->topLevelItemCount();
    if (count == 0 || selected.isEmpty()) {
        m_remove->setEnabled(false);
        m_up->setEnabled(false);
        m_down->setEnabled(false);
        return;
    }
    m_remove->setEnabled(true);
    // These two tests count on SelectedRows giving the rows in ascending order. A selection
    // touching the top row cannot go up, one touching the bottom row cannot go down.
    m_up->setEnabled(selected.first() != 0);
    m_down->setEnabled(selected.last() != count - 1);
}

// Handles Delete and Ctrl+A on the list; returning true keeps the list from processing the key as
// well. Delete without a selection does nothing, as OnRemove checks for that.
bool CPDE_POSplitFilesDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            OnRemove();
            return true;
        }
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            m_list->selectAll();
            return true;
        }
    }
    return CPDE_PODlg::eventFilter(watched, event);
}

// Rebuilds the entry list in row order, which is how the moves take effect. An entry to which no
// row points is deleted and dropped. If another document has become active, the list is left as it
// stands, additions included, and the dialog still ends with IDOK.
void CPDE_POSplitFilesDlg::accept()
{
    IPDE_App* app = GetApp();
    if (m_files && app && app->GetActiveDocument() == m_document) {
        QList<FileInfo*> ordered;
        for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
            if (FileInfo* entry = entryOfRow(row))
                ordered << entry;
        }
        // Entries without a row (none are expected) are not lost.
        for (FileInfo* entry : *m_files) {
            if (!ordered.contains(entry))
                delete entry;
        }
        *m_files = ordered;
    }
    done(IDOK);
}

// Deletes what was added since the dialog opened, recognised by pointer against the snapshot.
// Removals are not undone, as those entries are already deleted.
void CPDE_POSplitFilesDlg::reject()
{
    done(IDCANCEL);
    if (!m_files)
        return;
    for (int i = int(m_files->size()) - 1; i >= 0; --i) {
        FileInfo* entry = (*m_files)[i];
        if (!m_originals.contains(entry)) {
            m_files->removeAt(i);
            delete entry;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The open-documents picker

CPDE_POOpenPOFilesDlg::CPDE_POOpenPOFilesDlg(IPDE_App* app, QWidget* parent)
    : CPDE_Dialog(kTemplateId, parent, app, nullptr, QByteArray(kPODialogSection), 1, 0, 0)
    , m_app(app)
    , m_document(app ? app->GetActiveDocument() : nullptr)
{
    setWindowTitle(QStringLiteral("Open PDF Files"));
    m_list = withId(new QTreeWidget(this), 1640);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->installEventFilter(this);
    auto* ok = withId(new QPushButton(QStringLiteral("Add Files"), this), IDOK);
    auto* cancel = withId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

BOOL CPDE_POOpenPOFilesDlg::OnInitDialog()
{
    CPDE_Dialog::OnInitDialog();
    if (m_app)
        m_app->LocalizeDialog(nullptr, QByteArray(kPODialogSection), this, int(kTemplateId));
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Date")});
    m_list->header()->resizeSection(0, 220);
    m_list->header()->resizeSection(1, 140);
    if (m_records) {
        // Row i shows record i. accept depends on this, so the rows must not be sorted or
        // filtered.
        for (const POOpenFileRecord& r : *m_records)
            m_list->addTopLevelItem(new QTreeWidgetItem({r.fileName, r.dateText}));
    }
    if (m_list->topLevelItemCount() > 0) {
        m_list->topLevelItem(0)->setSelected(true);
        m_list->setCurrentItem(m_list->topLevelItem(0));
        m_list->setFocus();
        // As in a Windows dialog procedure, 0 says that the focus has already been set; 1 leaves
        // it to the dialog.
        return 0;
    }
    return 1;
}

bool CPDE_POOpenPOFilesDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            m_list->selectAll();
            return true;
        }
    }
    return CPDE_Dialog::eventFilter(watched, event);
}

// Stores one flag per row: with rows 0 and 2 of three selected, the result is 1, 0, 1. With no
// selection, or after a change of the active document, it stays empty, which OnAddOpenFiles treats
// like a cancel even though the dialog ends with IDOK.
void CPDE_POOpenPOFilesDlg::accept()
{
    m_chosen.clear();
    const bool same = m_app && m_app->GetActiveDocument() == m_document;
    if (same && !m_list->selectedItems().isEmpty()) {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            m_chosen << (m_list->topLevelItem(i)->isSelected() ? 1 : 0);
    }
    done(IDOK);
}

// ---------------------------------------------------------------------------------------------
// The output options

CPDE_POSplitOptDlg::CPDE_POSplitOptDlg(IPDE_App* app, SplitOutputOptions* options)
    : CPDE_PODlg(app, kTemplateId)
    , m_options(options)
{
    setWindowTitle(QStringLiteral("Output Options"));
    auto* target = withId(new QGroupBox(QStringLiteral("Target Folder"), this), 1562);
    // Radio buttons exclude one another within the same parent, so the folder pair and the three
    // labelling choices need their own group boxes as parents to be independent.
    m_same = withId(
        new QRadioButton(QStringLiteral("The &Same Folder Selected at Start"), target), 1563);
    m_other = withId(new QRadioButton(QStringLiteral("A &Folder on My Computer"), target), 1564);
    m_folder = withId(new QLineEdit(target), 1565);
    m_folder->setReadOnly(true);
    m_browse = withId(new QPushButton(QStringLiteral("Browse..."), target), 1566);
    auto* targetLayout = new QGridLayout(target);
    targetLayout->addWidget(m_same, 0, 0, 1, 2);
    targetLayout->addWidget(m_other, 1, 0, 1, 2);
    targetLayout->addWidget(m_folder, 2, 0);
    targetLayout->addWidget(m_browse, 2, 1);

    auto* labeling = withId(new QGroupBox(QStringLiteral("File Labeling"), this), 1567);
    const char* labelTexts[3] = {"Use top-level book&mark names for file names",
        "Add label and number be&fore original name", "Add label and number &after original name"};
    auto* labelLayout = new QGridLayout(labeling);
    labelLayout->addWidget(new QLabel(QStringLiteral("File name:"), labeling), 0, 0, 1, 2);
    for (int i = 0; i < 3; ++i) {
        // The index i doubles as the labelMode value: 0 for bookmark names, 1 for before and 2 for
        // after the name.
        m_labels[i] =
            withId(new QRadioButton(QString::fromLatin1(labelTexts[i]), labeling), 1568 + i);
        labelLayout->addWidget(m_labels[i], i + 1, 0, 1, 2);
        connect(m_labels[i], &QRadioButton::clicked, this, [this] { onLabelChoice(); });
    }
    m_useLabel = withId(new QCheckBox(QStringLiteral("Use &label:"), labeling), 1571);
    m_label = withId(new QLineEdit(labeling), 1572);
    m_useSeparator = withId(
        new QCheckBox(QStringLiteral("Use se&parator between original name and label:"), labeling),
        1573);
    m_separator = withId(new QLineEdit(labeling), 1574);
    labelLayout->addWidget(m_useLabel, 4, 0);
    labelLayout->addWidget(m_label, 4, 1);
    labelLayout->addWidget(m_useSeparator, 5, 0);
    labelLayout->addWidget(m_separator, 5, 1);
    m_noOverwrite =
        withId(new QCheckBox(QStringLiteral("&Do not overwrite existing files"), this), 1575);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    POButtons(this, QStringLiteral("&OK"), QStringLiteral("&Cancel"), &ok, &cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(target);
    layout->addWidget(labeling);
    layout->addWidget(m_noOverwrite);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // clicked is sent for user clicks and not by setChecked. Filling the dialog thus moves no
    // focus, but OnInitDialog has to call the update methods itself.
    connect(m_same, &QRadioButton::clicked, this, [this] { onFolderChoice(); });
    connect(m_other, &QRadioButton::clicked, this, [this] { onFolderChoice(); });
    connect(m_browse, &QPushButton::clicked, this, &CPDE_POSplitOptDlg::OnBrowse);
    connect(m_useLabel, &QCheckBox::clicked, this, [this] {
        onChecks();
        if (m_useLabel->isChecked())
            m_label->setFocus();
    });
    connect(m_useSeparator, &QCheckBox::clicked, this, [this] {
        onChecks();
        if (m_useSeparator->isChecked())
            m_separator->setFocus();
    });
}

BOOL CPDE_POSplitOptDlg::OnInitDialog()
{
    CPDE_PODlg::OnInitDialog();
    if (GetApp())
        GetApp()->LocalizeDialog(nullptr, QByteArray(kPODialogSection), this, int(kTemplateId));
    if (!m_options)
        return 1;
    const SplitOutputOptions& o = *m_options;
    if (o.sameFolder == 1) {
        m_same->setChecked(true);
    } else {
        m_other->setChecked(true);
        m_folder->setText(o.outputFolder);
    }
    onFolderChoice();
    // Bookmark names are offered only when the split is by bookmarks (kind 2).
    m_labels[0]->setEnabled(o.splitKind == 2);
    // The clamp protects the array index on the next line: a stored 5 becomes 2, and -1 becomes 0.
    m_labelChoice = std::clamp(o.labelMode, 0, 2);
    m_labels[m_labelChoice]->setChecked(true);
    m_useLabel->setChecked(o.useLabel == 1);
    m_label->setText(o.label);
    m_useSeparator->setChecked(o.useSeparator == 1);
    m_separator->setText(o.separator);
    m_noOverwrite->setChecked(o.noOverwrite == 1);
    onLabelChoice();
    return 1;
}

void CPDE_POSplitOptDlg::onFolderChoice()
{
    const bool other = m_other->isChecked();
    m_folder->setEnabled(other);
    m_browse->setEnabled(other);
}

void CPDE_POSplitOptDlg::onLabelChoice()
{
    for (int i = 0; i < 3; ++i) {
        if (m_labels[i]->isChecked())
            m_labelChoice = i;
    }
    const bool names = m_labelChoice == 0;
    m_useLabel->setEnabled(!names);
    // The check boxes are switched before onChecks runs, because it reads their enabled state.
    // When bookmark names are chosen, both fields are disabled whatever the boxes say, and the
    // check marks are kept for a later change of mode.
    m_useSeparator->setEnabled(!names);
    if (names) {
        m_label->setEnabled(false);
        m_separator->setEnabled(false);
    } else {
        onChecks();
    }
}

// A field can be edited only while its check box is both enabled and checked.
void CPDE_POSplitOptDlg::onChecks()
{
    m_label->setEnabled(m_useLabel->isEnabled() && m_useLabel->isChecked());
    m_separator->setEnabled(m_useSeparator->isEnabled() && m_useSeparator->isChecked());
}

void CPDE_POSplitOptDlg::OnBrowse()
{
    FolderDialogRequest request;
    request.caption = text(GetApp(), kTextBrowseOutput);
    const FolderDialogResult chosen = folderDialog(request, this);
    if (!chosen.accepted || chosen.folder.isEmpty())
        return;
    QString folder = chosen.folder.left(260);
    // The field always gets a folder ending in a slash, so "/tmp/out" becomes "/tmp/out/". Typing
    // is blocked by the read-only field, so its text comes from here or from the stored options.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_folder->setText(folder);
}

// Copies the controls into the caller's options, which stay untouched until here, so a cancel
// needs no undoing. Without an app or options, or after a change of the active document, the
// dialog closes with IDOK and writes nothing.
void CPDE_POSplitOptDlg::accept()
{
    IPDE_App* app = GetApp();
    if (!app || app->GetActiveDocument() != m_document || !m_options) {
        done(IDOK);
        return;
    }
    if (m_other->isChecked() && m_folder->text().isEmpty()) {
        POMessage(app, text(app, kTextNoOutputFolder), MB_OK);
        // Returns without done, so the dialog stays open for the user to pick a folder; no option
        // has been changed yet.
        return;
    }
    SplitOutputOptions& o = *m_options;
    o.sameFolder = m_same->isChecked() ? 1 : 0;
    o.outputFolder = m_folder->text();
    o.labelMode = m_labelChoice;
    o.useLabel = m_useLabel->isChecked() ? 1 : 0;
    o.label = m_label->text();
    o.useSeparator = m_useSeparator->isChecked() ? 1 : 0;
    o.separator = m_separator->text();
    o.noOverwrite = m_noOverwrite->isChecked() ? 1 : 0;
    done(IDOK);
}

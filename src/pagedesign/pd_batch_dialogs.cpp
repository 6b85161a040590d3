/*
 * Shows three modal dialogs around a batch run over PDF files: one collects where and under which
 * names the results are written, one lists failures as a tree, one picks among open documents.
 * Their constructors build the controls with numeric ids; OnInitDialog then translates the
 * captions and fills the controls from public fields or from a list given beforehand. Handlers put
 * the user's choices back into those fields, and the dialog ends through done with the id of the
 * button. The output dialog changes some fields while it is still open, so they describe the
 * user's decision after IDOK, not after IDCANCEL.
 */
#include "pagedesign/pd_batch_dialogs.h"

#include "host/app.h"
#include "host/lang.h"
#include "pagedesign/pd_module.h"
#include "platform/prompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using qx::host::GetDlgCtrlID;
using qx::host::SetDlgCtrlID;
using qx::platform::IDCANCEL;
using qx::platform::IDOK;

namespace {

// The three dialogs give this one section to their base class and to LocalizeDialog, so both look
// up the same texts.
constexpr const char kSection[] = "QelPDF";
// The characters a file name cannot hold.
constexpr char16_t kForbidden[] = u"\\/:*?\"<>|";

// A null owner gives a null app, which localize accepts.
IPDE_App* appOf(CPDE_PD_UIMgr* owner)
{
    return owner ? owner->GetApp() : nullptr;
}

QString loadText(CPDE_PD_UIMgr* owner, int id, const char* fallback)
{
    // An empty string from the loader counts as missing, so the fallback serves both a null owner
    // and an id without text.
    const QString loaded = owner ? CPDE_PDStringLoader(owner->GetModule()).LoadText(id) : QString();
    return loaded.isEmpty() ? QString::fromUtf8(fallback) : loaded;
}

void localize(IPDE_App* app, QWidget* dialog, int id)
{
    // Without an app the dialog keeps the English captions set by its constructor.
    if (app)
        app->LocalizeDialog(nullptr, QByteArray(kSection), dialog, id);
}

// Tags the control and returns it with its own type, so that creation and id fit into one member
// initializer. Control finds the widget later by the same number.
template <class W> W* withId(W* widget, int id)
{
    SetDlgCtrlID(widget, id);
    return widget;
}

// Layout of the output dialog, in pixels.
constexpr int kOutputWidth = 560;
constexpr int kOutputHeight = 448;
// What the naming group loses when the Bates choice is hidden: the overwrite box moves from y 289
// to 254, exactly where the hidden button was.
constexpr int kBatesRowHeight = 35;
// What the dialog loses when the log group is hidden: its height goes from 448 to 343, and OK and
// Cancel move from y 408 to 303, still below the shortened naming group, which ends at 128 + 157 =
// 285.
constexpr int kLogPartHeight = 105;

}  // namespace

// ---- output options ----

CPDE_PDOutputDlg::CPDE_PDOutputDlg(CPDE_PD_UIMgr* owner, QWidget* parent)
    : CPDE_DialogEx(2466, parent, appOf(owner), nullptr, QByteArray(kSection), 1, 0, 0)
    , m_owner(owner)
    , m_targetGroup(withId(new QGroupBox(QStringLiteral("Target Folder"), this), 2469))
    , m_sameFolder(withId(
          new QRadioButton(QStringLiteral("&The Same Folder Selected at Start"), this), 2470))
    , m_otherFolder(
          withId(new QRadioButton(QStringLiteral("A &Folder on My Computer"), this), 2471))
    , m_browse(withId(new QPushButton(QStringLiteral("&Browse..."), this), 2472))
    , m_folderEdit(withId(new QLineEdit(this), 2473))
    , m_namingGroup(withId(new QGroupBox(QStringLiteral("File Naming"), this), 2474))
    , m_keepNames(withId(new QRadioButton(QStringLiteral("&Keep original file names"), this), 2475))
    , m_addToNames(
          withId(new QRadioButton(QStringLiteral("&Add to original file names:"), this), 2476))
    , m_beforeLabel(withId(new QLabel(QStringLiteral("Insert Before"), this), 2477))
    , m_afterLabel(withId(new QLabel(QStringLiteral("Insert After"), this), 2478))
    , m_prefixEdit(withId(new QLineEdit(this), 2479))
    , m_originalLabel(withId(new QLabel(QStringLiteral("+original file name+"), this), 2480))
    , m_suffixEdit(withId(new QLineEdit(this), 2481))
    , m_pdfLabel(withId(new QLabel(QStringLiteral(".pdf"), this), 2482))
    , m_fromBates(withId(new QRadioButton(QStringLiteral("&Replace file names with starting and "
                                                         "ending Bates number "
                                                         "(e.g.000100-000115.pdf)"),
                             this),
          2483))
    , m_overwrite(withId(new QCheckBox(QStringLiteral("&Overwrite existing files"), this), 2484))
    , m_logGroup(withId(new QGroupBox(QStringLiteral("&Log File"), this), 2485))
    , m_createLog(withId(new QCheckBox(QStringLiteral("&Create log file"), this), 2486))
    , m_changeLog(withId(new QPushButton(QStringLiteral("C&hange log file location"), this), 2487))
    , m_logLabel(withId(new QLabel(this), 2488))
    , m_ok(withId(new QPushButton(QStringLiteral("OK"), this), IDOK))
    , m_cancel(withId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL))
{
    // The controls are children of the dialog, so Qt deletes them with it and the member pointers
    // need no cleanup.
    setWindowTitle(QStringLiteral("Output Options"));
    // The radio buttons of each group exclude each other, as the groups are drawn.
    auto* targetButtons = new QButtonGroup(this);
    // The five radio buttons share the dialog as parent, and Qt would otherwise treat them as one
    // exclusive set: choosing a naming rule would then clear the folder choice.
    targetButtons->addButton(m_sameFolder);
    targetButtons->addButton(m_otherFolder);
    auto* namingButtons = new QButtonGroup(this);
    namingButtons->addButton(m_keepNames);
    namingButtons->addButton(m_addToNames);
    namingButtons->addButton(m_fromBates);
    // The path shown here comes from targetFolder, which the caller or the folder dialog sets;
    // typing is shut out.
    m_folderEdit->setReadOnly(true);
    m_folderEdit->setAccessibleName(QStringLiteral("Target Folder"));
    m_prefixEdit->setAccessibleName(QStringLiteral("Insert Before"));
    m_suffixEdit->setAccessibleName(QStringLiteral("Insert After"));
    m_changeLog->setEnabled(false);
    m_ok->setDefault(true);
    // Push buttons in a dialog are auto-default at first, so one that has the focus would take
    // Enter away from OK.
    for (QPushButton* b : {m_browse, m_changeLog, m_cancel})
        b->setAutoDefault(false);
    // The groups are drawn behind their controls.
    for (QGroupBox* g : {m_targetGroup, m_namingGroup, m_logGroup})
        g->lower();

    // As wide as the longest choice needs; the right-hand controls keep to the right edge.
    const int w = std::max(kOutputWidth, m_fromBates->sizeHint().width() + 48);
    // All positions are absolute or derived from w, with no layout manager: a new row means
    // shifting the rows below it by hand and checking the two height constants against them. For
    // example, a size hint of 540 gives w = 588, while a hint of 500 leaves it at 560.
    m_targetGroup->setGeometry(10, 8, w - 20, 112);
    m_sameFolder->setGeometry(24, 32, w - 60, 22);
    m_otherFolder->setGeometry(24, 58, w - 260, 22);
    m_browse->setGeometry(w - 140, 55, 116, 28);
    m_folderEdit->setGeometry(24, 86, w - 48, 24);
    m_namingGroup->setGeometry(10, 128, w - 20, 192);
    m_keepNames->setGeometry(24, 152, w - 60, 22);
    m_addToNames->setGeometry(24, 178, w - 60, 22);
    m_beforeLabel->setGeometry(44, 202, 150, 18);
    m_afterLabel->setGeometry(334, 202, 150, 18);
    m_prefixEdit->setGeometry(44, 222, 150, 24);
    m_originalLabel->setGeometry(198, 222, 132, 24);
    m_suffixEdit->setGeometry(334, 222, 150, 24);
    m_pdfLabel->setGeometry(488, 222, 40, 24);
    m_fromBates->setGeometry(24, 254, w - 40, 28);
    m_overwrite->setGeometry(24, 289, 400, 22);
    m_logGroup->setGeometry(10, 326, w - 20, 72);
    m_createLog->setGeometry(24, 346, 240, 24);
    m_changeLog->setGeometry(w - 260, 344, 236, 28);
    m_logLabel->setGeometry(24, 372, w - 48, 22);
    m_ok->setGeometry(w - 210, 408, 96, 28);
    m_cancel->setGeometry(w - 106, 408, 96, 28);
    setFixedSize(w, kOutputHeight);

    // The handlers hang on clicked, which setChecked does not emit, so OnInitDialog can set the
    // buttons without running them.
    connect(m_sameFolder, &QRadioButton::clicked, this, &CPDE_PDOutputDlg::OnSameFolder);
    connect(m_otherFolder, &QRadioButton::clicked, this, &CPDE_PDOutputDlg::OnOtherFolder);
    connect(m_browse, &QPushButton::clicked, this, &CPDE_PDOutputDlg::OnBrowse);
    for (QRadioButton* r : {m_keepNames, m_addToNames, m_fromBates})
        connect(r, &QRadioButton::clicked, this, &CPDE_PDOutputDlg::OnNamingChoice);
    connect(m_overwrite, &QCheckBox::clicked, this, &CPDE_PDOutputDlg::OnOverwrite);
    connect(m_createLog, &QCheckBox::clicked, this, &CPDE_PDOutputDlg::OnCreateLog);
    connect(m_changeLog, &QPushButton::clicked, this, &CPDE_PDOutputDlg::OnChangeLogFolder);
    connect(m_ok, &QPushButton::clicked, this, &CPDE_PDOutputDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CPDE_PDOutputDlg::reject);
    // Lets eventFilter see a key before the edit handles it.
    m_prefixEdit->installEventFilter(this);
    m_suffixEdit->installEventFilter(this);
}

int CPDE_PDOutputDlg::DoModal(int outputMode)
{
    // Set before the base class runs the dialog, because OnInitDialog chooses the layout by it.
    mode = outputMode;
    return CPDE_DialogEx::DoModal();
}

QWidget* CPDE_PDOutputDlg::Control(int id) const
{
    // The search covers nested children too and stops at the first match, so an id has to be
    // unique within the dialog.
    for (QWidget* child : findChildren<QWidget*>())
        if (GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

QString CPDE_PDOutputDlg::text(int id, const char* fallback) const
{
    return loadText(m_owner, id, fallback);
}

void CPDE_PDOutputDlg::message(const QString& body, unsigned icon)
{
    // Without an owner no box appears, but the callers still do their part: OnOverwrite sets the
    // check box and eventFilter drops the key.
    if (m_owner)
        m_owner->MessageBox(body, qx::platform::MB_OK | icon, QString(), nullptr, 0, this);
}

// Carries just these three values; the folder, the naming choice and the log folder are kept by
// the handlers and by accept.
void CPDE_PDOutputDlg::UpdateData(bool save)
{
    if (save) {
        overwrite = m_overwrite->isChecked() ? 1 : 0;
        namePrefix = m_prefixEdit->text();
        nameSuffix = m_suffixEdit->text();
    } else {
        m_overwrite->setChecked(overwrite != 0);
        m_prefixEdit->setText(namePrefix);
        m_suffixEdit->setText(nameSuffix);
    }
}

// Derives the radio buttons from the fields. A filled targetFolder selects the other folder; a
// filled prefix or suffix selects added names and outranks nameFromBates, which counts when both
// are empty.
BOOL CPDE_PDOutputDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    UpdateData(false);
    localize(GetApp(), this, 2466);
    if (!targetFolder.isEmpty()) {
        m_otherFolder->setChecked(true);
        m_folderEdit->setText(targetFolder);
        m_browse->setEnabled(true);
    } else {
        m_sameFolder->setChecked(true);
        m_browse->setEnabled(false);
    }
    if (!namePrefix.isEmpty() || !nameSuffix.isEmpty()) {
        m_addToNames->setChecked(true);
        m_prefixEdit->setText(namePrefix);
        m_suffixEdit->setText(nameSuffix);
    } else {
        (nameFromBates ? m_fromBates : m_keepNames)->setChecked(true);
        m_prefixEdit->setEnabled(false);
        m_suffixEdit->setEnabled(false);
    }
    // A filled logFolder is the one sign that a log is wanted, so it decides the label, the button
    // and the check box together.
    if (mode == 0) {
        m_logLabel->setText(logFolder);
        m_changeLog->setEnabled(!logFolder.isEmpty());
        m_createLog->setChecked(!logFolder.isEmpty());
    } else {
        m_fromBates->hide();
        // These shifts start from the constructor's geometry, so this branch fits one run per
        // dialog object; a second run would move everything again.
        m_overwrite->move(m_overwrite->x(), m_overwrite->y() - kBatesRowHeight);
        m_namingGroup->resize(m_namingGroup->width(), m_namingGroup->height() - kBatesRowHeight);
        for (QWidget* w :
            std::initializer_list<QWidget*> {m_logGroup, m_createLog, m_changeLog, m_logLabel})
            w->hide();
        for (QPushButton* b : {m_ok, m_cancel})
            b->move(b->x(), b->y() - kLogPartHeight);
        // The constructor fixed the size, so a plain resize would have no effect here.
        setFixedSize(width(), height() - kLogPartHeight);
    }
    return 1;
}

void CPDE_PDOutputDlg::OnSameFolder()
{
    m_sameFolder->setChecked(true);
    // An empty targetFolder stands for the folder of each source file, here and in the batch job.
    // The edit keeps its path, so OnOtherFolder can take it up again.
    targetFolder.clear();
    m_browse->setEnabled(false);
    m_ok->setEnabled(true);
}

void CPDE_PDOutputDlg::OnOtherFolder()
{
    m_otherFolder->setChecked(true);
    targetFolder = m_folderEdit->text();
    m_folderEdit->setText(targetFolder);
    m_browse->setEnabled(true);
    // OK waits until OnBrowse delivers a folder or the user goes back to the same folder, since an
    // empty targetFolder would mean the latter.
    m_ok->setEnabled(false);
}

// Returns an empty string when the user cancels, which both callers take as no change. The log
// folder is chosen here as well, under the same caption.
QString CPDE_PDOutputDlg::chooseFolder()
{
    qx::platform::FolderDialogRequest request;
    request.caption = text(4495, "Select Folder for Output Files");
    const qx::platform::FolderDialogResult chosen = qx::platform::folderDialog(request, this);
    return chosen.accepted ? chosen.folder : QString();
}

void CPDE_PDOutputDlg::OnBrowse()
{
    const QString folder = chooseFolder();
    if (folder.isEmpty())
        return;
    targetFolder = folder;
    m_folderEdit->setText(targetFolder);
    m_ok->setEnabled(!targetFolder.isEmpty());
}

// The disabled edits keep their text, so it is there again when the user returns to added names;
// accept discards it if another choice stands at the end.
void CPDE_PDOutputDlg::OnNamingChoice()
{
    const bool add = m_addToNames->isChecked();
    m_prefixEdit->setEnabled(add);
    m_suffixEdit->setEnabled(add);
}

void CPDE_PDOutputDlg::OnOverwrite()
{
    // With Bates names the target depends on the numbers, so the comparison with the original name
    // does not apply. accept reads the box later.
    if (m_fromBates->isChecked())
        return;
    // The test below works on the fields, so the typed prefix and suffix must be in them first.
    UpdateData(true);
    // A result lands on its source when both folder and name stay the same. In the same folder, a
    // prefix "x_" makes another file and the box may stay off; with prefix and suffix empty it is
    // switched on again.
    const bool sameFolder = m_sameFolder->isChecked() || targetFolder.isEmpty();
    const bool sameNames =
        !m_addToNames->isChecked() || (namePrefix.isEmpty() && nameSuffix.isEmpty());
    if (sameFolder && sameNames && !m_overwrite->isChecked()) {
        message(text(4432,
                    "These settings you selected will overwrite existing files.\nPlease allow "
                    "this operatin or change to another option which will\nnot require "
                    "overwriting."),
            qx::platform::MB_ICONEXCLAMATION);
        m_overwrite->setChecked(true);
        // Set by hand because UpdateData has already stored 0, and setChecked does not bring the
        // click handler back.
        overwrite = 1;
    }
}

void CPDE_PDOutputDlg::OnCreateLog()
{
    if (m_createLog->isChecked()) {
        // A folder chosen earlier survives unchecking and comes back here; the desktop is used
        // when there is none yet.
        if (logFolder.isEmpty())
            logFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        m_logLabel->setText(logFolder);
        m_changeLog->setEnabled(true);
    } else {
        m_logLabel->clear();
        m_changeLog->setEnabled(false);
    }
}

void CPDE_PDOutputDlg::OnChangeLogFolder()
{
    const QString folder = chooseFolder();
    if (folder.isEmpty())
        return;
    logFolder = folder;
    m_logLabel->setText(logFolder);
}

bool CPDE_PDOutputDlg::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_prefixEdit || watched == m_suffixEdit) && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Keys such as the arrows carry no text and pass through. The check looks at one typed
        // character at a time.
        if (typed.size() == 1 && QStringView(kForbidden).contains(typed.at(0))) {
            message(text(4433,
                        "File names can't contain the following characters:\n\\ / : * ? \" < > "
                        "|"),
                qx::platform::MB_ICONEXCLAMATION);
            // Ends the event here, so the character does not reach the edit.
            return true;
        }
    }
    return CPDE_DialogEx::eventFilter(watched, event);
}

void CPDE_PDOutputDlg::accept()
{
    UpdateData(true);
    // Clears what the final choice does not use. If "x_" was typed and "keep original" chosen
    // afterwards, the prefix leaves empty, so it cannot slip into the target name or select added
    // names next time.
    if (!m_addToNames->isChecked()) {
        namePrefix.clear();
        nameSuffix.clear();
    }
    nameFromBates = m_fromBates->isChecked() ? 1 : 0;
    // An empty logFolder turns logging off in the job. In mode 1 the hidden box stays unchecked,
    // so no log folder comes out of that run.
    if (!m_createLog->isChecked())
        logFolder.clear();
    done(IDOK);
}

void CPDE_PDOutputDlg::reject()
{
    done(IDCANCEL);
}

// ---- warnings and errors ----

CPDE_PDErrorDlg::CPDE_PDErrorDlg(CPDE_PD_UIMgr* owner, QWidget* parent)
    : CPDE_DialogEx(2694, parent, appOf(owner), nullptr, QByteArray(kSection), 1, 0, 0)
    , m_tree(withId(new QTreeWidget(this), 2696))
    , m_owner(owner)
{
    setWindowTitle(QStringLiteral("Warnings and Errors"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setAccessibleName(QStringLiteral("Tree1"));
    auto* ok = withId(new QPushButton(QStringLiteral("OK"), this), IDOK);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    layout->addLayout(row);
    resize(420, 300);
}

int CPDE_PDErrorDlg::DoModal(const BatchErrorList& list)
{
    errors.clear();
    // Borrows plain pointers, so the list has to outlive the dialog run and its entries must not
    // be replaced meanwhile.
    for (const auto& error : list)
        errors.push_back(error.get());
    return CPDE_DialogEx::DoModal();
}

BOOL CPDE_PDErrorDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    localize(GetApp(), this, 2694);
    m_tree->setStyleSheet(QStringLiteral("QTreeView::item { height: 20px; }"));
    const QString labels = loadText(m_owner, 4502, "");
    // One text holds three labels split at the first two slashes: "a/b/c" gives "a", "b" and "c",
    // and "a/b/c/d" leaves "c/d" for the third. With fewer than two slashes the whole text becomes
    // the third label and the second is empty.
    const int first = int(labels.indexOf(u'/'));
    const int second = first < 0 ? -1 : int(labels.indexOf(u'/', first + 1));
    const QString label1 = first < 0 ? QString() : labels.left(first);
    const QString label2 = second < 0 ? QString() : labels.mid(first + 1, second - first - 1);
    const QString label3 = second < 0 ? labels : labels.mid(second + 1);
    const QString saving = loadText(m_owner, 4496, "Saving");
    for (const BatchError* error : errors) {
        if (!error)
            continue;
        const QString head = qx::pagedesign::BatchErrorText(m_owner, error->kind);
        // Each item is handed to its parent on construction and is owned by it, so the bare new
        // expressions below leak nothing.
        auto* root = new QTreeWidgetItem(m_tree, QStringList(head));
        new QTreeWidgetItem(root, QStringList(label1 + error->sourceName));
        // The flag is set for files that failed on opening; saving was not reached, so that row is
        // left out.
        if (!error->flag)
            new QTreeWidgetItem(root, QStringList(label2 + saving));
        // A source that could not be opened has no target.
        if (!error->flag || !error->targetName.isEmpty())
            new QTreeWidgetItem(root, QStringList(label3 + error->targetName));
        root->setExpanded(true);
    }
    return 1;
}

// ---- open PDF files ----

CSelectOpenFilesDlg::CSelectOpenFilesDlg(IPDE_App* app, QWidget* parent)
    : CPDE_DialogEx(2725, parent, app, nullptr, QByteArray(kSection), 1, 0, 0)
    , m_list(withId(new QTreeWidget(this), 2728))
    , m_app(app)
{
    setWindowTitle(QStringLiteral("Open PDF Files"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* add = withId(new QPushButton(QStringLiteral("Add Files"), this), IDOK);
    add->setDefault(true);
    auto* cancel = withId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    cancel->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &CSelectOpenFilesDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSelectOpenFilesDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(add);
    row->addWidget(cancel);
    layout->addLayout(row);
    resize(400, 360);
}

BOOL CSelectOpenFilesDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    localize(m_app, this, 2725);
    // The heading text: the name column's part before the first "/", the date's after the last.
    const QString heading = QStringLiteral("Name/Date");
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({heading.section(u'/', 0, 0), heading.section(u'/', -1)});
    m_list->header()->resizeSection(0, 220);
    m_list->header()->resizeSection(1, 140);
    // A row list that was not set counts as empty.
    const int count = m_rows ? int(m_rows->size()) : 0;
    for (int i = 0; i < count; ++i) {
        const SelectOpenFileRow& r = (*m_rows)[size_t(i)];
        auto* item = new QTreeWidgetItem(m_list, {r.fileName, r.dateText});
        // All rows start selected, so pressing the default button at once takes every document
        // offered.
        item->setSelected(true);
    }
    if (count > 0) {
        // NoUpdate moves the current item without touching the selection; the default behaviour
        // would reduce it to the first row.
        m_list->setCurrentItem(m_list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
        m_list->setFocus();
        // Returns 0 when the list has taken the focus itself, 1 otherwise.
        return 0;
    }
    return 1;
}

void CSelectOpenFilesDlg::accept()
{
    selection.clear();
    const int count = m_list->topLevelItemCount();
    bool any = false;
    // The tree is filled in row order and sorting is not switched on, so item i is row i. With
    // three rows and the second deselected the flags are 1, 0, 1.
    std::vector<std::int32_t> flags(size_t(count), 0);
    for (int i = 0; i < count; ++i)
        if (m_list->topLevelItem(i)->isSelected()) {
            flags[size_t(i)] = 1;
            any = true;
        }
    // With nothing selected the vector stays empty instead of holding zeros, so a caller has to
    // test for empty before indexing by row.
    if (any)
        selection = std::move(flags);
    done(IDOK);
}

void CSelectOpenFilesDlg::reject()
{
    done(IDCANCEL);
}

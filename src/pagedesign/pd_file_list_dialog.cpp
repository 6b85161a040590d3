/*
 * Runs the modal dialog in which a user gathers files for a batch job, orders them and sets the
 * output options. A path offered to the list first passes a pre-add hook, which checks the file
 * and parks a pending entry, and then a post-add hook, which ties that entry to the new tree item.
 * Accepting the dialog copies the row entries, in list order, into the public result that the
 * caller reads. The document checks are free functions with a quiet switch, so the dialog and the
 * exported function at the end share one set of rules. Title and mode must be stored before the
 * modal loop starts, because initialization reads the title.
 */
#include "pagedesign/pd_file_list_dialog.h"

#include "editing/cmdlg_dialogs.h"
#include "host/app.h"
#include "host/handlers.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/ui_manager.h"
#include "pagedesign/pd_batch_dialogs.h"
#include "pagedesign/pd_batch_job.h"
#include "pagedesign/pd_dialogs.h"
#include "pagedesign/pd_module.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "platform/prompts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

using qx::host::GetDlgCtrlID;
using qx::host::SetDlgCtrlID;
using qx::platform::IDCANCEL;
using qx::platform::IDOK;

namespace {

constexpr const char kSection[] = "QelPDF";
constexpr int kDialogId = 2454;
constexpr int kMenuId = 3143;
// The "modify contents" bit of the PDF permission word. Bits of 12 (4 + 8) pass the test 12 & 8,
// while bits of 4 alone give 0 and the document is refused.
constexpr std::uint32_t kPermModify = 8;

const char kAcceptedExtensions[] =
    "\t*.pdf;*.txt;*.text;*.htm;*.html;*.shtml;\t*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.gif;\t*.tif;"
    "*.tiff;*.png;*.wps;*.doc;*.rtf;\t*.docx;*.dot;*.dotx;*.docm;*.dotm;*.ppt;\t*.pptx;*.pot;"
    "*.potx;*.pptm;*.ppsx;*.ppsm;\t*.potm;*.xls;*.xlt;*.xlsx;*.xltx;*.xlsm;\t*.xlsb;*.xltm;"
    "*.vsd;*.mpp;";

// Falls back to the built-in English text both when there is no module and when the loaded string
// is empty, so callers get usable text even without string resources.
QString pdText(CPDE_PageDesignModule* module, int id, const char* fallback)
{
    const QString loaded = module ? CPDE_PDStringLoader(module).LoadText(id) : QString();
    return loaded.isEmpty() ? QString::fromUtf8(fallback) : loaded;
}

// Without a module or UI manager no box appears and 0 is returned. Callers compare the result with
// IDOK or IDYES, so a question that could not be asked counts as not confirmed.
int showMessage(CPDE_PageDesignModule* module, QWidget* parent, const QString& body, unsigned style,
    const QString& caption = QString())
{
    CPDE_PD_UIMgr* ui = module ? module->GetUIMgr() : nullptr;
    return ui ? ui->MessageBox(body, style, caption, nullptr, 0, parent) : 0;
}

// Quiet only suppresses the message. The decision to reject stays with the caller, which has to
// return its own failure value after this call.
void refuse(CPDE_PageDesignModule* module, QWidget* parent, bool quiet)
{
    if (!quiet)
        showMessage(module, parent,
            pdText(module, 4458, "You have no permissions to access the document."),
            qx::platform::MB_OK | qx::platform::MB_ICONINFORMATION);
}

void refuseNoPages(CPDE_PageDesignModule* module, QWidget* parent, bool quiet)
{
    if (!quiet)
        showMessage(module, parent, pdText(module, 4465, "not a PDF or corrupted."),
            qx::platform::MB_OK | qx::platform::MB_ICONINFORMATION);
}

// Turns a null, closed or throwing document into a count of 0, so callers need only the one test
// "<= 0" to reject whatever cannot be paged through.
int pageCountOf(qx::pdfcore::Document* document)
{
    try {
        return document && document->isOpen() ? document->pageCount() : 0;
    } catch (...) {
        return 0;
    }
}

// The common rule set for documents read from disk and documents open in the editor. The tests run
// in sequence and the first that fails decides the message. A null parser passes, so a caller that
// needs a document has to test for that itself, as checkCoreDocument does through the page count.
bool checkParser(
    CPDE_PageDesignModule* module, QWidget* parent, qx::pdfcore::Document* parser, bool quiet)
{
    if (!parser)
        return true;
    IPDE_App* app = module ? module->GetApp() : nullptr;
    try {
        const qx::pdfcore::Object root = qx::pdfcore::catalog(*parser);
        const qx::pdfcore::Object form = root.get("AcroForm");
        // Signed and append-only.
        if (form.isDictionary() && form.get("SigFlags").toInt() == 3) {
            refuse(module, parent, quiet);
            return false;
        }
        if (!(parser->permissionBits() & kPermModify)) {
            refuse(module, parent, quiet);
            return false;
        }
        if (pageCountOf(parser) <= 0) {
            refuseNoPages(module, parent, quiet);
            return false;
        }
        // Decides where rights management is looked for. A document the application has open is
        // judged by its security handler, any other by the Wrapper dictionary in its trailer.
        IPDE_PEDocument* open = app ? app->GetDocumentByPDFDoc(parser) : nullptr;
        if (!open) {
            const qx::pdfcore::Object wrapper = qx::pdfcore::trailer(*parser).get("Wrapper");
            if (wrapper.isDictionary()) {
                const std::string type = wrapper.get("Type").toName();
                if (type == "QelMSRMS" || type == "QelMSRMSV2" || type == "MicrosoftIRMServices")
                    refuse(module, parent, quiet);
                return false;
            }
        } else if (open->HasSecurityHandler()) {
            IReader_SecurityMethod* handler = open->GetSecurityHandler();
            if (handler && QByteArray(handler->GetName()) == "RMS Encryption") {
                refuse(module, parent, quiet);
                return false;
            }
        }
        if (!form.isNull() && root.get("SigFlag").toInt() == 2) {
            refuse(module, parent, quiet);
            return false;
        }
    } catch (...) {
        // An exception while reading the catalog, trailer or permissions is treated as a refusal,
        // so a damaged structure gives the permission message rather than escaping into the dialog
        // code.
        refuse(module, parent, quiet);
        return false;
    }
    return true;
}

bool checkCoreDocument(
    CPDE_PageDesignModule* module, QWidget* parent, qx::pdfcore::Document* document, bool quiet)
{
    // Counting first also catches a null document, which checkParser alone would let through.
    if (pageCountOf(document) <= 0) {
        refuseNoPages(module, parent, quiet);
        return false;
    }
    return checkParser(module, parent, document, quiet);
}

// Asks the editor's own permission check and page count before the parser's, so both views of the
// same document have to allow the change. A null document is rejected without a message, whatever
// quiet says.
bool checkOpenDocument(
    CPDE_PageDesignModule* module, QWidget* parent, IPDE_PEDocument* document, bool quiet)
{
    if (!document)
        return false;
    if (!document->CheckPermission(kPermModify)) {
        refuse(module, parent, quiet);
        return false;
    }
    if (document->GetPageCount() <= 0) {
        refuseNoPages(module, parent, quiet);
        return false;
    }
    return checkParser(module, parent, document->GetPDFDocument(), quiet);
}

}  // namespace

// Builds the controls with provisional English labels; OnInitDialog later sets the title and
// instruction and has the dialog localized. The list gets no owner or add hooks here, so files
// must not be added before OnInitDialog has run.
CPDE_AddFilesDlg::CPDE_AddFilesDlg(CPDE_PageDesignModule* module, QWidget* parent)
    : CPDE_DialogEx(kDialogId, parent, module ? module->GetApp() : nullptr, nullptr,
          QByteArray(kSection), 1, 0, 0)
    , m_module(module)
    , m_list(new vov::CGW_ListCtrl<CPDE_AddFilesDlg>(this))
    , m_instruction(new QLabel(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("Add Files"));
    auto addButton = [this](int id, const char* label) {
        auto* button = new QPushButton(QString::fromUtf8(label), this);
        // Qt makes push buttons in a dialog auto-default, which would let a focused button take
        // over the Enter key. Turning it off leaves Add Files as the default button.
        button->setAutoDefault(false);
        SetDlgCtrlID(button, id);
        return button;
    };
    QPushButton* add = addButton(kIdAddFiles, "Add &Files...");
    add->setDefault(true);
    QPushButton* up = addButton(kIdMoveUp, "Move &Up");
    QPushButton* down = addButton(kIdMoveDown, "Move &Down");
    QPushButton* remove = addButton(kIdRemove, "Re&move");
    QPushButton* outputButton = addButton(kIdOutput, "Out&put...");
    for (QPushButton* b : {up, down, remove})
        b->setEnabled(false);
    SetDlgCtrlID(m_ok, IDOK);
    m_ok->setAutoDefault(false);
    // OK stays disabled until a file has been added; afterAdd enables it.
    m_ok->setEnabled(false);
    auto* cancel = addButton(IDCANCEL, "Cancel");

    connect(add, &QPushButton::clicked, this, [this, add] {
        QMenu* menu = BuildAddMenu();
        // exec blocks until the menu closes, and the chosen action's handler has run by then. The
        // menu is a child of the dialog, so without the deleteLater below one more menu would pile
        // up with every click.
        menu->exec(add->mapToGlobal(QPoint(0, add->height())));
        menu->deleteLater();
    });
    connect(up, &QPushButton::clicked, this, &CPDE_AddFilesDlg::OnMoveUp);
    connect(down, &QPushButton::clicked, this, &CPDE_AddFilesDlg::OnMoveDown);
    connect(remove, &QPushButton::clicked, this, &CPDE_AddFilesDlg::OnRemove);
    connect(outputButton, &QPushButton::clicked, this, &CPDE_AddFilesDlg::OnOutput);
    connect(m_ok, &QPushButton::clicked, this, &CPDE_AddFilesDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CPDE_AddFilesDlg::reject);

    SetDlgCtrlID(m_list, kIdList);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setRootIsDecorated(false);
    // Lets the dialog see the list's key presses before the tree widget uses them for its own
    // navigation; see eventFilter.
    m_list->installEventFilter(this);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CPDE_AddFilesDlg::UpdateButtons);
    // Needed besides the selection signal, because whether Move Down is possible also depends on
    // the number of rows, which can change while the selection stays the same.
    connect(m_list, &vov::xlistctrl::rowsChanged, this, &CPDE_AddFilesDlg::UpdateButtons);

    SetDlgCtrlID(m_instruction, kIdInstruction);
    // The instruction text in bold, 16 pixels high ("Arrial": the system substitutes a face).
    QFont bold(QStringLiteral("Arrial"));
    bold.setPixelSize(16);
    bold.setBold(true);
    m_instruction->setFont(bold);
    m_instruction->setWordWrap(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_instruction, 0, 0, 1, 2);
    grid->addWidget(m_list, 1, 0, 7, 1);
    int row = 1;
    for (QPushButton* b : {add, up, down, remove, outputButton})
        grid->addWidget(b, row++, 1);
    // The five buttons take rows 1 to 5, so row is 6 here. The stretch goes to that empty row and
    // keeps the buttons together at the top beside the list, which spans rows 1 to 7.
    grid->setRowStretch(row, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 8, 0, 1, 2);
    resize(780, 420);
}

CPDE_AddFilesDlg::~CPDE_AddFilesDlg()
{
    // The list is a child widget and is deleted only in the QWidget destructor, after this class's
    // members are gone. Clearing the owner keeps it from pointing at a half-destroyed dialog; both
    // hooks accept a null dialog.
    m_list->m_owner = nullptr;
}

// Mode 0 lets the output dialog change whether names come from Bates numbers, and mode 1 drops
// "Add Open Files" from the add menu. Both values are stored first because the base call runs the
// dialog and returns only when it closes.
int CPDE_AddFilesDlg::DoModal(const QString& windowTitle, int mode)
{
    title = windowTitle;
    outputMode = mode;
    return CPDE_DialogEx::DoModal();
}

QString CPDE_AddFilesDlg::text(int id, const char* fallback) const
{
    return pdText(m_module, id, fallback);
}

void CPDE_AddFilesDlg::message(const QString& body, unsigned icon, const QString& caption)
{
    showMessage(m_module, this, body, qx::platform::MB_OK | icon, caption);
}

BOOL CPDE_AddFilesDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    // Columns of 4499, each three times as wide as its heading.
    const QStringList headings =
        text(4499, "Name/Location/Size/Modified/Date").split(u'/', Qt::KeepEmptyParts);
    m_list->setColumnCount(int(headings.size()));
    m_list->setHeaderLabels(headings);
    for (int i = 0; i < headings.size(); ++i)
        m_list->header()->resizeSection(
            i, 3 * m_list->fontMetrics().horizontalAdvance(headings[int(i)]));
    // From here on, adding a path goes through beforeAdd and afterAdd. They are static functions,
    // so the owner pointer is what leads them back to this dialog.
    m_list->m_owner = this;
    m_list->m_beforeAdd = &CPDE_AddFilesDlg::beforeAdd;
    m_list->m_afterAdd = &CPDE_AddFilesDlg::afterAdd;
    m_list->SetAcceptedExtensions(QString::fromLatin1(kAcceptedExtensions));
    if (IPDE_App* app = GetApp()) {
        int language = 0;
        m_list->SetLanguageId(app->QueryLanguageId(language));
    }
    setWindowTitle(title);
    const QString instruction = text(19901,
        "Add documents to the list below.\nPress Output Options to set the output "
        "preference.\nPress OK when all the desired documenets have been added.");
    m_instruction->setText(instruction);
    if (IPDE_App* app = GetApp())
        app->LocalizeDialog(nullptr, QByteArray(kSection), this, kDialogId);
    // Set again after LocalizeDialog, so the label ends up with this text whatever the
    // localization put into the controls.
    m_instruction->setText(instruction);
    return 1;
}

// Searches the child buttons by control id and returns null for an unknown one. UpdateButtons and
// eventFilter use the result without a test, so the ids they ask for must be given to buttons in
// the constructor.
QPushButton* CPDE_AddFilesDlg::Button(int id) const
{
    for (QPushButton* button : findChildren<QPushButton*>())
        if (GetDlgCtrlID(button) == id)
            return button;
    return nullptr;
}

// Entries are keyed by the tree item, not by row number, so an entry stays with its item when the
// item's position changes. Null means that the row has no entry. The map keeps ownership.
BatchFileEntry* CPDE_AddFilesDlg::RowEntry(int row) const
{
    const auto it = m_rowEntries.find(m_list->topLevelItem(row));
    return it == m_rowEntries.end() ? nullptr : it->second.get();
}

// Creates a new menu for each call, so the mode and the number of open documents are current. The
// caller has to delete it.
QMenu* CPDE_AddFilesDlg::BuildAddMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("AddFiles"));
    const struct {
        int id;
        const char* label;
    } items[] = {{kMenuAddFiles, "Add Files..."}, {kMenuAddFolder, "Add Folder..."},
        {kMenuAddOpenFiles, "Add Open Files..."}};
    for (const auto& item : items) {
        QAction* action = menu->addAction(text(item.id, item.label));
        // The id travels with the action, so the loop below can tell the commands apart after
        // LocalizeMenu, without relying on their text.
        action->setData(item.id);
        qx::host::SetMenuCommandId(action, unsigned(item.id));
    }
    IPDE_App* app = GetApp();
    if (app)
        app->LocalizeMenu(1, QByteArray(kSection), menu, kMenuId);
    // actions() returns the list by value, so deleting an action inside the loop does not disturb
    // the iteration.
    for (QAction* action : menu->actions()) {
        const int id = action->data().toInt();
        if (id == kMenuAddOpenFiles) {
            if (outputMode == 1) {
                menu->removeAction(action);
                delete action;
                continue;
            }
            // The command is offered but greyed out when no document is open.
            action->setEnabled(app && app->CountDocuments() >= 1);
            connect(action, &QAction::triggered, this, &CPDE_AddFilesDlg::OnAddOpenFiles);
        } else if (id == kMenuAddFiles) {
            connect(action, &QAction::triggered, this, &CPDE_AddFilesDlg::OnAddFiles);
        } else if (id == kMenuAddFolder) {
            connect(action, &QAction::triggered, this, &CPDE_AddFilesDlg::OnAddFolder);
        }
    }
    return menu;
}

// Warns about a path that is already listed and returns -1; otherwise returns what the list's
// AddFile gives. The comparison is an exact string match, so two spellings of one file count as
// different. OnAddFiles uses this check, while the folder and open-document commands call AddFile
// directly.
int CPDE_AddFilesDlg::AddChosenFile(const QString& path)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->RowPath(i) == path) {
            message(text(4438, "This file already exists, there is no need to choose it again."),
                qx::platform::MB_ICONWARNING, text(4007, "Bates Numbering"));
            return -1;
        }
    return m_list->AddFile(path);
}

void CPDE_AddFilesDlg::OnAddFiles()
{
    qx::platform::FileDialogRequest request;
    request.filter = qx::platform::qtFilterFromWindows(QStringLiteral("PDF Files(*.pdf)|*.pdf||"));
    request.multiple = true;
    const qx::platform::FileDialogResult chosen = qx::platform::openFileDialog(request, this);
    if (chosen.accepted)
        for (const QString& path : chosen.files)
            AddChosenFile(path);
    UpdateButtons();
}

void CPDE_AddFilesDlg::OnAddFolder()
{
    qx::platform::FolderDialogRequest request;
    request.caption = text(4501, "");
    const qx::platform::FolderDialogResult chosen = qx::platform::folderDialog(request, this);
    if (!chosen.accepted || chosen.folder.isEmpty())
        return;
    QStringList files;
    FindFilesWithExtensions(chosen.folder, QStringLiteral("|.pdf|"), files);
    for (const QString& path : files)
        m_list->AddFile(path);
    if (m_list->topLevelItemCount() > 0) {
        Button(kIdRemove)->setEnabled(true);
        m_ok->setEnabled(true);
    }
    UpdateButtons();
}

// Offers the open documents in a picker and adds the chosen ones. Unsaved changes have to be saved
// first, and a document whose save is declined or fails is skipped while the loop goes on with the
// others.
void CPDE_AddFilesDlg::OnAddOpenFiles()
{
    IPDE_App* app = GetApp();
    if (!app)
        return;
    std::vector<SelectOpenFileRow> rows;
    for (int i = 0; i < app->CountDocuments(); ++i) {
        IPDE_PEDocument* doc = app->GetDocument(i);
        if (!doc)
            continue;
        SelectOpenFileRow row;
        row.document = doc;
        row.path = doc->GetFilePath(1, 1);
        // For a document already modified by its opening, the file on disk is not used for the
        // display: the row shows the full path as its name and the current time as its date.
        const bool modifiedOnOpen = doc->IsModifiedOnOpen() != 0;
        row.fileName = modifiedOnOpen ? row.path : QFileInfo(row.path).fileName();
        const QDateTime when =
            modifiedOnOpen ? QDateTime::currentDateTime() : QFileInfo(row.path).lastModified();
        app->FormatDateTime(row.dateText, when);
        rows.push_back(row);
    }
    CSelectOpenFilesDlg picker(app, this);
    picker.SetRows(&rows);
    if (picker.DoModal() == IDOK && !picker.selection.empty()) {
        for (size_t i = 0; i < rows.size(); ++i) {
            // The selection runs parallel to rows, so index i names the same document in both.
            if (!picker.selection[i])
                continue;
            IPDE_PEDocument* doc = rows[i].document;
            if (doc->IsModified()) {
                QString question =
                    text(4541, "%s needs to be saved. Do you want to save changes and continue?");
                question.replace(QLatin1String("%s"), rows[i].fileName);
                if (showMessage(m_module, this, question,
                        qx::platform::MB_OKCANCEL | qx::platform::MB_ICONWARNING) != IDOK)
                    continue;
                if (doc->IsModifiedOnOpen()) {
                    app->ActivateDocument(doc);
                    if (!doc->SaveWithCallback(nullptr, 0, 0, 0))
                        continue;
                    // The path is read after the save, since saving may have given the document
                    // another one. The old pointer must not be used after CloseDocument, so both
                    // doc and the row take the reopened document, and a failed reopening skips
                    // this file.
                    const QString path = doc->GetFilePath(1, 1);
                    app->CloseDocument(doc, 0, 0, 0);
                    doc = app->OpenDocumentFile(path, 0, 0, QString(), 0);
                    rows[i].document = doc;
                    if (!doc)
                        continue;
                } else {
                    if (!doc->SaveWithCallback(nullptr, 0, 0, 0))
                        continue;
                    doc->ClearModified();
                }
            }
            // Checked quietly: a document that fails here is left out without a message.
            if (CheckOpenDocument(doc, true))
                m_list->AddFile(doc->GetFilePath(1, 1));
        }
    }
    UpdateButtons();
}

// Returning 0 rejects the path and 1 lets it in. With no owner there is nobody to judge the file,
// so it is let in.
BOOL CPDE_AddFilesDlg::beforeAdd(CPDE_AddFilesDlg* dialog, const QString& path)
{
    return dialog ? (dialog->AcceptFile(path) ? 1 : 0) : 1;
}

void CPDE_AddFilesDlg::afterAdd(CPDE_AddFilesDlg* dialog, int row, const QString& path)
{
    if (!dialog)
        return;
    std::unique_ptr<BatchFileEntry> entry = std::move(dialog->m_pendingEntry);
    // Takes the entry that AcceptFile left behind, but only if it belongs to this path. Otherwise
    // the row gets a plain entry holding just the path, so that a password or document pointer
    // never ends up on the wrong file.
    if (!entry || entry->path != path) {
        entry = std::make_unique<BatchFileEntry>();
        entry->path = path;
    }
    dialog->m_rowEntries[dialog->m_list->topLevelItem(row)] = std::move(entry);
    dialog->m_ok->setEnabled(true);
}

bool CPDE_AddFilesDlg::AcceptFile(const QString& path)
{
    // Drops what an earlier attempt left, so a rejected file cannot pass its entry on to the next
    // one.
    m_pendingEntry.reset();
    // Compares the last three characters without regard to case: "a.PDF" goes on to the document
    // checks, while "b.docx" ends in "ocx" and is accepted unopened, marked as converted.
    if (path.right(3).compare(QLatin1String("PDF"), Qt::CaseInsensitive) != 0) {
        m_pendingEntry = std::make_unique<BatchFileEntry>();
        m_pendingEntry->path = path;
        m_pendingEntry->converted = 1;
        return true;
    }
    m_pendingEntry = MakeFileEntry(path, false);
    return m_pendingEntry != nullptr;
}

// Returns an entry for a usable PDF, or null when it is refused. A document open in the editor is
// checked in place; any other is opened just for the checks and closed again, so its entry carries
// the path and perhaps a password, but no document.
std::unique_ptr<BatchFileEntry> CPDE_AddFilesDlg::MakeFileEntry(const QString& path, bool quiet)
{
    IPDE_App* app = GetApp();
    IPDE_PEDocument* open = nullptr;
    // Without an application the index starts at -1 and the loop does not run. The path must match
    // exactly, and the search stops at the first match from the end.
    for (int i = app ? app->CountDocuments() - 1 : -1; i >= 0 && !open; --i)
        if (IPDE_PEDocument* doc = app->GetDocument(i); doc && doc->GetFilePath(1, 1) == path)
            open = doc;
    auto entry = std::make_unique<BatchFileEntry>();
    entry->path = path;
    if (open) {
        if (!CheckOpenDocument(open, quiet) || !CheckCoreDocument(open->GetPDFDocument(), quiet))
            return nullptr;
        // The entry only borrows the editor's document and does not own it.
        entry->document = open;
        entry->password = open->GetPassword().toLocal8Bit();
        return entry;
    }
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    qx::pdfcore::Document parser;
    if (opened.ok()) {
        parser = opened.document;
    } else {
        const bool locked = opened.status == qx::pdfcore::Status::NeedsPassword ||
            opened.status == qx::pdfcore::Status::WrongPassword;
        // Only a password problem is worth a prompt, and only when not quiet. A file that fails to
        // open for another reason, or whose prompt does not yield an open document, is refused.
        // The accepted password is kept in the entry.
        if (!locked || quiet ||
            !PromptPasswordAndOpen(&parser, m_module, this, path, &entry->password) ||
            !parser.isOpen()) {
            refuse(m_module, this, quiet);
            return nullptr;
        }
    }
    // The result is stored before closing, because the checks read pages, catalog and trailer from
    // the open parser.
    const bool accepted = CheckCoreDocument(&parser, quiet);
    parser.close();
    return accepted ? std::move(entry) : nullptr;
}

bool CPDE_AddFilesDlg::CheckCoreDocument(qx::pdfcore::Document* document, bool quiet)
{
    return checkCoreDocument(m_module, this, document, quiet);
}

bool CPDE_AddFilesDlg::CheckOpenDocument(IPDE_PEDocument* document, bool quiet)
{
    return checkOpenDocument(m_module, this, document, quiet);
}

bool CPDE_AddFilesDlg::CheckParser(qx::pdfcore::Document* parser, bool quiet)
{
    return checkParser(m_module, this, parser, quiet);
}

// Derives the state of the move and remove buttons from the selection. It runs after each
// selection or row change, so handlers may call it freely.
void CPDE_AddFilesDlg::UpdateButtons()
{
    // Focusing the list sends FocusIn, which eventFilter answers by calling this method again. By
    // then the list has the focus, so the test fails and the recursion ends.
    if (isVisible() && !m_list->hasFocus())
        m_list->setFocus();
    QList<int> rows = m_list->SelectedRows();
    std::sort(rows.begin(), rows.end());
    QPushButton* up = Button(kIdMoveUp);
    QPushButton* down = Button(kIdMoveDown);
    QPushButton* remove = Button(kIdRemove);
    if (rows.isEmpty()) {
        for (QPushButton* b : {up, down, remove})
            b->setEnabled(false);
        return;
    }
    remove->setEnabled(true);
    // Needs the sorted rows. Rows 2, 3, 4 give 4 - 2 + 1 = 3, which equals their count, so they
    // form one block; rows 2 and 4 give 3 against a count of 2, and both move buttons are
    // disabled.
    const bool contiguous = rows.last() - rows.first() + 1 == rows.size();
    up->setEnabled(contiguous && rows.first() > 0);
    down->setEnabled(contiguous && rows.last() < m_list->topLevelItemCount() - 1);
}

void CPDE_AddFilesDlg::OnMoveUp()
{
    m_list->MoveSelectionUp();
    UpdateButtons();
}

void CPDE_AddFilesDlg::OnMoveDown()
{
    m_list->MoveSelectionDown();
    UpdateButtons();
}

void CPDE_AddFilesDlg::OnRemove()
{
    const QList<int> rows = m_list->SelectedRows();
    if (rows.isEmpty())
        return;
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        QTreeWidgetItem* item = m_list->topLevelItem(rows[i]);
        // The map entry goes before its item. A key left behind would dangle, and a later item
        // allocated at the same address would appear to have this file's entry.
        m_rowEntries.erase(item);
        delete item;
    }
    m_list->SelectOnlyRow(std::max(0, rows.first() - 1));
    UpdateButtons();
}

// The dialog works on copies of the options, which are written back only after OK, so Cancel
// leaves the earlier settings unchanged.
void CPDE_AddFilesDlg::OnOutput()
{
    CPDE_PDOutputDlg dialog(m_module ? m_module->GetUIMgr() : nullptr, this);
    dialog.targetFolder = output.targetFolder;
    dialog.logFolder = output.logFolder;
    dialog.namePrefix = output.namePrefix;
    dialog.nameSuffix = output.nameSuffix;
    dialog.nameFromBates = output.nameFromBates;
    dialog.overwrite = output.overwrite;
    if (dialog.DoModal(outputMode) != IDOK)
        return;
    output.targetFolder = dialog.targetFolder;
    output.overwrite = dialog.overwrite;
    output.namePrefix = dialog.namePrefix;
    output.nameSuffix = dialog.nameSuffix;
    output.logFolder = dialog.logFolder;
    // In other modes the stored value stays as it was, whatever the dialog returned.
    if (outputMode == 0)
        output.nameFromBates = dialog.nameFromBates;
}

void CPDE_AddFilesDlg::accept()
{
    // Starts from empty, so a second attempt after a No does not append the files twice.
    entries.clear();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const BatchFileEntry* row = RowEntry(i);
        if (!row)
            continue;
        // Copied rather than moved out of the row, because the replacement question below may send
        // the user back to the list, where the rows still need their entries.
        auto entry = std::make_unique<BatchFileEntry>();
        entry->path = row->path;
        entry->password = row->password;
        entry->document = row->document;
        entry->converted = row->converted;
        entries.push_back(std::move(entry));
    }
    // Output into the source folder under the source names replaces the originals: asked
    // first, No returns to the list.
    if (output.overwrite && !output.nameFromBates) {
        QStringList replaced;
        for (const auto& entry : entries) {
            const QFileInfo source(entry->path);
            const QFileInfo target(CPDE_PDBatchJobMgr::MakeTargetPath(entry->path, output));
            // Compared as absolute paths, so a relative and an absolute spelling of the same file
            // match. Sources that do not exist are left out, as there is nothing to replace.
            if (source.exists() && target.absoluteFilePath() == source.absoluteFilePath())
                replaced.append(source.fileName());
        }
        if (!replaced.isEmpty()) {
            QString question = QStringLiteral(
                "These files will be replaced by the numbered files:\n%s\n\nDo you want to "
                "replace them?");
            question.replace(QLatin1String("%s"), replaced.join(u'\n'));
            if (showMessage(m_module, this, question,
                    qx::platform::MB_YESNO | qx::platform::MB_ICONWARNING) != qx::platform::IDYES) {
                // The dialog stays open, and the result must not look accepted while the user is
                // still editing the list.
                entries.clear();
                return;
            }
        }
    }
    done(IDOK);
}

void CPDE_AddFilesDlg::reject()
{
    done(IDCANCEL);
}

bool CPDE_AddFilesDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list) {
        if (event->type() == QEvent::FocusIn) {
            UpdateButtons();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The arrow keys move the selected rows whenever the matching button is enabled, and
            // the event is consumed. With row 0 selected, Move Up is disabled, so Up falls through
            // to the tree's normal handling.
            if (key == Qt::Key_Up && Button(kIdMoveUp)->isEnabled()) {
                OnMoveUp();
                return true;
            }
            if (key == Qt::Key_Down && Button(kIdMoveDown)->isEnabled()) {
                OnMoveDown();
                return true;
            }
            if (key == Qt::Key_Delete) {
                OnRemove();
                return true;
            }
        }
    }
    return CPDE_DialogEx::eventFilter(watched, event);
}

namespace qx::pagedesign {

// Gives code outside this file the same open-document check, without needing a dialog. The checks
// above are local to this file, so this is their only exported entry.
bool CheckOpenDocumentForBates(
    CPDE_PageDesignModule* module, IPDE_PEDocument* document, QWidget* parent, bool quiet)
{
    return checkOpenDocument(module, parent, document, quiet);
}

}  // namespace qx::pagedesign

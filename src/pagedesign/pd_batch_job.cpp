/*
 * Puts Bates numbers on a list of PDF files, or takes them off, and writes each result to its
 * target. The two Run functions at the end drive it: they build a job from the entries, let
 * ApplyToAll or RemoveFromAll go through the elements in list order, report the count and show the
 * collected errors. Both loops end in SaveResult, which works out the target path and saves
 * through the editor's document or straight from the opened file. The job owns the files it
 * opened, and its elements refer to them, so the elements must be destroyed first.
 */
#include "pagedesign/pd_batch_job.h"

#include "host/pe_document.h"
#include "pagedesign/pd_batch_dialogs.h"
#include "pagedesign/pd_dialogs.h"
#include "pagedesign/pd_element.h"
#include "pagedesign/pd_hf_dialog.h"
#include "pagedesign/pd_hf_element.h"
#include "pagedesign/pd_hf_settings.h"
#include "pagedesign/pd_module.h"
#include "pdfcore/context.h"
#include "pdfcore/save.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using qx::pagedesign::kResultCancelled;
using qx::pagedesign::kResultNone;

QString batchText(CPDE_PD_UIMgr* owner, int id, const char* fallback)
{
    // A null owner or an empty loaded text leads to the English fallback.
    const QString loaded = owner ? CPDE_PDStringLoader(owner->GetModule()).LoadText(id) : QString();
    return loaded.isEmpty() ? QString::fromUtf8(fallback) : loaded;
}

// The text with its "%d" filled in order.
QString fillCounts(QString text, int first, int second)
{
    // Replaces the first "%d" left on each pass: "%d of %d" with 2 and 3 becomes "2 of 3". A
    // translation with one placeholder gets the first number alone.
    for (int value : {first, second}) {
        const int at = int(text.indexOf(QLatin1String("%d")));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(value));
    }
    return text;
}

// Hands out a reference to one function-local object, so SetBatesSettingsRunner and
// RunBatesSettingsDialog work on the same runner, created on first use.
qx::pagedesign::BatesSettingsRunner& settingsRunner()
{
    static qx::pagedesign::BatesSettingsRunner runner;
    return runner;
}

}  // namespace

void BatchFileEntry::ReleaseEntry()
{
    if (!convertedPath.isEmpty())
        QFile::remove(convertedPath);
    // Clearing the path makes a second call harmless and keeps it from deleting a later file of
    // the same name.
    convertedPath.clear();
}

CPDE_PDBatchJobMgr::~CPDE_PDBatchJobMgr()
{
    // The elements hold the documents: they go first.
    elements.clear();
    for (auto& parser : coreParsers)
        if (parser)
            parser->close();
    coreParsers.clear();
}

// Opens a file for the job and keeps it. The pointer returned belongs to coreParsers and is valid
// as long as the job holds it; null means refused, with the reason in refusal, which is 0 on
// success.
qx::pdfcore::Document* CPDE_PDBatchJobMgr::OpenFile(
    const QString& path, const QByteArray& password, int* refusal, QWidget* parent)
{
    if (refusal)
        *refusal = 0;
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    // The first try goes without a password, so a password given for an unlocked file is simply
    // not used. Both statuses count as locked, because the file itself was recognised.
    const bool locked = opened.status == qx::pdfcore::Status::NeedsPassword ||
        opened.status == qx::pdfcore::Status::WrongPassword;
    if (locked && !password.isEmpty())
        opened = qx::pdfcore::Document::open(path, QString::fromLocal8Bit(password));
    std::unique_ptr<qx::pdfcore::Document> parser;
    if (opened.ok()) {
        parser = std::make_unique<qx::pdfcore::Document>(std::move(opened.document));
    } else if (locked && password.isEmpty() && parent && owner) {
        // The file list lets a file in with its password; one that came without asks now.
        qx::pdfcore::Document asked;
        if (PromptPasswordAndOpen(&asked, owner->GetModule(), parent, path) && asked.isOpen())
            parser = std::make_unique<qx::pdfcore::Document>(std::move(asked));
    }
    if (!parser) {
        if (refusal)
            *refusal = locked ? BatchError::kPassword : BatchError::kNotPdf;
        return nullptr;
    }
    if (!qx::pagedesign::GetUsableCoreDocument(parser.get())) {
        if (refusal) {
            int pages = 0;
            try {
                // Separates two refusals: a file that has pages but is not usable is restricted,
                // while one with no pages, or whose page count throws, is reported as not a PDF.
                pages = parser->pageCount();
            } catch (...) {}
            *refusal = pages > 0 ? BatchError::kRestricted : BatchError::kNotPdf;
        }
        parser->close();
        return nullptr;
    }
    // The name and the document are added together, so index i means the same file in both lists;
    // GetSourcePath depends on it.
    fileNames << path;
    coreParsers.push_back(std::move(parser));
    return coreParsers.back().get();
}

void CPDE_PDBatchJobMgr::AddOpenError(BatchErrorList& errors, const QString& source, int kind)
{
    auto error = std::make_unique<BatchError>();
    error->kind = kind;
    error->sourceName = qx::pagedesign::GetFoundFileName(source);
    // Marks an error from before any target existed, which makes the error dialog leave out the
    // saving and target rows.
    error->flag = 1;
    // Collected whether or not a log is wanted, since the options arrive later, with ApplyToAll.
    openLog += QFileInfo(source).fileName() + QStringLiteral("    ") +
        qx::pagedesign::BatchErrorText(owner, kind) + QStringLiteral("\r\n");
    errors.push_back(std::move(error));
}

// Returns how many elements count as done. Errors from opening come first in the list, followed by
// those from saving.
int CPDE_PDBatchJobMgr::ApplyToAll(const _tagPDE_PD_HAFSETTINGS& settings,
    const BatchOutputOptions& options, BatchErrorList& errors)
{
    logText.clear();
    // The files that could not be opened are named first.
    if (!options.logFolder.isEmpty())
        logText = openLog;
    for (auto& error : openErrors)
        errors.push_back(std::move(error));
    // The pointers were moved out above; emptying the list keeps a second run from reporting null
    // entries.
    openErrors.clear();
    int done = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
        CPDE_PDArtElement* element = elements[i].get();
        _tagPDE_PD_SETTINGS* own = element->GetSettings();
        // The clone remembers the element's own settings while the batch settings are in use; they
        // are copied back after Apply. An element without settings skips both steps.
        std::unique_ptr<_tagPDE_PD_SETTINGS> kept(own ? own->Clone() : nullptr);
        if (own)
            own->CopyPageRange(&settings);
        // Numbering runs on across files, so each element after the first picks up from the one
        // before it in the list, even if that one could not be saved. This has to happen before
        // Apply.
        if (element->GetKind() == qx::pagedesign::kKindBates && i > 0)
            if (auto* bates = dynamic_cast<CPDE_PDBatesNumberingElement*>(element))
                bates->ContinueNumbering(elements[i - 1].get());
        const int result = element->Apply(true);
        // Counted as done but not saved, so the element gets no output file and no log line.
        if (result == kResultNone) {
            ++done;
            continue;
        }
        // Stops the batch, but files already saved stay as they are and the log is still written
        // for them.
        if (result == kResultCancelled)
            break;
        if (own && kept)
            own->CopyPageRange(kept.get());
        kept.reset();
        if (SaveResult(element, options, errors))
            ++done;
    }
    WriteLogFile(options);
    return done;
}

int CPDE_PDBatchJobMgr::RemoveFromAll(const BatchOutputOptions& options, BatchErrorList& errors)
{
    for (auto& error : openErrors)
        errors.push_back(std::move(error));
    openErrors.clear();
    int done = 0;
    for (auto& element : elements) {
        const int result = element->Remove(true);
        if (result == kResultCancelled)
            break;
        // Nothing was found and the result would land on its own source, so the file is left
        // untouched and not counted. With another folder, a prefix or a suffix the copy is still
        // written, so the target folder ends up with the whole set.
        if (result == kResultNone && options.overwrite && options.targetFolder.isEmpty() &&
            options.namePrefix.isEmpty() && options.nameSuffix.isEmpty())
            continue;
        if (SaveResult(element.get(), options, errors))
            ++done;
    }
    return done;
}

void CPDE_PDBatchJobMgr::addError(
    BatchErrorList& errors, int kind, const QString& source, const QString& target)
{
    auto error = std::make_unique<BatchError>();
    error->kind = kind;
    error->sourceName = qx::pagedesign::GetFoundFileName(source);
    error->targetName = qx::pagedesign::GetFoundFileName(target);
    errors.push_back(std::move(error));
}

// Returns true when the element counts as done. A false result comes with an entry in errors,
// except for a null element.
bool CPDE_PDBatchJobMgr::SaveResult(
    CPDE_PDArtElement* element, const BatchOutputOptions& options, BatchErrorList& errors)
{
    if (!element)
        return false;
    auto* bates = dynamic_cast<CPDE_PDBatesNumberingElement*>(element);
    const QString source = GetSourcePath(element);
    QString target;
    if (options.nameFromBates) {
        const QString name =
            (bates ? bates->GetBatesRangeText(QStringLiteral("-")) : QString()) + ".pdf";
        // Without a range text there is no name to build. The element counts as done, with no file
        // and no log line. A range such as 000100-000115 gives "000100-000115.pdf".
        if (name == QLatin1String(".pdf"))
            return true;
        target = GetTargetFolder(source, options) + name;
    } else {
        target = MakeTargetPath(source, options);
    }
    if (!options.logFolder.isEmpty()) {
        // One log line is the file name, four spaces, then the range with a tab between its ends.
        // It is added before the file is written.
        logText += QFileInfo(target).fileName() + QStringLiteral("    ");
        const QString range = bates ? bates->GetBatesRangeText(QStringLiteral("\t")) : QString();
        logText += range + QStringLiteral("\r\n");
    }
    // This covers the source itself too: same folder, same name and overwrite off give kExists.
    if (!options.overwrite && QFileInfo::exists(target)) {
        addError(errors, BatchError::kExists, source, target);
        return false;
    }
    // A document open in the editor is saved by the editor, in place or under the new path; the
    // others go through saveCoreDocument.
    if (IPDE_PEDocument* document = element->GetDocument()) {
        qx::pagedesign::RefreshDocumentViews(document, true);
        // A save that fails, in place or to another file, is an error of the file.
        const BOOL saved = target == source ? document->SaveWithCallback(nullptr, 0, 0, 1)
                                            : document->SaveDocument(target, nullptr, 0, 0, 1, 1);
        if (!saved) {
            addError(errors, BatchError::kNotWritten, source, target);
            return false;
        }
        return true;
    }
    return saveCoreDocument(element, source, target, errors);
}

bool CPDE_PDBatchJobMgr::saveCoreDocument(CPDE_PDArtElement* element, const QString& source,
    const QString& target, BatchErrorList& errors)
{
    qx::pdfcore::Document* document = element->GetCoreDocument();
    const QFileInfo info(target);
    bool writable = document && info.dir().exists();
    if (writable && info.exists()) {
        QFile probe(target);
        // Opening for read and write leaves the content alone and shows whether the file is locked
        // or read-only. It is tried on existing files only, as it would create a missing one. The
        // probe closes at the end of this block, before the save.
        writable = probe.open(QIODevice::ReadWrite);
    }
    if (writable) {
        // The file is replaced only once the whole result is written; the source stays as it was
        // when writing fails.
        try {
            qx::pdfcore::saveToFile(*document, target);
        } catch (const qx::pdfcore::PdfError&) {
            // A PDF error becomes an ordinary entry for this file, so the batch goes on with the
            // next one.
            writable = false;
        }
    }
    if (!writable) {
        addError(errors, BatchError::kNotWritten, source, target);
        return false;
    }
    return true;
}

// An editor document knows its own path. For the others the match in coreParsers gives the index
// into fileNames; without a match the path is empty.
QString CPDE_PDBatchJobMgr::GetSourcePath(CPDE_PDArtElement* element) const
{
    if (!element)
        return {};
    if (IPDE_PEDocument* document = element->GetDocument())
        return document->GetFilePath(1, 1);
    const qx::pdfcore::Document* core = element->GetCoreDocument();
    for (size_t i = 0; core && i < coreParsers.size(); ++i)
        if (*coreParsers[i] == *core && int(i) < fileNames.size())
            return fileNames[int(i)];
    return {};
}

bool CPDE_PDBatchJobMgr::WriteLogFile(const BatchOutputOptions& options) const
{
    // False also means that there was nothing to write, not just that writing failed.
    if (options.logFolder.isEmpty() || logText.isEmpty())
        return false;
    // The name is fixed, so a log from an earlier run in the same folder is replaced, in one step.
    return qx::platform::replaceFileAtomically(
        QDir(options.logFolder).filePath(QStringLiteral("Bates.log")), LogFileBytes(logText));
}

QString CPDE_PDBatchJobMgr::GetTargetFolder(
    const QString& sourcePath, const BatchOutputOptions& options)
{
    // The result ends with a slash, so a name can be appended directly: "/out" and "/out/" both
    // give "/out/". Without a target folder, "/in/a.pdf" gives "/in/", and a bare file name gives
    // an empty folder.
    if (!options.targetFolder.isEmpty())
        return options.targetFolder.endsWith(u'/') ? options.targetFolder
                                                   : options.targetFolder + u'/';
    const int slash = int(sourcePath.lastIndexOf(u'/'));
    return slash < 0 ? QString() : sourcePath.left(slash + 1);
}

QString CPDE_PDBatchJobMgr::MakeTargetPath(
    const QString& sourcePath, const BatchOutputOptions& options)
{
    // With prefix "x_" and suffix "_y", "/in/a.tif" becomes "/in/x_a_y.pdf". With empty options
    // "/in/a.pdf" maps to itself, which SaveResult takes as saving in place.
    const QString name = sourcePath.mid(sourcePath.lastIndexOf(u'/') + 1);
    return GetTargetFolder(sourcePath, options) + options.namePrefix + StripExtension(name) +
        options.nameSuffix + QStringLiteral(".pdf");
}

QString CPDE_PDBatchJobMgr::StripExtension(const QString& name)
{
    const int dot = int(name.lastIndexOf(u'.'));
    // Cuts at the last dot: "a.b.pdf" gives "a.b". A name without a dot, or with its one dot in
    // front, stays whole, so the result is not empty for a name like ".pdf".
    return dot <= 0 ? name : name.left(dot);
}

QByteArray CPDE_PDBatchJobMgr::LogFileBytes(const QString& text)
{
    // The leading byte order mark lets text editors recognise the log as UTF-16.
    return qx::platform::toUtf16Le(QChar(0xFEFF) + text);
}

namespace qx::pagedesign {

// Serves both the error dialog and the log, so the two use the same words. An unknown kind gives
// an empty text.
QString BatchErrorText(CPDE_PD_UIMgr* owner, int kind)
{
    switch (kind) {
    case BatchError::kExists:
        return batchText(
            owner, 4497, "Fail to save. Save would require overwriting existing file.");
    case BatchError::kNotWritten:
        return batchText(owner, 4510,
            "The file is read-only, or another applicatino is using it. Please save the document "
            "with a different name.");
    case BatchError::kPassword:
        return batchText(owner, 4590, "The password of the document was not given or is wrong.");
    case BatchError::kRestricted:
        return batchText(owner, 4458, "You have no permissions to access the document.");
    case BatchError::kNotPdf:
        return batchText(owner, 4465, "not a PDF or corrupted.");
    default:
        return {};
    }
}

void SetBatesSettingsRunner(BatesSettingsRunner runner)
{
    settingsRunner() = std::move(runner);
}

int RunBatesSettingsDialog(CPDE_PD_UIMgr* owner, IPDE_PEDocument* document,
    qx::pdfcore::Document* coreDocument, QWidget* parent, _tagPDE_PD_HAFSETTINGS& out)
{
    // A runner that has been set replaces the dialog completely, including the filling of out.
    if (settingsRunner())
        return settingsRunner()(owner, document, coreDocument, parent, out);
    std::unique_ptr<CPDE_PDHeaderFooterSettingsDlg> dialog;
    // The editor's document has priority when both are given; with neither there is nothing to
    // show, and the answer is IDCANCEL.
    if (document)
        dialog = std::make_unique<CPDE_PDHeaderFooterSettingsDlg>(document, owner, parent);
    else if (coreDocument)
        dialog = std::make_unique<CPDE_PDHeaderFooterSettingsDlg>(*coreDocument, owner, parent);
    if (!dialog)
        return qx::platform::IDCANCEL;
    const int answer = dialog->RunHeaderFooterDialog(1);
    // The caller's settings change on IDOK alone; any other answer is reported as IDCANCEL.
    if (answer == qx::platform::IDOK)
        out.CopyPageRange(&dialog->GetSettings());
    return answer == qx::platform::IDOK ? qx::platform::IDOK : qx::platform::IDCANCEL;
}

// Lets the user set up the numbering on one sample file, then applies it to the whole list. The
// entries are used up: the list is empty on return, whatever the user answered.
void RunAddBatesNumbering(CPDE_PD_UIMgr* owner, BatchFileList& entries,
    const BatchOutputOptions& options, QWidget* parent)
{
    BatchErrorList errors;
    BatchFileEntry* chosen = nullptr;
    for (const auto& entry : entries)
        if (entry && !(entry->converted && entry->convertedPath.isEmpty()))
            chosen = entry.get();
    if (!chosen) {
        if (owner)
            owner->MessageBox(batchText(owner, 4430, "No documents can be handled."),
                qx::platform::MB_OK | qx::platform::MB_ICONINFORMATION);
        entries.clear();
        return;
    }
    std::unique_ptr<qx::pdfcore::Document> preview;
    bool haveDocument = chosen->document != nullptr;
    if (!haveDocument) {
        const bool converted = chosen->converted != 0;
        const QString path = converted ? chosen->convertedPath : chosen->path;
        // The password belongs to the original file, so a converted copy is opened without one.
        const QString password = converted ? QString() : QString::fromLocal8Bit(chosen->password);
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path, password);
        if (opened.ok()) {
            preview = std::make_unique<qx::pdfcore::Document>(std::move(opened.document));
            haveDocument = true;
        }
    }
    if (haveDocument) {
        _tagPDE_PD_HAFSETTINGS settings(owner ? owner->GetModule() : nullptr);
        const int answer =
            RunBatesSettingsDialog(owner, chosen->document, preview.get(), parent, settings);
        if (answer == qx::platform::IDOK) {
            // The job opens the same file again and may write over it, so the preview is closed
            // first.
            if (preview)
                preview->close();
            preview.reset();
            // The job lives in this block, so its elements and opened files are gone before the
            // pages are reloaded and the entries cleared below.
            CPF_BatchJobTemplate<CPDE_PDBatesNumberingElement> job;
            job.BuildElements(entries, owner, parent);
            const int done = job.ApplyToAll(settings, options, errors);
            if (owner)
                owner->MessageBox(fillCounts(batchText(owner, 4429,
                                                 "Bates Number has been successfully applied to "
                                                 "%d of %d PDF file."),
                                      done, int(entries.size())),
                    qx::platform::MB_OK | qx::platform::MB_ICONINFORMATION);
        }
    }
    // Still open here if the user cancelled the settings.
    if (preview)
        preview->close();
    preview.reset();
    for (const auto& entry : entries) {
        IPDE_PEDocument* document = entry ? entry->document : nullptr;
        if (!document)
            continue;
        // Pages for which the editor holds no PDF page are skipped; the others are reloaded so
        // that they show the document's present content.
        for (int i = document->GetPageCount() - 1; i >= 0; --i)
            if (IPDE_PEPage* page = document->GetPage(i); page && page->GetPDFPage())
                document->ReloadPage(i, 1);
        document->ClearModified();
    }
    entries.clear();
    if (!errors.empty()) {
        // The errors carry their own file names, so they can be shown after the entries are gone.
        CPDE_PDErrorDlg dialog(owner, parent);
        dialog.DoModal(errors);
    }
}

// Needs no settings dialog and no sample file, so the job starts at once. Like the adding run, it
// empties the list and shows its errors last.
void RunRemoveBatesNumbering(CPDE_PD_UIMgr* owner, BatchFileList& entries,
    const BatchOutputOptions& options, QWidget* parent)
{
    CPF_BatchJobTemplate<CPDE_PDBatesNumberingElement> job;
    job.BuildElements(entries, owner, parent);
    BatchErrorList errors;
    const int done = job.RemoveFromAll(options, errors);
    if (owner)
        owner->MessageBox(fillCounts(batchText(owner, 4503,
                                         "Bates Numbering has been successfully removed form %d "
                                         "of %d PDF files."),
                              done, int(entries.size())),
            qx::platform::MB_OK | qx::platform::MB_ICONINFORMATION);
    entries.clear();
    if (!errors.empty()) {
        CPDE_PDErrorDlg dialog(owner, parent);
        dialog.DoModal(errors);
    }
}

}  // namespace qx::pagedesign

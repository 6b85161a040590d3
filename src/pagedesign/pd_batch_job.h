// The Bates numbering batch run over many files: the file entries of the file list, the output
// options, the errors collected per file, and the job that opens every file, applies or removes
// one Bates element per file with numbering carried from file to file, writes each result under
// its output name and keeps the log "Bates.log".
#pragma once

#include "pdfcore/document.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CPDE_PD_UIMgr;
class CPDE_PDArtElement;
class CPDE_PDBatesNumberingElement;
class IPDE_PEDocument;
class QWidget;
struct _tagPDE_PD_HAFSETTINGS;

// One chosen file.
struct BatchFileEntry {
    QString path;
    QString convertedPath;  // a temporary PDF made from a file that was not a PDF
    QByteArray password;
    IPDE_PEDocument* document = nullptr;  // the file is open in the editor
    std::int32_t converted = 0;           // convertedPath is the file to open

    ~BatchFileEntry() { ReleaseEntry(); }
    // Deletes the temporary PDF of a converted file.
    void ReleaseEntry();
};
using BatchFileList = std::vector<std::unique_ptr<BatchFileEntry>>;

// Where the results go and how they are named.
struct BatchOutputOptions {
    QString targetFolder;  // empty: the folder of each source file
    QString logFolder;     // empty: no log file
    QString namePrefix;
    QString nameSuffix;
    std::int32_t nameFromBates = 0;  // name each result after its first and last Bates number
    std::int32_t overwrite = 1;      // an existing target file may be replaced
};

// One file that could not be written.
struct BatchError {
    enum Kind : std::int32_t {
        kExists = 1,      // the target exists and overwriting is off
        kNotWritten = 2,  // the target cannot be written
        kPassword = 3,    // the source needs a password that was not given
        kRestricted = 4,  // the source's permissions do not allow changing it
        kNotPdf = 5       // the source is no PDF or is damaged
    };
    std::int32_t kind = 0;
    QString sourceName;
    QString targetName;
    std::int32_t flag = 0;  // set: the source could not be opened (no target)
};
using BatchErrorList = std::vector<std::unique_ptr<BatchError>>;

class CPDE_PDBatchJobMgr {
public:
    CPDE_PDBatchJobMgr() = default;
    virtual ~CPDE_PDBatchJobMgr();
    CPDE_PDBatchJobMgr(const CPDE_PDBatchJobMgr&) = delete;
    CPDE_PDBatchJobMgr& operator=(const CPDE_PDBatchJobMgr&) = delete;

    // Opens and checks one file; its document (kept by the job) or null. `refusal` gets the
    // BatchError kind of a file that does not open or cannot be changed. With `parent` set, a
    // file locked by a password that was not given asks for it.
    qx::pdfcore::Document* OpenFile(const QString& path, const QByteArray& password = {},
        int* refusal = nullptr, QWidget* parent = nullptr);
    // Names a source that could not be opened: an error of the run, and a line of the log.
    void AddOpenError(BatchErrorList& errors, const QString& source, int kind);
    // The errors of the sources that BuildElements could not open.
    BatchErrorList& OpenErrors() { return openErrors; }
    // The add run with the settings of the header/footer dialog; the number of files done.
    int ApplyToAll(const _tagPDE_PD_HAFSETTINGS& settings, const BatchOutputOptions& options,
        BatchErrorList& errors);
    // The remove run; the number of files done.
    int RemoveFromAll(const BatchOutputOptions& options, BatchErrorList& errors);
    // Names, logs and writes the file of one element; whether it was done.
    bool SaveResult(
        CPDE_PDArtElement* element, const BatchOutputOptions& options, BatchErrorList& errors);
    QString GetSourcePath(CPDE_PDArtElement* element) const;
    // Writes "Bates.log" into the log folder when the run logged something.
    bool WriteLogFile(const BatchOutputOptions& options) const;

    // The folder of the results, ending in "/".
    static QString GetTargetFolder(const QString& sourcePath, const BatchOutputOptions& options);
    static QString MakeTargetPath(const QString& sourcePath, const BatchOutputOptions& options);
    // The name up to its last "." (the whole name without one or when it starts with it).
    static QString StripExtension(const QString& name);
    // The bytes of a log file: U+FEFF and the text, UTF-16LE.
    static QByteArray LogFileBytes(const QString& logText);

    const std::vector<std::unique_ptr<CPDE_PDArtElement>>& Elements() const { return elements; }
    const QString& LogText() const { return logText; }
    CPDE_PD_UIMgr* Owner() const { return owner; }

protected:
    std::vector<std::unique_ptr<CPDE_PDArtElement>> elements;
    std::vector<std::unique_ptr<qx::pdfcore::Document>> coreParsers;
    QStringList fileNames;  // parallel to coreParsers
    QString logText;
    QString openLog;  // the log lines of the sources that could not be opened
    BatchErrorList openErrors;
    CPDE_PD_UIMgr* owner = nullptr;

private:
    void addError(BatchErrorList& errors, int kind, const QString& source, const QString& target);
    bool saveCoreDocument(CPDE_PDArtElement* element, const QString& source, const QString& target,
        BatchErrorList& errors);
};

// The job for one element kind: it adds the creation of the elements.
template <class Element> class CPF_BatchJobTemplate : public CPDE_PDBatchJobMgr {
public:
    // One element per entry whose file opens, in list order; 1. A file that does not open is
    // named in OpenErrors() and the log; with `parent` set a missing password is asked for.
    int BuildElements(const BatchFileList& entries, CPDE_PD_UIMgr* uiMgr, QWidget* parent = nullptr)
    {
        owner = uiMgr;
        for (const auto& entry : entries) {
            if (!entry)
                continue;
            if (entry->document) {
                elements.push_back(std::make_unique<Element>(entry->document, uiMgr));
                continue;
            }
            qx::pdfcore::Document* document = nullptr;
            int refusal = 0;
            if (!entry->password.isEmpty()) {
                document = OpenFile(entry->path, entry->password, &refusal);
            } else if (!entry->convertedPath.isEmpty()) {
                document = OpenFile(entry->convertedPath, {}, &refusal);
                if (document)
                    fileNames.back() = entry->path;
            } else if (entry->converted) {
                refusal = BatchError::kNotPdf;
            } else {
                document = OpenFile(entry->path, {}, &refusal, parent);
            }
            if (document)
                elements.push_back(std::make_unique<Element>(*document, uiMgr));
            else
                AddOpenError(openErrors, entry->path, refusal ? refusal : BatchError::kNotPdf);
        }
        return 1;
    }
};

namespace qx::pagedesign {

// What went wrong with a file of a run, by BatchError kind.
QString BatchErrorText(CPDE_PD_UIMgr* owner, int kind);

// The header/footer settings dialog in its batch mode on the preview file (an open document or
// a core document): IDOK with the chosen settings copied into `out`, else IDCANCEL.
using BatesSettingsRunner = std::function<int(CPDE_PD_UIMgr* owner, IPDE_PEDocument* document,
    qx::pdfcore::Document* coreDocument, QWidget* parent, _tagPDE_PD_HAFSETTINGS& out)>;
// Replaces the dialog (tests give a stand-in); an empty runner restores the dialog.
void SetBatesSettingsRunner(BatesSettingsRunner runner);
int RunBatesSettingsDialog(CPDE_PD_UIMgr* owner, IPDE_PEDocument* document,
    qx::pdfcore::Document* coreDocument, QWidget* parent, _tagPDE_PD_HAFSETTINGS& out);

// The add run after the file list closed with OK: settings on one file, every file numbered,
// the summary and the errors; the entries are released and the list emptied.
void RunAddBatesNumbering(CPDE_PD_UIMgr* owner, BatchFileList& entries,
    const BatchOutputOptions& options, QWidget* parent);
// The remove run over the entries of the file list.
void RunRemoveBatesNumbering(CPDE_PD_UIMgr* owner, BatchFileList& entries,
    const BatchOutputOptions& options, QWidget* parent);

}  // namespace qx::pagedesign

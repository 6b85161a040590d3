// CPE_Document: one open document as the application shell holds it. On top of the document
// source it opens a path (form-data files redirected to the PDF they belong to, document-open
// handlers offered the path), attaches a PDF core document under an untitled name, keeps the
// title and the close question, and saves: over its own file (through "~$" + name beside it),
// to another file, or as a copy, with the writing on a worker thread in slices that the user can
// cancel (document_save.cpp).
//
// What the shell's frames, views and dialogs do for a document comes through DocumentShell.
#pragma once

#include "document/doc_source.h"
#include "host/host_types.h"
#include "platform/prompts.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CPE_Document;
class IPDE_PEDocument;

namespace qx::document {

// Message to a view's window: close the document and open the path (a heap QString that the
// receiver deletes) again; wParam 1 after a Save As.
inline constexpr unsigned kMsgReopenDocument = 1024 + 1000;

// Open kinds given to the facade (IPDE_PEDocument::SetModuleValueA).
enum OpenKind { kOpenPdf = 0, kOpenFdf = 3, kOpenXdp = 4, kOpenXfdf = 5 };

// Save flags of the writer.
inline constexpr std::uint32_t kSaveIncremental = 1;
inline constexpr std::uint32_t kSaveProgressive = 4;
inline constexpr std::uint32_t kSaveObjectStreams = 8;

// The flags of a save: the document's own with 4 and 8; an incremental save keeps 8 only for a
// file that was read with cross-reference streams (`parsed` false: no parser).
std::uint32_t CombineSaveFlags(std::uint32_t own, bool parsed, bool parsedWithXrefStreams);

// The progress indicator of a save.
class SaveProgress {
public:
    virtual ~SaveProgress() = default;
    virtual void SetRange(int low, int high)
    {
        (void)low;
        (void)high;
    }
    virtual void SetText(const QString& text) { (void)text; }
    virtual void SetPos(int pos) { (void)pos; }
    // Processes the user-interface thread's pending events.
    virtual void PumpMessages() {}
    virtual bool IsCancelled() { return false; }
};

// What the application shell does for documents. The defaults do nothing.
class DocumentShell {
public:
    virtual ~DocumentShell() = default;
    // The program runs as an embedded (OLE) server.
    virtual bool IsEmbeddedServer() { return false; }
    virtual bool IsFullScreen() { return false; }
    virtual void LeaveFullScreen() {}
    virtual void StopAutoScroll() {}
    // The window of the active view, and of the document's first view (message targets).
    virtual PDE_HWND ActiveViewWindow() { return nullptr; }
    virtual PDE_HWND FirstViewWindow(CPE_Document* doc)
    {
        (void)doc;
        return nullptr;
    }
    virtual PDE_HWND ActiveChildFrame() { return nullptr; }
    // The frame's path name of the document (the recent-file list gets it when asked).
    virtual void SetPathName(CPE_Document* doc, const QString& path, bool addToRecent)
    {
        (void)doc;
        (void)path;
        (void)addToRecent;
    }
    virtual void RefreshCaptions(bool afterSave) { (void)afterSave; }
    // The main frame's open-file dialog for the PDF of a form-data file; empty on Cancel.
    virtual QString ChoosePdfFile(const QString& proposedName)
    {
        (void)proposedName;
        return {};
    }
    // The target (`href` of the file element) of an XFDF file as a local path.
    virtual QString ReadXfdfTarget(const QString& xfdfPath)
    {
        (void)xfdfPath;
        return {};
    }
    // The main frame's record of documents without a file of their own.
    virtual bool KeepsUntitledRecord() { return false; }
    virtual void ReplaceUntitledRecord(const QString& oldPath, const QString& newPath)
    {
        (void)oldPath;
        (void)newPath;
    }
    // A new progress indicator for a save (null: none).
    virtual std::unique_ptr<SaveProgress> CreateSaveProgress() { return nullptr; }
    // The program's prompt for the open password of a file; true with the typed password on OK.
    virtual bool AskOpenPassword(const QString& displayName, QString* password)
    {
        (void)displayName;
        (void)password;
        return false;
    }
    // Starts the user's mail program with a new message ("mailto:"); true when it was handed on.
    virtual bool StartMailProgram() { return false; }
    // Whether an open document shows the file at `path` though it does not bear its name (a
    // temporary result shown under a title): a save onto it is refused as onto an open file.
    virtual bool ShowsFile(const QString& path)
    {
        (void)path;
        return false;
    }
};

// Installs the shell (not owned; null restores the default); returns the previous one.
DocumentShell* SetDocumentShell(DocumentShell* shell);
DocumentShell& documentShell();

}  // namespace qx::document

class CPE_Document : public CPE_DocSource {
public:
    // Called after a successful save with (facade, written path); the document then reopens.
    using SaveCallback = std::function<void(IPDE_PEDocument* doc, const QString& path)>;

    CPE_Document();
    ~CPE_Document() override;

    // ---- Opening and closing ----
    BOOL OnOpenDocument(const QString& path);
    void OnCloseDocument();
    void OnFinalRelease();
    BOOL OpenFormDataFile(int kind, PDE_HWND owner, QString& path);
    QString ResolveFdfTarget(const QString& fdfPath);
    QString ResolveXfdfTarget(const QString& xfdfPath);
    BOOL AttachCoreDocument(const qx::pdfcore::Document& doc, const QString& displayPath);
    static QString MakeUntitledName();
    // With `ignoreContainer` 0 the container base address wins; with `current` 0 a private copy
    // answers the user's file.
    QString GetDisplayPath(BOOL ignoreContainer, BOOL current);
    // IDYES, IDNO or IDCANCEL.
    int AskSaveBeforeClose(BOOL allowCancel);
    // Whether the document can be saved: its file is as it was, or, when it was removed,
    // replaced or made unreadable since, every object still reads through the open handle (else
    // the person is told what cannot be read).
    BOOL CheckFileAvailable();
    void RequestReload();
    // While set, full saves write every object on its own (no object streams).
    void SetPlainObjects(bool plain) { m_plainObjects = plain; }
    void SetTitle(const QString& title);
    const QString& GetTitle() const { return m_title; }
    void RefreshTitleAfterChange();
    void RefreshTitleAfterSave();
    void OnSourceLost() override;
    BOOL IsModified() const { return m_mfcModified; }
    void SetModifiedFlag(BOOL flag) { m_mfcModified = flag; }

    // ---- Saving ----
    BOOL SaveToPath(const QString& path, BOOL rebind, const SaveCallback& callback,
        BOOL keepBinding, BOOL showProgress, BOOL allowProcessor);
    BOOL SaveInPlace(const SaveCallback& callback, BOOL showProgress, BOOL allowProcessor);
    BOOL SaveToFile(const QString& path, BOOL showProgress, BOOL allowProcessor);
    BOOL DoSaveAs(BOOL showProgress);
    void OnFileSaveAs(BOOL showProgress);
    void OnFileSaveCopy(BOOL showProgress);
    void SaveCopyTo(const QString& path, BOOL keepBinding, BOOL showProgress);
    BOOL SaveReadOnlyFileAs(BOOL rebind);
    // The mail copy: 0 when the document has no unsaved change (its own file goes unchanged);
    // else the document is written to a new private file of the temporary folder, which `path`
    // receives with both marks set (a proposed display name without a file title becomes the
    // product's). A failed write still answers 1 and leaves everything as it was. The document
    // stays bound to its own file; the caller deletes the copy.
    BOOL SaveToTempFile(QString& path, QString& displayName, BOOL* temporary, BOOL* saved);
    // Mail without a mail interface: tells the user to attach the file, then starts the mail
    // program (nothing is attached); 1.
    BOOL OnFileSendMail(const QString& path);
    QString AskPdfSavePath();
    BOOL IsOwnFile(const QString& path);
    static BOOL IsOpenInAnyDocument(const QString& path);
    static BOOL IsReadOnlyFile(const QString& path);
    BOOL RunSaveProcessor(BOOL allow);
    // Replaces the content of the XMP packet's xmp:ModifyDate element; 0 when there is none.
    BOOL UpdateXmpModifyDate(const QDateTime& localTime);
    static QByteArray FormatXmpDate(const QDateTime& localTime);
    // "D:YYYYMMDDHHmmSS" followed by the sign and "HH'mm'" of the offset from UTC.
    static QByteArray FormatPdfDate(const QDateTime& localTime);
    BOOL AfterSave();
    // The name a save over `path` writes first: "~$" + name beside it while no file or link has
    // that name and it fits the file system, else an unpredictable name beside it ("~$" + name
    // shortened + random + suffix). Nothing is created (the save creates it exclusively, taking
    // another random name when this one was taken meanwhile).
    static QString TemporarySaveName(const QString& path);

    // ---- State ----
    int GetOpenMode() const { return m_openMode; }
    void SetOpenMode(int mode) { m_openMode = mode; }
    const QString& GetFormDataPath() const { return m_formDataPath; }
    void SetFormDataPath(const QString& path) { m_formDataPath = path; }
    void SetContainerBase(const QString& base) { m_containerBase = base; }
    // The folder of the file an untitled document was made from: where its Save As starts.
    void SetMadeFromFolder(const QString& folder) { m_madeFromFolder = folder; }
    BOOL IsEmbedded() const { return m_embedded; }
    void SetEmbedded(BOOL embedded) { m_embedded = embedded; }
    const QString& GetMfcPathName() const { return m_mfcPathName; }
    void SetPathName(const QString& path, bool addToRecent);
    BOOL IsFinalRelease() const { return m_finalRelease; }
    // The clock the saves stamp documents with (tests set a fixed one; null: the current time).
    static void SetClock(std::function<QDateTime()> clock);
    // The program's own Save As dialog: the suggested file name and a Windows filter in, the
    // choice out; no answer leaves the question to the save prompt.
    using SaveAsDialog = std::function<std::optional<qx::platform::FileDialogResult>(
        const QString& fileName, const QString& filter, QWidget* parent)>;
    static void SetSaveAsDialog(SaveAsDialog dialog);

private:
    // Every object of the open document reads (streams included); else why not.
    bool sourceReadable(QString* problem);
    enum class WriteResult { Done, Failed, Cancelled, WriterError };
    enum class OutsideAnswer { Unchanged, Overwrite, SaveElsewhere, Cancel };
    // The shared steps of the writing ops: commit (W2) when asked, dates, announcement,
    // progress, flags, save processor, writing to `target` (or through the content-provider
    // handler), and the failure clean-up. `reopenDue` is set when the handler asks for a reopen.
    // `shownPath` is the file that messages name (the user's file for a temporary target).
    BOOL writeDocument(const QString& target, const QString& shownPath, int willSaveFlag,
        BOOL commit, BOOL showProgress, BOOL allowProcessor, BOOL throughHandler, bool* reopenDue);
    WriteResult runWriter(const QString& target, const QString& shownPath, BOOL toMemory,
        qx::document::SaveProgress* progress, QByteArray* bytes);
    // When the document's file (the user's file for a private copy) changed since it was read or
    // last saved, asks whether to overwrite it, save elsewhere or not save.
    OutsideAnswer askIfChangedOutside();
    // Text 5040, followed by the cause when one is known.
    void showCouldNotSave(const QString& path, int err, const QString& found = {});
    void failedSave(WriteResult result);
    BOOL finishSaveInPlace(const QString& tempName);
    void reopenFileLock(const QString& path);
    // Tells that `path` is a folder, a pipe or a device, which is never opened.
    void refuseSpecialFile(const QString& path);
    void postReopen(PDE_HWND window, const QString& path, std::uint64_t wParam);
    void writeDates();
    // A document claiming PDF/A that now holds a font without its program loses the claim
    // from its XMP; the person is told once.
    void dropBrokenPdfAClaim();

    int m_openMode = 0;
    QString m_formDataPath;
    QString m_monikerName;
    QString m_containerBase;
    QString m_madeFromFolder;
    QString m_title;
    QString m_mfcPathName;
    BOOL m_embedded = 0;
    BOOL m_mfcModified = 0;
    BOOL m_finalRelease = 0;
    BOOL m_sourceLostShown = 0;
    // The user was told that an incremental save had to write the whole file.
    BOOL m_wroteInFullShown = 0;
    BOOL m_pdfAClaimDroppedShown = 0;
    // The temporary file of a save over the document's own file, made by the save itself and
    // written and read only through this descriptor (-1: none).
    int m_saveTempFd = -1;
    // The save writes over an existing file in place, keeping its owner and group; the person
    // was asked whether the file may change hands.
    bool m_keepOwnerInPlace = false;
    bool m_ownerAsked = false;
    // The person said another program's version of the file may be overwritten.
    bool m_overwriteAnswered = false;
    // Asks, when writing over `path` would change its owner or group, whether to write it in
    // place; false when the person cancels. Sets the two flags above.
    bool askOwnerChange(const QString& path);
    bool m_plainObjects = false;
};

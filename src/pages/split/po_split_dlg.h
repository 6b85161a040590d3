// The "Split Document" dialog, the splitter engine that runs on it once it has closed, and the
// warning prompt shown before splitting a document with attachments.
#pragma once

#include "pages/po_dlg.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace qx::pdfcore {
class Bitmap;
class Document;
}  // namespace qx::pdfcore

class CPDE_CMDlg_NumberSpinEdit;
class IReader_RegistryManager;
class IReader_UIProgress;
class QCheckBox;
class QLabel;
class QPainter;
class QPushButton;
class QRadioButton;

// The output options of one split.
struct SplitOutputOptions {
    int sameFolder = 1;    // 1: beside each source file; 0: into outputFolder
    QString outputFolder;  // ends with "/" when chosen by browsing
    int labelMode = 2;     // 0 bookmark names, 1 label and number first, 2 after the name
    int useLabel = 1;
    int useSeparator = 1;
    QString label;  // string 6024 "Part"
    QString separator = QStringLiteral("_");
    int noOverwrite = 1;
    int splitKind = 0;  // the mode last chosen: 0 pages, 1 size, 2 bookmarks
};

// One page measured alone by splitting by size.
struct SplitTempPage {
    QString path;
    std::int64_t size = 0;
    int pageIndex = 0;
};

// One top-level bookmark: its title and the page it points to.
struct BMSplitInfoNode {
    QString title;
    int pageIndex = 0;
};

class CPDE_POSplitDlg : public CPDE_PODlg {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1548;

    // How one written part ended.
    enum class PartOutcome { Written, Cancelled, TargetExists, WriteFailed };

    explicit CPDE_POSplitDlg(IPDE_App* app);
    ~CPDE_POSplitDlg() override;

    BOOL OnInitDialog() override;
    void accept() override;

    // Mode buttons 1549, 1550, 1551.
    void OnModeChosen(int mode);
    // 1555 "&Apply to Mutiple...": puts the dialog document back into an emptied list.
    void OnApplyToMultiple();

    // The engine.
    int SplitFiles();
    int SplitByPageCount(QList<FileInfo*>& list, int pagesPerPart, SplitOutputOptions& options);
    int SplitByFileSize(QList<FileInfo*>& list, double limit, SplitOutputOptions& options);
    int SplitByBookmarks(QList<FileInfo*>& list, SplitOutputOptions& options);

    // Splitting by size. Outcomes: 1 done, 2 cancelled, 3 target exists, 4 write failed.
    // A new hidden folder inside the output folder (never one that existed); empty on failure.
    static QString MakeTempFolder(const QString& outputFolder);
    static void EmptyFolder(const QString& folder, bool remove);
    int MeasurePages(int first, int count, IPDE_PEDocument* doc, IReader_UIProgress* progress,
        const QString& tempFolder);
    int FindOversizePages(std::vector<int>& out, std::int64_t limit, IReader_UIProgress* progress);
    int WritePartsBySize(int first, int end, IPDE_PEDocument* doc,
        const SplitOutputOptions& options, IReader_UIProgress* progress, int estimate,
        const QString& stem, const QString& folder, std::int64_t limit, int pageCount,
        int& counter);
    int CopyOversizePage(const SplitOutputOptions& options, const QString& stem,
        const QString& folder, int& counter, int index);
    const std::vector<SplitTempPage>& TempPages() const { return m_tempPages; }
    // Parts written (each write of a part counts, also re-writes while growing or shrinking).
    int PartWrites() const { return m_partWrites; }

    // Splitting by bookmarks: the top-level bookmarks sorted by page, then the end entry.
    static void CollectTopLevelBookmarks(
        const qx::pdfcore::Document& doc, QList<BMSplitInfoNode>& out);

    QString MakeOutputPath(const SplitOutputOptions& options, const QString& folder,
        const QString& stem, int number, const QString& title, BOOL header) const;
    // The progress text's name: the stem cut to 210 pixels of the dialog's font, then "...."
    // and the extension; the whole file name when it fits.
    QString DisplayName(const FileInfo& info) const;

    QList<FileInfo*>& Files() { return m_files; }
    SplitOutputOptions& Options() { return m_options; }
    int SplitMode() const { return m_splitMode; }
    QString BrowsedFolder() const { return m_browsedFolder; }
    CPDE_CMDlg_NumberSpinEdit* PageCountEdit() const { return m_pageCount; }
    CPDE_CMDlg_NumberSpinEdit* SizeEdit() const { return m_size; }

    // Creates the folder and every missing parent; failures are not reported.
    static void CreateFolderChain(const QString& folder);

private:
    // The job state shared by the modes.
    struct Job {
        IReader_UIProgress* progress = nullptr;
        const SplitOutputOptions* options = nullptr;
        int count = 0;
        int succeeded = 0;
        int partsOfOne = 0;  // parts written of the last file split
        QString firstName;   // the file name of the first entry
        QStringList refused;
        QStringList attachments;
        QStringList unopened;
        bool cancelled = false;
        bool targetExists = false;
        bool writeFailed = false;
        QString stopPath;
    };
    // One opened or borrowed document of a list entry.
    struct Source {
        IPDE_PEDocument* doc = nullptr;
        bool owned = false;
    };

    // The first file entry of the dialog document; false when it is left out.
    bool BuildDocumentEntry(bool reportDamage);
    Source ObtainDocument(const FileInfo& info, bool useEntryDocument);
    void ReleaseDocument(const Source& source);
    void BeginJob(Job& job, int count, const SplitOutputOptions& options);
    void EndJob(Job& job);
    // Writes a part unflushed; EndJob makes every part durable with one flush.
    void SavePart(const qx::pdfcore::Document& part, const QString& path);
    // The first file names the job; the progress shows which file of how many is split.
    void StartFile(Job& job, const FileInfo& info, int index, int count);
    // Writes one part and advances the part number; the outcome before pumping messages.
    PartOutcome WritePart(Job& job, IPDE_PEDocument* doc, const std::vector<int>& pages,
        const QString& folder, const QString& stem, int& number, const QString& title, BOOL header);
    // Pumps the progress window's messages; true when cancel was pressed.
    bool PumpCancelled(Job& job);
    // Notes a stopping outcome in the job; true when the job must stop.
    bool NoteOutcome(Job& job, PartOutcome outcome);
    void ReportStop(const Job& job);
    void ReportEnd(const Job& job, bool splitOne, int pagesPerPart);
    // The reports of splitting by size.
    void ReportSizeFailure(int outcome, const QString& path);
    void ReportSizeSuccess(const Job& job);
    void ReportFileTooSmall(const Job& job);
    void ReportSizeSummary(const Job& job);
    QString SizeLimitText() const;
    // Writes the pages into a new file at the path; false when the copy or the write failed.
    bool WritePagesTo(IPDE_PEDocument* doc, int first, int count, const QString& path);

    QString Text(int id) const;
    QString TextPart(int id, bool first) const;
    int Message(const QString& text, unsigned style) const;

    int m_splitMode = 0;
    CPDE_CMDlg_NumberSpinEdit* m_pageCount = nullptr;
    CPDE_CMDlg_NumberSpinEdit* m_size = nullptr;
    SplitOutputOptions m_options;
    QList<FileInfo*> m_files;  // owned
    QString m_browsedFolder;
    QRadioButton* m_modes[3] = {};
    QLabel* m_pageLabel = nullptr;
    QLabel* m_sizeLabel = nullptr;
    std::vector<SplitTempPage> m_tempPages;
    int m_partWrites = 0;
    // Folders holding parts written unflushed: EndJob flushes them once.
    QStringList m_unflushed;
    QString m_stopPath;  // the part a split by size stopped at
};

// "Split Document Warning": attachments are not copied. The check box writes
// "PageOrganizer"/"ShowWarning" at once on every click.
class CPDE_POPromptDlg : public CPDE_Dialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1629;
    static constexpr int kWarningImage = 309;

    CPDE_POPromptDlg(QWidget* parent, IPDE_App* app);

    BOOL OnInitDialog() override;
    virtual void WriteAnswer(IReader_RegistryManager* settings);
    virtual QString ReadAnswer(const QString& section, const QString& name);
    virtual void PaintPicture(QPainter& painter);

    QCheckBox* DontShowCheck() const { return m_check; }
    QString Answer() const { return m_answer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnCheckClicked();

    IPDE_App* m_app;
    QString m_answer;
    const qx::pdfcore::Bitmap* m_picture = nullptr;  // the program's cached image
    QCheckBox* m_check;
    QLabel* m_pictureCtrl;
};

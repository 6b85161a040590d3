// CPDE_PrinterMgrImpl: one print request with its settings record, printer store and document
// processor, and the three factories that make one.
#pragma once

#include "host/print_mgr.h"
#include "print/print_settings.h"
#include "print/printer_processer.h"
#include "print/printer_store.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Forward declarations are enough for the unique_ptr members because the constructor and
// destructor are defined in the source file, where both types are complete.
class CPDE_PrinterDlg;
class CPDE_QuietPrinter;

namespace qx::print {

// One file of a file-list job.
struct PrintFileEntry {
    QString path;
    QString name;  // the text after the last separator of the path
    // Kept for each file, though SetFilePasswords opens just the first one with it.
    QByteArray password;
    // Each file has its own processor, apart from the manager's.
    CPDE_PrinterProcesser processor;
    std::vector<void*> pointers;
};

}  // namespace qx::print

// Setters mostly write straight into the settings record, and nothing is printed until Print.
// Since the record is shared, the order of some setters matters: SetScaling with mode 3 also sets
// Arrange.
class CPDE_PrinterMgrImpl : public IReader_PrintMgr {
public:
    CPDE_PrinterMgrImpl();
    ~CPDE_PrinterMgrImpl() override;

    // The three constructions of the factories.
    void BuildForProvider(IReader_PrintProvider* provider, void* owner, const QString& path);
    // Follow this with SetFilePasswords, even when no file has a password, because that call opens
    // the lead file and counts its pages.
    void BuildForFiles(const QStringList& first, const QStringList& second, void* owner);
    void BuildForDocument(const QString& path, qx::pdfcore::Document* doc, void* owner);

    void SetFilePasswords(const QList<QByteArray>& first, const QList<QByteArray>& second) override;
    // Deletes the object itself, so the manager must have come from new, as in the factories, and
    // no pointer or reference taken from it may be used afterwards.
    void Release() override { delete this; }
    int IsSummarizeComments() override { return m_settings.SummarizeComments; }
    int Print() override;
    void ResetJob() override;
    void SetPrinterName(const QString& name) override { m_store.SetCurrentPrinter(name); }
    QString GetPrinterName() override;
    // Non-null selects quiet printing and null the dialog; it can be changed between calls of
    // Print.
    void SetOwnerObject(void* owner) override { m_quietOwner = owner; }
    void SetPageRange(int kind, int from, int to) override;
    void GetPageRange(int& kind, int& from, int& to) override;
    void SetPageSubset(int subset) override;
    int GetPageSubset() override { return m_settings.PageSubset; }
    void SetScaling(int zoomMode, float scale) override;
    void GetScaling(int& zoomMode, float& scale) override;
    // Call it after SetScaling if both are used, since zoom mode 3 overwrites this value with 1.
    void SetArrange(int value) override { m_settings.Arrange = value; }
    int GetArrange() override { return m_settings.Arrange; }
    void SetRotateCommand(int command) override;
    int GetRotateCommand() override { return m_settings.RotateCommand; }
    void SetPrintWhat(int value) override { m_settings.PrintWhat = value; }
    void SetPageOrder(int value) override { m_settings.PageOrder = value; }
    void SetPagesPerSheet(int mode, int across, int down) override;
    void GetPagesPerSheet(int& across, int& down) override;
    void SetCopies(int copies) override;
    int GetCopies() override { return m_settings.Copies; }
    void SetMargins(float inches) override { m_settings.Margins = inches; }
    void SetReversePages(int value) override;
    int IsReversePages() override { return m_settings.ReversePages; }
    void SetCollate(int value) override;
    int IsCollate() override { return m_settings.Collate; }
    void SetGrayscale(int value) override { m_settings.Gray = value; }
    int IsGrayscale() override { return m_settings.Gray; }
    void SetAutoRotate(int value) override { m_settings.AutoRotate = value; }
    int IsAutoRotate() override { return m_settings.AutoRotate; }
    void SetAutoCenter(int value) override { m_settings.AutoCenter = value; }
    int IsAutoCenter() override { return m_settings.AutoCenter; }
    void SetPrintBorder(int value) override { m_settings.PrintBorder = value; }
    int IsPrintBorder() override { return m_settings.PrintBorder; }
    void SetJobFlag(int value) override { m_store.SetJobFlag(value); }
    void SetOfferCommentChoices(int value) override { m_settings.OfferCommentChoices = value; }
    void SetReservedText(const QString& text) override { m_reservedText = text; }
    void SetProvider(IReader_PrintProvider* provider, int useOwnDocument) override;
    // Changes just the type and leaves the page entries alone, unlike SetPageRange and
    // SetPageList.
    void SetRangeType(int type) override { m_settings.RangeType = type; }
    int GetRangeType() override { return m_settings.RangeType; }
    void SetPageList(const std::vector<int>& pages) override;
    void GetPageList(std::vector<int>& pages) override;
    void SetPaperSizeByPage(int value) override { m_settings.PaperSizeByPage = value; }
    void SetPrintAsImage(int value) override { m_settings.PrintAsImage = value; }
    void GetPrinterNames(QStringList& names) override;
    void SetAutoConfirm(int value) override { m_autoConfirm = value; }

    // Of the manager only.
    void SetDocument(
        const QString& path, qx::pdfcore::Document* doc, IReader_PrintProvider* provider);
    void AddPrinterDevMode(const QString& name, const QByteArray& devMode);

    // This and the next two accessors give the live members, so changes made through them take
    // effect in the manager at once and the references end with Release.
    qx::print::PrintSettings& Settings() { return m_settings; }
    CPDE_PrinterStore& Store() { return m_store; }
    CPDE_PrinterProcesser& Processor() { return m_processor; }
    IReader_PrintProvider* Provider() const { return m_provider; }
    // Null until the first Print with an owner set gets past its checks; the manager keeps
    // ownership.
    CPDE_QuietPrinter* QuietPrinter() const { return m_quietPrinter.get(); }
    // Null until Print first reaches the dialog; the manager keeps ownership.
    CPDE_PrinterDlg* Dialog() const { return m_dialog.get(); }
    const QString& ReservedText() const { return m_reservedText; }
    int AutoConfirm() const { return m_autoConfirm; }

private:
    void updatePageCount();
    void makeEntries(const QStringList& paths, QHash<int, qx::print::PrintFileEntry*>& map,
        std::vector<std::unique_ptr<qx::print::PrintFileEntry>>& owned);

    QString m_reservedText;
    int m_autoConfirm = 0;
    // Nonzero makes Print clear the provider and take the processor's word on permission.
    int m_useOwnDocument = 0;
    CPDE_PrinterStore m_store;
    CPDE_PrinterProcesser m_processor;
    // Not owned; the manager stores it and tests it for null.
    void* m_quietOwner = nullptr;
    // This and the dialog are declared before m_settings and would outlive it by default, so the
    // destructor resets both explicitly. Keep that if members are reordered.
    std::unique_ptr<CPDE_QuietPrinter> m_quietPrinter;
    std::unique_ptr<CPDE_PrinterDlg> m_dialog;
    qx::print::PrintSettings m_settings;
    // Borrowed, and reset to null by updatePageCount, so it must be assigned after the page count
    // is refreshed.
    IReader_PrintProvider* m_provider = nullptr;
    // Released by the destructor, or by SetDocument when another provider's wrapper takes its
    // place; null when the document came straight from the caller or from a file list.
    IReader_DocumentWrapper* m_wrapper = nullptr;
    // Set by the Build methods and copied into the settings record just before each run.
    int m_fileListJob = 0;
    // Own the entries that SelectedFiles and, for the second list, AllFiles point to; dropping an
    // entry here leaves a dangling pointer in that hash.
    std::vector<std::unique_ptr<qx::print::PrintFileEntry>> m_firstFiles;
    std::vector<std::unique_ptr<qx::print::PrintFileEntry>> m_secondFiles;
};

// The factories; the caller frees the manager with Release.
IReader_PrintMgr* CreatePrinterMgr(
    IReader_PrintProvider* provider, void* owner, const QString& path);
IReader_PrintMgr* CreatePrinterMgrEx(
    const QStringList& first, const QStringList& second, void* owner);
IReader_PrintMgr* CreatePrinterMgrForDocument(
    const QString& path, qx::pdfcore::Document* doc, void* owner);

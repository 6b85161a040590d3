// The print job manager as the document view, the document facade and the shell drive it, the
// view's print data provider and the document wrapper through which a job borrows the view's
// document. The printing library implements them; the interfaces' own bodies do nothing
// (answering 0, null or an empty text) unless noted.
#pragma once

#include "host/host_types.h"
#include "pdfcore/document.h"
#include "pdfcore/form.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class IPDE_PEDocument;
class IReader_PrintEventHandler;

// A document that a job borrows from a view; freed with Release.
class IReader_DocumentWrapper {
public:
    virtual ~IReader_DocumentWrapper() = default;
    // The PDF-core document; null without a document.
    virtual qx::pdfcore::Document* GetPDFDocument() = 0;
    virtual IPDE_PEDocument* GetDocument() = 0;
    virtual void Release() = 0;
};

// What printing asks of the document view that requested a job. The printing library derives
// its provider from it; the view owns the one it was given.
class IReader_PrintProvider {
public:
    virtual ~IReader_PrintProvider() = default;
    // A new wrapper of the view's document (the caller releases it); null without one.
    virtual IReader_DocumentWrapper* CreateDocumentWrapper() { return nullptr; }
    // The printer of the application's print setup; empty when there is none.
    virtual QString GetAppPrinterName() { return QString(); }
    virtual PDE_HWND GetViewWindow() { return nullptr; }
    virtual int GetCurrentPage() { return 0; }
    // The visible rectangle of the page's page view, device pixels.
    virtual QRect GetPageViewRect(int page)
    {
        (void)page;
        return QRect();
    }
    virtual PDE_HWND GetSnapshotWindow() { return nullptr; }
    // The full path of the view's document.
    virtual QString GetDocumentName() { return QString(); }
    virtual int GetLayoutMode() { return 0; }
    virtual void ReservedA(int value) { (void)value; }
    virtual int GetViewRotation() { return 0; }
    // 1 with the snapshot area (left, right, bottom, top in page space) and its page.
    virtual int GetSelectedArea(std::array<float, 4>& area, int& page, int reserved)
    {
        (void)area;
        (void)page;
        (void)reserved;
        return 0;
    }
    // The number of pages the host's print handler selected for the value; -1 when it refuses.
    virtual int BeginSelectedPages(int value)
    {
        (void)value;
        return -1;
    }
    virtual int GetSelectedPage(int position)
    {
        (void)position;
        return 0;
    }
    virtual void EndSelectedPages() {}
    virtual void ReservedB() {}
    virtual void ReservedC() {}
    virtual void* GetPreviewObject() { return nullptr; }
    virtual int IsStaticXFA() { return 0; }
    virtual int IsDynamicXFA() { return 0; }
    virtual int LoadPage(int page)
    {
        (void)page;
        return 0;
    }
    virtual int ReservedD() { return 0; }
    virtual int CountPrintEventHandlers() { return 0; }
    virtual IReader_PrintEventHandler* GetPrintEventHandler(int position)
    {
        (void)position;
        return nullptr;
    }
    virtual int GetActiveDocumentXFAType() { return 0; }
    virtual int HasDocument() { return 0; }
    // Builds the document's form with all its fields, reads NeedAppearances, and drops both.
    virtual int CheckFormData(qx::pdfcore::Document* doc, int page)
    {
        (void)page;
        if (doc && doc->isOpen()) {
            qx::pdfcore::InterForm form(*doc);
            (void)form.needAppearances();
        }
        return 1;
    }
    virtual void CountFormFields(qx::pdfcore::Document* doc)
    {
        if (doc && doc->isOpen()) {
            qx::pdfcore::InterForm form(*doc);
            (void)form.countFields();
        }
    }
    virtual void PrepareFormFields(qx::pdfcore::Document* doc)
    {
        if (doc && doc->isOpen()) {
            qx::pdfcore::InterForm form(*doc);
            (void)form.needAppearances();
        }
    }
    virtual QString GetPageText(int page)
    {
        (void)page;
        return QString();
    }
    virtual int GetPageValue(const QString& text)
    {
        (void)text;
        return 0;
    }
    virtual int GetActiveDocumentFlag() { return 0; }
    virtual PDE_HWND GetParentWindow() { return nullptr; }
    // Non-zero when the document may be printed.
    virtual int CanPrint() { return 0; }
    // Whether a widget annotation prints with "form fields only"; -1 leaves it to the page.
    virtual int ReservedE(qx::pdfcore::Document* doc, int page, void* annot)
    {
        (void)doc;
        (void)page;
        (void)annot;
        return -1;
    }
};

// One print request: configured, run with Print, then freed with Release.
class IReader_PrintMgr {
public:
    virtual ~IReader_PrintMgr() = default;
    // The open passwords of the two file lists of a file-list job (same order as the lists).
    virtual void SetFilePasswords(const QList<QByteArray>& first, const QList<QByteArray>& second)
    {
        (void)first;
        (void)second;
    }
    virtual void Release() { delete this; }
    // 1 while a summary of the comments is to be printed after this job.
    virtual int IsSummarizeComments() { return 0; }
    // Runs the request: the dialog, or the job at once for a quiet manager.
    virtual int Print() { return 0; }
    virtual void SetOptionString(const QByteArray& text, int a, int b)
    {
        (void)text;
        (void)a;
        (void)b;
    }
    virtual void ResetJob() {}
    virtual void ReservedA(int value) { (void)value; }
    virtual void SetPrinterName(const QString& name) { (void)name; }
    virtual QString GetPrinterName() { return QString(); }
    virtual void SetOptionStrings(const QByteArray& text, int value)
    {
        (void)text;
        (void)value;
    }
    // Non-null: the job prints at once, without the dialog.
    virtual void SetOwnerObject(void* owner) { (void)owner; }
    // Kind 0 all, 1 current view, 2 current page, 3 page numbers from 1, 4 all as given.
    virtual void SetPageRange(int kind, int from, int to)
    {
        (void)kind;
        (void)from;
        (void)to;
    }
    virtual void GetPageRange(int& kind, int& from, int& to)
    {
        (void)kind;
        (void)from;
        (void)to;
    }
    virtual void SetPageSubset(int subset) { (void)subset; }
    virtual int GetPageSubset() { return 0; }
    virtual void SetScaling(int zoomMode, float scale)
    {
        (void)zoomMode;
        (void)scale;
    }
    virtual void GetScaling(int& zoomMode, float& scale)
    {
        (void)zoomMode;
        (void)scale;
    }
    virtual void SetArrange(int value) { (void)value; }
    virtual int GetArrange() { return 0; }
    virtual void SetRotateCommand(int command) { (void)command; }
    virtual int GetRotateCommand() { return 0; }
    virtual void SetPrintWhat(int value) { (void)value; }
    virtual void SetPageOrder(int value) { (void)value; }
    virtual void SetPagesPerSheet(int mode, int across, int down)
    {
        (void)mode;
        (void)across;
        (void)down;
    }
    virtual void GetPagesPerSheet(int& across, int& down)
    {
        (void)across;
        (void)down;
    }
    virtual void SetCopies(int copies) { (void)copies; }
    virtual int GetCopies() { return 1; }
    virtual void SetMargins(float inches) { (void)inches; }
    virtual void SetReversePages(int value) { (void)value; }
    virtual int IsReversePages() { return 0; }
    virtual void SetCollate(int value) { (void)value; }
    virtual int IsCollate() { return 0; }
    virtual void SetGrayscale(int value) { (void)value; }
    virtual int IsGrayscale() { return 0; }
    virtual void SetAutoRotate(int value) { (void)value; }
    virtual int IsAutoRotate() { return 0; }
    virtual void SetAutoCenter(int value) { (void)value; }
    virtual int IsAutoCenter() { return 0; }
    virtual void SetPrintBorder(int value) { (void)value; }
    virtual int IsPrintBorder() { return 0; }
    virtual void ReservedB(int value) { (void)value; }
    virtual void SetJobFlag(int value) { (void)value; }
    virtual void SetOfferCommentChoices(int value) { (void)value; }
    virtual void SetReservedText(const QString& text) { (void)text; }
    virtual void SetProvider(IReader_PrintProvider* provider, int useOwnDocument)
    {
        (void)provider;
        (void)useOwnDocument;
    }
    virtual void SetRangeType(int type) { (void)type; }
    virtual int GetRangeType() { return 0; }
    // The page indices (from 0) to print.
    virtual void SetPageList(const std::vector<int>& pages) { (void)pages; }
    // Appends the page numbers (from 1) of the included entries.
    virtual void GetPageList(std::vector<int>& pages) { (void)pages; }
    virtual void SetPaperSizeByPage(int value) { (void)value; }
    virtual void SetPrintAsImage(int value) { (void)value; }
    virtual void GetPrinterNames(QStringList& names) { (void)names; }
    virtual void SetAutoConfirm(int value) { (void)value; }
};

// The host's source of the portfolio members to print.
class IReader_PrintSettingsHandler {
public:
    virtual ~IReader_PrintSettingsHandler() = default;
    // The member names to print and the second member list of a portfolio; 0 when it gives none.
    virtual BOOL GetPrintLists(IPDE_PEDocument* doc, QStringList& first, QStringList& second)
    {
        (void)doc;
        (void)first;
        (void)second;
        return 0;
    }
    // The job over the lists has finished: files made for them may go.
    virtual void OnPrintListsDone(IPDE_PEDocument* doc) { (void)doc; }
};

// CPE_ShellPdfDocument: the document of a document window over the real document model
// (CPE_Document) and the real document view (CPE_View). The templates make one per window; the
// shell's hooks for the document model (DocumentShell) and the routing of the view commands to a
// view are here too.
#pragma once

#include "shell/shell_document.h"

#include <memory>

class CPE_ChildFrame;
namespace qx::pdfcore {
class Document;
}
class CPE_Document;
class CPE_View;
class CPE_ViewDocument;

class CPE_ShellPdfDocument : public IPE_ShellDocument, public IPE_ReloadPromptDocument {
public:
    CPE_ShellPdfDocument();
    ~CPE_ShellPdfDocument() override;

    CPE_Document* GetDocument() const override { return m_document.get(); }
    // The shell document over a real one, or null.
    static CPE_ShellPdfDocument* Of(const CPE_Document* document);

    BOOL OnOpenDocument(const QString& path) override;
    // Shows a document built in memory under a title, without a file of its own.
    BOOL OnAttachCoreDocument(const qx::pdfcore::Document& doc, const QString& title);
    BOOL WasPasswordCancelled() override { return m_passwordCancelled; }
    IPDE_PEDocument* GetFacade() override;
    void SetPathName(const QString& path) override;
    BOOL IsModified() override;
    int SaveModifiedEx(int reserved, int closeOption) override;
    void OnCloseDocument() override;
    void ImportFormData(const QString& path, BOOL xfdf) override;
    void ClearSelection() override;
    QWidget* CreateView(QWidget* parent) override;
    void InitialUpdateView(QWidget* view) override;
    void DestroyView(QWidget* view) override;
    QString GetDisplayTitle() override;
    BOOL IsSecured() override;
    QString GetShownTitle() override;

    // The answer to the reload prompt kept for this document: remembered, and 1 reload, 0 keep.
    BOOL reloadRemember = 0;
    int reloadChoice = 0;
    void RecordReloadAnswer(BOOL remember, int choice) override
    {
        reloadRemember = remember;
        reloadChoice = choice;
    }

    // File Save (over its own file) and File Save As; true when written.
    BOOL Save();
    BOOL SaveAs();

    // The tab shows a temporary result (of Create PDFs) under a title: the file is removed when
    // the last tab showing it closes, and no save goes onto it meanwhile.
    void HoldResultFile(const QString& path);
    const QString& ResultFile() const { return m_resultFile; }
    // Whether an open tab shows the result at `path`.
    static bool ShowsResultFile(const QString& path);

private:
    void releaseResultFile();
    QString m_resultFile;
    class ViewDocument;
    std::unique_ptr<CPE_Document> m_document;
    std::unique_ptr<ViewDocument> m_viewDocument;
    BOOL m_passwordCancelled = 0;
};

namespace qx::shell {

// The document view of a view window (null for another widget).
CPE_View* AsDocumentView(QWidget* view);
// The document-model hooks of the shell, installed while the application object lives.
void InstallDocumentShell(bool install);
// The program's open-password prompt (the Password dialog 1852 with the file's name); false on
// Cancel.
bool AskOpenPassword(const QString& displayName, QString* password);

// Runs a view command (zoom, fit, actual size, page navigation) on a document view; false when
// the id is not one of them or the widget is no document view.
bool RunViewCommand(QWidget* view, int commandId);
// Whether a view command is available on the view now.
bool IsViewCommandEnabled(QWidget* view, int commandId);
// Copies the text selection of the view's document to the clipboard; false without one.
bool CopyViewSelection(QWidget* view);

}  // namespace qx::shell

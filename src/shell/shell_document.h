// One document of a document window as the shell handles it: opening, the path shown, the
// modified state and the save prompt, the texts of its tab and its views. The document model
// and the document view stand behind it (pdf_document.h); the templates make one per document
// window through the installed factory.
#pragma once

#include "host/host_types.h"

#include <QString>

#include <functional>
#include <memory>

class IPDE_PEDocument;
class QWidget;

class IPE_ShellDocument {
public:
    virtual ~IPE_ShellDocument() = default;

    // Loads the file (taking PendingOpenPassword); reports its own failures to the user.
    virtual BOOL OnOpenDocument(const QString& path) = 0;
    // True when the last open failed because the user cancelled the password prompt.
    virtual BOOL WasPasswordCancelled() { return 0; }
    virtual IPDE_PEDocument* GetFacade() { return nullptr; }

    virtual QString GetPathName() const { return m_path; }
    virtual void SetPathName(const QString& path) { m_path = path; }

    virtual BOOL IsModified() = 0;
    // Asks the user to save a modified document before it closes: 2 when the user cancelled,
    // 1 otherwise (saved, discarded or nothing to save).
    virtual int SaveModifiedEx(int reserved, int closeOption) = 0;
    // Closes the document (after the close was agreed).
    virtual void OnCloseDocument() {}
    // Imports a form-data file (FDF, or XFDF when `xfdf` is set) into the document: the field
    // values into its form and the comments onto its pages.
    virtual void ImportFormData(const QString& path, BOOL xfdf)
    {
        (void)path;
        (void)xfdf;
    }
    // Clears the document's selection before it closes or its views change.
    virtual void ClearSelection() {}

    // A new view of the document in `parent` (the document window calls it once per pane).
    virtual QWidget* CreateView(QWidget* parent) = 0;
    // Once the view is placed in its document window (which has its size): the view's initial
    // update.
    virtual void InitialUpdateView(QWidget* view) { (void)view; }
    // Ends the view while the document still exists (before the window and the document go).
    virtual void DestroyView(QWidget* view) { (void)view; }

    // Texts of the document's tab.
    virtual QString GetDisplayTitle() { return {}; }
    virtual BOOL IsSecured() { return 0; }
    // The document's title from its metadata when the show-title option is set, else empty.
    virtual QString GetShownTitle() { return {}; }

    // Options the opening template stores on the document.
    int opener = 0;
    int documentOption = 0;
    BOOL asCopy = 0;
    QString realPath;  // with documentOption 1 or a copy: the file behind the shown path

private:
    QString m_path;
};

namespace qx::shell {

using ShellDocumentFactory = std::function<std::unique_ptr<IPE_ShellDocument>()>;
// The factory the templates use; returns the previous one. Unset: the PDF document over the
// document model and the document view (CPE_ShellPdfDocument).
ShellDocumentFactory SetShellDocumentFactory(ShellDocumentFactory factory);
std::unique_ptr<IPE_ShellDocument> CreateShellDocument();

}  // namespace qx::shell

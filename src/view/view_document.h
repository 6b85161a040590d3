// CPE_ViewDocument: the document of a view as the view windows keep it (see view.h).
#pragma once

#include "host/host_types.h"

#include <QString>

class CPE_DocSource;
class CPE_Document;
class CPE_DocumentImpl;
class QWidget;

// What the view keeps of its document beside the facade: the loading part and the values the
// views of one document share.
class CPE_ViewDocument {
public:
    CPE_ViewDocument(CPE_DocumentImpl* facade, CPE_DocSource* source)
        : m_facade(facade)
        , m_source(source)
    {}
    virtual ~CPE_ViewDocument() = default;

    CPE_DocumentImpl* GetFacade() const { return m_facade; }
    CPE_DocSource* GetSource() const { return m_source; }
    // Closes the document and its windows.
    virtual void OnCloseDocument() {}
    // The document model behind the view, null when there is none.
    virtual CPE_Document* GetModel() const { return nullptr; }
    // Closes every frame that shows the document (the save question first).
    virtual void CloseAllFrames() { OnCloseDocument(); }
    // Closes the frame of the document's first view without the save question and opens the
    // path again.
    virtual void ReloadFrom(const QString& path) { (void)path; }
    // Posts a close to the frame that holds the view.
    virtual void CloseViewFrame(QWidget* view) { (void)view; }

    QString pendingFormDataPath;  // set by the "fdf" open parameter or a form-data file
    BOOL shown = 0;               // the first show has run
    BOOL renderedOnce = 0;        // set at the first rendering start
    BOOL visibilityUpdated = 0;   // set after each rendering pass
    BOOL firstShownSent = 0;      // the first-shown event went out
    QString sourceText;           // a non-empty one stops URI close actions

private:
    CPE_DocumentImpl* m_facade;
    CPE_DocSource* m_source;
};

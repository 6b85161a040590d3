// CPE_DocRoot and CPE_DocSource: the PDF-core side of one open document. They own the content
// provider with the parsed document, the locked file (or the private copy in no-lock mode), the
// document facade, and load a PDF from a path, from memory or through a content-provider handler,
// or create a blank document. After the first display they apply the catalog's viewer
// preferences, page mode and page layout to the view and hand the document scripts and the open
// action to the action executor.
#pragma once

#include "document/file_lock.h"
#include "host/host_types.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class CPE_DocumentImpl;
class CPE_FileLock;
class IPDE_App;
class IInner_ContentProvider;
class IPDE_DocView;
class IReader_ContentProviderEx;

// What the loading engine sets on the view that first shows the document.
class IPDE_DocSourceView {
public:
    virtual ~IPDE_DocSourceView() = default;
    virtual BOOL IsEmbedded() { return 0; }
    virtual void SetHiddenToolbars(BOOL hidden) { (void)hidden; }
    virtual void HideMainToolbars() {}
    virtual void SetHiddenMenuBar(BOOL hidden) { (void)hidden; }
    virtual void CenterMainWindow() {}
    virtual void ShowNavPanel(const char* name) { (void)name; }
    virtual void CollapseNavPanels() {}
    // Sets the full-screen request flag and posts the full-screen command.
    virtual void RequestFullScreen() {}
    virtual void SetLayoutMode(int mode)
    {
        (void)mode;
    }  // 0 single, 1 column, 2 two pages, 3 two columns
    virtual void SetZoomMode(int mode, BOOL relayout)
    {
        (void)mode;
        (void)relayout;
    }  // 3 fit page
    virtual void SetCoverPage(BOOL on) { (void)on; }
    virtual int GetStartPage() { return 0; }
    // Goes to the start page, with a destination when one is given.
    virtual void GoToPage(int page, const qx::pdfcore::Object* dest)
    {
        (void)page;
        (void)dest;
    }
    virtual BOOL IsActiveView() { return 1; }
};

class CPE_DocRoot {
public:
    CPE_DocRoot();
    virtual ~CPE_DocRoot();
    CPE_DocRoot(const CPE_DocRoot&) = delete;
    CPE_DocRoot& operator=(const CPE_DocRoot&) = delete;

    // The application object the document reports to.
    IPDE_App* GetApp() const;

    virtual int AttachDocument(const qx::pdfcore::Document& doc);
    // A blank one-page document; the rectangle is left, right, bottom, top.
    virtual int NewDocument(float left, float right, float bottom, float top);
    virtual void GetPathName(QString& out) { out = m_path; }
    virtual void SetContentProvider(IInner_ContentProvider* handler) { (void)handler; }

    float GetPageWidth(int pageIndex);
    float GetPageHeight(int pageIndex);
    int CanPrint();
    int IsEncrypted();
    int IsPortfolio();
    // Runs the catalog's /AA action for a document trigger (16 WC, 17 WS, 18 DS, 19 WP, 20 DP).
    int RunDocumentAction(int trigger);

    qx::pdfcore::Document* GetDocument() { return m_hasDocument ? &m_document : nullptr; }
    IReader_ContentProviderEx* GetProvider() const { return m_provider.get(); }
    CPE_DocumentImpl* GetFacade() const { return m_facade.get(); }
    // Makes the facade (created before the file is parsed, as the open handlers see it).
    CPE_DocumentImpl* CreateFacade();
    IInner_ContentProvider* GetContentHandler() const { return m_contentHandler; }
    CPE_FileLock* GetFileLock() const { return m_fileLock.get(); }
    int GetXFAType() const { return m_xfaType; }
    void SetXFAType(int kind) { m_xfaType = kind; }
    BOOL IsNoLock() const { return m_noLock; }
    void SetNoLock(BOOL on) { m_noLock = on; }
    const QString& GetUserPath() const { return m_userPath; }
    BOOL NeedsSaveAs() const { return m_needsSaveAs; }
    BOOL IsModifiedOnOpen() const { return m_modifiedOnOpen; }
    void SetPassword(const QString& password) { m_password = password; }
    void SetMemoryBlock(const QByteArray& bytes) { m_memoryBlock = bytes; }
    void SetTemporarySource(const QString& path)
    {
        m_tempSource = !path.isEmpty();
        m_tempSourcePath = path;
    }
    void* GetCreator() { return m_hasDocument ? &m_document : nullptr; }

protected:
    std::unique_ptr<IReader_ContentProviderEx> m_provider;
    qx::pdfcore::Document m_document;
    bool m_hasDocument = false;
    QString m_path;
    QByteArray m_memoryBlock;
    std::unique_ptr<CPE_FileLock> m_fileLock;
    BOOL m_ownsDocument = 0;
    BOOL m_needsSaveAs = 0;
    BOOL m_modifiedOnOpen = 0;
    BOOL m_tempSource = 0;
    QString m_tempSourcePath;
    BOOL m_noLock = 0;
    QString m_userPath;
    std::int64_t m_userFileTime = 0;  // ms since the epoch
    CPE_FileStamp m_userStamp;        // the user's file of a private copy, as last read or written
    int m_viewState[2] = {0, 0};
    QString m_password;
    std::unique_ptr<CPE_DocumentImpl> m_facade;
    int m_xfaType = 0;
    IInner_ContentProvider* m_contentHandler = nullptr;

private:
    // The displayed width and height of a page: its crop box turned by /Rotate, times /UserUnit.
    std::pair<float, float> pageSize(int pageIndex);
};

class CPE_DocSource : public CPE_DocRoot {
public:
    CPE_DocSource();
    ~CPE_DocSource() override;

    int AttachDocument(const qx::pdfcore::Document& doc) override;
    void SetContentProvider(IInner_ContentProvider* handler) override
    {
        m_contentHandler = handler;
    }
    // Loads the file at `path` (or the memory block or the handler's bytes when null); 1 loaded.
    virtual int LoadDocument(const QString* path, int treatAsNew);
    virtual void OnSourceLost() {}

    int SetPageCount(int count)
    {
        m_pageCount = count;
        return 1;
    }
    int GetPageCount() const { return m_pageCount; }
    BOOL GetDisplayTitleFlag() const { return m_displayTitle; }

    int ApplyViewerPreferences(IPDE_DocSourceView* view, int fullScreenOnly);
    void RunDocumentJavaScripts();
    int RunOpenAction(IPDE_DocSourceView* view, int noNavigation);
    int IsNoLockRequested();
    int DetectXFA();

    // The values of the command line's switch "A" (installed by the shell), in order.
    static void SetCommandLineValues(std::function<QStringList()> values);
    // 1 when some value is "nolock=1" before the scan ends (see IsNoLockRequested).
    static int NoLockRequestedIn(const QStringList& values);
    // The path the view asks to reopen in no-lock mode (emptied when a load takes it).
    static void SetPendingNoLockPath(const QString& path);

private:
    int m_pageCount = 0;
    BOOL m_displayTitle = 0;
};

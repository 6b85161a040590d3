// The module "MarkupAnnot" (CPDE_MarkupAnnotModule): owns what the comment layer shares across
// documents: the note pop-up manager, the markup handler it installs in "BaseAnnot", the comment
// event handlers, the registered comment listeners, and the comments service it hands to the
// host (IPDE_CommentsAnnot); IPDE_Markup serves the comment tools and notes.
#pragma once

#include "annot/annot_handler.h"
#include "host/module.h"
#include "pdfcore/geometry.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class CPDE_Annot;
class CPDE_MarkupAnnot;
class CPDE_MarkupAnnotEventHandlerMgr;
class CPDE_MarkupAnnotMarkupHandler;
class CPDE_MarkupAnnotPPOEventHandler;
class CPDE_MarkupAnnotPropertyAppearance;
class CPDE_MarkupAnnotPropertyGeneral;
class CPDE_MarkupAnnotPropertyHistory;
class CReader_Toolbar;
class CReader_ToolbarHandler;
class IPDE_App;
class IPDE_PageView;
class IPopup_Mgr;
class QWidget;

// The module object itself implements this interface, so a pointer to it is borrowed: it stops
// being usable once the module has been released.
class IPDE_Markup {
public:
    virtual ~IPDE_Markup() = default;
    virtual CReader_Toolbar* GetToolBar(const QByteArray& name, QWidget* frame) = 0;
    virtual CReader_Toolbar* CreateToolBar(
        const QByteArray& name, CReader_ToolbarHandler* handler, QWidget* frame) = 0;
    virtual BOOL IsNoteShown(CPDE_Annot* annot) = 0;
    virtual void RegisterKnownAnnot(CPDE_Annot* annot) = 0;
    virtual QString GetDefaultAuthor() = 0;
    virtual void EnableHoverHints(int enable) = 0;
    virtual int ShowHoverHint() = 0;
    virtual void HideHoverHint() = 0;
    virtual void RefreshPropertyBox() = 0;
    // The coordinates come as both x values and then both y values. Rect lists x0, y0, x1, y1, so
    // handing its members over in their own order would mix up right and bottom.
    virtual int PageRectToNoteRect(IPDE_PageView* pageView, float left, float right, float bottom,
        float top, qx::pdfcore::IntRect* out, float scale) = 0;
    virtual CPDE_Annot* GetHoveredAnnot() = 0;
};

// One object is seen through three interfaces. With several polymorphic bases its address can
// differ from one interface to another, so convert between them with C++ casts and never by way of
// void*.
class CPDE_MarkupAnnotModule : public IPDE_Module, public IPDE_Markup, public IPDE_CommentsAnnot {
public:
    CPDE_MarkupAnnotModule();
    // Must be defined where the handler and page classes are complete: the unique_ptr members
    // below hold types that are just declared here, and deleting those needs their full
    // definition.
    ~CPDE_MarkupAnnotModule() override;
    // A copy would share the raw listener pointers that the module owns, and both objects would
    // answer for deleting them.
    CPDE_MarkupAnnotModule(const CPDE_MarkupAnnotModule&) = delete;
    CPDE_MarkupAnnotModule& operator=(const CPDE_MarkupAnnotModule&) = delete;

    // ---- IPDE_Module ----
    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    // The object deletes itself, so it has to come from new, and neither it nor its interfaces may
    // be touched after this call.
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("MarkupAnnot"); }
    // This module builds no frame or toolbar interface of its own; both steps just report success.
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override { return 1; }
    void Reserved() override {}
    // The author into the annotation and, recursively, into the subject of every reply below.
    BOOL SetThreadAuthor(CPDE_MarkupAnnot* annot, const QString& author);

    // ---- IPDE_Markup ----
    CReader_Toolbar* GetToolBar(const QByteArray& name, QWidget* frame) override;
    CReader_Toolbar* CreateToolBar(
        const QByteArray& name, CReader_ToolbarHandler* handler, QWidget* frame) override;
    BOOL IsNoteShown(CPDE_Annot* annot) override;
    void RegisterKnownAnnot(CPDE_Annot* annot) override;
    QString GetDefaultAuthor() override;
    void EnableHoverHints(int enable) override;
    int ShowHoverHint() override;
    void HideHoverHint() override;
    void RefreshPropertyBox() override;
    int PageRectToNoteRect(IPDE_PageView* pageView, float left, float right, float bottom,
        float top, qx::pdfcore::IntRect* out, float scale) override;
    // Null while nothing is hovered. The pointer is borrowed and does not follow the life of the
    // annotation.
    CPDE_Annot* GetHoveredAnnot() override { return m_hoveredAnnot; }

    // ---- IPDE_CommentsAnnot ----
    int NotifyAnnotChanged(CPDE_Annot* annot) override;
    void LoadPage(int pageIndex) override;
    BOOL SetMarkedStatus(CPDE_Annot* annot, BOOL marked) override;
    BOOL DeleteReply(CPDE_Annot* annot) override;
    BOOL CollectNoteRects(IPDE_PEPage* page, std::vector<PDE_NoteSnapshot>& out) override;
    BOOL CollectNoteRectsOfPage(int pageIndex, std::vector<PDE_NoteSnapshot>& out) override;
    int FreeNoteRects(std::vector<PDE_NoteSnapshot>& list) override;
    void SetAnnotEditable(CPDE_Annot* annot, int editable) override;
    BOOL DeleteAnnotByName(
        IPDE_PEDocument* document, int pageIndex, const QString& name, int notify) override;
    // Shares its name with the non-virtual overload above. A CPDE_MarkupAnnot* argument picks that
    // one by exact match, a CPDE_Annot* picks this one.
    BOOL SetThreadAuthor(CPDE_Annot* annot, const QString& author) override;
    BOOL SetAllAuthors(IPDE_PEDocument* document, const QString& author) override;
    BOOL ExportAnnotXfdf(CPDE_Annot* annot, pugi::xml_node element) override;
    BOOL ExportXfdf(IPDE_PEDocument* document, const QString& path) override;
    // The notify value is put into m_notifyEnabled for one element at a time, and the flag is 1
    // again afterwards. The result tells whether the file could be read, not how many comments
    // came from it.
    BOOL ImportXfdf(IPDE_PEDocument* document, const QString& path, int notify) override;
    // Returns the annotation that was created or matched by name, even when a matched one was left
    // unchanged; null when the element could not be used.
    CPDE_Annot* ImportAnnotXfdf(
        IPDE_PEDocument* document, pugi::xml_node element, int notify) override;
    BOOL AddListener(IPDE_CommentsListener* listener) override;
    BOOL RemoveListener(IPDE_CommentsListener* listener) override;
    void NotifyAnnotRemoving(CPDE_Annot* annot) override;

    // ---- The module's own ----
    IPDE_App* GetApp() const { return m_app; }
    IPopup_Mgr* GetPopupMgr() const { return m_popupMgr; }
    CPDE_MarkupAnnotMarkupHandler* GetMarkupHandler() const { return m_markupHandler.get(); }
    CPDE_MarkupAnnotEventHandlerMgr* GetEventHandlerMgr() const { return m_eventMgr.get(); }
    CPDE_MarkupAnnotPPOEventHandler* GetPPOEventHandler() const { return m_ppoHandler.get(); }
    // The comment pages of the property box; null without the "PropertyBox" module.
    CPDE_MarkupAnnotPropertyAppearance* GetAppearancePage() const { return m_appearancePage.get(); }
    CPDE_MarkupAnnotPropertyGeneral* GetGeneralPage() const { return m_generalPage.get(); }
    CPDE_MarkupAnnotPropertyHistory* GetHistoryPage() const { return m_historyPage.get(); }
    // Stores the pointer as given. Whoever deletes the hovered annotation has to pass null here
    // first, or GetHoveredAnnot returns a dead pointer.
    void SetHoveredAnnot(CPDE_Annot* annot) { m_hoveredAnnot = annot; }
    int AreHoverHintsEnabled() const { return m_hoverHintsEnabled; }
    int IsNotifyEnabled() const { return m_notifyEnabled; }
    void SetNotifyEnabled(int enabled) { m_notifyEnabled = enabled; }
    int IsCopying() const { return m_copying; }
    void SetCopying(int copying) { m_copying = copying; }
    int CountListeners() const { return int(m_listeners.size()); }

private:
    PDE_HINSTANCE m_instance = nullptr;
    IPDE_App* m_app = nullptr;
    CPDE_Annot* m_hoveredAnnot = nullptr;
    IPopup_Mgr* m_popupMgr = nullptr;
    // Members are destroyed in reverse order of declaration, so the property pages below go first
    // and this handler goes after the two event handlers.
    std::unique_ptr<CPDE_MarkupAnnotMarkupHandler> m_markupHandler;
    std::unique_ptr<CPDE_MarkupAnnotEventHandlerMgr> m_eventMgr;
    std::unique_ptr<CPDE_MarkupAnnotPPOEventHandler> m_ppoHandler;
    std::unique_ptr<CPDE_MarkupAnnotPropertyAppearance> m_appearancePage;
    std::unique_ptr<CPDE_MarkupAnnotPropertyGeneral> m_generalPage;
    std::unique_ptr<CPDE_MarkupAnnotPropertyHistory> m_historyPage;
    int m_hoverHintsEnabled = 1;
    // The vector holds raw pointers and deletes nothing by itself, so removing an entry and
    // destroying the module both have to take care of the object behind it.
    std::vector<IPDE_CommentsListener*> m_listeners;  // owned
    // Nonzero outside an import. An import sets it per element through a scope object whose
    // destructor writes 1, not the previous value.
    int m_notifyEnabled = 1;
    int m_copying = 0;
    // While ImportXfdf runs: the "name" of each annotation on the pages it has touched.
    struct XfdfNames;
    // Points to a local variable of ImportXfdf, so it must be null again before that function
    // returns. While it is null, ImportAnnotXfdf looks names up by scanning the page.
    XfdfNames* m_xfdfNames = nullptr;
};

// Creates the module and loads it (the factory of its module-table row).
IPDE_Module* CreateMarkupAnnotModule(PDE_HINSTANCE instance, IPDE_App* app);
// The loaded "MarkupAnnot" module, or null.
CPDE_MarkupAnnotModule* GetMarkupModule(IPDE_App* app);
// Its service interface, or null.
IPDE_Markup* GetMarkupInterface(IPDE_App* app);

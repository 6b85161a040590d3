// CPopup_Mgr: the note pop-up manager of the process; CPopup_Note: the facade of one comment's
// note on one page view, which makes its window (CPopup_Note_Frame) when first needed and
// again after the window was destroyed, and forwards every call to it.
#pragma once

#include "annot/note/note_window.h"
#include "host/handlers.h"

#include <vector>

class CPopup_Note_Frame;
class IReader_RegistryManager;

// The transparency (0..255) of an idle translucent note: the "PopupOpacity" percentage of the
// "Annotation" settings (70 when missing); 178 without a settings store.
int PopupRestingOpacity(IReader_RegistryManager* settings);

class CPopup_Note final : public IPopup_Note {
public:
    CPopup_Note(IPDE_PageView* pageView, CPWL_FontMap* fontMap, IPWL_NoteNotify* notify);
    ~CPopup_Note();

    // The comment layer's operations.
    void UpdateEditState() override;
    void EnableUpdates(BOOL enable) override;
    void Show(BOOL show) override;
    void SetAnchor(const QPoint& point) override;
    IPWL_NoteItem* AddChildItem(IPWL_NoteItem* parent) override;
    void SetRect(const qx::pdfcore::IntRect& rect, BOOL repaint) override;
    void ShowRope(BOOL show) override;
    void SetIcon(int iconType) override;
    void Refresh() override;
    void BeginEdit(int how) override;
    void BringToTop() override;
    void EndEdit() override;
    BOOL IsVisible() override;
    IPWL_NoteItem* GetRootItem() override;
    void Repaint() override;
    QImage CreateSnapshot() override;
    BOOL MoveTo(const qx::pdfcore::IntRect& rect) override;
    void SetNoCopy(BOOL noCopy) override;
    void SetTranslucent(BOOL translucent) override;
    IPWL_NoteItem* GetFocusedItem() override;
    void LoadStrings() override;
    BOOL IsCreated() override;
    qx::pdfcore::IntRect GetWindowRect() override;
    QPoint GetAnchor() override;
    PDE_HWND GetWindowHandle() override;
    void UpdatePosition() override;

    IPDE_PageView* GetPageView() const { return m_pageView; }
    IPWL_NoteNotify* GetNotify() const { return m_notify; }
    CPWL_FontMap* GetFontMap() const { return m_fontMap; }
    // The window made so far, null when none exists.
    CPopup_Note_Frame* GetFrame() const;
    // The window, made when missing or destroyed; null when it cannot be made.
    CPopup_Note_Frame* Frame();
    // Destroys the window; the next operation makes a new one.
    void DestroyFrame();

private:
    IPDE_PageView* m_pageView;
    IPWL_NoteNotify* m_notify;
    CPopup_Note_Frame* m_frame = nullptr;  // owned
    CPWL_FontMap* m_fontMap;
};

// The application and document events reach the manager through two member handlers: the
// host calls Release on its handlers at shutdown, which must not free the manager.
class CPopup_Mgr final : public IPopup_Mgr {
public:
    // Registers the manager for the host's application and document events.
    explicit CPopup_Mgr(IPDE_App* app);
    ~CPopup_Mgr();

    // IPopup_Mgr
    IPopup_Note* CreateNote(
        IPDE_PageView* pageView, CPWL_FontMap* fontMap, IPWL_NoteNotify* notify) override;
    void DestroyNote(IPopup_Note* note) override;
    void Release() override;
    void RefreshOpacity(IPDE_PageView* pageView) override;
    void DestroyNotesOfView(IPDE_DocView* docView) override;

    // Application deactivated: drags and resizes end at the cursor.
    void OnActivateApp(BOOL active);
    // The options label is set again.
    void OnUpdateUIText();
    // The visible notes of the drawn view follow scrolling and zooming.
    void OnEndDraw(IPDE_DocView* view);

    const std::vector<CPopup_Note*>& GetNotes() const { return m_notes; }
    IReader_AppEventHandler* GetAppEventHandler() { return &m_appEvents; }
    IReader_DocEventHandler* GetDocEventHandler() { return &m_docEvents; }

private:
    class AppEvents : public IReader_AppEventHandler {
    public:
        explicit AppEvents(CPopup_Mgr* mgr)
            : m_mgr(mgr)
        {}
        void OnActivateApp(BOOL active) override { m_mgr->OnActivateApp(active); }
        void OnUpdateUIText() override { m_mgr->OnUpdateUIText(); }

    private:
        CPopup_Mgr* m_mgr;
    };
    class DocEvents : public IReader_DocEventHandler {
    public:
        explicit DocEvents(CPopup_Mgr* mgr)
            : m_mgr(mgr)
        {}
        void OnEndDraw(IPDE_DocView* view, QPainter*) override { m_mgr->OnEndDraw(view); }

    private:
        CPopup_Mgr* m_mgr;
    };

    IPDE_App* m_app;
    AppEvents m_appEvents {this};
    DocEvents m_docEvents {this};
    std::vector<CPopup_Note*> m_notes;  // owned, in creation order
};

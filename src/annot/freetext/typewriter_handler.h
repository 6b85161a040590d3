// Typewriters: the sub-handler that draws a typewriter (the live text with its outline while it
// is typed in, else its appearance with the selection frame), resizes it like a text box and lets
// an arrow key at the edge of its text nudge the annotation; and the "Typewriter" tool, which
// makes one with a click and opens it for typing, and pastes clipboard text as a new one.
#pragma once

#include "annot/freetext/freetext_notify.h"
#include "annot/freetext/textbox_handler.h"
#include "host/handlers.h"
#include "host/tool.h"

class CPDE_FreeTextAnnotTWAnnotHandler : public CPDE_FreeTextAnnotTBAnnotHandler {
public:
    using CPDE_FreeTextAnnotTBAnnotHandler::CPDE_FreeTextAnnotTBAnnotHandler;

    QByteArray GetName() override { return QByteArrayLiteral("FreeTextSelectHandler_TW"); }
    // An arrow key that leaves the caret where it was (without Shift) moves the annotation
    // through the "Annotation" selection handler; Ctrl keys stay with the edit.
    BOOL OnKeyDown(IPDE_PEDocument* doc, void* obj, unsigned key, unsigned flags) override;
    BOOL OnKeyUp(IPDE_PEDocument* doc, void* obj, unsigned key, unsigned flags) override;
    IntRect GetDeviceRect(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot) override;
    void Draw(const PDE_AnnotDrawArgs& args) override;
    Rect GetGripFrame(CPDE_FreeTextAnnot* annot) override;

    // The outline of a typewriter while it is typed in.
    static constexpr COLORREF kLiveOutline = 117 | (157 << 8) | (184 << 16);

protected:
    int feedbackPad() override { return 1; }

private:
    int m_caret = 0;
    int m_selStart = 0;
    int m_selEnd = 0;
};

// The typewriter tool's paste: clipboard text as a new typewriter when nothing else claims it.
// The host asks it as a clipboard handler when the document's selection does not paste.
class CPDE_FreeTextAnnotTWPasteHandler : public IPDE_SelectionHandler,
                                         public IPDE_ClipboardHandler {
public:
    CPDE_FreeTextAnnotTWPasteHandler(IPDE_App* app, CPDE_FreeTextAnnotModule* module)
        : m_app(app)
        , m_module(module)
    {}
    QByteArray GetName() override { return QByteArrayLiteral("TypeWriter"); }
    // Not with the hand tool; only plain text, no image, on a document that allows changes.
    BOOL CanPaste(IPDE_PEDocument* doc) override;
    // At the context-menu point, else a third into the current page; not opened for typing.
    void DoPaste(IPDE_PEDocument* doc) override;
    BOOL RefusePaste(IPDE_PEDocument*) override { return 0; }

private:
    IPDE_App* m_app;
    CPDE_FreeTextAnnotModule* m_module;
};

// Its page-view events answer 0: it never takes an event away from the page window.
class CPDE_FreeTextAnnotTWViewEvents : public IReader_DocViewEventHandler {};

class CPDE_FreeTextAnnotTWToolHandler : public IPDE_Tool,
                                        public IReader_DocEventHandler,
                                        public IPDE_FreeTextToolReset {
public:
    CPDE_FreeTextAnnotTWToolHandler(
        IPDE_App* app, CPDE_FreeTextAnnotModule* module, CPDE_FreeTextAnnotHandler* handler);

    // ---- IPDE_Tool ----
    QByteArray GetName() override { return QByteArrayLiteral("Typewriter"); }
    BOOL OnKeyDown(unsigned, unsigned) override { return 0; }
    BOOL OnKeyUp(unsigned, unsigned) override { return 0; }
    BOOL OnChar(unsigned, unsigned) override { return 0; }
    BOOL KeepOnDocumentSwitch() override;
    BOOL IsTracking() override { return m_busy; }
    BOOL KeepsMouseCapture() override { return m_busy; }
    BOOL OnMouseWheel(IPDE_PageView*, unsigned, short, const QPoint&) override { return m_busy; }
    // One click makes a typewriter there and opens it for typing.
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView*, unsigned, const QPoint&) override { return 1; }
    BOOL OnLButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 1; }
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonUp(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    void Draw(IPDE_PageView*, QPainter*, QPainter*, int) override {}
    IPDE_SelectionHandler* GetSelectionHandler() override;
    IReader_MousePtHandler* GetMousePtHandler() override;

    // ---- IReader_DocEventHandler ----
    void OnPermissionsChanged(IPDE_PEDocument* doc) override;

    // ---- IPDE_FreeTextToolReset ----
    void Reset() override { m_busy = 0; }

    CPDE_FreeTextAnnotTWPasteHandler* GetPasteHandler() { return &m_paste; }
    CPDE_FreeTextAnnotImageSource* GetImageSource() { return &m_imageSource; }

private:
    IPDE_App* m_app;
    CPDE_FreeTextAnnotModule* m_module;
    CPDE_FreeTextAnnotHandler* m_handler;
    BOOL m_busy = 0;
    CPDE_FreeTextAnnotTWPasteHandler m_paste;
    CPDE_FreeTextAnnotTWViewEvents m_viewEvents;
    // Given no bitmap by the tool.
    CPDE_FreeTextAnnotImageSource m_imageSource;
};

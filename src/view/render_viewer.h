// The display viewer: a private page viewer on a view's document that renders into a bitmap of
// its owner's size, centred on a page point at a zoom of the owner's choice (a magnifier or an
// overview pane of a module). Rendering progress goes to the owner's receiver.
#pragma once

#include "viewer/viewer_types.h"

#include <QImage>

#include <memory>

class CPE_DocViewImpl;
class IPDE_PDViewer;
class IPDE_PEDocument;

namespace qx::view {

// The content a private viewer of the document renders: the document's own provider, else one
// made over its PDF document into `own`; null when the document has neither.
IPDE_ViewerContentProvider* ContentProviderOf(
    IPDE_PEDocument* doc, std::unique_ptr<IPDE_ViewerContentProvider>& own);

}  // namespace qx::view

// The module's receiver of the display viewer's rendering progress; not owned.
class IReader_DispViewerNotify {
public:
    virtual ~IReader_DispViewerNotify() = default;
    virtual void OnRenderStarted() {}
    virtual void OnRenderFinished() {}
};

class IReader_DispViewer {
public:
    virtual ~IReader_DispViewer() = default;
    virtual void Release() {}
    virtual void SetViewSize(int cx, int cy)
    {
        (void)cx;
        (void)cy;
    }
    virtual QImage* GetRenderedBitmap() { return nullptr; }
    virtual BOOL ContinueRendering() { return 0; }
    virtual void ShowPagePoint(int page, double zoom, float x, float y)
    {
        (void)page;
        (void)zoom;
        (void)x;
        (void)y;
    }
};

class CPE_RenderViewerImpl;

class CPE_RenderViewerEventHandlerImpl : public IPDE_ViewerEventHandler {
public:
    CPE_RenderViewerEventHandlerImpl(
        IReader_DispViewerNotify* receiver, CPE_RenderViewerImpl* owner)
        : m_receiver(receiver)
        , m_owner(owner)
    {}
    void OnBitmapCreated(QImage* bitmap) override;
    void OnDrawPageBackground(QImage* bitmap, IPDE_ToRenderPage* page) override;
    void OnPagesQueued() override { m_receiver->OnRenderStarted(); }
    void OnRenderingFinished() override { m_receiver->OnRenderFinished(); }

private:
    IReader_DispViewerNotify* m_receiver;
    CPE_RenderViewerImpl* m_owner;
};

class CPE_RenderViewerImpl : public IReader_DispViewer {
public:
    // Null when the document has no content for a viewer or the receiver is missing.
    static CPE_RenderViewerImpl* Create(
        CPE_DocViewImpl* docView, IReader_DispViewerNotify* receiver);
    ~CPE_RenderViewerImpl() override;
    CPE_RenderViewerImpl(const CPE_RenderViewerImpl&) = delete;
    CPE_RenderViewerImpl& operator=(const CPE_RenderViewerImpl&) = delete;

    void Release() override { delete this; }
    void SetViewSize(int cx, int cy) override;
    QImage* GetRenderedBitmap() override;
    BOOL ContinueRendering() override;
    void ShowPagePoint(int page, double zoom, float x, float y) override;

    IPDE_PDViewer* GetViewer() const { return m_viewer; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    CPE_RenderViewerImpl(CPE_DocViewImpl* docView, IReader_DispViewerNotify* receiver);

    CPE_RenderViewerEventHandlerImpl m_handler;
    std::unique_ptr<IPDE_ViewerContentProvider> m_ownProvider;
    IPDE_PDViewer* m_viewer = nullptr;
    CPE_DocViewImpl* m_docView;
    int m_width = 0;
    int m_height = 0;
    bool m_positioned = false;
    double m_lastZoom = 0;
};

// The page preview shown beside the vertical scroll bar while the scroll box is dragged in the
// single-page layouts: a small rounded child window of the page window with its own page viewer,
// showing the page the box points at and a "page/count" label.
#pragma once

#include "viewer/viewer_types.h"

#include <QFont>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <memory>

class IPDE_PDViewer;
class IPDE_PEDocument;

class CPE_ThumbViewer : public QWidget {
public:
    // Timers: 11 renders a step while the page windows are idle, 12 keeps the view state.
    static constexpr int kTimerRender = 11;
    static constexpr int kTimerHistory = 12;

    CPE_ThumbViewer(QWidget* parent, IPDE_PEDocument* doc);

    void SetViewer(IPDE_PDViewer* viewer) { m_viewer = viewer; }
    int GetShownPage() const { return m_page; }
    void SetShownPage(int page) { m_page = page; }
    // The label as the next paint draws it ("5/12"), empty without a page.
    QString LabelText() const;
    void StartTimer(int id, int ms);
    void StopTimer(int id);
    bool IsTimerActive(int id) const;
    void OnTimer(int id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timerOf(int id) const;

    int m_page = -1;
    IPDE_PDViewer* m_viewer = nullptr;
    IPDE_PEDocument* m_document;
    QFont m_font;
    QTimer* m_renderTimer;
    QTimer* m_historyTimer;
};

class CPE_ThumbViewerEventHandler : public IPDE_ViewerEventHandler {
public:
    CPE_ThumbViewerEventHandler(CPE_ThumbViewer* window, IPDE_PEDocument* doc)
        : m_window(window)
        , m_document(doc)
    {}
    void OnBitmapCreated(QImage* bitmap) override;
    void OnPagesQueued() override;
    void OnRenderingFinished() override;

private:
    CPE_ThumbViewer* m_window;
    IPDE_PEDocument* m_document;
};

class CPE_PageThumbPopup {
public:
    CPE_PageThumbPopup(QWidget* parent, IPDE_PEDocument* doc);
    ~CPE_PageThumbPopup();
    CPE_PageThumbPopup(const CPE_PageThumbPopup&) = delete;
    CPE_PageThumbPopup& operator=(const CPE_PageThumbPopup&) = delete;

    // Makes the viewer and the window on the first call; sets resolution, size and layout.
    void Prepare();
    void SetPage(int page);
    // Moves the popup to the rectangle (5 pixels higher), unless it is already there.
    void Place(const QRect& rect);
    void Show(BOOL show);

    CPE_ThumbViewer* Window() const { return m_window; }
    IPDE_PDViewer* Viewer() const { return m_viewer; }
    int PlaceCount() const { return m_placeCount; }

private:
    IPDE_PDViewer* m_viewer = nullptr;
    CPE_ThumbViewerEventHandler* m_handler = nullptr;
    std::unique_ptr<IPDE_ViewerContentProvider> m_ownProvider;
    IPDE_PEDocument* m_document;
    CPE_ThumbViewer* m_window = nullptr;
    QWidget* m_parent;
    QRect m_lastRect;
    bool m_regionMade = false;
    int m_placeCount = 0;
};

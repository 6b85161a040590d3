// CPDE_AnnotGrids: the layout grid drawn over the visible pages and the snapping it offers.
// The grid is laid out in page points but turned with the page as displayed; its settings live
// in the section "Grid", floats stored as the value times 10000.
#pragma once

#include "annot/annot.h"
#include "host/handlers.h"
#include "pdfcore/geometry.h"

#include <list>
#include <memory>
#include <utility>
#include <vector>

class IPDE_App;
class IPDE_PageView;

// A page point turned by a page rotation: 90 gives (y, -x), 180 (-x, -y), 270 (-y, x), any other
// value leaves it unchanged.
std::pair<double, double> TurnPagePoint(int rotation, double x, double y);

class CPDE_AnnotGrids : public IReader_DocEventHandler {
public:
    // The device and grid positions of one page view's lines, valid for one device page box.
    struct LineCache {
        IPDE_PageView* pageView = nullptr;
        qx::pdfcore::IntRect pageRect;
        std::vector<int> majorX, majorY, minorX, minorY;
        std::vector<float> majorGridX, majorGridY, minorGridX, minorGridY;
    };
    static constexpr int kMaxCacheRecords = 32;

    explicit CPDE_AnnotGrids(IPDE_App* app);
    ~CPDE_AnnotGrids() override;
    CPDE_AnnotGrids(const CPDE_AnnotGrids&) = delete;
    CPDE_AnnotGrids& operator=(const CPDE_AnnotGrids&) = delete;

    void OnEndDraw(IPDE_DocView* view, QPainter* dc) override;

    BOOL IsEnabled() const { return m_enabled; }
    void SetEnabled(BOOL enabled);
    BOOL IsSnapEnabled() const { return m_snapEnabled; }
    void SetSnapEnabled(BOOL enabled);
    int GetCellSize(IPDE_PageView* pageView, int* dx, int* dy);
    // 0 while snapping is off; major then minor lines otherwise.
    BOOL GetGridLines(IPDE_PageView* pageView, std::vector<int>* xs, std::vector<int>* ys);
    BOOL GetMajorGridLines(IPDE_PageView* pageView, std::vector<int>* xs, std::vector<int>* ys);
    int DeviceToPageSnapped(IPDE_PageView* pageView, int x, int y, float* px, float* py);
    void DeviceRectToPageSnapped(
        IPDE_PageView* pageView, int left, int top, int right, int bottom, qx::pdfcore::Rect* out);
    void LoadSettings();

    // Draws the grid of one page view.
    void DrawPageView(IPDE_PageView* pageView, QPainter* dc);
    // The page view's record, rebuilt when its page box moved.
    const LineCache& CurrentRecord(IPDE_PageView* pageView);
    int CountRecords() const { return int(m_cache.size()); }
    bool HasRecord(IPDE_PageView* pageView) const
    {
        for (const auto& record : m_cache)
            if (record->pageView == pageView)
                return true;
        return false;
    }
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    int Subdivisions() const { return m_subdivisions; }

private:
    int rotationOf(IPDE_PageView* pageView);
    void repaintActiveDocument();

    float m_width = 72;
    float m_height = 72;
    float m_leftEdge = 0;
    float m_topEdge = 0;
    int m_subdivisions = 3;
    COLORREF m_lineColor = 16744319;
    IPDE_App* m_app;
    BOOL m_enabled = 0;
    BOOL m_snapEnabled = 0;
    bool m_registered = false;
    std::list<std::unique_ptr<LineCache>> m_cache;  // oldest first
};

// CBF_HighLight: how fillable fields are marked. It keeps the four settings (message bar, field
// tint and the two tint colours, read at start and written at the end), shows a message bar with
// a "Highlight Fields" toggle over every document window whose document has fields that may be
// filled, and repaints the documents when the tint changes.
#pragma once

#include "host/host_types.h"

#include <cstdint>
#include <vector>

class CReader_CaptionBar;
class IPDE_App;
class IPDE_PEDocument;

class CBF_HighLight {
public:
    using COLORREF = std::uint32_t;
    static constexpr COLORREF kDefaultHighlightColor = 0xFFE4DD;
    static constexpr COLORREF kDefaultRequiredColor = 0xFFB0B0;

    explicit CBF_HighLight(IPDE_App* app);
    ~CBF_HighLight();
    CBF_HighLight(const CBF_HighLight&) = delete;
    CBF_HighLight& operator=(const CBF_HighLight&) = delete;

    BOOL GetBarFlag() const { return m_barFlag; }
    void SetBarFlag(BOOL flag);
    BOOL GetHighlightFlag() const { return m_highlightFlag; }
    void SetHighlightFlag(BOOL flag) { m_highlightFlag = flag ? 1 : 0; }
    COLORREF GetHighlightColor() const { return m_highlightColor; }
    void SetHighlightColor(COLORREF color);
    COLORREF GetRequiredColor() const { return m_requiredColor; }
    void SetRequiredColor(COLORREF color);

    void RepaintAll();
    BOOL UpdateBarButtons();
    void OnFrameWindowCreated(IPDE_PEDocument* doc, PDE_HWND frame);
    void OnFrameWindowDestroyed(IPDE_PEDocument* doc, PDE_HWND frame);
    BOOL IsBarVisible(IPDE_PEDocument* doc);
    void ShowBar(IPDE_PEDocument* doc, BOOL show);

    // Full screen hides the bars and leaving it brings the flag back.
    void OnEnterFullScreen();
    void OnExitFullScreen();

    int CountBars() const { return int(m_bars.size()); }
    CReader_CaptionBar* GetBar(int index) const;

private:
    struct BarRecord {
        CBF_HighLight* owner;
        IPDE_PEDocument* doc;
        PDE_HWND frame;
        CReader_CaptionBar* bar;
    };
    bool wantsBar(IPDE_PEDocument* doc) const;
    static void onToggle(void* userData);

    IPDE_App* m_app;
    std::vector<BarRecord*> m_bars;
    BOOL m_barFlag = 1;
    BOOL m_highlightFlag = 1;
    COLORREF m_highlightColor = kDefaultHighlightColor;
    COLORREF m_requiredColor = kDefaultRequiredColor;
    BOOL m_savedBarFlag = 1;
};

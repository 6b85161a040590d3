// The program's light-grey theme: VIDI_ZovuDuzir, a QProxyStyle that draws the bars, menus, tabs,
// pane captions and frame decorations, with its palette, fonts, cursors and nine-grid images.
// The program's own windows ask it for colours and drawing directly. The theme loads its images
// while it is constructed and then signals that it is ready; every drawing and colour operation
// waits for that signal.
#pragma once

#include "ui/theme_renderer.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QPalette>
#include <QProxyStyle>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class IPDE_App;
class QPainter;

namespace qx::ui {

// Windows colour references (0x00BBGGRR), as the module interfaces pass colours.
inline std::uint32_t colorRef(const QColor& c)
{
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
        (static_cast<std::uint32_t>(c.blue()) << 16);
}
inline QColor fromColorRef(std::uint32_t ref)
{
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
        static_cast<int>((ref >> 16) & 0xFF));
}

// The bar framework's global colours, which its own drawing uses for every control. They follow
// the application palette until a theme replaces them.
struct KitColors {
    QColor barFace, barHilite, barShadow, barDkShadow, barLight;
    QColor barText, btnText, windowText, grayedText, windowFrame;
    QColor highlight, highlightText;
    QColor activeCaption, inactiveCaption, captionText, inactiveCaptionText;
    QColor menuHighlight;  // invalid: none set
};
KitColors& kitColors();

// The theme's palette (final values).
struct ThemePalette {
    QColor dockPaneBarBackground {0xFB, 0xFB, 0xFB};
    QColor barBackground {0xFA, 0xFA, 0xFA};
    QColor popupMenuBackground {0xFA, 0xFA, 0xFA};
    QColor messageBarBackground {0xFA, 0xA1, 0x97};
    QColor messageBarText {0x15, 0x15, 0x15};
    QColor messageBarButtonBackground {0xAE, 0xAE, 0xAE};
    QColor tabToolbarBackground {0xA0, 0xA0, 0xA0};
    QColor tabToolbarLines {0xA0, 0xA0, 0xA0};
    QColor separatorTopLeft {0x64, 0x64, 0x64};
    QColor separatorBottomRight {0xFA, 0xFA, 0xFA};
    QColor gripperDots {0x99, 0x99, 0x99};
    QColor paneCaptionHorizontal {0xFA, 0xFA, 0xFA};
    QColor paneCaptionVertical {0xFB, 0xFB, 0xFB};
    QColor paneCaptionLines {0xC6, 0xCC, 0xD1};
    QColor captionButtonHotFill {0xFF, 0xD1, 0xA7};
    QColor captionButtonHotBorder {0xFA, 0xFA, 0xFA};
    QColor captionButtonTopLeft {0x7D, 0x7D, 0x7D};
    QColor captionButtonBottomRight {0x81, 0x81, 0x81};
    QColor toolbarText {0x28, 0x28, 0x28};
    QColor toolbarTextDisabled {0xA6, 0xA6, 0xA6};
    QColor menuButtonTextDisabled {0x78, 0x78, 0x78};
    QColor miniFrameCaption {0xC9, 0xE5, 0xFF};
    QColor miniFrameBorderTopLeft {0xCC, 0xCC, 0xCC};
    QColor miniFrameBorderBottomRight {0x6F, 0x6F, 0x6F};
    QColor miniFrameText {0x1E, 0x1E, 0x1E};
    QColor miniFrameOuter1 {0x5D, 0x5D, 0x5D}, miniFrameInner1 {0x5D, 0x5D, 0x5D};
    QColor miniFrameOuter2 {0x00, 0x00, 0x00}, miniFrameInner2 {0x00, 0x00, 0x00};
    QColor splitterBar {0xDA, 0xDA, 0xDA};
    QColor menuScrollButton {0xC9, 0xE5, 0xFF};
    QColor menuScrollBorder {0xC6, 0xCC, 0xD1};
    QColor menuScrollBorderScrolling {0xA6, 0xA7, 0xAA};
    QColor menuResizeInterior {0x76, 0x76, 0x76};
    QColor paneTabArea {0xFA, 0xFA, 0xFA};
    QColor paneTabAreaLine {0xFA, 0xFA, 0xFA};
    QColor paneTabAreaLine2 {0xC6, 0xCC, 0xD1};
    QColor tabLabelInactive {0x50, 0x50, 0x50};
    QColor tabLabelActive {0x28, 0x28, 0x28};
    QColor tabControlBackground {0xF4, 0xF4, 0xF4};
    QColor tabControlPaneBorder {0x4D, 0x4D, 0x4D};
    QColor tabControlText {0x00, 0x00, 0x00};
    QColor toolTipTop {0xFB, 0xFB, 0xFB};
    QColor toolTipBottom {0xEE, 0xEE, 0xEE};
    QColor toolTipBorder {0xD1, 0xD1, 0xD1};
    QColor toolTipText {0x4C, 0x4C, 0x4C};
    QColor messageStrip {0xC8, 0xC8, 0xC8};
    QColor messageStripText {0xFF, 0xFF, 0xFF};
    int messageStripCorner = 8;
    QColor buttonFrame {0x5A, 0x5A, 0x5A};
    QColor mdiClient {0xFA, 0xFA, 0xFA};
    QColor progressStart {0xCD, 0x6C, 0x00};
    QColor progressEnd {0xCD, 0x6C, 0x00};
    QColor progressBackground {0x36, 0x36, 0x36};
    QColor progressText {0x0C, 0x1B, 0x0A};
    QColor pageWorkspace {0x56, 0x56, 0x56};
    QColor tabWindowColor {0x3F, 0x3D, 0x3D};
    QColor highlightFill {0xF9, 0xF9, 0xF9};
    QColor highlightTopLeft {0xEF, 0xEF, 0xEF};
    QColor highlightBottomRight {0xC0, 0xC0, 0xC0};
    QColor pressedFill {0xAD, 0xAD, 0xAC};
    QColor pressedBorder {0x89, 0x89, 0x89};
    QColor thirdHighlightFill {0xC1, 0xC1, 0xC8};
    QColor themeBrush {0xA0, 0xA0, 0xA0};
    QColor themePen {0xA0, 0xA0, 0xA0};
    QColor themedWindowBackground {0xFB, 0xFB, 0xFB};
    QColor themedDialog {0xFE, 0xFE, 0xFE};
    QColor sliderDots {0x5F, 0x5F, 0x5F};
    int popupMenuAngle = 90;
    int messageBarAngle = 1;
};

// The four progress colours of the current theme (the theme's palette values when none is
// installed). The program hands them to its gradient progress bars.
struct ThemeProgressColors {
    QColor start, end, background, text;
};
ThemeProgressColors themeProgressColors();

// What the theme takes from the application at construction.
struct ThemeOptions {
    bool rightToLeft = false;
    int languageId = 0;
    QFont guiFont;               // default: the application font
    ThemeImageLoader loadImage;  // default: the program's theme images
};

}  // namespace qx::ui

// Kinds of tab that the theme draws with its own images.
enum class PDE_TabKind { Plain, TabbedToolbar, DockedPane, WindowsTabControl };

class VIDI_ZovuDuzir : public QProxyStyle {
    Q_OBJECT

public:
    using Options = qx::ui::ThemeOptions;
    static Options OptionsFromApp(IPDE_App* app);

    explicit VIDI_ZovuDuzir(const Options& options = Options());
    ~VIDI_ZovuDuzir() override;

    // The installed theme, null before one is installed (and after it is destroyed). With
    // asApplicationStyle, Install also makes it the application's style and palette (the
    // application then owns it).
    static VIDI_ZovuDuzir* Current();
    static void Install(VIDI_ZovuDuzir* theme, bool asApplicationStyle = true);

    // Readiness: set once at the end of construction, never reset.
    bool IsReady() const;
    void WaitUntilReady() const;

    const qx::ui::ThemePalette& Palette() const { return m_palette; }
    QPalette ApplicationPalette() const;
    QFont ThemeFont() const { return m_font; }
    QFont RegularFont() const { return m_font; }
    QFont BoldFont() const { return m_boldFont; }
    // The kit's two stretch cursors.
    QCursor StretchCursor() const { return m_stretchCursor; }
    QCursor StretchVertCursor() const { return m_stretchVertCursor; }
    QSize GetCaptionButtonsSize() const { return {30, 26}; }
    int PopupMenuShadowDepth() const { return 3; }
    bool LoadFailed() const;

    // Renderers by resource number (575 and 581 are empty); tab renderers by kind and flip.
    const CFX_ControlRenderer& Renderer(int resourceId) const;
    const CFX_ControlRenderer& TabRenderer(PDE_TabKind kind, bool flipped) const;
    const CFX_ImageStrip& Strip(int resourceId) const;
    qx::ui::ThemeImageLoader ImageLoader() const { return m_options.loadImage; }

    // Colour queries.
    QColor GetPageWorkspaceColor() const;
    QColor GetMDIClientColor() const;
    QColor GetThemedWindowColor() const;
    QColor GetThemedDialogColor() const;
    QColor GetColorWithFlag(bool flag) const;
    QColor GetSecondColorWithFlag(bool flag) const;
    QColor GetTabWindowColor() const;
    QColor GetProgressStartColor() const;
    QColor GetProgressEndColor() const;
    QColor GetProgressBackgroundColor() const;
    QColor GetProgressTextColor() const;
    QColor GetMessageBarTextColor() const;
    // #A6A6A6 for a disabled button that is neither checked nor pressed, #282828 otherwise.
    QColor GetToolbarButtonTextColor(bool disabled, bool checkedOrPressed) const;
    QColor GetMenuButtonTextColor(bool disabled, bool highlighted) const;
    QColor GetTabLabelColor(bool active) const;

    // Frame choices, -1 for nothing drawn. Toolbar buttons: highlight state 0 none, 1 highlighted,
    // 2 pressed; pressedStyle is the button's own pressed style bit.
    static int ToolbarButtonFrame(
        bool pressedStyle, bool checked, bool disabled, int highlightState);
    static int TabFrame(PDE_TabKind kind, bool active, bool hot);
    static int TabCloseButtonFrame(bool pressed, bool highlighted);
    static int MessageBarButtonFrame(bool pushed, bool hot);
    // The dots of a gripper of a horizontal (or vertical) bar; none for a gripper 5 pixels or
    // less long or 2 pixels or less wide.
    static std::vector<QPoint> GripperDots(const QRect& rect, bool horizontalBar);

    // Drawing operations of the program's own windows and of the style below.
    void DrawBarBackground(
        QPainter* p, const QRect& rect, const QWidget* bar, bool nonClient) const;
    void DrawGripper(QPainter* p, const QRect& rect, bool horizontalBar) const;
    void DrawSeparator(QPainter* p, const QRect& rect, bool horizontal, bool popupMenu) const;
    void DrawMenuBorder(QPainter* p, const QRect& rect) const;
    void DrawToolbarButton(QPainter* p, const QRect& rect, bool pressedStyle, bool checked,
        bool disabled, int highlightState) const;
    void DrawMenuBarButton(QPainter* p, const QRect& rect, bool menuOpen) const;
    void DrawMenuItemHighlight(QPainter* p, const QRect& rect, bool checked, bool disabled) const;
    void DrawMenuCheck(QPainter* p, const QRect& rect, bool radio, bool disabled) const;
    // Menu-bar system buttons 61472 (minimize), 61728 (restore), 61536 (close); others nothing.
    void DrawMenuSystemButton(
        QPainter* p, const QRect& rect, int systemCommand, bool disabled) const;
    void DrawSplitButtonDivider(QPainter* p, const QRect& arrowRect, bool horizontalBar) const;
    void DrawButtonFrame(QPainter* p, const QRect& rect, bool pushedOrHighlighted) const;
    // A pushed image button (the read-mode button).
    void DrawPushButton(QPainter* p, const QRect& rect) const;
    void DrawTab(
        QPainter* p, const QRect& rect, PDE_TabKind kind, bool active, bool hot, bool bottom) const;
    void DrawTabCloseButton(QPainter* p, const QRect& rect, bool pressed, bool highlighted) const;
    void DrawPaneCaption(QPainter* p, const QRect& rect, bool horizontalPane) const;
    QColor GetPaneCaptionTextColor(bool active) const;
    void DrawCaptionButton(
        QPainter* p, const QRect& rect, bool hot, bool pushed, bool disabled) const;
    void DrawMiniFrameCaption(QPainter* p, const QRect& rect) const;
    void DrawMiniFrameBorder(
        QPainter* p, const QRect& rect, int borderWidth, bool secondKind) const;
    void DrawSplitterBar(QPainter* p, const QRect& rect) const;
    void DrawToolTip(QPainter* p, const QRect& rect) const;
    void DrawMDIClientArea(QPainter* p, const QRect& rect) const;
    void DrawMessageStrip(QPainter* p, const QRect& rect, const QString& text) const;
    void DrawMessageBarButton(QPainter* p, const QRect& rect, bool pushed, bool hot) const;
    void DrawHighlightedArea(
        QPainter* p, const QRect& rect, int kind) const;  // 0 hot, 1 pressed, 2 third

    // QStyle.
    void polish(QPalette& palette) override;
    void polish(QWidget* widget) override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    QPalette standardPalette() const override { return ApplicationPalette(); }

private:
    void SetFirstPalette();
    void SetFinalPalette();
    void loadStrips() const;
    void SignalReady();

    Options m_options;
    qx::ui::ThemePalette m_palette;
    QFont m_font;
    QFont m_boldFont;
    QCursor m_stretchCursor;
    QCursor m_stretchVertCursor;
    // Filled on first use, under m_imagesMutex.
    mutable std::mutex m_imagesMutex;
    mutable std::map<int, CFX_ControlRenderer> m_renderers;
    mutable std::map<std::pair<int, bool>, CFX_ControlRenderer> m_tabRenderers;
    mutable std::map<int, CFX_ImageStrip> m_strips;
    mutable bool m_stripsLoaded = false;
    mutable bool m_loadFailed = false;

    mutable std::mutex m_readyMutex;
    mutable std::condition_variable m_readyCondition;
    bool m_readyCreated = false;
    bool m_ready = false;
};

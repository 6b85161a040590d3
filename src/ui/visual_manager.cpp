/*
 * Paints the application's widgets from skin images and a fixed set of colours, as a proxy style
 * over Qt's Fusion style. Qt enters through drawPrimitive and drawControl, which turn the style
 * option into plain flags and call the Draw functions; elements they don't handle go on to the
 * base style. A Draw function picks a frame number with one of the static choosers and takes its
 * image from Renderer, TabRenderer or Strip, which load on first use and cache under
 * m_imagesMutex, or else it fills with colours from m_palette. Kit colours are shared by the whole
 * process through kitColors(), and constructing a theme overwrites most of them. Drawing and
 * colour queries first pass WaitUntilReady, which the constructor's last step opens. Install makes
 * one theme the current one and can hand it to QApplication.
 */
#include "ui/visual_manager.h"

#include "host/app.h"

#include <QApplication>
#include <QDockWidget>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include <algorithm>

namespace {

// The theme that Current() returns, null when none is installed. It doesn't own the object:
// Install sets it, and the destructor clears it if it still points at the dying theme.
VIDI_ZovuDuzir* g_current = nullptr;

// Starting values for the kit colours, taken from the application palette. SetFirstPalette later
// replaces them except captionText and inactiveCaptionText, so those two keep the palette's
// WindowText colour.
qx::ui::KitColors paletteKitColors()
{
    const QPalette pal = QGuiApplication::palette();
    qx::ui::KitColors k;
    k.barFace = pal.color(QPalette::Button);
    k.barHilite = pal.color(QPalette::Light);
    k.barShadow = pal.color(QPalette::Mid);
    k.barDkShadow = pal.color(QPalette::Shadow);
    k.barLight = pal.color(QPalette::Midlight);
    k.barText = k.btnText = pal.color(QPalette::ButtonText);
    k.windowText = pal.color(QPalette::WindowText);
    k.grayedText = pal.color(QPalette::Disabled, QPalette::Text);
    k.windowFrame = pal.color(QPalette::Dark);
    k.highlight = pal.color(QPalette::Highlight);
    k.highlightText = pal.color(QPalette::HighlightedText);
    k.activeCaption = k.inactiveCaption = pal.color(QPalette::Window);
    k.captionText = k.inactiveCaptionText = pal.color(QPalette::WindowText);
    return k;
}

// Tolerates a null painter and an empty rectangle, so callers that do nothing but fill need no
// check of their own. hLine and vLine have no such painter check; their callers test the painter
// first.
void fillFlat(QPainter* p, const QRect& r, const QColor& c)
{
    if (p && r.isValid())
        p->fillRect(r, c);
}

// x1 is exclusive, while QRect::right() is the last pixel inside. A full-width line therefore
// needs right() + 1: for a rectangle 10 wide at 0, passing 0 and 10 paints pixels 0 to 9. An empty
// or reversed span paints nothing.
void hLine(QPainter* p, int x0, int x1, int y, const QColor& c)
{
    if (x1 > x0)
        p->fillRect(QRect(x0, y, x1 - x0, 1), c);
}

// As in hLine the end is exclusive, so callers pass bottom() + 1 to reach the last row.
void vLine(QPainter* p, int x, int y0, int y1, const QColor& c)
{
    if (y1 > y0)
        p->fillRect(QRect(x, y0, 1, y1 - y0), c);
}

// A 1-px 3-D frame: top and left in one colour, bottom and right in the other.
void draw3dFrame(QPainter* p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    // The two shared corners go to the bottom-right colour. For a 10 x 10 rectangle at 0,0 the top
    // line covers x 0 to 8 and the left line y 0 to 8, while the bottom and right lines run the
    // full 0 to 9 and take the corners at 9,0 and 0,9.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    hLine(p, r.left(), r.right(), r.top(), topLeft);
    vLine(p, r.left(), r.top(), r.bottom(), topLeft);
    hLine(p, r.left(), r.right() + 1, r.bottom(), bottomRight);
    vLine(p, r.right(), r.top(), r.bottom() + 1, bottomRight);
}

void drawOutline(QPainter* p, const QRect& r, const QColor& c)
{
    draw3dFrame(p, r, c, c);
}

// True for a direct child of a tab widget or tab bar that itself has a parent. A null widget, or a
// tab widget standing alone as a top-level window, gives false.
bool isInTabWindow(const QWidget* w)
{
    const QWidget* parent = w ? w->parentWidget() : nullptr;
    return parent &&
        (qobject_cast<const QTabWidget*>(parent) || qobject_cast<const QTabBar*>(parent)) &&
        parent->parentWidget();
}

}  // namespace

qx::ui::KitColors& qx::ui::kitColors()
{
    // Filled once, on the first call, so later changes of the application palette don't reach it.
    // The reference is writable and shared: SetFirstPalette changes the colours for every user of
    // kitColors(), not just for its own theme.
    static KitColors colors = paletteKitColors();
    return colors;
}

qx::ui::ThemeProgressColors qx::ui::themeProgressColors()
{
    // With a theme installed the getters wait until it is ready; without one, the defaults of a
    // fresh ThemePalette serve, so callers get usable colours either way.
    if (VIDI_ZovuDuzir* theme = VIDI_ZovuDuzir::Current())
        return {theme->GetProgressStartColor(), theme->GetProgressEndColor(),
            theme->GetProgressBackgroundColor(), theme->GetProgressTextColor()};
    const ThemePalette p;
    return {p.progressStart, p.progressEnd, p.progressBackground, p.progressText};
}

// ---------------------------------------------------------------------------------------------
// Construction and resources

VIDI_ZovuDuzir::Options VIDI_ZovuDuzir::OptionsFromApp(IPDE_App* app)
{
    Options options;
    // Without an application object the options keep their defaults, and the constructor then
    // fills in the image loader and font if they are empty.
    if (!app)
        return options;
    options.rightToLeft = app->IsRightToLeftLanguage() != 0;
    options.languageId = app->GetLanguageId();
    // Starts from the Qt application font, so there is a usable font even if GetDefaultGUIFont
    // leaves its argument as it is.
    QFont font = QApplication::font();
    app->GetDefaultGUIFont(font);
    options.guiFont = font;
    return options;
}

// The order of the steps matters: m_boldFont is copied from m_font after the family has been
// settled, and the ready signal comes last, once fonts, cursors and palette are in place.
// QProxyStyle takes ownership of the Fusion style it is given.
VIDI_ZovuDuzir::VIDI_ZovuDuzir(const Options& options)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , m_options(options)
{
    if (!m_options.loadImage)
        m_options.loadImage = qx::ui::loadThemeImage;
    if (m_options.guiFont.family().isEmpty())
        m_options.guiFont = QApplication::font();
    m_font = m_options.guiFont;
    // Changes the family in m_font alone; m_options.guiFont keeps the font it was given. The size
    // and other attributes carry over.
    if (m_options.languageId == 0)
        m_font.setFamily(QStringLiteral("Arial"));
    SetFirstPalette();
    m_stretchCursor = QCursor(Qt::SplitHCursor);
    m_stretchVertCursor = QCursor(Qt::SplitVCursor);
    m_boldFont = m_font;
    m_boldFont.setWeight(QFont::Bold);
    SetFinalPalette();
    {
        // From here on WaitUntilReady really waits. Before this flag is set it returns at once, so
        // a call made during construction can't block on a signal that the same thread has yet to
        // send.
        std::lock_guard<std::mutex> lock(m_readyMutex);
        m_readyCreated = true;
    }
    SignalReady();
}

VIDI_ZovuDuzir::~VIDI_ZovuDuzir()
{
    // The test matters when themes are swapped: Install points g_current at the new theme before
    // the old one is destroyed, and the old one must not wipe that out.
    if (g_current == this)
        g_current = nullptr;
}

VIDI_ZovuDuzir* VIDI_ZovuDuzir::Current()
{
    return g_current;
}

// Makes theme the one Current() returns; null uninstalls it. With asApplicationStyle,
// QApplication::setStyle takes ownership, so the theme must be a heap object that the caller
// doesn't delete. The cast skips the styling when there is no QApplication, as in a program with
// just a QCoreApplication.
void VIDI_ZovuDuzir::Install(VIDI_ZovuDuzir* theme, bool asApplicationStyle)
{
    // Must come before setStyle, which may delete the previous style. Its destructor then finds
    // g_current already pointing at the new theme and leaves it alone.
    g_current = theme;
    if (theme && asApplicationStyle && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setStyle(theme);
        QApplication::setPalette(theme->ApplicationPalette());
    }
}

void VIDI_ZovuDuzir::SetFirstPalette()
{
    // Writes into the process-wide kit colours, so creating a theme changes them even if it is
    // never installed. ApplicationPalette reads them back later.
    qx::ui::KitColors& k = qx::ui::kitColors();
    k.barFace = QColor(0xED, 0xED, 0xED);
    k.barHilite = QColor(0xED, 0xED, 0xED);
    k.barShadow = QColor(0xA6, 0xA7, 0xAA);
    k.barDkShadow = QColor(0x8C, 0x87, 0x85);
    k.barLight = QColor(0xE4, 0xDF, 0xDC);
    k.barText = k.btnText = k.windowText = QColor(0, 0, 0);
    k.grayedText = QColor(0xAA, 0xA6, 0xA7);
    k.windowFrame = QColor(0x64, 0x64, 0x64);
    k.highlight = QColor(0x9D, 0xB9, 0xCB);
    k.highlightText = QColor(0xFF, 0xFF, 0xFF);
    k.activeCaption = QColor(0xD2, 0xD0, 0xD1);
    k.inactiveCaption = QColor(0xA0, 0xA0, 0xA0);
    m_palette = qx::ui::ThemePalette();
}

void VIDI_ZovuDuzir::SetFinalPalette()
{
    // The final values are the palette's defaults; the kit's caption texts stay as they were.
    m_palette = qx::ui::ThemePalette();
}

// The theme's images are read on first use, each renderer on its own and the strips together.
namespace {

// Describes an image by the size of one frame, placed at the origin; the frame number is given
// later, to Draw. Margins follow QMargins order: left, top, right, bottom.
CFX_ControlRendererParams themeParams(int id, QSize frame, QMargins corners, QMargins sides = {})
{
    CFX_ControlRendererParams p;
    p.resourceId = id;
    p.frameRect = QRect(QPoint(0, 0), frame);
    p.corners = corners;
    p.sides = sides;
    return p;
}

}  // namespace

// Finds or builds the renderer of one image. An id that is neither 549 nor in the table gets a
// shared empty renderer and leaves no cache entry. The image loader runs while m_imagesMutex is
// held, and that mutex isn't recursive, so a loader must not ask this theme for images.
const CFX_ControlRenderer& VIDI_ZovuDuzir::Renderer(int resourceId) const
{
    static const CFX_ControlRenderer empty;
    std::lock_guard<std::mutex> lock(m_imagesMutex);
    auto it = m_renderers.find(resourceId);
    if (it != m_renderers.end())
        return it->second;
    CFX_ControlRendererParams p;
    // This image marks its transparent pixels with a key colour; those in the table below carry an
    // alpha channel instead.
    if (resourceId == 549) {
        p = themeParams(549, {14, 14}, {});
        p.transparent = QColor(0xF4, 0xF4, 0xF4);
    } else {
        struct Alpha {
            int id;
            QSize frame;
            QMargins corners;
            QMargins sides;
        };
        // Each row holds the image id, the size of one frame, the corner margins and the side
        // margins. For 584 that means frames of 35 x 31, corners of 2, and sides of 5 left, 10
        // top, 5 right and 3 bottom. A new alpha image needs a row here, or Renderer returns the
        // empty renderer for it.
        static const Alpha alphaImages[] = {{573, {7, 7}, {2, 2, 2, 2}, {1, 1, 1, 1}},
            {574, {55, 22}, {2, 2, 2, 2}, {}}, {575, {55, 22}, {2, 2, 2, 2}, {}},
            {576, {22, 19}, {4, 4, 4, 4}, {4, 4, 4, 4}}, {580, {20, 20}, {2, 2, 2, 2}, {}},
            {577, {22, 22}, {2, 2, 2, 2}, {}}, {581, {59, 21}, {2, 2, 2, 2}, {}},
            {584, {35, 31}, {2, 2, 2, 2}, {5, 10, 5, 3}}};
        const Alpha* a = std::find_if(std::begin(alphaImages), std::end(alphaImages),
            [resourceId](const Alpha& e) { return e.id == resourceId; });
        if (a == std::end(alphaImages))
            return empty;
        p = themeParams(a->id, a->frame, a->corners, a->sides);
        p.alpha = true;
    }
    // The entry exists before Create runs and stays whatever Create achieves, so an image that
    // fails to load isn't tried again on each repaint.
    CFX_ControlRenderer& renderer = m_renderers[resourceId];
    renderer.Create(p, false, m_options.loadImage, m_options.rightToLeft);
    return renderer;
}

// Finds or builds a tab image, keyed by id and orientation. A miss builds both orientations
// together, so asking for the bottom version later finds it cached. The lock is held throughout,
// as in Renderer.
const CFX_ControlRenderer& VIDI_ZovuDuzir::TabRenderer(PDE_TabKind kind, bool flipped) const
{
    static const CFX_ControlRenderer empty;
    static const int ids[] = {550, 551, 552, 553};
    // The enumerator's number is the index, so PDE_TabKind must keep its values within 0 to 3 and
    // in step with this table. Reordering the enum would silently swap the images.
    const int id = ids[static_cast<int>(kind)];
    std::lock_guard<std::mutex> lock(m_imagesMutex);
    auto it = m_tabRenderers.find({id, flipped});
    if (it != m_tabRenderers.end())
        return it->second;
    // Image 550 has its own frame size and wider corners; the other three share one layout.
    CFX_ControlRendererParams p = id == 550 ? themeParams(id, {37, 22}, {16, 8, 16, 8})
                                            : themeParams(id, {57, 24}, {5, 5, 5, 2});
    p.transparent = QColor(0xFF, 0x00, 0xFF);
    const bool rtl = m_options.rightToLeft;
    m_tabRenderers[{id, false}].Create(p, false, m_options.loadImage, rtl);
    m_tabRenderers[{id, true}].Create(p, true, m_options.loadImage, rtl);
    if (id == 550 && rtl)
        m_tabRenderers[{550, false}].Mirror();
    it = m_tabRenderers.find({id, flipped});
    return it == m_tabRenderers.end() ? empty : it->second;
}

// Returns a shared empty strip for an unknown id, and also for a strip that was skipped because an
// earlier one failed to load.
const CFX_ImageStrip& VIDI_ZovuDuzir::Strip(int resourceId) const
{
    static const CFX_ImageStrip empty;
    std::lock_guard<std::mutex> lock(m_imagesMutex);
    loadStrips();
    auto it = m_strips.find(resourceId);
    return it == m_strips.end() ? empty : it->second;
}

// Reports on the strips alone; a failed renderer image doesn't show up here. Asking triggers the
// loading if it hasn't happened yet, so the answer doesn't depend on something having been drawn
// before.
bool VIDI_ZovuDuzir::LoadFailed() const
{
    std::lock_guard<std::mutex> lock(m_imagesMutex);
    loadStrips();
    return m_loadFailed;
}

// The caller must hold m_imagesMutex; Strip and LoadFailed both take it first. Locking here as
// well would deadlock.
void VIDI_ZovuDuzir::loadStrips() const
{
    if (m_stripsLoaded)
        return;
    // Set before the loop, so a failed load is final and isn't repeated at the next call.
    m_stripsLoaded = true;
    // In order; the first one missing ends the loading.
    const std::pair<int, QSize> strips[] = {
        {579, {10, 14}}, {578, {10, 14}}, {559, {17, 16}}, {567, {17, 16}}, {568, {17, 16}}};
    for (const auto& [id, size] : strips) {
        if (m_loadFailed)
            break;
        // The subscript creates the entry even when Load fails. If 578 failed, for example, 579
        // would be loaded, 578 present but failed, and 559, 567 and 568 absent, so Strip would
        // return its empty strip for those three.
        if (!m_strips[id].Load(id, size, m_options.loadImage))
            m_loadFailed = true;
    }
}

// Sets the flag under the mutex, then wakes the waiters after releasing it, so they needn't block
// again on a mutex still held here.
void VIDI_ZovuDuzir::SignalReady()
{
    {
        std::lock_guard<std::mutex> lock(m_readyMutex);
        m_ready = true;
    }
    m_readyCondition.notify_all();
}

bool VIDI_ZovuDuzir::IsReady() const
{
    std::lock_guard<std::mutex> lock(m_readyMutex);
    return m_ready;
}

// Releases the mutex before returning, so nested calls are fine: drawPrimitive waits, then
// DrawMenuBorder waits again without deadlock.
void VIDI_ZovuDuzir::WaitUntilReady() const
{
    std::unique_lock<std::mutex> lock(m_readyMutex);
    if (!m_readyCreated)
        return;
    // The predicate is tested before sleeping, so a signal that came earlier isn't missed, and a
    // spurious wake-up goes back to waiting.
    m_readyCondition.wait(lock, [this] { return m_ready; });
}

// Builds the Qt palette from both colour sources: the shared kit colours and this theme's
// m_palette. Install and polish(QPalette&) use it, so widgets drawn by the base style match the
// themed ones.
QPalette VIDI_ZovuDuzir::ApplicationPalette() const
{
    const qx::ui::KitColors& k = qx::ui::kitColors();
    QPalette pal;
    pal.setColor(QPalette::Window, k.barFace);
    pal.setColor(QPalette::Button, k.barFace);
    pal.setColor(QPalette::Light, k.barHilite);
    pal.setColor(QPalette::Midlight, k.barLight);
    pal.setColor(QPalette::Mid, k.barShadow);
    pal.setColor(QPalette::Dark, k.barShadow);
    pal.setColor(QPalette::Shadow, k.barDkShadow);
    pal.setColor(QPalette::WindowText, k.windowText);
    pal.setColor(QPalette::ButtonText, k.btnText);
    pal.setColor(QPalette::Text, k.windowText);
    pal.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xFF));
    pal.setColor(QPalette::AlternateBase, m_palette.themedWindowBackground);
    pal.setColor(QPalette::Highlight, k.highlight);
    pal.setColor(QPalette::HighlightedText, k.highlightText);
    pal.setColor(QPalette::ToolTipBase, m_palette.toolTipTop);
    pal.setColor(QPalette::ToolTipText, m_palette.toolTipText);
    // setColor without a group writes all groups, so the disabled texts have to be set after the
    // general ones or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, k.grayedText);
    return pal;
}

// ---------------------------------------------------------------------------------------------
// Colour queries

QColor VIDI_ZovuDuzir::GetPageWorkspaceColor() const
{
    WaitUntilReady();
    return m_palette.pageWorkspace;
}
QColor VIDI_ZovuDuzir::GetMDIClientColor() const
{
    WaitUntilReady();
    return m_palette.mdiClient;
}
QColor VIDI_ZovuDuzir::GetThemedWindowColor() const
{
    WaitUntilReady();
    return m_palette.themedWindowBackground;
}
QColor VIDI_ZovuDuzir::GetThemedDialogColor() const
{
    WaitUntilReady();
    return m_palette.themedDialog;
}
QColor VIDI_ZovuDuzir::GetColorWithFlag(bool flag) const
{
    WaitUntilReady();
    return flag ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xFE, 0xFE, 0xFE);
}
// The flag has no effect: the answer is black for both values.
QColor VIDI_ZovuDuzir::GetSecondColorWithFlag(bool) const
{
    WaitUntilReady();
    return QColor(0, 0, 0);
}
QColor VIDI_ZovuDuzir::GetTabWindowColor() const
{
    WaitUntilReady();
    return m_palette.tabWindowColor;
}
QColor VIDI_ZovuDuzir::GetProgressStartColor() const
{
    WaitUntilReady();
    return m_palette.progressStart;
}
QColor VIDI_ZovuDuzir::GetProgressEndColor() const
{
    WaitUntilReady();
    return m_palette.progressEnd;
}
QColor VIDI_ZovuDuzir::GetProgressBackgroundColor() const
{
    WaitUntilReady();
    return m_palette.progressBackground;
}
QColor VIDI_ZovuDuzir::GetProgressTextColor() const
{
    WaitUntilReady();
    return m_palette.progressText;
}
QColor VIDI_ZovuDuzir::GetMessageBarTextColor() const
{
    WaitUntilReady();
    return m_palette.messageBarText;
}

QColor VIDI_ZovuDuzir::GetToolbarButtonTextColor(bool disabled, bool checkedOrPressed) const
{
    WaitUntilReady();
    // A disabled button keeps the normal text colour while it is checked or pressed; the disabled
    // colour is for the plain state.
    return disabled && !checkedOrPressed ? m_palette.toolbarTextDisabled : m_palette.toolbarText;
}

QColor VIDI_ZovuDuzir::GetMenuButtonTextColor(bool disabled, bool highlighted) const
{
    WaitUntilReady();
    // The normal colour is the toolbar's, so menu and toolbar texts change together.
    return disabled && !highlighted ? m_palette.menuButtonTextDisabled : m_palette.toolbarText;
}

QColor VIDI_ZovuDuzir::GetTabLabelColor(bool active) const
{
    WaitUntilReady();
    return active ? m_palette.tabLabelActive : m_palette.tabLabelInactive;
}

QColor VIDI_ZovuDuzir::GetPaneCaptionTextColor(bool active) const
{
    WaitUntilReady();
    const qx::ui::KitColors& k = qx::ui::kitColors();
    return active ? k.inactiveCaptionText : k.captionText;
}

// ---------------------------------------------------------------------------------------------
// Frame choices

int VIDI_ZovuDuzir::ToolbarButtonFrame(
    bool pressedStyle, bool checked, bool disabled, int highlightState)
{
    if (pressedStyle)
        return 2;
    if (highlightState != 1 && highlightState != 2)
        return -1;
    if (disabled)
        return checked ? 0 : -1;
    if (highlightState == 2)
        return checked ? 4 : 1;
    return checked ? 3 : -1;
}

// Picks the frame by the order in which each image holds its states, which differs between kinds.
// An active tab that isn't hot is frame 3 for Plain, 1 for TabbedToolbar and DockedPane, and 2 for
// WindowsTabControl.
int VIDI_ZovuDuzir::TabFrame(PDE_TabKind kind, bool active, bool hot)
{
    switch (kind) {
    case PDE_TabKind::Plain:
        return active ? (hot ? 1 : 3) : (hot ? 0 : 2);
    case PDE_TabKind::TabbedToolbar:
    case PDE_TabKind::DockedPane:
        return active ? (hot ? 4 : 1) : (hot ? 3 : 0);
    case PDE_TabKind::WindowsTabControl:
        return 2 * (active ? 1 : 0) + (hot ? 1 : 0);
    }
    return -1;
}

// Pressed wins over highlighted: both together give frame 1.
int VIDI_ZovuDuzir::TabCloseButtonFrame(bool pressed, bool highlighted)
{
    return pressed ? 1 : (highlighted ? 2 : 0);
}

int VIDI_ZovuDuzir::MessageBarButtonFrame(bool pushed, bool hot)
{
    if (pushed)
        return hot ? 1 : 0;
    return hot ? 2 : 3;
}

// Returns the dots as pairs, every second pixel along the bar's cross direction. A horizontal bar
// 6 wide and 24 high at 0,0 has half 12 and inset 6, so y runs 6, 8 and so on to 16, with dots at
// x 2 and 4: six pairs. Rectangles up to 5 long or 2 broad give none.
std::vector<QPoint> VIDI_ZovuDuzir::GripperDots(const QRect& rect, bool horizontalBar)
{
    std::vector<QPoint> dots;
    const int length = horizontalBar ? rect.height() : rect.width();
    const int breadth = horizontalBar ? rect.width() : rect.height();
    if (length <= 5 || breadth <= 2)
        return dots;
    const int half = length / 2;
    // Short grips get a smaller inset, which turns negative below a half of 6. The max and min in
    // the loops then clamp the dots to the rectangle: at length 6 the inset is -3 and the dots sit
    // at offsets 0, 2 and 4.
    const int inset = half < 15 ? half - 6 : 8;
    if (horizontalBar) {
        const int cx = rect.left() + rect.width() / 2;
        for (int y = std::max(rect.top(), rect.top() + inset);
             y < std::min(rect.bottom() + 1, rect.bottom() + 1 - inset); y += 2) {
            dots.emplace_back(cx - 1, y);
            dots.emplace_back(cx + 1, y);
        }
    } else {
        const int cy = rect.top() + rect.height() / 2;
        for (int x = std::max(rect.left(), rect.left() + inset);
             x < std::min(rect.right() + 1, rect.right() + 1 - inset); x += 2) {
            dots.emplace_back(x, cy - 1);
            dots.emplace_back(x, cy + 1);
        }
    }
    return dots;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void VIDI_ZovuDuzir::DrawBarBackground(
    QPainter* p, const QRect& rect, const QWidget* bar, bool nonClient) const
{
    WaitUntilReady();
    if (!p)
        return;
    // The tests run from specific to general, and the first match decides. A null bar fails them
    // all and gets the plain bar fill.
    if (qobject_cast<const QMenu*>(bar)) {
        fillFlat(p, rect, m_palette.popupMenuBackground);
    } else if (bar && bar->property("qx_window_class").toByteArray() == "CPE_CaptionBar") {
        fillFlat(p, rect, m_palette.messageBarBackground);
    } else if (bar && qobject_cast<const QDockWidget*>(bar->parentWidget())) {
        fillFlat(p, rect, m_palette.dockPaneBarBackground);
    } else if (isInTabWindow(bar)) {
        fillFlat(p, rect, m_palette.tabToolbarBackground);
        // The two lines sit on neighbouring rows near the bottom edge. In a rectangle of rows 0 to
        // 19 they fall on 17 and 18, or one row higher, on 16 and 17, for a non-client paint.
        const int first = nonClient ? 4 : 3;
        hLine(
            p, rect.left(), rect.right() + 1, rect.bottom() + 1 - first, m_palette.tabToolbarLines);
        hLine(
            p, rect.left(), rect.right() + 1, rect.bottom() + 2 - first, m_palette.tabToolbarLines);
    } else {
        // The dock-row fill: neighbouring bars join into one surface.
        fillFlat(p, rect, m_palette.barBackground);
    }
}

void VIDI_ZovuDuzir::DrawGripper(QPainter* p, const QRect& rect, bool horizontalBar) const
{
    WaitUntilReady();
    if (!p)
        return;
    for (const QPoint& dot : GripperDots(rect, horizontalBar))
        p->fillRect(QRect(dot, QSize(1, 1)), m_palette.gripperDots);
}

// Draws two touching lines in two colours, for an engraved look. horizontal is the direction of
// the bar, so the separator itself runs across it. It stays 3 pixels clear of the near end and 5
// of the far end; a bar too short for that gets no line.
void VIDI_ZovuDuzir::DrawSeparator(
    QPainter* p, const QRect& rect, bool horizontal, bool popupMenu) const
{
    WaitUntilReady();
    if (!p)
        return;
    if (horizontal) {
        // A vertical line across a horizontal bar.
        const int x = popupMenu ? rect.left() + rect.width() / 3 : rect.left() + rect.width() / 2;
        const int top = rect.top() + 3, bottom = rect.bottom() + 1 - 5;
        vLine(p, x - 1, top, bottom, m_palette.separatorTopLeft);
        vLine(p, x, top, bottom, m_palette.separatorBottomRight);
    } else {
        // In a popup menu the line sits at a third of the height instead of the middle. An item 9
        // high at 0 gives y 3, so the lines cover rows 2 and 3.
        const int y = popupMenu ? rect.top() + rect.height() / 3 : rect.top() + rect.height() / 2;
        const int left = rect.left() + 3, right = rect.right() + 1 - 5;
        hLine(p, left, right, y - 1, m_palette.separatorTopLeft);
        hLine(p, left, right, y, m_palette.separatorBottomRight);
    }
}

void VIDI_ZovuDuzir::DrawMenuBorder(QPainter* p, const QRect& rect) const
{
    WaitUntilReady();
    Renderer(573).Draw(p, rect, 0);
}

void VIDI_ZovuDuzir::DrawToolbarButton(QPainter* p, const QRect& rect, bool pressedStyle,
    bool checked, bool disabled, int highlightState) const
{
    WaitUntilReady();
    const int frame = ToolbarButtonFrame(pressedStyle, checked, disabled, highlightState);
    // -1 from the chooser means the button shows just the bar behind it.
    if (frame >= 0)
        Renderer(577).Draw(p, rect, frame);
}

void VIDI_ZovuDuzir::DrawPushButton(QPainter* p, const QRect& rect) const
{
    WaitUntilReady();
    // Push buttons borrow the toolbar button's image, with the frame that ToolbarButtonFrame gives
    // an enabled, checked button at highlight state 1.
    Renderer(577).Draw(p, rect, 3);
}

void VIDI_ZovuDuzir::DrawMenuBarButton(QPainter* p, const QRect& rect, bool menuOpen) const
{
    WaitUntilReady();
    Renderer(576).Draw(p, rect, menuOpen ? 1 : 0);
}

// Checked items use one image with two frames, over a rectangle one pixel taller; unchecked items
// use a separate image per state, so the id changes and not the frame.
void VIDI_ZovuDuzir::DrawMenuItemHighlight(
    QPainter* p, const QRect& rect, bool checked, bool disabled) const
{
    WaitUntilReady();
    if (checked)
        Renderer(580).Draw(p, rect.adjusted(0, 0, 0, 1), disabled ? 1 : 0);
    else
        Renderer(disabled ? 575 : 574).Draw(p, rect, 0);
}

void VIDI_ZovuDuzir::DrawMenuCheck(QPainter* p, const QRect& rect, bool radio, bool disabled) const
{
    WaitUntilReady();
    Strip(radio ? 578 : 579).Draw(p, rect, disabled ? 1 : 0);
}

void VIDI_ZovuDuzir::DrawMenuSystemButton(
    QPainter* p, const QRect& rect, int systemCommand, bool disabled) const
{
    WaitUntilReady();
    int id = 0;
    if (systemCommand == 61472)
        id = 568;
    else if (systemCommand == 61728)
        id = 567;
    else if (systemCommand == 61536)
        id = 559;
    // Any other command leaves the id at 0 and draws nothing.
    if (id)
        Strip(id).Draw(p, rect, disabled ? 3 : 0);
}

// Draws the edge between the button and its arrow part: the arrow's left edge on a horizontal bar,
// its top edge on a vertical one.
void VIDI_ZovuDuzir::DrawSplitButtonDivider(
    QPainter* p, const QRect& arrowRect, bool horizontalBar) const
{
    WaitUntilReady();
    if (!p)
        return;
    if (horizontalBar)
        vLine(p, arrowRect.left(), arrowRect.top(), arrowRect.bottom() + 1, m_palette.themePen);
    else
        hLine(p, arrowRect.left(), arrowRect.right() + 1, arrowRect.top(), m_palette.themePen);
}

void VIDI_ZovuDuzir::DrawButtonFrame(QPainter* p, const QRect& rect, bool pushedOrHighlighted) const
{
    WaitUntilReady();
    if (p && pushedOrHighlighted)
        drawOutline(p, rect, m_palette.buttonFrame);
}

void VIDI_ZovuDuzir::DrawTab(
    QPainter* p, const QRect& rect, PDE_TabKind kind, bool active, bool hot, bool bottom) const
{
    WaitUntilReady();
    const int frame = TabFrame(kind, active, hot);
    // A tab bar below its page uses the flipped image, so the tab's open side faces the page.
    const CFX_ControlRenderer& renderer = TabRenderer(kind, bottom);
    // The plain tab image ends 4 pixels above the bottom of the tab rectangle; that strip is left
    // to the background.
    if (kind == PDE_TabKind::Plain)
        renderer.Draw(p, rect.adjusted(0, 0, 0, -4), frame);
    else
        renderer.Draw(p, rect, frame);
}

void VIDI_ZovuDuzir::DrawTabCloseButton(
    QPainter* p, const QRect& rect, bool pressed, bool highlighted) const
{
    WaitUntilReady();
    // The button keeps the 14 x 14 size of the image's frame and is centred, however large the
    // given rectangle is.
    QRect r(QPoint(), QSize(14, 14));
    r.moveCenter(rect.center());
    Renderer(549).Draw(p, r, TabCloseButtonFrame(pressed, highlighted));
}

void VIDI_ZovuDuzir::DrawPaneCaption(QPainter* p, const QRect& rect, bool horizontalPane) const
{
    WaitUntilReady();
    if (!p)
        return;
    if (horizontalPane) {
        // The fill reaches two rows below the rectangle and covers the row where the line goes
        // next, so the lines must be drawn after it.
        fillFlat(p, rect.adjusted(0, 0, 0, 2), m_palette.paneCaptionHorizontal);
        hLine(p, rect.left() + 36, rect.right() + 1, rect.bottom() + 1, m_palette.paneCaptionLines);
        vLine(p, rect.left() + 36, rect.top(), rect.bottom() + 1, m_palette.paneCaptionLines);
    } else {
        // This line lies one row below the rectangle, outside the fill that follows, so the fill
        // doesn't cover it.
        hLine(p, rect.left(), rect.right() + 1, rect.bottom() + 1, m_palette.paneCaptionLines);
        fillFlat(p, rect, m_palette.paneCaptionVertical);
    }
}

void VIDI_ZovuDuzir::DrawCaptionButton(
    QPainter* p, const QRect& rect, bool hot, bool pushed, bool disabled) const
{
    WaitUntilReady();
    if (!p)
        return;
    const QRect r = rect.adjusted(0, 0, 0, -1);
    // Amounts to hot or pushed. A disabled button in that state gets neither fill nor frame, while
    // a button at rest gets the 3-D frame whether disabled or not.
    if ((hot && !pushed) || pushed) {
        if (!disabled) {
            fillFlat(p, r, m_palette.captionButtonHotFill);
            drawOutline(p, r, m_palette.captionButtonHotBorder);
        }
    } else {
        draw3dFrame(p, r, m_palette.captionButtonTopLeft, m_palette.captionButtonBottomRight);
    }
}

void VIDI_ZovuDuzir::DrawMiniFrameCaption(QPainter* p, const QRect& rect) const
{
    WaitUntilReady();
    if (!p)
        return;
    // The last two rows are left unpainted, so the caption stands apart from what lies below it.
    const QRect r = rect.adjusted(0, 0, 0, -2);
    fillFlat(p, r, m_palette.miniFrameCaption);
    draw3dFrame(p, r, m_palette.miniFrameBorderTopLeft, m_palette.miniFrameBorderBottomRight);
}

void VIDI_ZovuDuzir::DrawMiniFrameBorder(
    QPainter* p, const QRect& rect, int borderWidth, bool secondKind) const
{
    WaitUntilReady();
    if (!p || borderWidth <= 0)
        return;
    const QColor outer = secondKind ? m_palette.miniFrameOuter2 : m_palette.miniFrameOuter1;
    const QColor inner = secondKind ? m_palette.miniFrameInner2 : m_palette.miniFrameInner1;
    // Two nested rectangles in one path form a ring, since QPainterPath fills odd-even by default
    // and leaves the inside open.
    QPainterPath band;
    band.addRect(rect);
    band.addRect(rect.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth));
    p->fillPath(band, outer);
    // The second ring starts one pixel in and paints over the rest of the first. With a border of
    // 4 that leaves 1 pixel of the outer colour and 3 of the inner; with a border of 1 there is
    // just the outer line.
    const int innerWidth = borderWidth - 1;
    if (innerWidth > 0) {
        const QRect in = rect.adjusted(1, 1, -1, -1);
        QPainterPath innerBand;
        innerBand.addRect(in);
        innerBand.addRect(in.adjusted(innerWidth, innerWidth, -innerWidth, -innerWidth));
        p->fillPath(innerBand, inner);
    }
}

void VIDI_ZovuDuzir::DrawSplitterBar(QPainter* p, const QRect& rect) const
{
    WaitUntilReady();
    fillFlat(p, rect, m_palette.splitterBar);
}

void VIDI_ZovuDuzir::DrawToolTip(QPainter* p, const QRect& rect) const
{
    WaitUntilReady();
    if (!p)
        return;
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, m_palette.toolTipTop);
    gradient.setColorAt(1, m_palette.toolTipBottom);
    p->fillRect(rect, gradient);
    drawOutline(p, rect, m_palette.toolTipBorder);
}

void VIDI_ZovuDuzir::DrawMDIClientArea(QPainter* p, const QRect& rect) const
{
    WaitUntilReady();
    fillFlat(p, rect, m_palette.mdiClient);
}

void VIDI_ZovuDuzir::DrawMessageStrip(QPainter* p, const QRect& rect, const QString& text) const
{
    WaitUntilReady();
    if (!p)
        return;
    fillFlat(p, rect, m_palette.messageStrip);
    // Save and restore keep the text pen from leaking into whatever the caller paints next.
    p->save();
    p->setPen(m_palette.messageStripText);
    p->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    p->restore();
}

void VIDI_ZovuDuzir::DrawMessageBarButton(
    QPainter* p, const QRect& rect, bool pushed, bool hot) const
{
    WaitUntilReady();
    if (!p)
        return;
    const CFX_ControlRenderer& frames = Renderer(584);
    // Without a usable image the button is drawn by hand below, with one look for every state, so
    // pushed and hot no longer show.
    if (frames.IsValid()) {
        frames.Draw(p, rect, MessageBarButtonFrame(pushed, hot));
        return;
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(rect), 3, 3);
    p->fillPath(fill, m_palette.captionButtonHotFill);
    p->setPen(m_palette.captionButtonHotBorder);
    // The outline is one pixel smaller because a 1-pixel pen along the full rectangle would spill
    // past the right and bottom edges.
    p->drawRoundedRect(QRectF(rect).adjusted(0, 0, -1, -1), 5, 5);
    p->restore();
}

// Kind 0 gets a fill with a 3-D frame and kind 1 a fill with an even border; any other value gets
// a plain fill without a border.
void VIDI_ZovuDuzir::DrawHighlightedArea(QPainter* p, const QRect& rect, int kind) const
{
    WaitUntilReady();
    if (!p)
        return;
    if (kind == 0) {
        fillFlat(p, rect, m_palette.highlightFill);
        draw3dFrame(p, rect, m_palette.highlightTopLeft, m_palette.highlightBottomRight);
    } else if (kind == 1) {
        fillFlat(p, rect, m_palette.pressedFill);
        drawOutline(p, rect, m_palette.pressedBorder);
    } else {
        fillFlat(p, rect, m_palette.thirdHighlightFill);
    }
}

// ---------------------------------------------------------------------------------------------
// QStyle

void VIDI_ZovuDuzir::polish(QPalette& palette)
{
    // Replaces the whole palette, so colours that Qt or the base style prepared don't survive.
    palette = ApplicationPalette();
}

void VIDI_ZovuDuzir::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // QMdiArea paints its background from its own brush, so the colour has to be set on the widget
    // itself.
    if (auto* area = qobject_cast<QMdiArea*>(widget))
        area->setBackground(m_palette.mdiClient);
}

namespace {

// The tab kind of a tab bar: docked panes (tabified dock widgets) and tabbed toolbars have their
// own images; everything else is a plain tab window.
PDE_TabKind tabKindOf(const QWidget* widget)
{
    const QWidget* parent = widget ? widget->parentWidget() : nullptr;
    // QMainWindow makes the tab bars of tabified docks its direct children, so the parent tells
    // them apart. A tab bar inside a QTabWidget isn't recognised here; CE_TabBarTabShape tests for
    // that before calling.
    if (qobject_cast<const QMainWindow*>(parent))
        return PDE_TabKind::DockedPane;
    if (parent && parent->property("qx_window_class").toByteArray() == "CPE_TabbedToolbar")
        return PDE_TabKind::TabbedToolbar;
    return PDE_TabKind::Plain;
}

// Tells whether the tabs hang below their page. Tabs at the left or right side count as not bottom
// and use the upright image.
bool isBottomShape(QTabBar::Shape shape)
{
    return shape == QTabBar::RoundedSouth || shape == QTabBar::TriangularSouth;
}

}  // namespace

void VIDI_ZovuDuzir::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    WaitUntilReady();
    switch (element) {
    case PE_FrameMenu:
        DrawMenuBorder(painter, option->rect);
        return;
    case PE_PanelMenu:
        DrawBarBackground(painter, option->rect, widget, false);
        return;
    case PE_IndicatorToolBarHandle:
        DrawGripper(painter, option->rect, option->state & State_Horizontal);
        return;
    case PE_IndicatorToolBarSeparator:
        DrawSeparator(painter, option->rect, option->state & State_Horizontal, false);
        return;
    case PE_PanelButtonTool: {
        const bool sunken = option->state & State_Sunken;
        const bool hover = option->state & State_MouseOver;
        // Sunken with the mouse over it is state 2, mouse-over alone is state 1. A button held
        // down while the mouse is elsewhere is passed as pressedStyle instead, which gives frame
        // 2. An unchecked, enabled button pressed under the mouse ends at frame 1.
        const int highlight = sunken && hover ? 2 : (hover ? 1 : 0);
        DrawToolbarButton(painter, option->rect, sunken && !hover, option->state & State_On,
            !(option->state & State_Enabled), highlight);
        return;
    }
    case PE_FrameButtonTool:
        return;  // button borders: nothing
    case PE_PanelTipLabel:
        DrawToolTip(painter, option->rect);
        return;
    case PE_FrameTabWidget:
        // The pane's frame starts two pixels higher than its rectangle, closing up to the tabs
        // above.
        drawOutline(painter, option->rect.adjusted(0, -2, 0, 0), m_palette.tabControlPaneBorder);
        return;
    case PE_IndicatorTabClose:
        DrawTabCloseButton(
            painter, option->rect, option->state & State_Sunken, option->state & State_MouseOver);
        return;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void VIDI_ZovuDuzir::drawControl(ControlElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    WaitUntilReady();
    switch (element) {
    case CE_ToolBar:
        DrawBarBackground(painter, option->rect, widget, false);
        return;
    case CE_MenuBarEmptyArea:
        fillFlat(painter, option->rect, m_palette.barBackground);
        return;
    case CE_MenuBarItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            fillFlat(painter, option->rect, m_palette.barBackground);
            const bool open = item->state & State_Sunken;
            if (open || (item->state & State_Selected))
                DrawMenuBarButton(painter, item->rect, open);
            QStyleOptionMenuItem copy(*item);
            // With these states removed the base style draws just the text; otherwise it would
            // paint its own highlight over the image drawn above. The caller's option is const,
            // hence the copy.
            copy.state &= ~(State_Selected | State_Sunken);
            copy.palette.setColor(QPalette::ButtonText, m_palette.toolbarText);
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
        break;
    case CE_MenuItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            if (item->menuItemType == QStyleOptionMenuItem::Separator) {
                DrawSeparator(painter, item->rect, false, true);
                return;
            }
            const bool disabled = !(item->state & State_Enabled);
            const bool selected = item->state & State_Selected;
            const bool checkable = item->checkType != QStyleOptionMenuItem::NotCheckable;
            const bool checked = checkable && item->checked;
            // Drawn before the base style, so the text and icon land on top of it.
            if (selected)
                DrawMenuItemHighlight(painter, item->rect, false, disabled);
            QStyleOptionMenuItem copy(*item);
            // Selection and check mark are hidden from the base style because the theme draws its
            // own; leaving them in would show both.
            copy.state &= ~State_Selected;
            copy.checked = false;
            copy.palette.setColor(QPalette::Text,
                disabled ? m_palette.menuButtonTextDisabled : m_palette.toolbarText);
            copy.palette.setColor(QPalette::ButtonText, copy.palette.color(QPalette::Text));
            QProxyStyle::drawControl(element, &copy, painter, widget);
            if (checked && item->icon.isNull()) {
                // A column 10 pixels wide, the width of a frame in the check strips, set 4 pixels
                // in from the item's left edge. It is drawn after the base style so that nothing
                // covers it, and just for items without an icon.
                QRect check(item->rect.left() + 4, item->rect.top(), 10, item->rect.height());
                DrawMenuCheck(
                    painter, check, item->checkType == QStyleOptionMenuItem::Exclusive, disabled);
            }
            return;
        }
        break;
    case CE_TabBarTabShape:
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            // A tab bar directly inside a QTabWidget is settled here, since tabKindOf doesn't know
            // that kind and would answer Plain.
            const PDE_TabKind kind =
                qobject_cast<const QTabWidget*>(widget ? widget->parentWidget() : nullptr)
                ? PDE_TabKind::WindowsTabControl
                : tabKindOf(widget);
            const bool active = tab->state & State_Selected;
            const bool hot = tab->state & State_MouseOver;
            if (kind == PDE_TabKind::WindowsTabControl) {
                // Both states end two pixels below the tab, but the active one starts two pixels
                // higher. For a 60 x 20 tab at 0,0 the active image covers x -3 to 59 and y -3 to
                // 21, the inactive one y -1 to 21.
                QRect r =
                    active ? tab->rect.adjusted(0, -2, 0, 2) : tab->rect.adjusted(0, 0, 0, -2);
                r = r.adjusted(-3, -1, 0, active ? 0 : 4);
                TabRenderer(kind, false).Draw(painter, r, TabFrame(kind, active, hot));
            } else {
                DrawTab(painter, tab->rect, kind, active, hot, isBottomShape(tab->shape));
            }
            return;
        }
        break;
    case CE_TabBarTabLabel:
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            QStyleOptionTab copy(*tab);
            const bool windowsTab =
                qobject_cast<const QTabWidget*>(widget ? widget->parentWidget() : nullptr);
            const QColor text = windowsTab ? m_palette.tabControlText
                                           : GetTabLabelColor(tab->state & State_Selected);
            // Both text roles get the colour, so the label comes out the same whichever of them
            // the base style reads.
            copy.palette.setColor(QPalette::WindowText, text);
            copy.palette.setColor(QPalette::ButtonText, text);
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
        break;
    case CE_Splitter:
        DrawSplitterBar(painter, option->rect);
        return;
    case CE_DockWidgetTitle:
        if (const auto* title = qstyleoption_cast<const QStyleOptionDockWidget*>(option)) {
            const auto* dock = qobject_cast<const QDockWidget*>(widget);
            const auto* main =
                dock ? qobject_cast<const QMainWindow*>(dock->parentWidget()) : nullptr;
            // Without a dock inside a main window the pane counts as left-docked and gets the
            // vertical caption. The const_cast is there because dockWidgetArea takes a non-const
            // pointer.
            const Qt::DockWidgetArea area = main && dock
                ? main->dockWidgetArea(const_cast<QDockWidget*>(dock))
                : Qt::LeftDockWidgetArea;
            const bool horizontalPane =
                area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
            DrawPaneCaption(painter, title->rect, horizontalPane);
            QStyleOptionDockWidget copy(*title);
            // The pane is active while the keyboard focus is on a widget inside it; focus on the
            // dock widget itself doesn't count.
            const bool active = dock && dock->isAncestorOf(QApplication::focusWidget());
            copy.palette.setColor(QPalette::WindowText, GetPaneCaptionTextColor(active));
            painter->save();
            painter->setPen(copy.palette.color(QPalette::WindowText));
            // The base style works out where the title text goes, and a title too long for that
            // width is cut with an ellipsis at its end.
            const QRect textRect = subElementRect(SE_DockWidgetTitleBarText, &copy, widget);
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                painter->fontMetrics().elidedText(title->title, Qt::ElideRight, textRect.width()));
            painter->restore();
            return;
        }
        break;
    default:
        break;
    }
    // Reached by controls not handled above, and by those whose option failed the cast to its
    // expected type; both are drawn with the original, unchanged option.
    QProxyStyle::drawControl(element, option, painter, widget);
}

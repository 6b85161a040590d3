/*
 * Keeps one docking panel's description and content window, and turns its place on screen into a
 * state entry for the settings and back. Saving goes from SavePanelState through stateToSave to
 * Capture, which measures the tabbed bar when the panel sits in one and the panel itself
 * otherwise. Loading ends at the restored member: LoadState and Restore move no window, and later
 * captures take from it what the widgets can't tell, such as the last floating rectangle. Two
 * process-wide counters are shared by the panels: the next bar id, and the number of living holds
 * that suspend saving.
 */
#include "ui/nav_panel_bar.h"

#include "host/app.h"
#include "host/registry_manager.h"
#include "platform/files/native_names.h"
#include "ui/bar_frame.h"
#include "ui/mini_frame.h"
#include "ui/panel_bar.h"
#include "ui/panel_tab.h"
#include "ui/ui_manager_impl.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Only counts up, so a bar made later doesn't take over the id of one already destroyed; the id is
// saved as the group of the bar's panels.
int g_nextTabbedBarId = CPE_DockControlBar::kFirstTabbedBarId;
// The living CPE_DockControlBar::SaveHold objects.
int g_saveHolds = 0;
const QColor kPanelBackground(251, 251, 251);  // 0xFBFBFB

IReader_RegistryManager* registryOf(IPDE_App* app)
{
    return app ? app->GetRegistryManager() : nullptr;
}

// Rectangles are stored as four 32-bit numbers: left, top, right, bottom (right and bottom
// exclusive).
void writeRect(IReader_RegistryManager* r, PDE_HKEY key, const QString& name, const QRect& rect)
{
    // QRect::right() is one less than left plus width, so the exclusive edges are computed: a
    // rectangle at 10, 20 of 300 by 400 is stored as 10, 20, 310, 420.
    const std::int32_t values[4] = {
        rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    r->WriteKeyBinary(key, name, values, sizeof values);
}

// Leaves out untouched unless a value of exactly 16 bytes is found, so the caller's earlier
// rectangle survives a missing or odd entry.
bool readRect(IReader_RegistryManager* r, PDE_HKEY key, const QString& name, QRect& out)
{
    unsigned char* bytes = nullptr;
    unsigned count = 0;
    if (!r->GetKeyBinary(key, name, &bytes, &count))
        return false;
    // Takes the buffer over before the size check, so the early return below frees it too.
    std::unique_ptr<unsigned char[]> owned(bytes);
    std::int32_t v[4];
    if (count != sizeof v)
        return false;
    std::memcpy(v, bytes, sizeof v);
    out = QRect(QPoint(v[0], v[1]), QSize(v[2] - v[0], v[3] - v[1]));
    return true;
}

// A stored integer, or the member as it was.
void readInt(IReader_RegistryManager* r, PDE_HKEY key, const QString& name, int& member)
{
    // Stands for a missing value, so that a stored 0 or -1 still counts as stored.
    constexpr int kMissing = INT32_MIN;
    const int value = r->GetKeyInt(key, name, kMissing);
    if (value != kMissing)
        member = value;
}

IReader_BarFrame* mainBarFrame(IPDE_App* app)
{
    auto* ui = app ? dynamic_cast<CPE_UIMgrImpl*>(app->GetUIMgr()) : nullptr;
    return ui ? ui->MainFrame() : nullptr;
}

}  // namespace

CPE_DockControlBar::CPE_DockControlBar(
    const QString& caption, const QSize& size, int controlId, QWidget* parent, IPDE_App* app)
    : QWidget(parent)
    , m_controlId(controlId)
    , m_app(app)
{
    setWindowTitle(caption);
    resize(size);
    setAcceptDrops(true);
    // The one caption button, shown only while the panel has a caption of its own.
    m_closeButton = new CPE_CloseButton(this);
    m_closeButton->hide();
    // Closing hides the panel and destroys nothing; its content and description stay for the next
    // showing.
    QObject::connect(m_closeButton, &QToolButton::clicked, this, [this] { hide(); });
    hide();
}

void CPE_DockControlBar::SetPanelInfo(int id, const QString& tooltip, const QString& title,
    const QByteArray& name, const QImage& image, int kind, QWidget* content, BOOL bottomTab,
    BOOL tabVisible, int index)
{
    m_info.id = id;
    m_info.tooltip = tooltip;
    m_info.title = title;
    m_info.name = name;
    m_info.image = image;
    m_info.kind = kind;
    if (content)
        SetChildWnd(content);
    m_info.bottomTab = bottomTab;
    m_info.tabVisible = tabVisible;
    m_info.index = index;
    setWindowTitle(title);
    update();
}

void CPE_DockControlBar::SetChildWnd(QWidget* window)
{
    m_info.contentWindow = window;
    if (!window)
        return;
    // Qt hides a widget when it gets a new parent, so the show below is needed even for a window
    // that was visible.
    window->setParent(this);
    window->setGeometry(rect());
    window->show();
}

void CPE_DockControlBar::EnsureContent()
{
    if (!m_info.content)
        return;
    if (m_info.contentCreated) {
        m_info.content->ShowContent();
        return;
    }
    QWidget* window = m_info.content->CreateContent(this);
    // CreateContent may have set a window itself through SetChildWnd; then the returned one isn't
    // used.
    if (!m_info.contentWindow && window)
        SetChildWnd(window);
    // Set even when no window came back, so creation is tried once and later calls go to
    // ShowContent.
    m_info.contentCreated = 1;
}

void CPE_DockControlBar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_info.contentWindow)
        m_info.contentWindow->setGeometry(rect());
    // Every size change of a docked panel in a tabbed bar is stored at once.
    if (!m_tabBar || m_floating || m_tabBar->isFloating() || !registryOf(m_app) ||
        m_info.name.isEmpty())
        return;
    const QRect docked = m_tabBar->geometry();
    // Keeps the docked rectangle current, because stateToSave prefers it to the live geometry.
    // Widths of 1 or less are passed over, and the last usable rectangle stays.
    if (docked.width() > 1) {
        restored.dockedRect = docked;
        hasRestored = 1;
    }
    SavePanelState();
}

void CPE_DockControlBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kPanelBackground);
}

void CPE_DockControlBar::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    m_closeButton->setVisible(GetCaptionHeight() > 0);
    // Right-aligned with a margin of 4: at a panel width of 200 the button covers 178 to 196.
    m_closeButton->setGeometry(width() - 22, 4, 18, 18);
}

void CPE_DockControlBar::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void CPE_DockControlBar::dropEvent(QDropEvent* e)
{
    e->acceptProposedAction();
    // The panel's content object has the first say.
    if (m_info.content && m_info.content->TakeDroppedFiles(e->mimeData()))
        return;
    IReader_BarFrame* frame = mainBarFrame(m_app);
    if (!frame || (m_app && m_app->IsInPlaceActive()))
        return;
    // Web addresses and other remote links are skipped, and each local path is cut to 520
    // characters before the frame gets it.
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            frame->OpenDroppedFile(qx::platform::pathFromFileUrl(url).left(520));
}

int CPE_DockControlBar::GetCaptionHeight() const
{
    if (m_floating || m_tabBar)
        return 0;
    return kCaptionHeight;
}

CPE_TabControlBar* CPE_DockControlBar::CreateTabbedBar(CPE_NavPanelMgr* mgr, QMainWindow* frame)
{
    auto* bar = new CPE_TabControlBar(mgr, frame, g_nextTabbedBarId);
    ++g_nextTabbedBarId;
    return bar;
}

BOOL CPE_DockControlBar::CaptureState(CPE_PanelStateEntry* entry) const
{
    return entry ? Capture(*entry) : 0;
}

BOOL CPE_DockControlBar::ApplyCapturedState(const CPE_PanelStateEntry* entry)
{
    return Restore(entry);
}

QString CPE_DockControlBar::StateSection() const
{
    if (m_info.name.isEmpty())
        return {};
    return QStringLiteral("Windows\\Panels\\") + QString::fromUtf8(m_info.name);
}

CPE_PanelStateEntry CPE_DockControlBar::stateToSave() const
{
    CPE_PanelStateEntry e;
    Capture(e);
    if (m_tabBar) {
        // Unlike IsActiveTab, this ignores whether the bar is collapsed: the current tab of a
        // collapsed bar is saved as active, that of a hidden bar isn't.
        e.active = m_tabBar->TabWnd()->GetActiveTab() == m_tabBar->TabWnd()->FindTab(this) &&
                !m_tabBar->isHidden()
            ? 1
            : 0;
    } else {
        e.position = 0;
        e.groupId = 0;
        e.tabCount = 0;
        e.active = 1;
    }
    e.floating = m_floating || (m_tabBar && m_tabBar->isFloating()) ? 1 : 0;
    e.reserved = 0;  // the recent row index
    // While the bar floats, its geometry is the floating rectangle; the remembered docked one
    // replaces it so that the place at the side isn't lost.
    if (hasRestored && restored.dockedRect.width() > 1)
        e.dockedRect = restored.dockedRect;
    return e;
}

CPE_DockControlBar::SaveHold::SaveHold()
{
    ++g_saveHolds;
}

CPE_DockControlBar::SaveHold::~SaveHold()
{
    --g_saveHolds;
}

// Answers 0 only when there is nowhere to save, that is without a registry or a handler name. A
// save skipped by a hold or by a section that won't open still answers 1.
BOOL CPE_DockControlBar::SavePanelState()
{
    IReader_RegistryManager* r = registryOf(m_app);
    const QString section = StateSection();
    if (!r || section.isEmpty())
        return 0;
    if (g_saveHolds > 0)
        return 1;
    // The panel's values are written to the settings file at once, and only when one changed.
    qx::host::RegistryBatch batch(r);
    PDE_HKEY key = r->OpenSection(section);
    if (!key)
        return 1;
    const CPE_PanelStateEntry e = stateToSave();
    if (m_tabBar) {
        r->WriteKeyInt(key, QStringLiteral("Count"), e.tabCount);
        r->WriteKeyInt(key, QStringLiteral("Index"), e.position);
        r->WriteKeyInt(key, QStringLiteral("ParentWnd"), e.groupId);
        r->WriteKeyInt(key, QStringLiteral("Active"), e.active);
    } else {
        r->WriteKeyInt(key, QStringLiteral("Index"), 0);
        r->WriteKeyInt(key, QStringLiteral("ParentWnd"), 0);
        r->WriteKeyInt(key, QStringLiteral("Count"), 0);
        r->WriteKeyInt(key, QStringLiteral("Active"), 1);
    }
    r->WriteKeyInt(key, QStringLiteral("IsTabbed"), e.tabbed);
    r->WriteKeyInt(key, QStringLiteral("ID"), e.controlId);
    writeRect(r, key, QStringLiteral("RectRecentFloat"), e.floatingRect);
    writeRect(r, key, QStringLiteral("RectRecentDocked"), e.dockedRect);
    r->WriteKeyInt(key, QStringLiteral("RecentFrameAlignment"), e.alignment);
    r->WriteKeyInt(key, QStringLiteral("RecentRowIndex"), e.reserved);
    r->WriteKeyInt(key, QStringLiteral("IsFloating"), e.floating);
    r->WriteKeyInt(key, QStringLiteral("MRUWidth"), e.dockValue1);
    r->WriteKeyInt(key, QStringLiteral("PinState"), e.dockValue2);
    r->WriteKeyInt(key, QStringLiteral("IsVisible"), e.visible);
    r->CloseKey(key);
    return 1;
}

BOOL CPE_DockControlBar::LoadState()
{
    IReader_RegistryManager* r = registryOf(m_app);
    const QString section = StateSection();
    if (!r || section.isEmpty() || r->GetValueCount(section) <= 0)
        return 0;
    PDE_HKEY key = r->OpenSection(section);
    if (!key)
        return 0;
    // Starts from the state held so far, so a value missing in the settings keeps its earlier
    // content instead of falling to 0.
    CPE_PanelStateEntry e = hasRestored ? restored : CPE_PanelStateEntry();
    e.name = QString::fromUtf8(m_info.name);
    int flag = e.tabbed;
    readInt(r, key, QStringLiteral("IsTabbed"), flag);
    e.tabbed = flag;
    // Group values mean something only inside a tabbed bar; for a lone panel the stored zeros are
    // passed over.
    if (e.tabbed) {
        readInt(r, key, QStringLiteral("ParentWnd"), e.groupId);
        readInt(r, key, QStringLiteral("Index"), e.position);
        readInt(r, key, QStringLiteral("Count"), e.tabCount);
    }
    readInt(r, key, QStringLiteral("ID"), e.controlId);
    readRect(r, key, QStringLiteral("RectRecentFloat"), e.floatingRect);
    readRect(r, key, QStringLiteral("RectRecentDocked"), e.dockedRect);
    readInt(r, key, QStringLiteral("RecentFrameAlignment"), e.alignment);
    readInt(r, key, QStringLiteral("RecentRowIndex"), e.reserved);
    flag = e.floating;
    readInt(r, key, QStringLiteral("IsFloating"), flag);
    e.floating = flag;
    readInt(r, key, QStringLiteral("MRUWidth"), e.dockValue1);
    readInt(r, key, QStringLiteral("PinState"), e.dockValue2);
    flag = e.visible;
    readInt(r, key, QStringLiteral("IsVisible"), flag);
    e.visible = flag;
    flag = e.active;
    readInt(r, key, QStringLiteral("Active"), flag);
    e.active = flag;
    r->CloseKey(key);
    restored = e;
    hasRestored = 1;
    return 1;
}

int CPE_DockControlBar::GroupId() const
{
    return m_tabBar ? m_tabBar->ControlId() : 0;
}

int CPE_DockControlBar::Position() const
{
    if (!m_tabBar)
        return 0;
    // Tabs count from 0 and positions from 1, so the third tab gives 3, while 0 is left for a
    // panel without a place in a bar.
    int i = m_tabBar->TabWnd()->FindTab(this);
    return i < 0 ? 0 : i + 1;
}

int CPE_DockControlBar::TabCount() const
{
    return m_tabBar ? m_tabBar->TabWnd()->GetTabsNum() : 0;
}

// A lone panel counts as active. In a collapsed bar no panel does, not even the one whose tab is
// selected.
BOOL CPE_DockControlBar::IsActiveTab() const
{
    if (!m_tabBar)
        return 1;
    return !m_tabBar->IsCollapsed() &&
        m_tabBar->TabWnd()->GetActiveTab() == m_tabBar->TabWnd()->FindTab(this);
}

BOOL CPE_DockControlBar::Restore(const CPE_PanelStateEntry* entry)
{
    if (!entry)
        return 0;
    restored = *entry;
    hasRestored = 1;
    return 1;
}

BOOL CPE_DockControlBar::Capture(CPE_PanelStateEntry& e) const
{
    e = CPE_PanelStateEntry();
    e.name = QString::fromUtf8(m_info.name);
    e.tabbed = m_tabBar ? 1 : 0;
    e.tabCount = TabCount();
    e.position = Position();
    e.groupId = GroupId();
    e.active = IsActiveTab();
    e.floating = 0;
    e.controlId = m_controlId;
    QWidget* outer =
        m_tabBar ? static_cast<QWidget*>(m_tabBar) : const_cast<CPE_DockControlBar*>(this);
    e.dockedRect = outer->geometry();
    e.floatingRect = hasRestored ? restored.floatingRect : QRect();
    e.alignment = QX_PANEL_ALIGN_LEFT;
    if (m_tabBar && m_tabBar->isFloating()) {
        e.floating = 1;
        e.floatingRect = m_tabBar->geometry();
        // A floating bar has no side, so the side it had before is kept; a stored 0 becomes left.
        if (hasRestored)
            e.alignment = restored.alignment ? restored.alignment : QX_PANEL_ALIGN_LEFT;
    } else if (m_tabBar && m_tabBar->DockSide() == Qt::RightDockWidgetArea) {
        e.alignment = QX_PANEL_ALIGN_RIGHT;
    }
    // isHidden asks for the widget's own state, so a bar whose frame is merely off screen is still
    // saved as visible.
    e.visible = m_tabBar ? !m_tabBar->isHidden() : !isHidden();
    // Not measured here, just passed from the restored entry to the new one so that a save doesn't
    // erase them.
    e.dockValue1 = hasRestored ? restored.dockValue1 : 0;
    e.dockValue2 = hasRestored ? restored.dockValue2 : 0;
    return 1;
}

/*
 * Runs one floating window whose content follows the selection: modules register a source per
 * type, and ShowType asks that source what is selected, picks the pages that apply and refreshes
 * the current one. Tab i and entry i of m_shownPages stand for the same page, so both are rebuilt
 * together. EnsureWindow builds the controls, and ShowType, ShowForType and HideBox run it first.
 * Locking disables the current page's window, while a read-only source disables the whole box.
 * While visible, the box filters the application's key events for Tab, Escape, Enter and Alt
 * shortcuts. The module creates the box, forwards host events to it and deletes it.
 */
#include "editing/property_sheet.h"

#include "host/app.h"
#include "host/registry_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTextEdit>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Option\\Property");
const QString kPosition = QStringLiteral("Position");
const QString kActivePage = QStringLiteral("ActivePage");
// For this type navigateTab moves the focus between two stops of a page itself; for other types it
// leaves that step to Qt.
constexpr int kFocusMovingType = 99;

QString pageName(IRP_PropertyPage* page)
{
    QString name;
    if (page)
        page->GetName(name);
    return name;
}

// Compares without regard to order, so reselecting the same objects in another order does not
// rebuild the tabs. Repeats are not counted: {a, a, b} and {a, b, b} have equal sizes and contain
// each other's kinds, so they match.
bool sameKinds(const QList<QByteArray>& a, const QList<QByteArray>& b)
{
    if (a.size() != b.size())
        return false;
    for (const QByteArray& kind : a)
        if (!b.contains(kind))
            return false;
    for (const QByteArray& kind : b)
        if (!a.contains(kind))
            return false;
    return true;
}

// Visibility is tested relative to the window, so a widget of a shown page counts even while the
// box itself is hidden. A widget with a focus proxy is left out because focus given to it lands on
// the proxy, which would otherwise be visited twice.
bool isTabStop(QWidget* w)
{
    return w && w->isEnabled() && w->isVisibleTo(w->window()) &&
        (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

bool isMultiLineEdit(QWidget* w)
{
    return qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

// Gives mnemonic the text in which to look for "&" plus a letter. Widgets other than buttons and
// labels answer their window title.
QString windowTextOf(QWidget* w)
{
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    return w->windowTitle();
}

}  // namespace

// ---- Sheet ----

CRP_PropertySheet::CRP_PropertySheet(IPDE_App* app)
    : m_app(app)
{
    m_font = QFont(QStringLiteral("Tahoma"));
    m_font.setPixelSize(15);
    m_font.setWeight(QFont::Normal);
    m_font.setStyleHint(QFont::SansSerif);
}

CRP_PropertySheet::~CRP_PropertySheet()
{
    // When the QWidget destructor runs, this class's hideEvent can no longer be called, so the
    // filter has to come off here.
    if (m_filtering)
        qApp->removeEventFilter(this);
    // The page windows belong to the pages' modules: they leave before the box goes.
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // QWidget deletes its remaining children. Whatever is not one of the box's own four controls
    // is detached first, so that page windows are not deleted along with it.
    for (QWidget* child : children)
        if (child != m_tabs && child != m_locked && child != m_default && child != m_close)
            child->setParent(nullptr);
}

// The constructor sets up only the font; parent, flags and controls wait until the first call
// here. Code that touches m_tabs, m_locked, m_default or m_close relies on this having run or
// tests m_created.
bool CRP_PropertySheet::EnsureWindow()
{
    if (m_created)
        return true;
    // Set before the controls are built because the layoutBox call at the end returns at once
    // while it is false.
    m_created = true;
    QWidget* owner = m_app ? m_app->GetMainWindowHandle() : nullptr;
    setParent(owner,
        Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
            Qt::CustomizeWindowHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    if (owner && owner->layoutDirection() == Qt::RightToLeft)
        setLayoutDirection(Qt::RightToLeft);
    // The starting size is meant for 96 dpi and grows with the screen: at 144 dpi the scale is 1.5
    // and the box starts at 750 by 300.
    const qreal scale = (screen() ? screen()->logicalDotsPerInchX() : 96.0) / 96.0;
    resize(int(500 * scale), int(200 * scale));

    m_tabs = new QTabBar(this);
    m_tabs->setProperty("controlId", kTabId);
    m_tabs->setFocusPolicy(Qt::TabFocus);
    m_tabs->setDrawBase(true);
    m_locked = new QCheckBox(QStringLiteral("&Locked"), this);
    m_locked->setProperty("controlId", kLockedId);
    m_default = new QCheckBox(QStringLiteral("S&et Current Properties as Default"), this);
    m_default->setProperty("controlId", kDefaultId);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_close->setProperty("controlId", kCloseId);
    m_close->setDefault(true);
    m_close->resize(75, 23);
    for (QWidget* w : {static_cast<QWidget*>(m_tabs), static_cast<QWidget*>(m_locked),
             static_cast<QWidget*>(m_default), static_cast<QWidget*>(m_close)})
        w->setFont(m_font);
    setFont(m_font);

    // QTabBar reports a change of tab for changes made by code too. m_syncingTab marks those, so
    // that only a switch by the user gets to activateTab from here.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_syncingTab)
            activateTab(index);
    });
    // Both boxes listen to clicked, not toggled: setChecked from code then leaves the source and
    // the notify alone. For the same reason mnemonic has to emit clicked by hand.
    connect(m_locked, &QCheckBox::clicked, this, [this] { onLockedClicked(); });
    connect(m_default, &QCheckBox::clicked, this, [this] { onDefaultClicked(); });
    // The close is queued so that it runs after the button has finished handling its click.
    connect(m_close, &QPushButton::clicked, this,
        [this] { QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection); });

    place();
    layoutBox();
    return true;
}

// Each coordinate is checked by itself, and one that is missing, not a number or outside 0 to the
// screen's extent becomes a third of it. On a 1920 by 1080 screen "5000,40" gives (640, 40), and
// "abc" gives (640, 360).
std::optional<QPoint> CRP_PropertySheet::PlacementOf(const QString& position, const QSize& screen)
{
    if (position.isEmpty())
        return std::nullopt;
    const QStringList parts = position.split(QLatin1Char(','));
    bool okX = false;
    bool okY = false;
    int x = parts.value(0).trimmed().toInt(&okX);
    int y = parts.size() > 1 ? parts.value(1).trimmed().toInt(&okY) : 0;
    if (!okX || x < 0 || x > screen.width())
        x = screen.width() / 3;
    if (!okY || y < 0 || y > screen.height())
        y = screen.height() / 3;
    // The stored position "0,0" counts as no position, so a box closed in that corner is centred
    // when it is next built.
    if (x == 0 && y == 0)
        return std::nullopt;
    return QPoint(x, y);
}

// Called once, from EnsureWindow, after the first resize, since centring uses the box's width and
// height. Without a usable stored position the box is centred on its parent's window, or on the
// screen when it has no parent.
void CRP_PropertySheet::place()
{
    IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr;
    const QString position =
        registry ? registry->GetProfileString(kSection, kPosition, QString()) : QString();
    QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = shown ? shown->geometry().size() : QSize(1024, 768);
    if (std::optional<QPoint> at = PlacementOf(position, screenSize)) {
        move(*at);
        return;
    }
    const QRect around = parentWidget() ? parentWidget()->window()->frameGeometry()
                                        : (shown ? shown->geometry() : QRect(QPoint(), screenSize));
    move(around.center() - QPoint(width() / 2, height() / 2));
}

// The box keeps the pointer but does not own the page. A page added while a type is shown gets its
// tab at the next rebuildTabs, that is, when the type or the selected kinds change.
void CRP_PropertySheet::AddPage(IRP_PropertyPage* page)
{
    if (!page)
        return;
    page->SetPropertyBox(this);
    m_pages.push_back(page);
}

void CRP_PropertySheet::RegisterSource(
    int type, int showLockBox, IRP_PropertySource* source, IRP_PropertyNotify* notify)
{
    // One record per type: a later registration takes the type over.
    for (TypeRecord& record : m_records)
        if (record.type == type) {
            // The replacement does not delete the former source or notify; their owners remain
            // responsible for them.
            record = {type, showLockBox, source, notify};
            return;
        }
    m_records.push_back({type, showLockBox, source, notify});
}

const CRP_PropertySheet::TypeRecord* CRP_PropertySheet::recordOf(int type) const
{
    for (const TypeRecord& record : m_records)
        if (record.type == type)
            return &record;
    return nullptr;
}

IRP_PropertySource* CRP_PropertySheet::GetSourceForType(int type)
{
    const TypeRecord* record = recordOf(type);
    return record ? record->source : nullptr;
}

void CRP_PropertySheet::enableCurrentPage(bool enable)
{
    if (QWidget* w = m_currentPage ? m_currentPage->GetWindow() : nullptr)
        w->setEnabled(enable);
}

// Reads m_kinds, so callers store the new kinds first. With exactly one kind the caption is for
// that kind; with none or several the empty kind asks for the general one. A null source clears
// the title.
void CRP_PropertySheet::setTitle(IRP_PropertySource* source)
{
    QString title;
    if (source)
        source->GetCaption(title, m_kinds.size() == 1 ? m_kinds.first() : QByteArray());
    setWindowTitle(title);
}

// Hides the windows of the old pages, then refills tab bar and m_shownPages from the registered
// pages. It leaves m_currentPage alone, so dropCurrentPageWhenHidden has to follow.
void CRP_PropertySheet::rebuildTabs(int type, IRP_PropertySource* source)
{
    for (IRP_PropertyPage* page : m_shownPages)
        if (QWidget* w = page->GetWindow())
            w->hide();
    m_shownPages.clear();
    // Removing tabs and adding the first one change the bar's current index. Without the flag
    // those changes would run activateTab while m_shownPages is only partly filled.
    m_syncingTab = true;
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    std::vector<IRP_PropertyPage*> applicable;
    for (IRP_PropertyPage* page : m_pages)
        if (page->AppliesTo(type, source))
            applicable.push_back(page);
    // The sort is stable, so pages of equal order keep the order in which they were added: A, B, C
    // with orders 2, 1, 1 become B, C, A.
    std::stable_sort(applicable.begin(), applicable.end(),
        [](IRP_PropertyPage* a, IRP_PropertyPage* b) { return a->GetOrder() < b->GetOrder(); });
    // The page named "None" answers 0 from AppliesTo, so this fallback is its only way into the
    // tabs.
    if (applicable.empty())
        if (IRP_PropertyPage* none = FindPage(QStringLiteral("None")))
            applicable.push_back(none);
    for (IRP_PropertyPage* page : applicable) {
        QString title;
        page->GetTitle(title);
        const int index = m_tabs->addTab(title);
        m_tabs->setTabData(index, QVariant::fromValue(static_cast<void*>(page)));
        m_shownPages.push_back(page);
    }
    m_syncingTab = false;
    for (IRP_PropertyPage* page : m_shownPages) {
        if (!page->GetWindow())
            page->CreatePageWindow(this);
        // A page may have no window; the pages after it still get theirs.
        QWidget* w = page->GetWindow();
        if (!w)
            continue;
        // A page may have created its window under another parent; the coordinates layoutBox sets
        // are relative to the box, so the window must be its child.
        if (w->parentWidget() != this)
            w->setParent(this);
        w->hide();
    }
}

// Keeps the user's page across a change of type or kinds if it is still among the tabs. Otherwise
// the pointer is cleared, which lets ShowType take the first tab.
void CRP_PropertySheet::dropCurrentPageWhenHidden()
{
    if (m_currentPage &&
        std::find(m_shownPages.begin(), m_shownPages.end(), m_currentPage) == m_shownPages.end())
        m_currentPage = nullptr;
}

int CRP_PropertySheet::tabOf(IRP_PropertyPage* page) const
{
    auto it = std::find(m_shownPages.begin(), m_shownPages.end(), page);
    return it == m_shownPages.end() ? -1 : int(it - m_shownPages.begin());
}

// Brings the box in line with the type's source without showing the box. An unregistered type
// changes nothing. Tabs and title are redone only when the type or the set of kinds differs from
// the last call; the current page is refreshed either way.
void CRP_PropertySheet::ShowType(int type)
{
    if (!EnsureWindow())
        return;
    const TypeRecord* record = recordOf(type);
    if (!record)
        return;
    IRP_PropertySource* source = record->source;
    // With nothing to edit the box is disabled but keeps its tabs, kinds and current type, so a
    // later call for the same type and kinds needs no rebuild.
    if (!source || !source->IsAvailable() || source->GetCount() <= 0) {
        setEnabled(false);
        enableCurrentPage(false);
        m_default->setEnabled(false);
        return;
    }
    setEnabled(true);
    const bool offerDefault = source->CanSetDefault() != 0;
    m_default->setVisible(offerDefault);
    m_default->setEnabled(offerDefault);

    QList<QByteArray> kinds;
    source->GetKinds(kinds);
    if (type == m_currentType) {
        if (!sameKinds(kinds, m_kinds)) {
            rebuildTabs(type, source);
            dropCurrentPageWhenHidden();
            m_kinds = kinds;
            setTitle(source);
        }
    } else {
        rebuildTabs(type, source);
        dropCurrentPageWhenHidden();
        m_kinds = kinds;
        m_locked->setVisible(record->showLockBox != 0);
        setTitle(source);
        m_currentType = type;
    }

    if (!m_currentPage && !m_shownPages.empty())
        m_currentPage = m_shownPages.front();
    if (m_currentPage) {
        m_syncingTab = true;
        m_tabs->setCurrentIndex(tabOf(m_currentPage));
        m_syncingTab = false;
        // The page reloads before layoutBox asks for its size, and its window is shown after both,
        // already filled and in place.
        m_currentPage->Refresh();
        layoutBox();
        update();
        if (QWidget* w = m_currentPage->GetWindow())
            w->show();
    }

    m_lockedFlag = source->IsLocked() ? 1 : 0;
    // setChecked does not emit clicked, so taking over the source's state does not report it back
    // through OnLockChanged.
    m_locked->setChecked(m_lockedFlag != 0);
    if (m_lockedFlag)
        enableCurrentPage(false);

    // A single kind that cannot be edited disables the box for the whole selection. With kinds a
    // and b, where b is refused, a cannot be edited either.
    for (const QByteArray& kind : m_kinds)
        if (!source->CanEditKind(kind)) {
            setEnabled(false);
            return;
        }
    if (source->IsReadOnly())
        setEnabled(false);
}

void CRP_PropertySheet::ShowForType(int type)
{
    if (!EnsureWindow())
        return;
    ShowType(type);
    show();
}

// Answers 0 and leaves the box visible when the current page refuses to be left. The focus is
// cleared before hiding, while the page is still the current one.
int CRP_PropertySheet::HideBox()
{
    if (!EnsureWindow())
        return 0;
    m_locked->setChecked(false);
    if (m_currentPage && !m_currentPage->CanDeactivate())
        return 0;
    // An edit of the page commits when it loses the focus.
    if (QWidget* w = m_currentPage ? m_currentPage->GetWindow() : nullptr)
        if (QWidget* focused = QApplication::focusWidget(); focused && w->isAncestorOf(focused))
            focused->clearFocus();
    hide();
    return 1;
}

int CRP_PropertySheet::IsBoxVisible()
{
    return m_created && isVisible() ? 1 : 0;
}

IRP_PropertyPage* CRP_PropertySheet::FindPage(const QString& name)
{
    for (IRP_PropertyPage* page : m_pages)
        if (pageName(page) == name)
            return page;
    return nullptr;
}

// A page without a tab is ignored. Before the window is built m_shownPages is empty, so tabOf
// answers -1 and the missing tab bar is not touched.
void CRP_PropertySheet::ActivatePage(IRP_PropertyPage* page)
{
    const int index = tabOf(page);
    if (index >= 0)
        activateTab(index);
}

int CRP_PropertySheet::IsLocked()
{
    return IsBoxVisible() && m_locked && m_locked->isChecked() ? 1 : 0;
}

// Repeats ShowType's conditions for editing against the current type, using the kinds stored
// there. With no type shown yet no record is found and the box is disabled.
void CRP_PropertySheet::updateEnabledFromSource()
{
    const TypeRecord* record = recordOf(m_currentType);
    IRP_PropertySource* source = record ? record->source : nullptr;
    bool editable =
        source && source->IsAvailable() && source->GetCount() > 0 && !source->IsReadOnly();
    if (editable)
        for (const QByteArray& kind : m_kinds)
            editable = editable && source->CanEditKind(kind);
    setEnabled(editable);
}

// Reached from a click on a tab and from ActivatePage. The old page is asked first; if it agrees,
// focus is cleared so that its edit commits while it is still current, and only then do the
// windows change places.
void CRP_PropertySheet::activateTab(int index)
{
    if (index < 0 || index >= int(m_shownPages.size()))
        return;
    IRP_PropertyPage* target = m_shownPages[size_t(index)];
    if (target != m_currentPage) {
        if (!m_currentPage || m_currentPage->CanDeactivate()) {
            QWidget* old = m_currentPage ? m_currentPage->GetWindow() : nullptr;
            if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
                focused->clearFocus();
            if (old)
                old->hide();
            m_currentPage = target;
            // The new page's window may still be disabled from an earlier lock. It is enabled to
            // be refreshed, shown and focused, then disabled again below if the lock is on.
            enableCurrentPage(true);
            m_currentPage->Refresh();
            layoutBox();
            if (QWidget* w = m_currentPage->GetWindow()) {
                w->show();
                w->setFocus();
            }
            if (m_lockedFlag)
                enableCurrentPage(false);
            // After a click the bar already stands on this tab, but after ActivatePage it does
            // not. The flag stops the change from calling back into this method.
            m_syncingTab = true;
            m_tabs->setCurrentIndex(index);
            m_syncingTab = false;
            update();
        } else {
            // The bar has moved to the clicked tab before reporting it, so a refusal has to put
            // the selection back on the page that stays.
            m_syncingTab = true;
            m_tabs->setCurrentIndex(tabOf(m_currentPage));
            m_syncingTab = false;
        }
    }
    updateEnabledFromSource();
}

// With a page the box takes its size from the page; without one the controls are fitted to the
// box's present size. The page is widened if the bottom row needs more room than it does.
void CRP_PropertySheet::layoutBox()
{
    if (!m_created)
        return;
    const QFontMetrics metrics(m_font);
    const int lockWidth = metrics.horizontalAdvance(m_locked->text().remove(QLatin1Char('&'))) + 20;
    const int defaultText = metrics.horizontalAdvance(m_default->text().remove(QLatin1Char('&')));
    int row = 0;
    if (m_currentPage) {
        QWidget* w = m_currentPage->GetWindow();
        if (!w)
            return;
        int width = 0;
        int height = 0;
        if (!m_currentPage->GetSize(&width, &height)) {
            width = w->width();
            height = w->height();
        }
        const int strip = m_tabs->sizeHint().height();
        const int content = std::max(width, lockWidth + defaultText + 95);
        // For a page 120 high and a tab strip of 24 the box becomes 201 high. The page starts at
        // 38 and ends at 158, and the bottom row starts at 161, so its 40 pixels end exactly at
        // the box's edge.
        resize(content + 28, height + strip + 57);
        m_tabs->setGeometry(11, 11, content + 6, strip);
        w->setGeometry(14, strip + 14, content, height);
        row = height + strip + 17;
    } else {
        // In a box 200 high the tab bar takes 149 pixels from 11 on, so the row starts at 160 and
        // again fills the last 40.
        m_tabs->setGeometry(11, 11, std::max(0, width() - 22), std::max(0, height() - 51));
        row = m_tabs->geometry().bottom() + 1;
    }
    m_locked->setGeometry(11, row, lockWidth, 40);
    m_default->setGeometry(11 + lockWidth, row, defaultText + 20, 40);
    // The button is 75 wide, so 86 leaves the same margin of 11 at the right as the tab bar has at
    // the left.
    m_close->move(width() - 86, row + 8);
}

// Runs for the user's clicks and for the shortcut, not for setChecked. Unlocking reloads the page,
// since its content may be behind the selection. The notify comes last, when the flag and the page
// already agree with the check box.
void CRP_PropertySheet::onLockedClicked()
{
    m_lockedFlag = m_locked->isChecked() ? 1 : 0;
    enableCurrentPage(!m_lockedFlag);
    if (!m_lockedFlag && m_currentPage)
        m_currentPage->Refresh();
    update();
    if (const TypeRecord* record = recordOf(m_currentType); record && record->notify)
        record->notify->OnLockChanged(m_lockedFlag);
}

void CRP_PropertySheet::onDefaultClicked()
{
    // Only ticking the box acts; clearing it tells the source nothing.
    if (!m_default->isChecked())
        return;
    if (IRP_PropertySource* source = GetSourceForType(m_currentType))
        source->SetAsDefault(1, 1);
}

void CRP_PropertySheet::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps QWidget from hiding the box by itself. HideBox decides instead, and
    // there the page can refuse.
    event->ignore();
    if (IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr) {
        // Written as "x,y", the form PlacementOf reads back when the box is next built.
        const QString position = QStringLiteral("%1,%2").arg(x()).arg(y());
        registry->WriteProfileString(kSection, kPosition, &position);
        if (m_currentPage) {
            const QString name = pageName(m_currentPage);
            registry->WriteProfileString(kSection, kActivePage, &name);
        }
    }
    HideBox();
}

void CRP_PropertySheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag keeps the filter installed once even if several show events arrive, and hideEvent
    // clears it. A hidden box thus sees none of the application's events.
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
}

void CRP_PropertySheet::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
}

std::vector<QWidget*> CRP_PropertySheet::pageTabStops() const
{
    std::vector<QWidget*> out;
    QWidget* page = m_currentPage ? m_currentPage->GetWindow() : nullptr;
    if (!page)
        return out;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (isTabStop(w))
            out.push_back(w);
    return out;
}

// Answers true when the key is used up and false when Qt should move the focus. With page stops a
// and b, Tab runs from the tab bar through a, b, Locked, the default box if visible, and Close,
// then back to a, not to the tab bar.
bool CRP_PropertySheet::navigateTab(QWidget* from, bool backwards)
{
    // The edit inside a combo box counts as the combo box.
    if (from && qobject_cast<QComboBox*>(from->parentWidget()))
        from = from->parentWidget();
    const std::vector<QWidget*> stops = pageTabStops();
    auto go = [&](QWidget* w) {
        w->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    };
    QWidget* defaultOrNull = m_default->isVisible() ? m_default : nullptr;
    if (from == m_tabs) {
        if (backwards)
            return go(m_close);
        return go(!stops.empty() ? stops.front() : static_cast<QWidget*>(m_locked));
    }
    if (from == m_locked) {
        if (backwards)
            return stops.empty() ? go(this) : go(stops.back());
        return go(defaultOrNull ? defaultOrNull : static_cast<QWidget*>(m_close));
    }
    if (from == m_close) {
        if (backwards)
            return go(defaultOrNull ? defaultOrNull : static_cast<QWidget*>(m_locked));
        if (QWidget* page = m_currentPage ? m_currentPage->GetWindow() : nullptr)
            return go(stops.empty() ? page : stops.front());
        return go(this);
    }
    if (from == m_default) {
        if (!backwards)
            return go(m_close);
        return stops.empty() ? go(m_locked) : go(stops.back());
    }
    if (!m_currentPage)
        return true;
    // A widget that is neither one of the box's controls nor a stop of the page is left to Qt.
    auto it = std::find(stops.begin(), stops.end(), from);
    if (it == stops.end())
        return false;
    QWidget* next = nullptr;
    if (backwards) {
        if (it != stops.begin())
            next = *(it - 1);
    } else if (it + 1 != stops.end()) {
        next = *(it + 1);
    }
    if (next) {
        if (m_currentType == kFocusMovingType)
            return go(next);
        return false;
    }
    // Past the last stop Tab leaves the page for Locked; before the first, Shift+Tab leaves it for
    // Close.
    return go(backwards ? static_cast<QWidget*>(m_close) : static_cast<QWidget*>(m_locked));
}

// Finds the first visible widget whose text marks the letter, ignoring case: Alt+E matches "S&et".
// It answers true even without a match, so Alt with a letter or digit goes no further in this
// window.
bool CRP_PropertySheet::mnemonic(QChar key)
{
    const QString wanted = QStringLiteral("&") + key;
    QWidget* found = nullptr;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->isVisible() && windowTextOf(w).contains(wanted, Qt::CaseInsensitive)) {
            found = w;
            break;
        }
    }
    if (!found)
        return true;
    QWidget* target = nullptr;
    if (auto* label = qobject_cast<QLabel*>(found); label && label->buddy())
        target = label->buddy();
    if (!target) {
        QWidget* parent = found->parentWidget();
        const QList<QWidget*> siblings = parent
            ? parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)
            : QList<QWidget*>();
        // A label without a buddy passes the shortcut to the next tab stop among its siblings. The
        // search starts at the found widget, so a button that is itself a tab stop is its own
        // target.
        for (qsizetype i = siblings.indexOf(found); i >= 0 && i < siblings.size(); ++i)
            if (isTabStop(siblings[i])) {
                target = siblings[i];
                break;
            }
    }
    if (!target)
        return true;
    // setChecked alone would change the mark without running the handlers tied to clicked, so the
    // signal is sent here after the new state is set.
    if (qobject_cast<QCheckBox*>(target) || qobject_cast<QRadioButton*>(target)) {
        auto* button = static_cast<QAbstractButton*>(target);
        button->setChecked(!button->isChecked());
        target->setFocus(Qt::ShortcutFocusReason);
        Q_EMIT button->clicked(button->isChecked());
    } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        target->setFocus(Qt::ShortcutFocusReason);
        button->click();
    } else {
        target->setFocus(Qt::ShortcutFocusReason);
    }
    return true;
}

// Installed on the application, so it is offered events of other windows too and must return false
// for them. An open combo box list is a window of its own and therefore keeps its keys.
bool CRP_PropertySheet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Only the key press itself acts; its shortcut check is swallowed with it.
    const bool press = event->type() == QEvent::KeyPress;
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (!press)
            return false;
        const bool backwards =
            key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        return navigateTab(QApplication::focusWidget(), backwards);
    }
    case Qt::Key_Escape:
        if (!isActiveWindow())
            return false;
        if (press)
            QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In a multi-line edit Enter has to start a new line, so there the key is passed on
        // instead of closing the box.
        if (!isActiveWindow() || isMultiLineEdit(QApplication::focusWidget()))
            return false;
        if (press)
            QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
        return true;
    default:
        break;
    }
    if ((key->modifiers() & Qt::AltModifier) && !key->text().isEmpty() &&
        key->text().at(0).isLetterOrNumber()) {
        if (press)
            return mnemonic(key->text().at(0));
        return true;
    }
    return false;
}

// The tabs keep their order and pages; only texts change. A title is set only once a type has been
// shown, which -1 rules out, and only a page whose window is visible is refreshed.
void CRP_PropertySheet::UpdateTexts()
{
    if (!m_created)
        return;
    if (m_currentType != -1)
        setTitle(GetSourceForType(m_currentType));
    m_locked->setText(QStringLiteral("&Locked"));
    m_default->setText(QStringLiteral("S&et Current Properties as Default"));
    m_close->setText(QStringLiteral("&Close"));
    for (int i = 0; i < m_tabs->count() && i < int(m_shownPages.size()); ++i) {
        IRP_PropertyPage* page = m_shownPages[size_t(i)];
        QString title;
        page->GetTitle(title);
        m_tabs->setTabText(i, title);
        page->OnUpdateUIText();
        if (QWidget* w = page->GetWindow(); w && w->isVisible())
            page->Refresh();
    }
}

// Hides directly instead of through HideBox, so the page is not asked and the lock stays ticked.
// m_wasVisible records whether RestoreWithToolWindows should bring the box back.
void CRP_PropertySheet::HideWithToolWindows()
{
    m_wasVisible = IsBoxVisible() != 0;
    if (m_wasVisible)
        hide();
}

void CRP_PropertySheet::RestoreWithToolWindows()
{
    if (m_wasVisible && m_created)
        show();
}

// ---- Module ----

BOOL CRP_Module::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    m_sheet = new CRP_PropertySheet(app);
    m_none = new CRP_PageNone;
    m_sheet->AddPage(m_none);
    // The handler calls through this pointer without testing it, so it is set before the host can
    // send events.
    m_events.module = this;
    if (app)
        app->RegisterAppEventHandler(&m_events);
    return 1;
}

// Events are unregistered first, so that none can arrive while the objects go. The QPointer is
// null if the main frame has already deleted the window, and deleting null does nothing. The
// module deletes itself last, after which no member may be used.
void CRP_Module::Release()
{
    if (m_app)
        m_app->UnregisterAppEventHandler(&m_events);
    delete m_none;
    m_none = nullptr;
    delete m_sheet.data();
    delete this;
}

void CRP_Module::OnUpdateUIText()
{
    if (m_sheet)
        m_sheet->UpdateTexts();
}

void CRP_Module::OnFrameCreated()
{
    if (m_sheet && m_sheet->IsBoxVisible())
        m_sheet->update();
}

void CRP_Module::OnHideToolWindows()
{
    if (m_sheet)
        m_sheet->HideWithToolWindows();
}

void CRP_Module::OnRestoreToolWindows()
{
    if (m_sheet)
        m_sheet->RestoreWithToolWindows();
}

IPDE_Module* CreatePropertyBoxModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return qx::host::plainModuleFactory<CRP_Module>(instance, app);
}

// Besides a missing module, a window already deleted gives null too, because the module holds it
// in a QPointer. Callers should ask again rather than keep the result.
IPropertyBox* GetPropertyBox(IPDE_App* app)
{
    auto* module = dynamic_cast<CRP_Module*>(app ? app->GetModuleByName("PropertyBox") : nullptr);
    return module ? module->GetSheet() : nullptr;
}

/*
 * Implements the toolbars and buttons that modules see on top of QToolBar and QAction. The bar
 * widget is made late, by EnsureWindow, so title and style are stored first and applied when it
 * exists. A button is tied to an action carrying its routed command id, and a click sends that id
 * as WM_COMMAND to the toolbar's owner or frame. Icons sit in a large and a small image list,
 * owned by the toolbar or shared, and one index per button serves both. Loading a toolbar resource
 * reserves a run of indexes that AddButtonImages fills afterwards.
 */
#include "ui/toolbar_impl.h"

#include "host/app.h"
#include "platform/messages.h"
#include "platform/settings_store.h"
#include "ui/bar_frame.h"
#include "ui/toolbar_set.h"
#include "ui/toolbar_wnd.h"
#include "ui/ui_info.h"
#include "ui/ui_manager_impl.h"

#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QIcon>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>
#include <QtEndian>

#include <algorithm>
#include <utility>

using qx::platform::SettingsStore;

namespace {

// Calls `shown` once, when the watched widget is first shown.
class ShowWatch : public QObject {
public:
    ShowWatch(QWidget* watched, std::function<void()> shown)
        : m_shown(std::move(shown))
    {
        // QObject drops the filter when either object is destroyed, so the watch and the widget
        // may go in either order.
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_shown) {
            watched->removeEventFilter(this);
            // The callback is taken out of the member before it runs, so a show event raised from
            // inside it finds m_shown empty and cannot start it again.
            std::exchange(m_shown, nullptr)();
        }
        // False lets the widget still receive its own show event.
        return false;
    }

private:
    std::function<void()> m_shown;
};

// Null images are left out, so the icon may hold one size or none; Qt then scales whatever pixmap
// it has.
QIcon iconFrom(const QImage& large, const QImage& small)
{
    QIcon icon;
    if (!large.isNull())
        icon.addPixmap(QPixmap::fromImage(large));
    if (!small.isNull())
        icon.addPixmap(QPixmap::fromImage(small));
    return icon;
}

// Held as a function-local static, so it exists on first use whatever the order of static
// initialisation. It is empty until SetResourceLoader is called, and callers test it before use.
CPE_ToolBarImpl::ResourceLoader& resourceLoader()
{
    static CPE_ToolBarImpl::ResourceLoader loader;
    return loader;
}

QHash<QByteArray, QByteArray>& programToolBarResources()
{
    static QHash<QByteArray, QByteArray> resources;
    return resources;
}

// With a provider the image is decoded from the loader's bytes and module is ignored; without one
// the application loads it from module. Failure on the provider path gives a null image, which
// callers test for.
QImage loadImage(
    IPDE_App* app, IReader_ResourceProvider* provider, PDE_HINSTANCE module, std::uint32_t id)
{
    // Keeps the low 16 bits of the id: 0x00010081 becomes 129.
    int resourceId = static_cast<int>(id & 0xFFFF);
    if (provider) {
        if (!resourceLoader())
            return {};
        QByteArray data = resourceLoader()(provider, QByteArray::number(resourceId), 10);
        return QImage::fromData(data);
    }
    return app ? app->LoadImageBitmap(module, resourceId) : QImage();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Image lists

int CPE_ToolBarImageList::Add(const QImage& image)
{
    m_images.append(image);
    // The index of the image just added: the first one gets 0.
    return static_cast<int>(m_images.size()) - 1;
}

// Does not grow the list. AddImagePair relies on the false result to know that it has to append
// instead.
bool CPE_ToolBarImageList::Replace(int index, const QImage& image)
{
    if (index < 0 || index >= m_images.size())
        return false;
    m_images[index] = image;
    return true;
}

// An index outside the list gives a null image rather than an error, so RefreshIcons can ask for
// images that have not arrived yet.
QImage CPE_ToolBarImageList::Get(int index) const
{
    if (index < 0 || index >= m_images.size())
        return {};
    return m_images[index];
}

// One list for all toolbars without images of their own, so an index handed out here must not be
// reused by another toolbar. SharedSmall is its counterpart for the small icons.
CPE_ToolBarImageList& CPE_ToolBarImageList::SharedLarge()
{
    static CPE_ToolBarImageList list;
    return list;
}

CPE_ToolBarImageList& CPE_ToolBarImageList::SharedSmall()
{
    static CPE_ToolBarImageList list;
    return list;
}

// The next index not yet promised to a button. It can run ahead of the shared lists, because a
// loaded toolbar reserves its indexes before its images are added.
int& CPE_ToolBarImageList::SharedImageCounter()
{
    static int counter = 0;
    return counter;
}

QSize& CPE_ToolBarImageList::SharedButtonSize()
{
    static QSize size(32, 32);
    return size;
}

// ---------------------------------------------------------------------------------------------
// CPE_InnerToolBar

CPE_InnerToolBar::CPE_InnerToolBar(int controlId, BOOL ownImages, int spare)
    : m_controlId(controlId)
    , m_ownImages(ownImages)
    , m_spare(spare)
{}

CPE_InnerToolBar::~CPE_InnerToolBar()
{
    // Deleting a child widget takes it out of its Qt parent, so the main window does not delete
    // the bar a second time. With no bar made, this deletes null, which does nothing.
    delete m_bar.data();
}

// Replaces any existing bar with an empty one, and the old bar's own actions go with it.
// EnsureWindow therefore calls this only while there is no bar.
BOOL CPE_InnerToolBar::RecreateWindow(QMainWindow* parent, const QString& name)
{
    if (!parent)
        return 0;
    delete m_bar.data();
    auto* bar = new CPE_ToolBar(parent);
    // QMainWindow identifies toolbars by object name when it saves and restores its layout, so the
    // name has to stay the same between runs.
    bar->setObjectName(name);
    bar->setLayoutDirection(qx::ui::BarLayoutDirection());
    bar->setIconSize(QSize(24, 24));
    parent->addToolBar(Qt::TopToolBarArea, bar);
    m_bar = bar;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// CPE_ToolBarBtnImpl

CPE_ToolBarBtnImpl::CPE_ToolBarBtnImpl() = default;

// Needs the toolbar and its set to be alive still, as the button signs off from both the update
// tracking and the set's registry. The QAction is not deleted here; it belongs to the bar.
CPE_ToolBarBtnImpl::~CPE_ToolBarBtnImpl()
{
    if (m_toolbar && m_toolbar->ToolBarSet()) {
        m_toolbar->ToolBarSet()->UIMgr()->ForgetToolBarButtonUpdates(this);
        m_toolbar->ToolBarSet()->UnregisterButton(this);
    }
    m_barButton = nullptr;
    if (m_releaseRecord) {
        // Copies made by CopyFrom share this record and the user data, so the data is released
        // once, by the last holder to go.
        if (--m_releaseRecord->holders == 0) {
            if (m_releaseRecord->release)
                m_releaseRecord->release(m_userData);
            delete m_releaseRecord;
        }
        m_releaseRecord = nullptr;
    }
}

QRect* CPE_ToolBarBtnImpl::GetScreenRect(QRect* out)
{
    if (!out)
        return out;
    *out = QRect();
    QToolBar* bar = m_toolbar ? m_toolbar->GetToolBarWnd() : nullptr;
    if (!m_barButton || !bar)
        return out;
    // The action may have no widget on the bar; the result then stays the empty rectangle set
    // above.
    if (QWidget* widget = bar->widgetForAction(m_barButton)) {
        // The geometry is relative to the bar, so the bar does the mapping to screen coordinates.
        QRect r = widget->geometry();
        *out = QRect(bar->mapToGlobal(r.topLeft()), r.size());
    }
    return out;
}

// Sends the command to the main frame's target and waits for its result. This differs from a real
// click, which ConnectAction sends to the toolbar's owner or to the frame of its set.
std::int64_t CPE_ToolBarBtnImpl::Click()
{
    CPE_UIMgrImpl* mgr =
        m_toolbar && m_toolbar->ToolBarSet() ? m_toolbar->ToolBarSet()->UIMgr() : nullptr;
    IReader_BarFrame* main = mgr ? mgr->MainFrame() : nullptr;
    qx::platform::MessageTarget* target = main ? main->GetCommandTarget() : nullptr;
    if (!target)
        return 0;
    return target->sendMessage(
        WM_COMMAND, static_cast<qx::platform::WParam>(m_commandId & 0xFFFF), 0);
}

PDE_DropDownProc CPE_ToolBarBtnImpl::SetDropDownCallback(PDE_DropDownProc callback)
{
    // After the swap the parameter holds the former callback, which is what gets returned.
    std::swap(m_dropDown, callback);
    return callback;
}

PDE_ExecuteProc CPE_ToolBarBtnImpl::SetExecuteCallback(PDE_ExecuteProc callback)
{
    std::swap(m_execute, callback);
    return callback;
}

PDE_StateProc CPE_ToolBarBtnImpl::SetEnabledCallback(PDE_StateProc callback)
{
    // Buttons that came from a toolbar resource are tracked by the UI manager under the new
    // callback; those made by AddButton just store it.
    if (m_loadedFromResource && m_toolbar && m_toolbar->ToolBarSet())
        m_toolbar->ToolBarSet()->UIMgr()->TrackToolBarButtonUpdate(
            this, reinterpret_cast<void*>(callback));
    std::swap(m_enabled, callback);
    return callback;
}

int CPE_ToolBarBtnImpl::SetState(int state)
{
    m_state = state;
    return m_commandId;
}

void CPE_ToolBarBtnImpl::SetDropDownMenu(QMenu* menu)
{
    m_dropDownMenu = menu;
    // Recorded even when the button is not on a bar yet, in which case no split button is made
    // here.
    m_hasDropDownMenu = 1;
    if (!m_barButton || !m_toolbar)
        return;
    // This replaces the button's action through SetBarButton, so m_barButton has to be read again
    // afterwards; the action held before is deleted.
    m_toolbar->MakeSplitButton(this, menu);
    if (m_barButton)
        m_barButton->setText(m_label);
}

// Acts on the bar's tool button alone; a separator or a combo box fails the cast and is left as it
// is.
void CPE_ToolBarBtnImpl::ShowLabel()
{
    QToolBar* bar = m_toolbar ? m_toolbar->GetToolBarWnd() : nullptr;
    if (bar && m_barButton)
        if (auto* tb = qobject_cast<QToolButton*>(bar->widgetForAction(m_barButton)))
            tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void CPE_ToolBarBtnImpl::SetUserData(void* userData, PDE_FreeUserDataProc release)
{
    m_userData = userData;
    // An existing record is reused, so copies that share it see the new release function too. The
    // user data pointer itself is kept per button and changes in this one only.
    if (!m_releaseRecord)
        m_releaseRecord = new ReleaseRecord;
    m_releaseRecord->release = release;
}

void CPE_ToolBarBtnImpl::SetTooltip(QString text)
{
    // Stored as well as shown, because MakeEditableComboBox takes the tooltip from here when it
    // builds the box.
    m_tooltip = text;
    if (m_barButton)
        m_barButton->setToolTip(text);
}

void CPE_ToolBarBtnImpl::SetLabel(const QString& text)
{
    m_label = text;
    if (m_barButton)
        m_barButton->setText(text);
}

// Appends to one shared list and makes the new position the button's index. The button has a
// single index for both lists, so after two calls it holds the position from the second.
int CPE_ToolBarBtnImpl::AddImageToSharedLists(const QImage& image, bool small, bool largeIcons)
{
    CPE_ToolBarImageList& list =
        small ? CPE_ToolBarImageList::SharedSmall() : CPE_ToolBarImageList::SharedLarge();
    // small decides first: largeIcons chooses between 32 and 24 pixels for the large list and has
    // no effect on the small one.
    list.SetImageSize(small ? QSize(16, 16) : (largeIcons ? QSize(32, 32) : QSize(24, 24)));
    m_imageIndex = list.Add(image);
    return m_imageIndex;
}

int CPE_ToolBarBtnImpl::AddImageToToolBarLists(const QImage& image, bool small, bool largeIcons)
{
    // Without a toolbar there is no list to choose, and the button's index stays unchanged.
    if (!m_toolbar)
        return -1;
    CPE_ToolBarImageList& list = small ? m_toolbar->SmallList() : m_toolbar->LargeList();
    list.SetImageSize(small ? QSize(16, 16) : (largeIcons ? QSize(32, 32) : QSize(24, 24)));
    m_imageIndex = list.Add(image);
    return m_imageIndex;
}

void CPE_ToolBarBtnImpl::UpdateImageInSharedLists(const QImage& image, bool small, bool largeIcons)
{
    CPE_ToolBarImageList& list =
        small ? CPE_ToolBarImageList::SharedSmall() : CPE_ToolBarImageList::SharedLarge();
    list.SetImageSize(small ? QSize(16, 16) : (largeIcons ? QSize(32, 32) : QSize(24, 24)));
    // An index outside the list changes nothing, as Replace refuses it.
    list.Replace(m_imageIndex, image);
}

BOOL CPE_ToolBarBtnImpl::SetBitmaps(const QImage* large, const QImage* small)
{
    if (!large || qx::ui::logicalSize(*large) != QSize(24, 24) || !m_barButton)
        return 0;
    AddImageToSharedLists(*large, false, false);
    QImage smallImage = small ? *small : qx::ui::scaledIcon(*large, 16);
    if (qx::ui::logicalSize(smallImage) != QSize(16, 16))
        return 0;
    AddImageToSharedLists(smallImage, true, false);
    m_barButton->setIcon(iconFrom(*large, smallImage));
    if (QToolBar* bar = m_toolbar ? m_toolbar->GetToolBarWnd() : nullptr)
        bar->update();
    return 1;
}

BOOL CPE_ToolBarBtnImpl::ReplaceBitmaps(const QImage* large, const QImage* small)
{
    if (!large || qx::ui::logicalSize(*large) != QSize(24, 24) || !m_barButton)
        return 0;
    // Both images are checked before either list is touched, so a refused call leaves the stored
    // images and the icon as they were.
    QImage smallImage = small ? *small : qx::ui::scaledIcon(*large, 16);
    if (qx::ui::logicalSize(smallImage) != QSize(16, 16))
        return 0;
    UpdateImageInSharedLists(*large, false, false);
    UpdateImageInSharedLists(smallImage, true, false);
    m_barButton->setIcon(iconFrom(*large, smallImage));
    if (QToolBar* bar = m_toolbar ? m_toolbar->GetToolBarWnd() : nullptr)
        bar->update();
    return 1;
}

// Makes this button a second holder of the same action, callbacks and user data. The toolbar
// pointer, the combo box and the resource, built-in and embedded flags are not taken over.
void CPE_ToolBarBtnImpl::CopyFrom(CPE_ToolBarBtnImpl& source)
{
    m_commandId = source.m_commandId;
    // The copy's source id is the source's routed id. A button with source id 5 and routed id
    // 48010 gives a copy that has 48010 for both.
    m_sourceCommandId = source.m_commandId;
    m_dropDown = source.m_dropDown;
    m_execute = source.m_execute;
    m_enabled = source.m_enabled;
    m_checked = source.m_checked;
    m_spare = source.m_spare;
    m_userData = source.m_userData;
    m_barButton = source.m_barButton;
    m_separator = source.m_separator;
    m_state = source.m_state;
    m_tag = source.m_tag;
    m_tag2 = source.m_tag2;
    m_hasDropDownMenu = source.m_hasDropDownMenu;
    m_dropDownMenu = source.m_dropDownMenu;
    m_imageIndex = source.m_imageIndex;
    m_displayFlag = source.m_displayFlag;
    m_name = source.m_name;
    m_label = source.m_label;
    m_tooltip = source.m_tooltip;
    // With the record already shared the count is right, so nothing is done; this also covers
    // copying a button onto itself.
    if (m_releaseRecord != source.m_releaseRecord) {
        if (m_releaseRecord && --m_releaseRecord->holders == 0)
            delete m_releaseRecord;
        m_releaseRecord = source.m_releaseRecord;
        if (m_releaseRecord)
            ++m_releaseRecord->holders;
    }
}

CReader_ToolbarHandler* CPE_ToolBarBtnImpl::GetCommandHandler() const
{
    return m_toolbar ? m_toolbar->m_handler : nullptr;
}

// Tells whether the action is set visible. A button without an action counts as hidden.
BOOL CPE_ToolBarBtnImpl::IsBarButtonVisible() const
{
    return m_barButton ? (m_barButton->isVisible() ? 1 : 0) : 0;
}

BOOL CPE_ToolBarBtnImpl::SaveState(const QString& base)
{
    if (!m_toolbar)
        return 0;
    QString key = qx::ui::settingsKey(base + QStringLiteral("Toolbars\\ToolBarButtons\\") +
        QString::fromUtf8(m_toolbar->GetName()));
    SettingsStore::instance().setDword(qx::platform::HKEY_CURRENT_USER, key,
        QString::fromUtf8(m_name), static_cast<std::uint32_t>(IsBarButtonVisible()));
    return 1;
}

QString CPE_ToolBarBtnImpl::GetEditText()
{
    // Asking for the text builds a pending combo box, so callers need not wait for the bar to be
    // shown. GetEditWnd and SetEditText work the same way.
    QComboBox* box = comboBox();
    return box ? box->currentText() : QString();
}

QWidget* CPE_ToolBarBtnImpl::GetEditWnd()
{
    QComboBox* box = comboBox();
    return box ? box->lineEdit() : nullptr;
}

void CPE_ToolBarBtnImpl::SetEditText(QString text)
{
    if (QComboBox* box = comboBox())
        box->setEditText(text);
}

QComboBox* CPE_ToolBarBtnImpl::comboBox()
{
    if (!m_comboBox && m_pendingCombo) {
        // The request is cleared before the box is built, so a call back into this method from
        // made cannot start a second one. It also means one attempt per request, whether or not it
        // succeeds.
        const std::function<void(QComboBox*)> made = std::exchange(m_pendingCombo, nullptr);
        if (QComboBox* box = MakeEditableComboBox(m_pendingComboWidth))
            made(box);
    }
    return m_comboBox;
}

// Puts off building the combo box until the bar is shown or someone asks for the box. With a
// visible bar, or none at all, the attempt is made immediately.
void CPE_ToolBarBtnImpl::MakeEditableComboBoxWhenNeeded(
    int width, std::function<void(QComboBox*)> made)
{
    if (m_comboBox)
        return;
    // A second call before the bar is shown replaces the width and callback; the existing watch
    // picks up whatever is stored when it fires.
    m_pendingComboWidth = width;
    m_pendingCombo = std::move(made);
    QToolBar* bar = m_toolbar ? m_toolbar->GetToolBarWnd() : nullptr;
    if (!bar || bar->isVisible()) {
        comboBox();
        return;
    }
    // Made in the bar's show event, before the bar is laid out and painted.
    if (!m_comboWatch)
        m_comboWatch = std::make_unique<ShowWatch>(bar, [this] { comboBox(); });
}

// Swaps the plain action for an editable combo box in the same place. An existing box is returned
// as it is, and width is then ignored.
QComboBox* CPE_ToolBarBtnImpl::MakeEditableComboBox(int width)
{
    if (m_comboBox)
        return m_comboBox;
    QToolBar* bar = m_toolbar ? m_toolbar->GetToolBarWnd() : nullptr;
    if (!bar || !m_barButton)
        return nullptr;
    auto* box = new QComboBox(bar);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setFixedWidth(width);
    box->setToolTip(m_tooltip);
    QAction* old = m_barButton;
    // Inserted in front of the old action and before that one is removed, which keeps the
    // position. The widget action takes ownership of the box.
    QAction* action = bar->insertWidget(old, box);
    qx::ui::setCommandIdOf(action, qx::ui::commandIdOf(old));
    action->setToolTip(m_tooltip);
    action->setEnabled(old->isEnabled());
    action->setVisible(old->isVisible());
    bar->removeAction(old);
    // The old action's click connection ends with it. Its id, enabled and visible states were
    // copied first, as they cannot be read after this.
    delete old;
    m_barButton = action;
    m_comboBox = box;
    return box;
}

int CPE_ToolBarBtnImpl::DropDown()
{
    QRect rect;
    GetScreenRect(&rect);
    // A toolbar handler takes precedence over the button's own callback and counts as having
    // handled the drop-down whatever it returns.
    if (CReader_ToolbarHandler* handler = GetCommandHandler()) {
        handler->OnButtonDropDown(m_sourceCommandId, rect);
        return 1;
    }
    if (!m_dropDown)
        return 0;
    // QRect::right() and bottom() are the last pixel inside, so one is added to pass exclusive
    // edges: left 100 with width 24 gives right() 123, and 124 is passed.
    m_dropDown(m_userData, rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// CPE_ToolBarImpl

void CPE_ToolBarImpl::SetResourceLoader(ResourceLoader loader)
{
    resourceLoader() = std::move(loader);
}

void CPE_ToolBarImpl::AddProgramToolBarResource(const QByteArray& name, const QByteArray& data)
{
    // A second resource under the same name replaces the first. LoadButtons looks here only when
    // it gets no provider.
    programToolBarResources().insert(name, data);
}

CPE_ToolBarImpl::CPE_ToolBarImpl(CPE_ToolsUIMgr* set, const QByteArray& name, const QString& title,
    PDE_HWND frame, BOOL ownImages)
    : m_set(set)
    , m_frame(frame)
    , m_name(name)
    , m_title(title)
{
    CPE_UIMgrImpl* mgr = set ? set->UIMgr() : nullptr;
    // Ids count down as bars are added: with one caption bar and two toolbars the new one gets
    // 60697 - 3 = 60694.
    int controlId = 60697 - (mgr ? mgr->CaptionBarsCreated() + mgr->CountToolBars() : 0);
    m_inner = new CPE_InnerToolBar(controlId, ownImages, 0);
    m_spareButtons.clear();
}

// Buttons go before the inner toolbar, and those set aside by UpdateLayout are deleted too. Button
// destructors reach the set through this toolbar, so the set has to be alive still.
CPE_ToolBarImpl::~CPE_ToolBarImpl()
{
    for (CPE_ToolBarBtnImpl* b : m_buttons)
        delete b;
    for (CPE_ToolBarBtnImpl* b : m_spareButtons)
        delete b;
    m_buttons.clear();
    m_spareButtons.clear();
    if (m_ownsInner)
        delete m_inner;
    m_inner = nullptr;
}

// Chooses the toolbar's own list or the shared one. All code that resolves a button's image index
// goes through this and SmallList, so the index and the list it belongs to stay matched.
CPE_ToolBarImageList& CPE_ToolBarImpl::LargeList()
{
    return HasOwnImages() ? m_inner->m_large : CPE_ToolBarImageList::SharedLarge();
}

CPE_ToolBarImageList& CPE_ToolBarImpl::SmallList()
{
    return HasOwnImages() ? m_inner->m_small : CPE_ToolBarImageList::SharedSmall();
}

// Tries the given frame, then the active in-place frame, then the frame of the set, then the main
// frame.
QMainWindow* CPE_ToolBarImpl::ResolveParentWindow(PDE_HWND frame) const
{
    if (auto* window = qobject_cast<QMainWindow*>(frame))
        return window;
    CPE_UIMgrImpl* mgr = m_set ? m_set->UIMgr() : nullptr;
    // While in-place is active its window is the answer even when null; there is no falling back
    // to the main window, so the toolbar does not end up in the wrong frame.
    if (mgr && mgr->IsInPlaceActive())
        return mgr->InPlaceFrame()->GetFrameWindow();
    if (m_set && m_set->Frame() && m_set->Frame()->GetFrameWindow())
        return m_set->Frame()->GetFrameWindow();
    return mgr && mgr->MainFrame() ? mgr->MainFrame()->GetFrameWindow() : nullptr;
}

// Makes the bar on the first call and does nothing afterwards, so frame matters only while no bar
// exists. Methods that add buttons call this first and give up on 0.
BOOL CPE_ToolBarImpl::EnsureWindow(PDE_HWND frame)
{
    if (!m_inner)
        return 0;
    if (m_inner->m_bar)
        return 1;
    if (!m_inner->RecreateWindow(ResolveParentWindow(frame), QString::fromUtf8(m_name)))
        return 0;
    m_inner->m_bar->setWindowTitle(m_title);
    // Applies the style stored while there was no widget to receive it.
    SetStyle(m_inner->m_style);
    return 1;
}

// The full style is kept, but the gripper bit alone reaches the widget, as whether the bar can be
// moved.
void CPE_ToolBarImpl::SetStyle(int style)
{
    if (!m_inner)
        return;
    m_inner->m_style = style;
    if (QToolBar* bar = GetToolBarWnd())
        bar->setMovable((style & QX_CBRS_GRIPPER) != 0);
}

BOOL CPE_ToolBarImpl::Create(PDE_HWND frame, BOOL owned)
{
    m_ownedBySet = owned;
    if (!EnsureWindow(frame))
        return 0;
    GetToolBarWnd()->setWindowTitle(m_title);
    // This size is shared by all toolbars, so creating one resets it for the others as well. Icons
    // are 24 pixels inside a 32 pixel button.
    CPE_ToolBarImageList::SharedButtonSize() = QSize(32, 32);
    m_inner->m_buttonSize = QSize(32, 32);
    GetToolBarWnd()->setIconSize(QSize(24, 24));
    SetStyle(QX_CBRS_DEFAULT_STYLE);
    return 1;
}

BOOL CPE_ToolBarImpl::LoadButtons(
    IReader_ResourceProvider* provider, PDE_HWND, const QByteArray& resourceName)
{
    if (!EnsureWindow(nullptr))
        return 0;
    // Resources registered by the program win over the loader, but a caller with a provider of its
    // own bypasses them.
    if (!provider && programToolBarResources().contains(resourceName))
        return LoadResourceToolBar(programToolBarResources().value(resourceName), 0);
    if (!resourceLoader())
        return 0;
    return LoadResourceToolBar(resourceLoader()(provider, resourceName, 241), 0);
}

BOOL CPE_ToolBarImpl::LoadButtonsFromModule(int, PDE_HWND, const QByteArray& resourceName)
{
    return LoadButtons(nullptr, nullptr, resourceName);
}

void CPE_ToolBarImpl::ConnectAction(QAction* action)
{
    // The action is also the context object, so the connection ends with the action. The lambda
    // holds this toolbar, which has to outlive the actions it connected.
    QObject::connect(action, &QAction::triggered, action, [this, action]() {
        // Read at the time of the click, which is why LoadResourceToolBar may connect an action
        // before giving it its id.
        int id = qx::ui::commandIdOf(action);
        qx::platform::MessageTarget* target = dynamic_cast<qx::platform::MessageTarget*>(m_owner);
        // The owner receives the command if it is a message target; otherwise the command target
        // of the set's frame does. An id of 0 sends nothing.
        if (!target && m_set && m_set->Frame())
            target = m_set->Frame()->GetCommandTarget();
        if (target && id)
            target->sendMessage(WM_COMMAND, static_cast<qx::platform::WParam>(id & 0xFFFF), 0);
    });
}

// Reads little-endian 16-bit fields: one that is not used, then image width, image height and item
// count, followed by one id per item. An id of 0 is a separator.
BOOL CPE_ToolBarImpl::LoadResourceToolBar(const QByteArray& resource, BOOL builtIn)
{
    if (builtIn)
        m_builtIn = 1;
    CPE_UIMgrImpl* mgr = m_set ? m_set->UIMgr() : nullptr;
    if (mgr && mgr->IsInPlaceActive() && !mgr->InPlaceFrame()->GetFrameWindow())
        return 0;
    if (!EnsureWindow(nullptr))
        return 0;
    QToolBar* bar = GetToolBarWnd();
    bar->show();

    if (resource.size() < 8)
        return 0;
    const auto* data = reinterpret_cast<const uchar*>(resource.constData());
    int width = qFromLittleEndian<quint16>(data + 2);
    int height = qFromLittleEndian<quint16>(data + 4);
    int count = qFromLittleEndian<quint16>(data + 6);
    // Five items need 8 + 2 * 5 = 18 bytes; a shorter resource is refused before any id is read.
    if (resource.size() < 8 + 2 * count)
        return 0;
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(qFromLittleEndian<quint16>(data + 8 + 2 * i));

    int start = 0;
    if (HasOwnImages()) {
        m_inner->m_buttonSize = QSize(width + 6, height + 6);
        m_inner->m_large.SetImageSize(QSize(width, height));
        start = m_inner->m_large.Count();
    } else {
        CPE_ToolBarImageList::SharedButtonSize() = QSize(width + 6, height + 6);
        int& counter = CPE_ToolBarImageList::SharedImageCounter();
        // Starts past both the reserved indexes and the images already present. With a counter of
        // 10 and 12 images in the lists, start is 12; the ids 7, 0, 8 then raise the counter to
        // 14, as the separator takes no image.
        counter = std::max({counter, CPE_ToolBarImageList::SharedLarge().Count(),
            CPE_ToolBarImageList::SharedSmall().Count()});
        start = counter;
        counter +=
            static_cast<int>(std::count_if(ids.begin(), ids.end(), [](int id) { return id != 0; }));
    }
    bar->setIconSize(QSize(width, height));
    // AddImagePair stores the next images from this position on, so they have to be added in the
    // order of the buttons.
    m_nextImagePos = start;

    int image = start;
    for (int id : ids) {
        QAction* action = nullptr;
        if (id == 0) {
            action = bar->addSeparator();
        } else {
            action = bar->addAction(QString());
            ConnectAction(action);
        }
        auto* button = new CPE_ToolBarBtnImpl;
        button->SetToolBar(this);
        button->SetBarButton(action);
        // Keeps the id from the resource, so modules can go on addressing the button by it after a
        // different routed id is assigned.
        button->SetSourceCommandId(id);
        button->m_loadedFromResource = 1;
        if (id != 0) {
            button->SetImageIndex(image++);
            int routed = id;
            if (!m_builtIn) {
                // Module buttons get a fresh routed id, so two modules using the same resource ids
                // do not collide. Built-in toolbars keep the id from the resource.
                routed = m_set ? m_set->NextButtonCommandId() : 0;
                if (!routed) {
                    // The pair is not in m_buttons yet, so neither the destructor nor a later
                    // lookup would find it; both parts are taken down here.
                    delete button;
                    bar->removeAction(action);
                    delete action;
                    return 0;
                }
            } else {
                button->m_builtIn = 1;
            }
            button->SetCommandId(routed);
            qx::ui::setCommandIdOf(action, routed);
        }
        m_buttons.push_back(button);
        if (m_set)
            m_set->RegisterButton(button, 1);
    }
    bar->setWindowTitle(m_title);
    // Images already in the lists show at once; for those still to come, AddButtonImages refreshes
    // again.
    RefreshIcons();
    return 1;
}

// Stores one large and one small image at the same position in both lists. A missing or null small
// image is scaled from the large one.
BOOL CPE_ToolBarImpl::AddImagePair(const QImage& large, const QImage* small)
{
    QImage smallImage = small && !small->isNull() ? *small : qx::ui::scaledIcon(large, 16);
    // A negative position means no run of indexes is waiting to be filled, so the pair is
    // appended.
    if (m_nextImagePos < 0) {
        LargeList().Add(large);
        SmallList().Add(smallImage);
        return 1;
    }
    for (CPE_ToolBarImageList* list : {&LargeList(), &SmallList()}) {
        const QImage& img = list == &LargeList() ? large : smallImage;
        // Null images pad a list that is still shorter than the reserved position. With position
        // 12 and 10 images, two are added, Replace(12) fails as the list ends at 11, and the
        // append then lands on 12.
        while (list->Count() < m_nextImagePos)
            list->Add(QImage());
        if (!list->Replace(m_nextImagePos, img))
            list->Add(img);
    }
    ++m_nextImagePos;
    return 1;
}

void CPE_ToolBarImpl::AddButtonImages(IReader_ResourceProvider* provider,
    const std::uint32_t* largeIds, const std::uint32_t* smallIds, int count)
{
    if (!largeIds)
        return;
    IPDE_App* app = m_set && m_set->UIMgr() ? m_set->UIMgr()->App() : nullptr;
    for (int i = 0; i < count; ++i) {
        QImage large = loadImage(app, provider, nullptr, largeIds[i]);
        if (large.isNull())
            continue;
        QImage small;
        if (smallIds)
            small = loadImage(app, provider, nullptr, smallIds[i]);
        // Null stands for no small ids given; a small image that failed to load is passed as a
        // null image. AddImagePair scales the large one in both cases.
        AddImagePair(large, smallIds ? &small : nullptr);
    }
    RefreshIcons();
}

// Fills one list per call: the large one if largeIds is given, otherwise the small one. Images go
// to the end of the list, without regard to m_nextImagePos.
void CPE_ToolBarImpl::AddButtonBitmaps(
    PDE_HINSTANCE module, const std::uint32_t* largeIds, const std::uint32_t* smallIds, int count)
{
    IPDE_App* app = m_set && m_set->UIMgr() ? m_set->UIMgr()->App() : nullptr;
    for (int i = 0; i < count; ++i) {
        if (largeIds) {
            QImage image = loadImage(app, nullptr, module, largeIds[i]);
            if (!image.isNull())
                LargeList().Add(image);
        } else if (smallIds) {
            QImage image = loadImage(app, nullptr, module, smallIds[i]);
            if (!image.isNull())
                SmallList().Add(image);
        }
    }
    RefreshIcons();
}

void CPE_ToolBarImpl::RefreshIcons()
{
    for (CPE_ToolBarBtnImpl* b : m_buttons) {
        if (!b->BarButton() || b->ImageIndex() < 0)
            continue;
        QImage large = LargeList().Get(b->ImageIndex());
        QImage small = SmallList().Get(b->ImageIndex());
        // With neither image available the action keeps the icon it has.
        if (!large.isNull() || !small.isNull())
            b->BarButton()->setIcon(iconFrom(large, small));
    }
}

int CPE_ToolBarImpl::ApplyDefaultStyle()
{
    // Adds bits to the current style, so a gripper that is already set stays.
    SetStyle(Style() | QX_CBRS_EXTRA_STYLE);
    return 1;
}

int CPE_ToolBarImpl::EnableDocking(int alignment)
{
    if (QToolBar* bar = GetToolBarWnd()) {
        Qt::ToolBarAreas areas;
        if (alignment & 0x1000)
            areas |= Qt::LeftToolBarArea;
        if (alignment & 0x2000)
            areas |= Qt::TopToolBarArea;
        if (alignment & 0x4000)
            areas |= Qt::RightToolBarArea;
        if (alignment & 0x8000)
            areas |= Qt::BottomToolBarArea;
        bar->setAllowedAreas(areas ? areas : Qt::AllToolBarAreas);
        return 1;
    }
    return 0;
}

BOOL CPE_ToolBarImpl::IsVisible()
{
    QToolBar* bar = GetToolBarWnd();
    // Asks whether the bar was hidden explicitly, so a bar in a window that is not shown yet still
    // counts as visible.
    return bar && !bar->isHidden();
}

CReader_ToolbarButton* CPE_ToolBarImpl::GetButtonByCommand(int commandId)
{
    return FindButtonBySourceId(commandId);
}

// Returns the first match. Separators loaded from a resource carry source id 0, so looking for 0
// can return one of them.
CPE_ToolBarBtnImpl* CPE_ToolBarImpl::FindButtonBySourceId(int sourceId) const
{
    for (CPE_ToolBarBtnImpl* b : m_buttons)
        if (b->SourceCommandId() == sourceId)
            return b;
    return nullptr;
}

// Searches by the id that arrives in WM_COMMAND, as opposed to the id a module knows.
CPE_ToolBarBtnImpl* CPE_ToolBarImpl::FindButtonByRoutedId(int commandId) const
{
    for (CPE_ToolBarBtnImpl* b : m_buttons)
        if (b->GetCommandId() == commandId)
            return b;
    return nullptr;
}

BOOL CPE_ToolBarImpl::Show(BOOL show, BOOL delay)
{
    (void)delay;
    QToolBar* bar = GetToolBarWnd();
    if (!bar)
        return 0;
    IReader_BarFrame* frame = m_set ? m_set->Frame() : nullptr;
    // In read mode a movable bar is floated before it is shown, 30 pixels right of and 100 below
    // the window's top left corner: a window at (200, 50) puts it at (230, 150).
    if (show && frame && frame->IsReadMode() && bar->isMovable()) {
        if (QMainWindow* window = frame->GetFrameWindow())
            frame->FloatBarAt(bar, window->geometry().topLeft() + QPoint(30, 100));
    }
    bar->setVisible(show != 0);
    return 1;
}

void CPE_ToolBarImpl::SetButtonEnabled(CPE_ToolBarBtnImpl* button, BOOL enable)
{
    if (QAction* action = button->BarButton())
        action->setEnabled(enable != 0);
}

void CPE_ToolBarImpl::SetButtonHidden(CPE_ToolBarBtnImpl* button, BOOL hide)
{
    // Hides the action, which takes the button's widget off the bar with it. The button stays in
    // m_buttons, so indexes and lookups do not change.
    if (QAction* action = button->BarButton())
        action->setVisible(!hide);
}

BOOL CPE_ToolBarImpl::EnableButton(const QByteArray& name, BOOL enable)
{
    // The downcast holds because FindButton returns elements of m_buttons, which are
    // CPE_ToolBarBtnImpl. A null result stays null through the cast.
    auto* button = static_cast<CPE_ToolBarBtnImpl*>(FindButton(name));
    if (!button)
        return 0;
    SetButtonEnabled(button, enable);
    return 1;
}

BOOL CPE_ToolBarImpl::EnableButtonByCommand(int commandId, BOOL enable)
{
    CPE_ToolBarBtnImpl* button = FindButtonBySourceId(commandId);
    if (!button)
        return 0;
    SetButtonEnabled(button, enable);
    return 1;
}

BOOL CPE_ToolBarImpl::HideButton(const QByteArray& name, BOOL hide)
{
    auto* button = static_cast<CPE_ToolBarBtnImpl*>(FindButton(name));
    if (!button)
        return 0;
    SetButtonHidden(button, hide);
    return 1;
}

BOOL CPE_ToolBarImpl::HideButtonByCommand(int commandId, BOOL hide)
{
    CPE_ToolBarBtnImpl* button = FindButtonBySourceId(commandId);
    if (!button)
        return 0;
    SetButtonHidden(button, hide);
    return 1;
}

BOOL CPE_ToolBarImpl::SetButtonEmbeddedOnly(const QByteArray& name, BOOL flag)
{
    auto* button = static_cast<CPE_ToolBarBtnImpl*>(FindButton(name));
    if (!button)
        return 0;
    button->m_embeddedOnly = flag;
    return 1;
}

void CPE_ToolBarImpl::SetTitle(const QString& title)
{
    // Kept for EnsureWindow, which sets the title when the bar is made later.
    m_title = title;
    if (QToolBar* bar = GetToolBarWnd())
        bar->setWindowTitle(title);
}

CReader_ToolbarButton* CPE_ToolBarImpl::GetButton(int index)
{
    return ButtonAt(index);
}

CPE_ToolBarBtnImpl* CPE_ToolBarImpl::ButtonAt(int index) const
{
    // Also catches the -1 that FindButtonIndex returns for an unknown name, so FindButton needs no
    // check of its own.
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return m_buttons[static_cast<std::size_t>(index)];
}

CReader_ToolbarButton* CPE_ToolBarImpl::FindButton(const QByteArray& name)
{
    return ButtonAt(FindButtonIndex(name));
}

int CPE_ToolBarImpl::FindButtonIndex(const QByteArray& name)
{
    // Without this an empty name would match the first unnamed button, such as a separator.
    if (name.isEmpty())
        return -1;
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->GetName() == name)
            return static_cast<int>(i);
    return -1;
}

void CPE_ToolBarImpl::AttachDropDownMenu(CPE_ToolBarBtnImpl* button)
{
    MakeSplitButton(button, nullptr);
}

// Gives the button a split action with the given menu, which may be null for a button served by a
// callback or handler. Nothing changes if it already has a split action with that same menu.
void CPE_ToolBarImpl::MakeSplitButton(CPE_ToolBarBtnImpl* button, QMenu* menu)
{
    QToolBar* bar = GetToolBarWnd();
    QAction* old = button->BarButton();
    if (!bar || !old)
        return;
    if (auto* split = dynamic_cast<CPE_TBMenuBtnAction*>(old))
        if (split->ModuleMenu() == menu)
            return;
    // The plain bar button gives way to a split button in its place.
    auto* split = new CPE_TBMenuBtnAction(bar, qx::ui::commandIdOf(old), button->ImageIndex(), menu,
        m_set ? m_set->UIMgr() : nullptr);
    split->setText(old->text());
    split->setIcon(old->icon());
    split->setToolTip(old->toolTip());
    split->setEnabled(old->isEnabled());
    split->setVisible(old->isVisible());
    qx::ui::setCommandIdOf(split, qx::ui::commandIdOf(old));
    // The connection of the old action is lost when it is deleted, so the split action needs its
    // own.
    ConnectAction(split);
    bar->insertAction(old, split);
    bar->removeAction(old);
    // Pointed at the new action before the old one is deleted, so the button does not hold a
    // dangling pointer.
    button->SetBarButton(split);
    delete old;
}

CReader_ToolbarButton* CPE_ToolBarImpl::AddButton(const PDE_ToolbarButtonInfo& info, int position)
{
    if (!m_set)
        return nullptr;
    // Names are checked against all toolbars of the set, this one included. In the Favorite
    // toolbar names may repeat.
    if (m_name != "Favorite" && !info.name.isEmpty()) {
        for (int i = 0; i < m_set->GetCount(); ++i)
            if (m_set->GetToolBar(i)->FindButton(info.name))
                return nullptr;
    }
    // A routed id from 48001 to 49000; none left means no button.
    int commandId = m_set->NextButtonCommandId();
    // A separator sends no command and may be added even when the ids have run out.
    if (!commandId && !info.separator)
        return nullptr;
    if (!info.separator && !info.largeBitmap)
        return nullptr;
    if (!EnsureWindow(nullptr))
        return nullptr;

    auto* button = new CPE_ToolBarBtnImpl;
    button->SetToolBar(this);
    button->SetName(info.name);
    button->SetLabel(info.label);
    button->SetTooltip(info.tooltip);
    if (info.separator) {
        button->SetSeparator(1);
    } else {
        // There is no resource id here, so the source id and the routed id are the same.
        button->SetCommandId(commandId);
        button->SetSourceCommandId(commandId);
        const QImage& large = *info.largeBitmap;
        QImage small;
        if (info.smallBitmap)
            small = *info.smallBitmap;
        else if (!large.isNull())
            small = qx::ui::scaledIcon(large, 16);
        else if (info.bitmap)
            small = qx::ui::scaledIcon(*info.bitmap, 16);
        int index = LargeList().Add(large);
        SmallList().Add(small);
        button->SetImageIndex(index);
        // Moves the counter past the new image, so the next loaded toolbar does not reserve the
        // same index: index 14 raises it to at least 15.
        if (!HasOwnImages())
            CPE_ToolBarImageList::SharedImageCounter() =
                std::max(CPE_ToolBarImageList::SharedImageCounter(), index + 1);
    }

    int count = static_cast<int>(m_buttons.size());
    if (position < 0 || position > count)
        position = count;
    QToolBar* bar = GetToolBarWnd();
    // Null when appending; QToolBar::insertAction then adds at the end. The bar and m_buttons thus
    // keep the same order.
    QAction* before =
        position < count ? m_buttons[static_cast<std::size_t>(position)]->BarButton() : nullptr;
    QAction* action = nullptr;
    if (info.separator) {
        action = before ? bar->insertSeparator(before) : bar->addSeparator();
    } else {
        action = new QAction(info.label, bar);
        qx::ui::setCommandIdOf(action, commandId);
        action->setToolTip(info.tooltip);
        bar->insertAction(before, action);
        ConnectAction(action);
    }
    button->SetBarButton(action);
    m_buttons.insert(m_buttons.begin() + position, button);
    if (!info.separator) {
        // Has to come before AttachDropDownMenu, which copies the icon from this action to the
        // split action replacing it.
        action->setIcon(
            iconFrom(LargeList().Get(button->ImageIndex()), SmallList().Get(button->ImageIndex())));
        if (info.onDropDown) {
            button->SetDropDownCallback(info.onDropDown);
            AttachDropDownMenu(button);
        }
    }
    if (!info.separator)
        m_set->RegisterButton(button, 1);
    return button;
}

void CPE_ToolBarImpl::UpdateLayout(int)
{
    CPE_UIMgrImpl* mgr = m_set ? m_set->UIMgr() : nullptr;
    // While in-place is active, flagged buttons leave the bar and m_buttons, so lookups no longer
    // find them. They move to m_spareButtons, which the destructor still deletes.
    if (mgr && mgr->IsInPlaceActive()) {
        for (auto it = m_buttons.begin(); it != m_buttons.end();) {
            if ((*it)->m_embeddedOnly) {
                if (QAction* action = (*it)->BarButton())
                    if (QToolBar* bar = GetToolBarWnd())
                        bar->removeAction(action);
                m_spareButtons.push_back(*it);
                it = m_buttons.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Holds the last separator that has no visible button after it yet. For separator A, a hidden
    // button, separator B, a visible button and separator C, A is hidden when B arrives, B is
    // shown by the visible button, and C is hidden at the end.
    QAction* pending = nullptr;
    for (CPE_ToolBarBtnImpl* b : m_buttons) {
        QAction* action = b->BarButton();
        if (!action)
            continue;
        // A command id of 0 marks a separator.
        if (b->GetCommandId() == 0) {
            if (pending)
                pending->setVisible(false);
            pending = action;
        } else if (action->isVisible()) {
            if (pending) {
                pending->setVisible(true);
                pending = nullptr;
            }
        }
    }
    if (pending)
        pending->setVisible(false);
    if (QToolBar* bar = GetToolBarWnd())
        bar->updateGeometry();
}

BOOL CPE_ToolBarImpl::RegisterName(const QByteArray& name)
{
    return m_set ? m_set->UIMgr()->RegisterToolBarName(name) : 0;
}

void CPE_ToolBarImpl::ApplyButtonNames(const QList<QByteArray>& names)
{
    // Names match by position with separators counted: for Open, separator, Save the third name
    // goes to Save and the second is ignored. Surplus names or buttons are left alone.
    for (int i = 0; i < static_cast<int>(m_buttons.size()) && i < names.size(); ++i)
        if (m_buttons[static_cast<std::size_t>(i)]->GetCommandId() != 0)
            m_buttons[static_cast<std::size_t>(i)]->SetName(names[i]);
}

// Unlike ApplyButtonNames, the list has no entries for separators or for buttons that are not
// built in: for Open, separator, Save the second string id goes to Save.
void CPE_ToolBarImpl::ApplyButtonLabels(const QList<int>& stringIds)
{
    IPDE_App* app = m_set && m_set->UIMgr() ? m_set->UIMgr()->App() : nullptr;
    int next = 0;
    for (CPE_ToolBarBtnImpl* b : m_buttons) {
        if (!b->m_builtIn || b->GetCommandId() == 0)
            continue;
        if (next >= stringIds.size())
            break;
        // An id of 0 uses up its place in the list and leaves that button's label unchanged.
        int id = stringIds[next++];
        if (!id || !app)
            continue;
        QString text;
        app->LoadString(text, nullptr, QByteArrayLiteral("QelPDF"), id);
        b->SetLabel(text);
    }
}

QString CPE_ToolBarImpl::HiddenButtonsKey() const
{
    return qx::ui::settingsKey(
        (m_set ? m_set->HiddenButtonsRoot() : QStringLiteral("Windows\\Toolbars\\ToolBarButtons")) +
        QLatin1Char('\\') + QString::fromUtf8(m_name));
}

void CPE_ToolBarImpl::LoadHiddenButtons()
{
    const QStringList names =
        SettingsStore::instance().valueNames(qx::platform::HKEY_CURRENT_USER, HiddenButtonsKey());
    // The presence of a value name means hidden; the stored number is not read. Names without a
    // matching button are passed over.
    for (const QString& name : names) {
        auto* button = static_cast<CPE_ToolBarBtnImpl*>(FindButton(name.toUtf8()));
        if (button)
            SetButtonHidden(button, 1);
    }
}

void CPE_ToolBarImpl::SaveHiddenButtons()
{
    QString base = m_set ? m_set->SettingsBase() : QStringLiteral("Windows\\");
    for (CPE_ToolBarBtnImpl* b : m_buttons) {
        // Visible buttons are skipped because LoadHiddenButtons would hide whatever has a value.
        // Separators and unnamed buttons have no name to be stored under.
        if (b->GetCommandId() == 0 || b->GetName().isEmpty() || b->IsBarButtonVisible())
            continue;
        b->SaveState(base);
    }
}

void CPE_ToolBarImpl::SetButtonsState(int value)
{
    QToolBar* bar = GetToolBarWnd();
    if (!bar)
        return;
    for (CPE_ToolBarBtnImpl* b : m_buttons) {
        b->m_displayFlag = 1;
        // Non-zero puts the label beside the icon, zero shows the icon alone. Items that are not
        // tool buttons, such as combo boxes, fail the cast and keep their look.
        if (auto* tb = qobject_cast<QToolButton*>(bar->widgetForAction(b->BarButton())))
            tb->setToolButtonStyle(value ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
}

void CPE_ToolBarImpl::MoveToFrame(QMainWindow* frame)
{
    QToolBar* bar = GetToolBarWnd();
    if (!bar || !frame)
        return;
    // Adding the bar to another main window moves the same widget there, so the actions and the
    // buttons' pointers to them remain valid.
    frame->addToolBar(Qt::TopToolBarArea, bar);
    m_frame = frame;
}

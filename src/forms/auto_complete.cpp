/*
 * Offers earlier form entries in a popup list beneath a single-line text field and writes the
 * picked one back into the edit. Attach ties the popup to one page view, widget and edit, and
 * until then, or after Close, the text, key and draw handlers do nothing. Typed text reaches the
 * list through Refresh, UpdateFrom and Update, while a pick comes back through OnSelect. The
 * entries live in a store that is opened on first need and outlasts each popup. After a draw the
 * popup is placed again, so it follows its field.
 */
#include "forms/auto_complete.h"

#include "forms/form_filler.h"
#include "forms/widget.h"
#include "host/app.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "widgets/edit.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// Bit positions 13 and 14 of the PDF field flags (/Ff), counted from 1.
constexpr int kFlagMultiline = 0x1000;
constexpr int kFlagPassword = 0x2000;

}  // namespace

// Prefers the spot just under the field and flips above it when the popup would cross the bottom
// edge. With a field from 760 to 779, a popup 100 high and a screen 800 high, 780 + 100 passes
// 800, so the top becomes 660.
QPoint AutoCompletePlacement(const QRect& field, const QSize& popup, const QSize& screen)
{
    int top = field.bottom() + 1;
    if (screen.height() < top + popup.height())
        top = field.top() - popup.height();
    int left = field.left();
    if (screen.width() < left + popup.width())
        left = screen.width() - popup.width();
    // Comes after the right-edge shift, which gives a negative value for a popup wider than the
    // screen; the list then starts at 0.
    if (left < 0)
        left = 0;
    return {left, top};
}

CFFL_AutoComplete::CFFL_AutoComplete(IPDE_App* app)
    : m_app(app)
{
    m_forms = GetBaseFormInterface(app);
    if (m_forms)
        m_forms->SetAutoComplete(this);
    if (m_app) {
        m_app->RegisterDocViewEventHandler(this);
        m_app->RegisterDocEventHandler(this);
    }
}

CFFL_AutoComplete::~CFFL_AutoComplete()
{
    m_store.reset();
    if (m_app) {
        m_app->UnregisterDocViewEventHandler(this);
        m_app->UnregisterDocEventHandler(this);
    }
    Close();
}

// Returns the store, loading it on the first call. A failure of the folder or the load is
// remembered, so later calls return null at once and do not touch the disk again.
CGW_AutoCompleteDefaultDS* CFFL_AutoComplete::openStore()
{
    if (m_store || m_storeFailed || !m_app)
        return m_store.get();
    QString data;
    m_app->GetAppDataFolder(data);
    const QString folder = QDir(data).filePath(QStringLiteral("FormFiller"));
    // An empty data path would make QDir resolve the folder against the working directory, so it
    // is refused before mkpath can create anything there.
    if (data.isEmpty() || !QDir().mkpath(folder)) {
        m_storeFailed = true;
        return nullptr;
    }
    auto store = std::make_unique<CGW_AutoCompleteDefaultDS>(
        QDir(folder).filePath(QStringLiteral("AutoFnsd.vfd")));
    if (!store->Load(true, QStringLiteral("Form"))) {
        m_storeFailed = true;
        return nullptr;
    }
    m_store = std::move(store);
    return m_store.get();
}

// Attaching again with the same view, widget and edit keeps the current popup; any other
// combination closes it first, so at most one is open.
void CFFL_AutoComplete::Attach(CBF_Widget* widget, IPDE_PageView* pageView, CPWL_Edit* edit)
{
    if (!widget || !pageView || !edit || !m_forms || !m_forms->IsAutoCompleteEnabled())
        return;
    if (widget->GetFieldFlags() & (kFlagMultiline | kFlagPassword))
        return;
    if (!openStore())
        return;
    if (m_wnd) {
        if (m_pageView == pageView && m_widget == widget && m_edit == edit)
            return;
        Close();
    }
    QWidget* window = pageView->GetWindow();
    if (!window)
        return;
    m_wnd = new CGW_AutoCompleteWnd;
    m_wnd->Create(QStringLiteral("MervalonSoftFormEditAutoCompleteWnd"), QRect(0, 0, 0, 0), window);
    m_wnd->SetDataSource(m_store.get());
    m_wnd->SetNotify(this);
    m_pageView = pageView;
    m_widget = widget;
    m_edit = edit;
    // In place of a window hook: the main window's moves and the page window's input-method
    // compositions are watched while attached.
    m_pageWindow = window;
    m_topLevel = window->window();
    window->installEventFilter(this);
    // When the page window is itself the top-level window, the filter installed above already sees
    // its moves.
    if (m_topLevel && m_topLevel != window)
        m_topLevel->installEventFilter(this);
    Place();
}

void CFFL_AutoComplete::Close()
{
    if (m_pageWindow)
        m_pageWindow->removeEventFilter(this);
    if (m_topLevel)
        m_topLevel->removeEventFilter(this);
    m_pageWindow = nullptr;
    m_topLevel = nullptr;
    delete m_wnd.data();
    m_wnd = nullptr;
    m_pageView = nullptr;
    m_widget = nullptr;
    m_edit = nullptr;
    m_field.clear();
    m_text.clear();
}

bool CFFL_AutoComplete::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_topLevel && event->type() == QEvent::Move) {
        if (m_wnd)
            m_wnd->Hide();
    } else if (watched == m_pageWindow && event->type() == QEvent::InputMethod) {
        // The composed text reaches the edit after this event: refresh the matches then.
        QTimer::singleShot(0, this, [this] { Refresh(false); });
    }
    // The events are only observed; returning false lets them go on to their window.
    return false;
}

void CFFL_AutoComplete::Update(const QString& field, const QString& text, bool force)
{
    if (!m_wnd)
        return;
    // Empty text hides the list unless forced. The Down key forces it, which lets a user open the
    // list in an empty field.
    if (!force && text.isEmpty()) {
        m_wnd->Hide();
        return;
    }
    // A hidden list is refreshed even for unchanged text, since a window move or a draw may have
    // hidden it in the meantime.
    if (field != m_field || text != m_text || !m_wnd->isVisible()) {
        m_field = field;
        m_text = text;
        m_wnd->Refresh(field, text);
    }
}

void CFFL_AutoComplete::UpdateFrom(const QString& field, CPWL_Edit* edit, bool force)
{
    if (!m_wnd || !edit)
        return;
    // An entry matches only a shorter text. Each word of an edit is at least one character of
    // its text, so an edit of as many words as the longest entry has characters matches none:
    // its text (which may be long) is not read.
    qsizetype longest = 0;
    if (const std::vector<ATCTDS_VALUE>* entries = m_store ? m_store->Entries(field) : nullptr)
        for (const ATCTDS_VALUE& entry : *entries)
            longest = std::max(longest, entry.text.size());
    const int words = edit->GetEdit() ? edit->GetEdit()->GetTotalWords() : 0;
    // If the longest entry has 12 characters, an edit of 12 words stops here and one of 11 goes
    // on. A field without entries gives 0, so any words at all stop here, while an empty edit
    // still reaches Update.
    if (words > 0 && words >= longest) {
        m_field = field;
        m_text.clear();
        m_wnd->clear();
        m_wnd->hide();
        return;
    }
    Update(field, edit->GetText(), force);
}

void CFFL_AutoComplete::Refresh(bool force)
{
    if (!m_edit || !m_widget)
        return;
    QString name;
    m_widget->GetFieldFullName(&name);
    UpdateFrom(name, m_edit, force);
}

void CFFL_AutoComplete::Record(const QString& field, const QString& value)
{
    if (CGW_AutoCompleteDefaultDS* store = openStore())
        store->AddValue(field, value);
}

void CFFL_AutoComplete::Place()
{
    if (!m_wnd || !m_pageView || !m_widget)
        return;
    QWidget* window = m_pageView->GetWindow();
    if (!window)
        return;
    qx::pdfcore::IntRect device;
    m_pageView->PageRectToDevice(m_widget->GetRect(), &device);
    // The device corners may come in either order, so they are sorted first. QRect includes its
    // last pixel, hence the -1: corners 10 and 110 give 10 to 109, a width of 100.
    const QRect client =
        QRect(QPoint(std::min(device.x0, device.x1), std::min(device.y0, device.y1)),
            QPoint(std::max(device.x0, device.x1) - 1, std::max(device.y0, device.y1) - 1));
    const QRect field(window->mapToGlobal(client.topLeft()), client.size());
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Without a screen, a huge size keeps the placement from flipping or shifting the popup.
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1 << 20, 1 << 20);
    const QPoint at = AutoCompletePlacement(field, m_wnd->size(), screenSize);
    // This runs after each draw of the view, so the popup is moved only when its position really
    // changes.
    if (m_wnd->pos() != at)
        m_wnd->move(at);
    const bool outside = client.left() < 0 || client.left() >= window->width() ||
        client.bottom() >= window->height() || client.top() < 0;
    if (outside)
        m_wnd->Hide();
}

void CFFL_AutoComplete::OnSelect(int index, const QString& text)
{
    (void)index;
    if (!m_edit)
        return;
    // The length is read before SetText replaces the text. After typing "Jo" and picking "John
    // Smith", characters 2 to 10 are selected, so further typing replaces just the completed part.
    const int typed = int(m_edit->GetText().size());
    m_edit->SetText(text);
    m_edit->SetSel(typed, int(text.size()));
    // With the full text remembered, an Update carrying it leaves a visible list as it is instead
    // of filtering it down to the pick.
    m_text = text;
}

bool CFFL_AutoComplete::ownsView(IPDE_DocView* view) const
{
    // A null view matches any attached popup. A true result also guarantees that m_wnd is set,
    // which the key handlers rely on.
    return m_wnd && m_pageView && (!view || m_pageView->GetDocView() == view);
}

void CFFL_AutoComplete::OnDocumentDeactivated(IPDE_PEDocument* doc)
{
    (void)doc;
    if (m_wnd)
        m_wnd->Hide();
}

void CFFL_AutoComplete::OnEndDraw(IPDE_DocView* view, QPainter* dc)
{
    (void)dc;
    if (ownsView(view))
        Place();
}

BOOL CFFL_AutoComplete::IsEmpty()
{
    CGW_AutoCompleteDefaultDS* store = openStore();
    // A store that cannot be opened counts as empty.
    return !store || store->IsEmpty() ? 1 : 0;
}

BOOL CFFL_AutoComplete::Clear()
{
    CGW_AutoCompleteDefaultDS* store = openStore();
    if (!store)
        return 0;
    store->Clear();
    store->Save();
    return 1;
}

void CFFL_AutoComplete::SaveStore()
{
    if (m_store)
        m_store->Save();
}

void CFFL_AutoComplete::sendKey(int type, int key)
{
    // sendEvent delivers synchronously and takes no ownership, so the event can live on the stack.
    QKeyEvent event(QEvent::Type(type), key, Qt::NoModifier);
    QApplication::sendEvent(m_wnd.data(), &event);
}

BOOL CFFL_AutoComplete::OnKeyDown(IPDE_DocView* view, unsigned key, unsigned flags)
{
    (void)flags;
    if (!ownsView(view))
        return false;
    QListWidgetItem* selected = m_wnd->currentItem();
    const bool hasSelection = selected && selected->isSelected();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A picked entry uses the key up: the field stays open with the completion selected.
        if (hasSelection && m_wnd->isVisible()) {
            sendKey(QEvent::KeyPress, int(key));
            return true;
        }
        return false;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
        if (m_wnd->isVisible())
            sendKey(QEvent::KeyPress, int(key));
        // The list has had the key, but false is returned, so the key is not reported as used.
        return false;
    case Qt::Key_Down:
        if (m_wnd->isVisible()) {
            // The first Down only selects the top entry; later ones are forwarded and move the
            // selection.
            if (!hasSelection && m_wnd->count() > 0)
                m_wnd->setCurrentRow(0);
            else
                sendKey(QEvent::KeyPress, int(key));
        } else {
            Refresh(true);
        }
        return false;
    case Qt::Key_Delete: {
        if (!hasSelection || !m_wnd->isVisible())
            return false;
        const int index = m_wnd->row(selected);
        // The entry's text is needed here, so the store is updated before the item is deleted.
        // m_field is the name last given to Update or UpdateFrom.
        if (m_store)
            m_store->RemoveValue(m_field, selected->text());
        // takeItem hands ownership to the caller, so the item must be deleted here.
        delete m_wnd->takeItem(index);
        // The entry that moved up into the gap is selected next. Removing row 2 of three leaves no
        // such row, so row 1 is taken.
        if (index < m_wnd->count())
            m_wnd->setCurrentRow(index);
        else if (index > 1)
            m_wnd->setCurrentRow(index - 1);
        if (m_wnd->count() == 0)
            m_wnd->Hide();
        else
            m_wnd->Fit();
        return true;
    }
    default:
        return false;
    }
}

BOOL CFFL_AutoComplete::OnKeyUp(IPDE_DocView* view, unsigned key, unsigned flags)
{
    (void)flags;
    if (!ownsView(view) || !m_wnd->isVisible())
        return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QListWidgetItem* selected = m_wnd->currentItem(); selected && selected->isSelected())
            sendKey(QEvent::KeyPress, int(key));
        return false;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Releases follow their presses to the visible list and, unlike the presses, are reported
        // as used.
        sendKey(QEvent::KeyRelease, int(key));
        return true;
    default:
        return false;
    }
}

CFFL_AutoComplete* GetAutoCompleteService(IPDE_App* app)
{
    // A null app, an absent module and a module of another type all end as null, because
    // dynamic_cast passes null through.
    auto* module = dynamic_cast<CFFL_Module*>(
        app ? app->GetModuleByName(QByteArrayLiteral("FormFiller")) : nullptr);
    return module ? module->GetAutoComplete() : nullptr;
}

#include "fxc_printcore/fxc_window.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_profile.h"

#include "platform/messages.h"
#include "platform/prompts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSpinBox>
#include <QVariant>
#include <QWidget>

namespace qx::fxc {

namespace {

constexpr char kMessagesName[] = "fxcMessages";
using qx::platform::kMsgResultProperty;

std::map<HWND, CFXC_Window*>& windowMap()
{
    static auto& map = *new std::map<HWND, CFXC_Window*>;  // outlives the unload at exit
    return map;
}

CFXC_Window*& beingCreated()
{
    static CFXC_Window* window = nullptr;
    return window;
}

WPARAM command(std::uint32_t code, int id)
{
    return (WPARAM(code & 0xFFFF) << 16) | WPARAM(id & 0xFFFF);
}

// Sends the focus changes of a control as commands.
class FocusForwarder : public QObject {
public:
    FocusForwarder(HWND window, QWidget* control, std::uint32_t in, std::uint32_t out)
        : QObject(control)
        , m_window(window)
        , m_in(in)
        , m_out(out)
    {
        control->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_window && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            auto* control = static_cast<QWidget*>(watched);
            const std::uint32_t code = event->type() == QEvent::FocusIn ? m_in : m_out;
            CFXC_Window::CommonWindowProc(
                m_window, WM_COMMAND, command(code, GetDlgCtrlID(control)), toLParam(control));
        }
        return false;
    }

private:
    template <class T> static LPARAM toLParam(T* p) { return qx::platform::toLParam(p); }
    QPointer<QWidget> m_window;
    std::uint32_t m_in;
    std::uint32_t m_out;
};

}  // namespace

void SetWindowMsgResult(HWND window, std::intptr_t result)
{
    if (window)
        window->setProperty(kMsgResultProperty, qlonglong(result));
}

std::intptr_t GetWindowMsgResult(HWND window)
{
    return window ? std::intptr_t(window->property(kMsgResultProperty).toLongLong()) : 0;
}

// ---- CFXC_Window ----

CFXC_Window::CFXC_Window(HINSTANCE instance, HWND parent, int templateId)
    : m_hParent(parent)
    , m_hInstance(instance)
    , m_templateId(templateId)
{}

CFXC_Window::~CFXC_Window()
{
    if (beingCreated() == this)
        beingCreated() = nullptr;
    for (auto it = windowMap().begin(); it != windowMap().end();) {
        if (it->second == this)
            it = windowMap().erase(it);
        else
            ++it;
    }
    delete m_ownedWindow.data();
}

BOOL CFXC_Window::OnMouseMove(std::uint32_t, int, int)
{
    return 0;  // no mouse handling unless a window overrides it
}
BOOL CFXC_Window::OnLButtonDown(std::uint32_t, int, int)
{
    return 0;  // as above
}
BOOL CFXC_Window::OnLButtonUp(std::uint32_t, int, int)
{
    return 0;  // as above
}
BOOL CFXC_Window::OnRButtonDown(std::uint32_t, int, int)
{
    return 0;  // as above
}
BOOL CFXC_Window::OnRButtonUp(std::uint32_t, int, int)
{
    return 0;  // as above
}

BOOL CFXC_Window::OnEraseBkgnd(void*)
{
    // Qt fills the background with the window colour itself.
    m_brush = m_hWnd ? m_hWnd->palette().color(QPalette::Window) : QColor();
    return 1;
}

BOOL CFXC_Window::OnCtlColor(void*, HWND, QColor& brush)
{
    m_brush = m_hWnd ? m_hWnd->palette().color(QPalette::Window) : QColor(Qt::white);
    brush = m_brush;
    return 1;
}

void CFXC_Window::OnDestroy()
{
    if (m_hWnd)
        windowMap().erase(m_hWnd);
    m_hWnd = nullptr;
    m_hParent = nullptr;
}

BOOL CFXC_Window::OnPaint()
{
    return 1;  // Qt paints the window; nothing of ours to draw
}

BOOL CFXC_Window::OnDrawItem(int, const void*)
{
    return 0;  // owner-drawn controls override it
}

BOOL CFXC_Window::OnVScroll(int, int, HWND)
{
    return 0;  // windows with scroll bars override it
}

BOOL CFXC_Window::OnHScroll(int, int, HWND)
{
    return 0;  // as above
}

BOOL CFXC_Window::OnWindowPosChanging()
{
    return 1;
}

BOOL CFXC_Window::WindowProc(HWND, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result)
{
    switch (msg) {
    case WM_DESTROY:
    case WM_NCDESTROY:
        OnDestroy();
        return 0;
    case qx::platform::WM_PAINT:
        return OnPaint();
    case qx::platform::WM_ERASEBKGND:
        return OnEraseBkgnd(nullptr);
    case WM_DRAWITEM:
        return OnDrawItem(int(w), qx::platform::fromLParam<void>(l));
    case WM_WINDOWPOSCHANGING:
        return OnWindowPosChanging();
    case qx::platform::WM_HSCROLL:
    case qx::platform::WM_VSCROLL: {
        const int code = int(w & 0xFFFF);
        const int position = code == 4 || code == 5 ? int((w >> 16) & 0xFFFF) : 0;
        HWND bar = qx::platform::fromLParam<QWidget>(l);
        return msg == qx::platform::WM_HSCROLL ? OnHScroll(code, position, bar)
                                               : OnVScroll(code, position, bar);
    }
    case 0x0133:  // WM_CTLCOLOREDIT
    case 0x0134:  // WM_CTLCOLORLISTBOX
    case 0x0135:  // WM_CTLCOLORBTN
    case WM_CTLCOLORDLG:
    case 0x0138: {  // WM_CTLCOLORSTATIC
        QColor brush;
        OnCtlColor(nullptr, qx::platform::fromLParam<QWidget>(l), brush);
        result = LRESULT(brush.rgba());
        return 1;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
        const int x = std::int16_t(l & 0xFFFF);
        const int y = std::int16_t((l >> 16) & 0xFFFF);
        const auto keys = std::uint32_t(w);
        switch (msg) {
        case WM_MOUSEMOVE:
            return OnMouseMove(keys, x, y);
        case WM_LBUTTONDOWN:
            return OnLButtonDown(keys, x, y);
        case WM_LBUTTONUP:
            return OnLButtonUp(keys, x, y);
        case WM_RBUTTONDOWN:
            return OnRButtonDown(keys, x, y);
        default:
            return OnRButtonUp(keys, x, y);
        }
    }
    default:
        return 0;
    }
}

HWND CFXC_Window::Create()
{
    if (m_hWnd)
        return m_hWnd;
    auto* dialog = new QDialog(m_hParent);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    SetBeingCreated(this);
    m_ownsWindow = true;
    FirstMessageProc(dialog, WM_INITDIALOG, 0, 0);
    if (m_hWnd != dialog) {
        delete dialog;
        m_ownsWindow = false;
        return nullptr;
    }
    m_ownedWindow = dialog;
    dialog->show();
    return dialog;
}

CFXC_Window* CFXC_Window::FromHandle(HWND window)
{
    const auto it = windowMap().find(window);
    return it == windowMap().end() ? nullptr : it->second;
}

void CFXC_Window::ClearWindowMap()
{
    windowMap().clear();
}

std::size_t CFXC_Window::WindowMapSize()
{
    return windowMap().size();
}

void CFXC_Window::SetBeingCreated(CFXC_Window* window)
{
    beingCreated() = window;
}

LRESULT CFXC_Window::FirstMessageProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l)
{
    CFXC_Window* object = beingCreated();
    if (!window)
        return 0;
    if (!object)
        return 0;  // nothing to attach: the default answer
    windowMap()[window] = object;
    beingCreated() = nullptr;
    object->m_hWnd = window;
    if (!window->findChild<QWidget*>()) {
        if (CFXC_Resources* resources = CFXC_Resources::Of(object->m_hInstance))
            resources->BuildDialog(object->m_templateId, window);
    }
    object->Attach();
    return CommonWindowProc(window, msg, w, l);
}

LRESULT CFXC_Window::CommonWindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l)
{
    auto it = windowMap().find(window);
    if (it == windowMap().end()) {
        windowMap().emplace(window, nullptr);
        return 0;
    }
    CFXC_Window* object = it->second;
    if (!object)
        return 0;
    LRESULT result = 0;
    if (object->WindowProc(window, msg, w, l, result))
        return result;
    return 0;  // what the default procedure answers for the messages of this framework
}

void CFXC_Window::Attach()
{
    // A target for the page messages of the platform message layer.
    if (m_hWnd->findChild<qx::platform::MessageWindow*>(kMessagesName, Qt::FindDirectChildrenOnly))
        return;
    // A window that goes ends its object's hold on it.
    QObject::connect(m_hWnd, &QObject::destroyed, [](QObject* gone) {
        const auto it = windowMap().find(static_cast<QWidget*>(gone));
        if (it == windowMap().end())
            return;
        CFXC_Window* object = it->second;
        windowMap().erase(it);
        if (object)
            object->OnDestroy();
    });
    auto* target = new qx::platform::MessageWindow(m_hWnd);
    target->setObjectName(kMessagesName);
    QPointer<QWidget> window = m_hWnd;
    target->setMessageHandler([window](qx::platform::MessageId msg, qx::platform::WParam w,
                                  qx::platform::LParam l) -> qx::platform::LResult {
        return window ? CommonWindowProc(window, msg, w, l) : 0;
    });
}

LRESULT SendMessageW(HWND window, std::uint32_t msg, WPARAM w, LPARAM l)
{
    if (!window || !CFXC_Window::FromHandle(window))
        return 0;
    auto* target =
        window->findChild<qx::platform::MessageWindow*>(kMessagesName, Qt::FindDirectChildrenOnly);
    return target ? qx::platform::sendMessage(target, msg, w, l) : 0;
}

// ---- CFXC_Dialog ----

CFXC_Dialog::CFXC_Dialog(HINSTANCE instance, HWND parent, int templateId)
    : CFXC_Window(instance, parent, templateId)
{}

CFXC_Dialog::~CFXC_Dialog()
{
    if (m_ownedWindow)
        m_ownedWindow->hide();
}

BOOL CFXC_Dialog::OnInitDialog()
{
    IFXC_CoreModule* core = GetCoreModule();
    IFXC_Language* language = core ? core->GetLanguage() : nullptr;
    return language ? language->LocalizeDialog(m_hWnd, m_templateId) : 0;
}

// The handlers of a dialog answer 0 (not handled) unless a dialog overrides them.
BOOL CFXC_Dialog::OnEditChange(HWND, int)
{
    return 0;
}
BOOL CFXC_Dialog::OnEditUpdate(HWND, int)
{
    return 0;
}
BOOL CFXC_Dialog::OnSelChange(HWND, int)
{
    return 0;
}
BOOL CFXC_Dialog::OnNotify(int, NMHDR*)
{
    return 0;
}
BOOL CFXC_Dialog::Reserved20()
{
    return 0;  // reserved
}
BOOL CFXC_Dialog::OnListItemChanged(int, NMHDR*)
{
    return 0;
}
BOOL CFXC_Dialog::Reserved22()
{
    return 0;  // reserved
}
BOOL CFXC_Dialog::Reserved23()
{
    return 0;  // reserved
}
BOOL CFXC_Dialog::OnClicked(HWND, int)
{
    return 0;
}
BOOL CFXC_Dialog::OnComboEditChange(HWND, int)
{
    return 0;
}
BOOL CFXC_Dialog::OnSetFocus(HWND, int)
{
    return 0;
}
BOOL CFXC_Dialog::OnKillFocus(HWND, int)
{
    return 0;
}
BOOL CFXC_Dialog::OnApply(int, NMHDR*)
{
    return 0;
}
BOOL CFXC_Dialog::Reserved29()
{
    return 0;  // reserved
}
BOOL CFXC_Dialog::Reserved30()
{
    return 0;  // reserved
}

BOOL CFXC_Dialog::WindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result)
{
    if (msg == WM_INITDIALOG) {
        result = OnInitDialog();
        return 1;
    }
    if (msg == WM_COMMAND) {
        const std::uint32_t code = std::uint32_t((w >> 16) & 0xFFFF);
        const int id = int(w & 0xFFFF);
        HWND control = qx::platform::fromLParam<QWidget>(l);
        switch (code) {
        case BN_CLICKED:
            return OnClicked(control, id);
        case 1:
        case 9:
            return OnSelChange(control, id);
        case 3:
        case 6:
        case EN_SETFOCUS:
            return OnSetFocus(control, id);
        case 4:
        case 7:
        case EN_KILLFOCUS:
            return OnKillFocus(control, id);
        case 5:
            return OnComboEditChange(control, id);
        case EN_CHANGE:
            return OnEditChange(control, id);
        case EN_UPDATE:
            return OnEditUpdate(control, id);
        default:
            return CFXC_Window::WindowProc(window, msg, w, l, result);
        }
    }
    if (msg == WM_NOTIFY) {
        auto* header = qx::platform::fromLParam<NMHDR>(l);
        if (!header)
            return CFXC_Window::WindowProc(window, msg, w, l, result);
        const int id = int(header->idFrom);
        switch (header->code) {
        case UDN_DELTAPOS:
            return OnNotify(id, header);
        case PSN_APPLY:
            if (OnApply(id, header)) {
                SetWindowMsgResult(m_hWnd, PSNRET_NOERROR);
                return 1;
            }
            return OnNotify(id, header);
        case LVN_ITEMCHANGED:
            return OnListItemChanged(id, header);
        default:
            return CFXC_Window::WindowProc(window, msg, w, l, result);
        }
    }
    return CFXC_Window::WindowProc(window, msg, w, l, result);
}

void CFXC_Dialog::Attach()
{
    CFXC_Window::Attach();
    HWND window = m_hWnd;
    auto send = [window](std::uint32_t code, QWidget* control) {
        CFXC_Window::CommonWindowProc(window, WM_COMMAND, command(code, GetDlgCtrlID(control)),
            qx::platform::toLParam(control));
    };
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (GetDlgCtrlID(control) == 0 || control->property("fxcConnected").toBool())
            continue;
        control->setProperty("fxcConnected", true);
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QObject::connect(button, &QAbstractButton::clicked, window,
                [send, button] { send(BN_CLICKED, button); });
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            QObject::connect(combo, &QComboBox::currentIndexChanged, window,
                [send, combo] { send(CBN_SELCHANGE, combo); });
            QObject::connect(combo, &QComboBox::editTextChanged, window,
                [send, combo] { send(CBN_EDITCHANGE, combo); });
            new FocusForwarder(window, combo, CBN_SETFOCUS, CBN_KILLFOCUS);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            QObject::connect(edit, &QLineEdit::textChanged, window, [send, edit] {
                send(EN_UPDATE, edit);
                send(EN_CHANGE, edit);
            });
            new FocusForwarder(window, edit, EN_SETFOCUS, EN_KILLFOCUS);
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
            if (auto* box = qobject_cast<QSpinBox*>(spin))
                QObject::connect(
                    box, &QSpinBox::valueChanged, window, [send, box] { send(EN_CHANGE, box); });
            new FocusForwarder(window, spin, EN_SETFOCUS, EN_KILLFOCUS);
        } else if (auto* list = qobject_cast<QListWidget*>(control)) {
            QObject::connect(list, &QListWidget::currentRowChanged, window,
                [send, list] { send(CBN_SELCHANGE, list); });
        }
    }
}

void CFXC_Dialog::SetControlText(int id, const QString& text)
{
    QWidget* control = GetControl(id);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (control && control->metaObject()->indexOfProperty("text") >= 0)
        control->setProperty("text", text);
}

QString CFXC_Dialog::ControlText(int id) const
{
    QWidget* control = GetControl(id);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    return control ? control->property("text").toString() : QString();
}

BOOL CFXC_Dialog::IsChecked(int id) const
{
    auto* button = qobject_cast<QAbstractButton*>(GetControl(id));
    return button && button->isChecked() ? 1 : 0;
}

void CFXC_Dialog::SetChecked(int id, BOOL checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(GetControl(id)))
        button->setChecked(checked != 0);
}

// ---- CFXC_PropertyPage ----

CFXC_PropertyPage::CFXC_PropertyPage(HINSTANCE instance, HWND parent, int templateId)
    : CFXC_Dialog(instance, parent, templateId)
{}

void CFXC_PropertyPage::GetTitle(char16_t* out, int size)
{
    if (!out || size <= 0)
        return;
    out[0] = 0;
    IFXC_CoreModule* core = GetCoreModule();
    if (IFXC_Language* language = core ? core->GetLanguage() : nullptr)
        language->GetDialogText(m_templateId, out, size);
    if (!out[0])
        copyWide(out, std::uint32_t(size), BuiltInTitle());
}

BOOL CFXC_PropertyPage::OnInitDialog()
{
    CFXC_Dialog::OnInitDialog();
    return 1;
}

// ---- Pickers ----

BOOL BrowseForFolder(HWND owner, char16_t* out, int byteCount)
{
    qx::platform::FolderDialogRequest request;
    request.caption = QStringLiteral("Browse for Folder");
    const qx::platform::FolderDialogResult chosen = qx::platform::folderDialog(request, owner);
    if (!chosen.accepted || chosen.folder.isEmpty() || !out || byteCount < 2)
        return 0;
    copyWide(out, std::uint32_t(std::min(byteCount / 2, 260)), chosen.folder);
    return 1;
}

BOOL ChooseFile(bool open, const QString& filter, char16_t* out, const QString& initialName,
    const QString& defaultExtension)
{
    qx::platform::FileDialogRequest request;
    request.filter = qx::platform::qtFilterFromWindows(filter);
    request.filterIndex = 0;
    request.defaultSuffix = defaultExtension;
    if (!open)
        request.fileName = initialName;
    const qx::platform::FileDialogResult chosen =
        open ? qx::platform::openFileDialog(request) : qx::platform::saveFileDialog(request);
    if (!chosen.accepted || chosen.file().isEmpty() || !out)
        return 0;
    copyWide(out, 520, chosen.file());
    return 1;
}

}  // namespace qx::fxc

// The window, dialog and property-page framework of the printer's pages on Qt: a window is a
// QWidget, a control's id its "controlId" property, the controls' Qt signals arrive as the
// dialog's command and notification handlers (OnClicked, OnEditChange, OnSelChange...), and the
// page messages travel through the platform message layer (SendMessageW).
#pragma once

#include "fxc_printcore/fxc_resources.h"

#include "platform/printer_ui_driver.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>

namespace qx::fxc {

using BOOL = int;
using WPARAM = qx::platform::UiWParam;
using LPARAM = qx::platform::UiLParam;
using LRESULT = qx::platform::UiLResult;
using DLGPROC = qx::platform::UiDialogProc;
using NMHDR = qx::platform::UiNotifyHeader;

using qx::platform::PSN_APPLY;
using qx::platform::PSNRET_NOERROR;
using qx::platform::WM_COMMAND;
using qx::platform::WM_DESTROY;
using qx::platform::WM_INITDIALOG;
using qx::platform::WM_NCDESTROY;
using qx::platform::WM_NOTIFY;

// Command notification codes (high word of a WM_COMMAND's wParam).
inline constexpr std::uint32_t BN_CLICKED = 0;
inline constexpr std::uint32_t CBN_SELCHANGE = 1;
inline constexpr std::uint32_t CBN_SETFOCUS = 3;
inline constexpr std::uint32_t CBN_KILLFOCUS = 4;
inline constexpr std::uint32_t CBN_EDITCHANGE = 5;
inline constexpr std::uint32_t EN_SETFOCUS = 0x0100;
inline constexpr std::uint32_t EN_KILLFOCUS = 0x0200;
inline constexpr std::uint32_t EN_CHANGE = 0x0300;
inline constexpr std::uint32_t EN_UPDATE = 0x0400;
inline constexpr std::uint32_t UDN_DELTAPOS = std::uint32_t(-722);
inline constexpr std::uint32_t LVN_ITEMCHANGED = std::uint32_t(-101);
inline constexpr std::uint32_t WM_CTLCOLORDLG = 0x0136;
inline constexpr std::uint32_t WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr std::uint32_t WM_DRAWITEM = 0x002B;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;

// The page messages and page ids.
inline constexpr std::uint32_t WM_PAGE_EMBEDALLFONTS = 2024;
inline constexpr std::uint32_t WM_PAGE_PDFA = 2025;
inline constexpr std::uint32_t WM_PAGE_PAPERSIZE = 2026;
inline constexpr std::uint32_t WM_PAGE_PDFVERSION = 2027;
enum FXC_PageId {
    kAboutPage = 1,
    kFontsPage = 3,
    kLayoutPage = 4,
    kGeneralPage = 5,
    kWatermarksPage = 6,
    kHeadersFootersPage = 7,
    kSecurityPage = 8,
    kDocumentInfoPage = 9,
};

// A window's message result (DWLP_MSGRESULT), read by the property-sheet host.
void SetWindowMsgResult(HWND window, std::intptr_t result);
std::intptr_t GetWindowMsgResult(HWND window);

class CFXC_Window {
public:
    CFXC_Window(HINSTANCE instance, HWND parent, int templateId);
    virtual ~CFXC_Window();
    CFXC_Window(const CFXC_Window&) = delete;
    CFXC_Window& operator=(const CFXC_Window&) = delete;

    virtual BOOL OnMouseMove(std::uint32_t keys, int x, int y);
    virtual BOOL OnLButtonDown(std::uint32_t keys, int x, int y);
    virtual BOOL OnLButtonUp(std::uint32_t keys, int x, int y);
    virtual BOOL OnRButtonDown(std::uint32_t keys, int x, int y);
    virtual BOOL OnRButtonUp(std::uint32_t keys, int x, int y);
    virtual BOOL OnEraseBkgnd(void* dc);
    virtual BOOL OnCtlColor(void* dc, HWND control, QColor& brush);
    virtual void OnDestroy();
    virtual BOOL OnPaint();
    virtual BOOL OnDrawItem(int controlId, const void* drawItem);
    virtual BOOL OnVScroll(int code, int position, HWND scrollBar);
    virtual BOOL OnHScroll(int code, int position, HWND scrollBar);
    virtual BOOL OnWindowPosChanging();
    // Non-zero when the message was handled; `result` is its answer.
    virtual BOOL WindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result);

    // Makes the window from its template as a modeless dialog and sends it WM_INITDIALOG; the
    // window, null when it cannot be made.
    HWND Create();
    HWND GetHWnd() const { return m_hWnd; }
    HWND GetParentWnd() const { return m_hParent; }
    void SetParentWnd(HWND parent) { m_hParent = parent; }
    HINSTANCE GetInstance() const { return m_hInstance; }
    int GetTemplateId() const { return m_templateId; }
    void SetPageHandle(void* handle) { m_pageHandle = handle; }
    void* GetPageHandle() const { return m_pageHandle; }

    // ---- The process-wide window map ----
    // The object of a window, null when none.
    static CFXC_Window* FromHandle(HWND window);
    static void ClearWindowMap();
    static std::size_t WindowMapSize();
    // The procedure of a window's first message: enters the being-created object for the
    // window, builds its template, connects its controls and passes the message on.
    static LRESULT FirstMessageProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l);
    // The common window procedure: 0 for a window without an object.
    static LRESULT CommonWindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l);
    static void SetBeingCreated(CFXC_Window* window);

protected:
    // Connects the window's controls to the message procedure (dialogs).
    virtual void Attach();

    HWND m_hWnd = nullptr;
    HWND m_hParent = nullptr;
    HINSTANCE m_hInstance = nullptr;
    QColor m_brush;
    int m_templateId = 0;
    void* m_pageHandle = nullptr;
    bool m_ownsWindow = false;
    QPointer<QWidget> m_ownedWindow;
};

class CFXC_Dialog : public CFXC_Window {
public:
    CFXC_Dialog(HINSTANCE instance, HWND parent, int templateId);
    ~CFXC_Dialog() override;

    virtual BOOL OnInitDialog();
    virtual BOOL OnEditChange(HWND control, int id);
    virtual BOOL OnEditUpdate(HWND control, int id);
    virtual BOOL OnSelChange(HWND control, int id);
    virtual BOOL OnNotify(int id, NMHDR* header);
    virtual BOOL Reserved20();
    virtual BOOL OnListItemChanged(int id, NMHDR* header);
    virtual BOOL Reserved22();
    virtual BOOL Reserved23();
    virtual BOOL OnClicked(HWND control, int id);
    virtual BOOL OnComboEditChange(HWND control, int id);
    virtual BOOL OnSetFocus(HWND control, int id);
    virtual BOOL OnKillFocus(HWND control, int id);
    virtual BOOL OnApply(int id, NMHDR* header);
    virtual BOOL Reserved29();
    virtual BOOL Reserved30();
    BOOL WindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result) override;

    HWND GetControl(int id) const { return GetDlgItem(m_hWnd, id); }
    void SetControlText(int id, const QString& text);
    QString ControlText(int id) const;
    BOOL IsChecked(int id) const;
    void SetChecked(int id, BOOL checked);

protected:
    void Attach() override;
};

class CFXC_PropertyPage : public CFXC_Dialog {
public:
    CFXC_PropertyPage(HINSTANCE instance, HWND parent, int templateId);
    virtual int GetPageId() = 0;
    // The language service's dialog text of the template, else the page's built-in title.
    virtual void GetTitle(char16_t* out, int size);
    // Stores the class's procedure under the page id and makes the page the class's current one.
    virtual void RegisterPageProc() = 0;
    BOOL OnInitDialog() override;

protected:
    virtual QString BuiltInTitle() const = 0;
};

// A page class with its fixed dialog procedure and its class-wide current page.
template <class Page> class CFXC_PropertyPageOf : public CFXC_PropertyPage {
public:
    using CFXC_PropertyPage::CFXC_PropertyPage;
    ~CFXC_PropertyPageOf() override
    {
        if (s_current == this)
            s_current = nullptr;
    }
    void RegisterPageProc() override;
    static std::intptr_t PageProc(void* window, std::uint32_t msg, WPARAM w, LPARAM l)
    {
        HWND hwnd = static_cast<HWND>(window);
        if (FromHandle(hwnd))
            return std::intptr_t(CommonWindowProc(hwnd, msg, w, l));
        if (s_current) {
            s_current->SetParentWnd(ParentOf(hwnd));
            SetBeingCreated(s_current);
        }
        return std::intptr_t(FirstMessageProc(hwnd, msg, w, l));
    }

private:
    static HWND ParentOf(HWND window);
    static inline CFXC_PropertyPageOf* s_current = nullptr;
};

// Sends a message to a window through the platform message layer; 0 for a window without an
// object.
LRESULT SendMessageW(HWND window, std::uint32_t msg, WPARAM w = 0, LPARAM l = 0);

// The folder picker titled "Browse for Folder" through the prompter: 1 and the folder (cut to
// `count` bytes of UTF-16, terminated) when one was chosen.
BOOL BrowseForFolder(HWND owner, char16_t* out, int byteCount);
// The open or save picker through the prompter: 1 and the file (520 units) when one was chosen.
BOOL ChooseFile(bool open, const QString& filter, char16_t* out, const QString& initialName,
    const QString& defaultExtension);

}  // namespace qx::fxc

#include "fxc_printcore/fxc_window_page.h"

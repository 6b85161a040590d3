// The platform handler of the module "SystemHandle": cursors, pop-up menus, invalidation,
// screen coordinates, the clipboard, thread timers, key states, the local time, and the choice
// of fonts for form fields and edited text.
#pragma once

#include <cstdint>

#include <QByteArray>
#include <QCursor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "host/host_types.h"
#include "host/module.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "platform/messages.h"
#include "viewer/system_time.h"

class IPDE_App;
class QMenu;

using PDE_HMENU = QMenu*;

// Called at each expiry of a platform timer with its identifier and the tick time (ms).
using PDE_TimerCallback = void (*)(qx::platform::TimerId id, std::uint32_t tickTime);

class IPDE_PlatformHandler {
public:
    virtual void SetCursor(int kind) { (void)kind; }
    virtual PDE_HMENU CreatePopupMenu() { return nullptr; }
    virtual BOOL AppendMenuItem(PDE_HMENU menu, int commandId, const QString& text)
    {
        (void)menu;
        (void)commandId;
        (void)text;
        return 0;
    }
    virtual BOOL EnableMenuItem(PDE_HMENU menu, int commandId, BOOL enable)
    {
        (void)menu;
        (void)commandId;
        (void)enable;
        return 0;
    }
    virtual int TrackPopupMenu(PDE_HMENU menu, int x, int y, PDE_HWND owner)
    {
        (void)menu;
        (void)x;
        (void)y;
        (void)owner;
        return 0;
    }
    virtual BOOL DestroyMenu(PDE_HMENU menu)
    {
        (void)menu;
        return 0;
    }
    virtual QByteArray& GetFontFaceForCharset(QByteArray& out, int charset)
    {
        (void)charset;
        return out;
    }
    virtual BOOL FontFaceExists(int charset, const QByteArray& face)
    {
        (void)charset;
        (void)face;
        return 0;
    }
    // Font objects of the core (system fonts, substitute fonts, fonts added to a document).
    virtual qx::pdfcore::Object AddSystemFont(const qx::pdfcore::Document& doc,
        const QByteArray& face, int charset, BOOL bold, BOOL italic)
    {
        (void)doc;
        (void)face;
        (void)charset;
        (void)bold;
        (void)italic;
        return {};
    }
    virtual BOOL LoadSubstituteFont(
        void* font, const QByteArray& name, int ignored, int charset, BOOL bold, BOOL italic)
    {
        (void)font;
        (void)name;
        (void)ignored;
        (void)charset;
        (void)bold;
        (void)italic;
        return 0;
    }
    virtual qx::pdfcore::Object AddFontToDocument(
        const qx::pdfcore::Document& doc, int charset, void* font)
    {
        (void)doc;
        (void)charset;
        (void)font;
        return {};
    }
    virtual qx::pdfcore::Object GetPDFFont(const qx::pdfcore::Document& doc, const QByteArray& name,
        int charset, BOOL bold, BOOL italic)
    {
        (void)doc;
        (void)name;
        (void)charset;
        (void)bold;
        (void)italic;
        return {};
    }
    virtual void InvalidateRect(PDE_HWND window, int left, int top, int right, int bottom)
    {
        (void)window;
        (void)left;
        (void)top;
        (void)right;
        (void)bottom;
    }
    virtual BOOL ClientToScreen(PDE_HWND window, int& x, int& y)
    {
        (void)window;
        (void)x;
        (void)y;
        return 0;
    }
    virtual BOOL MapClientToScreen(PDE_HWND window, int& x, int& y)
    {
        (void)window;
        (void)x;
        (void)y;
        return 0;
    }
    virtual QString GetClipboardText(PDE_HWND window)
    {
        (void)window;
        return {};
    }
    virtual BOOL SetClipboardText(PDE_HWND window, const QString& text)
    {
        (void)window;
        (void)text;
        return 0;
    }
    virtual qx::platform::TimerId SetTimer(int milliseconds, PDE_TimerCallback callback)
    {
        (void)milliseconds;
        (void)callback;
        return 0;
    }
    virtual BOOL KillTimer(qx::platform::TimerId id)
    {
        (void)id;
        return 0;
    }
    virtual BOOL IsShiftKeyDown() { return 0; }
    virtual BOOL IsCtrlKeyDown() { return 0; }
    virtual BOOL IsAltKeyDown() { return 0; }
    virtual BOOL IsInsertKeyOn() { return IsInsertKeyToggled(); }
    // The Insert key's toggle state: typed characters overwrite while it is on.
    virtual BOOL IsInsertKeyToggled() { return 0; }
    // The default face of a charset: 1 with the name, else 0 and the name untouched.
    virtual BOOL GetDefaultFaceForCharset(QByteArray& out, int charset)
    {
        return GetDefaultFontForCharset(out, charset);
    }
    // Always 1: the charset of the one installed font of the face, else 1 (default).
    virtual BOOL GetFaceCharset(const QString& face, int& out)
    {
        (void)face;
        out = 1;
        return 1;
    }
    // Appends the bold and italic suffix of a face name ("-Bold", ",Italic"...).
    virtual void AppendStyleSuffix(QByteArray& name, BOOL bold, BOOL italic)
    {
        (void)name;
        (void)bold;
        (void)italic;
    }
    virtual BOOL IsStandardFontName(const QByteArray& name)
    {
        (void)name;
        return 0;
    }
    virtual BOOL GetDefaultCharset(int& out)
    {
        (void)out;
        return 0;
    }
    virtual BOOL GetDefaultFontForCharset(QByteArray& out, int charset)
    {
        (void)out;
        (void)charset;
        return 0;
    }
    virtual qx::pdfcore::Object GetDefaultFormFont(
        const qx::pdfcore::Document& doc, const qx::pdfcore::Object& field, QByteArray& fontName)
    {
        (void)doc;
        (void)field;
        (void)fontName;
        return {};
    }
    virtual BOOL IsBoldFontName(const QByteArray& name)
    {
        (void)name;
        return 0;
    }
    virtual BOOL IsItalicFontName(const QByteArray& name)
    {
        (void)name;
        return 0;
    }
    virtual BOOL GetBaseFontName(const QByteArray& name, QByteArray& out)
    {
        (void)name;
        (void)out;
        return 0;
    }
    virtual BOOL GetFontCharset(const QByteArray& name, int& out)
    {
        (void)name;
        (void)out;
        return 0;
    }
    virtual BOOL AddFontToAppearance(const qx::pdfcore::Object& annot,
        const qx::pdfcore::Document& doc, const qx::pdfcore::Object& font,
        const QByteArray& resourceName, const QByteArray& appearanceKey)
    {
        (void)annot;
        (void)doc;
        (void)font;
        (void)resourceName;
        (void)appearanceKey;
        return 0;
    }
    virtual void AppendFontStyle(QByteArray& name, BOOL bold, BOOL italic)
    {
        (void)name;
        (void)bold;
        (void)italic;
    }
    virtual ~IPDE_PlatformHandler() = default;
    virtual void GetLocalTime(PDE_SystemTime& out) { out = {}; }
};

class CPDE_SystemHandler : public IPDE_PlatformHandler {
public:
    explicit CPDE_SystemHandler(IPDE_App* app)
        : m_app(app)
    {}
    ~CPDE_SystemHandler() override;

    // On the window that has the mouse (the one grabbing it, else the one under it).
    void SetCursor(int kind) override;
    // Sets `window`'s own cursor; the window set before gets its earlier cursor back.
    void SetCursorFor(PDE_HWND window, int kind);
    // The last window set gets its earlier cursor back.
    void RestoreCursor();
    PDE_HMENU CreatePopupMenu() override;
    BOOL AppendMenuItem(PDE_HMENU menu, int commandId, const QString& text) override;
    BOOL EnableMenuItem(PDE_HMENU menu, int commandId, BOOL enable) override;
    int TrackPopupMenu(PDE_HMENU menu, int x, int y, PDE_HWND owner) override;
    BOOL DestroyMenu(PDE_HMENU menu) override;
    QByteArray& GetFontFaceForCharset(QByteArray& out, int charset) override;
    BOOL FontFaceExists(int charset, const QByteArray& face) override;
    void InvalidateRect(PDE_HWND window, int left, int top, int right, int bottom) override;
    BOOL ClientToScreen(PDE_HWND window, int& x, int& y) override;
    BOOL MapClientToScreen(PDE_HWND window, int& x, int& y) override
    {
        return ClientToScreen(window, x, y);
    }
    QString GetClipboardText(PDE_HWND window) override;
    BOOL SetClipboardText(PDE_HWND window, const QString& text) override;
    qx::platform::TimerId SetTimer(int milliseconds, PDE_TimerCallback callback) override;
    BOOL KillTimer(qx::platform::TimerId id) override;
    BOOL IsShiftKeyDown() override;
    BOOL IsCtrlKeyDown() override;
    BOOL IsAltKeyDown() override;
    BOOL IsInsertKeyToggled() override { return s_insertToggled; }
    // Flipped by each Insert press in a page window.
    static void ToggleInsertKey() { s_insertToggled = !s_insertToggled; }
    BOOL GetFaceCharset(const QString& face, int& out) override;
    void AppendStyleSuffix(QByteArray& name, BOOL bold, BOOL italic) override;
    BOOL IsStandardFontName(const QByteArray& name) override;
    BOOL GetDefaultCharset(int& out) override;
    BOOL GetDefaultFontForCharset(QByteArray& out, int charset) override;
    BOOL IsBoldFontName(const QByteArray& name) override { return name.contains("Bold"); }
    BOOL IsItalicFontName(const QByteArray& name) override
    {
        return name.endsWith("Italic") || name.endsWith("Oblique");
    }
    BOOL GetBaseFontName(const QByteArray& name, QByteArray& out) override;
    BOOL GetFontCharset(const QByteArray& name, int& out) override;
    BOOL AddFontToAppearance(const qx::pdfcore::Object& annot, const qx::pdfcore::Document& doc,
        const qx::pdfcore::Object& font, const QByteArray& resourceName,
        const QByteArray& appearanceKey) override;
    void AppendFontStyle(QByteArray& name, BOOL bold, BOOL italic) override;
    void GetLocalTime(PDE_SystemTime& out) override;

private:
    IPDE_App* m_app;
    QPointer<QWidget> m_cursorWindow;  // the window whose cursor was set last
    bool m_hadOwnCursor = false;       // it had a cursor of its own before
    QCursor m_earlierCursor;
    static inline BOOL s_insertToggled = 0;
};

class CPDE_SysHandleModule : public IPDE_Module {
public:
    ~CPDE_SysHandleModule() override;
    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("SystemHandle"); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override { return 1; }
    void Reserved() override {}

    IPDE_PlatformHandler* GetHandler() const { return m_handler; }

private:
    PDE_HINSTANCE m_instance = nullptr;
    IPDE_App* m_app = nullptr;
    CPDE_SystemHandler* m_handler = nullptr;
};

// The factory of the first row of the host's module table.
IPDE_Module* CreateSysHandleModule(PDE_HINSTANCE instance, IPDE_App* app);

// The platform handler of the loaded "SystemHandle" module, or null.
IPDE_PlatformHandler* GetSystemHandler(IPDE_App* app);

namespace qx::viewer {

// The character set of an ANSI code page.
int charsetFromCodePage(unsigned codePage);

// The name a substitute font is loaded under: the style suffix, then the substitute-name table
// or a fallback suffix. `matched` tells whether a table row matched (a TrueType font otherwise).
QByteArray substituteFontName(
    const QByteArray& name, bool bold, bool italic, bool* matched = nullptr);

}  // namespace qx::viewer

// The link between a page window and the system's input methods. The page window draws no text
// box: an editor editing text in place registers itself as the handler, and the object then
// places the composition at the editor's caret with its font, hands each finished composition
// over as one string and reports input-language changes.
#pragma once

#include "host/host_types.h"

#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QVariant>

#include <cstdint>

class QInputMethodEvent;
class QLocale;
class QWidget;

class IPDE_InputMethodHandler {
public:
    virtual ~IPDE_InputMethodHandler() = default;
    virtual void OnInputLanguageChange(std::uint8_t charset, unsigned codePage)
    {
        (void)charset;
        (void)codePage;
    }
    virtual void OnResultString(const char16_t* text, int length)
    {
        (void)text;
        (void)length;
    }
    virtual void GetCompositionFont(QFont* out) { (void)out; }
    // Client coordinates of the page window.
    virtual void GetCaretPosition(QPoint* out) { (void)out; }
};

class IPDE_InputMethod {
public:
    virtual ~IPDE_InputMethod() = default;
    virtual void SetHandler(IPDE_InputMethodHandler* handler) { (void)handler; }
    virtual void ClearHandler() {}
    virtual void Activate() {}
    // The pen input panel has no counterpart here: nothing happens.
    virtual void ShowPenPanel(BOOL visible) { (void)visible; }
};

class CPDE_InputMethod : public IPDE_InputMethod {
public:
    explicit CPDE_InputMethod(QWidget* window, IPDE_InputMethodHandler* handler = nullptr);
    ~CPDE_InputMethod() override;

    void SetHandler(IPDE_InputMethodHandler* handler) override;
    void ClearHandler() override;
    void Activate() override;

    IPDE_InputMethodHandler* GetHandler() const { return m_handler; }
    // A finished composition goes to the handler in one call; true when it was taken.
    bool OnInputMethodEvent(QInputMethodEvent* event);
    // The answer for the window's inputMethodQuery; invalid when the window answers itself.
    QVariant Query(Qt::InputMethodQuery query) const;
    // The input language changed: its character set and code page become current.
    void OnInputLanguageChange(const QLocale& locale);

    // The character set and code page of an input language.
    static std::uint8_t CharsetOfLocale(const QLocale& locale);
    static unsigned CodePageOfLocale(const QLocale& locale);
    // The process-wide input code page, from the system language at start.
    static unsigned InputCodePage();
    static void SetInputCodePage(unsigned codePage);
    // The object of the focused page window, else the one made last; null without any.
    static CPDE_InputMethod* Active();

private:
    QPointer<QWidget> m_window;
    IPDE_InputMethodHandler* m_handler = nullptr;
    std::uint8_t m_charset = 0;
};

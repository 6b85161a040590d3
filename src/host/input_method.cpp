/*
 * Connects the input-method events of a page window to the editor registered as its handler.
 * Committed text goes from the Qt event to the handler, and the handler's caret and font go back
 * as answers to Qt's queries. The input code page is one value for the whole process, worked out
 * from the system locale on first use. Objects enter a shared list when constructed and leave it
 * when destroyed, and the application finds the one to use by searching that list for the focused
 * widget.
 */
#include "host/input_method.h"

#include "host/app_impl.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLocale>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// A Windows character set number with the code page that belongs to it; the two are kept together
// so that both come from one decision.
struct Language {
    std::uint8_t charset;
    unsigned codePage;
};

constexpr Language kWestern {0, 1252};

Language languageOf(const QLocale& locale)
{
    // Chinese is the one language that needs more than its name: a traditional script or the
    // territory Taiwan, Hong Kong or Macau selects 136 and 950, anything else 134 and 936.
    switch (locale.language()) {
    case QLocale::Chinese: {
        const QLocale::Territory t = locale.territory();
        const bool traditional = locale.script() == QLocale::TraditionalChineseScript ||
            t == QLocale::Taiwan || t == QLocale::HongKong || t == QLocale::Macau;
        return traditional ? Language {136, 950} : Language {134, 936};
    }
    case QLocale::Japanese:
        return {128, 932};
    case QLocale::Korean:
        return {129, 949};
    case QLocale::Thai:
        return {222, 874};
    case QLocale::Vietnamese:
        return {163, 1258};
    case QLocale::Greek:
        return {161, 1253};
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return {162, 1254};
    case QLocale::Hebrew:
        return {177, 1255};
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return {178, 1256};
    case QLocale::Lithuanian:
    case QLocale::Latvian:
    case QLocale::Estonian:
        return {186, 1257};
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Serbian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
        return {204, 1251};
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
        return {238, 1250};
    default:
        return kWestern;
    }
}

// Empty until the first read or write, which lets InputCodePage tell "not yet known" from a real
// value.
std::optional<unsigned>& inputCodePage()
{
    static std::optional<unsigned> codePage;
    return codePage;
}

// In construction order, so the last entry is the newest object. The pointers are not owned.
std::vector<CPDE_InputMethod*>& liveObjects()
{
    static std::vector<CPDE_InputMethod*> objects;
    return objects;
}

// Reverses languageOf by trying one language for each code page: 1251 is reached through Russian
// and gives 204. An unknown code page gets the western character set.
std::uint8_t charsetOfCodePage(unsigned codePage)
{
    for (QLocale::Language language :
        {QLocale::English, QLocale::Chinese, QLocale::Japanese, QLocale::Korean, QLocale::Thai,
            QLocale::Vietnamese, QLocale::Greek, QLocale::Turkish, QLocale::Hebrew, QLocale::Arabic,
            QLocale::Lithuanian, QLocale::Russian, QLocale::Polish}) {
        const Language l = languageOf(QLocale(language));
        if (l.codePage == codePage)
            return l.charset;
    }
    // A plain Chinese locale resolves to the simplified pair, so the loop does not meet 950 and it
    // is answered here.
    return codePage == 950 ? 136 : kWestern.charset;
}

}  // namespace

std::uint8_t CPDE_InputMethod::CharsetOfLocale(const QLocale& locale)
{
    return languageOf(locale).charset;
}

unsigned CPDE_InputMethod::CodePageOfLocale(const QLocale& locale)
{
    return languageOf(locale).codePage;
}

unsigned CPDE_InputMethod::InputCodePage()
{
    if (!inputCodePage())
        inputCodePage() = CodePageOfLocale(QLocale::system());
    return *inputCodePage();
}

void CPDE_InputMethod::SetInputCodePage(unsigned codePage)
{
    inputCodePage() = codePage;
}

CPDE_InputMethod* CPDE_InputMethod::Active()
{
    // The focused widget may be the page window itself or an editor nested inside it, hence the
    // ancestor test. A window already destroyed reads as null through QPointer and is passed over.
    const std::vector<CPDE_InputMethod*>& objects = liveObjects();
    if (QWidget* focused = QApplication::focusWidget())
        for (CPDE_InputMethod* object : objects)
            if (object->m_window &&
                (object->m_window == focused || object->m_window->isAncestorOf(focused)))
                return object;
    return objects.empty() ? nullptr : objects.back();
}

CPDE_InputMethod::CPDE_InputMethod(QWidget* window, IPDE_InputMethodHandler* handler)
    : m_window(window)
    , m_handler(handler)
    , m_charset(charsetOfCodePage(InputCodePage()))
{
    liveObjects().push_back(this);
}

CPDE_InputMethod::~CPDE_InputMethod()
{
    m_handler = nullptr;
    // Leaving the list here keeps Active from returning a dangling pointer.
    std::vector<CPDE_InputMethod*>& objects = liveObjects();
    objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
}

void CPDE_InputMethod::SetHandler(IPDE_InputMethodHandler* handler)
{
    m_handler = handler;
    if (m_window) {
        // Qt sends input-method events to a widget only while this attribute is set, so it follows
        // the presence of a handler.
        m_window->setAttribute(Qt::WA_InputMethodEnabled, handler != nullptr);
        // A focused window has already been asked for its state; the update makes Qt ask again and
        // see the new handler's caret and font.
        if (m_window->hasFocus())
            QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
    }
}

void CPDE_InputMethod::ClearHandler()
{
    SetHandler(nullptr);
}

void CPDE_InputMethod::Activate()
{
    if (m_handler)
        m_handler->OnInputLanguageChange(m_charset, InputCodePage());
}

bool CPDE_InputMethod::OnInputMethodEvent(QInputMethodEvent* event)
{
    if (!event || !m_handler || !m_window)
        return false;
    const QString text = event->commitString();
    // Events that carry only unfinished composition text have no commit string; they are left to
    // the caller.
    if (text.isEmpty())
        return false;
    // The pointer refers to the local string, so a handler that wants the text later must copy it.
    m_handler->OnResultString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()));
    event->accept();
    return true;
}

QVariant CPDE_InputMethod::Query(Qt::InputMethodQuery query) const
{
    if (!m_handler)
        return {};
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        QPoint caret;
        // The point starts at (0, 0), which is the answer if the handler leaves it untouched.
        m_handler->GetCaretPosition(&caret);
        return QRect(caret, QSize(1, 1));
    }
    case Qt::ImFont: {
        QFont font;
        m_handler->GetCompositionFont(&font);
        return font;
    }
    default:
        return {};
    }
}

void CPDE_InputMethod::OnInputLanguageChange(const QLocale& locale)
{
    m_charset = CharsetOfLocale(locale);
    // Stored before the handler is told, because the call below reads the code page back through
    // InputCodePage.
    SetInputCodePage(CodePageOfLocale(locale));
    if (m_handler)
        m_handler->OnInputLanguageChange(m_charset, InputCodePage());
}

IPDE_InputMethod* CPE_AppImpl::GetActiveInputMethod()
{
    return CPDE_InputMethod::Active();
}

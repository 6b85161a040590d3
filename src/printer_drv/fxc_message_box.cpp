/*
 * Shows a message box through the status channel, on a short-lived thread that the caller waits
 * for. The caption comes from the language strings in every case.
 */
#include "printer_drv/fxc_message_box.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_language.h"
#include "platform/strings.h"
#include "printer_drv/fxc_status_channel.h"

#include <thread>

namespace qx::fxc {

namespace {

QString captionOf(IFXC_Language* language)
{
    char16_t buffer[260] = {};
    // The built-in caption serves when there is no language, the string cannot be loaded, or it is
    // empty.
    return language && language->LoadString(kMessageCaptionId, buffer, 260) && buffer[0]
        ? QString::fromUtf16(buffer)
        : QStringLiteral("BrevikPDF Creator");
}

}  // namespace

int ShowMessageBoxOnThread(void* owner, const QString& text, const QString& caption, unsigned style)
{
    (void)owner;
    (void)caption;
    IFXC_CoreModule* core = GetCoreModule();
    IFXC_Language* language = core ? core->GetLanguage() : nullptr;
    if (!language)
        return -1;
    const QString title = captionOf(language);
    int result = -1;
    std::thread box([&] {
        // The thread writes `result` by reference; the join before it is read makes a lock
        // unnecessary.
        CFXC_StatusChannel channel;
        result = channel.MessageBox(title, text, style);
    });
    box.join();
    // An answer of 0 or less becomes 1, the value of IDOK.
    return result > 0 ? result : 1;
}

QString MessageBoxCaption()
{
    IFXC_CoreModule* core = GetCoreModule();
    return captionOf(core ? core->GetLanguage() : nullptr);
}

int ShowMessageBoxOnThreadA(
    void* owner, const std::string& text, const std::string& caption, unsigned style)
{
    return ShowMessageBoxOnThread(
        owner, qx::platform::toWide(text), qx::platform::toWide(caption), style);
}

}  // namespace qx::fxc

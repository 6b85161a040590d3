#include "printer_drv/fxc_message_box.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_language.h"
#include "platform/strings.h"
#include "printer_drv/fxc_status_channel.h"

#include <thread>

namespace qx::fxc {

int ShowMessageBoxOnThread(void* owner, const QString& text, const QString& caption, unsigned style)
{
    (void)owner;
    (void)caption;
    IFXC_CoreModule* core = GetCoreModule();
    IFXC_Language* language = core ? core->GetLanguage() : nullptr;
    if (!language)
        return -1;
    char16_t buffer[260] = {};
    const QString title = language->LoadString(kMessageCaptionId, buffer, 260) && buffer[0]
        ? QString::fromUtf16(buffer)
        : QStringLiteral("BrevikPDF Creator");
    int result = -1;
    std::thread box([&] {
        CFXC_StatusChannel channel;
        result = channel.MessageBox(title, text, style);
    });
    box.join();
    return result > 0 ? result : 1;
}

int ShowMessageBoxOnThreadA(
    void* owner, const std::string& text, const std::string& caption, unsigned style)
{
    return ShowMessageBoxOnThread(
        owner, qx::platform::toWide(text), qx::platform::toWide(caption), style);
}

}  // namespace qx::fxc

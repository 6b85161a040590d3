// Addresses of links, URI actions and mailto: any text is classified and made openable or
// refused with its message; nothing is opened (the opener only records).
#include "fuzz_common.h"
#include "platform/web_address.h"

#include <QUrl>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    qx::platform::setUrlOpener([](const QUrl&) { return true; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const QString address = QString::fromUtf8(qx::fuzz::bytesOf(data, size));
    (void)qx::platform::isUrl(address);
    (void)qx::platform::addressForDisplay(address);
    (void)qx::platform::localPdfOfUrl(address);
    const QUrl url = qx::platform::openableUrl(address);
    if (url.isValid())
        qx::platform::openUrl(url);
    else
        (void)qx::platform::refusedAddressMessage(address);
    return 0;
}

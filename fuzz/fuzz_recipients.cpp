// Certificate security: the enveloped-data messages of a document's recipients (/Recipients)
// are opened with the user's key; any bytes open for nobody or give the content, without harm.
#include "fuzz_common.h"
#include "platform/cert_keys.h"
#include "security/protect/protect_recipients.h"

namespace {
std::vector<CPDE_ProtectorUserKey>* g_keys = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    g_keys = new std::vector<CPDE_ProtectorUserKey>;
    CPDE_ProtectorUserKey user;
    user.key = qx::platform::PrivateKey::generateRsa(1024);
    qx::platform::SelfSignedRequest request;
    request.subject = {{"CN", "Fuzz"}};
    user.certificate = qx::platform::createSelfSigned(user.key, request);
    g_keys->push_back(user);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    (void)OpenEnvelope(qx::fuzz::bytesOf(data, size), *g_keys);
    return 0;
}

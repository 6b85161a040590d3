// Certificate security: the enveloped-data messages of a document's recipients (/Recipients)
// are opened with the user's key; any bytes open for nobody or give the content, without harm.
#include "fuzz_common.h"
#include "platform/cert_keys.h"
#include "platform/cert_store.h"
#include "security/protect/protect_recipients.h"

#include <QFile>

namespace {
std::vector<CPDE_ProtectorUserKey>* g_keys = nullptr;
}

// The user's key: the fuzz tree's fixed recipient (recipient-key.p8, recipient-cert.der, which
// the seeds of make_seeds.py are encrypted to), else a new one (every input opens for nobody).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    g_keys = new std::vector<CPDE_ProtectorUserKey>;
    CPDE_ProtectorUserKey user;
    QFile key(QStringLiteral(QX_FUZZ_DIR "/recipient-key.p8"));
    QFile cert(QStringLiteral(QX_FUZZ_DIR "/recipient-cert.der"));
    if (key.open(QIODevice::ReadOnly) && cert.open(QIODevice::ReadOnly)) {
        user.key = qx::platform::PrivateKey::fromPkcs8(key.readAll());
        user.certificate = qx::platform::Certificate::fromDer(cert.readAll());
    }
    if (user.key.isNull() || user.certificate.isNull()) {
        user.key = qx::platform::PrivateKey::generateRsa(1024);
        qx::platform::SelfSignedRequest request;
        request.subject = {{"CN", "Fuzz"}};
        user.certificate = qx::platform::createSelfSigned(user.key, request);
    }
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

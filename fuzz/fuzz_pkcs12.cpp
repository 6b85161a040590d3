// PKCS#12 files and certificates: the digital-ID import reads any file as a PKCS#12 file (with
// the empty and a given password) and any certificate as DER or PEM, and what it reads answers
// its fields. A file asking for more key derivation rounds than the cap is refused unread.
#include "fuzz_common.h"
#include "platform/cert_keys.h"
#include "platform/cert_store.h"

using namespace qx::platform;

namespace {

void readCertificate(const Certificate& cert)
{
    if (cert.isNull())
        return;
    (void)cert.subjectEntries();
    (void)cert.issuerEntries();
    (void)cert.simpleName();
    (void)cert.issuerSimpleName();
    (void)cert.notBefore();
    (void)cert.notAfter();
    (void)cert.keyUsageCritical();
    (void)cert.signatureAlgorithm();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = qx::fuzz::bytesOf(data, size);
    const long rounds = pkcs12Iterations(bytes);
    for (const QString& password : {QString(), QStringLiteral("fuzz")}) {
        const int verdict = verifyPkcs12(bytes, password);
        if (verdict == 1 && (rounds < 0 || rounds > kMaxPkcs12Iterations))
            __builtin_trap();
        if (verdict != 1)
            continue;
        if (const auto contents = importPkcs12(bytes, password)) {
            readCertificate(contents->certificate);
            for (const Certificate& c : contents->other)
                readCertificate(c);
        }
    }
    readCertificate(Certificate::fromDer(bytes));
    readCertificate(Certificate::fromPem(bytes));
    return 0;
}

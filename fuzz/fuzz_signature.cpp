// Signature CMS in a signature's /Contents: any bytes are verified against signed data without
// harm; the verdict is reported, never trusted by chance.
#include "fuzz_common.h"
#include "security/signature/signature_handler.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    static const std::uint8_t signedPart[] = "%PDF-1.7 signed bytes";
    const std::uint8_t* ranges[] = {signedPart};
    const int lengths[] = {int(sizeof signedPart - 1)};
    CSG_AdobePPKLiteHandler handler;
    CSG_PKIVerifyResult* raw = nullptr;
    handler.Verify(data, int(size), 1, ranges, lengths, &raw);
    std::unique_ptr<CSG_PKIVerifyResult> result(raw);
    return 0;
}

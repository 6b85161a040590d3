// The binding of the libcrypto trampolines (crypto_library.S): a slot is bound on its
// function's first call, from any thread; two threads binding one slot store the same address.

#include "platform/lazy_library.h"

#include <cstdio>
#include <cstdlib>

#ifndef QX_CRYPTO_SONAME
#define QX_CRYPTO_SONAME "libcrypto.so.3"
#endif

// `slot` holds the address its trampoline jumps to and then the function's name.
extern "C" __attribute__((visibility("hidden"))) void* qx_crypto_bind(void** slot)
{
    const char* name = static_cast<const char*>(slot[1]);
    void* function = qx::platform::lazySymbol(QX_CRYPTO_SONAME, name);
    if (!function) {
        // The library is part of the installation: without it nothing can be signed, encrypted
        // or checked, and the call cannot be answered.
        std::fprintf(stderr,
            "QuorixPDF: the OpenSSL library (%s) or its function %s could not be "
            "loaded.\n",
            QX_CRYPTO_SONAME, name);
        std::abort();
    }
    __atomic_store_n(slot, function, __ATOMIC_RELEASE);
    return function;
}

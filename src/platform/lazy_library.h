#pragma once

// Shared libraries that the process loads on their first call rather than at start: a library
// that pulls in many others (a TLS stack, Kerberos) costs every start several milliseconds of
// mapping and relocation, also when it is never called.

namespace qx::platform {

// The function `name` of the library `soname`, loaded the first time it is asked for; null when
// the library or the function is missing.
void* lazySymbol(const char* soname, const char* name);

}  // namespace qx::platform

// Defines `name`, declared by the library's own header (its parameters are checked against that
// declaration: a mismatch is an ambiguous overload), as a call of the library's function, looked
// up once. `failed` is what the call returns when the library cannot be loaded.
#define QX_LAZY_FORWARD(soname, ret, name, params, args, failed)                                   \
    ret name params                                                                                \
    {                                                                                              \
        static const auto real =                                                                   \
            reinterpret_cast<decltype(&name)>(::qx::platform::lazySymbol(soname, #name));          \
        if (!real)                                                                                 \
            return failed;                                                                         \
        return real args;                                                                          \
    }

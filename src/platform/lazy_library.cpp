#include "platform/lazy_library.h"

#include <dlfcn.h>

namespace qx::platform {

void* lazySymbol(const char* soname, const char* name)
{
    // Loading an already loaded library only counts it again; it is never unloaded.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    return library ? dlsym(library, name) : nullptr;
}

}  // namespace qx::platform

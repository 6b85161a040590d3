// A document event handler that refuses every close, as a Cancel at the save question does.
#pragma once

#include "host/handlers.h"

#include <cstdint>

namespace qx::test {

class RefuseClose : public IReader_DocEventHandler {
public:
    BOOL OnQueryCloseDocument(IPDE_PEDocument*, std::intptr_t argument) override
    {
        *reinterpret_cast<int*>(argument) = 1;
        return 1;
    }
};

}  // namespace qx::test

// IPDE_DocView lives on the facade floor; this name stays for the code that includes it here.
#pragma once

#include "host/doc_view.h"

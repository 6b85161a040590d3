// IReader_UIMgr lives on the facade floor; this name stays for the code that includes it here.
#pragma once

#include "host/ui_manager.h"

// The UI manager's small types live on the facade floor; this name stays for the code that
// includes them here.
#pragma once

#include "host/ui_types.h"

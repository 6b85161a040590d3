// The "Select Text" module: the document facades' text selection engines, the tool that drives
// them with the page window's mouse and keys, and the selection handler "Text" that copies,
// selects all and deselects.
#pragma once

#include "host/module.h"

class IPDE_App;

// The module factory of the module table (row "Select Text").
IPDE_Module* CreateTextSelModule(PDE_HINSTANCE instance, IPDE_App* app);

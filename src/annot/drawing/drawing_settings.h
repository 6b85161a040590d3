// The drawing module's settings as its tools read them, without the module's class.
#pragma once

class IPDE_App;

// The value of the loaded drawing module's "Keep Tool Selected" setting; -1 without the
// module.
int DrawingKeepToolSelected(IPDE_App* app);

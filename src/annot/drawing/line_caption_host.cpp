// Kept apart: the platform handler's header and the annotation dates name the same time type.
#include "annot/drawing/line_handler.h"

#include "viewer/platform_handler.h"

void SetCaptionEditSystemHandler(PWL_CREATEPARAM& cp, IPDE_App* app)
{
    cp.pSystemHandler = GetSystemHandler(app);
}

// The caption edit's system handler, kept out of the handler's heavier includes.
#include "annot/drawing/line_handler.h"

#include "viewer/platform_handler.h"

void SetCaptionEditSystemHandler(PWL_CREATEPARAM& cp, IPDE_App* app)
{
    cp.pSystemHandler = GetSystemHandler(app);
}

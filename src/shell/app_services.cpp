// The application object's services to the shell code below it (shell_services.h).
#include "shell/app.h"
#include "shell/shell_services.h"

namespace qx::shell {

CPE_UIMgrImpl* AppUIMgr()
{
    CPE_App* app = CPE_App::Get();
    return app ? app->UIMgr() : nullptr;
}

CPE_RecentFileList* AppRecentFileList()
{
    CPE_App* app = CPE_App::Get();
    return app ? app->GetRecentFileList() : nullptr;
}

}  // namespace qx::shell

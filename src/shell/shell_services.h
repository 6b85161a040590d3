// What the shell's pages and dialogs use of the application object (CPE_App, app.h), which sits
// above them; defined with it (app_services.cpp).
#pragma once

class CPE_RecentFileList;
class CPE_UIMgrImpl;

namespace qx::shell {

// The application's UI manager, null without an application object or before it has one.
CPE_UIMgrImpl* AppUIMgr();
// The application's recent-file list, null without an application object or before it has one.
CPE_RecentFileList* AppRecentFileList();

}  // namespace qx::shell

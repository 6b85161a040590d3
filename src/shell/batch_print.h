// Printing from the frame without the print dialog: the stored print choices of the section
// "printer" and the silent print of one document view.
#pragma once

class CPE_View;
class IReader_PrintMgr;
class IReader_RegistryManager;

namespace qx::shell {

// Applies the stored choices to a job in their fixed order; absent optional values are left.
void ApplyStoredPrintSettings(IReader_PrintMgr* mgr, IReader_RegistryManager* registry);
// Prints the view's document silently with the stored choices, between its print actions.
void PrintViewWithStoredSettings(CPE_View* view);

}  // namespace qx::shell

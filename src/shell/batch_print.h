// Printing from the frame without the print dialog: the silent print of one document view with
// the stored print choices of the section "printer".
#pragma once

class CPE_View;

namespace qx::shell {

// Prints the view's document silently with the stored choices, between its print actions.
void PrintViewWithStoredSettings(CPE_View* view);

}  // namespace qx::shell

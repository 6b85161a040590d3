// Notifications of the shell's windows that the program's test hook listens to.
#pragma once

#include <functional>

class QWidget;

namespace qx::shell {

// Called by a document view once its first page has been drawn completely.
void NotifyFirstPageRendered(QWidget* view);
// Installs the listener (one at a time); returns the previous one.
std::function<void(QWidget*)> SetFirstPageRenderedListener(std::function<void(QWidget*)> listener);

}  // namespace qx::shell

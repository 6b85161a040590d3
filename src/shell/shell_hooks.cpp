/*
 * Holds the one first-page listener in a function-local static, which is constructed on first use,
 * so it can be installed even during static initialisation.
 */
#include "shell/shell_hooks.h"

#include <utility>

namespace qx::shell {

namespace {
std::function<void(QWidget*)>& listener()
{
    static std::function<void(QWidget*)> slot;
    return slot;
}
}  // namespace

void NotifyFirstPageRendered(QWidget* view)
{
    if (listener())
        listener()(view);
}

std::function<void(QWidget*)> SetFirstPageRenderedListener(std::function<void(QWidget*)> l)
{
    return std::exchange(listener(), std::move(l));
}

}  // namespace qx::shell

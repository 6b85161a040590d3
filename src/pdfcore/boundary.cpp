#include "pdfcore/boundary.h"

namespace qx::pdfcore {

namespace {
thread_local QString t_lastError;
}

QString lastBoundaryError()
{
    return t_lastError;
}

void clearBoundaryError()
{
    t_lastError.clear();
}

namespace detail {
void noteBoundaryError(const QString& message)
{
    t_lastError = message;
}
}  // namespace detail

}  // namespace qx::pdfcore

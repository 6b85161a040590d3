// The one rule where the program meets the PDF core: a core call that can throw runs through
// `coreCall`, which turns the core's error into the caller's fallback answer and keeps its
// message, so that no core error travels on into the caller's caller or Qt's event loop.
#pragma once

#include "pdfcore/context.h"

#include <QString>

#include <exception>
#include <new>
#include <utility>

namespace qx::pdfcore {

// The message of the last core error caught at the boundary on this thread; empty when none.
QString lastBoundaryError();
// Forgets it.
void clearBoundaryError();

namespace detail {
void noteBoundaryError(const QString& message);
}

// `f()`, or `fallback` when the core raised an error (any std::exception, memory included).
template <class R, class F> R coreCall(R fallback, F&& f) noexcept
{
    try {
        return std::forward<F>(f)();
    } catch (const PdfError& e) {
        detail::noteBoundaryError(e.message());
    } catch (const std::exception& e) {
        detail::noteBoundaryError(QString::fromUtf8(e.what()));
    } catch (...) {
        detail::noteBoundaryError(QStringLiteral("unknown error"));
    }
    return fallback;
}

// Runs `f()`; true when it ended without a core error.
template <class F> bool coreRun(F&& f) noexcept
{
    return coreCall(false, [&] {
        std::forward<F>(f)();
        return true;
    });
}

}  // namespace qx::pdfcore

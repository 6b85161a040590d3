// Internal to src/pdfcore: MuPDF headers and the guard that turns MuPDF errors into PdfError.
#pragma once

#include <type_traits>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "pdfcore/context.h"

namespace qx::pdfcore::detail {

// Throws the error MuPDF just caught on ctx as PdfError (out-of-memory, abort, or `fallback`).
[[noreturn]] void throwCaught(fz_context* ctx, Status fallback = Status::Failed);

// Runs f(ctx) inside fz_try and rethrows a MuPDF error as PdfError.
// Rules for f: it must not throw C++ exceptions, and no object with a non-trivial destructor
// may be alive in it across a MuPDF call (longjmp skips destructors). Keep it to plain C calls.
template <class F>
auto guarded(F&& f, Status fallback = Status::Failed)
    -> decltype(f(static_cast<fz_context*>(nullptr)))
{
    fz_context* ctx = Context::ctx();
    using R = decltype(f(ctx));
    if constexpr (std::is_void_v<R>) {
        fz_try(ctx)
        {
            f(ctx);
        }
        fz_catch(ctx)
        {
            throwCaught(ctx, fallback);
        }
    } else {
        static_assert(std::is_trivially_destructible_v<R>, "guarded() returns plain values only");
        R result {};
        fz_try(ctx)
        {
            result = f(ctx);
        }
        fz_catch(ctx)
        {
            throwCaught(ctx, fallback);
        }
        return result;
    }
}

// Like guarded(), but reports failure as false instead of throwing.
template <class F> bool tryGuarded(F&& f)
{
    fz_context* ctx = Context::ctx();
    bool ok = true;
    fz_try(ctx)
    {
        f(ctx);
    }
    fz_catch(ctx)
    {
        ok = false;
    }
    return ok;
}

}  // namespace qx::pdfcore::detail

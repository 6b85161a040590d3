// Loading and rendering every page (the first few) at low resolution, progressively, in slices.
#include "fuzz_common.h"
#include "pdfcore/context.h"
#include "pdfcore/render.h"

using namespace qx::pdfcore;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The callback may throw a PdfError: forEachPage catches it and goes on with the next page.
    qx::fuzz::forEachPage(data, size, [](const Document& doc, int i) {
        RenderOptions options;
        options.matrix = pageToDevice(doc, i, 0.25f);
        options.flags = RenderAnnotations | RenderFormFields;
        const IntRect area = renderArea(doc, i, options);
        // The cast makes the product 64-bit, and the check precedes the job: 2000 x 2000 is still
        // drawn, 2001 x 2000 leaves this page only.
        if (static_cast<long long>(area.width()) * area.height() > qx::fuzz::kMaxPixels)
            return;
        RenderJob job(doc, i, options);
        RenderStatus status = RenderStatus::ToBeContinued;
        // The slice cap ends a job that never reports completion.
        for (int slice = 0; slice < 10000 && status == RenderStatus::ToBeContinued; ++slice)
            status = job.continueRendering(1);
    });
    return 0;
}

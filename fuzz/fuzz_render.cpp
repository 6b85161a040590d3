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
    OpenResult r = Document::openMemory(qx::fuzz::bytesOf(data, size));
    if (!r.ok())
        return 0;
    const int pages = qx::fuzz::pagesToVisit(r.document);
    for (int i = 0; i < pages; ++i) {
        try {
            RenderOptions options;
            options.matrix = pageToDevice(r.document, i, 0.25f);
            options.flags = RenderAnnotations | RenderFormFields;
            const IntRect area = renderArea(r.document, i, options);
            if (static_cast<long long>(area.width()) * area.height() > qx::fuzz::kMaxPixels)
                continue;
            RenderJob job(r.document, i, options);
            RenderStatus status = RenderStatus::ToBeContinued;
            for (int slice = 0; slice < 10000 && status == RenderStatus::ToBeContinued; ++slice)
                status = job.continueRendering(1);
        } catch (const PdfError&) {}
    }
    r.document.close();
    return 0;
}

/*
 * Runs an image export over a page range, writing either one file per page or a single TIFF with a
 * frame per page. Each page goes from the progress and cancel check through the rasteriser to the
 * writer, and the outcome is gathered in one ExportReport. The user's answers to the warnings live
 * in the Run object, so they hold for one export and are forgotten afterwards. Page numbers are
 * 1-based here and become indices only at the call to the rasteriser.
 */
#include "export/page_export.h"

#include <QFileInfo>

#include "export/export_settings.h"
#include "export/page_rasterizer.h"
#include "platform/image_writers.h"

namespace qx::exporting {

QString progressText(const ExportJob& job, int page)
{
    // For page 4 of 3 to 6 the default format gives the title followed by "Processing page 4 (page
    // 3 ~ 6)".
    return job.processingFormat.arg(job.progressTitle)
        .arg(page)
        .arg(job.firstPage)
        .arg(job.lastPage);
}

namespace {

class Run {
public:
    Run(const ExportJob& job, ExportUi& ui)
        : job(job)
        , ui(ui)
    {}

    ExportReport exportPages()
    {
        report.ranLoop = true;
        // Cancelling at this first call reports a stop with both page lists empty.
        if (ui.progress(job.progressTitle, 1)) {
            report.stopped = true;
            return report;
        }
        if (job.format == kFormatTiff && job.tiffDestination == 0)
            singleTiff();
        else
            perPage();
        return report;
    }

private:
    const ExportJob& job;
    ExportUi& ui;
    ExportReport report;
    bool memoryWarningOff = false;
    bool sizeWarningOff = false;
    bool overwriteAll = false;
    bool abort = false;

    bool cancelledAt(int n)
    {
        // A single page gets no progress of its own and so cannot be cancelled here; exportPages
        // has already offered that once.
        if (job.firstPage == job.lastPage)
            return false;
        // The current page counts as done: for pages 3 to 6, page 4 shows 2 * 100 / 4 = 50, and
        // the last page always shows 100.
        const int pos = (n - job.firstPage + 1) * 100 / (job.lastPage - job.firstPage + 1);
        return ui.progress(progressText(job, n), pos);
    }

    RasterResult rasterize(int n)
    {
        RasterRequest request;
        request.resolution = job.resolution;
        request.grayscale = job.colorSpace == 1;
        request.screenDpiX = job.screenDpiX;
        request.screenDpiY = job.screenDpiY;
        request.usage = job.usage;
        request.availableMemory = job.availableMemory;
        request.askMemory = [this, n] {
            // Once switched off, the warning answers itself with true, so later pages short of
            // memory are skipped without a question.
            if (memoryWarningOff)
                return true;
            bool dontAsk = false;
            const bool goOn = ui.askMemory(n, dontAsk);
            // "Don't ask again" is remembered only with a positive answer; a refusal must never
            // turn into silent consent.
            if (goOn)
                memoryWarningOff = dontAsk;
            return goOn;
        };
        // Only BMP sets this callback. For the other formats it stays empty and the size question
        // does not arise.
        if (job.format == kFormatBmp)
            request.askLargeBitmap = [this](int mib) {
                if (sizeWarningOff)
                    return true;
                bool dontAsk = false;
                const bool goOn = ui.askLargeBitmap(mib, dontAsk);
                if (goOn)
                    sizeWarningOff = dontAsk;
                return goOn;
            };
        // The rasteriser takes a 0-based index, so page 1 is passed as 0.
        return rasterizePage(job.document, n - 1, request);
    }

    // The overwrite question: true when the file may be written.
    bool mayWrite(const QString& path)
    {
        // The first yes sets overwriteAll, so it covers every later file of this run as well.
        if (overwriteAll || !QFileInfo::exists(path))
            return true;
        const QFileInfo info(path);
        const QString shown = info.completeBaseName() + u'.' + QString(info.suffix()).remove(u'.');
        if (ui.askOverwrite(shown)) {
            overwriteAll = true;
            return true;
        }
        // The flag lets perPage tell a refusal from a failed write, as only the refusal ends the
        // loop.
        abort = true;
        return false;
    }

    bool write(const PageImage& image, const QString& path)
    {
        const FrameAttributes attrs =
            frameAttributes(job.format, job.resolution, job.screenDpiX, job.screenDpiY);
        switch (job.format) {
        case kFormatPng:
            return platform::writePng(image, path, attrs, job.pngInterlace != 0);
        case kFormatJpeg:
            // Quality follows the image actually produced and not job.colorSpace, so a page that
            // comes out gray takes the gray value.
            return platform::writeJpeg(
                image, path, attrs, image.isGray() ? job.jpegQualityGray : job.jpegQualityColor);
        case kFormatTiff:
            // Used when TIFF pages go to separate files: each file holds one frame. The combined
            // file is written by singleTiff.
            return platform::writeTiff({&image}, {attrs}, path);
        case kFormatBmp:
            return platform::writeBmp(image, path, attrs);
        case kFormatJpx:
            return platform::writeJpx(image, path, attrs,
                image.isGray() ? job.jpxRateGray : job.jpxRateColor, job.jpxTileSize);
        default:
            return false;
        }
    }

    void perPage()
    {
        for (int n = job.firstPage; n <= job.lastPage; ++n) {
            if (cancelledAt(n)) {
                report.stopped = true;
                return;
            }
            RasterResult r = rasterize(n);
            // A skipped page is recorded and the loop goes on; any other outcome without an image
            // ends it.
            if (r.outcome == RasterOutcome::SkipPage) {
                report.notWritten.push_back(n);
                continue;
            }
            if (r.outcome != RasterOutcome::Image) {
                // The loop ends here; the pages left are named in the report.
                for (int m = n; m <= job.lastPage; ++m)
                    report.notWritten.push_back(m);
                report.stopped = r.outcome == RasterOutcome::StopExport ||
                    r.outcome == RasterOutcome::SizeDeclined;
                return;
            }
            const QString path =
                job.folder + pageFileName(job.base, n, formatExtension(job.format));
            if (mayWrite(path)) {
                if (write(r.image, path))
                    report.written.push_back(path);
                else
                    report.notWritten.push_back(n);
            }
            // Files written before the refusal stay in place and in the report; neither the
            // refused page nor the later ones are listed as failed.
            if (abort) {
                report.stopped = true;
                return;
            }
        }
    }

    void singleTiff()
    {
        // All images stay in memory until the last page is done, because the file is written in
        // one call. Entry i of attrs belongs to entry i of kept, so both must grow together.
        std::vector<PageImage> kept;
        std::vector<FrameAttributes> attrs;
        for (int n = job.firstPage; n <= job.lastPage; ++n) {
            if (cancelledAt(n)) {
                report.stopped = true;
                return;  // nothing written
            }
            RasterResult r = rasterize(n);
            // An empty page is passed over here, while in perPage it ends the loop.
            if (r.outcome == RasterOutcome::EmptyPage || r.outcome == RasterOutcome::SkipPage) {
                report.notWritten.push_back(n);
                continue;
            }
            // Stopping discards the pages rendered so far: no file is written and no page is
            // listed.
            if (r.outcome == RasterOutcome::StopExport) {
                report.stopped = true;
                return;
            }
            // Other failures end the loop but keep what was rendered. If page 4 of 1 to 10 fails,
            // the file is still written with pages 1 to 3.
            if (r.outcome != RasterOutcome::Image) {
                for (int m = n; m <= job.lastPage; ++m)
                    report.notWritten.push_back(m);
                break;
            }
            kept.push_back(std::move(r.image));
            attrs.push_back(
                frameAttributes(kFormatTiff, job.resolution, job.screenDpiX, job.screenDpiY));
        }
        if (kept.empty())
            return;  // every page skipped: no file
        const QString path = job.folder + job.base + formatExtension(kFormatTiff);
        if (!mayWrite(path)) {
            report.stopped = true;
            return;
        }
        // Pointers are taken only now that kept is complete, since adding to the vector could move
        // its images and leave them dangling.
        std::vector<const PageImage*> images;
        for (const PageImage& image : kept)
            images.push_back(&image);
        if (platform::writeTiff(images, attrs, path))
            report.written.push_back(path);
        else
            for (int n = job.firstPage; n <= job.lastPage; ++n)
                report.notWritten.push_back(n);
    }
};

}  // namespace

ExportReport runPageExport(const ExportJob& job, ExportUi& ui)
{
    // The temporary Run holds references to job and ui, which have to stay alive only for this
    // call; the report is returned by value.
    return Run(job, ui).exportPages();
}

}  // namespace qx::exporting

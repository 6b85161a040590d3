// The graphics driver's job record (`CFXC_Converter`): the output file choice, the file header,
// the page objects, and at the end of the job the page tree, catalog, document information,
// XMP metadata for PDF/A-1b, cross-reference table and trailer. A job whose output cannot be
// made or written fails and leaves no file behind.
#pragma once

#include "platform/ddi/ddi_draw.h"
#include "platform/ddi/ddi_font.h"
#include "printer_drv/fxc_font.h"
#include "printer_drv/fxc_pdf_object.h"
#include "printer_drv/fxc_rect_list.h"
#include "printer_drv/fxc_status_channel.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qx::fxc {

class CFXC_PDevice;

// One image waiting to be written: R, G, B rows of width x 3 bytes (24 bits per pixel) or the
// source's packed palette rows (1, 4 or 8), top row first.
struct FXC_ImageRecord {
    std::uint32_t number = 0;
    std::vector<std::uint8_t> data;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;            // 32: C, M, Y, K bytes
    std::vector<ddi::ULONG> palette;  // 0x00BBGGRR
};
// The image of the source rectangle of a surface (palette sources through the colour
// translation's table, a grey ramp without one); false for an empty rectangle, a source without
// rows or a rectangle outside the source.
bool MakeImageRecord(
    const ddi::SURFOBJ* source, ddi::XLATEOBJ* xlate, const ddi::RECTL& rect, FXC_ImageRecord& out);

// What the printing program hands over in the user's shared block "/QuorixPDF Printer map
// data-<uid>" (HandOverName()).
struct FXC_NamedDest {
    int page = 0;  // 1-based
    int y = 0;     // points from the top
};
struct FXC_Outline {
    std::u16string title;
    std::u16string dest;
    int parent = -1, prev = -1, next = -1, first = -1, last = -1;
};
struct FXC_Link {
    std::u16string target;
    int kind = 0;  // 0 named destination, 2 URI, 3 named action, else launch
    int left = 0, top = 0, right = 0, bottom = 0;
    int page = 0;
};
struct FXC_HandOver {
    std::map<std::u16string, FXC_NamedDest> dests;
    std::vector<FXC_Outline> outlines;
    std::multimap<int, FXC_Link> links;
    int totalPages = 0;
    std::u16string path;
};
// Reads a hand-over block of `size` bytes: every read stays inside the block; a record that
// overruns its part's size is read whole when the block holds it, and reading stops at the
// first record the block does not hold. Destinations and links with a coordinate beyond
// kHandOverCoordinateLimit are left out; the outlines keep the tree reachable from the first
// record through First and Next, each record once (no cycle), renumbered in that order with
// their Parent, Prev, Next, First and Last made to agree. False when the block is shorter than
// its header.
bool ReadHandOver(const unsigned char* block, std::size_t size, FXC_HandOver& out);
inline constexpr int kHandOverCoordinateLimit = 1 << 20;
inline constexpr const char* kHandOverName = "/QuorixPDF Printer map data";
// The block's name for the user `uid` (the job's own user by default): kHandOverName + "-" +
// uid. A block of that name owned by someone else is passed over.
std::string HandOverName(long uid = -1);

class CFXC_Converter {
public:
    CFXC_Converter() = default;
    ~CFXC_Converter();
    CFXC_Converter(const CFXC_Converter&) = delete;
    CFXC_Converter& operator=(const CFXC_Converter&) = delete;

    void TakeSettings(const CFXC_PDevice& device);
    // Empties the lists of a finished job.
    void ResetJob();
    // Claims the printing program's hand-over block (its output path, destinations, outlines
    // and links), else chooses and creates the output file; writes the header and the colour
    // space. A block of another user is passed over, as if there were none. 0 when the file
    // cannot be made or there is no settings core.
    int StartDocument(const char16_t* documentName);
    // Starts the page's content; 0 when the page cannot be begun (the output is gone or a write
    // failed, the page size is not valid, no memory): the job fails, logs why and leaves no
    // file.
    int BeginPage();
    // Writes what is pending (the dirty regions cut out of `surface` with the raster fallback),
    // closes the clip and writes the page; 0 for a job that has failed.
    int FinishPage(ddi::SURFOBJ* surface = nullptr);
    // 1 when the file is complete; 0 (and no file) after any failed write; 0 without a line more
    // for a job that failed already.
    // `stopped` is asked while the file is finished: once it answers true the job ends
    // without its file.
    int EndDocument(const std::function<bool()>& stopped = {});

    // Records the offset and writes one indirect object.
    void WriteObject(std::uint32_t number, const CFXC_Object* value);
    std::uint32_t NewObjectNumber() { return ++m_counter; }

    // The output file choice: the handed-over "FileName" (in the program's private results
    // folder a new file made exclusively, elsewhere an absolute path made or replaced; never
    // through a link), else Folder, else "QuorixPDF" in the user's documents; the first free
    // "Untitled%d.pdf". Empty when no name is free.
    static QString FreeUntitledName(const QString& folder);
    static QString DocumentsOutputFolder();

    // ---- Page content (device pixels, y down, become points on the page) ----
    // Writes, changes or closes the clip; clips never nest.
    void SetClip(ddi::SURFOBJ* surface, ddi::CLIPOBJ* clip, const ddi::RECTL* bounds);
    // 1 when converted: BLACKNESS, WHITENESS, PATCOPY and NOTPATCOPY of a solid brush.
    int FillSolidRect(
        ddi::SURFOBJ* surface, const ddi::RECTL& rect, ddi::BRUSHOBJ* brush, ddi::ROP4 rop4);
    void DrawLine(ddi::SURFOBJ* surface, ddi::LONG x1, ddi::LONG y1, ddi::LONG x2, ddi::LONG y2,
        ddi::BRUSHOBJ* brush, ddi::MIX mix);
    void DrawPath(ddi::SURFOBJ* surface, ddi::PATHOBJ* path, ddi::XFORMOBJ* xform,
        ddi::BRUSHOBJ* stroke, ddi::BRUSHOBJ* fill, const ddi::POINTL* brushOrigin,
        ddi::LINEATTRS* line, ddi::MIX mix, ddi::FLONG options);
    std::string BuildPathText(ddi::PATHOBJ* path, bool deviceTransform) const;
    void SetStrokeColor(FXC_Color color);
    void SetFillColor(FXC_Color color);
    void SetLineWidth(double width);
    void SetDash(const std::string& text);
    // Closes the text state's open text object; nothing when none is open.
    void EndText() { m_text.EndText(m_content); }
    // One text call: the opaque rectangle, then each glyph through the text state.
    void DrawText(ddi::SURFOBJ* surface, ddi::STROBJ* text, ddi::FONTOBJ* font,
        ddi::BRUSHOBJ* foreground, ddi::BRUSHOBJ* opaque, const ddi::RECTL* opaqueRect,
        bool invisible = false);

    // ---- Fonts ----
    std::vector<std::unique_ptr<CFXC_Font>>& Fonts() { return m_fonts; }
    std::uint32_t FontEmbed() const { return m_fontEmbed; }
    bool FontWarnMsg() const { return m_fontWarnMsg != 0; }
    // The printer's "FFaces" value (empty when it has none).
    const std::string& FontFaces() const { return m_fontFaces; }
    void SetFontFaces(std::string value) { m_fontFaces = std::move(value); }
    CFXC_TextState& TextState() { return m_text; }
    // The font numbers the page's content names.
    const std::vector<std::uint32_t>& PageFonts() const { return m_pageFonts; }

    void DrawImage(
        ddi::SURFOBJ* source, ddi::XLATEOBJ* xlate, const ddi::RECTL& dst, const ddi::RECTL& src);
    // False when nothing could be written.
    bool DrawImageParallelogram(ddi::SURFOBJ* source, ddi::XLATEOBJ* xlate,
        const ddi::POINTFIX* points, const ddi::RECTL& src);
    // A type 4 shading; with `cmyk` the vertices' Red, Green, Blue and Alpha are C, M, Y and K,
    // written in DeviceCMYK (as their inks' products under PDF/A-1b).
    void DrawGradient(const ddi::TRIVERTEX* vertices, ddi::ULONG vertexCount, const void* mesh,
        ddi::ULONG meshCount, const ddi::RECTL& bounds, ddi::ULONG mode, bool cmyk = false);
    void DrawJpeg(const void* bytes, std::size_t size, const ddi::RECTL& dst);
    // The JPEG's bytes as an image object; its number, 0 when they are no JPEG.
    std::uint32_t WriteJpegObject(const void* bytes, std::size_t size);
    // With the raster fallback, an image copied as it is (a JPEG's own bytes, a palette
    // image at its own depth, any image at its own size) written at once after the dirty
    // regions so far; false when the source cannot be written so. With MergeImages a small RGB
    // image waits instead, as a pending image, for the next flush: placed as itself in a run of
    // fewer than 500, cut out of the raster surface with its neighbours from the 500th on.
    bool PassImage(ddi::SURFOBJ* surface, ddi::SURFOBJ* source, ddi::XLATEOBJ* xlate,
        const ddi::RECTL& dst, const ddi::RECTL& src);
    // Writes the pending images, then with the raster fallback the dirty regions cut out of
    // the surface (only emptied without a surface).
    void FlushPendingImages(ddi::SURFOBJ* surface);
    void AddDirtyRect(const ddi::RECTL& rect);
    void AddDirtyLine(ddi::LONG x1, ddi::LONG y1, ddi::LONG x2, ddi::LONG y2);
    void WriteImageObject(const FXC_ImageRecord& image);
    void PlaceImage(FXC_ImageRecord& image, const ddi::RECTL& dst, std::string& content);

    // ---- Soft masks ----
    // Starts a luminosity soft mask over `area` (device pixels) whose backdrop is `backdrop`
    // (0x00RRGGBB): the drawing that follows, up to EndSoftMaskDrawing, is the mask's, written
    // as a transparency group. False when the file cannot hold one (PDF/A-1b, PDF before 1.4,
    // a mask within a mask's drawing): nothing changes.
    bool BeginSoftMask(ddi::SURFOBJ* surface, const ddi::RECTL& area, ddi::ULONG backdrop);
    // Ends the mask's drawing; with `whole` the mask is written (an ExtGState with the group as
    // its /SMask) and set for what follows up to EndSoftMask, else its drawing is dropped.
    // True when the mask is set.
    bool EndSoftMaskDrawing(ddi::SURFOBJ* surface, bool whole);
    void EndSoftMask(ddi::SURFOBJ* surface);
    // Leaves the mask out of what follows (the page's look over an area, which holds it
    // already) up to ResumeSoftMask.
    void SuspendSoftMask(ddi::SURFOBJ* surface);
    void ResumeSoftMask(ddi::SURFOBJ* surface);
    // ---- Translucent groups ----
    // Starts a group drawn at opacity `alphaMilli` / 1000: the drawing that follows, up to
    // EndGroup, is the group's, written as a transparency group XObject. False where the file
    // cannot hold one or a mask or group is open: nothing changes.
    bool BeginGroup(ddi::SURFOBJ* surface, ddi::ULONG alphaMilli);
    // Ends the group; with `whole` it is drawn at its opacity, else its drawing is dropped.
    bool EndGroup(ddi::SURFOBJ* surface, bool whole);

    // While a soft mask's drawing runs nothing is drawn on the raster surface.
    bool RasterFallback() const { return m_gdiPunt != 0 && !m_maskDrawing && !m_groupDrawing; }
    // The page's content so far.
    const std::string& Content() const { return m_content; }
    std::size_t PendingImages() const { return m_pending.size(); }
    std::uint32_t LastObjectNumber() const { return m_counter; }

    bool skip = false;
    // The rectangle lists of the page converter.
    CFXC_RectList dirtyRects, clipRects, imageRects;

    const QString& OutputPath() const { return m_outputPath; }
    // The file the running job writes in place of the output (empty: the output itself).
    const QString& WrittenPath() const { return m_writtenPath; }
    bool Failed() const { return m_failed; }
    std::uint64_t FileOffset() const { return m_offset; }
    const std::vector<std::uint64_t>& Offsets() const { return m_offsets; }
    int PageCount() const { return int(m_pages.size()); }
    double PageWidthPoints() const { return m_pageWidthPt; }
    double PageHeightPoints() const { return m_pageHeightPt; }
    // A link rectangle of the hand-over (points from the top left) on the page.
    std::string LinkRect(int left, int top, int right, int bottom) const;

private:
    // Whether the JPEG source can go out as its own bytes.
    bool jpegPassable(const ddi::SURFOBJ* source) const;
    // The job's output. A name in the program's private results folder is made there
    // exclusively and written in place. Any other output is never opened by the job: a link or
    // anything but a regular file at its name is refused (with `exclusive`, any entry), and the
    // job writes apart (openJobFile) until its end, when the whole file replaces the output.
    bool openOutput(const QString& path, bool exclusive);
    // Claims the first "UntitledN.pdf" of `folder` that no entry has and no running job holds:
    // a hidden ".UntitledN.pdf.qx-claim" beside it made exclusively (or left by a job that
    // ended without removing it) and locked for the job's life. The name, empty when none.
    QString claimUntitled(const QString& folder);
    // Gives the claim up (its file goes).
    void releaseClaim();
    // The job's own file in a private folder of its own (mode 0600, made exclusively).
    bool openJobFile();
    // A job written in place whose file is rewritten at its end (stamped, protected) goes on in
    // its own file too; the output path holds an empty file of mode 0600 meanwhile, which gets
    // the output's own mode back just before the result replaces it.
    bool writeApart();
    // The job's private folder goes with everything in it.
    void removeJobFolder();
    void restoreOutputMode();
    bool claimHandOver();
    void writeNamedDestinations(std::uint32_t& namesObject);
    void writeOutlines(std::uint32_t& outlinesObject);
    bool chooseOutput();
    void writeRaw(const std::string& bytes);
    void fail();
    void closeFile();
    // A job that did not make its file: the job log's line, the status window ended and the
    // reason shown through the agent.
    void logFailure(const char* reason);
    // The status text and percentage, when the status window is known and the dialog wanted.
    void postStatus(const QString& text, int percentage);
    QString statusString(int id, const char16_t* builtIn) const;
    // Page content helpers.
    double px(double x) const { return x * m_scale; }
    double py(double y) const { return (m_pageHeightExact - y) * m_scale; }
    void resetCache();
    void resetPageState();
    void mergePendingImages();
    // Places the pending images, or merges a run of them: with `cutOut` (the raster fallback)
    // their areas become dirty regions, else they are drawn on one canvas.
    void writePendingImages(bool cutOut);
    // The rectangle clipped to the page (empty when nothing of it is on the page).
    FXC_Rect onPage(const ddi::RECTL& rect) const;
    void placeNewImage(FXC_ImageRecord& image, double x, double y, double w, double h);

    // Settings snapshot.
    bool m_showDialog = true;
    QString m_folder;
    std::uint32_t m_overwrite = 1;
    std::uint32_t m_useDefFileName = 1;
    std::uint32_t m_openFile = 1;
    std::uint32_t m_imageCompress = 1;
    std::uint32_t m_pdfVersion = 14;
    std::uint32_t m_fontEmbed = 2;
    std::uint32_t m_fontWarnMsg = 1;
    std::uint32_t m_gdiPunt = 1;
    std::uint32_t m_mergeImages = 1;
    bool m_pdfa1b = false;
    std::u16string m_deviceName;
    int m_pageWidthPx = 0;
    int m_pageHeightPx = 0;
    double m_pageWidthExact = 0;  // device pixels, unrounded
    double m_pageHeightExact = 0;
    double m_scale = 72.0 / 300;
    int m_pageWidthPt = 0;
    int m_pageHeightPt = 0;

    // Output.
    int m_fd = -1;
    QString m_outputPath;
    // The file written in place of the output (empty: the output itself) and the output's mode.
    QString m_writtenPath;
    // The private folder of m_writtenPath, made for the job.
    QString m_jobFolder;
    unsigned m_outputMode = 0;
    // The output is a file the job made at the start (the results folder's): the job's to remove.
    bool m_outputMade = false;
    // An output of the program's own choice (no folder chosen): a new file is its user's alone.
    bool m_privateOutput = false;
    // An "UntitledN.pdf" name: another free one is taken when the name was taken meanwhile.
    bool m_untitledOutput = false;
    // The claim of that name (see claimUntitled): its file and its locked descriptor.
    QString m_claimPath;
    int m_claimFd = -1;
    bool m_failed = false;
    std::uint32_t m_counter = 0;
    std::uint64_t m_offset = 0;
    std::vector<std::uint64_t> m_offsets;
    std::uint32_t m_pagesObject = 1;
    std::uint32_t m_colorSpaceObject = 2;
    std::vector<std::uint32_t> m_pages;
    std::string m_content;

    // Page drawing state.
    int m_clipId = 0;
    std::string m_clipText;
    FXC_Color m_strokeColor = 0;
    bool m_strokeSet = false;
    FXC_Color m_fillColor = 0;
    // Set by the page's CMYK colours; shared with the text state.
    FXC_ColorSpaces m_spaces;
    bool m_fillSet = false;
    double m_lineWidth = 0;
    bool m_lineWidthSet = false;
    std::string m_dash;
    std::vector<FXC_ImageRecord> m_pending;
    std::vector<std::uint32_t> m_pageImages;
    std::vector<std::uint32_t> m_pageShadings;
    std::vector<std::uint32_t> m_pageFonts;
    std::vector<std::uint32_t> m_pageStates;  // ExtGState objects
    // A soft mask's drawing runs: the page's content, clip and colour spaces wait here.
    bool m_maskDrawing = false;
    std::string m_maskPage;
    int m_maskPageClipId = 0;
    std::string m_maskPageClipText;
    FXC_ColorSpaces m_maskPageSpaces;
    ddi::ULONG m_maskBackdrop = 0;
    // A translucent group's drawing runs (its opacity in thousandths); the page waits as above.
    bool m_groupDrawing = false;
    ddi::ULONG m_groupAlpha = 1000;
    // Starts and ends the drawing of a mask or group apart from the page's content.
    void beginApart(ddi::SURFOBJ* surface);
    std::string endApart();
    // The soft mask set for the drawing that follows (its ExtGState's number; 0 none), and
    // whether it is left out for a while.
    std::uint32_t m_maskState = 0;
    bool m_maskSuspended = false;
    // Where the content stood after the last mask's closing Q, and that mask: the same mask set
    // again with nothing drawn between continues it.
    std::size_t m_maskClosedAt = 0;
    std::uint32_t m_maskClosedState = 0;
    // Where the drawing under the mask set last begins in the content.
    std::size_t m_maskedFrom = 0;
    // Writes `drawing` as a transparency group XObject of the page's size; its number.
    std::uint32_t writeGroupForm(const std::string& drawing);
    // The same, listed among the page's XObjects.
    std::uint32_t writeGroupObject(const std::string& drawing);
    // The job's objects written once for all their uses: soft masks (ExtGState numbers by group
    // box, backdrop and drawing) and shadings (by colour space, decode and data), with the bytes
    // their keys hold (past a bound, no more are kept).
    std::map<std::string, std::uint32_t> m_maskStates;
    std::map<std::string, std::uint32_t> m_shadingObjects;
    std::size_t m_sharedKeyBytes = 0;
    // The number under `key` in `objects`, 0 when none; `made` is kept there while the bound
    // allows.
    std::uint32_t sharedObject(
        const std::map<std::string, std::uint32_t>& objects, const std::string& key) const;
    void keepShared(
        std::map<std::string, std::uint32_t>& objects, std::string key, std::uint32_t made);
    void forgetShared();
    // The page's resource dictionary as it stands.
    std::string pageResources() const;
    // Closes the page's clip and text before a q or Q of the mask's own.
    void closeClipForMask(ddi::SURFOBJ* surface);

    // Fonts and text.
    std::vector<std::unique_ptr<CFXC_Font>> m_fonts;
    std::string m_fontFaces;
    CFXC_TextState m_text;

    // Hand-over.
    int m_handOverFd = -1;
    bool m_claimed = false;
    FXC_HandOver m_handOver;

    // The status window: the printing program's or the per-user agent's dialog.
    CFXC_StatusChannel m_status;
    QString m_documentName;
};

// The sRGB IEC61966-2.1 profile, version 2.1.
const std::string& SrgbProfile();
// 32 lower-case hexadecimal digits from the random source; empty when it fails.
std::string RandomDocumentId();

}  // namespace qx::fxc

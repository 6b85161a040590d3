// Internal to src/pdfcore: the marked content with /ActualText that content run through a run
// processor lies in. MuPDF's devices are handed no marked content, so the processor's BMC, BDC
// and EMC operators are watched.
#pragma once

#include "pdfcore/document_internal.h"

#include <functional>
#include <string>
#include <vector>

namespace qx::pdfcore::detail {

// While attached, the processor's marked-content operators (of the page and of the forms it
// runs) tell `begin` of each sequence with /ActualText (its text) and `end` of its end, the text
// shown before either handed to the device first (the run processor holds it until ET). Other
// sequences are only passed on. With `keepClips`, text shown in a clipping render mode (4 to 7)
// is never handed over early (each handing adds a clip of its own, which would intersect the
// others): a sequence that begins while such text is pending is only passed on, and one that ends
// so ends without it. Watches of one thread nest; the callbacks run inside MuPDF's error frame
// and may throw only MuPDF errors.
class ActualTextWatch {
public:
    using Begin = std::function<void(fz_context*, const std::u32string& text)>;
    using End = std::function<void(fz_context*)>;
    ActualTextWatch(Begin begin, End end, bool keepClips = false);
    ~ActualTextWatch() { detach(); }
    // Declared outside fz_try, attached inside it and detached in its fz_always (a MuPDF error
    // runs no destructor), before the processor is dropped.
    void attach(pdf_processor* proc);
    // Gives the processor back its own operators; does nothing when not attached.
    void detach();
    // Ends the sequences with /ActualText the content left open (after the processor is
    // closed, which hands over the text still held).
    void endOpen(fz_context* ctx);
    ActualTextWatch(const ActualTextWatch&) = delete;
    ActualTextWatch& operator=(const ActualTextWatch&) = delete;

private:
    static void watchBMC(fz_context* ctx, pdf_processor* proc, const char* tag);
    static void watchBDC(
        fz_context* ctx, pdf_processor* proc, const char* tag, pdf_obj* raw, pdf_obj* cooked);
    static void watchEMC(fz_context* ctx, pdf_processor* proc);
    // The render mode and whether the pending text clips, for `keepClips`.
    static void watchq(fz_context* ctx, pdf_processor* proc);
    static void watchQ(fz_context* ctx, pdf_processor* proc);
    static void watchBT(fz_context* ctx, pdf_processor* proc);
    static void watchET(fz_context* ctx, pdf_processor* proc);
    static void watchTr(fz_context* ctx, pdf_processor* proc, int render);
    static void watchTJ(fz_context* ctx, pdf_processor* proc, pdf_obj* array);
    static void watchTj(fz_context* ctx, pdf_processor* proc, char* str, size_t len);
    static void watchSquote(fz_context* ctx, pdf_processor* proc, char* str, size_t len);
    static void watchDquote(
        fz_context* ctx, pdf_processor* proc, float aw, float ac, char* str, size_t len);
    static void watchDoForm(
        fz_context* ctx, pdf_processor* proc, const char* name, pdf_obj* form, pdf_obj* resources);

    static ActualTextWatch* of(pdf_processor* proc);
    // Hands the pending text over; false (handing nothing) when it clips and clips are kept.
    bool flush(fz_context* ctx);
    void shown() { m_clipPending = m_render >= 4; }

    Begin m_begin;
    End m_end;
    bool m_keepClips;
    pdf_processor* m_proc = nullptr;
    pdf_processor m_own {};    // the processor's own operators
    std::vector<bool> m_open;  // each open sequence: whether it has /ActualText
    int m_render = 0;
    std::vector<int> m_renders;  // the render modes q and forms saved
    bool m_clipPending = false;
    ActualTextWatch* m_outer = nullptr;
};

// Runs the page's own content (not its annotations) onto the device as MuPDF's
// pdf_run_page_contents_with_usage does (its default colour spaces, its transparency group),
// the watch attached to its processor while it runs (the caller keeps the watch outside its
// fz_try). May throw a MuPDF error (inside fz_try).
void runPageContentsWatched(fz_context* ctx, pdf_page* page, fz_device* dev, fz_matrix ctm,
    const char* usage, ActualTextWatch& watch);

}  // namespace qx::pdfcore::detail

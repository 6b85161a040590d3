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
// sequences are only passed on. Watches of one thread nest; the callbacks run inside MuPDF's
// error frame and may throw only MuPDF errors.
class ActualTextWatch {
public:
    using Begin = std::function<void(fz_context*, const std::u32string& text)>;
    using End = std::function<void(fz_context*)>;
    ActualTextWatch(Begin begin, End end);
    ~ActualTextWatch() { detach(); }
    // Declared outside fz_try, attached inside it and detached in its fz_always (a MuPDF error
    // runs no destructor), before the processor is dropped.
    void attach(pdf_processor* proc);
    // Gives the processor back its own operators; does nothing when not attached.
    void detach();
    ActualTextWatch(const ActualTextWatch&) = delete;
    ActualTextWatch& operator=(const ActualTextWatch&) = delete;

private:
    static void watchBMC(fz_context* ctx, pdf_processor* proc, const char* tag);
    static void watchBDC(
        fz_context* ctx, pdf_processor* proc, const char* tag, pdf_obj* raw, pdf_obj* cooked);
    static void watchEMC(fz_context* ctx, pdf_processor* proc);

    static ActualTextWatch* of(pdf_processor* proc);

    Begin m_begin;
    End m_end;
    pdf_processor* m_proc = nullptr;
    void (*m_bmc)(fz_context*, pdf_processor*, const char*) = nullptr;
    void (*m_bdc)(fz_context*, pdf_processor*, const char*, pdf_obj*, pdf_obj*) = nullptr;
    void (*m_emc)(fz_context*, pdf_processor*) = nullptr;
    void (*m_flush)(fz_context*, pdf_processor*) = nullptr;
    std::vector<bool> m_open;  // each open sequence: whether it has /ActualText
    ActualTextWatch* m_outer = nullptr;
};

// Runs the page's own content (not its annotations) onto the device as MuPDF's
// pdf_run_page_contents_with_usage does (its default colour spaces, its transparency group),
// the watch attached to its processor while it runs (the caller keeps the watch outside its
// fz_try). May throw a MuPDF error (inside fz_try).
void runPageContentsWatched(fz_context* ctx, pdf_page* page, fz_device* dev, fz_matrix ctm,
    const char* usage, ActualTextWatch& watch);

}  // namespace qx::pdfcore::detail

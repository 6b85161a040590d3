/*
 * Puts handlers of its own into the operator table of a MuPDF processor and forwards to the saved
 * originals, calling back around marked content with /ActualText. The handlers are static and are
 * given only the processor, so they find their watch through a per-thread chain of attached
 * watches. m_open pairs BMC and BDC with EMC, while m_render and m_clipPending tell flush()
 * whether held text may go out early. The order is attach, run the content, close the processor,
 * endOpen, detach, as in runPageContentsWatched.
 */
#include "pdfcore/actual_text_watch.h"

#include <QString>

namespace qx::pdfcore::detail {

namespace {

// Head of the chain of watches attached on this thread, innermost first, linked through m_outer.
thread_local ActualTextWatch* t_current = nullptr;

}  // namespace

ActualTextWatch::ActualTextWatch(Begin begin, End end, bool keepClips)
    : m_begin(std::move(begin))
    , m_end(std::move(end))
    , m_keepClips(keepClips)
{}

void ActualTextWatch::attach(pdf_processor* proc)
{
    // Attaching twice to one processor without this would save the watch's own handlers in m_own,
    // and forwarding would then recurse without end.
    detach();
    m_proc = proc;
    // The copy has to be taken before the handlers go in, as it is the one record of the
    // originals.
    m_own = *proc;
    proc->op_BMC = watchBMC;
    proc->op_BDC = watchBDC;
    proc->op_EMC = watchEMC;
    if (m_keepClips) {
        proc->op_q = watchq;
        proc->op_Q = watchQ;
        proc->op_BT = watchBT;
        proc->op_ET = watchET;
        proc->op_Tr = watchTr;
        proc->op_TJ = watchTJ;
        proc->op_Tj = watchTj;
        proc->op_squote = watchSquote;
        proc->op_dquote = watchDquote;
        proc->op_Do_form = watchDoForm;
    }
    // State left by an earlier run, perhaps one cut short by an error, must not leak into this
    // one. Mode 0 (fill) is the PDF initial render mode.
    m_open.clear();
    m_renders.clear();
    m_render = 0;
    m_clipPending = false;
    m_outer = t_current;
    t_current = this;
}

void ActualTextWatch::detach()
{
    if (!m_proc)
        return;
    m_proc->op_BMC = m_own.op_BMC;
    m_proc->op_BDC = m_own.op_BDC;
    m_proc->op_EMC = m_own.op_EMC;
    m_proc->op_q = m_own.op_q;
    m_proc->op_Q = m_own.op_Q;
    m_proc->op_BT = m_own.op_BT;
    m_proc->op_ET = m_own.op_ET;
    m_proc->op_Tr = m_own.op_Tr;
    m_proc->op_TJ = m_own.op_TJ;
    m_proc->op_Tj = m_own.op_Tj;
    m_proc->op_squote = m_own.op_squote;
    m_proc->op_dquote = m_own.op_dquote;
    m_proc->op_Do_form = m_own.op_Do_form;
    m_proc = nullptr;
    // Only the head of the chain is unlinked, so nested watches have to be detached innermost
    // first.
    if (t_current == this)
        t_current = m_outer;
    m_outer = nullptr;
}

void ActualTextWatch::endOpen(fz_context* ctx)
{
    while (!m_open.empty()) {
        const bool has = m_open.back();
        // Popped before the callback, so a sequence whose m_end throws is not ended a second time.
        // With m_open at {true, false, true}, m_end runs twice, for the innermost sequence first.
        m_open.pop_back();
        if (has && m_end)
            m_end(ctx);
    }
}

ActualTextWatch* ActualTextWatch::of(pdf_processor* proc)
{
    // Matching on the processor keeps an inner watch on another processor from taking this one's
    // operators. On null a handler can only return, since the originals are stored in the watch.
    ActualTextWatch* w = t_current;
    while (w && w->m_proc != proc)
        w = w->m_outer;
    return w;
}

bool ActualTextWatch::flush(fz_context* ctx)
{
    if (m_keepClips && m_clipPending)
        return false;
    // Borrows the end-of-content operator in mid-content for its effect of handing over held text.
    // It gets m_proc, not &m_own: the run processor's state lies behind the live struct, and m_own
    // copies only the operator table part.
    if (m_own.op_END)
        m_own.op_END(ctx, m_proc);
    return true;
}

void ActualTextWatch::watchBMC(fz_context* ctx, pdf_processor* proc, const char* tag)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    // BMC carries no properties, but it still needs an entry, or its EMC would close an enclosing
    // /ActualText sequence.
    w->m_open.push_back(false);
    if (w->m_own.op_BMC)
        w->m_own.op_BMC(ctx, proc, tag);
}

void ActualTextWatch::watchBDC(
    fz_context* ctx, pdf_processor* proc, const char* tag, pdf_obj* raw, pdf_obj* cooked)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    pdf_obj* actual = pdf_dict_get(ctx, cooked, PDF_NAME(ActualText));
    // flush() runs only when there is a text to announce. If it refuses, has is false and the
    // sequence gets neither begin nor end.
    const bool has = pdf_is_string(ctx, actual) && w->flush(ctx);
    if (has && w->m_begin)
        w->m_begin(ctx, QString::fromUtf8(pdf_to_text_string(ctx, actual)).toStdU32String());
    // Pushed after m_begin has returned, so a begin that throws leaves no end owed.
    w->m_open.push_back(has);
    if (w->m_own.op_BDC)
        w->m_own.op_BDC(ctx, proc, tag, raw, cooked);
}

void ActualTextWatch::watchEMC(fz_context* ctx, pdf_processor* proc)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    // A stray EMC finds m_open empty and is just forwarded.
    if (!w->m_open.empty()) {
        if (w->m_open.back()) {
            // The result is ignored on purpose of pairing: a begin already reported gets its end
            // even if clipping text stays held.
            w->flush(ctx);
            if (w->m_end)
                w->m_end(ctx);
        }
        w->m_open.pop_back();
    }
    if (w->m_own.op_EMC)
        w->m_own.op_EMC(ctx, proc);
}

void ActualTextWatch::watchq(fz_context* ctx, pdf_processor* proc)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    // The render mode belongs to the graphics state: with mode 0, "q 7 Tr Q" saves 0, sets 7 and
    // returns to 0.
    w->m_renders.push_back(w->m_render);
    if (w->m_own.op_q)
        w->m_own.op_q(ctx, proc);
}

void ActualTextWatch::watchQ(fz_context* ctx, pdf_processor* proc)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    if (!w->m_renders.empty()) {
        w->m_render = w->m_renders.back();
        w->m_renders.pop_back();
    }
    if (w->m_own.op_Q)
        w->m_own.op_Q(ctx, proc);
}

void ActualTextWatch::watchBT(fz_context* ctx, pdf_processor* proc)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    w->m_clipPending = false;
    if (w->m_own.op_BT)
        w->m_own.op_BT(ctx, proc);
}

void ActualTextWatch::watchET(fz_context* ctx, pdf_processor* proc)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    // ET makes the run processor hand over its text, so nothing is pending afterwards.
    w->m_clipPending = false;
    if (w->m_own.op_ET)
        w->m_own.op_ET(ctx, proc);
}

void ActualTextWatch::watchTr(fz_context* ctx, pdf_processor* proc, int render)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    w->m_render = render;
    if (w->m_own.op_Tr)
        w->m_own.op_Tr(ctx, proc, render);
}

void ActualTextWatch::watchTJ(fz_context* ctx, pdf_processor* proc, pdf_obj* array)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    if (w->m_own.op_TJ)
        w->m_own.op_TJ(ctx, proc, array);
    // Recorded after the text is shown, from the mode it was shown in: mode 7 sets m_clipPending,
    // mode 2 clears it.
    w->shown();
}

void ActualTextWatch::watchTj(fz_context* ctx, pdf_processor* proc, char* str, size_t len)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    if (w->m_own.op_Tj)
        w->m_own.op_Tj(ctx, proc, str, len);
    w->shown();
}

void ActualTextWatch::watchSquote(fz_context* ctx, pdf_processor* proc, char* str, size_t len)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    if (w->m_own.op_squote)
        w->m_own.op_squote(ctx, proc, str, len);
    w->shown();
}

void ActualTextWatch::watchDquote(
    fz_context* ctx, pdf_processor* proc, float aw, float ac, char* str, size_t len)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    if (w->m_own.op_dquote)
        w->m_own.op_dquote(ctx, proc, aw, ac, str, len);
    w->shown();
}

void ActualTextWatch::watchDoForm(
    fz_context* ctx, pdf_processor* proc, const char* name, pdf_obj* form, pdf_obj* resources)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    // A form runs in a graphics state of its own.
    const int render = w->m_render;
    const bool pending = w->m_clipPending;
    const std::size_t saved = w->m_renders.size();
    if (w->m_own.op_Do_form)
        w->m_own.op_Do_form(ctx, proc, name, form, resources);
    w->m_render = render;
    w->m_clipPending = pending;
    // Drops modes that unbalanced q operators in the form left behind, which a later Q of the
    // caller would otherwise pick up. With 2 saved before and 3 after, the last one goes.
    w->m_renders.resize(saved);
}

void runPageContentsWatched(fz_context* ctx, pdf_page* page, fz_device* dev, fz_matrix ctm,
    const char* usage, ActualTextWatch& watch)
{
    fz_default_colorspaces* defaults = nullptr;
    fz_colorspace* blending = nullptr;
    pdf_processor* proc = nullptr;
    // The cleanup reads these after a possible longjmp out of fz_try, which could otherwise leave
    // them with stale values.
    fz_var(defaults);
    fz_var(blending);
    fz_var(proc);
    fz_try(ctx)
    {
        defaults = pdf_load_default_colorspaces(ctx, page->doc, page);
        if (defaults)
            fz_set_default_colorspaces(ctx, dev, defaults);
        fz_rect mediabox;
        fz_matrix pageCtm;
        pdf_page_transform(ctx, page, &mediabox, &pageCtm);
        // fz_concat applies its first matrix first: page space to MuPDF's page space, then the
        // caller's ctm.
        const fz_matrix toDevice = fz_concat(pageCtm, ctm);
        const fz_rect area = fz_transform_rect(mediabox, toDevice);
        // A page with transparency is its own isolated group, blending in its group's space
        // (when that is usable) or the output intent's.
        if (page->transparency) {
            if (pdf_obj* group = pdf_page_group(ctx, page)) {
                if (pdf_obj* cs = pdf_dict_get(ctx, group, PDF_NAME(CS))) {
                    fz_try(ctx)
                    {
                        blending = pdf_load_colorspace(ctx, cs);
                    }
                    fz_catch(ctx)
                    {
                        // A colour space that can't be loaded does not fail the page; the group
                        // then begins with none given.
                        blending = nullptr;
                    }
                    if (blending && !fz_is_valid_blend_colorspace(ctx, blending)) {
                        fz_drop_colorspace(ctx, blending);
                        blending = nullptr;
                    }
                }
            } else {
                // Takes a reference of its own, so the one drop in fz_always fits both ways of
                // setting blending.
                blending = fz_keep_colorspace(ctx, fz_default_output_intent(ctx, defaults));
            }
            fz_begin_group(ctx, dev, area, blending, 1, 0, 0, 1);
        }
        proc = pdf_new_run_processor(ctx, dev, toDevice, usage, nullptr, defaults, nullptr);
        watch.attach(proc);
        pdf_process_contents(ctx, proc, page->doc, pdf_page_resources(ctx, page),
            pdf_page_contents(ctx, page), nullptr);
        // Closing hands over the last held text, so it comes before endOpen() reports the ends,
        // and both come before the transparency group is ended.
        pdf_close_processor(ctx, proc);
        watch.endOpen(ctx);
        if (page->transparency)
            fz_end_group(ctx, dev);
    }
    fz_always(ctx)
    {
        // detach() writes into the processor, so it must come before the drop.
        watch.detach();
        pdf_drop_processor(ctx, proc);
        fz_drop_colorspace(ctx, blending);
        fz_drop_default_colorspaces(ctx, defaults);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

}  // namespace qx::pdfcore::detail

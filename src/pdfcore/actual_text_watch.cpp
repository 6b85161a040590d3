#include "pdfcore/actual_text_watch.h"

#include <QString>

namespace qx::pdfcore::detail {

namespace {

thread_local ActualTextWatch* t_current = nullptr;

}  // namespace

ActualTextWatch::ActualTextWatch(Begin begin, End end)
    : m_begin(std::move(begin))
    , m_end(std::move(end))
{}

void ActualTextWatch::attach(pdf_processor* proc)
{
    detach();
    m_proc = proc;
    m_bmc = proc->op_BMC;
    m_bdc = proc->op_BDC;
    m_emc = proc->op_EMC;
    m_flush = proc->op_END;
    proc->op_BMC = watchBMC;
    proc->op_BDC = watchBDC;
    proc->op_EMC = watchEMC;
    m_open.clear();
    m_outer = t_current;
    t_current = this;
}

void ActualTextWatch::detach()
{
    if (!m_proc)
        return;
    m_proc->op_BMC = m_bmc;
    m_proc->op_BDC = m_bdc;
    m_proc->op_EMC = m_emc;
    m_proc = nullptr;
    if (t_current == this)
        t_current = m_outer;
    m_outer = nullptr;
}

ActualTextWatch* ActualTextWatch::of(pdf_processor* proc)
{
    ActualTextWatch* w = t_current;
    while (w && w->m_proc != proc)
        w = w->m_outer;
    return w;
}

void ActualTextWatch::watchBMC(fz_context* ctx, pdf_processor* proc, const char* tag)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    w->m_open.push_back(false);
    if (w->m_bmc)
        w->m_bmc(ctx, proc, tag);
}

void ActualTextWatch::watchBDC(
    fz_context* ctx, pdf_processor* proc, const char* tag, pdf_obj* raw, pdf_obj* cooked)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    pdf_obj* actual = pdf_dict_get(ctx, cooked, PDF_NAME(ActualText));
    const bool has = pdf_is_string(ctx, actual) != 0;
    if (has) {
        if (w->m_flush)
            w->m_flush(ctx, proc);
        if (w->m_begin)
            w->m_begin(ctx, QString::fromUtf8(pdf_to_text_string(ctx, actual)).toStdU32String());
    }
    w->m_open.push_back(has);
    if (w->m_bdc)
        w->m_bdc(ctx, proc, tag, raw, cooked);
}

void ActualTextWatch::watchEMC(fz_context* ctx, pdf_processor* proc)
{
    ActualTextWatch* w = of(proc);
    if (!w)
        return;
    if (!w->m_open.empty()) {
        if (w->m_open.back()) {
            if (w->m_flush)
                w->m_flush(ctx, proc);
            if (w->m_end)
                w->m_end(ctx);
        }
        w->m_open.pop_back();
    }
    if (w->m_emc)
        w->m_emc(ctx, proc);
}

void runPageContentsWatched(fz_context* ctx, pdf_page* page, fz_device* dev, fz_matrix ctm,
    const char* usage, ActualTextWatch& watch)
{
    fz_default_colorspaces* defaults = nullptr;
    fz_colorspace* blending = nullptr;
    pdf_processor* proc = nullptr;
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
                        blending = nullptr;
                    }
                    if (blending && !fz_is_valid_blend_colorspace(ctx, blending)) {
                        fz_drop_colorspace(ctx, blending);
                        blending = nullptr;
                    }
                }
            } else {
                blending = fz_keep_colorspace(ctx, fz_default_output_intent(ctx, defaults));
            }
            fz_begin_group(ctx, dev, area, blending, 1, 0, 0, 1);
        }
        proc = pdf_new_run_processor(ctx, dev, toDevice, usage, nullptr, defaults, nullptr);
        watch.attach(proc);
        pdf_process_contents(ctx, proc, page->doc, pdf_page_resources(ctx, page),
            pdf_page_contents(ctx, page), nullptr);
        pdf_close_processor(ctx, proc);
        if (page->transparency)
            fz_end_group(ctx, dev);
    }
    fz_always(ctx)
    {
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

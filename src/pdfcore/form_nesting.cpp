// Forms nested without bound in a content stream (a form that draws a form, 100,000 levels
// deep) would have MuPDF recurse once per level. Every run processor MuPDF makes, also inside
// its own page runs, comes through the wrapped constructor below (the link wraps
// pdf_new_run_processor), whose form operator refuses a form nested deeper than the bound: the
// content around it is drawn and the page counts as read in part.
#include "pdfcore/form_nesting.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

extern "C" {
pdf_processor* __real_pdf_new_run_processor(fz_context* ctx, fz_device* dev, fz_matrix ctm,
    const char* usage, pdf_gstate* gstate, fz_default_colorspaces* defaultCs, fz_cookie* cookie);
pdf_processor* __wrap_pdf_new_run_processor(fz_context* ctx, fz_device* dev, fz_matrix ctm,
    const char* usage, pdf_gstate* gstate, fz_default_colorspaces* defaultCs, fz_cookie* cookie);
}

namespace {

using DoForm = void (*)(fz_context*, pdf_processor*, const char*, pdf_obj*, pdf_obj*);

// The run processor's own form operator (the same for every run processor).
std::atomic<DoForm> g_runDoForm {nullptr};
// The cookie each run processor was made with, where its errors are counted. An entry outlives
// its processor until another one is made at that address.
std::mutex g_cookiesMutex;
std::unordered_map<pdf_processor*, fz_cookie*> g_cookies;
// The forms being run by this thread, one inside the other.
thread_local int t_formDepth = 0;

void boundedDoForm(
    fz_context* ctx, pdf_processor* proc, const char* name, pdf_obj* form, pdf_obj* resources)
{
    const DoForm run = g_runDoForm.load();
    if (!run)
        return;
    if (t_formDepth >= qx::pdfcore::detail::kMaxFormNesting) {
        // Left out, and counted as an error read past: the page is read in part.
        fz_warn(ctx, "Forms nest deeper than %d levels; the deeper ones are not drawn.",
            qx::pdfcore::detail::kMaxFormNesting);
        const std::lock_guard<std::mutex> lock(g_cookiesMutex);
        const auto at = g_cookies.find(proc);
        if (at != g_cookies.end() && at->second)
            ++at->second->errors;
        return;
    }
    ++t_formDepth;
    fz_try(ctx)
    {
        run(ctx, proc, name, form, resources);
    }
    fz_always(ctx)
    {
        --t_formDepth;
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

bool nonNormalBlend(fz_context* ctx, pdf_obj* gs)
{
    pdf_obj* bm = pdf_dict_get(ctx, gs, PDF_NAME(BM));
    return bm && !pdf_name_eq(ctx, bm, PDF_NAME(Normal));
}

bool overprints(fz_context* ctx, pdf_obj* gs)
{
    pdf_obj* op = pdf_dict_get(ctx, gs, PDF_NAME(OP));
    return op && pdf_to_bool(ctx, op);
}

// A resource dictionary's own answers and the resource dictionaries of its patterns and forms.
struct ResourceNode {
    bool blends = false;
    bool overprints = false;
    std::vector<pdf_obj*> below;     // resolved
    std::vector<pdf_obj*> asStored;  // every entry that names this one, as MuPDF reads it
    int state = 0;                   // 0 not reached, 1 on the walk, 2 answered
};

void readNode(fz_context* ctx, pdf_obj* rdb, ResourceNode& node,
    std::vector<std::pair<pdf_obj*, pdf_obj*>>& edges)
{
    pdf_obj* states = pdf_dict_get(ctx, rdb, PDF_NAME(ExtGState));
    for (int i = 0, n = pdf_dict_len(ctx, states); i < n; ++i) {
        pdf_obj* gs = pdf_dict_get_val(ctx, states, i);
        node.blends = node.blends || nonNormalBlend(ctx, gs);
        node.overprints = node.overprints || overprints(ctx, gs);
    }
    pdf_obj* patterns = pdf_dict_get(ctx, rdb, PDF_NAME(Pattern));
    for (int i = 0, n = pdf_dict_len(ctx, patterns); i < n; ++i) {
        pdf_obj* pattern = pdf_dict_get_val(ctx, patterns, i);
        pdf_obj* gs = pdf_dict_get(ctx, pattern, PDF_NAME(ExtGState));
        node.blends = node.blends || nonNormalBlend(ctx, gs);
        node.overprints = node.overprints || overprints(ctx, gs);
        edges.emplace_back(rdb, pdf_dict_get(ctx, pattern, PDF_NAME(Resources)));
    }
    pdf_obj* xobjects = pdf_dict_get(ctx, rdb, PDF_NAME(XObject));
    for (int i = 0, n = pdf_dict_len(ctx, xobjects); i < n; ++i) {
        pdf_obj* xobject = pdf_dict_get_val(ctx, xobjects, i);
        if (pdf_name_eq(ctx, pdf_dict_getp(ctx, xobject, "Group/S"), PDF_NAME(Transparency)) ||
            (pdf_name_eq(ctx, pdf_dict_get(ctx, xobject, PDF_NAME(Subtype)), PDF_NAME(Image)) &&
                pdf_dict_get(ctx, xobject, PDF_NAME(SMask))))
            node.blends = true;
        edges.emplace_back(rdb, pdf_dict_get(ctx, xobject, PDF_NAME(Resources)));
    }
}

}  // namespace

pdf_processor* __wrap_pdf_new_run_processor(fz_context* ctx, fz_device* dev, fz_matrix ctm,
    const char* usage, pdf_gstate* gstate, fz_default_colorspaces* defaultCs, fz_cookie* cookie)
{
    pdf_processor* proc =
        __real_pdf_new_run_processor(ctx, dev, ctm, usage, gstate, defaultCs, cookie);
    if (proc->op_Do_form && proc->op_Do_form != boundedDoForm) {
        g_runDoForm.store(proc->op_Do_form);
        proc->op_Do_form = boundedDoForm;
    }
    const std::lock_guard<std::mutex> lock(g_cookiesMutex);
    g_cookies[proc] = cookie;
    return proc;
}

namespace qx::pdfcore::detail {

void answerResourceQuestions(fz_context* ctx, pdf_obj* pageResources)
{
    pdf_obj* top = pdf_resolve_indirect(ctx, pageResources);
    if (!pdf_is_dict(ctx, top))
        return;
    // Every resource dictionary below the page, found without recursion.
    std::unordered_map<pdf_obj*, ResourceNode> nodes;
    std::vector<pdf_obj*> pending {top};
    nodes[top].asStored.push_back(pageResources);
    std::vector<std::pair<pdf_obj*, pdf_obj*>> edges;
    while (!pending.empty()) {
        pdf_obj* rdb = pending.back();
        pending.pop_back();
        edges.clear();
        readNode(ctx, rdb, nodes[rdb], edges);
        for (const auto& [from, stored] : edges) {
            pdf_obj* to = pdf_resolve_indirect(ctx, stored);
            if (!pdf_is_dict(ctx, to))
                continue;
            const bool fresh = nodes.find(to) == nodes.end();
            ResourceNode& node = nodes[to];
            node.asStored.push_back(stored);
            nodes[from].below.push_back(to);
            if (fresh)
                pending.push_back(to);
        }
    }
    // So few that no walk of MuPDF's goes deeper than the bound: its own answers stand.
    if (nodes.size() <= std::size_t(kMaxFormNesting))
        return;
    // Answered depth first with a stack of our own; a dictionary met again on the way down
    // adds nothing, as in MuPDF's walk.
    struct Step {
        pdf_obj* rdb;
        std::size_t next;
    };
    std::vector<Step> walk {{top, 0}};
    nodes[top].state = 1;
    while (!walk.empty()) {
        Step& step = walk.back();
        ResourceNode& node = nodes[step.rdb];
        if (step.next < node.below.size()) {
            pdf_obj* child = node.below[step.next++];
            ResourceNode& below = nodes[child];
            if (below.state == 0) {
                below.state = 1;
                walk.push_back({child, 0});
            } else if (below.state == 2) {
                node.blends = node.blends || below.blends;
                node.overprints = node.overprints || below.overprints;
            }
            continue;
        }
        node.state = 2;
        for (pdf_obj* stored : node.asStored) {
            pdf_set_obj_memo(ctx, stored, 0, node.blends);
            pdf_set_obj_memo(ctx, stored, 1, node.overprints);
        }
        pdf_set_obj_memo(ctx, step.rdb, 0, node.blends);
        pdf_set_obj_memo(ctx, step.rdb, 1, node.overprints);
        walk.pop_back();
        if (!walk.empty()) {
            ResourceNode& up = nodes[walk.back().rdb];
            up.blends = up.blends || node.blends;
            up.overprints = up.overprints || node.overprints;
        }
    }
}

}  // namespace qx::pdfcore::detail

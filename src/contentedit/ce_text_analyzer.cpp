/*
 * Groups a page's text objects into lines and the lines into blocks, judging by boxes, baselines,
 * fonts and element keys. Analyze runs the stages in a fixed order: Collect flattens the page and
 * its forms into items in drawing order, the items are dealt into lines, SplitTableCells cuts
 * lines at column gaps, and the resulting lines are dealt into blocks. Lines refer to items and
 * blocks to lines by plain pointers, so one stage must be finished before the next points at its
 * results. Items also point at the page's own text objects, so the page list must outlive their
 * use. Closed lines and blocks take nothing more, and different element keys are never joined.
 */
#include "contentedit/ce_text_analyzer.h"

#include "pdfcore/page_objects.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

using qx::pdfcore::Matrix;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::Rect;

namespace qx::contentedit {

// Gives no special treatment to an empty rectangle, so callers take the first box as it is and
// unite from the second on.
Rect UnionRect(const Rect& a, const Rect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Crossed edges mean there is no overlap; they are turned into a default rectangle so that callers
// can simply test isEmpty().
Rect IntersectRect(const Rect& a, const Rect& b)
{
    Rect r = a.intersected(b);
    if (r.x0 > r.x1 || r.y0 > r.y1)
        return {};
    return r;
}

}  // namespace qx::contentedit

using qx::contentedit::IntersectRect;
using qx::contentedit::UnionRect;

namespace {
// The alignment tolerance is in page units and exclusive: edges exactly 4 apart do not line up.
// kFar serves as the open end of the strips in InLineBand.
constexpr float kAlignTolerance = 4;
constexpr float kFar = 10000000;
}  // namespace

// Recurses into forms with the matrix built up so far. Everything inside a form takes the key of
// the outermost form, since `element` is set from the first level down; without a key callback all
// keys are 0.
void CPDE_CE_PageTextAnalyzer::Collect(const PageObjectList& list, const Matrix& toPage,
    std::vector<int>& formPath, const long long* element)
{
    for (const auto& object : list.objects()) {
        const long long key = element ? *element : (m_blockKey ? m_blockKey(*object) : 0);
        if (object->type() == qx::pdfcore::PageObjectType::Text) {
            auto* text = static_cast<const qx::pdfcore::TextObject*>(object.get());
            auto item = std::make_unique<CPDE_CE_TextItem>();
            item->object = text;
            item->id = ++m_lastItemId;
            item->element = key;
            item->box = toPage.map(text->bounds());
            Matrix full = Matrix::concat(Matrix::concat(text->textMatrix, text->ctm), toPage);
            item->origin = full.map(qx::pdfcore::Point {0, 0});
            item->rotated = text->textMatrix.b != 0 || text->textMatrix.c != 0;
            item->vertical = text->vertical || (text->text.font && text->text.font->writingMode());
            // The length of the transformed x unit vector gives the real text size: font size 1
            // under a matrix scaling by 12 has an em of 12.
            const float scale = std::hypot(full.a, full.b);
            item->em = text->text.fontSize * scale;
            int spaceWidth = 0;
            if (const auto& font = text->text.font) {
                const int code = font->codeOfUnicode(U' ');
                spaceWidth = code >= 0 ? font->widthOfCode(code) : 0;
            }
            // Glyph widths are in thousandths of the em. A space of 278 at em 12 and 100 percent
            // scaling is 3.336 wide; a font without a usable space width falls back to a quarter
            // em, here 3.
            item->space = (spaceWidth > 0 ? float(spaceWidth) / 1000 : 0.25f) * item->em *
                text->text.horizontalScale / 100;
            if (!m_items.empty()) {
                item->previous = m_items.back().get();
                m_items.back()->next = item.get();
            }
            m_items.push_back(std::move(item));
        } else if (object->type() == qx::pdfcore::PageObjectType::Form) {
            auto* form = static_cast<const qx::pdfcore::FormObject*>(object.get());
            // A form met again on its own path draws itself: visit it once per path.
            int number = form->form.objectNumber();
            if (number > 0 && std::find(formPath.begin(), formPath.end(), number) != formPath.end())
                continue;
            // Pushed even when the number is not positive, so that the pop below always matches.
            formPath.push_back(number);
            Collect(form->content,
                Matrix::concat(Matrix::concat(form->formMatrix, form->ctm), toPage), formPath,
                &key);
            formPath.pop_back();
        }
    }
}

// Tests the item against an endless strip along the line, so the distance between them along the
// line does not matter. A vertical item may match by column and, failing that, by row.
bool CPDE_CE_PageTextAnalyzer::InLineBand(
    const CPDE_CE_TextItem& item, const CPDE_CE_TextLine& line)
{
    if (item.vertical && !IntersectRect({line.rect.x0, 0, line.rect.x1, kFar}, item.box).isEmpty())
        return true;
    return !IntersectRect({0, line.rect.y0, kFar, line.rect.y1}, item.box).isEmpty();
}

// A rotated item never joins an existing line and so starts its own. An empty line takes any other
// item, and the element check comes before both geometric tests.
bool CPDE_CE_PageTextAnalyzer::ItemMayJoinLine(
    const CPDE_CE_TextItem& item, const CPDE_CE_TextLine& line) const
{
    if (item.rotated || line.closed)
        return false;
    if (line.items.empty())
        return true;
    if (item.element != line.element)
        return false;
    const CPDE_CE_TextItem* last = line.items.back();
    // Ids rise by one in drawing order, so this accepts the object drawn directly after the line's
    // last one when they share an origin coordinate, even if their boxes miss each other.
    if (item.id == last->id + 1 &&
        (item.origin.x == last->origin.x || item.origin.y == last->origin.y))
        return true;
    return InLineBand(item, line);
}

void CPDE_CE_PageTextAnalyzer::AddItemToLine(CPDE_CE_TextLine& line, CPDE_CE_TextItem* item)
{
    // The item has to be in the line, and the rectangle grown, before the look ahead at the next
    // item, because that test uses the band including this item.
    line.items.push_back(item);
    if (line.items.size() == 1) {
        line.vertical = item->vertical ? 1 : 0;
        line.rect = item->box;
        line.element = item->element;
    } else {
        line.rect = UnionRect(line.rect, item->box);
    }
    // The next object closes the line when it is neither on the same baseline (the same column
    // for vertical text) nor in the band.
    const CPDE_CE_TextItem* next = item->next;
    if (!next) {
        line.closed = 1;
    } else if (next->id == item->id + 1 && !InLineBand(*next, line)) {
        const bool sameBaseline =
            item->vertical ? next->origin.x == item->origin.x : next->origin.y == item->origin.y;
        if (!sameBaseline)
            line.closed = 1;
    }
}

// Answers 4 when both edges line up, 1 for the left, 3 for the right, 2 for the centres and 0 for
// none. Lines at 50 to 250 and 100 to 200 share the centre 150 and give 2. A vertical line is
// related to nothing.
int CPDE_CE_PageTextAnalyzer::LineRelation(const CPDE_CE_TextLine& a, const CPDE_CE_TextLine& b)
{
    if (a.vertical || b.vertical)
        return 0;
    const bool left = std::fabs(a.rect.x0 - b.rect.x0) < kAlignTolerance;
    const bool right = std::fabs(a.rect.x1 - b.rect.x1) < kAlignTolerance;
    if (left)
        return right ? 4 : 1;
    if (right)
        return 3;
    const float ca = a.rect.x0 + (a.rect.x1 - a.rect.x0) * 0.5f;
    const float cb = b.rect.x0 + (b.rect.x1 - b.rect.x0) * 0.5f;
    return std::fabs(ca - cb) < kAlignTolerance ? 2 : 0;
}

// Decides without changing the block; AddLineToBlock then updates the alignment. The order counts:
// closed blocks, other elements, distance and table cells all rule a line out before alignment is
// considered.
bool CPDE_CE_PageTextAnalyzer::LineMayJoinBlock(
    const CPDE_CE_TextLine& line, const CPDE_CE_TextBlock& block)
{
    if (block.closed)
        return false;
    if (block.lines.empty())
        return true;
    if (line.element != block.element)
        return false;
    const CPDE_CE_TextLine& last = *block.lines.back();
    const float hl = last.rect.height(), hn = line.rect.height();
    const float cl = last.rect.y0 + hl / 2, cn = line.rect.y0 + hn / 2;
    // Centres must be nearer than twice the taller height: with heights 10 and 12 the limit is 24.
    // Analyze relies on this limit to narrow its search, so the two have to change together.
    if (std::fabs(cl - cn) >= 2 * std::max(hl, hn))
        return false;
    if (line.cell || last.cell)
        return false;
    if (ContinuesBlock(line, block))
        return true;
    const int rel = LineRelation(last, line);
    if (block.alignment == 0 || block.alignment == rel)
        return true;
    // A left or right aligned block also takes a line matching both edges, and a block aligned on
    // both sides takes a line matching the left one, such as a short last line. A centred block
    // accepts nothing but centred lines here.
    if (block.alignment == 1 || block.alignment == 3)
        return rel == 4;
    if (block.alignment == 4)
        return rel == 1;
    return false;
}

namespace {

// The baseline of a line (its first item's origin).
float baselineOf(const CPDE_CE_TextLine& line)
{
    return line.items.empty() ? line.rect.y0 : line.items.front()->origin.y;
}

// The font and size a line starts in.
bool sameFont(const CPDE_CE_TextLine& a, const CPDE_CE_TextLine& b)
{
    if (a.items.empty() || b.items.empty())
        return false;
    const CPDE_CE_TextItem& x = *a.items.front();
    const CPDE_CE_TextItem& y = *b.items.back();
    return x.object && y.object && x.object->text.font == y.object->text.font &&
        std::fabs(x.em - y.em) < 0.01f;
}

// A gap between two runs of a line, with the runs' extents beside it.
struct RunGap {
    float x0 = 0, x1 = 0;  // the gap
    float nextEnd = 0;     // where the run after it ends
    size_t at = 0;         // the index (in x order) of the first item after it
    float wide = 0;        // the width from which a gap is wide
};

}  // namespace

// Lets a line in although the alignment disagrees, for instance when the first two lines shared a
// right edge by chance. It needs two earlier lines to know the leading: baselines 700 and 686 give
// 14, and a line at 672.3 steps 13.7, within the 0.5 allowed. The font check compares the start of
// the lower line with the end of the upper one.
bool CPDE_CE_PageTextAnalyzer::ContinuesBlock(
    const CPDE_CE_TextLine& line, const CPDE_CE_TextBlock& block)
{
    if (block.lines.size() < 2 || line.vertical)
        return false;
    const CPDE_CE_TextLine& last = *block.lines.back();
    const CPDE_CE_TextLine& before = *block.lines[block.lines.size() - 2];
    if (last.vertical || before.vertical)
        return false;
    const float leading = baselineOf(before) - baselineOf(last);
    const float step = baselineOf(last) - baselineOf(line);
    return leading > 0 && std::fabs(step - leading) < 0.5f &&
        std::fabs(line.rect.x0 - last.rect.x0) < 1 && sameFont(line, last) &&
        sameFont(last, before);
}

// Works in three passes: find the wide gaps of each line, mark those that a neighbouring line
// confirms, then rebuild the marked lines as cells. A wide gap without a partner is left alone, so
// a single spaced-out line stays whole.
void CPDE_CE_PageTextAnalyzer::SplitTableCells()
{
    // The wide gaps of each line, the items in x order.
    struct Candidate {
        CPDE_CE_TextLine* line;
        std::vector<CPDE_CE_TextItem*> sorted;
        std::vector<RunGap> gaps;
        std::vector<bool> cut;
    };
    std::vector<Candidate> candidates;
    for (const auto& line : m_lines) {
        if (line->vertical || line->items.size() < 2)
            continue;
        Candidate c {line.get(), line->items, {}, {}};
        std::stable_sort(c.sorted.begin(), c.sorted.end(),
            [](const CPDE_CE_TextItem* a, const CPDE_CE_TextItem* b) {
                return a->box.x0 < b->box.x0;
            });
        // The furthest right edge so far, not the previous item's: a long item may reach past
        // later ones, and a gap starts where all of them have ended.
        float reach = c.sorted.front()->box.x1;
        for (size_t i = 1; i < c.sorted.size(); ++i) {
            const CPDE_CE_TextItem& a = *c.sorted[i - 1];
            const CPDE_CE_TextItem& b = *c.sorted[i];
            // Wide means more than three spaces of either neighbour and more than the larger em.
            // With em 12 and space 3 that is the greater of 9 and 12, so a gap of 15 counts and
            // one of 10 does not.
            const float wide = std::max({3 * a.space, 3 * b.space, std::max(a.em, b.em)});
            if (!a.rotated && !b.rotated && b.box.x0 - reach > wide)
                c.gaps.push_back({reach, b.box.x0, 0, i, wide});
            reach = std::max(reach, b.box.x1);
        }
        if (c.gaps.empty())
            continue;
        // Needs a second loop because a run ends at the next gap, which is not known while the
        // gaps are being found.
        for (size_t g = 0; g < c.gaps.size(); ++g) {
            const size_t end = g + 1 < c.gaps.size() ? c.gaps[g + 1].at : c.sorted.size();
            float x1 = c.sorted[c.gaps[g].at]->box.x1;
            for (size_t i = c.gaps[g].at; i < end; ++i)
                x1 = std::max(x1, c.sorted[i]->box.x1);
            c.gaps[g].nextEnd = x1;
        }
        c.cut.assign(c.gaps.size(), false);
        candidates.push_back(std::move(c));
    }
    // A gap is a column's when a line near above or below has one over it, wide on both, or
    // one whose next run starts, ends or is centred where its own does.
    std::sort(candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.line->rect.y1 > b.line->rect.y1; });
    for (size_t i = 0; i < candidates.size(); ++i) {
        Candidate& a = candidates[i];
        const float ha = a.line->rect.height();
        for (size_t j = i + 1; j < candidates.size(); ++j) {
            Candidate& b = candidates[j];
            const float hb = b.line->rect.height();
            // Lines run from the top down, with y growing upwards. With heights of 10, a line
            // whose top is more than 20 below this line's bottom ends the search.
            if (a.line->rect.y0 - b.line->rect.y1 > 2 * std::max(ha, hb))
                break;
            // Lines overlapping by more than half the smaller height stand side by side and prove
            // no column: for 700 to 710 and 697 to 707, the top 707 lies above 705.
            if (b.line->rect.y1 > a.line->rect.y0 + 0.5f * std::min(ha, hb))
                continue;  // the same band
            for (size_t ga = 0; ga < a.gaps.size(); ++ga) {
                for (size_t gb = 0; gb < b.gaps.size(); ++gb) {
                    const RunGap& p = a.gaps[ga];
                    const RunGap& q = b.gaps[gb];
                    // Gaps of 100 to 130 and 105 to 140 overlap by 25, which is enough alone when
                    // both count as wide from 12. The centre test compares sums, so its 4 stands
                    // for centres less than 2 apart.
                    const float overlap = std::min(p.x1, q.x1) - std::max(p.x0, q.x0);
                    if (overlap <= 0)
                        continue;
                    // Gaps a word space never makes, one over the other, or runs after them
                    // that line up.
                    const bool aligned = overlap >= std::max(p.wide, q.wide) ||
                        std::fabs(p.x1 - q.x1) < 2 || std::fabs(p.nextEnd - q.nextEnd) < 2 ||
                        std::fabs((p.x1 + p.nextEnd) - (q.x1 + q.nextEnd)) < 4;
                    if (aligned)
                        a.cut[ga] = b.cut[gb] = true;
                }
            }
        }
    }
    // Each cut line becomes its runs, in place.
    std::vector<std::unique_ptr<CPDE_CE_TextLine>> lines;
    for (auto& line : m_lines) {
        const auto c = std::find_if(candidates.begin(), candidates.end(),
            [&](const Candidate& k) { return k.line == line.get(); });
        if (c == candidates.end() ||
            std::find(c->cut.begin(), c->cut.end(), true) == c->cut.end()) {
            lines.push_back(std::move(line));
            continue;
        }
        size_t from = 0;
        // The extra round after the last gap emits the run up to the line's end. Gaps that are not
        // cut are passed over, so their runs stay together in one cell.
        for (size_t g = 0; g <= c->gaps.size(); ++g) {
            if (g < c->gaps.size() && !c->cut[g])
                continue;
            const size_t to = g < c->gaps.size() ? c->gaps[g].at : c->sorted.size();
            auto run = std::make_unique<CPDE_CE_TextLine>();
            run->closed = 1;
            run->cell = 1;
            run->element = line->element;
            for (size_t i = from; i < to; ++i) {
                // The items keep their drawing order.
                run->items.push_back(c->sorted[i]);
                run->rect = run->items.size() == 1 ? c->sorted[i]->box
                                                   : UnionRect(run->rect, c->sorted[i]->box);
            }
            std::sort(run->items.begin(), run->items.end(),
                [](const CPDE_CE_TextItem* x, const CPDE_CE_TextItem* y) { return x->id < y->id; });
            lines.push_back(std::move(run));
            from = to;
        }
    }
    // Cut lines are destroyed here, while their items live on in m_items.
    m_lines = std::move(lines);
}

// The alignment comes from the last two lines, not from the whole block. A cell closes its block
// at once, so each cell ends up alone.
void CPDE_CE_PageTextAnalyzer::AddLineToBlock(CPDE_CE_TextBlock& block, CPDE_CE_TextLine* line)
{
    const CPDE_CE_TextLine* previous = block.lines.empty() ? nullptr : block.lines.back();
    block.lines.push_back(line);
    if (!previous) {
        block.rect = line->rect;
        block.closed = line->cell;
        block.element = line->element;
        return;
    }
    block.rect = UnionRect(block.rect, line->rect);
    const int rel = LineRelation(*previous, *line);
    // A second line is accepted with any relation, but one that shares no edge or centre is also
    // the block's last.
    if (block.alignment == 0) {
        if (rel == 0)
            block.closed = 1;
        else
            block.alignment = rel;
    } else if (block.alignment == rel) {
    } else if (block.alignment == 4 && rel == 1) {
        // After lines filling both edges, one that matches just the left edge ends the paragraph.
        // It still belongs to the block, which then closes.
        block.closed = 1;
    } else {
        block.alignment = rel;
    }
}

// Run it once per analyzer: the results are appended to the members, and `indexed` below must have
// one entry for each block.
void CPDE_CE_PageTextAnalyzer::Analyze()
{
    if (!m_page)
        return;
    std::vector<int> formPath;
    Collect(*m_page, Matrix::identity(), formPath);

    // Closed lines take no item: only the open ones are asked, the newest first.
    std::vector<CPDE_CE_TextLine*> openLines;
    for (const auto& item : m_items) {
        CPDE_CE_TextLine* target = nullptr;
        for (auto it = openLines.rbegin(); it != openLines.rend(); ++it) {
            if (ItemMayJoinLine(*item, **it)) {
                target = *it;
                break;
            }
        }
        if (!target) {
            m_lines.push_back(std::make_unique<CPDE_CE_TextLine>());
            target = m_lines.back().get();
            openLines.push_back(target);
        }
        AddItemToLine(*target, item.get());
        if (target->closed)
            openLines.erase(std::find(openLines.rbegin(), openLines.rend(), target).base() - 1);
    }

    // Has to come before the blocks are built, because it destroys the lines it cuts and blocks
    // keep plain pointers to lines.
    SplitTableCells();

    // Open blocks by the centre of their last line: a line is asked only of those whose last
    // line is near enough to take it, newest first. Blocks whose last line is not finite are
    // always asked.
    std::multimap<float, size_t> byCentre;
    std::multiset<float> heights;
    std::set<size_t> always;
    // Remembers a block's entry in the maps so that exactly this entry can be erased later. `at`
    // is valid only while `mapped` is true.
    struct Indexed {
        std::multimap<float, size_t>::iterator at;
        float height = 0;
        bool mapped = false;
    };
    std::vector<Indexed> indexed;
    auto unindex = [&](size_t k) {
        if (indexed[k].mapped) {
            byCentre.erase(indexed[k].at);
            // Erases through an iterator because erasing by value would remove every equal height.
            heights.erase(heights.find(indexed[k].height));
            indexed[k].mapped = false;
        }
        always.erase(k);
    };
    // Must follow every line added to a block, as both the last line and the closed state may have
    // changed. A closed block simply stays out of the index.
    auto reindex = [&](size_t k) {
        unindex(k);
        const CPDE_CE_TextBlock& block = *m_blocks[k];
        if (block.closed)
            return;
        const CPDE_CE_TextLine& last = *block.lines.back();
        const float h = last.rect.height(), c = last.rect.y0 + h / 2;
        if (!std::isfinite(h) || !std::isfinite(c)) {
            always.insert(k);
            return;
        }
        indexed[k].at = byCentre.emplace(c, k);
        indexed[k].height = h;
        indexed[k].mapped = true;
        heights.insert(h);
    };
    std::vector<size_t> candidates;
    for (const auto& line : m_lines) {
        candidates.assign(always.begin(), always.end());
        const float hn = line->rect.height(), cn = line->rect.y0 + hn / 2;
        if (std::isfinite(hn) && std::isfinite(cn)) {
            const double tallest = heights.empty() ? 0.0 : double(*heights.rbegin());
            const double reach = std::max(0.0, 2 * std::max(double(hn), tallest)) * 1.01 + 1;
            const auto end = byCentre.upper_bound(float(double(cn) + reach));
            for (auto it = byCentre.lower_bound(float(double(cn) - reach)); it != end; ++it)
                candidates.push_back(it->second);
        } else {
            for (const auto& entry : byCentre)
                candidates.push_back(entry.second);
        }
        // Higher indexes are newer blocks, and the first one that accepts the line wins.
        std::sort(candidates.begin(), candidates.end(), std::greater<>());
        CPDE_CE_TextBlock* target = nullptr;
        size_t index = 0;
        for (size_t k : candidates) {
            if (LineMayJoinBlock(*line, *m_blocks[k])) {
                target = m_blocks[k].get();
                index = k;
                break;
            }
        }
        if (!target) {
            m_blocks.push_back(std::make_unique<CPDE_CE_TextBlock>());
            indexed.emplace_back();
            target = m_blocks.back().get();
            index = m_blocks.size() - 1;
        }
        AddLineToBlock(*target, line.get());
        reindex(index);
    }
}

// Hands the analyzer to the caller, since it owns the blocks behind the rectangles. `rects` and
// `elements` are emptied first and then filled in step, so one index names the same block in both.
void GetPageBlockRects(const PageObjectList* page,
    std::unique_ptr<CPDE_CE_PageTextAnalyzer>& analyzer, std::vector<Rect>& rects,
    const CPDE_CE_BlockKey& blockKey, std::vector<long long>* elements)
{
    analyzer = std::make_unique<CPDE_CE_PageTextAnalyzer>(page, blockKey);
    analyzer->Analyze();
    rects.clear();
    if (elements)
        elements->clear();
    for (const auto& block : analyzer->Blocks()) {
        rects.push_back(block->rect);
        if (elements)
            elements->push_back(block->element);
    }
}

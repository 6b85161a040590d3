// The page windows' index of annotation boxes: which annotations a point or a rectangle meets,
// top-most first, after additions, removals, moves, zoom and scroll changes, hidden annotations
// and boxes that change without telling.
#include "view/annot_box_index.h"

#include "document/annot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using IntRect = qx::pdfcore::IntRect;

// A page of annotations with rectangles in page units; the box in the window is the rectangle
// scaled by the key's a and moved by (e, f), as the page matrix would.
struct Page {
    // Owns the annotations. remove() takes one out of order and names but leaves it here, so a
    // pointer to a removed annotation still points to a live object.
    std::vector<std::unique_ptr<CReader_Annot>> made;
    std::vector<CReader_Annot*> order;  // top-most first
    // Rectangles in page units. Tests change an entry directly and then have to tell the index, as
    // the map alone moves nothing.
    std::map<const CReader_Annot*, IntRect> rects;
    std::map<const CReader_Annot*, std::string> names;
    // Marks annotations whose box may change without notice; sync() hands the mark to the index.
    // An annotation with no entry reads as false, since operator[] makes one.
    std::map<const CReader_Annot*, bool> changing;
    // Starts at scale 1 with no offset, so page units and window pixels agree until a step changes
    // a, e or f.
    AnnotBoxIndex::Key key {1, 0, 0, 1, 0, 0, 0, 0};
    AnnotBoxIndex index;

    // Places the annotation at position at of the display order: 0 is top-most, a negative value
    // appends it at the bottom.
    CReader_Annot* add(const std::string& name, IntRect rect, int at = -1)
    {
        made.push_back(std::make_unique<CReader_Annot>(nullptr, nullptr));
        CReader_Annot* annot = made.back().get();
        rects[annot] = rect;
        names[annot] = name;
        order.insert(at < 0 ? order.end() : order.begin() + at, annot);
        return annot;
    }
    CReader_Annot* find(const std::string& name) const
    {
        for (const auto& [annot, n] : names)
            if (n == name)
                return const_cast<CReader_Annot*>(annot);
        return nullptr;
    }
    void remove(const std::string& name)
    {
        CReader_Annot* annot = find(name);
        std::erase(order, annot);
        names.erase(annot);
    }
    // Brings the index up to date with order and key. The index decides which boxes it asks the
    // callback for, and the tests measure that choice through ComputedCount().
    void sync()
    {
        index.Sync(order, key, [this](CReader_Annot* annot, bool& moving) {
            moving = changing[annot];
            const IntRect r = rects[annot];
            // The factors are cut to whole numbers, so the tests keep to integral scales and
            // offsets. With a = 2 and e = -50, x from 100 to 110 becomes 150 to 170.
            const int s = int(key.a), dx = int(key.e), dy = int(key.f);
            return IntRect {r.x0 * s + dx, r.y0 * s + dy, r.x1 * s + dx, r.y1 * s + dy};
        });
    }
    // Syncs first, so a change made just before is seen, and then turns the positions found into
    // names, in the order the index gives them.
    std::vector<std::string> at(int x, int y)
    {
        sync();
        std::vector<std::string> out;
        for (int position : index.QueryPoint(x, y))
            out.push_back(names[index.At(position)]);
        return out;
    }
};

using Names = std::vector<std::string>;

struct Step {
    const char* what;
    std::function<void(Page&)> act;
    int x, y;
    Names expected;
    // How many boxes the step computes; -1: not checked.
    int computed;
};

TEST(AnnotBoxIndexTest, AnswersTheAnnotationsAtAPointThroughChanges)
{
    Page page;
    // "top" overlaps "bottom" at (15, 15); "far" lies alone far right.
    page.add("top", {10, 10, 30, 30});
    page.add("bottom", {0, 0, 20, 20});
    page.add("far", {900, 900, 920, 920});
    // Each step starts from the page the one before it left, so their order matters, and a step
    // put in between can change the counts of later ones.
    const Step steps[] = {
        {"first build: top-most first where they overlap", [](Page&) {}, 15, 15, {"top", "bottom"},
            3},
        {"half-open boxes: the right edge is outside", [](Page&) {}, 20, 5, {}, 0},
        {"alone", [](Page&) {}, 905, 905, {"far"}, 0},
        {"an addition on top is computed alone",
            [](Page& p) {
                p.add("new", {12, 12, 16, 16}, 0);
            },
            14, 14, {"new", "top", "bottom"}, 1},
        {"a removal is gone, the rest is kept", [](Page& p) { p.remove("top"); }, 15, 15,
            {"new", "bottom"}, 0},
        {"a move told by the annotation",
            [](Page& p) {
                CReader_Annot* far = p.find("far");
                p.rects[far] = {100, 100, 110, 110};
                qx::document::NoteAnnotBoxChanged(far);
            },
            105, 105, {"far"}, 1},
        {"and its old place is empty", [](Page&) {}, 905, 905, {}, 0},
        {"a move marked by the window",
            [](Page& p) {
                CReader_Annot* bottom = p.find("bottom");
                p.rects[bottom] = {200, 0, 220, 20};
                p.index.MarkChanged(bottom);
            },
            5, 5, {}, 1},
        {"hidden: an empty box meets nothing",
            [](Page& p) {
                CReader_Annot* bottom = p.find("bottom");
                // The box was {200, 0, 220, 20} until now, so (210, 10) would still hit it if the
                // old box had stayed in the index.
                p.rects[bottom] = {};
                qx::document::NoteAnnotBoxChanged(bottom);
            },
            210, 10, {}, 1},
        {"zoom: every box again", [](Page& p) { p.key.a = 2; }, 210, 210, {"far"}, 3},
        {"scroll by whole pixels shifts the boxes", [](Page& p) { p.key.e = -50; }, 160, 210,
            {"far"}, 0},
        {"another tool: every box again", [](Page& p) { p.key.state = 7; }, 160, 210, {"far"}, 3},
        {"another mode: every box again", [](Page& p) { p.key.mode = 1; }, 160, 210, {"far"}, 3},
        {"a box that changes untold is always answered",
            [](Page& p) {
                // At scale 2 and offset -50 the box is {-50, 0, -48, 2}, far from (600, 600). The
                // annotation is answered there because it is marked as changing, not because its
                // box is hit.
                CReader_Annot* annot = p.add("field", {0, 0, 1, 1});
                p.changing[annot] = true;
            },
            600, 600, {"field"}, 1},
        {"every box again when told", [](Page& p) { p.index.Invalidate(); }, 160, 210,
            {"far", "field"}, 4},
    };
    for (const Step& step : steps) {
        // The counter runs on from step to step, so a step's own work is a difference. at() syncs
        // once, and that sync is what gets measured.
        const std::uint64_t before = page.index.ComputedCount();
        step.act(page);
        EXPECT_EQ(page.at(step.x, step.y), step.expected) << step.what;
        if (step.computed >= 0)
            EXPECT_EQ(int(page.index.ComputedCount() - before), step.computed) << step.what;
    }
}

TEST(AnnotBoxIndexTest, RectanglesAndForgottenChanges)
{
    Page page;
    // A column of overlapping squares, as a dense page has.
    for (int i = 0; i < 2000; ++i)
        page.add("a" + std::to_string(i),
            {(i % 25) * 24, i / 25 * 2, (i % 25) * 24 + 20, i / 25 * 2 + 16});
    // A rectangle meets the boxes that a look at every box finds, in display order, after
    // each change of the page's list.
    auto check = [&](const char* what) {
        page.sync();
        // A failed ASSERT leaves just this lambda, so the later changes are still tried.
        ASSERT_EQ(page.index.Count(), int(page.order.size())) << what;
        // In the first build this reaches columns 1 and 2 (x 24 to 44 and 48 to 68) in rows 13 to
        // 23, since 2 * 13 + 16 = 42 > 40 and 2 * 23 = 46 < 47: 22 squares.
        const IntRect r {24, 40, 70, 47};
        const std::vector<int> hits = page.index.Query(r);
        EXPECT_FALSE(hits.empty()) << what;
        // The binary search below needs the positions in ascending order.
        EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end())) << what;
        for (int position = 0; position < page.index.Count(); ++position) {
            EXPECT_EQ(page.index.At(position), page.order[size_t(position)]) << what;
            const IntRect& box = page.index.BoxAt(position);
            // Half-open overlap: a box that merely touches an edge of the rectangle does not meet
            // it.
            const bool meets = box.x0 < r.x1 && box.x1 > r.x0 && box.y0 < r.y1 && box.y1 > r.y0;
            EXPECT_EQ(std::binary_search(hits.begin(), hits.end(), position), meets)
                << what << " " << position;
        }
    };
    const struct {
        const char* what;
        std::function<void()> act;
    } changes[] = {
        {"built", [] {}},
        {"three removed among the hits",
            [&] { page.order.erase(page.order.begin() + 50, page.order.begin() + 53); }},
        {"one added among them",
            [&] {
                page.add("b", {30, 41, 40, 45}, 60);
            }},
        {"one added on top",
            [&] {
                page.add("c", {60, 44, 65, 46}, 0);
            }},
        {"one moved down the order",
            [&] {
                // The box of c stays as it is and only its place changes, so the hits must now
                // list it at position 1500 instead of 0.
                CReader_Annot* c = page.order.front();
                page.order.erase(page.order.begin());
                page.order.insert(page.order.begin() + 1500, c);
            }},
        {"many removed",
            [&] { page.order.erase(page.order.begin() + 100, page.order.begin() + 400); }},
    };
    for (const auto& change : changes) {
        change.act();
        check(change.what);
    }
    // More changes than the record keeps: every box again.
    CReader_Annot* first = page.order.front();
    for (int i = 0; i < 5000; ++i)
        qx::document::NoteAnnotBoxChanged(first);
    // One annotation was noted, yet all 1699 boxes in the list (2000 - 3 + 1 + 1 - 300) are
    // expected to be computed again.
    const std::uint64_t before = page.index.ComputedCount();
    page.sync();
    EXPECT_EQ(page.index.ComputedCount() - before, page.order.size());
    // An object deleted and another made at its address is not taken for it.
    page.made.front().reset();
    // After the moves above, first is again the front of both made and order, so the object just
    // deleted is the one still listed at position 0. Here its address serves as a map key and is
    // not followed.
    page.rects[first] = {1000, 1000, 1010, 1010};  // the "new" object at the same address
    const std::uint64_t reused = page.index.ComputedCount();
    page.sync();
    EXPECT_EQ(page.index.ComputedCount() - reused, 1u);
    EXPECT_EQ(page.index.BoxAt(0), (IntRect {1000, 1000, 1010, 1010}));
}

}  // namespace

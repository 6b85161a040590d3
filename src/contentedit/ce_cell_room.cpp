#include "contentedit/ce_cell_room.h"

#include <algorithm>
#include <cmath>

namespace qx::contentedit {

namespace {

using pdfcore::Rect;

// A box on the line's line: sharing at least half the lower of the two heights.
bool onLine(const Rect& box, const Rect& line)
{
    const float shared = std::min(box.y1, line.y1) - std::max(box.y0, line.y0);
    return shared >= 0.5f * std::min(box.height(), line.height());
}

// Boxes of text on one line and nearer than `gap` joined into the runs of words they draw.
std::vector<Rect> joinedRuns(std::vector<Rect> boxes, float gap)
{
    std::sort(boxes.begin(), boxes.end(), [](const Rect& a, const Rect& b) { return a.x0 < b.x0; });
    std::vector<Rect> runs;
    for (const Rect& b : boxes) {
        if (b.isEmpty())
            continue;
        auto joined = std::find_if(runs.begin(), runs.end(),
            [&](const Rect& r) { return onLine(b, r) && onLine(r, b) && b.x0 - r.x1 < gap; });
        if (joined != runs.end())
            *joined = joined->united(b);
        else
            runs.push_back(b);
    }
    return runs;
}

}  // namespace

CellRoom CellRoomOf(const Rect& line, const std::vector<Rect>& texts,
    const std::vector<Rect>& paths, const Rect& page)
{
    CellRoom room;
    const float h = line.height();
    if (line.isEmpty() || h <= 0)
        return room;
    const float quarter = 0.25f * h;
    const float slack = 0.5f;
    const std::vector<Rect> runs = joinedRuns(texts, quarter);

    // Text on the line to each side, and the rules (thin upright paths, or the sides of a frame
    // around the line) to each side.
    float textLeft = -1e9f, textRight = 1e9f;
    for (const Rect& r : runs) {
        if (!onLine(r, line))
            continue;
        if (r.x0 >= line.x1 - slack)
            textRight = std::min(textRight, r.x0);
        else if (r.x1 <= line.x0 + slack)
            textLeft = std::max(textLeft, r.x1);
    }
    float ruleLeft = -1e9f, ruleRight = 1e9f;
    for (const Rect& p : paths) {
        const bool across = p.y0 <= line.y0 + slack && p.y1 >= line.y1 - slack;
        if (!across)
            continue;
        if (p.width() <= 3) {
            if (p.x0 >= line.x1 - slack)
                ruleRight = std::min(ruleRight, p.x0);
            else if (p.x1 <= line.x0 + slack)
                ruleLeft = std::max(ruleLeft, p.x1);
        } else if (p.x0 < line.x0 && p.x1 > line.x1 && p.height() < 6 * h) {
            ruleLeft = std::max(ruleLeft, p.x0);
            ruleRight = std::min(ruleRight, p.x1);
        }
    }
    const bool besideText = textLeft > -1e9f || textRight < 1e9f;
    const bool ruled = ruleLeft > -1e9f && ruleRight < 1e9f;
    room.found = besideText || ruled;
    if (!room.found)
        return room;

    // A rule keeps the line as far from it as the line is from the rule on its other side.
    const float padLeft = ruled ? std::clamp(ruleRight - line.x1, 0.5f, quarter) : quarter;
    const float padRight = ruled ? std::clamp(line.x0 - ruleLeft, 0.5f, quarter) : quarter;
    room.x0 = std::max({page.x0, textLeft + quarter, ruleLeft + padLeft});
    room.x1 = std::min({page.x1, textRight - quarter, ruleRight - padRight});
    room.x0 = std::min(room.x0, line.x0);
    room.x1 = std::max(room.x1, line.x1);

    // The edge the column shares with the line: runs above or below it in its room that end,
    // start or centre where it does.
    const float tolerance = std::max(0.6f, 0.05f * h);
    int left = 0, right = 0, centred = 0;
    for (const Rect& r : runs) {
        if (onLine(r, line) || r.x1 < room.x0 - slack || r.x0 > room.x1 + slack ||
            std::min(r.x1, line.x1) <= std::max(r.x0, line.x0))
            continue;
        left += std::abs(r.x0 - line.x0) < tolerance;
        right += std::abs(r.x1 - line.x1) < tolerance;
        centred += std::abs(r.x0 + r.x1 - line.x0 - line.x1) < 2 * tolerance;
    }
    if (right > left && right >= centred)
        room.alignment = 2;
    else if (centred > left && centred > right)
        room.alignment = 1;
    else if (left == 0 && right == 0 && centred == 0 && ruled) {
        // A cell of its own in its column: the side nearer its rule.
        const float toLeft = line.x0 - ruleLeft, toRight = ruleRight - line.x1;
        if (std::abs(toLeft - toRight) < tolerance && toLeft > quarter)
            room.alignment = 1;
        else if (toRight < 0.5f * toLeft)
            room.alignment = 2;
    }
    return room;
}

float CellScale(float width, float scale, float room, float loaded)
{
    if (!(width > 0) || !(scale > 0) || !(room > 0))
        return loaded;
    return std::min(loaded, scale * room / width);
}

}  // namespace qx::contentedit

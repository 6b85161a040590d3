/*
 * Places the pages of a document in a grid and turns zoom, scroll position and destinations into
 * pixel positions for the viewer. Control mostly runs one way: computeGrid fixes rows, columns and
 * unzoomed sizes, computeZoom picks a factor from them, and applyZoom derives the extents and
 * corrects the scroll position. The go-to and history methods fill in the destination and two
 * flags, then let relayout run that chain. Sizes are kept at zoom 1 while margins and spacing are
 * pixels that do not scale, which is why the formulas multiply only the former. Layout modes 1 and
 * 3 scroll continuously through all rows; the others show one current row at a time.
 */
#include "viewer/page_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "pdfcore/navigation.h"
#include "pdfcore/page.h"
#include "viewer/page_viewer.h"

using qx::pdfcore::IntRect;

namespace {

// Bounds the double positions before they are cast to int, because casting a value that does not
// fit is undefined behaviour.
constexpr double kLimit = 2147483648.0;  // 2^31
constexpr double kMinRelayoutZoom = 0.08;
constexpr double kMaxRelayoutZoom = 64.0;

// Truncation toward zero that saturates instead of overflowing.
int tr(double v)
{
    // NaN fails both range comparisons below, so it needs its own answer before the cast.
    if (std::isnan(v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

// A fit ratio; an empty extent to fit (an empty page) cannot divide by zero, and the zoom
// stays within what a relayout allows.
double fitRatio(double available, double extent)
{
    // Written as a negation so that NaN takes this branch too. The large result lets the other
    // direction decide when fitPageZoom takes the smaller of two ratios.
    if (!(extent > 0))
        return kMaxRelayoutZoom;
    // For example, 800 pixels for an extent of 1000 give 0.8, while a window with no room left
    // gives 0.08.
    return std::clamp(available / extent, kMinRelayoutZoom, kMaxRelayoutZoom);
}

}  // namespace

// Both pointers are kept, not owned, and the settings are read at once, so they must not be null
// and must outlive the layout.
CPDE_ViewerPageLayout::CPDE_ViewerPageLayout(
    ViewerDisplaySettings* settings, CPDE_ViewerImpl* viewer)
    : m_settings(settings)
    , m_viewer(viewer)
{
    m_dest.zoomMode = settings->zoomMode;
}

CPDE_ViewerPageLayout::~CPDE_ViewerPageLayout() = default;

// ---- grid

int CPDE_ViewerPageLayout::pageWidth(int page) const
{
    return m_viewer->PageDisplayWidth(page);
}

int CPDE_ViewerPageLayout::pageHeight(int page) const
{
    return m_viewer->PageDisplayHeight(page);
}

int CPDE_ViewerPageLayout::columnsNow() const
{
    if (!m_settings->twoUp)
        return 1;
    // At least 1 even for an empty document, because the column count is a divisor in the grid
    // arithmetic.
    return std::max(1, std::min(m_pageCount, m_settings->columns));
}

// Slots count the grid cells row by row from 0. A cover leaves slot 0 blank in either order. With
// 5 pages, page 0 has slot 0, or 4 when reversed; with a cover it has slot 1, or 5 when reversed.
// Uses the flags stored by computeGrid rather than the settings, so the answers match the grid
// last computed even after an option has changed.
int CPDE_ViewerPageLayout::slotOf(int page) const
{
    if (page < 0 || page >= m_gridPages)
        return -1;
    const int n = m_pageCount;
    if (m_gridCover)
        return m_gridReverse ? n - page : page + 1;
    return m_gridReverse ? n - 1 - page : page;
}

// The inverse of slotOf. Blank cells, such as the one beside a cover or those after the last page,
// fall outside the page range and give -1.
int CPDE_ViewerPageLayout::pageAtSlot(int slot) const
{
    if (slot < 0)
        return -1;
    const int n = m_pageCount;
    int page;
    if (m_gridCover)
        page = m_gridReverse ? n - slot : slot - 1;
    else
        page = m_gridReverse ? n - 1 - slot : slot;
    return page >= 0 && page < m_gridPages ? page : -1;
}

int CPDE_ViewerPageLayout::firstPageOfRow(int row) const
{
    if (row < 0 || row >= m_rowCount || m_columnCount <= 0)
        return -1;
    // The lowest page number rather than the leftmost cell: in reverse order the lowest page
    // stands at the right. A row without pages gives -1.
    int first = -1;
    for (int c = 0; c < m_columnCount; ++c) {
        const int page = pageAtSlot(row * m_columnCount + c);
        if (page >= 0 && (first < 0 || page < first))
            first = page;
    }
    return first;
}

int CPDE_ViewerPageLayout::RowOfPage(int page) const
{
    const int slot = slotOf(page);
    // -1 marks a page that is not in the grid, so callers must test it before using the row as an
    // index.
    return slot < 0 ? -1 : slot / m_columnCount;
}

int CPDE_ViewerPageLayout::ColumnOfPage(int page) const
{
    const int slot = slotOf(page);
    return slot < 0 ? -1 : slot % m_columnCount;
}

int CPDE_ViewerPageLayout::rowHeight(int row) const
{
    return m_uniform ? m_uniformHeight : m_rowHeights[size_t(row)];
}

int CPDE_ViewerPageLayout::columnWidth(int column) const
{
    return m_uniform ? m_uniformWidth : m_columnWidths[size_t(column)];
}

double CPDE_ViewerPageLayout::rowTop(int row) const
{
    // Valid for row == m_rowCount too, where it is the unzoomed height of all rows; rowHeight has
    // no such extra entry. The product is taken in 64 bits because many rows of tall pages can
    // exceed int.
    return m_uniform ? double(std::int64_t(row) * m_uniformHeight) : m_rowTops[size_t(row)];
}

void CPDE_ViewerPageLayout::computeGrid()
{
    const int n = m_pageCount;
    const int c = columnsNow();
    const bool cover = m_settings->coverPage && m_settings->twoUp;
    // Pages take their places by arithmetic: nothing is stored per page.
    m_gridPages = std::min(n, m_viewer->GetPageCount());
    m_gridReverse = m_settings->reverseOrder;
    m_gridCover = cover;
    // A cover shifts the last page to slot n, which is in row n / c, so one row is added even when
    // n divides evenly: 4 pages in 2 columns take 3 rows with a cover and 2 without.
    int r = n / c + ((n % c) != 0 || cover ? 1 : 0);
    if (n == 0)
        r = 1;
    // Sizes are recomputed only when the grid shape changed or m_dirty is set, so a change that
    // alters page sizes or their order within the same shape has to set m_dirty.
    const bool changed = c != m_columnCount || r != m_rowCount || m_dirty;
    m_columnCount = c;
    m_rowCount = r;
    if (changed)
        computeSizes();
}

void CPDE_ViewerPageLayout::computeSizes()
{
    m_dirty = 0;
    // The union was gathered with the old column offsets, so it starts again with the new sizes.
    m_contentUnion = {};
    m_sized = true;
    // While every page has page 1's size, every row and column holds a page of that size (a
    // lone page in one column after a cover page leaves row 0 empty: counted page by page).
    m_uniform = m_viewer->SizesUniform() && m_gridPages == m_pageCount && m_pageCount > 0 &&
        !(m_gridCover && m_columnCount == 1);
    if (m_uniform) {
        m_uniformWidth = pageWidth(0);
        m_uniformHeight = pageHeight(0);
        // The tables are emptied because the accessors calculate from the single page size in this
        // mode; reading the tables directly would go out of range.
        m_rowHeights.clear();
        m_columnWidths.clear();
        m_rowTops.clear();
        return;
    }
    m_rowHeights.assign(size_t(m_rowCount), 0);
    m_columnWidths.assign(size_t(m_columnCount), 0);
    for (int i = 0; i < m_gridPages; ++i) {
        const int slot = slotOf(i);
        const int r = slot / m_columnCount;
        const int c = slot % m_columnCount;
        if (r < 0 || r >= m_rowCount || c < 0 || c >= m_columnCount)
            continue;
        // A row is as high as its tallest page and a column as wide as its widest, all at zoom 1.
        m_rowHeights[size_t(r)] = std::max(m_rowHeights[size_t(r)], pageHeight(i));
        m_columnWidths[size_t(c)] = std::max(m_columnWidths[size_t(c)], pageWidth(i));
    }
    // Running sums with one extra entry for the end: heights 800 and 600 give tops 0, 800 and
    // 1400.
    m_rowTops.assign(size_t(m_rowCount) + 1, 0);
    for (int r = 0; r < m_rowCount; ++r)
        m_rowTops[size_t(r) + 1] = m_rowTops[size_t(r)] + m_rowHeights[size_t(r)];
}

int CPDE_ViewerPageLayout::currentRow() const
{
    // The clamp covers a current page left over from a longer document, and an unplaced page
    // counts as row 0, so the result can index the rows of a computed grid.
    const int r = RowOfPage(std::clamp(m_currentPage, 0, std::max(0, m_pageCount - 1)));
    return r < 0 ? 0 : r;
}

static bool isContinuous(const ViewerDisplaySettings* s)
{
    return s->layoutMode == 1 || s->layoutMode == 3;
}

// Unzoomed width of the columns left of the given one, without spacing; passing the column count
// gives the whole row.
double CPDE_ViewerPageLayout::widthSumBefore(int row, int column) const
{
    double sum = 0;
    const bool cover = m_settings->coverPage && m_settings->twoUp;
    // Layout 2 measures the pages of the row itself. The first and last rows of a cover layout use
    // the column widths instead, since a blank cell has no page width and its neighbour would
    // slide into its place.
    if (m_settings->layoutMode == 2 && !(cover && (row == 0 || row == m_rowCount - 1))) {
        if (row < 0 || row >= m_rowCount)
            return 0;
        for (int c = 0; c < column && c < m_columnCount; ++c)
            if (const int page = pageAtSlot(row * m_columnCount + c); page >= 0)
                sum += pageWidth(page);
        return sum;
    }
    if (!m_sized)
        return 0;
    for (int c = 0; c < column && c < m_columnCount; ++c)
        sum += columnWidth(c);
    return sum;
}

double CPDE_ViewerPageLayout::contentWidthSum() const
{
    // A single-page layout fits the current page, not the widest one in the document.
    if (m_settings->layoutMode == 0)
        return m_pageCount > 0 ? pageWidth(std::clamp(m_currentPage, 0, m_pageCount - 1)) : 0;
    return widthSumBefore(currentRow(), m_columnCount);
}

int CPDE_ViewerPageLayout::tallestRow() const
{
    if (!m_sized)
        return 0;
    // With one row on show only that row has to fit; continuous layouts take the tallest of all,
    // so the fit does not change while scrolling.
    if (!isContinuous(m_settings))
        return rowHeight(currentRow());
    if (m_uniform)
        return m_uniformHeight;
    int h = 0;
    for (int v : m_rowHeights)
        h = std::max(h, v);
    return h;
}

// Derives the left edge, vertical inset and document size for zoom z. It has to run before
// positions or scroll limits are taken at that zoom, since rowTopY, clampX and clampYContinuous
// read these values.
void CPDE_ViewerPageLayout::computeExtents(double z)
{
    const ViewerDisplaySettings& s = *m_settings;
    const IntRect& client = m_viewer->ClientRect();
    const double sum = contentWidthSum();
    const int c = m_columnCount;
    const int wc = tr(z * sum + (c - 1) * s.hSpacing);
    // Centres the content when it leaves room beyond margin and spacing: 600 pixels in a client
    // width of 1000 start at 200. Otherwise the content starts right after them.
    m_left = wc + 2 * (s.hMargin + s.hSpacing) < client.width() ? (client.width() - wc) / 2
                                                                : s.hMargin + s.hSpacing;
    int contentHeight;
    if (isContinuous(&s))
        contentHeight = tr(z * rowTop(m_rowCount) + (m_rowCount - 1) * s.vSpacing);
    else
        contentHeight = tr(z * rowHeight(currentRow()));
    // m_vInset is the free height above and below together; positions use half of it. Content 600
    // high in a client height of 900 gives 300, so the page starts 150 down.
    if (client.height() > 2 * (s.vMargin + s.vSpacing) + contentHeight)
        m_vInset = client.height() - contentHeight;
    else
        m_vInset = 2 * (s.vMargin + s.vSpacing);
    // Must follow m_vInset, which rowTopY adds once per row in paged layouts.
    m_docHeight = rowTopY(m_rowCount, z);
    m_docWidth = tr(z * sum + (c >= 2 ? (c - 1) * s.hSpacing : 0) + 2 * (s.hMargin + s.hSpacing));
}

// Top of a row's band in document pixels, before scrolling. Row m_rowCount is allowed and gives
// the document's end. In a continuous layout at zoom 1, with spacing 10, margin 5 and heights 800
// and 600, the results are 15, 825 and 1440; the end includes both margins.
int CPDE_ViewerPageLayout::rowTopY(int row, double z) const
{
    const ViewerDisplaySettings& s = *m_settings;
    row = std::clamp(row, 0, m_rowCount);
    const double t = m_sized ? rowTop(row) : 0;
    if (isContinuous(&s)) {
        if (row < m_rowCount)
            return tr(z * t + (row + 1) * s.vSpacing + s.vMargin);
        return tr(z * t + (row + 1) * s.vSpacing + 2 * s.vMargin);
    }
    // Each paged band is its row plus a full inset, so the current row's band is at least as high
    // as the client area.
    return tr(z * t + double(row) * m_vInset);
}

// Top left corner of a page in document pixels. The page must be in the grid, because its row and
// column are used as indexes without a test.
void CPDE_ViewerPageLayout::pagePosition(int page, double z, double& left, double& top) const
{
    const ViewerDisplaySettings& s = *m_settings;
    const int r = RowOfPage(page);
    const int c = ColumnOfPage(page);
    const int pw = pageWidth(page);
    const int ph = pageHeight(page);
    const bool cont = isContinuous(&s);
    const int colW = cont ? columnWidth(c) : pw;
    int offset = 0;
    // A lone column centres narrower pages. With more columns, the even ones push pages to the
    // right and the odd ones leave them at the left, so the pages of a pair meet. A 500 wide page
    // in a 600 wide column moves by 50, 100 or 0. In paged layouts colW equals the page width and
    // nothing moves.
    if (m_columnCount == 1)
        offset = std::max(0, (tr(z * colW) - tr(z * pw)) / 2);
    else if (c % 2 == 0)
        offset = std::max(0, tr(z * colW) - tr(z * pw));
    left = tr(z * widthSumBefore(r, c) + c * s.hSpacing + m_left + offset);
    // Pages lower than their row are centred vertically in it.
    const int voff = std::max(0, (tr(z * rowHeight(r)) - tr(z * ph)) / 2);
    if (!cont) {
        top = double(rowTopY(r, z)) + m_vInset / 2 + voff;
    } else {
        const double v = double(r) * s.vSpacing + z * rowTop(r) + m_vInset / 2 + voff;
        top = v > kLimit ? 0 : tr(v);
    }
}

// ---- rectangles

void CPDE_ViewerPageLayout::GetPageViewRect(IntRect& out, int page)
{
    out = {};
    if (page < 0 || RowOfPage(page) < 0 || ColumnOfPage(page) < 0 || !m_sized)
        return;
    const double z = m_settings->zoom;
    double left, top;
    pagePosition(page, z, left, top);
    const double x0 = left - m_scrollX;
    const double y0 = top - m_scrollY;
    const double x1 = x0 + double(float(pageWidth(page)) * float(z));
    const double y1 = y0 + double(float(pageHeight(page)) * float(z));
    // A page scrolled out of int range keeps the empty rectangle, which MayBeVisible reads as an
    // unknown place.
    for (double v : {x0, y0, x1, y1})
        if (std::fabs(v) > kLimit)
            return;
    out = {int(x0), int(y0), int(x1), int(y1)};
}

bool CPDE_ViewerPageLayout::MayBeVisible(int page, const IntRect& client)
{
    IntRect r;
    GetPageViewRect(r, page);
    // Errs towards true: dropping a page whose place is unknown could leave it unpainted.
    if (r.x0 == 0 && r.y0 == 0 && r.x1 == 0 && r.y1 == 0)
        return true;  // no place known: let the record tell
    // The viewer grows page rectangles by 3 pixels.
    return r.x0 - 3 < client.x1 && client.x0 < r.x1 + 3 && r.y0 - 3 < client.y1 &&
        client.y0 < r.y1 + 3;
}

// The cell is the page's share of the window including surrounding space. Neighbours meet halfway
// through the spacing: with zoom 1, left edge 20, spacing 10 and two columns 100 wide, the cells
// run from 0 to 125 and from 125 to 250.
void CPDE_ViewerPageLayout::GetPageCellRect(IntRect& out, int page)
{
    out = {};
    const int r = RowOfPage(page);
    const int c = ColumnOfPage(page);
    if (r < 0 || c < 0 || !m_sized)
        return;
    const ViewerDisplaySettings& s = *m_settings;
    const double z = s.zoom;
    const bool cont = isContinuous(&s);
    const int colW = cont ? columnWidth(c) : pageWidth(page);
    const double l = z * widthSumBefore(r, c) + c * s.hSpacing + m_left;
    const int x0 = c == 0 ? 0 : tr(l) - s.hSpacing / 2;
    int w;
    if (m_columnCount == 1)
        w = tr(z * colW) + 2 * m_left;
    else if (c > 0 && c < m_columnCount - 1)
        w = tr(z * colW) + s.hSpacing;
    else
        w = tr(z * colW) + m_left + s.hSpacing / 2;
    int y0, h;
    const double rowH = rowHeight(r);
    if (cont) {
        const double m = double(r) * s.vSpacing + z * rowTop(r) + m_vInset / 2;
        y0 = r == 0 ? 0 : tr(m) - s.vSpacing / 2;
        if (r > 0 && r < m_rowCount - 1)
            h = tr(z * rowH + s.vSpacing);
        else
            h = m_vInset / 2 - s.vSpacing / 2 + tr(z * rowH + s.vSpacing);
    } else {
        // A paged cell covers its row with half the inset above and below.
        y0 = rowTopY(r, z);
        h = tr(z * rowH + 2 * (m_vInset / 2));
    }
    out = {x0 - m_scrollX, y0 - m_scrollY, x0 + w - m_scrollX, y0 + h - m_scrollY};
}

// ---- current page

BOOL CPDE_ViewerPageLayout::IsPageVisible(int page)
{
    if (RowOfPage(page) < 0 || !m_sized)
        return 0;
    const ViewerDisplaySettings& s = *m_settings;
    const IntRect& client = m_viewer->ClientRect();
    const double z = s.zoom;
    const int sy = m_scrollY;
    const int v = client.height();
    const int r = RowOfPage(page);
    // The destination may stem from an earlier page count, so it is clamped before it is looked
    // up.
    const int destPage = std::clamp(m_dest.page, 0, std::max(0, m_pageCount - 1));
    if (RowOfPage(destPage) >= 0) {
        double dl, dt;
        pagePosition(destPage, z, dl, dt);
        // Once the view holds the destination page's top and, from there, the height of the asked
        // page's row, only the destination page answers yes.
        if (dt >= sy && sy + v >= dt + tr(z * rowHeight(r)))
            return page == destPage;
    }
    double left, top;
    pagePosition(page, z, left, top);
    const int c = ColumnOfPage(page);
    const int colW = isContinuous(&s) ? columnWidth(c) : pageWidth(page);
    // The centre of the view in document pixels, compared with the column and row of the page.
    const double cx = m_scrollX + client.width() / 2;
    const double cy = sy + v / 2;
    const bool inColumn = cx > left && cx <= left + tr(z * colW);
    const bool inRow = cy > top && cy <= top + tr(z * rowHeight(r));
    if (inColumn && (inRow || top > sy))
        return 1;
    if (s.twoUp) {
        if (page != m_pageCount - 1)
            return 1;
        if (left + tr(z * colW) < client.width() - m_scrollX || (page == 0 && s.coverPage))
            return 1;
    }
    return 0;
}

// For paged layouts only; continuous ones always get 0. The position is in document pixels, like
// m_scrollY.
int CPDE_ViewerPageLayout::GetPageAtPosition(int y)
{
    if (isContinuous(m_settings) || m_rowCount <= 0 || !m_sized)
        return 0;
    const double z = m_settings->zoom;
    int w = rowAtY(y, z);
    if (w < 0)
        w = m_rowCount - 1;
    const int cur = currentRow();
    if (w != cur) {
        // When moving up, the current page is kept as long as the top of its row would still be in
        // view. setScrollYRule uses the same test, so the two agree on when a row changes.
        if (m_scrollY > y && y + m_viewer->ClientRect().height() > rowTopY(cur, z))
            return m_currentPage;
        if (const int first = firstPageOfRow(w); first >= 0)
            return first;
    }
    return m_currentPage;
}

int CPDE_ViewerPageLayout::rowAtY(int y, double z) const
{
    if (m_rowCount <= 0)
        return -1;
    // Row bands rise with the row while the inset is not negative: a binary search.
    if (isContinuous(m_settings) ? m_settings->vSpacing < 0 || m_settings->vMargin < 0
                                 : m_vInset < 0) {
        for (int r = 0; r < m_rowCount; ++r)
            if (rowTopY(r, z) <= y && y < rowTopY(r + 1, z))
                return r;
        return -1;
    }
    if (rowTopY(0, z) > y)
        return -1;
    int lo = 1;
    int hi = m_rowCount + 1;  // the first k in [1, rowCount] with rowTopY(k) > y
    // With tops 15, 825 and 1440, y = 900 ends at k = 2 and gives row 1. From 1440 on no top is
    // greater, lo passes the row count and the result is -1.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (rowTopY(mid, z) > y)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo > m_rowCount ? -1 : lo - 1;
}

// Narrows the pages worth testing to an interval around the client rectangle. It may be too wide
// but should not miss a page, so whenever the arithmetic below cannot be relied on, the full range
// set first stands.
void CPDE_ViewerPageLayout::PagesNear(const IntRect& client, int pageCount, int& first, int& last)
{
    first = 0;
    last = pageCount - 1;
    const ViewerDisplaySettings& s = *m_settings;
    const bool cont = isContinuous(&s);
    const double z = s.zoom;
    if (!m_sized || m_gridPages != pageCount || pageCount <= 0 || m_columnCount <= 0 || !(z > 0) ||
        s.vSpacing < 0 || m_vInset < 0)
        return;
    // The top of row r's band; a page of row r lies within [top(r), top(r + 1) + 2].
    auto top = [&](int r) {
        return cont ? double(r) * s.vSpacing + z * rowTop(r) + m_vInset / 2
                    : z * rowTop(r) + double(r) * m_vInset;
    };
    // The sum is kept in double, so the test itself cannot overflow.
    if (top(m_rowCount) + z * rowHeight(m_rowCount - 1) > kLimit / 2)
        return;  // beyond int range a page's place saturates: let every page tell
    // Client coordinates become document coordinates, with 8 pixels to spare for rounding and the
    // grown page rectangles.
    const double from = double(m_scrollY) + client.y0 - 8;
    const double to = double(m_scrollY) + client.y1 + 8;
    // The first row ending after `from` and the last starting before `to`.
    int lo = 0, hi = m_rowCount - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (top(mid + 1) + 2 > from)
            hi = mid;
        else
            lo = mid + 1;
    }
    int r0 = lo;
    lo = 0;
    hi = m_rowCount - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (top(mid) < to)
            lo = mid;
        else
            hi = mid - 1;
    }
    int r1 = lo;
    // A window that falls between two rows can give the two searches crossed results.
    if (r0 > r1)
        std::swap(r0, r1);
    r0 = std::max(0, r0 - 1);
    r1 = std::min(m_rowCount - 1, r1 + 1);
    // Slots r0 * c .. (r1 + 1) * c - 1 hold an interval of pages, in either order.
    const int a = r0 * m_columnCount;
    // Rows 1 to 2 of 10 pages in 2 columns are slots 2 to 5. They hold pages 2 to 5, or 7 down to
    // 4 in reverse order, hence the min and max below.
    const int b = (r1 + 1) * m_columnCount - 1;
    const int n = m_pageCount;
    int pa, pb;
    if (m_gridCover) {
        pa = m_gridReverse ? n - a : a - 1;
        pb = m_gridReverse ? n - b : b - 1;
    } else {
        pa = m_gridReverse ? n - 1 - a : a;
        pb = m_gridReverse ? n - 1 - b : b;
    }
    first = std::max(0, std::min(pa, pb));
    last = std::min(pageCount - 1, std::max(pa, pb));
}

// ---- scrolling

int CPDE_ViewerPageLayout::clampX(int x) const
{
    const int cw = m_viewer->ClientRect().width();
    if (m_docWidth <= cw)
        return 0;
    // The test above keeps the upper bound positive, as std::clamp needs bounds in order.
    return std::clamp(x, 0, m_docWidth - cw);
}

int CPDE_ViewerPageLayout::clampYContinuous(int y) const
{
    const int ch = m_viewer->ClientRect().height();
    if (m_docHeight <= ch)
        return 0;
    return std::clamp(y, 0, m_docHeight - ch);
}

// Ignores negative positions instead of moving to 0. The viewer is told even when the clamped
// position did not change, with a difference of 0.
void CPDE_ViewerPageLayout::SetScrollX(int x)
{
    if (x < 0)
        return;
    const int old = m_scrollX;
    m_scrollX = clampX(x);
    // The float copy is what CreateViewState saves and what relayout returns to when there is no
    // destination point.
    m_lastScrollX = float(m_scrollX);
    m_viewer->OnScrolled(m_scrollX - old, 0);
}

void CPDE_ViewerPageLayout::SetScrollY(int y, BOOL flipPages, BOOL stayOnPage)
{
    if (y < 0)
        return;
    setScrollYRule(y, flipPages, stayOnPage, m_scrollY);
}

void CPDE_ViewerPageLayout::ScrollBy(int dx, int dy, BOOL stayOnPage)
{
    const int oldX = m_scrollX;
    m_scrollX = clampX(m_scrollX + dx);
    m_lastScrollX = float(m_scrollX);
    if (m_scrollX != oldX)
        m_viewer->OnScrolled(m_scrollX - oldX, 0);
    // Unlike SetScrollY this lets a negative target through; the rule then clamps it or turns to
    // the previous row.
    setScrollYRule(m_scrollY + dy, 1, stayOnPage, m_scrollY);
}

// Decides where a vertical scroll ends. Continuous layouts only clamp. Paged ones either hold the
// view inside the current row or make another row current, in which case makeRowCurrent sets the
// position and this method returns without calling OnScrolled.
void CPDE_ViewerPageLayout::setScrollYRule(int y, BOOL flipPages, BOOL stayOnPage, int oldY)
{
    const double z = m_settings->zoom;
    const int v = m_viewer->ClientRect().height();
    int s = y;
    if (isContinuous(m_settings) || !m_sized) {
        s = clampYContinuous(s);
    } else if (stayOnPage) {
        const int row = currentRow();
        const int lo = rowTopY(row, z);
        const int hi = rowTopY(row + 1, z);
        // Keeps the view within the row's band: with a band from 1000 to 1800 and a client height
        // of 500, a target of 1500 becomes 1300. The max comes last, so a band lower than the
        // window shows its top.
        s = v >= hi ? 0 : std::max(lo, std::min(s, hi - v));
    } else {
        const int cur = currentRow();
        const int w = rowAtY(s, z);
        bool ruleTwo = true;
        if (w >= 0 && w != cur) {
            // A target in another row turns to it, except on the way up while the current row's
            // top would stay in view. Moving up lands on the end of the new row, moving down on
            // its top.
            if (!(s < oldY && s + v > rowTopY(cur, z))) {
                makeRowCurrent(w, s < oldY ? rowTopY(w + 1, z) - v : rowTopY(w, z));
                return;
            }
        }
        if (ruleTwo) {
            const int g = rowTopY(cur, z);
            const int h = rowTopY(cur + 1, z);
            if (s + v > h && s + v < m_docHeight) {
                // The view stops at the row's end first and turns on the next step. With the end
                // at 2000, client height 500 and inset 40, going from 1400 to 1600 stops at 1500;
                // asking for 1600 again from there makes the next row current.
                if (!flipPages || oldY + v < h - m_vInset) {
                    s = h - v;
                } else {
                    makeRowCurrent(cur + 1, h);
                    return;
                }
            }
            if (s < g) {
                // The same for the upper edge: a view further than one inset below the row's top
                // stops there, a nearer one turns to the end of the previous row. On row 0,
                // makeRowCurrent gets -1 and changes nothing.
                if (!flipPages || oldY > g + m_vInset) {
                    s = g;
                } else {
                    makeRowCurrent(cur - 1, g - v);
                    return;
                }
            }
        }
        s = clampYContinuous(s);
    }
    m_scrollY = s;
    m_lastScrollY = float(s);
    m_viewer->OnScrolled(0, s - oldY);
}

void CPDE_ViewerPageLayout::makeRowCurrent(int row, int position)
{
    if (row < 0)
        return;
    row = std::min(row, m_rowCount - 1);
    const int first = firstPageOfRow(row);
    if (first < 0)
        return;
    // Position, current page and anchor must be set before SetZoom, which measures the current
    // row, scales around the anchor and clamps the position into the row's band.
    m_scrollY = std::max(0, position);
    m_lastScrollY = float(m_scrollY);
    m_currentPage = first;
    m_anchorPage = first;
    // A fit mode is worked out again for the new row's size. The zero fit sizes make mode 6 keep
    // its present zoom.
    SetZoom(m_settings->zoomMode, m_settings->zoom, 0, 0, 1);
    // Called last, so the handler finds the new page already laid out.
    if (IPDE_ViewerEventHandler* h = m_viewer->EventHandler())
        h->OnCurrentPageChanged(first);
}

// ---- zoom

double CPDE_ViewerPageLayout::fitWidthZoom(double s) const
{
    const ViewerDisplaySettings& st = *m_settings;
    const int cw = m_viewer->ClientRect().width();
    // Pages get what spacing and the gaps between columns leave: a client width of 1024 with
    // spacing 10, gap 4 and 2 columns leaves 1000, so a sum of 1250 gives 0.8.
    return fitRatio(std::max(0, cw - 2 * st.hSpacing - st.fitGap * (m_columnCount - 1)), s);
}

double CPDE_ViewerPageLayout::fitHeightZoom(double hmax) const
{
    const int ch = m_viewer->ClientRect().height();
    return fitRatio(std::max(0, ch - 2 * m_settings->vSpacing), hmax);
}

double CPDE_ViewerPageLayout::fitPageZoom(double s, double hmax) const
{
    return std::min(fitWidthZoom(s), fitHeightZoom(hmax));
}

void CPDE_ViewerPageLayout::addToContentUnion(int page)
{
    IntRect box;
    if (!m_viewer->PageContentBox(page, box))
        box = {0, 0, pageWidth(page), pageHeight(page)};
    const int c = ColumnOfPage(page);
    int offset = 0;
    // Repeats the column alignment of pagePosition at zoom 1, so that boxes of pages with
    // different widths share one coordinate system.
    if (c >= 0 && isContinuous(m_settings)) {
        const int colW = columnWidth(c);
        if (m_columnCount == 1)
            offset = std::max(0, (colW - pageWidth(page)) / 2);
        else if (c % 2 == 0)
            offset = std::max(0, colW - pageWidth(page));
    }
    box.x0 += offset;
    box.x1 += offset;
    // An empty union takes the first box as it is; merging with it would pull the origin in. After
    // that the union only grows until computeSizes clears it.
    if (m_contentUnion.isEmpty())
        m_contentUnion = box;
    else
        m_contentUnion = {std::min(m_contentUnion.x0, box.x0), std::min(m_contentUnion.y0, box.y0),
            std::max(m_contentUnion.x1, box.x1), std::max(m_contentUnion.y1, box.y1)};
}

double CPDE_ViewerPageLayout::fitVisibleZoom(double given)
{
    const int cw = m_viewer->ClientRect().width();
    if (m_settings->layoutMode == 1) {
        bool any = false;
        // Only pages the viewer holds a visible record for are measured. If there are none, the
        // given zoom stays.
        for (int i : m_viewer->RecordedPages()) {
            CPDE_ToRenderPageImpl* rec = m_viewer->ExistingRecord(i);
            if (rec && rec->IsVisible()) {
                addToContentUnion(i);
                any = true;
            }
        }
        return any ? fitRatio(cw, m_contentUnion.width() + 1) : given;
    }
    if (m_settings->layoutMode == 0) {
        IntRect box;
        if (m_pageCount > 0 &&
            m_viewer->PageContentBox(std::clamp(m_currentPage, 0, m_pageCount - 1), box))
            return fitRatio(cw, box.width() + 1);
        return 1.0;
    }
    return given;
}

// Modes 1 and 2 are a given zoom and 100 percent; 3, 4 and 5 fit page, width and height; 6 fits a
// rectangle and 7 the visible content. Needs a current grid, as the fits read row and column
// sizes.
double CPDE_ViewerPageLayout::computeZoom(
    int mode, double zoom, float fitHeight, float fitWidth, BOOL measure)
{
    switch (mode) {
    case 1:
        return zoom;
    case 2:
        return 1.0;
    case 3:
        return fitPageZoom(contentWidthSum(), tallestRow());
    case 4:
        return fitWidthZoom(contentWidthSum());
    case 5:
        return fitHeightZoom(tallestRow());
    case 6:
        // One positive size is enough: the other direction then gives the maximum ratio and the
        // smaller one wins. With neither, the zoom stays.
        if (fitWidth > 0 || fitHeight > 0)
            return fitPageZoom(fitWidth, fitHeight);
        return zoom;
    case 7:
        // measure = 0 lets UpdateFitVisibleZoom pass in a zoom it has already worked out from the
        // union.
        return measure ? fitVisibleZoom(zoom) : zoom;
    default:
        return zoom;
    }
}

void CPDE_ViewerPageLayout::applyZoom(double newZoom)
{
    const ViewerDisplaySettings& s = *m_settings;
    // Copied now because s refers to the live settings, whose zoom is overwritten further down.
    const double z = s.zoom;
    // The limits and tops used below have to belong to the new zoom already.
    computeExtents(newZoom);
    int sx = m_scrollX;
    int sy = m_scrollY;
    const int anchor = std::clamp(m_anchorPage, 0, std::max(0, m_pageCount - 1));
    // The anchor page keeps its place; an unchanged zoom leaves the position as it is.
    if (newZoom != z && z > 0) {
        // A view still within the first spacing is at the top of the document and is left there.
        if (sy > s.vSpacing) {
            const int r = std::max(0, RowOfPage(anchor));
            const double t = rowTop(r);
            // Spacing is taken off before scaling and added again after it. From zoom 1 to 2, with
            // spacing 10, anchor row 1 at 800 and a scroll of 1000, e is 180 and the new scroll is
            // (180 + 800) * 2 + 20 = 1980.
            const double e = sy - z * t - (s.vSpacing + r * s.vSpacing);
            sy = tr((std::max(e, 0.0) / z + t) * newZoom + s.vSpacing + r * s.vSpacing);
        }
        if (sx > s.hSpacing) {
            const int c = std::max(0, ColumnOfPage(anchor));
            double sc = 0;
            for (int k = 0; k < c; ++k)
                sc += columnWidth(k);
            const double e = sx - z * sc - (s.hSpacing + c * s.hSpacing);
            sx = tr((std::max(e, 0.0) / z + sc) * newZoom + s.hSpacing + c * s.hSpacing);
        }
    }
    m_settings->zoom = newZoom;
    m_scrollX = clampX(sx);
    if (isContinuous(&s)) {
        m_scrollY = clampYContinuous(sy);
    } else {
        const int row = currentRow();
        const int lo = rowTopY(row, newZoom);
        const int hi =
            lo + tr(m_vInset + newZoom * rowHeight(row)) - m_viewer->ClientRect().height();
        // A paged view must stay in the current row's band. If the band is lower than the window,
        // hi is below lo, which std::clamp does not accept, so the top is used.
        m_scrollY = hi < lo ? lo : std::clamp(sy, lo, hi);
    }
    m_lastScrollX = float(m_scrollX);
    m_lastScrollY = float(m_scrollY);
    m_viewer->MarkLayoutChanged();
}

void CPDE_ViewerPageLayout::SetZoom(
    int mode, double zoom, float fitHeight, float fitWidth, BOOL measure)
{
    // Only a zoom given as a number obeys the user limits; fit results are bounded by fitRatio.
    if (mode == 1)
        zoom = std::clamp(zoom, m_settings->minZoom, m_settings->maxZoom);
    m_settings->zoomMode = mode;
    // Comes before computeZoom, which measures the rows and columns this refreshes.
    computeGrid();
    applyZoom(computeZoom(mode, zoom, fitHeight, fitWidth, measure));
}

// Answers the zoom a mode would give without applying it. 0 means no answer: for modes that need a
// given number or rectangle, and for mode 7 outside layouts 0 and 1.
double CPDE_ViewerPageLayout::GetZoomForMode(int mode)
{
    if (mode != 2 && mode != 3 && mode != 4 && mode != 5 && mode != 7)
        return 0;
    if (mode == 7 && m_settings->layoutMode != 0 && m_settings->layoutMode != 1)
        return 0;
    computeGrid();
    // Measuring mode 7 adds pages to the union, so it is put back afterwards. It is saved after
    // computeGrid, which may clear it.
    const IntRect savedUnion = m_contentUnion;
    const double z = computeZoom(mode, m_settings->zoom, -1, -1, 1);
    m_contentUnion = savedUnion;
    return z;
}

void CPDE_ViewerPageLayout::UpdateFitVisibleZoom(int page)
{
    if (m_settings->zoomMode != 7 || page < 0 || page >= m_pageCount)
        return;
    IPDE_ViewerEventHandler* handler = m_viewer->EventHandler();
    if (m_settings->layoutMode == 1) {
        addToContentUnion(page);
        const double z = fitRatio(m_viewer->ClientRect().width(), m_contentUnion.width() + 1);
        // In the continuous layout the zoom only falls here: a page with wider content shrinks the
        // view, a narrower one leaves it, so it does not jump while scrolling.
        if (z < m_settings->zoom) {
            SetZoom(7, z, -1, -1, 0);
            if (handler)
                handler->OnFitZoomChanged(page);
        }
        adjustFitVisible(page);
    } else if (m_settings->layoutMode == 0) {
        adjustFitVisible(page);
    }
}

void CPDE_ViewerPageLayout::adjustFitVisible(int page)
{
    if (m_settings->zoomMode != 7 || page < 0 || page >= m_pageCount)
        return;
    IPDE_ViewerEventHandler* handler = m_viewer->EventHandler();
    const double z = m_settings->zoom;
    if (m_settings->layoutMode == 1) {
        if (m_contentUnion.isEmpty())
            return;
        // Puts the left edge of the united content at the left edge of the window, as far as the
        // scroll range allows.
        const int x = clampX(tr(m_contentUnion.x0 * z) + m_left);
        if (x != m_scrollX) {
            const int old = m_scrollX;
            m_scrollX = x;
            m_lastScrollX = float(x);
            m_viewer->OnScrolled(x - old, 0);
            if (handler)
                handler->OnFitZoomChanged(page);
        }
    } else if (m_settings->layoutMode == 0) {
        IntRect box;
        if (!m_viewer->PageContentBox(page, box) || RowOfPage(page) < 0)
            return;
        // The content corner is also stored as destination, so saved view states carry it.
        m_dest.page = page;
        m_dest.x = float(box.x0);
        m_dest.y = float(box.y0);
        double left, top;
        pagePosition(page, z, left, top);
        m_scrollX = clampX(tr(left + box.x0 * z));
        const int row = currentRow();
        const int lo = rowTopY(row, z);
        const int hi = lo + tr(m_vInset + z * rowHeight(row)) - m_viewer->ClientRect().height();
        m_scrollY = hi < lo ? lo : std::clamp(tr(top + box.y0 * z), lo, hi);
        m_lastScrollX = float(m_scrollX);
        m_lastScrollY = float(m_scrollY);
        m_viewer->MarkLayoutChanged();
        if (handler)
            handler->OnFitZoomChanged(page);
    }
}

// ---- layout mode and options

void CPDE_ViewerPageLayout::SetLayoutMode(int mode, int columns)
{
    ViewerDisplaySettings& s = *m_settings;
    int layout = -1;
    int twoUp = 0;
    switch (mode) {
    case 0:
        layout = 0;
        break;
    case 1:
        layout = 1;
        break;
    case 2:
        layout = columns == 1 ? 0 : 2;
        twoUp = columns == 1 ? 0 : 1;
        break;
    case 3:
        layout = columns == 1 ? 1 : 3;
        twoUp = columns == 1 ? 0 : 1;
        break;
    default:
        break;
    }
    if (layout >= 0) {
        // Several columns or continuous scrolling need more than one page, so such documents get
        // the single-page layout.
        if (m_viewer->GetPageCount() <= 1) {
            layout = 0;
            twoUp = 0;
        }
        s.layoutMode = layout;
        s.twoUp = twoUp;
        // fitVisibleZoom measures only layouts 0 and 1, so mode 7 gives way to 100 percent here.
        if (twoUp && s.zoomMode == 7)
            s.zoomMode = 2;
    }
    s.columns = columns;
}

void CPDE_ViewerPageLayout::SetRotation(int quarterTurns)
{
    m_settings->rotation = quarterTurns;
    // A turn swaps page widths and heights without changing the grid shape, so computeGrid would
    // not notice it by itself.
    m_dirty = 1;
}

void CPDE_ViewerPageLayout::SetReverseOrder(BOOL reverse)
{
    m_settings->reverseOrder = reverse;
    m_dirty = 1;
}

void CPDE_ViewerPageLayout::OnViewSizeChanged(int, int)
{
    // Before the first relayout there is no layout to adapt. Afterwards fit modes are worked out
    // for the new client size; -1 keeps the zoom in mode 6.
    if (m_laidOut)
        SetZoom(m_settings->zoomMode, m_settings->zoom, -1, -1, 1);
}

void CPDE_ViewerPageLayout::ReloadPages()
{
    const int n = m_viewer->GetPageCount();
    if (n != m_pageCount) {
        m_pageCount = n;
        // Until then slotOf answers -1 for every page, so positions of the old grid are not
        // applied to the new pages.
        m_gridPages = 0;  // no page placed until the next grid
    }
    m_dirty = 1;
}

void CPDE_ViewerPageLayout::OnLayoutOptionChanged(int)
{
    m_dirty = 1;
}

// ---- go-to

void CPDE_ViewerPageLayout::relayout()
{
    ViewerDisplaySettings& s = *m_settings;
    if (m_pageCount > 0)
        m_dest.page = std::clamp(m_dest.page, 0, m_pageCount - 1);
    else
        m_dest.page = 0;
    m_currentPage = m_dest.page;
    computeGrid();
    s.zoom = std::clamp(s.zoom, kMinRelayoutZoom, kMaxRelayoutZoom);
    // pagePosition below depends on these extents.
    computeExtents(s.zoom);
    if (m_pageCount > 0 && RowOfPage(m_dest.page) >= 0) {
        double left, top;
        pagePosition(m_dest.page, s.zoom, left, top);
        double x, y;
        // Three sources for the position: the top of the page when neither flag is set, the
        // destination point when it has coordinates, otherwise the last scroll position, as when a
        // view state is restored.
        if (!m_scrollSet && !m_destHasCoords) {
            y = m_rowCount == 1 ? 0 : top - s.vSpacing;
            if (left > 2 * s.hSpacing)
                x = left - s.hSpacing;
            else
                x = m_columnCount == 1 ? 0 : left - s.hSpacing;
        } else if (m_destHasCoords) {
            x = left + m_dest.x * s.zoom;
            // A point above the page counts as its top edge. With the page at 200, y = 100 and
            // zoom 1.5, the view goes to 350.
            y = top + std::max(0.0f, m_dest.y) * s.zoom;
        } else {
            x = m_lastScrollX;
            y = m_lastScrollY;
        }
        m_scrollX = tr(x);
        m_scrollY = tr(y);
    }
    // The flags serve one relayout: the next one without a new destination keeps the scroll
    // position.
    m_scrollSet = 1;
    m_destHasCoords = 0;
    m_anchorPage = m_currentPage;
    SetZoom(s.zoomMode, s.zoom, m_dest.height, m_dest.width, 1);
    m_laidOut = 1;
}

void CPDE_ViewerPageLayout::GoToPage(int page, BOOL adjust)
{
    m_dest = ViewerDestination {};
    m_dest.page = page;
    m_dest.zoomMode = m_settings->zoomMode;
    m_destHasCoords = 0;
    // With both flags cleared, relayout goes to the top of the page rather than to the old scroll
    // position.
    m_scrollSet = 0;
    relayout();
    if (adjust)
        adjustFitVisible(m_currentPage);
}

void CPDE_ViewerPageLayout::GoToPagePoint(int page, float x, float y)
{
    page = std::clamp(page, 0, std::max(0, m_pageCount - 1));
    qx::pdfcore::Point p {x, y};
    CPDE_ToRenderPageImpl* rec = m_viewer->PageRecord(page);
    IPDE_ViewerContentProvider* provider = m_viewer->Provider();
    // Maps the point from page space to the unrotated-zoom-1 display units that relayout
    // multiplies by the zoom. XFA documents, and pages without a record, use the point as given.
    if (rec && !(provider && provider->IsXFADocument()))
        p = m_viewer->DisplayMatrix(page, 0, 0, rec->DisplayWidth(), rec->DisplayHeight()).map(p);
    m_dest =
        ViewerDestination {p.x, p.y, -1, -1, page, m_settings->zoomMode, float(m_settings->zoom)};
    m_destHasCoords = 1;
    m_scrollSet = 1;
    relayout();
    adjustFitVisible(m_currentPage);
}

void CPDE_ViewerPageLayout::GoToDest(const qx::pdfcore::Object& destObj)
{
    const qx::pdfcore::Document doc = m_viewer->PdfDocument();
    qx::pdfcore::Destination d;
    bool missing = destObj.isNull();
    if (!missing) {
        try {
            d = qx::pdfcore::resolveDestination(doc, destObj);
        } catch (const qx::pdfcore::PdfError&) {
            missing = true;
        }
    }
    // A null or unresolvable destination only lays the current one out again.
    if (missing) {
        relayout();
        return;
    }
    const int page = std::clamp(d.pageIndex, 0, std::max(0, m_pageCount - 1));
    qx::pdfcore::Rect box {0, 0, 0, 0};
    int pageRotate = 0;
    try {
        box = qx::pdfcore::pageBox(doc, page, qx::pdfcore::PageBox::Crop);
        pageRotate = qx::pdfcore::pageRotation(doc, page);
    } catch (const qx::pdfcore::PdfError&) {}
    // After an odd number of quarter turns, page x runs along the display's vertical axis, so FitH
    // and FitV have to set the other coordinate.
    const bool sideways = ((pageRotate / 90) + m_settings->rotation) % 2 != 0;
    CPDE_ToRenderPageImpl* rec = m_viewer->PageRecord(page);
    const qx::pdfcore::Matrix m = rec
        ? m_viewer->DisplayMatrix(page, 0, 0, rec->DisplayWidth(), rec->DisplayHeight())
        : qx::pdfcore::Matrix {};
    auto param = [&](size_t k) -> std::optional<double> {
        return k < d.params.size() ? d.params[k] : std::nullopt;
    };
    auto clampX = [&](double v) {
        // Coordinates outside the crop box are pulled to its edge. The inner max keeps the bounds
        // in order for std::clamp. The name hides the member clampX within this method.
        return float(std::clamp(v, double(box.x0), double(std::max(box.x0, box.x1))));
    };
    auto clampY = [&](double v) {
        return float(std::clamp(v, double(box.y0), double(std::max(box.y0, box.y1))));
    };
    auto toLayout = [&](double x, double y) {
        return m.map(qx::pdfcore::Point {clampX(x), clampY(y)});
    };

    // Starts from the previous destination, so a coordinate that a kind does not set keeps its old
    // value.
    ViewerDestination dest = m_dest;
    dest.page = page;
    dest.width = dest.height = -1;
    int mode = m_settings->zoomMode;
    double zoom = m_settings->zoom;
    const std::string& kind = d.kind;
    if (kind == "XYZ") {
        const auto p = toLayout(param(0).value_or(0), param(1).value_or(box.y1));
        dest.x = p.x;
        dest.y = p.y;
        // Zoom 0 or a missing one keeps the present mode and zoom.
        const double z = param(2).value_or(0);
        if (z == 1) {
            mode = 2;
            zoom = 1;
        } else if (z != 0) {
            mode = 1;
            zoom = z;
        }
    } else if (kind == "Fit") {
        mode = 3;
        dest.y = 0;
    } else if (kind == "FitH" || kind == "FitBH") {
        mode = kind == "FitH" ? 4 : 7;
        const auto p = toLayout(box.x0, param(0).value_or(box.y1));
        if (sideways)
            dest.x = p.x;
        else
            dest.y = p.y;
    } else if (kind == "FitV") {
        mode = 5;
        const auto p = toLayout(param(0).value_or(0), box.y1);
        if (sideways) {
            dest.y = p.y;
            dest.x = 0;
        } else {
            dest.x = p.x;
            dest.y = 0;
        }
    } else if (kind == "FitR") {
        mode = 6;
        // The parameters are left, bottom, right and top. Two opposite corners are mapped, and the
        // min and fabs below make a proper rectangle of them however the page is turned.
        const auto a = toLayout(param(0).value_or(0), param(3).value_or(box.y1));
        const auto b = toLayout(param(2).value_or(0), param(1).value_or(0));
        dest.x = std::min(a.x, b.x);
        dest.y = std::min(a.y, b.y);
        dest.width = std::fabs(b.x - a.x);
        dest.height = std::fabs(b.y - a.y);
    } else {
        // FitB, FitBV and anything else: the top of the page at the current zoom.
        m_dest = dest;
        m_dest.x = m_dest.y = 0;
        m_destHasCoords = 0;
        m_scrollSet = 0;
        relayout();
        return;
    }
    dest.zoomMode = mode;
    dest.zoom = float(zoom);
    // relayout reads mode and zoom from the settings, not from m_dest, so both have to be stored
    // first.
    m_settings->zoomMode = mode;
    m_settings->zoom = zoom;
    m_dest = dest;
    m_destHasCoords = 1;
    m_scrollSet = 1;
    relayout();
}

// ---- view history

ViewerViewState* CPDE_ViewerPageLayout::CreateViewState()
{
    auto* state = new ViewerViewState;
    state->settings = *m_settings;
    state->dest = m_dest;
    state->scrollSet = m_scrollSet;
    state->scrollX = m_lastScrollX;
    state->scrollY = m_lastScrollY;
    return state;
}

// The destination is not compared: two states with the same settings and scroll position count as
// equal. A null state equals nothing, not even another null.
BOOL CPDE_ViewerPageLayout::IsSameViewState(const ViewerViewState* a, const ViewerViewState* b)
{
    if (!a || !b)
        return 0;
    const ViewerDisplaySettings& x = a->settings;
    const ViewerDisplaySettings& y = b->settings;
    return x.rotation == y.rotation && x.zoomMode == y.zoomMode && x.layoutMode == y.layoutMode &&
        x.columns == y.columns && x.hSpacing == y.hSpacing && x.vSpacing == y.vSpacing &&
        x.twoUp == y.twoUp && x.reverseOrder == y.reverseOrder && x.zoom == y.zoom &&
        a->scrollX == b->scrollX && a->scrollY == b->scrollY;
}

void CPDE_ViewerPageLayout::PushHistory()
{
    std::unique_ptr<ViewerViewState> state(CreateViewState());
    if (!m_history.empty() && IsSameViewState(state.get(), m_history[size_t(m_historyPos)].get()))
        return;
    // A new entry after going back drops the entries ahead: with 4 entries and position 1, the
    // last two go and the new one takes index 2.
    if (!m_history.empty())
        m_history.erase(m_history.begin() + m_historyPos + 1, m_history.end());
    m_history.push_back(std::move(state));
    m_historyPos = int(m_history.size()) - 1;
}

void CPDE_ViewerPageLayout::ClearHistory()
{
    m_history.clear();
    m_historyPos = 0;
}

// The history keeps ownership, so the pointer is good only until its entry is dropped by
// PushHistory or ClearHistory.
const ViewerViewState* CPDE_ViewerPageLayout::HistoryEntry(int index) const
{
    return index >= 0 && size_t(index) < m_history.size() ? m_history[size_t(index)].get()
                                                          : nullptr;
}

void CPDE_ViewerPageLayout::applyState(const ViewerViewState& state)
{
    const int rotation = m_settings->rotation;
    *m_settings = state.settings;
    // The old rotation is put back and the saved one goes through the viewer's SetRotation, so
    // that the viewer takes part in the turn instead of finding it already done.
    m_settings->rotation = rotation;
    if (state.settings.rotation != rotation)
        m_viewer->SetRotation(state.settings.rotation);
    // Set after SetRotation, so the saved destination and scroll values replace whatever that call
    // may have left.
    m_dest = state.dest;
    m_scrollSet = state.scrollSet;
    m_lastScrollX = state.scrollX;
    m_lastScrollY = state.scrollY;
    // Makes relayout use the saved scroll position, or the top of the page if the state had none
    // set.
    m_destHasCoords = 0;
    relayout();
}

void CPDE_ViewerPageLayout::GoBack()
{
    if (m_historyPos <= 0 || m_history.empty())
        return;
    --m_historyPos;
    applyState(*m_history[size_t(m_historyPos)]);
}

void CPDE_ViewerPageLayout::GoForward()
{
    // The size is cast to int before subtracting; an unsigned 0 - 1 would wrap and let an empty
    // history through.
    if (m_historyPos >= int(m_history.size()) - 1)
        return;
    ++m_historyPos;
    applyState(*m_history[size_t(m_historyPos)]);
}

void CPDE_ViewerPageLayout::RestoreViewState(const ViewerViewState* state)
{
    if (!state) {
        relayout();
        return;
    }
    // Works on a copy, so the restore does not depend on the caller's object staying unchanged
    // while the viewer is called. The caller keeps ownership.
    const ViewerViewState copy = *state;
    applyState(copy);
}

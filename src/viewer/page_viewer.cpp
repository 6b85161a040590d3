/*
 * Keeps page records, asks the layout where pages lie in the client rectangle, and draws the
 * visible ones, tile by tile, into one picture. GetRenderedBitmap() begins a picture: it stops old
 * tiles, keeps the last finished picture after a plain scroll, queues the visible pages, then runs
 * ContinueRendering(), which works in time slices and returns 0 when no page is left. Page sizes
 * come from a per-page array, from page 1 while all pages count as uniform, or from the page
 * itself. m_recorded lists in ascending order the indices that have a record in m_pages, and the
 * two must change together. RecalcPageSizesFor() has to be called until it returns 1.
 */
#include "viewer/page_viewer.h"

#include <algorithm>
#include <new>
#include <tuple>

#include <QPainter>

#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/boundary.h"
#include "pdfcore/navigation.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "viewer/thumbnail_layout.h"

using qx::pdfcore::Document;
using qx::pdfcore::IntRect;
using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::PdfError;

namespace {

// The time for one page in one step, shared by its tiles. It restarts for each page, so a step
// with three unfinished pages may take about 300 ms.
constexpr int kSliceMs = 100;

bool intersects(const IntRect& a, const IntRect& b)
{
    return !a.intersected(b).isEmpty();
}

// A read-only view of a PDF-core bitmap for drawing.
QImage wrap(const qx::pdfcore::Bitmap& b)
{
    return QImage(b.data(), b.width(), b.height(), b.stride(), QImage::Format_ARGB32_Premultiplied);
}

// x1 and y1 are exclusive: {10, 10, 20, 20} becomes a 10 x 10 QRect whose right() is 19.
QRect toQRect(const IntRect& r)
{
    return QRect(r.x0, r.y0, r.width(), r.height());
}

// The 10 x 10 checkerboard of the transparency grid.
const QImage& gridPattern()
{
    // Built once at the first call. The upper left and lower right 5 x 5 squares are light, the
    // other two grey: pixel (2, 7) compares true with false and turns grey.
    static const QImage pattern = [] {
        QImage img(10, 10, QImage::Format_RGB32);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                img.setPixel(x, y, (x < 5) == (y < 5) ? 0xFFFCFCFCu : 0xFFCCCCCCu);
        return img;
    }();
    return pattern;
}

// Tiles and pages share these numbers: 0 not started, 1 in progress, 2 done, 3 failed. Any result
// other than the two named counts as failed, so that rendering comes to an end.
int tileStatusOf(qx::pdfcore::RenderStatus s)
{
    switch (s) {
    case qx::pdfcore::RenderStatus::ToBeContinued:
        return 1;
    case qx::pdfcore::RenderStatus::Done:
        return 2;
    default:
        return 3;
    }
}

// Pages with a transparency group are rendered over a transparent background.
bool needsTransparentBackground(const Object& page)
{
    try {
        return page.get("Group").get("S").isName("Transparency");
    } catch (const PdfError&) {
        return false;
    }
}

}  // namespace

RenderTile::RenderTile() = default;
RenderTile::~RenderTile() = default;

namespace qx::viewer {

DocumentContentProvider::DocumentContentProvider(qx::pdfcore::Document document)
    : m_document(std::move(document))
{}

qx::pdfcore::Object DocumentContentProvider::GetPage(int index)
{
    // An unreadable page gives a default Object instead of an exception; parsedPage() then tells
    // from isNull() whether there is a page to draw.
    try {
        return qx::pdfcore::pageDictionary(m_document, index);
    } catch (const PdfError&) {
        return {};
    }
}

}  // namespace qx::viewer

// ---- page records

void CPDE_ToRenderPageImpl::GetPageRect(IntRect& out, BOOL refresh)
{
    // Without refresh the caller gets the rectangle of the last placement, which may date from
    // before a scroll.
    if (refresh)
        m_viewer->Layout()->GetPageViewRect(m_rect, m_index);
    out = m_rect;
}

void CPDE_ToRenderPageImpl::GetCellRect(IntRect& out)
{
    m_viewer->Layout()->GetPageCellRect(out, m_index);
}

std::vector<IntRect> CPDE_ToRenderPageImpl::TileRects() const
{
    std::vector<IntRect> rects;
    for (const auto& t : m_tiles)
        rects.push_back(t->rect);
    return rects;
}

std::vector<int> CPDE_ToRenderPageImpl::TileStatuses() const
{
    std::vector<int> statuses;
    for (const auto& t : m_tiles)
        statuses.push_back(t->status);
    return statuses;
}

// ---- creation

IPDE_PDViewer* CreateViewer(
    IPDE_ViewerContentProvider* provider, int layoutKind, BOOL uniformSizes, int uniformThreshold)
{
    // Null means out of memory. The constructor turns a failing page count into 0 pages itself, so
    // an unreadable document still gets a viewer. The caller owns the result.
    try {
        return new CPDE_ViewerImpl(provider, layoutKind, uniformSizes, uniformThreshold);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CPDE_ViewerImpl::CPDE_ViewerImpl(
    IPDE_ViewerContentProvider* provider, int layoutKind, BOOL uniformSizes, int uniformThreshold)
    : m_uniformSizes(uniformSizes)
    , m_uniformThreshold(uniformThreshold)
    , m_provider(provider)
{
    // Runs before m_layout exists, which works because SetDisplaySettings() stores values and does
    // not call the layout. Going through it also derives twoUp.
    const ViewerDisplaySettings d;
    SetDisplaySettings(d.rotation, d.zoomMode, d.layoutMode, d.columns, d.replaceColors, d.hSpacing,
        d.vSpacing, d.hMargin, d.vMargin, d.fitGap, d.transparencyGrid, 0, d.reverseOrder, 0,
        d.zoom, d.maxZoom, d.minZoom, d.coverPage, d.renderAnnots);
    if (layoutKind == 1)
        m_layout = std::make_unique<CPDE_ViewerPagePanelLayout>(&m_settings, this);
    else
        m_layout = std::make_unique<CPDE_ViewerPageLayout>(&m_settings, this);

    try {
        m_pageCount = PdfDocument().pageCount();
    } catch (const PdfError&) {
        m_pageCount = 0;
    }
    m_pages.resize(size_t(m_pageCount));
    // The pages panel makes a page's record when it first needs it.
    if (layoutKind == 1) {
        m_layout->ReloadPages();
        return;
    }
    // Uniform mode needs the flag, at least one page and a count that reaches the threshold: with
    // a threshold of 100, a document of 100 pages qualifies and one of 99 does not.
    const bool uniform = m_uniformSizes && m_pageCount > 0 && m_pageCount >= m_uniformThreshold;
    if (uniform) {
        // Page 1's record now, the others' when first needed.
        m_uniformNow = true;
        // m_uniformNow is already set, yet page 1 still reads its own size, as PageRecord()
        // borrows from page 1 for later indices only.
        PageRecord(0);
        m_layout->ReloadPages();
        return;
    }
    // Every page's own size: all dictionaries in one walk of the page tree, as
    // RecalcPageSizes() reads them.
    std::vector<Object> dicts;
    // The walk pays off only when sizes come from page dictionaries. With XFA or a size source
    // readPageSize() looks elsewhere first, and a single page needs no walk.
    if (!uniform && m_pageCount > 1 && m_provider && !m_provider->IsXFADocument() &&
        !m_provider->GetPageSizeSource()) {
        try {
            dicts = qx::pdfcore::pageDictionaries(PdfDocument());
        } catch (const PdfError&) {
            dicts.clear();
        }
        // Entries are matched to pages by position. A list of another length could pair a
        // dictionary with the wrong page, so it is dropped and each page is looked up by itself.
        if (dicts.size() != size_t(m_pageCount))
            dicts.clear();
    }
    // The sizes go into the array of boxes; below the threshold every page has its record
    // (and is told to the window) from the start.
    m_sizes.assign(size_t(m_pageCount), kUnread);
    // The array holds points. The resolution is kept beside it so that a record made later gets
    // the same pixel size as one made now.
    m_sizesDpiX = m_dpiX;
    m_sizesDpiY = m_dpiY;
    for (int i = 0; i < m_pageCount; ++i) {
        // A temporary record that serves as a holder for the size; it never enters m_pages or
        // m_recorded.
        CPDE_ToRenderPageImpl reader(this, i);
        readPageSize(&reader, dicts.empty() ? nullptr : &dicts[size_t(i)]);
        m_sizes[size_t(i)] = {reader.m_widthPts, reader.m_heightPts};
    }
    for (int i = 0; i < m_pageCount; ++i)
        PageRecord(i);
    listRecords();
    m_layout->ReloadPages();
}

// A width of 0 or more counts as known, so a page that was read and turned out to be 0 x 0 is not
// read again.
bool CPDE_ViewerImpl::sizeKnown(int index) const
{
    return index >= 0 && size_t(index) < m_sizes.size() && m_sizes[size_t(index)].first >= 0;
}

// Takes over the sizes of the first `read` pages in one go: updates the records that exist, then
// decides whether a size per page is kept or page 1's stands for all. m_sizesChanged tells whether
// the result differs from before.
void CPDE_ViewerImpl::takeSizes(std::vector<std::pair<float, float>> sizes, int read)
{
    sizes.resize(size_t(m_pageCount), kUnread);
    const CPDE_ToRenderPageImpl* one = ExistingRecord(0);
    // Must be fetched before the loop below overwrites page 1's record, or a change of its size
    // would go unnoticed.
    const auto before = one ? std::pair {one->m_widthPts, one->m_heightPts} : kUnread;
    for (int i : m_recorded) {
        // m_recorded is ascending, so the first index beyond the pages read ends the loop; the
        // records after it keep their size.
        if (i >= read)
            break;
        CPDE_ToRenderPageImpl* page = m_pages[size_t(i)].get();
        page->m_widthPts = sizes[size_t(i)].first;
        page->m_heightPts = sizes[size_t(i)].second;
        // The content box was measured at the old pixel size; PageContentBox() measures it again
        // when next asked.
        page->m_contentBoxComputed = 0;
        computePixelSize(page);
    }
    // While every page has page 1's size, that size stands for all: nothing is kept per page
    // and the layout stays as it was.
    bool same = read == m_pageCount && m_uniformNow;
    // Sizes must match exactly. Three pages of 595 x 842 stay uniform; if the third is 842 x 595,
    // the array is kept and, with all pages read, uniform mode ends.
    for (int i = 1; same && i < read; ++i)
        same = sizes[size_t(i)] == sizes[0];
    if (same) {
        // Looks at m_sizes before it is emptied: going back from an array to one common size is a
        // change too. The test of `read` covers a document without pages.
        m_sizesChanged = (read > 0 && sizes[0] != before) || !m_sizes.empty();
        m_sizes = {};
        return;
    }
    // Compared before the move below empties `sizes`. Coming from uniform mode counts as a change
    // in any case, since pages so far had page 1's size.
    m_sizesChanged = sizes != m_sizes || m_uniformNow;
    m_sizes = std::move(sizes);
    m_sizesDpiX = m_dpiX;
    m_sizesDpiY = m_dpiY;
    if (read > 0)
        m_uniformExact = false;
    // Pages a suspension left unread keep page 1's size.
    if (read == m_pageCount)
        m_uniformNow = false;
}

// Keeps m_recorded sorted and free of duplicates: 7 goes into {2, 5, 9} before the 9, while a
// second 5 changes nothing. The binary searches and early loop exits elsewhere depend on this. As
// it may insert, loops that can lead to a new record go over a copy of the list.
void CPDE_ViewerImpl::noteRecord(int index)
{
    const auto at = std::lower_bound(m_recorded.begin(), m_recorded.end(), index);
    if (at == m_recorded.end() || *at != index)
        m_recorded.insert(at, index);
}

void CPDE_ViewerImpl::listRecords()
{
    m_recorded.clear();
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i])
            m_recorded.push_back(int(i));
}

CPDE_ViewerImpl::~CPDE_ViewerImpl()
{
    // The render threads draw into the picture: stop them before it goes.
    stopAllTiles();
}

// Every index in m_recorded must have its record in m_pages here, so call this before m_pages is
// cleared or cut. Page statuses stay as they are; planTiles() resets them for the next picture.
void CPDE_ViewerImpl::stopAllTiles()
{
    for (int i : m_recorded)
        m_pages[size_t(i)]->m_tiles.clear();
}

// Gives up what a page out of sight holds, but keeps its record and size. The tiles go first
// because their jobs were started with the page's drawing.
void CPDE_ViewerImpl::releasePage(CPDE_ToRenderPageImpl* page)
{
    page->m_tiles.clear();
    page->m_status = 0;
    page->m_drawing.clear();
    if (!page->m_cacheHeld)
        return;
    // While the provider is rendering this page itself the cache stays. m_cacheHeld remains set,
    // so a later call tries again.
    if (m_provider && m_provider->IsPageRendering(page->m_index))
        return;
    page->m_cacheHeld = false;
    try {
        qx::pdfcore::clearPageImageCache(PdfDocument(), page->m_index);
    } catch (const PdfError&) {
        // Nothing cached for a page that cannot be read.
    }
}

Document CPDE_ViewerImpl::PdfDocument() const
{
    return m_provider ? m_provider->GetDocument() : Document();
}

// Finds or makes the record of a page; null for an index out of range. A new record takes its size
// from m_sizes, else from page 1 in uniform mode, else from the page itself. The pointer stays
// valid until ReloadPages() drops the record, since m_pages may grow without moving the records.
CPDE_ToRenderPageImpl* CPDE_ViewerImpl::PageRecord(int index)
{
    if (index < 0 || index >= m_pageCount)
        return nullptr;
    // After a reload the page count may exceed the array, which is not grown there.
    if (m_pages.size() < size_t(m_pageCount))
        m_pages.resize(size_t(m_pageCount));
    if (!m_pages[size_t(index)]) {
        auto rec = std::make_unique<CPDE_ToRenderPageImpl>(this, index);
        // Recurses one level at most, because page 1 never asks for another record.
        CPDE_ToRenderPageImpl* first =
            m_uniformNow && index > 0 && !sizeKnown(index) ? PageRecord(0) : nullptr;
        if (sizeKnown(index)) {
            // In pixels as when the sizes were read, as the pages that had a record then.
            rec->m_widthPts = m_sizes[size_t(index)].first;
            rec->m_heightPts = m_sizes[size_t(index)].second;
            std::tie(rec->m_displayWidth, rec->m_displayHeight) =
                pixelSizeOf(m_sizes[size_t(index)], m_sizesDpiX, m_sizesDpiY);
        } else {
            if (first) {
                rec->m_widthPts = first->m_widthPts;
                rec->m_heightPts = first->m_heightPts;
            } else {
                readPageSize(rec.get());
            }
            computePixelSize(rec.get());
        }
        m_pages[size_t(index)] = std::move(rec);
        noteRecord(index);
    }
    return m_pages[size_t(index)].get();
}

// Answers without making a record for the page where it can. In uniform mode, asking for page 5000
// makes at most page 1's record, so a layout can measure a long document cheaply.
int CPDE_ViewerImpl::PageDisplayWidth(int index)
{
    CPDE_ToRenderPageImpl* rec = ExistingRecord(index);
    if (!rec && sizeKnown(index))
        return pixelSizeOf(m_sizes[size_t(index)], m_sizesDpiX, m_sizesDpiY).first;
    if (!rec && index >= 0 && index < m_pageCount)
        rec = PageRecord(m_uniformNow ? 0 : index);
    return rec ? rec->DisplayWidth() : 0;
}

// Tries the same sources in the same order as PageDisplayWidth(), so that both numbers describe
// the same size.
int CPDE_ViewerImpl::PageDisplayHeight(int index)
{
    CPDE_ToRenderPageImpl* rec = ExistingRecord(index);
    if (!rec && sizeKnown(index))
        return pixelSizeOf(m_sizes[size_t(index)], m_sizesDpiX, m_sizesDpiY).second;
    if (!rec && index >= 0 && index < m_pageCount)
        rec = PageRecord(m_uniformNow ? 0 : index);
    return rec ? rec->DisplayHeight() : 0;
}

// ---- page sizes

namespace {

// A page's size in points from its dictionary: crop box, /Rotate, /UserUnit; 0 x 0 for none.
void sizeOfDictionary(const Object& dict, float& w, float& h)
{
    // The size is turned by the page's own /Rotate, not by the viewer's rotation. A crop box of
    // 612 x 792 with /Rotate 90 and /UserUnit 2 gives 1584 x 1224.
    w = h = 0;
    try {
        if (dict.isNull())
            return;
        const qx::pdfcore::Rect box = qx::pdfcore::pageBoxOf(dict, qx::pdfcore::PageBox::Crop);
        w = std::max(0.0f, box.width());
        h = std::max(0.0f, box.height());
        const int rotate = qx::pdfcore::pageRotationOf(dict);
        if (rotate == 90 || rotate == 270)
            std::swap(w, h);
        const Object unitObj = dict.get("UserUnit");
        const float unit = unitObj.isNumber() ? float(unitObj.toReal()) : 1.0f;
        // A negative /UserUnit ends up as size 0 here.
        w = std::max(0.0f, w * unit);
        h = std::max(0.0f, h * unit);
    } catch (const PdfError&) {
        // The error may come after w and h were set, so both are cleared rather than left half
        // worked out.
        w = h = 0;
    }
}

}  // namespace

// Stores the size in points in the record. Without a provider, or with an XFA document, the record
// is left as it is. A size source goes first; when it returns false for a page, the dictionary
// decides.
void CPDE_ViewerImpl::readPageSize(CPDE_ToRenderPageImpl* page, const Object* dict)
{
    if (!m_provider || m_provider->IsXFADocument())
        return;
    if (IPDE_ViewerPageSizeSource* source = m_provider->GetPageSizeSource()) {
        float w = 0, h = 0;
        if (source->GetPageSize(page->m_index, w, h)) {
            page->m_widthPts = w;
            page->m_heightPts = h;
            return;
        }
    }
    // Declared outside the branch because `dict` may point to it until the end of the function.
    Object own;
    if (!dict) {
        // A page that cannot be read has no size; its error is kept for the window to tell.
        own = qx::pdfcore::coreCall(
            Object(), [&] { return qx::pdfcore::pageDictionary(PdfDocument(), page->m_index); });
        dict = &own;
    }
    sizeOfDictionary(*dict, page->m_widthPts, page->m_heightPts);
}

// Converts points to pixels at zoom 1.0 and swaps the sides for rotation 1 and 3. At 96 dpi, 612 x
// 792 gives 816 x 1056, or 1056 x 816 when turned. Fractions are cut off: 595 points make 793
// pixels, not 793.33.
std::pair<int, int> CPDE_ViewerImpl::pixelSizeOf(
    std::pair<float, float> points, int dpiX, int dpiY) const
{
    float h, w;
    if (m_settings.rotation == 1 || m_settings.rotation == 3) {
        h = points.first * float(dpiX) / 72.0f;
        w = points.second * float(dpiY) / 72.0f;
    } else {
        h = points.second * float(dpiY) / 72.0f;
        w = points.first * float(dpiX) / 72.0f;
    }
    return {std::max(0, int(w)), std::max(0, int(h))};
}

// Uses the current resolution, unlike PageRecord(), which uses the one noted with m_sizes.
void CPDE_ViewerImpl::computePixelSize(CPDE_ToRenderPageImpl* page) const
{
    const auto [w, h] = pixelSizeOf({page->m_widthPts, page->m_heightPts}, m_dpiX, m_dpiY);
    page->m_displayWidth = w;
    page->m_displayHeight = h;
}

// Reads all sizes in one blocking call; RecalcPageSizesFor() does the same in slices. m_suspended
// ends it early, and takeSizes() then gets the part that was read.
void CPDE_ViewerImpl::RecalcPageSizes()
{
    // All dictionaries in one walk of the page tree: page by page, every look-up walks the
    // tree again, which on a large flat tree is most of the time taken.
    std::vector<Object> dicts;
    if (m_pageCount > 1 && !m_suspended) {
        try {
            dicts = qx::pdfcore::pageDictionaries(PdfDocument());
        } catch (const PdfError&) {
            dicts.clear();
        }
        if (dicts.size() != size_t(m_pageCount))
            dicts.clear();
    }
    // Into the array of boxes: records stay for the pages that have one.
    std::vector<std::pair<float, float>> sizes(size_t(m_pageCount), kUnread);
    int read = 0;
    // `read` follows i only after a page is finished. If the suspension shows at index 3, it is 3
    // and entries 0 to 2 are filled.
    for (int i = 0; i < m_pageCount; ++i, read = i) {
        if (m_suspended)
            break;
        CPDE_ToRenderPageImpl reader(this, i);
        readPageSize(&reader, dicts.empty() ? nullptr : &dicts[size_t(i)]);
        sizes[size_t(i)] = {reader.m_widthPts, reader.m_heightPts};
    }
    if (m_pages.size() < size_t(m_pageCount))
        m_pages.resize(size_t(m_pageCount));
    takeSizes(std::move(sizes), read);
}

// Returns 0 while pages remain, 1 once the sizes have been handed to takeSizes(). m_recalcNext,
// m_readSizes and m_sizeReader carry the run from call to call; ReloadPages() abandons it.
BOOL CPDE_ViewerImpl::RecalcPageSizesFor(int ms)
{
    // 64 pages at a time in page-tree order, so that a slice ends when its time does. The
    // pages are read without the core keeping them (else each page read would stay in memory);
    // a tree the walk cannot follow is read page by page through the core's index. The sizes
    // read wait aside: the pages take them all at once at the end, so that the layout never
    // mixes read sizes with page 1's.
    QElapsedTimer timer;
    timer.start();
    // Index 0 means a new run. The tree reader is made only when sizes come from page dictionaries
    // and no earlier walk has failed.
    if (m_recalcNext == 0) {
        m_readSizes.assign(size_t(m_pageCount), kUnread);
        m_sizeReader.reset();
        if (m_provider && !m_provider->IsXFADocument() && !m_provider->GetPageSizeSource() &&
            !m_walkFailed)
            m_sizeReader = std::make_unique<qx::pdfcore::TransientPageReader>(PdfDocument());
    }
    bool suspended = false;
    while (m_recalcNext < m_pageCount) {
        if (m_suspended) {
            suspended = true;  // as RecalcPageSizes: pages left unread keep page 1's size
            break;
        }
        if (m_sizeReader) {
            std::vector<Object> dicts;
            m_sizeReader->next(64, dicts);
            // Sizes read so far are thrown away. With the reader gone, the next round takes the
            // page by page branch below, and m_walkFailed keeps later runs there until
            // ReloadPages().
            if (m_sizeReader->failed()) {
                // From the start again, page by page.
                m_sizeReader.reset();
                m_walkFailed = true;
                m_recalcNext = 0;
                m_readSizes.assign(size_t(m_pageCount), kUnread);
                continue;
            }
            // The reader delivers dictionaries in page order, so the running index says which page
            // each one belongs to.
            for (Object& dict : dicts) {
                const int i = m_recalcNext++;
                CPDE_ToRenderPageImpl reader(this, i);
                readPageSize(&reader, &dict);
                m_readSizes[size_t(i)] = {reader.m_widthPts, reader.m_heightPts};
            }
            // The clock is checked after a whole batch, so a call may exceed `ms` by the time 64
            // pages take.
            if (timer.elapsed() >= ms)
                break;
            continue;
        }
        const int i = m_recalcNext++;
        CPDE_ToRenderPageImpl reader(this, i);
        readPageSize(&reader);
        m_readSizes[size_t(i)] = {reader.m_widthPts, reader.m_heightPts};
        // Checks the clock after indices 63, 127, 191 and so on, which ends slices at the same
        // places as the batches above.
        if (i % 64 == 63 && timer.elapsed() >= ms)
            break;
    }
    // A suspended run is not continued: it falls through, hands over what it has and returns 1.
    if (m_recalcNext < m_pageCount && !suspended)
        return 0;
    const int read = m_recalcNext;
    if (m_pages.size() < size_t(m_pageCount))
        m_pages.resize(size_t(m_pageCount));
    m_recalcNext = 0;
    m_sizeReader.reset();
    // The exchange leaves m_readSizes empty for the next run, and takeSizes() gets the array
    // without a copy.
    takeSizes(std::exchange(m_readSizes, {}), read);
    return 1;
}

void CPDE_ViewerImpl::ResetPageContentBox(int index)
{
    if (CPDE_ToRenderPageImpl* page = PageRecord(index))
        page->m_contentBoxComputed = 0;
}

// ---- settings

void CPDE_ViewerImpl::SetViewSize(int cx, int cy)
{
    // A size with a zero side is ignored, so the view keeps its last usable size. An unchanged
    // size does not trigger a new layout.
    if (cx == 0 || cy == 0 || (cx == m_clientRect.width() && cy == m_clientRect.height()))
        return;
    m_clientRect = {0, 0, cx, cy};
    m_layout->OnViewSizeChanged(cx, cy);
}

void CPDE_ViewerImpl::SetResolution(int dpiX, int dpiY)
{
    // Pages made before keep their pixel size until a recalculation: sizes may differ now.
    if ((dpiX != m_dpiX || dpiY != m_dpiY) && !m_recorded.empty())
        m_uniformExact = false;
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    Invalidate();
}

// Stores the settings without telling the layout. The two unnamed parameters are ignored.
void CPDE_ViewerImpl::SetDisplaySettings(int rotation, int zoomMode, int layoutMode, int columns,
    int replaceColors, int hSpacing, int vSpacing, int hMargin, int vMargin, int fitGap,
    int transparencyGrid, int, int reverseOrder, int, double zoom, double maxZoom, double minZoom,
    int coverPage, int renderAnnots)
{
    m_settings.rotation = rotation;
    m_settings.zoomMode = zoomMode;
    m_settings.layoutMode = layoutMode;
    m_settings.columns = columns;
    m_settings.replaceColors = replaceColors;
    m_settings.hSpacing = hSpacing;
    m_settings.vSpacing = vSpacing;
    m_settings.hMargin = hMargin;
    m_settings.vMargin = vMargin;
    m_settings.fitGap = fitGap;
    m_settings.transparencyGrid = transparencyGrid;
    m_settings.reverseOrder = reverseOrder;
    m_settings.zoom = zoom;
    m_settings.maxZoom = maxZoom;
    m_settings.minZoom = minZoom;
    m_settings.coverPage = coverPage;
    m_settings.renderAnnots = renderAnnots;
    // Derived, not passed in: layout modes 2 and 3 put two pages side by side.
    m_settings.twoUp = layoutMode == 2 || layoutMode == 3;
    // Pixel sizes depend on the rotation, which may just have changed.
    for (int i : m_recorded)
        computePixelSize(m_pages[size_t(i)].get());
}

void CPDE_ViewerImpl::SetRotation(int quarterTurns)
{
    m_layout->SetRotation(quarterTurns);
    // pixelSizeOf() reads m_settings.rotation, so the sizes are worked out after the layout call.
    RecalcPageSizes();
}

void CPDE_ViewerImpl::SetCoverPage(BOOL cover)
{
    m_settings.coverPage = cover;
    m_layout->OnLayoutOptionChanged(0);
}

void CPDE_ViewerImpl::GoToDest(const Object& dest)
{
    // For an XFA document only the page of the destination counts; its position and zoom are
    // dropped. A destination that fails to resolve or names no existing page leads to the first
    // page.
    if (m_provider && m_provider->IsXFADocument()) {
        int index = 0;
        try {
            index = qx::pdfcore::resolveDestination(PdfDocument(), dest).pageIndex;
        } catch (const PdfError&) {
            index = 0;
        }
        if (index < 0 || index >= m_pageCount)
            index = 0;
        m_layout->GoToPage(index, 1);
        return;
    }
    m_layout->GoToDest(dest);
}

void CPDE_ViewerImpl::Invalidate()
{
    // The page contents may have changed: visible pages are read again.
    stopAllTiles();
    for (int i : m_recorded)
        m_pages[size_t(i)]->m_drawing.clear();
    m_dirty = 1;
    // With no previous picture, planTiles() plans the whole visible part of each page again.
    m_previous = QImage();
    m_previousDx = m_previousDy = 0;
}

// With `recalc` all records and sizes are dropped and read again; without it the records of pages
// that still exist keep their sizes.
void CPDE_ViewerImpl::ReloadPages(BOOL recalc)
{
    // Must come before m_pages.clear(), as it reaches the records through m_recorded.
    stopAllTiles();
    // Abandons a sliced size run, whose results belong to the old page count, and lets the tree
    // walk be tried again.
    m_recalcNext = 0;
    m_readSizes = {};
    m_sizeReader.reset();
    m_walkFailed = false;
    if (recalc)
        m_pages.clear();
    const int before = m_pageCount;
    try {
        m_pageCount = PdfDocument().pageCount();
    } catch (const PdfError&) {
        m_pageCount = 0;
    }
    if (recalc || m_pageCount != before)
        m_sizes = {};
    if (m_pages.size() > size_t(m_pageCount))
        m_pages.resize(size_t(m_pageCount));
    // Brings the list back in step with m_pages. If {0, 3, 9} have records and the count falls to
    // 5, the search stops at 9 and {0, 3} remain. With `recalc` it searches for 0 and so erases
    // everything.
    m_recorded.erase(
        std::lower_bound(m_recorded.begin(), m_recorded.end(), recalc ? 0 : int(m_pages.size())),
        m_recorded.end());
    for (int i : m_recorded)
        m_pages[size_t(i)]->m_drawing.clear();
    m_layout->ReloadPages();
    if (recalc)
        RecalcPageSizes();
    Invalidate();
}

// The old picture moves against the scroll, and offsets add up until a picture is finished or the
// old one is dropped: 30 and then 20 pixels down give m_previousDy = -50.
void CPDE_ViewerImpl::OnScrolled(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    m_previousDx -= dx;
    m_previousDy -= dy;
    m_scrolled = 1;
    m_dirty = 1;
}

void CPDE_ViewerImpl::MarkLayoutChanged()
{
    m_dirty = 1;
    // Even after a scroll the next picture must not reuse the last one, because pages may have
    // moved relative to each other.
    m_forceFull = 1;
}

// ---- geometry

Matrix CPDE_ViewerImpl::DisplayMatrix(int page, int left, int top, int width, int height)
{
    try {
        const Document doc = PdfDocument();
        if (doc.needsPassword())
            return {};
        // On a flat page tree each look-up walks the whole tree: one for the matrix and the box.
        return DisplayMatrixOf(qx::pdfcore::pageDictionary(doc, page), left, top, width, height);
    } catch (const PdfError&) {
        return {};
    }
}

// Maps the page's crop box onto the given rectangle: the viewer's rotation first, then a scale
// that makes the turned box exactly width x height, then the move. A 612 x 792 box shown at 918 x
// 1188 is scaled by 1.5 both ways.
Matrix CPDE_ViewerImpl::DisplayMatrixOf(
    const qx::pdfcore::Object& dict, int left, int top, int width, int height)
{
    try {
        // The mask keeps the turn within 0 to 3: 5 counts as 1 (90 degrees) and -1 as 3 (270
        // degrees).
        const Matrix base = qx::pdfcore::pageToDeviceOf(dict, 1.0f, (m_settings.rotation & 3) * 90);
        const qx::pdfcore::Rect box =
            base.map(qx::pdfcore::pageBoxOf(dict, qx::pdfcore::PageBox::Crop));
        // An empty box would make the scale below divide by zero.
        if (box.width() <= 0 || box.height() <= 0)
            return {};
        Matrix m = Matrix::concat(
            base, Matrix::scale(float(width) / box.width(), float(height) / box.height()));
        return Matrix::concat(m, Matrix::translate(float(left), float(top)));
    } catch (const PdfError&) {
        return {};
    }
}

// Finds the area of the page that is not white, in pixels at zoom 1.0. False, with `box`
// untouched, for a blank, missing or unreadable page. The first call renders the whole page; the
// result is kept until the size changes or ResetPageContentBox() is called.
bool CPDE_ViewerImpl::PageContentBox(int index, IntRect& box)
{
    CPDE_ToRenderPageImpl* page = PageRecord(index);
    if (!page)
        return false;
    if (!page->m_contentBoxComputed) {
        // Set before the attempt, so that a page that fails is not rendered again at every call.
        page->m_contentBoxComputed = 1;
        page->m_contentBoxFound = 0;
        const int w = page->m_displayWidth;
        const int h = page->m_displayHeight;
        parsedPage(page);
        if (page->m_hasPage && !(m_provider && m_provider->IsXFADocument()) && w > 0 && h > 0) {
            try {
                qx::pdfcore::RenderOptions options;
                options.matrix = DisplayMatrix(index, 0, 0, w, h);
                options.clip = IntRect {0, 0, w, h};
                options.background = 0xFFFFFFFF;
                const qx::pdfcore::Bitmap bmp =
                    qx::pdfcore::renderPage(PdfDocument(), index, options);
                // Starts inside out, so the first coloured pixel sets all four edges; x1 still at
                // -1 afterwards means the page is blank.
                IntRect found {w, h, -1, -1};
                for (int y = 0; y < bmp.height(); ++y)
                    for (int x = 0; x < bmp.width(); ++x)
                        if ((bmp.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                            found.x0 = std::min(found.x0, x);
                            found.y0 = std::min(found.y0, y);
                            found.x1 = std::max(found.x1, x + 1);
                            found.y1 = std::max(found.y1, y + 1);
                        }
                if (found.x1 >= 0) {
                    // Leaves 2 pixels of air: content in columns 10 to 49 gives 8 to 52. The box
                    // may reach past the page edge, as far as -2.
                    page->m_contentBox = {found.x0 - 2, found.y0 - 2, found.x1 + 2, found.y1 + 2};
                    // The top left corner in page coordinates, found by running the pixel position
                    // back through the render matrix.
                    page->m_contentBoxOrigin = options.matrix.inverted().map(qx::pdfcore::Point {
                        float(page->m_contentBox.x0), float(page->m_contentBox.y0)});
                    page->m_contentBoxFound = 1;
                }
            } catch (const PdfError&) {
                page->m_contentBoxFound = 0;
            }
        }
    }
    if (page->m_contentBoxFound)
        box = page->m_contentBox;
    return page->m_contentBoxFound;
}

// ---- the picture

std::uint32_t CPDE_ViewerImpl::pageFillColor() const
{
    return 0xFF000000u |
        (m_settings.replaceColors ? (m_renderOptions.backColor & 0xFFFFFF) : 0xFFFFFFu);
}

// Translates the viewer's settings into the core's options. Matrix and clip are left for
// startTile(), since they differ by tile.
qx::pdfcore::RenderOptions CPDE_ViewerImpl::coreOptions() const
{
    qx::pdfcore::RenderOptions options;
    if (m_settings.renderAnnots)
        options.flags |= qx::pdfcore::RenderAnnotations | qx::pdfcore::RenderFormFields;
    const std::uint32_t flags = m_renderOptions.flags;
    if (flags & kRenderThinLine)
        options.flags |= qx::pdfcore::RenderThinLines;
    if (flags & kRenderNoTextSmooth)
        options.flags |= qx::pdfcore::RenderNoTextSmoothing;
    if (flags & kRenderNoPathSmooth)
        options.flags |= qx::pdfcore::RenderNoPathSmoothing;
    // The colour mode belongs to replaced page colours: text and paths take the chosen
    // foreground and background colours along with the page.
    if (m_settings.replaceColors) {
        if (m_renderOptions.colorMode == kColorModeGray)
            options.colorMode = qx::pdfcore::ColorMode::Gray;
        else if (m_renderOptions.colorMode == kColorModeTwoColor)
            options.colorMode = qx::pdfcore::ColorMode::TwoColor;
        options.foreground = m_renderOptions.foreColor & 0xFFFFFF;
        options.paper = m_renderOptions.backColor & 0xFFFFFF;
    }
    return options;
}

// Asks the provider once per record. A missing page is remembered as well, and m_hasPage is valid
// only after this call.
const Object& CPDE_ViewerImpl::parsedPage(CPDE_ToRenderPageImpl* page)
{
    if (!page->m_pageFetched) {
        page->m_pageFetched = true;
        page->m_page = m_provider ? m_provider->GetPage(page->m_index) : Object();
        try {
            page->m_hasPage = !page->m_page.isNull();
        } catch (const PdfError&) {
            page->m_hasPage = false;
        }
    }
    return page->m_page;
}

// Returns the viewer's own picture, or null while there is none. With `progressive` one step is
// drawn and the caller goes on with ContinueRendering(); otherwise the call returns when all pages
// are finished.
QImage* CPDE_ViewerImpl::GetRenderedBitmap(BOOL progressive)
{
    if (!m_dirty || m_clientRect.isEmpty())
        return m_bitmap.isNull() ? nullptr : &m_bitmap;

    // Tiles of the last picture may still be drawing into it.
    stopAllTiles();
    // The last finished picture is worth keeping only if nothing but a scroll happened since.
    // Equal cache keys mean that two images share memory; then there is no second buffer to put
    // aside.
    if (!(m_scrolled && !m_previous.isNull() && !m_forceFull)) {
        if (m_previous.cacheKey() != m_bitmap.cacheKey())
            m_spare = std::move(m_previous);
        m_previous = QImage();
        m_previousDx = m_previousDy = 0;
    }
    // Reuse memory: the picture's own unless the kept previous picture is that picture, then
    // the one before it.
    const QSize size(m_clientRect.width(), m_clientRect.height());
    // Drawing must not touch the memory of m_previous. Across scrolls two buffers take turns:
    // picture A becomes m_previous, B is drawn, A moves to m_spare when B is finished, and the
    // next picture is drawn into A.
    if (!m_previous.isNull() && m_previous.cacheKey() == m_bitmap.cacheKey()) {
        m_bitmap = std::move(m_spare);
        m_spare = QImage();
    }
    // An image someone else still shares is not reused: writing to it would make Qt copy it first.
    if (m_bitmap.size() != size || m_bitmap.format() != QImage::Format_RGB32 ||
        !m_bitmap.isDetached()) {
        // The core's pixel memory: a freed picture's is reused, large ones come in large pages.
        m_bitmap = qx::pdfcore::toQImage(
            qx::pdfcore::Bitmap::uninitialised(size.width(), size.height()), QImage::Format_RGB32);
        if (m_bitmap.isNull())
            m_bitmap = QImage(size, QImage::Format_RGB32);
    }
    m_bitmap.fill(0xFFFFFFFFu);
    if (m_handler)
        m_handler->OnBitmapCreated(&m_bitmap);
    m_scrolled = 0;
    m_forceFull = 0;
    m_pagesRemaining = 0;

    // Comes after m_previous is settled, which planTiles() relies on, and before the backgrounds,
    // which need the new rectangles.
    queueVisiblePages();
    if (m_handler)
        m_handler->OnPagesQueued();

    {
        QPainter painter(&m_bitmap);
        // A copy, since a record made during a handler call would change m_recorded under the
        // loop.
        const std::vector<int> recorded = m_recorded;
        for (int i : recorded) {
            CPDE_ToRenderPageImpl* page = ExistingRecord(i);
            if (!page)
                continue;
            const IntRect& r = page->m_rect;
            // Lets the handler draw around a page just out of sight: one that ends 2 pixels left
            // of the window still gets its call.
            const IntRect grown {r.x0 - 1, r.y0 - 1, r.x1 + 3, r.y1 + 3};
            if (!intersects(grown, m_clientRect))
                continue;
            if (m_handler) {
                // Qt allows one active painter per image, so this one steps aside while the
                // handler draws.
                painter.end();
                m_handler->OnDrawPageBackground(&m_bitmap, page);
                painter.begin(&m_bitmap);
            }
            painter.fillRect(toQRect(r), QColor::fromRgba(pageFillColor()));
        }
        // Goes over the fresh backgrounds at the scrolled position. Source mode replaces pixels
        // instead of blending them; the tiles cover just the parts this leaves out.
        if (!m_previous.isNull()) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(m_previousDx, m_previousDy, m_previous);
        }
    }
    // Taken after the painter is closed. ContinueRendering() compares this address to notice that
    // the picture has moved to other memory.
    m_drawBits = m_bitmap.bits();

    ContinueRendering();
    if (!progressive)
        while (ContinueRendering()) {}
    m_dirty = 0;
    return &m_bitmap;
}

void CPDE_ViewerImpl::queueVisiblePages()
{
    m_currentPageFound = 0;
    // The pages with a record and those the layout places near the window, in order.
    int first = 0, last = -1;
    m_layout->PagesNear(m_clientRect, m_pageCount, first, last);
    std::vector<int> pages;
    {
        // Joins recorded pages and the range near the window, ascending and without duplicates:
        // records {0, 4, 5, 20} and range 4 to 6 give 0, 4, 5, 6, 20. Recorded pages far away are
        // included because their rectangles must be updated too. An empty range leaves just the
        // recorded ones.
        auto from = std::lower_bound(m_recorded.begin(), m_recorded.end(), first);
        auto to = std::upper_bound(from, m_recorded.end(), last);
        pages.reserve(m_recorded.size() + size_t(std::max(0, last - first + 1)));
        pages.insert(pages.end(), m_recorded.begin(), from);
        for (int i = std::max(0, first); i <= last && i < m_pageCount; ++i)
            pages.push_back(i);
        pages.insert(pages.end(), to, m_recorded.end());
    }
    for (int i : pages) {
        CPDE_ToRenderPageImpl* page = ExistingRecord(i);
        // Pages surely out of sight get no record, which keeps the number of records small in long
        // documents.
        if (!page && !m_layout->MayBeVisible(i, m_clientRect))
            continue;
        if (!page)
            page = PageRecord(i);
        m_layout->GetPageViewRect(page->m_rect, i);
        page->m_visible = intersects(page->m_rect, m_clientRect);
        if (m_handler)
            m_handler->OnPageVisibility(page, page->m_visible);
    }
    bool anchorSet = false;
    // Copied after the loop above, so it includes the records just made.
    const std::vector<int> recorded = m_recorded;
    for (int i : recorded) {
        CPDE_ToRenderPageImpl* page = ExistingRecord(i);
        if (!page)
            continue;
        if (!page->m_visible) {
            releasePage(page);
            continue;
        }
        // The first visible page in page order becomes the zoom anchor. The current page is the
        // first one the layout itself calls visible, which may be another; if there is none,
        // m_currentPage keeps its value.
        if (!anchorSet) {
            m_layout->SetZoomAnchorPage(i);
            anchorSet = true;
        }
        if (!m_currentPageFound && m_layout->IsPageVisible(i)) {
            m_layout->SetCurrentPage(i);
            m_currentPage = i;
            m_currentPageFound = 1;
            if (m_handler)
                m_handler->OnCurrentPageFound(page);
        }
        // Counted before planTiles(), which takes the page off again when it has nothing to draw.
        ++m_pagesRemaining;
        planTiles(page);
    }
}

// Plans tiles for the visible part of the page that the previous picture does not cover: all of
// it, or up to four strips around that picture.
void CPDE_ViewerImpl::planTiles(CPDE_ToRenderPageImpl* page)
{
    page->m_status = 0;
    page->m_tiles.clear();
    const IntRect vis = page->m_rect.intersected(m_clientRect);
    std::vector<IntRect> strips;
    if (m_previous.isNull()) {
        if (!vis.isEmpty())
            strips.push_back(vis);
    } else {
        // In an 800 x 600 window scrolled down by 50, the old picture spans y from -50 to 550, so
        // a page filling the window gets one strip from 550 to 600.
        const IntRect prev {m_previousDx, m_previousDy, m_previousDx + m_previous.width(),
            m_previousDy + m_previous.height()};
        // Top and bottom strips take the full width, side strips just the rows of the old picture,
        // so strips never overlap. Without shared rows there is nothing beside the old picture.
        const bool rowsOverlap = vis.y0 < prev.y1 && prev.y0 < vis.y1;
        if (vis.y0 < prev.y0)
            strips.push_back(IntRect {vis.x0, vis.y0, vis.x1, prev.y0}.intersected(vis));
        if (vis.x0 < prev.x0 && rowsOverlap)
            strips.push_back(IntRect {vis.x0, prev.y0, prev.x0, prev.y1}.intersected(vis));
        if (vis.x1 > prev.x1 && rowsOverlap)
            strips.push_back(IntRect {prev.x1, prev.y0, vis.x1, prev.y1}.intersected(vis));
        if (vis.y1 > prev.y1)
            strips.push_back(IntRect {vis.x0, prev.y1, vis.x1, vis.y1}.intersected(vis));
    }
    for (const IntRect& s : strips) {
        if (s.isEmpty())
            continue;
        auto tile = std::make_unique<RenderTile>();
        tile->rect = s;
        page->m_tiles.push_back(std::move(tile));
    }
    // The old picture already shows all of it, so the page counts as done.
    if (page->m_tiles.empty()) {
        page->m_status = 2;
        --m_pagesRemaining;
    }
}

int CPDE_ViewerImpl::ContinueRendering()
{
    if (m_handler)
        m_handler->OnBeginRenderStep(&m_bitmap);
    if (m_drawBits && m_bitmap.constBits() != m_drawBits) {
        // Someone detached the picture: tiles still drawing draw into the old memory.
        for (int i : m_recorded) {
            CPDE_ToRenderPageImpl* page = m_pages[size_t(i)].get();
            if (!page->m_visible || page->m_status == 2 || page->m_status == 3)
                continue;
            for (auto& tile : page->m_tiles)
                if (tile->status == 0 || tile->status == 1) {
                    // The old job must go before the tile is started again with the new memory.
                    // Finished tiles need nothing, as their pixels were copied along.
                    tile->job.reset();
                    tile->status = 0;
                }
        }
        m_drawBits = m_bitmap.bits();
    }
    int remaining = 0;
    const std::vector<int> recorded = m_recorded;
    for (int i : recorded) {
        CPDE_ToRenderPageImpl* page = ExistingRecord(i);
        if (!page || !page->m_visible)
            continue;
        if (m_provider)
            m_provider->ParsePage(i);
        // A failed page counts as finished, so that rendering ends.
        if (page->m_status == 2 || page->m_status == 3)
            continue;
        const int result = renderPageSlice(page);
        if (result != 2 && result != 3)
            ++remaining;
    }
    m_pagesRemaining = remaining;
    if (m_handler)
        m_handler->OnEndRenderStep(&m_bitmap);
    if (m_pagesRemaining > 0)
        return 1;
    // Shared, not copied: the next picture draws into other memory.
    if (m_previous.cacheKey() != m_bitmap.cacheKey())
        m_spare = std::move(m_previous);
    // Only a finished picture gets here, so a scroll during rendering still builds on the last
    // complete one and never carries half-drawn pages forward.
    m_previous = m_bitmap;
    m_previousDx = m_previousDy = 0;
    if (m_handler)
        m_handler->OnRenderingFinished();
    return 0;
}

// Gives one page its time slice and returns its status: 1 to be continued, 2 done, 3 failed.
int CPDE_ViewerImpl::renderPageSlice(CPDE_ToRenderPageImpl* page)
{
    page->m_pause.Start(kSliceMs);
    parsedPage(page);
    const bool hasPage = page->m_hasPage;
    if (m_provider) {
        IPDE_ViewerPageRenderer* renderer = m_provider->GetPageRenderer();
        // For a page with neither a dictionary nor an XFA page, the provider's renderer draws it
        // whole in one call. If it declines, the tiles below decide.
        if (renderer && !hasPage && !m_provider->GetXFAPage(page->m_index) &&
            renderer->RenderPage(page->m_index, &m_bitmap, page->m_rect.x0, page->m_rect.y0,
                page->m_rect.width(), page->m_rect.height())) {
            page->m_status = 2;
            return 2;
        }
    }
    for (size_t k = 0; k < page->m_tiles.size(); ++k) {
        RenderTile* tile = page->m_tiles[k].get();
        if (tile->status == 0) {
            // Nothing to render: the page stays as its background fill and counts as done.
            if (!hasPage) {
                page->m_status = 2;
                return 2;
            }
            startTile(page, tile);
        } else if (tile->status == 1 &&
            (k == 0 || page->m_tiles[k - 1]->status == 2 || page->m_tiles[k - 1]->status == 3)) {
            // A tile goes on only when the one before it has ended, so the rest of the slice is
            // spent from the first tile onwards. One that ends here lets the next go on in the
            // same slice.
            tile->status = tileStatusOf(tile->job->continueRendering(page->m_pause.RemainingMs()));
        } else {
            continue;
        }
        compositeTile(page, tile);
    }
    int result = 2;
    for (const auto& tile : page->m_tiles) {
        if (tile->status == 0 || tile->status == 1)
            result = 1;
        else if (tile->status == 3)
            result = 3;
    }
    if (result == 3) {
        // Draw the page blank where its rendering failed.
        QPainter painter(&m_bitmap);
        for (const auto& tile : page->m_tiles)
            if (tile->status == 3)
                painter.fillRect(toQRect(tile->rect), QColor::fromRgba(pageFillColor()));
    }
    // Reports at the moment the page turns to done, not on later steps.
    if (result == 2 && page->m_status != result && m_handler)
        reportReadProblem(page);
    page->m_status = result;
    return result;
}

void CPDE_ViewerImpl::reportReadProblem(CPDE_ToRenderPageImpl* page)
{
    // One message per page is enough, so the first tile with a problem ends the search.
    for (const auto& tile : page->m_tiles) {
        const QString message =
            tile->job && tile->status == 2 ? tile->job->readProblem() : QString();
        if (!message.isEmpty()) {
            m_handler->OnPageReadInPart(page->m_index, message);
            return;
        }
    }
}

void CPDE_ViewerImpl::fillTileBackground(
    const CPDE_ToRenderPageImpl* page, QImage& image, const IntRect& tileRect)
{
    if (m_settings.transparencyGrid) {
        // Anchored to the page's top-left corner across tiles.
        QPainter painter(&image);
        QBrush brush(gridPattern());
        // The brush starts at the page corner as seen from the tile: with the page at x 100 and
        // the tile at 130 it shifts by -30, and the squares of neighbouring tiles meet.
        brush.setTransform(QTransform::fromTranslate(
            page->m_rect.x0 - tileRect.x0, page->m_rect.y0 - tileRect.y0));
        painter.fillRect(image.rect(), brush);
    } else {
        image.fill(Qt::transparent);
    }
}

// Starts drawing a tile in one of two ways: into an image of its own, which compositeTile() blends
// into the picture, or directly into the picture when no transparency is needed.
void CPDE_ViewerImpl::startTile(CPDE_ToRenderPageImpl* page, RenderTile* tile)
{
    tile->job.reset();
    tile->rowsComposited = 0;
    const Object& pdfPage = parsedPage(page);
    tile->argb = m_settings.transparencyGrid || needsTransparentBackground(pdfPage);
    qx::pdfcore::RenderOptions options = coreOptions();
    options.matrix = DisplayMatrix(page->m_index, page->m_rect.x0, page->m_rect.y0,
        page->m_rect.width(), page->m_rect.height());
    // Matrix and clip are in picture coordinates; the target memory begins at the clip's top left
    // pixel.
    options.clip = tile->rect;
    qx::pdfcore::RenderTarget target;
    if (tile->argb) {
        const QSize size(tile->rect.width(), tile->rect.height());
        if (tile->bitmap.size() != size || !tile->bitmap.isDetached())
            tile->bitmap = QImage(size, QImage::Format_ARGB32_Premultiplied);
        fillTileBackground(page, tile->bitmap, tile->rect);
        target = {tile->bitmap.bits(), int(tile->bitmap.bytesPerLine())};
    } else {
        // Straight into the picture, over the page's background fill.
        uchar* bits = m_bitmap.bits();
        m_drawBits = bits;
        // Four bytes per pixel: in an 800 pixel wide picture with 3200 bytes per row, a tile at
        // (10, 20) starts at byte 20 * 3200 + 10 * 4 = 64040. The cast comes first so that the
        // product cannot overflow an int.
        target = {bits + qsizetype(tile->rect.y0) * m_bitmap.bytesPerLine() +
                qsizetype(tile->rect.x0) * 4,
            int(m_bitmap.bytesPerLine())};
    }
    try {
        tile->job = std::make_unique<qx::pdfcore::RenderJob>(
            PdfDocument(), page->m_index, options, page->m_drawing, target);
        // Tells releasePage() that there may be cached images to clear once the page is out of
        // sight.
        page->m_cacheHeld = true;
        tile->status = tileStatusOf(tile->job->continueRendering(page->m_pause.RemainingMs()));
    } catch (const std::exception&) {
        // A tile that cannot start would be started again at every step.
        tile->status = 3;
    }
}

// Blends only the rows that became ready since the last call, because blending half-transparent
// rows twice would make them too strong. With 40 rows done and 100 ready, rows 40 to 99 follow.
// Tiles drawn directly into the picture need none of this.
void CPDE_ViewerImpl::compositeTile(const CPDE_ToRenderPageImpl*, RenderTile* tile)
{
    if (!tile->job || !tile->argb || tile->status == 3)
        return;
    const int ready = tile->job->rowsReady();
    if (ready <= tile->rowsComposited)
        return;
    QPainter painter(&m_bitmap);
    const QRect rows(0, tile->rowsComposited, tile->rect.width(), ready - tile->rowsComposited);
    painter.drawImage(QPoint(tile->rect.x0, tile->rect.y0 + rows.y()), tile->bitmap, rows);
    tile->rowsComposited = ready;
}

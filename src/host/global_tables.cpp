/*
 * Holds the constant tables of the page-design formats and element keys, and hands out
 * process-wide objects through accessor functions. Each such object is a function-local static: it
 * is built on the first call, which C++ makes thread-safe, and callers then share the same mutable
 * object through the returned reference. The AltGr test keeps its answer for one layout in such an
 * object, and installing another query resets it.
 */
#include "host/global_tables.h"

#include "platform/strings.h"

namespace qx::host {

// Position is the link to g_dateTemplates, so a new format needs a template at the same index and
// a higher kDateFormatCount. If the count exceeds the entries, the array ends in null pointers
// without a compile error.
const std::array<const char16_t*, kDateFormatCount> g_dateFormats = {
    u"m/d",
    u"m/d/yy",
    u"m/d/yyyy",
    u"mm/dd/yy",
    u"mm/dd/yyyy",
    u"d/m/yy",
    u"d/m/yyyy",
    u"dd/mm/yy",
    u"dd/mm/yyyy",
    u"mm/yy",
    u"mm/yyyy",
    u"m.d.yy",
    u"m.d.yyyy",
    u"mm.dd.yy",
    u"mm.dd.yyyy",
    u"mm.yy",
    u"d.m.yyyy",
    u"dd.mm.yy",
    u"dd.mm.yyyy",
    u"yy-mm-dd",
    u"yyyy-mm-dd",
};

// The format number follows the letters: "m" gives 1, "mm" and "yy" give 2, "yyyy" gives 4. A part
// the format lacks is still present with 0 and no separator, as the Year of "m/d" or the Day of
// "mm/yy".
const std::array<const char16_t*, kDateFormatCount> g_dateTemplates = {
    u"<Date><Month format=\"1\" />/<Day format=\"1\" /><Year format=\"0\" /></Date>",
    u"<Date><Month format=\"1\" />/<Day format=\"1\" />/<Year format=\"2\" /></Date>",
    u"<Date><Month format=\"1\" />/<Day format=\"1\" />/<Year format=\"4\" /></Date>",
    u"<Date><Month format=\"2\" />/<Day format=\"2\" />/<Year format=\"2\" /></Date>",
    u"<Date><Month format=\"2\" />/<Day format=\"2\" />/<Year format=\"4\" /></Date>",
    u"<Date><Day format=\"1\" />/<Month format=\"1\" />/<Year format=\"2\" /></Date>",
    u"<Date><Day format=\"1\" />/<Month format=\"1\" />/<Year format=\"4\" /></Date>",
    u"<Date><Day format=\"2\" />/<Month format=\"2\" />/<Year format=\"2\" /></Date>",
    u"<Date><Day format=\"2\" />/<Month format=\"2\" />/<Year format=\"4\" /></Date>",
    u"<Date><Month format=\"2\" />/<Year format=\"2\" /><Day format=\"0\" /></Date>",
    u"<Date><Month format=\"2\" />/<Year format=\"4\" /><Day format=\"0\" /></Date>",
    u"<Date><Month format=\"1\" />.<Day format=\"1\" />.<Year format=\"2\" /></Date>",
    u"<Date><Month format=\"1\" />.<Day format=\"1\" />.<Year format=\"4\" /></Date>",
    u"<Date><Month format=\"2\" />.<Day format=\"2\" />.<Year format=\"2\" /></Date>",
    u"<Date><Month format=\"2\" />.<Day format=\"2\" />.<Year format=\"4\" /></Date>",
    u"<Date><Month format=\"2\" />.<Year format=\"2\" /><Day format=\"0\" /></Date>",
    u"<Date><Day format=\"1\" />.<Month format=\"1\" />.<Year format=\"4\" /></Date>",
    u"<Date><Day format=\"2\" />.<Month format=\"2\" />.<Year format=\"2\" /></Date>",
    u"<Date><Day format=\"2\" />.<Month format=\"2\" />.<Year format=\"4\" /></Date>",
    u"<Date><Year format=\"2\" />-<Month format=\"2\" />-<Day format=\"2\" /></Date>",
    u"<Date><Year format=\"4\" />-<Month format=\"2\" />-<Day format=\"2\" /></Date>",
};

const std::array<const char16_t*, kPageNumberFormatCount> g_pageNumberFormats = {
    u"1",
    u"1 of n",
    u"1/n",
    u"Page 1",
    u"Page 1 of n",
    u"Bates Number",
};

// Rows follow the first five entries of g_pageNumberFormats, so valid indexes are 0 to 4; a format
// index must be checked before it is used here.
const std::array<const char16_t*, kPageNumberTemplateCount> g_pageNumberTemplates = {
    u"<Page offset=\"%d\"><PageIndex format=\"1\" /></Page>",
    u"<Page offset=\"%d\"><PageIndex format=\"1\" />of<PageTotalNum format=\"n\"/></Page>",
    u"<Page offset=\"%d\"><PageIndex format=\"1\" />/<PageTotalNum format=\"n\"/></Page>",
    u"<Page offset=\"%d\">Page<PageIndex format=\"1\" /></Page>",
    u"<Page offset=\"%d\">Page<PageIndex format=\"1\" />of<PageTotalNum format=\"n\"/></Page>",
};

// The header declares the key tables without a size, so the closing empty string is what marks
// their end; new keys go before it.
const char16_t* const g_backgroundKeys[] = {
    u"PageFormat_Background",
    u"Type",
    u"nType",
    u"AbsoluteScale",
    u"Appearance",
    u"Rotation",
    u"Opacity",
    u"RelativeScale",
    u"bRelativeSacle",
    u"bOnScreen",
    u"bOnPrint",
    u"Position",
    u"nUnit",
    u"nHorizAlign",
    u"nVertAlign",
    u"fHorizValue",
    u"fVertValue",
    u"PageRange",
    u"bEven",
    u"bOdd",
    u"nStart",
    u"nEnd",
    u"",
};

const char16_t* const g_headerFooterKeys[] = {
    u"headerFooter",
    u"FontName",
    u"FontSize",
    u"UnderLine",
    u"Color",
    u"Left",
    u"Top",
    u"Right",
    u"Bottom",
    u"HeaderLeft",
    u"HeaderCenter",
    u"HeaderRight",
    u"FooterLeft",
    u"FooterCenter",
    u"FooterRight",
    u"DateFormat",
    u"PageNumFmt",
    u"offset",
    u"shrink",
    u"fixedprint",
    u"AllPages",
    u"OddEven",
    u"",
};

const char16_t* const g_watermarkKeys[] = {
    u"WaterMark",
    u"nType",
    u"AbsoluteScale",
    u"Rotation",
    u"Opacity",
    u"RelativeScale",
    u"bRelativeSacle",
    u"bOnTop",
    u"bOnPrint",
    u"bOnScreen",
    u"bFixedPrint",
    u"nUnit",
    u"nHorizAlign",
    u"nVertAlign",
    u"fHorizValue",
    u"fVertValue",
    u"bEven",
    u"bOdd",
    u"nStart",
    u"nEnd",
    u"",
};

// A null table or an empty element name gives 0. The count starts after the name: g_watermarkKeys
// has 21 entries, of which 19 are keys. The table must end with an empty string, or the loop runs
// past it.
int CountPageElementKeys(const char16_t* const* table)
{
    if (!table || !table[0] || !table[0][0])
        return 0;
    int n = 0;
    while (table[1 + n][0] != u'\0')
        ++n;
    return n;
}

namespace {
// Maps reserve their first block of ten entries up front.
PointerMap makeMap()
{
    PointerMap m;
    m.reserve(10);
    return m;
}
}  // namespace

// The maps hold plain pointers: removing an entry does not delete what it points to, so ownership
// stays with the code that inserted it.
PointerMap& WidgetTimerMap()
{
    static PointerMap m = makeMap();
    return m;
}
PointerMap& FormsModuleMap()
{
    static PointerMap m = makeMap();
    return m;
}
PointerMap& FormFillerHookMap()
{
    static PointerMap m = makeMap();
    return m;
}
PointerMap& AutoCompleteHookMap()
{
    static PointerMap m = makeMap();
    return m;
}
PointerMap& PlatformTimerMap()
{
    static PointerMap m = makeMap();
    return m;
}
PointerMap& PropertyBoxHookMap()
{
    static PointerMap m = makeMap();
    return m;
}

// The one table starts with null pointers and a count of 0, and keeps its contents between uses
// until a caller resets them.
FlattenObjectTable& FlattenObjects()
{
    static FlattenObjectTable table;
    return table;
}

unsigned& InputCodePage()
{
    // The system is asked once, on the first call; after that the value changes only through the
    // returned reference.
    static unsigned codePage = qx::platform::systemCodePage();
    return codePage;
}

// std::mutex is not recursive, so a thread already holding it must not lock it again.
std::mutex& LanguageMutex()
{
    static std::mutex mutex;
    return mutex;
}

namespace {
struct AltGrCache {
    KeyboardLayoutQuery query;
    // Tells an empty cache from a stored layout of 0, which is a possible value when no
    // currentLayout function is installed.
    bool haveLayout = false;
    std::uintptr_t layout = 0;
    int answer = 0;
};
AltGrCache& altGrCache()
{
    static AltGrCache cache;
    return cache;
}
}  // namespace

void SetKeyboardLayoutQuery(KeyboardLayoutQuery query)
{
    AltGrCache& c = altGrCache();
    c.query = std::move(query);
    // Without this reset, an answer from the former query would still be returned for the same
    // layout value.
    c.haveLayout = false;
    c.layout = 0;
    c.answer = 0;
}

int IsAltGrKeyboardLayout()
{
    AltGrCache& c = altGrCache();
    // With no currentLayout function the layout counts as 0, so the characters are tested once and
    // the cached answer serves later calls.
    const std::uintptr_t layout = c.query.currentLayout ? c.query.currentLayout() : 0;
    if (c.haveLayout && layout == c.layout)
        return c.answer;
    c.haveLayout = true;
    c.layout = layout;
    c.answer = 0;
    if (c.query.needsCtrlAltOnly) {
        // Costs up to 224 queries for a new layout, one per character from 32 to 255, which is why
        // the answer is cached. The first hit settles it.
        for (char16_t ch = 32; ch <= 255; ++ch) {
            if (c.query.needsCtrlAltOnly(layout, ch)) {
                c.answer = 1;
                break;
            }
        }
    }
    return c.answer;
}

}  // namespace qx::host

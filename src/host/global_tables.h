// Process-wide tables and shared statics: the date and page-number formats of the page-design
// header and footer, the page-element key tables, the pointer maps and the flattening object
// table of their subsystems, the input code page, the language mutex and the AltGr test.
#pragma once

#include <QHash>

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

namespace qx::host {

inline constexpr int kDateFormatCount = 21;
inline constexpr int kPageNumberFormatCount = 6;
inline constexpr int kPageNumberTemplateCount = 5;

// Index i of the date templates belongs to date format i.
extern const std::array<const char16_t*, kDateFormatCount> g_dateFormats;
extern const std::array<const char16_t*, kDateFormatCount> g_dateTemplates;
// "%d" of a page-number template receives the page-number offset; "Bates Number" (index 5) has
// no template.
extern const std::array<const char16_t*, kPageNumberFormatCount> g_pageNumberFormats;
extern const std::array<const char16_t*, kPageNumberTemplateCount> g_pageNumberTemplates;

// Page-element key tables: the element name, its keys, then an empty string.
extern const char16_t* const g_backgroundKeys[];
extern const char16_t* const g_headerFooterKeys[];
extern const char16_t* const g_watermarkKeys[];
// Number of keys of a table (the entries between the element name and the empty string).
int CountPageElementKeys(const char16_t* const* table);

// Hash maps from a pointer-sized key to a pointer, one per user.
using PointerMap = QHash<std::uintptr_t, void*>;
PointerMap& WidgetTimerMap();
PointerMap& FormsModuleMap();
PointerMap& FormFillerHookMap();
PointerMap& AutoCompleteHookMap();
PointerMap& PlatformTimerMap();
PointerMap& PropertyBoxHookMap();

// Object table of page flattening: two parallel arrays of 1000 pointers.
struct FlattenObjectTable {
    static constexpr int kCapacity = 1000;
    std::array<void*, kCapacity> sources {};
    std::array<void*, kCapacity> targets {};
    int count = 0;
    int capacity = kCapacity;
};
FlattenObjectTable& FlattenObjects();

// The code page of characters arriving from the input method; starts as the system code page.
unsigned& InputCodePage();

// Serialises the lookups in the loaded language document.
std::mutex& LanguageMutex();

// What IsAltGrKeyboardLayout asks of the system: the calling thread's keyboard layout, and
// whether the layout produces a character only with Ctrl+Alt (not Shift) held.
struct KeyboardLayoutQuery {
    std::function<std::uintptr_t()> currentLayout;
    std::function<bool(std::uintptr_t layout, char16_t ch)> needsCtrlAltOnly;
};
// Installs the system query (an empty query answers 0 for every layout); clears the cache.
void SetKeyboardLayoutQuery(KeyboardLayoutQuery query);

// 1 when the current layout produces one of the characters 32 to 255 only with Ctrl+Alt; the
// answer is kept for the layout until it changes.
int IsAltGrKeyboardLayout();

}  // namespace qx::host

/*
 * Numbers the note icons by their place in one table, which both lookups read, so that moving an
 * entry renumbers icons, and adds small helpers that build an icon's appearance and clip or show
 * device rectangles.
 */
#include "annot/textnote/note_icons.h"

#include "view/page_view.h"
#include "view/page_wnd.h"
#include "widgets/icon.h"

#include <algorithm>

namespace {

constexpr const char* kIconNames[kNoteIconCount] = {"Check", "Circle", "Comment", "Cross", "Help",
    "Insert", "Key", "NewParagraph", "Note", "Paragraph", "RightArrow", "RightPointer", "Star",
    "UpArrow", "UpLeftArrow"};

}  // namespace

QByteArray GetIconNameByIndex(int index)
{
    if (index < 0 || index >= kNoteIconCount)
        return QByteArrayLiteral("Unknown");
    return QByteArray(kIconNames[index]);
}

int GetIconIndex(const QByteArray& name)
{
    // The alias does not survive a round trip: "Checkmark" gives 0, and 0 gives back "Check".
    if (name == "Checkmark")
        return 0;
    for (int i = 0; i < kNoteIconCount; ++i)
        if (name == kIconNames[i])
            return i;
    return -1;
}

QByteArray GetIconAppearance(const QByteArray& name, const qx::pdfcore::Rect& frame,
    const CPWL_WidgetColor& fill, const CPWL_WidgetColor& stroke)
{
    const int index = GetIconIndex(name);
    return GetIconAppStream(index < 0 ? PWL_ICONTYPE_TEXTNOTE : index, frame, fill, stroke);
}

qx::pdfcore::IntRect ClipRectToView(IPDE_PageView* view, const qx::pdfcore::IntRect& rect)
{
    if (!view)
        return rect;
    qx::pdfcore::IntRect page;
    view->GetPageRect(page);
    // Without an overlap the result is inverted: x 0 to 10 against a page from 20 to 100 gives x0
    // 20 and x1 10.
    return {std::max(rect.x0, page.x0), std::max(rect.y0, page.y0), std::min(rect.x1, page.x1),
        std::min(rect.y1, page.y1)};
}

void DrawDragFrame(
    IPDE_PageView* view, const qx::pdfcore::IntRect& previous, const qx::pdfcore::IntRect& next)
{
    (void)previous;  // the window shows one frame: setting the next one removes it
    auto* window = view ? dynamic_cast<CPE_Preview*>(view->GetWindow()) : nullptr;
    // The cast also gives null for a window of another type, and then no frame is set.
    if (!window)
        return;
    window->SetDragFrame(
        next.isEmpty() ? QRect() : QRect(next.x0, next.y0, next.width(), next.height()));
}

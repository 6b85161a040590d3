// The standard note icons by name: the names and numbers of the icon list, the content text of an
// icon, and small helpers of the note tool (clipping to the page, the rubber-band frame).
#pragma once

#include "pdfcore/geometry.h"

#include <QByteArray>

class IPDE_App;
class IPDE_PageView;
struct CPWL_WidgetColor;

inline constexpr int kNoteIconCount = 15;

// 0 "Check", 1 "Circle", ..., 14 "UpLeftArrow"; "Unknown" for any other number.
QByteArray GetIconNameByIndex(int index);
// "Check" and "Checkmark" 0, the other names their number, -1 for any other name.
int GetIconIndex(const QByteArray& name);
// The stroke and fill colours, the path of the icon within `frame` and "B*" (or "f*" with a
// transparent stroke); a name outside the table draws the "Note" shape.
QByteArray GetIconAppearance(const QByteArray& name, const qx::pdfcore::Rect& frame,
    const CPWL_WidgetColor& fill, const CPWL_WidgetColor& stroke);
// The device rectangle clipped to the page of the view; unchanged without a view.
qx::pdfcore::IntRect ClipRectToView(IPDE_PageView* view, const qx::pdfcore::IntRect& rect);
// Replaces the drag frame `previous` shown over the view's window by `next` (empty: none).
void DrawDragFrame(
    IPDE_PageView* view, const qx::pdfcore::IntRect& previous, const qx::pdfcore::IntRect& next);

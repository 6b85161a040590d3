// CPopup_Note_Rope: the translucent triangle that joins a note pop-up to its comment's icon, a
// child window of the page window over the box that holds the triangle. Mouse input passes
// through it to the page window.
#pragma once

#include "pdfcore/geometry.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>

// Where the rope of a note goes: the anchor, the two base points on the note's edge and the box
// the window covers, all in client pixels of the page window.
struct PopupRopePlacement {
    QPoint anchor;
    QPoint base1;
    QPoint base2;
    qx::pdfcore::IntRect box;  // x0 left, y0 top, x1 right, y1 bottom
};

// The rope from `anchor` to the note `rect` whose caption is `caption`; false (nothing placed)
// when the anchor lies inside the note.
bool PlaceNoteRope(const QPoint& anchor, const qx::pdfcore::IntRect& rect,
    const qx::pdfcore::IntRect& caption, PopupRopePlacement* out);

class CPopup_Note_Rope : public QWidget {
public:
    // A hidden rope over the page window `parent`.
    explicit CPopup_Note_Rope(QWidget* parent);

    // Places the rope from the anchor to the note; hides it when the anchor is inside the note.
    void SetRope(const QPoint& anchor, const qx::pdfcore::IntRect& rect,
        const qx::pdfcore::IntRect& caption);
    // Shown only with a placed triangle; the triangle's area of the page window is repainted
    // when the visibility changes.
    void ShowRope(bool show);
    // 0x00BBGGRR; repaints a visible rope whose colour changed.
    void SetColor(std::uint32_t rgb);

    std::uint32_t GetColor() const { return m_color; }
    bool IsValid() const { return m_valid; }
    const PopupRopePlacement& GetPlacement() const { return m_placement; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void invalidateTriangle();

    PopupRopePlacement m_placement;
    std::uint32_t m_color = 0;
    bool m_valid = false;
};

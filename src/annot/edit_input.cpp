/*
 * Links an open edit to the system's input method, and finds the box drawn around a point of an
 * image. The input-method part passes finished text to the edit and reads font and position back
 * from its caret; without an edit it does nothing or answers a default font. The figure search
 * walks from the point in four directions and asks EdgeMeasure at each pixel whether a strong edge
 * is there.
 */
#include "annot/edit_input.h"

#include "annot/annot_handler.h"
#include "pdfcore/font.h"
#include "widgets/edit.h"

#include <QFont>
#include <QPoint>

#include <algorithm>
#include <cmath>
#include <cstdlib>

void CPDE_AnnotEditInputMethod::OnInputLanguageChange(std::uint8_t charset, unsigned codePage)
{
    (void)codePage;  // the edit writes Unicode text: only the character set matters to it
    if (m_edit)
        m_edit->SetCharSet(charset);
}

void CPDE_AnnotEditInputMethod::OnResultString(const char16_t* text, int length)
{
    // The edit is tested again on each pass, and a null text is simply an empty run.
    for (int i = 0; m_edit && text && i < length; ++i)
        if (!m_edit->OnChar(text[i]))
            break;
}

void CPDE_AnnotEditInputMethod::GetCompositionFont(QFont* out)
{
    if (!out)
        return;
    *out = QFont();
    if (!m_edit)
        return;
    // The matrix may flip the y axis, which makes d negative; only its size matters here.
    const float scale = std::fabs(m_edit->GetWindowMatrix().d);
    // Fractions are cut twice, before and after scaling: 10.9 at scale 1.25 becomes 10, then 12.5,
    // then 12.
    const int height = int(std::trunc(m_edit->GetCaretFontSize())) * scale;
    if (height > 0)
        out->setPixelSize(height);
    out->setStrikeOut(false);
    QString face;
    if (const qx::pdfcore::PdfFont* font = m_edit->GetCaretFont())
        face = QString::fromStdString(font->baseFont());
    if (face.isEmpty())
        face = QStringLiteral("Fixedsys");
    out->setFamilies({face.left(31)});
}

void CPDE_AnnotEditInputMethod::GetCaretPosition(QPoint* out)
{
    if (!m_edit || !out)
        return;
    std::int32_t x = 0;
    std::int32_t y = 0;
    m_edit->GetCaretPoint(x, y);
    *out = QPoint(x, y);
}

namespace {

// The mean difference of the three low bytes, 0 to 255. A difference of 90 in one of them alone
// gives 30; the top byte is ignored.
int colorDistance(std::uint32_t a, std::uint32_t b)
{
    const int dr = std::abs(int(a & 0xff) - int(b & 0xff));
    const int dg = std::abs(int((a >> 8) & 0xff) - int((b >> 8) & 0xff));
    const int db = std::abs(int((a >> 16) & 0xff) - int((b >> 16) & 0xff));
    return (dr + dg + db) / 3;
}

qx::pdfcore::IntRect normalized(qx::pdfcore::IntRect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

// Exclusive: a measure of 24 is no edge, 25 is.
constexpr int kEdgeThreshold = 24;

}  // namespace

// Compares the opposite neighbours of the pixel, three pairs up and down and three left and right,
// and answers the mean of the stronger direction. White above and black below gives 255. The
// pixel's own colour is not read.
int CPDE_AnnotFigureRecognition::EdgeMeasure(int x, int y)
{
    if (!m_source)
        return 0;
    const qx::pdfcore::IntRect bounds = normalized(m_source->GetSourceRect());
    if (!(bounds.x0 < x && x < bounds.x1 && bounds.y0 < y && y < bounds.y1))
        return 0;
    auto px = [this](int px, int py) { return m_source->GetColorAt(px, py); };
    const int vertical = colorDistance(px(x + 1, y - 1), px(x + 1, y + 1)) +
        colorDistance(px(x, y - 1), px(x, y + 1)) +
        colorDistance(px(x - 1, y - 1), px(x - 1, y + 1));
    const int horizontal = colorDistance(px(x - 1, y + 1), px(x + 1, y + 1)) +
        colorDistance(px(x - 1, y), px(x + 1, y)) +
        colorDistance(px(x - 1, y - 1), px(x + 1, y - 1));
    return std::max(vertical, horizontal) / 3;
}

bool CPDE_AnnotFigureRecognition::FindFigureBounds(int x, int y, qx::pdfcore::IntRect* out)
{
    if (!m_source || !out)
        return false;
    const qx::pdfcore::IntRect bounds = normalized(m_source->GetSourceRect());
    // Because neighbours are compared, a scan stops beside a thin line, not on it: with a line in
    // row 50, the downward scan already ends at row 49.
    auto isEdge = [&](int px, int py) { return EdgeMeasure(px, py) > kEdgeThreshold; };
    int i = y + 1;
    for (; i < bounds.y1 && !isEdge(x, i); ++i) {}
    if (i >= bounds.y1)
        return false;
    // Sides are stored as their scans succeed, so after a false answer `out` can hold a mix of new
    // and old values.
    out->y1 = i;
    for (i = y - 1; i > bounds.y0 && !isEdge(x, i); --i) {}
    if (i <= bounds.y0)
        return false;
    out->y0 = i;
    for (i = x + 1; i < bounds.x1 && !isEdge(i, y); ++i) {}
    if (i >= bounds.x1)
        return false;
    out->x1 = i;
    for (i = x - 1; i > bounds.x0 && !isEdge(i, y); --i) {}
    if (i <= bounds.x0)
        return false;
    out->x0 = i;
    return true;
}

// Line comments on a real page: making many captioned lines and regenerating their appearances
// (also the workload of the drawing benchmark), and the lines of a page.
#pragma once

#include "annot/drawing/line_annot.h"
#include "host/pe_document.h"

#include <QString>

#include <vector>

namespace qx::test {

// The line comments of the page, in page order.
inline std::vector<CPDE_DrawingAnnotLine*> LinesOnPage(IPDE_PEPage* page)
{
    std::vector<CPDE_DrawingAnnotLine*> out;
    if (page && !page->IsParsed())
        page->ParsePage();
    for (int i = 0; page && i < page->CountAnnots(); ++i)
        if (auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(page->GetAnnot(i)))
            out.push_back(line);
    return out;
}

// Makes `count` red lines with captions ("Line N"), fanned over the page from its lower left
// corner, through the page facade; their appearances are not generated yet.
inline std::vector<CPDE_DrawingAnnotLine*> MakeCaptionedLines(IPDE_PEPage* page, int count = 200)
{
    std::vector<CPDE_DrawingAnnotLine*> out;
    if (!page)
        return out;
    for (int i = 0; i < count; ++i) {
        const float x0 = 10.0f + float(i % 20) * 12, y0 = 10.0f + float(i / 20) * 30;
        const float x1 = x0 + 60, y1 = y0 + float(i % 7) * 4;
        auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(
            page->CreateAnnot("Line", qx::pdfcore::Rect {x0, y0, x1, y1}));
        if (!line)
            continue;
        line->SetColor(0x0000FF, 0);
        line->SetBorderWidth(1);
        line->SetStartPoint(x0, y0);
        line->SetEndPoint(x1, y1);
        line->SetCaption(1);
        line->SetContentsText(QStringLiteral("Line %1").arg(i + 1));
        out.push_back(line);
    }
    return out;
}

// Regenerates the appearance of every line (the benchmark's timed part).
inline void RegenerateLineAppearances(const std::vector<CPDE_DrawingAnnotLine*>& lines)
{
    for (CPDE_DrawingAnnotLine* line : lines)
        line->UpdateAppearance();
}

}  // namespace qx::test

// The user's defaults of a drawing tool, read from its registry section ("Annotation\Square",
// "Annotation\Circle", ...) through the markup layer's default loaders, with the values that a
// missing entry takes.
#pragma once

#include "annot/markup/dash_pattern.h"

#include <QString>

#include <cstdint>

using COLORREF = std::uint32_t;

class IPDE_App;
class IPDE_PEDocument;
class IReader_RegistryManager;

struct PDE_DrawingToolDefaults {
    COLORREF color = 255;  // red
    int hasFill = 0;
    COLORREF fill = 255;  // the stroke colour when missing
    int thickness = 1;
    int opacity = 96;
    int borderType = 1;  // 1 solid ... 5 underline, 6 cloudy
    CPDE_MarkupAnnotDashPattern dashes;
    int cloudy = 0;  // clamped to 0..2
};

// The creation (`preview` 0) or preview (`preview` 1: cloud intensity 2 when missing) defaults.
PDE_DrawingToolDefaults LoadDrawingToolDefaults(IPDE_App* app, const QString& section, int preview);
// The author: the markup module's default author when the document is in author mode or the
// section has none, else the section's "Author".
QString LoadDrawingToolAuthor(IPDE_App* app, IPDE_PEDocument* doc, const QString& section);

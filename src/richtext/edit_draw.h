// Drawing an edit's laid-out content onto a render device: glyphs as outlines filled (and, by
// render mode, stroked) per run, selection backgrounds, underline and strike-out bands.
#pragma once

#include "pdfcore/geometry.h"
#include "platform/render_device.h"
#include "richtext/vt_types.h"

#include <cstdint>

class IFX_Edit;

using CFX_RenderDevice = qx::platform::RenderDevice;
using CFX_Matrix = qx::pdfcore::Matrix;

// The selection background of drawn edits (ARGB).
inline constexpr std::uint32_t kEditSelectionColor = 0xFF003371;

// A plain edit in one colour (ARGB); the stroke colour is not used. A clip rectangle that is
// not empty limits the drawing.
void DrawEditContent(CFX_RenderDevice* device, const CFX_Matrix* user2Device, IFX_Edit* edit,
    std::uint32_t textColor, std::uint32_t strokeColor, const CFX_FloatRect& clip,
    const CFX_FloatPoint& offset, const CFVT_WordRange* range);
// A rich edit, every run in its own properties; the object matrix (identity when null) comes
// before the user-to-device matrix.
void DrawEdit(CFX_RenderDevice* device, const CFX_Matrix* user2Device, IFX_Edit* edit,
    const CFX_FloatRect& clip, const CFX_FloatPoint& offset, const CFVT_WordRange* range,
    const CFX_Matrix* objectMatrix);
// The underline band of every word, in one colour.
void DrawEditWordRects(CFX_RenderDevice* device, const CFX_Matrix* user2Device, IFX_Edit* edit,
    std::uint32_t color, const CFX_FloatRect& clip, const CFX_FloatPoint& offset,
    const CFVT_WordRange* range);

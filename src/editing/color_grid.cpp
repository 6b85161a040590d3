/*
 * Works out the panel colours by formula instead of a table: a cell index becomes hue, luminosity
 * and saturation, and HlsToRgb packs these with red in the low byte. AskOtherColor converts the
 * same packed form for the colour dialog and back.
 */
#include "editing/color_grid.h"

#include "platform/prompts.h"
#include "ui/visual_manager.h"

namespace qx::editing {

namespace {

float hueToChannel(float m1, float m2, float t)
{
    // One turn is enough, as callers go at most a third beyond a hue of 0 to 1.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0f / 6)
        return m1 + (m2 - m1) * 6 * t;
    if (t < 0.5f)
        return m2;
    if (t < 2.0f / 3)
        return m1 + (m2 - m1) * (2.0f / 3 - t) * 6;
    return m1;
}

std::uint32_t channel(float x)
{
    return static_cast<std::uint32_t>(x * 255 + 0.5f);
}

}  // namespace

std::uint32_t HlsToRgb(int hue, int luminosity, int saturation)
{
    const float h = hue / 240.0f, l = luminosity / 240.0f, s = saturation / 240.0f;
    std::uint32_t r, g, b;
    if (s <= 0.0001f) {
        r = g = b = channel(l);
    } else {
        const float m2 = l < 0.5f ? l * (1 + s) : l + s - l * s;
        const float m1 = 2 * l - m2;
        r = channel(hueToChannel(m1, m2, h + 1.0f / 3));
        g = channel(hueToChannel(m1, m2, h));
        b = channel(hueToChannel(m1, m2, h - 1.0f / 3));
    }
    return r | (g << 8) | (b << 16);
}

std::uint32_t ColorGridCell(int index, std::uint32_t current)
{
    if (index == 0)
        return 0xFFFFFF;
    if (index < 1 || index > 91)
        return current;
    // Cell 9 is column 1, row 1: hue 20, luminosity 180. The greys run from white in cell 85 to
    // black in cell 91.
    const int c = (index - 1) / 7, r = (index - 1) % 7;
    if (c == 12)
        return HlsToRgb(0, 240 - 40 * r, 0);
    return HlsToRgb(20 * c, 210 - 30 * r, 240);
}

bool AskOtherColor(QWidget* parent, std::uint32_t* color)
{
    qx::platform::ColorDialogRequest request;
    request.initial = qx::ui::fromColorRef(*color);
    const qx::platform::ColorDialogResult result = qx::platform::colorDialog(request, parent);
    if (!result.accepted)
        return false;
    *color = qx::ui::colorRef(result.color);
    return true;
}

}  // namespace qx::editing

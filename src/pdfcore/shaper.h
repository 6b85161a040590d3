// Glyph substitution for shaping: HarfBuzz on a font program, one script run at a time.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace qx::pdfcore {

class EditFont;
class FontProgram;

class Shaper {
public:
    Shaper();
    ~Shaper();
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;

    // Shapes with this font from now on; its tables are loaded once per font program. False
    // (and no font selected) when the font has no program data.
    bool select(const EditFont* font);
    // Shapes the characters (logical order) run by run: glyphs receives the glyphs in logical
    // order, counts how many glyphs each UTF-16 unit gave (0 for a unit a ligature took in).
    // False without a selected font.
    bool shape(const QString& chars, std::vector<std::uint32_t>& glyphs, std::vector<int>& counts);

private:
    struct Face;
    std::vector<std::unique_ptr<Face>> faces_;
    Face* selected_ = nullptr;
};

}  // namespace qx::pdfcore

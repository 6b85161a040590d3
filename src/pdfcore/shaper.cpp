#include "pdfcore/shaper.h"

#include <hb.h>

#include "pdfcore/font.h"

extern "C" {
#include <mupdf/ucdn.h>
}

namespace qx::pdfcore {

struct Shaper::Face {
    std::weak_ptr<FontProgram> program;
    const FontProgram* key = nullptr;
    QByteArray data;
    hb_font_t* font = nullptr;
    ~Face()
    {
        if (font)
            hb_font_destroy(font);
    }
};

Shaper::Shaper() = default;
Shaper::~Shaper() = default;

bool Shaper::select(const EditFont* font)
{
    selected_ = nullptr;
    if (!font || !font->program())
        return false;
    const std::shared_ptr<FontProgram>& program = font->sharedProgram();
    for (auto it = faces_.begin(); it != faces_.end();) {
        if ((*it)->program.expired()) {
            it = faces_.erase(it);
            continue;
        }
        if ((*it)->key == program.get()) {
            selected_ = it->get();
            return true;
        }
        ++it;
    }
    auto face = std::make_unique<Face>();
    face->data = program->fontData();
    if (face->data.isEmpty())
        return false;
    face->program = program;
    face->key = program.get();
    hb_blob_t* blob = hb_blob_create(face->data.constData(), unsigned(face->data.size()),
        HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* hbFace = hb_face_create(blob, unsigned(program->faceIndex()));
    hb_blob_destroy(blob);
    face->font = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    selected_ = face.get();
    faces_.push_back(std::move(face));
    return true;
}

namespace {

// Scripts of a run: a common or inherited character joins the run it stands in.
int scriptOf(char32_t c)
{
    const int s = ucdn_get_script(c);
    return s == UCDN_SCRIPT_COMMON || s == UCDN_SCRIPT_INHERITED ? -1 : s;
}

}  // namespace

bool Shaper::shape(
    const QString& chars, std::vector<std::uint32_t>& glyphs, std::vector<int>& counts)
{
    if (!selected_)
        return false;
    const auto* units = reinterpret_cast<const uint16_t*>(chars.utf16());
    const int n = int(chars.size());
    std::vector<int> perUnit(std::size_t(n), 0);
    std::vector<std::vector<std::uint32_t>> perUnitGlyphs =
        std::vector<std::vector<std::uint32_t>>(std::size_t(n));
    int begin = 0;
    while (begin < n) {
        int script = scriptOf(chars[begin].unicode());
        int end = begin + 1;
        for (; end < n; ++end) {
            const int s = scriptOf(chars[end].unicode());
            if (s < 0)
                continue;
            if (script < 0)
                script = s;
            else if (s != script)
                break;
        }
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        hb_buffer_add_utf16(buf, units, n, unsigned(begin), end - begin);
        hb_buffer_guess_segment_properties(buf);
        hb_shape(selected_->font, buf, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        for (unsigned i = 0; i < count; ++i) {
            const int at = int(info[i].cluster);
            if (at >= begin && at < end) {
                ++perUnit[std::size_t(at)];
                perUnitGlyphs[std::size_t(at)].push_back(info[i].codepoint);
            }
        }
        // Right-to-left runs come out in visual order.
        if (hb_buffer_get_direction(buf) == HB_DIRECTION_RTL)
            for (int k = begin; k < end; ++k)
                std::reverse(
                    perUnitGlyphs[std::size_t(k)].begin(), perUnitGlyphs[std::size_t(k)].end());
        hb_buffer_destroy(buf);
        begin = end;
    }
    for (int k = 0; k < n; ++k) {
        counts.push_back(perUnit[std::size_t(k)]);
        glyphs.insert(glyphs.end(), perUnitGlyphs[std::size_t(k)].begin(),
            perUnitGlyphs[std::size_t(k)].end());
    }
    return true;
}

}  // namespace qx::pdfcore

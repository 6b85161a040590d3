// Font subsetters: a TrueType font (or one face of a collection) and a Type 1 program (PFB or PFA)
// cut down to the glyphs a job used. Both read the font through one bounds-checked reader and
// build their output in a growing buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qx::fxc {

// Copies `n` bytes from `offset` of the font data into `out`; false when the range lies outside
// the data.
using FontReadFn = std::function<bool(std::uint32_t offset, std::uint32_t n, void* out)>;
using FontSizeFn = std::function<std::uint32_t()>;

// A reader over bytes held in memory (they must outlive it).
FontReadFn MemoryFontReader(const std::uint8_t* data, std::size_t size);

// A bare name-keyed CFF program whose CharStrings outside `glyphs` are blank (endchar); .notdef
// and the glyphs named in the standard encoding (an accented glyph's parts) are kept. Glyph
// indices stay. False (and `out` empty) for a CID-keyed or unreadable program.
bool SubsetBareCff(const std::vector<std::uint8_t>& cff, const std::set<int>& glyphs,
    std::vector<std::uint8_t>& out);

class CFXC_TTSubsetter {
public:
    CFXC_TTSubsetter();
    ~CFXC_TTSubsetter();
    CFXC_TTSubsetter(const CFXC_TTSubsetter&) = delete;
    CFXC_TTSubsetter& operator=(const CFXC_TTSubsetter&) = delete;

    // 0 on success, -1 when the data is not a usable TrueType face.
    int Open(int faceIndex, FontReadFn reader);
    // fsType of "OS/2" (0 when the font has none).
    std::uint16_t EmbeddingRights() const;
    // Bit 0: "hhea" and "hmtx"; bit 1: "vhea" and "vmtx". 1 after opening.
    void SetTablesWanted(int flags);
    // The new glyph index of a source glyph (0 for glyph 0, out-of-range glyphs and failures).
    std::uint16_t KeepGlyph(std::uint16_t sourceGlyph);
    int KeptCount() const;
    // 0 on success, -1 on failure; afterwards Output() holds the font file.
    int BuildSubset();
    const std::vector<std::uint8_t>& Output() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class CFXC_T1Subsetter {
public:
    CFXC_T1Subsetter();
    ~CFXC_T1Subsetter();
    CFXC_T1Subsetter(const CFXC_T1Subsetter&) = delete;
    CFXC_T1Subsetter& operator=(const CFXC_T1Subsetter&) = delete;

    // 0 on success, -1 when the data is not a usable Type 1 program.
    int Open(FontReadFn reader, FontSizeFn size);
    // 1: hexadecimal eexec text, sections separated by newlines; 2: binary eexec text right
    // after the clear text's "eexec" line (the form the driver embeds).
    void SetOutputForm(int form);
    // Entries of the CharStrings dictionary, .notdef at 0 (FreeType's Type 1 glyph order).
    int GlyphCount() const;
    std::string GlyphName(int index) const;
    // -1 when the font has no glyph of that name.
    int GlyphIndexOfName(const std::string& name) const;
    // The new index of a glyph (0 for .notdef, out-of-range indices and failures); accented
    // glyphs (seac) keep their base and accent first.
    int KeepGlyph(int index);
    int KeptCount() const;
    // 0 on success, -1 on failure; afterwards Output() holds the program and the three section
    // lengths are set.
    int BuildSubset();
    const std::vector<std::uint8_t>& Output() const;
    std::uint32_t Length1() const;
    std::uint32_t Length2() const;
    std::uint32_t Length3() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace qx::fxc

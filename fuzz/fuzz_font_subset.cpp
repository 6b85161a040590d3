// Font programs handed to the printer driver's subsetters: any bytes open as a TrueType face (of
// a collection) or a Type 1 program, or fail; what opens keeps glyphs and builds without harm.
#include "fuzz_common.h"
#include "printer_drv/fxc_font_subset.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    const qx::fxc::FontReadFn reader = qx::fxc::MemoryFontReader(data, size);
    for (int face : {0, 1}) {
        qx::fxc::CFXC_TTSubsetter tt;
        if (tt.Open(face, reader) != 0)
            continue;
        (void)tt.EmbeddingRights();
        tt.SetTablesWanted(3);
        for (std::uint16_t g = 0; g < 8; ++g)
            tt.KeepGlyph(g);
        // More glyphs chosen by the input's last bytes.
        for (std::size_t i = 0; i + 2 <= size && i < 32; i += 2)
            tt.KeepGlyph(std::uint16_t(data[size - 1 - i] << 8 | data[size - 2 - i]));
        (void)tt.BuildSubset();
        // Again, after composite glyphs added their components.
        (void)tt.BuildSubset();
    }
    qx::fxc::CFXC_T1Subsetter t1;
    if (t1.Open(reader, [size] { return std::uint32_t(size); }) == 0) {
        t1.SetOutputForm(1);
        const int count = t1.GlyphCount();
        for (int i = 0; i < count && i < 64; ++i) {
            (void)t1.GlyphIndexOfName(t1.GlyphName(i));
            t1.KeepGlyph((i * 7) % count);
        }
        t1.KeepGlyph(count);
        (void)t1.BuildSubset();
    }
    return 0;
}

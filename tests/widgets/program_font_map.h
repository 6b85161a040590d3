// The table font map with DejaVu Sans as the program, so that edit lines get their height.
#pragma once

#include "../richtext/table_fontmap.h"
#include "pdfcore/font.h"

namespace qx::widgets::test {

class ProgramMap : public qx::richtext::test::TableFontMap {
public:
    CFX_Font* GetFontProgram(int) override
    {
        static const auto program =
            qx::pdfcore::FontProgram::fromFontconfig("DejaVu Sans", false, false, 0);
        return program.get();
    }
};

}  // namespace qx::widgets::test

// The table font map with DejaVu Sans as the program, so that edit lines get their height, and
// as the PDF font (a TrueType font of a blank document) that appearance text is written in.
#pragma once

#include "../richtext/table_fontmap.h"
#include "pdfcore/document.h"
#include "pdfcore/font.h"
#include "pdfcore/object.h"

namespace qx::widgets::test {

class ProgramMap : public qx::richtext::test::TableFontMap {
public:
    CFX_Font* GetFontProgram(int) override
    {
        static const auto program =
            qx::pdfcore::FontProgram::fromFontconfig("DejaVu Sans", false, false, 0);
        return program.get();
    }
    CPDF_Font* GetPDFFontObject(int index, const QString&, int) override
    {
        if (index != 0)
            return nullptr;
        using qx::pdfcore::Object;
        // Kept to the end of the process: freed at exit they would outlive the font library.
        static const auto* font = [] {
            const auto* doc = new qx::pdfcore::Document(qx::pdfcore::Document::createBlank());
            Object dict = Object::newDictionary(*doc);
            dict.set("Type", Object::name("Font"));
            dict.set("Subtype", Object::name("TrueType"));
            dict.set("BaseFont", Object::name("DejaVuSans"));
            return new std::shared_ptr<CPDF_Font>(
                qx::pdfcore::PdfFont::load(*doc, Object::addIndirect(*doc, dict)));
        }();
        return font->get();
    }
};

}  // namespace qx::widgets::test

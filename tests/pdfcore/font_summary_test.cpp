// The font summary and the font dictionaries of the page tree and of its forms.
#include "pdfcore/font_summary.h"
#include "pdfcore/page.h"

#include "pdfcore_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace qx::pdfcore;
using qx::pdfcore::test::MiniPdf;

// The fixture's page tree, its inherited resources and a form can reach a font dictionary by more
// than one route, so the exact total of 6 also fails if a shared dictionary is returned twice.
TEST(FontSummary, EachDictionaryOfTheTreeAndItsFormsOnce)
{
    OpenResult opened = Document::openMemory(MiniPdf::withFonts().bytes());
    ASSERT_TRUE(opened.ok());
    const std::vector<Object> fonts = documentFontDictionaries(opened.document);
    // Courier, the shared Helvetica, its double, Arial, the Type 3 font, Times from the form.
    ASSERT_EQ(fonts.size(), 6u);
    // A multiset, since two separate dictionaries carry the name Helvetica. Counting the names
    // leaves the order of the walk open.
    std::multiset<std::string> names;
    for (const Object& font : fonts)
        names.insert(font.get("BaseFont").toName());
    EXPECT_EQ(names.count("Helvetica"), 2u);
    EXPECT_EQ(names.count("Times-Roman"), 1u);
    EXPECT_EQ(names.count("Courier"), 1u);
    EXPECT_EQ(names.count("Arial"), 1u);
    // A Type 3 font needs no BaseFont. Its missing entry reads as an empty name, which is how it
    // is counted here and keyed in the next test.
    EXPECT_EQ(names.count(""), 1u);
}

TEST(FontSummary, NamesTypesEncodingsAndTheFontInUse)
{
    OpenResult opened = Document::openMemory(MiniPdf::withFonts().bytes());
    ASSERT_TRUE(opened.ok());
    struct Expect {
        std::string subtype;
        std::string encoding;
        bool type3;
    };
    // Keyed by BaseFont, so both Helvetica dictionaries must agree with one row. Arial is expected
    // under the subtype of its CID font, with the encoding of the composite font around it.
    std::map<std::string, Expect> expected = {{"Helvetica", {"Type1", "WinAnsiEncoding", false}},
        {"Courier", {"Type1", "", false}}, {"Times-Roman", {"Type1", "MacRomanEncoding", false}},
        {"Arial", {"CIDFontType2", "Identity-H", false}}, {"", {"Type3", "", true}}};
    for (const Object& font : documentFontDictionaries(opened.document)) {
        const std::optional<FontSummary> s = summarizeFont(opened.document, font);
        ASSERT_TRUE(s.has_value()) << font.get("BaseFont").toName();
        const Expect& e = expected.at(s->baseFont);
        EXPECT_EQ(s->subtype, e.subtype) << s->baseFont;
        EXPECT_EQ(s->encoding, e.encoding) << s->baseFont;
        EXPECT_EQ(s->type3, e.type3) << s->baseFont;
        EXPECT_FALSE(s->embedded) << s->baseFont;
        if (!s->type3)
            EXPECT_FALSE(s->substituteFamily.empty()) << s->baseFont;
    }
    // The stand-in for Helvetica is one of MuPDF's built-in Type 1 (CFF) fonts.
    const std::optional<FontSummary> helvetica =
        summarizeFont(opened.document, pageResources(opened.document, 0).get("Font").get("F1"));
    ASSERT_TRUE(helvetica.has_value());
    EXPECT_FALSE(helvetica->substituteTrueType);
    EXPECT_FALSE(helvetica->substituteBold);
}

TEST(FontSummary, WhatCannotBeLoadedGivesNothing)
{
    OpenResult opened = Document::openMemory(MiniPdf::withFonts().bytes());
    ASSERT_TRUE(opened.ok());
    EXPECT_FALSE(summarizeFont(opened.document, Object::integer(3)).has_value());
    EXPECT_FALSE(summarizeFont(Document(), Object()).has_value());
    // A tree whose node names itself as a kid ends.
    MiniPdf loop;
    loop.setObject(2, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>");
    OpenResult looped = Document::openMemory(loop.bytes());
    // Refusing the file is accepted too. If it opens, the walk has to return, and with no page to
    // reach it finds no fonts.
    if (looped.ok())
        EXPECT_TRUE(documentFontDictionaries(looped.document).empty());
}

}  // namespace

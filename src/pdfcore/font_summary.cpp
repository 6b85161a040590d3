/*
 * Finds the font dictionaries that a document's page tree uses and describes each at one of two
 * costs. documentFontDictionaries starts a Collector at the root of the tree and returns what it
 * gathered. describeFont reads the dictionary alone; summarizeFont begins with that result, then
 * loads the font through MuPDF under the document lock to settle the embedding and learn the name
 * and style of the face in use.
 */
#include "pdfcore/font_summary.h"

#include "pdfcore/document_internal.h"
#include "pdfcore/mupdf_internal.h"
#include "pdfcore/object_internal.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <cstring>
#include <set>

namespace qx::pdfcore {

namespace {

// The page tree may hold cycles and absurd depths in damaged files.
constexpr int kMaxTreeDepth = 64;

// Holds the state of one walk. The sets of object numbers keep shared objects from being listed
// twice and stop the walk from following a loop; only objects with a positive number can be
// recognised again.
struct Collector {
    std::vector<Object> fonts;
    std::set<int> seenFonts;  // object numbers of indirect font dictionaries
    std::set<int> seenNodes;  // object numbers of page-tree nodes
    std::set<int> seenForms;

    void addFonts(const Object& resources)
    {
        const Object fonts = resources.get("Font");
        if (!fonts.isDictionary())
            return;
        for (const std::string& key : fonts.keys()) {
            const Object font = fonts.get(key);
            if (!font.isDictionary())
                continue;
            const Object entry = fonts.get(key);
            const int number = entry.objectNumber();
            // The insertion fails for a number met before, so a font shared by many pages is
            // listed where it first appears.
            if (number > 0 && !seenFonts.insert(number).second)
                continue;
            this->fonts.push_back(font);
        }
    }

    void addNode(const Object& node, int depth)
    {
        // The root has depth 0. The cap also ends a descent through nodes that have no object
        // number, which `seenNodes` cannot catch.
        if (!node.isDictionary() || depth > kMaxTreeDepth)
            return;
        const Object resources = node.get("Resources");
        if (resources.isDictionary()) {
            // Inner nodes are read like pages, because /Resources may sit on a parent node and be
            // inherited by the pages below it.
            addFonts(resources);
            const Object xobjects = resources.get("XObject");
            if (xobjects.isDictionary()) {
                for (const std::string& key : xobjects.keys()) {
                    const Object form = xobjects.get(key);
                    if (!form.isDictionary() || !form.get("Subtype").isName("Form"))
                        continue;
                    const int number = xobjects.get(key).objectNumber();
                    // A form used by many pages has its resources read once.
                    if (number > 0 && !seenForms.insert(number).second)
                        continue;
                    addFonts(form.get("Resources"));
                }
            }
        }
        const Object kids = node.get("Kids");
        for (int i = 0; i < kids.size(); ++i) {
            const Object raw = kids.at(i);
            const int number = raw.objectNumber();
            if (number > 0 && !seenNodes.insert(number).second)
                continue;
            addNode(kids.at(i), depth + 1);
        }
    }
};

bool isTrueTypeProgram(fz_context* ctx, fz_font* font)
{
    // A font without a FreeType face, such as a Type 3 font, gives false. So does an OpenType font
    // with CFF outlines, for which FreeType answers "CFF".
    auto* face = static_cast<FT_Face>(fz_font_ft_face(ctx, font));
    const char* format = face ? FT_Get_Font_Format(face) : nullptr;
    return format && std::strcmp(format, "TrueType") == 0;
}

}  // namespace

FontSummary describeFont(const Object& fontDict)
{
    FontSummary summary;
    if (!fontDict.isDictionary())
        return summary;
    summary.baseFont = fontDict.get("BaseFont").toName();
    summary.subtype = fontDict.get("Subtype").toName();
    summary.type3 = summary.subtype == "Type3";
    Object descriptor = fontDict.get("FontDescriptor");
    // `type3` is settled above from the outer subtype, since here the descendant's subtype, such
    // as CIDFontType2, takes its place.
    if (summary.subtype == "Type0") {
        const Object descendant = fontDict.get("DescendantFonts").at(0);
        summary.subtype = descendant.get("Subtype").toName();
        descriptor = descendant.get("FontDescriptor");
    }
    summary.embedded = descriptor.contains("FontFile") || descriptor.contains("FontFile2") ||
        descriptor.contains("FontFile3");
    const Object encoding = fontDict.get("Encoding");
    summary.encoding =
        encoding.isName() ? encoding.toName() : encoding.get("BaseEncoding").toName();
    return summary;
}

std::optional<FontSummary> summarizeFont(const Document& document, const Object& fontDict)
{
    if (document.isNull() || !fontDict.isDictionary())
        return std::nullopt;
    FontSummary summary = describeFont(fontDict);

    auto core = detail::coreOf(document);
    // Held until the function returns, so the load and the reads of `desc` all happen under the
    // document's lock.
    detail::DocLock lock(core);
    pdf_obj* obj = detail::ObjectAccess::raw(fontDict);
    // Tells a load that gave no descriptor from a full one: the lambda can return early without an
    // error, and then `ok` alone would be true.
    bool loaded = false;
    const bool ok = detail::tryGuarded([&](fz_context* ctx) {
        pdf_font_desc* desc = pdf_load_font(ctx, lock.doc(), nullptr, obj);
        if (!desc)
            return;
        fz_try(ctx)
        {
            summary.embedded = desc->is_embedded != 0;
            // These are filled for an embedded font as well, where they describe its own program;
            // `embedded` tells which of the two they mean.
            if (desc->font) {
                summary.substituteFamily = fz_font_name(ctx, desc->font);
                summary.substituteBold = fz_font_is_bold(ctx, desc->font) != 0;
                summary.substituteItalic = fz_font_is_italic(ctx, desc->font) != 0;
                summary.substituteTrueType = isTrueTypeProgram(ctx, desc->font);
            }
            loaded = true;
        }
        fz_always(ctx)
        {
            // Runs on success and on error alike, so the reference from pdf_load_font is released
            // before the error is passed on to tryGuarded.
            pdf_drop_font(ctx, desc);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
    if (!ok || !loaded)
        return std::nullopt;
    return summary;
}

std::vector<Object> documentFontDictionaries(const Document& document)
{
    Collector collector;
    if (document.isNull())
        return {};
    const Object pages = catalog(document).get("Pages");
    const Object raw = catalog(document).get("Pages");
    // The root is marked by hand because addNode marks only kids; a kid that points back to the
    // root is then skipped.
    if (raw.objectNumber() > 0)
        collector.seenNodes.insert(raw.objectNumber());
    collector.addNode(pages, 0);
    return std::move(collector.fonts);
}

}  // namespace qx::pdfcore

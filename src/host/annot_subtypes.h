// The annotation subtypes the program knows, in one table that every list of subtypes reads:
// the PDF name, whether PDF counts it as a markup annotation, whether the comment layer treats
// it as a comment, whether FDF comment import takes it, the registered name of the module whose
// handler takes it (null: no handler; the framework draws its appearance) and the name the
// comments list shows.
#pragma once

#include <string_view>

struct PDE_AnnotSubtypeInfo {
    const char* name;
    bool markup;     // a markup annotation: searched as comment text
    bool comment;    // a comment of the comment layer (IsMarkupAnnot)
    bool fdfImport;  // taken by the FDF comment import
    const char* module;
    const char* displayName;
};

inline constexpr PDE_AnnotSubtypeInfo kAnnotSubtypes[] = {
    {"Text", true, true, true, "TextAnnot", "Text"},
    {"FreeText", true, true, true, "FreeText", "Free Text"},
    {"Line", true, true, true, "jkw_drawingannot", "Line"},
    {"Square", true, true, true, "jkw_drawingannot", "Square"},
    {"Circle", true, true, true, "jkw_drawingannot", "Circle"},
    {"Polygon", true, true, true, "jkw_drawingannot", "Polygon"},
    {"PolyLine", true, true, true, "jkw_drawingannot", "Polyline"},
    {"Highlight", true, true, true, "CommentAnnot", "Hilight"},
    {"Underline", true, true, true, "CommentAnnot", "Underline"},
    {"Squiggly", true, true, true, "CommentAnnot", "Squiggly"},
    {"StrikeOut", true, true, true, "CommentAnnot", "Strikethrough"},
    {"Stamp", true, false, true, nullptr, "Stamp"},
    {"Caret", true, true, true, "CommentAnnot", "Caret"},
    {"Ink", true, true, true, nullptr, "Ink"},
    {"FileAttachment", true, false, true, nullptr, "FileAttachment"},
    {"Redact", true, false, false, nullptr, nullptr},
    {"Popup", false, false, false, nullptr, nullptr},
    {"Link", false, false, false, "LinkAnnot", nullptr},
    {"Widget", false, false, false, "BaseForm", nullptr},
};

// The row of a subtype, or null for one not in the table.
constexpr const PDE_AnnotSubtypeInfo* FindAnnotSubtype(std::string_view name)
{
    for (const PDE_AnnotSubtypeInfo& info : kAnnotSubtypes)
        if (name == info.name)
            return &info;
    return nullptr;
}

/*
 * Reads and writes a sticky note's dictionary entries and builds its appearance streams from them.
 * The annotation dictionary is the shared state: icon, colour and rotation are read from it
 * whenever they are needed. SetIconName changes only the entry, so UpdateAppearance has to follow
 * before the streams show the new icon. UpdateAppearance combines the box, the matrix and the
 * content into a normal and a down stream that differ in their colours. The XFDF and registry
 * methods carry the same values out of the note or into it.
 */
#include "annot/textnote/text_annot.h"

#include "annot/markup/markup_appearance.h"
#include "annot/textnote/note_icons.h"
#include "host/registry_manager.h"
#include "widgets/widget_color.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>

using qx::pdfcore::Object;

namespace {

// The content stream selects its graphics state by this name and WriteAppearance receives the same
// name in its parameters, so both must use this constant.
constexpr const char* kGsName = "QelPDF_RTFLG";
constexpr int kNoRotateFlag = 0x10;

// Red sits in the lowest byte, then green, then blue: 0x00FFFF has red and green at 255 and blue
// at 0, which is yellow.
int red(COLORREF c)
{
    return int(c & 0xFF);
}
int green(COLORREF c)
{
    return int((c >> 8) & 0xFF);
}
int blue(COLORREF c)
{
    return int((c >> 16) & 0xFF);
}

CPWL_WidgetColor rgbRecord(COLORREF c)
{
    return CPWL_WidgetColor(COLORTYPE_RGB, red(c) / 255.0f, green(c) / 255.0f, blue(c) / 255.0f);
}

QByteArray colorLine(COLORREF c, const char* op)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f %.3f %.3f %s\n", red(c) / 255.0, green(c) / 255.0,
        blue(c) / 255.0, op);
    return buffer;
}

// Lowers the channels by 30 and stops at 0: 200 becomes 170 and 20 becomes 0. Without the stop a
// negative value would spill its sign bits into the other channels when they are joined.
COLORREF darker(COLORREF c)
{
    auto lower = [](int v) { return v < 30 ? 0 : v - 30; };
    return COLORREF(lower(red(c)) | (lower(green(c)) << 8) | (lower(blue(c)) << 16));
}

}  // namespace

int ReadDefaultNoteIcon(IReader_RegistryManager* store, const QString& section, int def)
{
    return store ? store->GetProfileInt(section, QStringLiteral("TextType"), def) : def;
}

QByteArray CPDE_TextAnnot::GetIconName()
{
    Object dict = GetAnnotDict();
    const Object name = dict.get("Name");
    if (name.isName())
        return QByteArray::fromStdString(name.toName());
    // This getter can change the dictionary: when "Name" is absent or not a name object, a unique
    // "NM" is written unless one exists, and the result is empty.
    if (!dict.contains("NM") && dict.isDictionary())
        dict.set("NM", Object::string(CreateUniqueName()));
    return {};
}

void CPDE_TextAnnot::SetIconName(const QByteArray& name)
{
    GetAnnotDict().set("Name", Object::name(name.toStdString()));
}

void CPDE_TextAnnot::SetIconByIndex(int index)
{
    SetIconName(GetIconNameByIndex(index));
}

int CPDE_TextAnnot::GetIconIndexOfNote()
{
    const QByteArray name = GetIconName();
    return name.isEmpty() ? -1 : GetIconIndex(name);
}

BOOL CPDE_TextAnnot::GetInteriorColor(COLORREF* out, BOOL* noFill)
{
    // Preset before any early return, so a note without "C" leaves the caller with 0xFFFFFFFF,
    // noFill at 1 and a result of 0.
    if (out)
        *out = COLORREF(-1);
    if (noFill)
        *noFill = 0;
    const Object c = GetAnnotDict().get("C");
    if (c.isNull()) {
        if (noFill)
            *noFill = 1;
        return 0;
    }
    if (c.isArray() && out) {
        // Adding 0.5 rounds to the nearest step: the array 1, 0.5, 0 becomes 255, 128, 0 and is
        // packed as 0x0080FF.
        int parts[3] = {0, 0, 0};
        for (int i = 0; i < 3 && i < c.size(); ++i)
            parts[i] = int(c.at(i).toReal() * 255 + 0.5);
        *out = COLORREF(parts[0] | (parts[1] << 8) | (parts[2] << 16));
    }
    return 1;
}

void CPDE_TextAnnot::SetInteriorColor(COLORREF color, int remove)
{
    // With "C" gone, GetInteriorColor reports no fill and the given colour is ignored.
    if (remove) {
        GetAnnotDict().remove("C");
        return;
    }
    SetColor(color, 0);
}

BOOL CPDE_TextAnnot::WriteDefaultIcon(IReader_RegistryManager* store, const QString& section)
{
    int index = GetIconIndexOfNote();
    // A note without an icon name gives -1, which is not stored; 2 is written in its place.
    if (index < 0)
        index = 2;
    return store ? store->WriteProfileInt(section, QStringLiteral("TextType"), index) : 0;
}

BOOL CPDE_TextAnnot::SaveToolDefaults(IReader_RegistryManager* store, const QString& flag)
{
    (void)flag;  // notes keep one set of defaults
    if (!store)
        return 0;
    const QString& section = kNoteDefaultsSection;
    WriteDefaultIcon(store, section);
    SaveColor(store, section);
    SaveOpacity(store, section);
    SaveAuthor(store, section);
    SaveSubject(store, section);
    return 1;
}

void CPDE_TextAnnot::ExportToXfdf(pugi::xml_node element)
{
    CPDE_MarkupAnnot::ExportToXfdf(element);
    const QByteArray icon = GetIconName();
    if (!icon.isEmpty())
        element.append_attribute("icon") = icon.constData();
    // The markup base writes the review state already; an attribute is written once.
    QByteArray value;
    if (!element.attribute("state") && GetState(&value) && !value.isEmpty())
        element.append_attribute("state") = value.constData();
    // The buffer is shared with the state above; clearing it keeps the state from being written as
    // the state model if the call leaves it untouched.
    value.clear();
    if (!element.attribute("statemodel") && GetStateModel(&value) && !value.isEmpty())
        element.append_attribute("statemodel") = value.constData();
}

void CPDE_TextAnnot::ImportFromXfdf(pugi::xml_node element)
{
    const pugi::xml_attribute icon = element.attribute("icon");
    // An empty attribute is ignored, so the note keeps the icon it has.
    if (icon && *icon.value())
        SetIconName(icon.value());
    if (const pugi::xml_attribute state = element.attribute("state"))
        SetState(state.value());
    if (const pugi::xml_attribute model = element.attribute("statemodel"))
        SetStateModel(model.value());
    CPDE_MarkupAnnot::ImportFromXfdf(element);
}

int CPDE_TextAnnot::appearanceRotation()
{
    Object dict = GetAnnotDict();
    if (dict.get("F").toInt() & kNoRotateFlag)
        return 0;
    // Full turns are dropped: 450 counts as 90. Angles other than 90, 180 and 270 get the
    // unrotated box and matrix.
    return std::abs(int(dict.get("Rotate").toInt()) % 360);
}

CPDE_Annot::Rect CPDE_TextAnnot::GetAppearanceBBox()
{
    const Rect r = GetRect();
    const int rotation = appearanceRotation();
    // The box is laid out before the turn: a rectangle 20 wide and 30 high gets a box of 30 by 20,
    // which the matrix turns back to 20 by 30.
    if (rotation == 90 || rotation == 270)
        return {0, 0, r.height(), r.width()};
    return {0, 0, r.width(), r.height()};
}

CPDE_Annot::Matrix CPDE_TextAnnot::GetAppearanceMatrix()
{
    // The last two numbers shift the turned box back to the origin. At 90, with w 20 and h 30, the
    // point (x, y) goes to (20 - y, x), so the box corner (30, 20) lands on (0, 30).
    const Rect r = GetRect();
    const float w = r.width(), h = r.height();
    switch (appearanceRotation()) {
    case 90:
        return {0, 1, -1, 0, w, 0};
    case 180:
        return {-1, 0, 0, -1, w, h};
    case 270:
        return {0, -1, 1, 0, 0, h};
    default:
        return {1, 0, 0, 1, 0, 0};
    }
}

QByteArray CPDE_TextAnnot::BuildAppearanceContent(COLORREF fill, COLORREF stroke, float opacity)
{
    QByteArray content = colorLine(fill, "rg") + colorLine(stroke, "RG") + "0.600 w\n";
    // The exact comparison works because 100 percent divided by 100 is exactly 1.0f.
    if (opacity != 1.0f)
        content += QByteArray("/") + kGsName + " gs\n";
    const QByteArray icon = GetIconName();
    if (icon != "Unknown")
        content += GetIconAppearance(icon, GetAppearanceBBox(), rgbRecord(fill), rgbRecord(stroke));
    return content;
}

void CPDE_TextAnnot::UpdateAppearance()
{
    qx::pdfcore::Document* doc = pdfDocument();
    Object dict = GetAnnotDict();
    if (!doc || !dict.isDictionary())
        return;
    COLORREF color = 0;
    const bool hasColor = GetColor(&color);
    int percent = 100;
    const float opacity = dict.contains("CA") && GetOpacity(&percent) ? percent / 100.0f : 1.0f;

    MarkupAppearanceParams params;
    params.bbox = GetAppearanceBBox();
    params.hasMatrix = 1;
    params.matrix = GetAppearanceMatrix();
    params.gsName = kGsName;
    params.opacity = opacity;

    const COLORREF normalFill = hasColor ? color : 0xFFFF;
    // The XOR flips two bits in each channel, so the outline always differs from the fill:
    // 0x00FFFF gives 0xA05F5F. Without a colour the note is yellow with a black outline.
    const COLORREF normalStroke = hasColor ? (color ^ 0xA0A0A0) : 0;
    // The down state darkens the fill and uses the note's own colour as outline; without a colour,
    // black and yellow change places.
    const COLORREF downFill = hasColor ? darker(color) : 0;
    const COLORREF downStroke = hasColor ? color : 0xFFFF;
    // A fresh pair of streams at every rebuild.
    dict.remove("AP");
    CPDE_MarkupAnnotAppearance ap(dict, *doc);
    const QByteArray normal = BuildAppearanceContent(normalFill, normalStroke, opacity);
    ap.WriteAppearance(normal.constData(), int(normal.size()), &params, 0, {});
    const QByteArray down = BuildAppearanceContent(downFill, downStroke, opacity);
    ap.WriteAppearance(down.constData(), int(down.size()), &params, 2, {});
    // Cleared after both streams are written, so that drawing does not go on using a cached copy
    // of the old ones.
    ClearCachedAppearance();
}

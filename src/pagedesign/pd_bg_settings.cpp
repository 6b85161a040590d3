/*
 * Keeps the state of a page background and carries it between memory, the BackgroundSettings XML
 * held in the document, and preset files in an XML layout of their own. Both readers fill an
 * existing object, but an element absent from the document XML leaves its field alone, whereas a
 * number that attrFloat does not find in a preset becomes 0. A negative scale stands for a share
 * of the fitted size: the preset reader derives it from the dialog's percentages, and the
 * placement code multiplies it by the fit factor. Placement turns the content, then scales it,
 * then aligns it, each step working on the matrix left by the one before.
 */
#include "pagedesign/pd_bg_settings.h"

#include "host/global_tables.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/data_protection.h"

#include <pugixml.hpp>

#include <QFileInfo>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace {

// The tolerance is absolute, whatever the size of the values: opacities 0.5 and 0.5004 count as
// equal, 0.5 and 0.502 do not.
bool near(float a, float b)
{
    return std::fabs(a - b) <= 0.001f;
}

// Compares without tolerance: 0.0 and -0.0 differ here although == would call them equal, and a
// NaN matches a copy of itself.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string text(double value)
{
    // Nine significant digits are enough to bring a float back unchanged, and QByteArray::number
    // writes a decimal point in every locale. 0.1f becomes 0.100000001.
    QByteArray bytes = QByteArray::number(value, 'g', 9);
    return bytes.toStdString();
}

float attrFloat(const pugi::xml_node& node, const char* name)
{
    // pugixml returns a null attribute for a null node too, so a preset that lacks a whole section
    // ends up with 0 here and needs no check of its own.
    const pugi::xml_attribute a = node.attribute(name);
    return a ? float(qx::pagedesign::ReadDouble(a.value())) : 0.0f;
}

int attrInt(const pugi::xml_node& node, const char* name)
{
    // The fraction is cut off, so 2.9 gives 2. Going through float keeps whole numbers exact only
    // up to 16777216.
    return int(attrFloat(node, name));
}

}  // namespace

_tagPDE_PD_BGSETTINGS::_tagPDE_PD_BGSETTINGS(CPDE_PageDesignModule* module)
{
    // A virtual call from a constructor runs this class's own version, so a derived struct's Reset
    // would not be reached from here.
    Reset(module);
}

_tagPDE_PD_BGSETTINGS::~_tagPDE_PD_BGSETTINGS() = default;

void _tagPDE_PD_BGSETTINGS::Reset(CPDE_PageDesignModule* module)
{
    source = PDE_PD_SOURCEFILE();
    scale = -1;
    rotation = 0;
    onTop = 0;
    opacity = 1;
    color = 0xFFFFFF;
    onScreen = 1;
    onPrint = 1;
    sourceType = 0;
    // The base resets only what it owns; alignment belongs to this struct, so it is renewed below
    // and then set up from the module.
    _tagPDE_PD_SETTINGS::Reset(module);
    alignment = PDE_PD_ALIGNMENT();
    alignment.InitAlignment(module);
}

void _tagPDE_PD_BGSETTINGS::WriteXML(QByteArray& out, CPDE_PageDesignModule* module)
{
    (void)module;
    // Assigned, not appended: whatever the caller's buffer held before is dropped.
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
    out += "<BackgroundSettings version=\"8.0\">";
    // The path is never stored: the placed background holds its content.
    if (!source.path.isEmpty())
        out += "<SourceFile name=\"CurrentImage\"/>";
    qx::pagedesign::WriteScale(out, scale);
    qx::pagedesign::WriteRotation(out, rotation);
    qx::pagedesign::WriteOpacity(out, opacity);
    qx::pagedesign::WriteLocation(out, onTop);
    qx::pagedesign::WriteColor(out, color);
    alignment.WriteAlignment(out);
    out += "<Appearance onscreen=\"" + QByteArray::number(onScreen) + "\" onprint=\"" +
        QByteArray::number(onPrint) + "\"/>";
    WritePageRange(out);
    out += "</BackgroundSettings>";
}

bool _tagPDE_PD_BGSETTINGS::ReadXML(const char* data, int length, CPDE_PageDesignModule* module)
{
    (void)module;
    pugi::xml_document doc;
    // The refusals all come before the first field is written, so a false result leaves the
    // settings as they were. Accepted XML overwrites only what it contains; a caller that wants
    // defaults for the rest has to call Reset first.
    if (!data || length <= 0 || !doc.load_buffer(data, size_t(length)))
        return false;
    const pugi::xml_node root = doc.document_element();
    if (!root)
        return false;
    const float version = float(qx::pagedesign::ReadDouble(root.attribute("version").value()));
    // The 8.0 that WriteXML puts out passes, while 7.0 is refused.
    if (version < 7.9f)
        return false;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string name = child.name();
        if (name == "Scale")
            scale = qx::pagedesign::ReadValue(child);
        else if (name == "Rotation")
            rotation = qx::pagedesign::ReadValue(child);
        else if (name == "Opacity")
            opacity = qx::pagedesign::ReadValue(child);
        else if (name == "Location")
            onTop = qx::pagedesign::ReadLocation(child);
        else if (name == "Color")
            color = qx::pagedesign::ReadColor(child);
        else if (name == "Alignment")
            alignment.ReadAlignment(child);
        else if (name == "PageRange")
            ReadPageRange(child);
        else if (name == "Appearance") {
            // Only the exact text "0" hides the background; another value such as "2" or "true"
            // shows it, and a missing attribute keeps the current flag.
            if (const pugi::xml_attribute a = child.attribute("onscreen"))
                onScreen = std::string(a.value()) == "0" ? 0 : 1;
            if (const pugi::xml_attribute a = child.attribute("onprint"))
                onPrint = std::string(a.value()) == "0" ? 0 : 1;
        } else if (name == "SourceFile") {
            // After WriteXML this is the fixed name CurrentImage, not a file to open. It still
            // makes the path non-empty, which is what IsEmpty looks at. The source type is not
            // part of this XML and stays as the caller set it.
            source.path = QString::fromUtf8(child.attribute("name").value());
        }
    }
    return true;
}

bool _tagPDE_PD_BGSETTINGS::Equals(const _tagPDE_PD_SETTINGS* other)
{
    // The cast gives null both for a null argument and for settings of another element, and either
    // compares as unequal.
    const auto* o = dynamic_cast<const _tagPDE_PD_BGSETTINGS*>(other);
    if (!o)
        return false;
    return onScreen == o->onScreen && onPrint == o->onPrint && start == o->start && end == o->end &&
        even == o->even && odd == o->odd && onTop == o->onTop &&
        alignment.unit == o->alignment.unit && alignment.horizalign == o->alignment.horizalign &&
        alignment.vertalign == o->alignment.vertalign &&
        sameBits(alignment.horizvalue, o->alignment.horizvalue) &&
        sameBits(alignment.vertvalue, o->alignment.vertvalue) && color == o->color &&
        near(opacity, o->opacity) && near(scale, o->scale) && near(rotation, o->rotation) &&
        sourceType == o->sourceType && source == o->source;
}

bool _tagPDE_PD_BGSETTINGS::IsEmpty()
{
    // A colour background is never empty; a file background is empty as soon as it has no path, as
    // after a preset whose file was not found.
    return sourceType == 3 && source.path.isEmpty();
}

_tagPDE_PD_SETTINGS* _tagPDE_PD_BGSETTINGS::Clone()
{
    // The caller owns the copy and must delete it.
    return new _tagPDE_PD_BGSETTINGS(*this);
}

qx::pdfcore::Matrix& _tagPDE_PD_BGSETTINGS::GetPlacementMatrix(qx::pdfcore::Matrix& out,
    const qx::pdfcore::Rect& contentBox, const qx::pdfcore::Object& page) const
{
    return GetPlacementMatrixOnBox(
        out, contentBox, qx::pdfcore::pageBoxOf(page, qx::pdfcore::PageBox::Crop));
}

qx::pdfcore::Matrix& _tagPDE_PD_BGSETTINGS::GetPlacementMatrixOnBox(qx::pdfcore::Matrix& out,
    const qx::pdfcore::Rect& contentBox, const qx::pdfcore::Rect& pageBox) const
{
    out = qx::pdfcore::Matrix();
    // The turn comes first because the fit below is measured through this matrix: content turned
    // by 45 degrees needs a different factor from the same content upright.
    qx::pagedesign::RotateAboutCentre(rotation, out, contentBox);
    float s = scale;
    // Only a file background is fitted; a colour passes its scale on unchanged. The sign stays in
    // the product: scale -0.5 with a fit factor of 2 hands -1 to ScaleAbs.
    if (scale < 0 && sourceType != 0)
        s = scale * qx::pagedesign::FitScale(out, contentBox, pageBox);
    qx::pagedesign::ScaleAbs(out, s);
    // Alignment comes last, as it places the content at its final angle and size; scaling
    // afterwards would move it off the chosen edge.
    alignment.ApplyAlignment(out, contentBox, pageBox);
    return out;
}

// ---- presets ----

namespace qx::pagedesign {

QStringList BackgroundPresetKeywords()
{
    QStringList keywords;
    // The table has no count: a null entry or an empty string ends it, so it must close with one
    // of the two.
    for (int i = 0; qx::host::g_backgroundKeys[i] && qx::host::g_backgroundKeys[i][0]; ++i)
        keywords << QString::fromUtf16(qx::host::g_backgroundKeys[i]);
    return keywords;
}

QByteArray WriteBackgroundPreset(
    const _tagPDE_PD_BGSETTINGS& settings, const PDE_PD_BGPRESETVIEW& view)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("PageFormat_Background");
    pugi::xml_node type = root.append_child("Type");
    type.append_attribute("nType") = settings.sourceType;
    if (settings.sourceType != 0) {
        // pugixml copies the text on assignment, so the temporary byte arrays and strings used
        // here and below need to live only to the end of their statement.
        type.append_attribute("strFileName") = settings.source.path.toUtf8().constData();
        type.append_attribute("SourcenType") = settings.source.kind;
        if (settings.source.kind == 2) {
            type.append_attribute("nPage") = settings.source.pageIndex;
            // The sealed bytes are binary and go into an attribute, hence Base64. An empty
            // password is stored as empty text, which the reader takes as nothing to unseal.
            const QByteArray sealed = settings.source.password.isEmpty()
                ? QByteArray()
                : qx::platform::protectData(settings.source.password).toBase64();
            type.append_attribute("strPassword") = sealed.constData();
        }
    } else {
        type.append_attribute("bkColor") = settings.color;
    }
    type.append_attribute("AbsoluteScale") = text(view.absoluteScale).c_str();
    pugi::xml_node appearance = root.append_child("Appearance");
    appearance.append_attribute("Rotation") = text(settings.rotation).c_str();
    appearance.append_attribute("Opacity") = text(double(settings.opacity) * 100).c_str();
    appearance.append_attribute("RelativeScale") = text(view.relativeScale).c_str();
    // The spelling of this name, like that of SourcenType, is part of the file format.
    // ReadBackgroundPreset looks for the same letters, so correcting one side alone would make the
    // value read as 0.
    appearance.append_attribute("bRelativeSacle") = view.relative ? 1 : 0;
    appearance.append_attribute("bOnScreen") = settings.onScreen;
    appearance.append_attribute("bOnPrint") = settings.onPrint;
    pugi::xml_node position = root.append_child("Position");
    position.append_attribute("nUnit") = settings.alignment.unit;
    position.append_attribute("nHorizAlign") = settings.alignment.horizalign;
    position.append_attribute("nVertAlign") = settings.alignment.vertalign;
    position.append_attribute("fHorizValue") = text(settings.alignment.horizvalue).c_str();
    position.append_attribute("fVertValue") = text(settings.alignment.vertvalue).c_str();
    pugi::xml_node range = root.append_child("PageRange");
    range.append_attribute("bEven") = settings.even;
    range.append_attribute("bOdd") = settings.odd;
    range.append_attribute("nStart") = settings.start;
    range.append_attribute("nEnd") = settings.end;
    // pugixml may hand over the document in several pieces, so each call appends to the buffer.
    struct Writer : pugi::xml_writer {
        QByteArray out;
        void write(const void* data, size_t size) override
        {
            out.append(static_cast<const char*>(data), qsizetype(size));
        }
    } writer;
    doc.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
    return writer.out;
}

bool ReadBackgroundPreset(const QByteArray& xml, _tagPDE_PD_BGSETTINGS& settings,
    PDE_PD_BGPRESETVIEW& view, bool* missingFile)
{
    if (missingFile)
        *missingFile = false;
    pugi::xml_document doc;
    if (xml.isEmpty() || !doc.load_buffer(xml.constData(), size_t(xml.size())))
        return false;
    const pugi::xml_node root = doc.document_element();
    if (!root)
        return false;
    const pugi::xml_node type = root.child("Type");
    const pugi::xml_node appearance = root.child("Appearance");
    const pugi::xml_node position = root.child("Position");
    const pugi::xml_node range = root.child("PageRange");
    settings.rotation = attrFloat(appearance, "Rotation");
    settings.opacity = attrFloat(appearance, "Opacity") / 100;
    view.absoluteScale = attrFloat(type, "AbsoluteScale");
    view.relativeScale = attrFloat(appearance, "RelativeScale");
    view.relative = attrInt(appearance, "bRelativeSacle") == 1 ? 1 : 0;
    // The percentages become the signed scale of the settings: relative at 75 gives -0.75, three
    // quarters of the fitted size, and absolute at 150 gives 1.5.
    settings.scale = view.relative ? -view.relativeScale / 100 : view.absoluteScale / 100;
    settings.onScreen = attrInt(appearance, "bOnScreen");
    settings.onPrint = attrInt(appearance, "bOnPrint");
    settings.alignment.unit = attrInt(position, "nUnit");
    settings.alignment.horizalign = attrInt(position, "nHorizAlign");
    settings.alignment.vertalign = attrInt(position, "nVertAlign");
    settings.alignment.horizvalue = attrFloat(position, "fHorizValue");
    settings.alignment.vertvalue = attrFloat(position, "fVertValue");
    settings.even = attrInt(range, "bEven");
    settings.odd = attrInt(range, "bOdd");
    settings.start = attrInt(range, "nStart");
    settings.end = attrInt(range, "nEnd");
    settings.sourceType = attrInt(type, "nType");
    if (settings.sourceType == 0) {
        // Read without attrInt, whose detour through float would round colour numbers above
        // 16777216.
        settings.color =
            std::uint32_t(qx::pagedesign::ReadDouble(type.attribute("bkColor").value()));
        settings.source = PDE_PD_SOURCEFILE();
        return true;
    }
    settings.source.path = QString::fromUtf8(type.attribute("strFileName").value());
    // A missing file is still a successful read: everything loaded so far stays, the path is
    // emptied and the caller learns of it only through missingFile. Kind, page and password are
    // not read in this case.
    if (!QFileInfo::exists(settings.source.path)) {
        settings.source.path.clear();
        if (missingFile)
            *missingFile = true;
        return true;
    }
    settings.source.kind = attrInt(type, "SourcenType");
    if (settings.source.kind == 2) {
        settings.source.pageIndex = attrInt(type, "nPage");
        const QByteArray stored = type.attribute("strPassword").value();
        // An empty attribute skips the unsealing and leaves no plain text, so the password below
        // becomes the empty stored value.
        const std::optional<QByteArray> plain = stored.isEmpty()
            ? std::nullopt
            : qx::platform::unprotectData(QByteArray::fromBase64(stored));
        // An older preset holds the password itself.
        settings.source.password = plain ? *plain : stored;
    }
    return true;
}

}  // namespace qx::pagedesign

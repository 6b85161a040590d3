#include "pagedesign/pd_wm_settings.h"

#include "host/app.h"
#include "host/global_tables.h"
#include "host/host_factories.h"
#include "pagedesign/pd_module.h"
#include "pdfcore/document.h"
#include "pdfcore/font.h"
#include "pdfcore/number_format.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/data_protection.h"
#include "richtext/edit_fontmap.h"
#include "widgets/font_map.h"

#include <pugixml.hpp>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

using qx::pdfcore::Matrix;
using qx::pdfcore::Rect;
using namespace qx::pagedesign;

namespace {

QByteArray f6(double value)
{
    return QByteArray::fromStdString(qx::pdfcore::formatF(value, 6));
}

QByteArray escapeAttribute(const QByteArray& utf8)
{
    QByteArray out;
    for (char c : utf8) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool near3(float a, float b)
{
    return std::fabs(a - b) <= 0.001f;
}

QString key(int index)
{
    return QString::fromUtf16(qx::host::g_watermarkKeys[index]);
}

}  // namespace

namespace qx::pagedesign {

QByteArray GetPDFFontTypeName(const QByteArray& faceName, CPDE_PageDesignModule* module)
{
    static QHash<QByteArray, QByteArray> cache;
    const auto it = cache.constFind(faceName);
    if (it != cache.constEnd())
        return it.value();
    IPDE_App* app = module ? module->GetApp() : nullptr;
    const qx::host::FontMapFactory& factory = qx::host::GetFontMapFactory();
    if (!app || !factory.create)
        return {};
    QByteArray type;
    try {
        qx::pdfcore::Document scratch = qx::pdfcore::Document::createBlank();
        CPWL_FontMap* map = factory.create(app, &scratch);
        if (!map)
            return {};
        if (factory.initialize)
            factory.initialize(map);
        IFX_Edit_FontMap* fonts = map;
        const int index = fonts->GetFontIndex(faceName.toStdString(), 1, 0, 1, 0, 0);
        if (index >= 0)
            if (CPDF_Font* font = fonts->GetPDFFontObject(index, QStringLiteral("A"), 0))
                type = QByteArray::fromStdString(font->dictionary().get("Subtype").toName());
        if (factory.destroy)
            factory.destroy(map);
        else
            delete map;
    } catch (...) {
        type.clear();
    }
    cache.insert(faceName, type);
    return type;
}

}  // namespace qx::pagedesign

PDE_WARTEMARK_SETTINS::PDE_WARTEMARK_SETTINS(CPDE_PageDesignModule* module)
{
    Reset(module);
}

PDE_WARTEMARK_SETTINS::~PDE_WARTEMARK_SETTINS() = default;

void PDE_WARTEMARK_SETTINS::Reset(CPDE_PageDesignModule* module)
{
    _tagPDE_PD_SETTINGS::Reset(module);
    scale = -0.5f;
    rotation = 0;
    opacity = 0.5f;
    onTop = 1;
    color = 0;
    onScreen = onPrint = 1;
    fixedPrint = underline = 0;
    alignment = PDE_PD_ALIGNMENT();
    alignment.InitAlignment(module);
    source = PDE_PD_SOURCEFILE();
    text.clear();
    sourceType = kWatermarkText;
    QString ui;
    if (IPDE_App* app = module ? module->GetApp() : nullptr)
        app->GetUIFontName(ui);
    fontName = ui;
    const QString display = DisplayNameFromFaceName(ui.toLocal8Bit(), module);
    if (!display.isEmpty())
        fontName = display;
    fontSize = 24.0f;
}

void PDE_WARTEMARK_SETTINS::WriteXML(QByteArray& out, CPDE_PageDesignModule* module)
{
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
    out += "<WatermarkSettings version = \"8.0\">";
    if (!source.path.isEmpty())
        out += "<SourceFile name=\"CurrentImage\" type=\"\"/>";
    if (sourceType == kWatermarkText && !text.isEmpty()) {
        const QByteArray face = FaceNameFromDisplayName(fontName, module);
        const QByteArray name = escapeAttribute(QString::fromLocal8Bit(face).toUtf8());
        const QByteArray type = GetPDFFontTypeName(face, module);
        out += "<Font name=\"" + name + "\" type=\"" + type + "\"";
        if (underline)
            out += "  underline = \"true\"";
        out += " size=\"" + f6(fontSize) + "\"/>";
        out += EscapeXMLText(text.toUtf8());
    }
    WriteScale(out, scale);
    WriteRotation(out, rotation);
    WriteOpacity(out, opacity);
    WriteLocation(out, onTop);
    WriteColor(out, color);
    alignment.WriteAlignment(out);
    out += "<Appearance onscreen=\"" + QByteArray::number(onScreen) + "\" onprint=\"" +
        QByteArray::number(onPrint) + "\" fixedprint=\"" + QByteArray::number(fixedPrint) + "\"/>";
    WritePageRange(out);
    out += "</WatermarkSettings>";
}

bool PDE_WARTEMARK_SETTINS::ReadXML(const char* data, int length, CPDE_PageDesignModule* module)
{
    if (!data || length <= 0)
        return false;
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size_t(length), pugi::parse_default | pugi::parse_ws_pcdata))
        return false;
    const pugi::xml_node root = doc.document_element();
    if (!root)
        return false;
    if (float(ReadDouble(root.attribute("version").value())) < 7.9f)
        return false;
    for (pugi::xml_node e : root.children()) {
        if (e.type() == pugi::node_pcdata || e.type() == pugi::node_cdata) {
            text = QString::fromUtf8(e.value());
            continue;
        }
        if (e.type() != pugi::node_element)
            continue;
        const char* n = e.name();
        if (std::strcmp(n, "Scale") == 0) {
            scale = ReadValue(e);
        } else if (std::strcmp(n, "Rotation") == 0) {
            rotation = ReadValue(e);
        } else if (std::strcmp(n, "Opacity") == 0) {
            opacity = ReadValue(e);
        } else if (std::strcmp(n, "Location") == 0) {
            onTop = ReadLocation(e);
        } else if (std::strcmp(n, "Color") == 0) {
            color = ReadColor(e);
        } else if (std::strcmp(n, "Alignment") == 0) {
            alignment.ReadAlignment(e);
        } else if (std::strcmp(n, "PageRange") == 0) {
            ReadPageRange(e);
        } else if (std::strcmp(n, "Font") == 0) {
            for (pugi::xml_attribute a : e.attributes()) {
                const char* an = a.name();
                if (std::strcmp(an, "name") == 0)
                    fontName =
                        DisplayNameFromFaceName(QString::fromUtf8(a.value()).toLocal8Bit(), module);
                else if (std::strcmp(an, "underline") == 0)
                    underline = QString::fromUtf8(a.value()).compare(
                                    QStringLiteral("true"), Qt::CaseInsensitive) == 0
                        ? 1
                        : 0;
                else if (std::strcmp(an, "size") == 0)
                    fontSize = float(ReadDouble(a.value()));
            }
        } else if (std::strcmp(n, "SourceFile") == 0) {
            source.path = QString::fromUtf8(e.attribute("name").value());
        } else if (std::strcmp(n, "Appearance") == 0) {
            for (pugi::xml_attribute a : e.attributes()) {
                const int flag = std::strcmp(a.value(), "0") != 0 ? 1 : 0;
                if (std::strcmp(a.name(), "onscreen") == 0)
                    onScreen = flag;
                else if (std::strcmp(a.name(), "onprint") == 0)
                    onPrint = flag;
                else if (std::strcmp(a.name(), "fixedprint") == 0)
                    fixedPrint = flag;
            }
        }
    }
    return true;
}

bool PDE_WARTEMARK_SETTINS::Equals(const _tagPDE_PD_SETTINGS* other)
{
    const auto* o = dynamic_cast<const PDE_WARTEMARK_SETTINS*>(other);
    if (!o)
        return false;
    const PDE_PD_ALIGNMENT& a = alignment;
    const PDE_PD_ALIGNMENT& b = o->alignment;
    return onScreen == o->onScreen && onPrint == o->onPrint && fixedPrint == o->fixedPrint &&
        onTop == o->onTop && a.unit == b.unit && a.horizalign == b.horizalign &&
        a.vertalign == b.vertalign && sameBits(a.horizvalue, b.horizvalue) &&
        sameBits(a.vertvalue, b.vertvalue) && start == o->start && end == o->end &&
        even == o->even && odd == o->odd && near3(scale, o->scale) &&
        near3(rotation, o->rotation) && near3(opacity, o->opacity) && source == o->source &&
        color == o->color && text == o->text && sourceType == o->sourceType &&
        underline == o->underline && fontName == o->fontName && fontSize == o->fontSize;
}

bool PDE_WARTEMARK_SETTINS::IsEmpty()
{
    return sourceType == kWatermarkText ? text.isEmpty() : source.path.isEmpty();
}

_tagPDE_PD_SETTINGS* PDE_WARTEMARK_SETTINS::Clone()
{
    return new PDE_WARTEMARK_SETTINS(*this);
}

Matrix& PDE_WARTEMARK_SETTINS::GetPlacementMatrix(
    Matrix& out, const Rect& contentBox, const Rect& pageBox, int flags) const
{
    out = Matrix();
    if (flags & kPlaceRotate)
        RotateAboutCentre(rotation, out, contentBox);
    if (flags & kPlaceScale) {
        float s = scale;
        if (scale < 0)
            s = scale * FitScale(out, contentBox, pageBox);
        ScaleAbs(out, s);
    }
    if (flags & kPlaceAlign)
        alignment.ApplyAlignment(out, contentBox, pageBox);
    return out;
}

Matrix& PDE_WARTEMARK_SETTINS::GetPlacementMatrix(
    Matrix& out, const Rect& contentBox, const qx::pdfcore::Object& page, int flags) const
{
    Rect box = qx::pdfcore::pageBoxOf(page, qx::pdfcore::PageBox::Crop);
    if (box.x0 > box.x1)
        std::swap(box.x0, box.x1);
    if (box.y0 > box.y1)
        std::swap(box.y0, box.y1);
    return GetPlacementMatrix(out, contentBox, box, flags);
}

// ---- presets ----

namespace qx::pagedesign {

QByteArray WriteWatermarkPreset(const PDE_WARTEMARK_SETTINS& s, const PDE_WM_PRESET_FIELDS& f)
{
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child(key(0).toUtf8().constData());
    auto text = [&](const char* name, const QString& value) {
        e.append_attribute(name).set_value(value.toUtf8().constData());
    };
    auto integer = [&](const QString& name, long long value) {
        e.append_attribute(name.toUtf8().constData())
            .set_value(QByteArray::number(value).constData());
    };
    auto real = [&](const QString& name, float value) {
        e.append_attribute(name.toUtf8().constData())
            .set_value(qx::pdfcore::formatFloat(value).c_str());
    };
    integer(key(1), s.sourceType);
    if (s.sourceType != kWatermarkText) {
        text("strFileName", s.source.path);
        integer(QStringLiteral("SourcenType"), s.source.kind);
        if (s.source.kind == 2) {
            const QByteArray sealed = qx::platform::protectData(s.source.password);
            text("strPassword", QString::fromLatin1(sealed.toBase64()));
            integer(QStringLiteral("nPage"), s.source.pageIndex);
        }
    } else {
        text("strContent", s.text);
        text("strName", s.fontName);
        real(QStringLiteral("fSize"), s.fontSize);
        integer(QStringLiteral("bUnderLine"), s.underline);
        integer(QStringLiteral("crText"), s.color);
    }
    real(key(2), f.absoluteScale);
    real(key(3), f.rotation);
    real(key(4), f.opacity);
    real(key(5), f.relativeScale);
    integer(key(6), f.relative);
    integer(key(7), s.onTop);
    integer(key(8), s.onPrint);
    integer(key(9), s.onScreen);
    integer(key(10), s.fixedPrint);
    integer(key(11), s.alignment.unit);
    integer(key(12), s.alignment.horizalign);
    integer(key(13), s.alignment.vertalign);
    real(key(14), s.alignment.horizvalue);
    real(key(15), s.alignment.vertvalue);
    integer(key(16), s.even);
    integer(key(17), s.odd);
    integer(key(18), s.start);
    integer(key(19), s.end);
    struct Writer : pugi::xml_writer {
        QByteArray out;
        void write(const void* data, size_t size) override
        {
            out.append(static_cast<const char*>(data), qsizetype(size));
        }
    } writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

bool ReadWatermarkPreset(const QByteArray& data, PDE_WARTEMARK_SETTINS& s, PDE_WM_PRESET_FIELDS& f)
{
    pugi::xml_document doc;
    if (data.isEmpty() || !doc.load_buffer(data.constData(), size_t(data.size())))
        return false;
    const pugi::xml_node e = doc.child(key(0).toUtf8().constData());
    if (!e)
        return false;
    auto real = [&](const QString& name) {
        return float(ReadDouble(e.attribute(name.toUtf8().constData()).value()));
    };
    auto integer = [&](const QString& name) {
        const double v = ReadDouble(e.attribute(name.toUtf8().constData()).value());
        return std::isfinite(v) && std::fabs(v) < 2147483647.0 ? std::int32_t(v) : 0;
    };
    auto text = [&](const char* name) { return QString::fromUtf8(e.attribute(name).value()); };
    s.sourceType = integer(key(1));
    if (s.sourceType != kWatermarkText) {
        s.source.path = text("strFileName");
        s.source.kind = integer(QStringLiteral("SourcenType"));
        if (s.source.kind == 2) {
            const QByteArray stored = e.attribute("strPassword").value();
            const std::optional<QByteArray> plain = stored.isEmpty()
                ? std::optional<QByteArray>(QByteArray())
                : qx::platform::unprotectData(QByteArray::fromBase64(stored));
            s.source.password = plain ? *plain : stored;
            s.source.pageIndex = integer(QStringLiteral("nPage"));
        }
    } else {
        s.text = text("strContent");
        s.fontName = text("strName");
        s.fontSize = real(QStringLiteral("fSize"));
        s.underline = integer(QStringLiteral("bUnderLine"));
        s.color =
            std::uint32_t(std::clamp(ReadDouble(e.attribute("crText").value()), 0.0, 4294967295.0));
    }
    f.absoluteScale = real(key(2));
    f.rotation = real(key(3));
    f.opacity = real(key(4));
    f.relativeScale = real(key(5));
    f.relative = integer(key(6));
    s.onTop = integer(key(7));
    s.onPrint = integer(key(8));
    s.onScreen = integer(key(9));
    s.fixedPrint = integer(key(10));
    s.alignment.unit = integer(key(11));
    s.alignment.horizalign = integer(key(12));
    s.alignment.vertalign = integer(key(13));
    s.alignment.horizvalue = real(key(14));
    s.alignment.vertvalue = real(key(15));
    s.even = integer(key(16));
    s.odd = integer(key(17));
    s.start = integer(key(18));
    s.end = integer(key(19));
    return true;
}

}  // namespace qx::pagedesign

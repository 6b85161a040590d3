// The watermark settings: a text in a font or the content of a source file, its scale, rotation,
// opacity, place on the page, page range and appearance; the WatermarkSettings XML kept inside
// the PDF, the placement matrix that the element and the preview share, and the flat
// "WaterMark" preset files of the watermark dialog.
#pragma once

#include "pagedesign/pd_settings.h"
#include "pagedesign/pd_source_file.h"

#include "pdfcore/geometry.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace qx::pdfcore {
class Object;
}

namespace qx::pagedesign {

// Watermark source types.
inline constexpr int kWatermarkText = 0;
inline constexpr int kWatermarkFile = 3;
// Placement flags.
inline constexpr int kPlaceRotate = 1;
inline constexpr int kPlaceScale = 2;
inline constexpr int kPlaceAlign = 4;

// The PDF font type ("Type1", "TrueType", "Type3", "Type0") the core gives the face when it
// adds it (normal weight, default character set) to a document; empty when it cannot.
QByteArray GetPDFFontTypeName(const QByteArray& faceName, CPDE_PageDesignModule* module);

}  // namespace qx::pagedesign

struct PDE_WARTEMARK_SETTINS : _tagPDE_PD_SETTINGS {
    float scale = -0.5f;  // below 0 a fraction of the fit-to-page size, else a factor
    float rotation = 0;   // degrees counter-clockwise
    float opacity = 0.5f;
    std::int32_t onTop = 1;
    std::uint32_t color = 0;  // 0x00BBGGRR
    std::int32_t onScreen = 1;
    std::int32_t onPrint = 1;
    std::int32_t fixedPrint = 0;
    std::int32_t underline = 0;
    QString fontName;
    float fontSize = 24;
    PDE_PD_ALIGNMENT alignment;
    PDE_PD_SOURCEFILE source;
    QString text;
    std::int32_t sourceType = qx::pagedesign::kWatermarkText;

    explicit PDE_WARTEMARK_SETTINS(CPDE_PageDesignModule* module);
    PDE_WARTEMARK_SETTINS(const PDE_WARTEMARK_SETTINS&) = default;
    PDE_WARTEMARK_SETTINS& operator=(const PDE_WARTEMARK_SETTINS&) = default;

    void WriteXML(QByteArray& out, CPDE_PageDesignModule* module) override;
    void Reset(CPDE_PageDesignModule* module) override;
    bool ReadXML(const char* data, int length, CPDE_PageDesignModule* module) override;
    bool Equals(const _tagPDE_PD_SETTINGS* other) override;
    bool IsEmpty() override;
    _tagPDE_PD_SETTINGS* Clone() override;
    ~PDE_WARTEMARK_SETTINS() override;

    // Maps the content box (x0 left, x1 right, y0 bottom, y1 top) onto the page box by the
    // flags kPlaceRotate, kPlaceScale and kPlaceAlign, in that order.
    qx::pdfcore::Matrix& GetPlacementMatrix(qx::pdfcore::Matrix& out,
        const qx::pdfcore::Rect& contentBox, const qx::pdfcore::Rect& pageBox, int flags) const;
    // The page's box: its crop box limited to its media box.
    qx::pdfcore::Matrix& GetPlacementMatrix(qx::pdfcore::Matrix& out,
        const qx::pdfcore::Rect& contentBox, const qx::pdfcore::Object& page, int flags) const;
};

// What a preset keeps of the dialog besides the settings: its percent fields.
struct PDE_WM_PRESET_FIELDS {
    float absoluteScale = 100;
    float rotation = 0;
    float opacity = 100;
    float relativeScale = 50;
    std::int32_t relative = 1;
};

namespace qx::pagedesign {

// The preset file of the settings and the dialog fields: one "WaterMark" element. A PDF
// source's password is sealed for the current user.
QByteArray WriteWatermarkPreset(
    const PDE_WARTEMARK_SETTINS& settings, const PDE_WM_PRESET_FIELDS& fields);
// Reads a preset into the settings and fields; false when it is no "WaterMark" element. A
// password that does not unseal is taken as it is.
bool ReadWatermarkPreset(
    const QByteArray& data, PDE_WARTEMARK_SETTINS& settings, PDE_WM_PRESET_FIELDS& fields);

}  // namespace qx::pagedesign

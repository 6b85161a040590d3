// The background settings: a solid colour or a page or image of a file, its scale, rotation,
// opacity, place on the page, page range and visibility; the BackgroundSettings XML stored in
// the document, the placement matrix, and the "PageFormat_Background" preset files.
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

struct _tagPDE_PD_BGSETTINGS : _tagPDE_PD_SETTINGS {
    PDE_PD_SOURCEFILE source;
    // Below 0: the fraction of the fit-to-page size; 0 or above: the content's own scale.
    float scale = -1;
    float rotation = 0;  // degrees, counter-clockwise
    float opacity = 1;
    std::int32_t onTop = 0;
    std::uint32_t color = 0xFFFFFF;  // 0x00BBGGRR
    std::int32_t onScreen = 1;
    std::int32_t onPrint = 1;
    PDE_PD_ALIGNMENT alignment;
    std::int32_t sourceType = 0;  // 0 colour, 3 file (or the content found in the document)

    explicit _tagPDE_PD_BGSETTINGS(CPDE_PageDesignModule* module = nullptr);
    _tagPDE_PD_BGSETTINGS(const _tagPDE_PD_BGSETTINGS&) = default;
    _tagPDE_PD_BGSETTINGS& operator=(const _tagPDE_PD_BGSETTINGS&) = default;

    void WriteXML(QByteArray& out, CPDE_PageDesignModule* module) override;
    void Reset(CPDE_PageDesignModule* module) override;
    bool ReadXML(const char* data, int length, CPDE_PageDesignModule* module) override;
    bool Equals(const _tagPDE_PD_SETTINGS* other) override;
    bool IsEmpty() override;
    _tagPDE_PD_SETTINGS* Clone() override;
    ~_tagPDE_PD_BGSETTINGS() override;

    // Content space to page space: turned about its centre, scaled (fitted for a relative file
    // background), then aligned on the page's box.
    qx::pdfcore::Matrix& GetPlacementMatrix(qx::pdfcore::Matrix& out,
        const qx::pdfcore::Rect& contentBox, const qx::pdfcore::Object& page) const;
    // The same against a page box given in its place.
    qx::pdfcore::Matrix& GetPlacementMatrixOnBox(qx::pdfcore::Matrix& out,
        const qx::pdfcore::Rect& contentBox, const qx::pdfcore::Rect& pageBox) const;
};

// The dialog's values that a preset holds besides the settings.
struct PDE_PD_BGPRESETVIEW {
    float absoluteScale = 100;  // percent
    float relativeScale = 100;  // percent
    std::int32_t relative = 1;
};

namespace qx::pagedesign {

// The "PageFormat_Background" preset of the settings and the dialog's scale values; the source
// password is sealed for the user (Base64).
QByteArray WriteBackgroundPreset(
    const _tagPDE_PD_BGSETTINGS& settings, const PDE_PD_BGPRESETVIEW& view);
// Reads a preset into the settings and the view; false when it does not parse. A source file
// that does not exist empties the path (`missingFile` set).
bool ReadBackgroundPreset(const QByteArray& xml, _tagPDE_PD_BGSETTINGS& settings,
    PDE_PD_BGPRESETVIEW& view, bool* missingFile = nullptr);
// The keywords a background preset file must hold.
QStringList BackgroundPresetKeywords();

}  // namespace qx::pagedesign

// The base of every page-element settings object: the page range, the XML pieces all kinds write
// the same way, the alignment and units used to place an element, and the shared helpers of the
// kinds (geometry, page render, font names, numbers, preset and source files).
#pragma once

#include "pdfcore/bitmap.h"
#include "pdfcore/geometry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace pugi {
class xml_node;
}
namespace qx::pdfcore {
class Document;
class Object;
}  // namespace qx::pdfcore

class CPDE_PageDesignModule;
class IPDE_App;
class QComboBox;

struct _tagPDE_PD_SETTINGS {
    // The page range: 0-based inclusive indices; -1 and -1 mean the whole document. `even`
    // selects odd indices (page numbers 2, 4, ...), `odd` even indices; -1 counts as set.
    std::int32_t end = -1;
    std::int32_t start = -1;
    std::int32_t even = -1;
    std::int32_t odd = -1;

    _tagPDE_PD_SETTINGS() = default;
    _tagPDE_PD_SETTINGS(const _tagPDE_PD_SETTINGS&) = default;
    _tagPDE_PD_SETTINGS& operator=(const _tagPDE_PD_SETTINGS&) = default;

    // The kind's whole settings XML document.
    virtual void WriteXML(QByteArray& out, CPDE_PageDesignModule* module) = 0;
    // Back to all pages.
    virtual void Reset(CPDE_PageDesignModule* module);
    virtual bool ReadXML(const char* data, int length, CPDE_PageDesignModule* module) = 0;
    virtual bool Equals(const _tagPDE_PD_SETTINGS* other) = 0;
    // Nothing to draw.
    virtual bool IsEmpty();
    virtual void CopyPageRange(const _tagPDE_PD_SETTINGS* other);
    virtual _tagPDE_PD_SETTINGS* Clone() = 0;
    virtual ~_tagPDE_PD_SETTINGS();

    void InitPageRange();
    bool PageRangeContains(int pageIndex) const;
    bool PageRangeSelectsAny(int pageCount) const;
    void WritePageRange(QByteArray& out) const;
    void ReadPageRange(const pugi::xml_node& element);
};

// The placement of an element on a page. In memory `horizvalue` is negated for right alignment
// and `vertvalue` for top alignment, so placement adds them; unit 10 makes them fractions of the
// page width and height.
struct PDE_PD_ALIGNMENT {
    std::int32_t unit = 1;
    std::int32_t horizalign = 1;  // 0 left, 1 centre, 2 right
    std::int32_t vertalign = 1;   // 0 top, 1 centre, 2 bottom
    float horizvalue = 0;
    float vertvalue = 0;

    void InitAlignment(CPDE_PageDesignModule* module);
    // Appends to `matrix` the move that puts `contentBox` (through `matrix`) in place on
    // `pageBox`; false for an unknown alignment (matrix unchanged).
    bool ApplyAlignment(qx::pdfcore::Matrix& matrix, const qx::pdfcore::Rect& contentBox,
        const qx::pdfcore::Rect& pageBox) const;
    void WriteAlignment(QByteArray& out) const;
    void ReadAlignment(const pugi::xml_node& element);
};

namespace qx::pagedesign {

// The shared XML pieces. Colours are Windows colour values (red in the low byte).
void WriteColor(QByteArray& out, std::uint32_t color);
std::uint32_t ReadColor(const pugi::xml_node& element);
void WriteOpacity(QByteArray& out, float value);
void WriteRotation(QByteArray& out, float degrees);
void WriteScale(QByteArray& out, float value);
float ReadValue(const pugi::xml_node& element);
void WriteLocation(QByteArray& out, int onTop);
int ReadLocation(const pugi::xml_node& element);
// The text as character data of an XML element.
QByteArray EscapeXMLText(const QByteArray& utf8);
// The C library's reading of an attribute: leading blanks, then the longest number; 0 for
// none.
double ReadDouble(const char* text);
int ReadInt(const char* text);

// Units: 0 points, 1 inches, 2 millimetres, 3 centimetres, 4 picas, 10 percent.
float PointsToUnit(float value, float userUnit, int unit);
float UnitToPoints(float value, float userUnit, int unit);
// The page's inherited /UserUnit when it is a number, else 1 (also without a page).
float GetUserUnit(const qx::pdfcore::Object* page);
bool NearlyEqual(float a, float b);

// Geometry.
int GetRotatedPageBox(const qx::pdfcore::Object& page, qx::pdfcore::Rect& box);
// The page as it is shown: its crop box turned by its /Rotate, in user units, with its lower-left
// corner at the origin. `toPage` gets the map from that space into the page's own.
qx::pdfcore::Rect GetShownPageBox(const qx::pdfcore::Object& page, qx::pdfcore::Matrix* toPage);
float FitScale(
    const qx::pdfcore::Matrix& matrix, const qx::pdfcore::Rect& box, const qx::pdfcore::Rect& page);
void ScaleAbs(qx::pdfcore::Matrix& matrix, float s);
bool RotateAboutCentre(float degrees, qx::pdfcore::Matrix& matrix, const qx::pdfcore::Rect& box);
// The page drawn into a bitmap of that size (its box's size when both are <= 0) with its
// annotations, optional content as for viewing; a null bitmap when it cannot be drawn.
qx::pdfcore::Bitmap RenderPageToBitmap(
    const qx::pdfcore::Document& document, int pageIndex, int width, int height);

// Font names through the system-font list of the module "Toolbar".
QByteArray FaceNameFromDisplayName(const QString& displayName, CPDE_PageDesignModule* module);
QString DisplayNameFromFaceName(const QByteArray& faceName, CPDE_PageDesignModule* module);

// Numbers and files.
QString FormatZeroPadded(std::int64_t value, int digits);
std::int64_t MaxValueOfDigits(int digits);
// 2 for a PDF, 1 for an image file, -1 otherwise.
int ClassifyByExtension(const QString& path);
bool FileExists(const QString& path);
// Appends every file below `folder` (sub-folders too) whose extension is one of `pattern`'s
// ("*.xml;" or "*.bmp;*.jpg"), once per matching extension; every file for an empty list.
void ListFiles(const QString& folder, const QString& pattern, QStringList& out);
// The largest preset file read.
inline constexpr qint64 kMaxPresetFileBytes = 64 * 1024;
// Whether the preset file may be loaded: it exists (else text 4003 is shown and the entry at
// `index` leaves `list`), is not too large and holds every keyword as a whole word.
bool CheckPresetFile(
    IPDE_App* app, QComboBox* list, int index, const QString& path, const QStringList& keywords);
// The preset folder of a kind ("Background", "HeaderFooter", "Watermark"), created when
// missing, below the user's data folder.
QString PresetFolder(const QString& kindFolder);

// The per-user preview flags of the settings dialogs.
inline constexpr char kPreviewSection[] = "Page Design";
inline constexpr char kBackgroundPreviewFlag[] = "WendleBKGSettingsDlg";
inline constexpr char kHeaderFooterPreviewFlag[] = "WendleHdrSettingsDlg";
inline constexpr char kWatermarkPreviewFlag[] = "WendleWMKSettingsDlg";

}  // namespace qx::pagedesign

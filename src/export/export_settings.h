// The stored image export settings and their conversions into the numbers the export uses, the
// output names, and the corrections the export dialogs apply to what the user typed.
#pragma once

#include <vector>

#include <QString>

namespace qx::exporting {

inline constexpr char kSettingsSection[] = "ExportPDF\\PDFPage2Image";
inline constexpr char kUserResolution[] = "UserResolution";

// Resolution list position (0..7) -> dots per inch; other positions read the leading integer
// of the shared user resolution text. No clamping.
int GetResolution(int position, const QString& userResolution);
// The leading decimal integer of the text (leading blanks and a sign accepted), 0 without one.
int leadingInteger(const QString& text);
// A typed resolution normalised as the dialogs store it: "Determine Automatically" (exact) stays,
// anything else becomes "<n> pixels/inch" with n clamped to 72 (below 1) .. 2400.
QString normaliseResolutionText(
    const QString& text, const QString& automatic, const QString& pixelsPerInch);
// The list position of a normalised text: 0 for the automatic text, 1..7 for a listed one,
// -1 for a typed value.
int resolutionPosition(const QString& text, const QString& automatic, const QString& pixelsPerInch);

// Quality position -> JPEG quality (colour or gray); -1 outside the table.
int GetJpegQuality(int position, int gray);
// Quality position -> JPEG 2000 rate; -1 outside the table.
double GetJpxRate(int position, int gray);

// Tile size field left: above 2048 -> 2048, below 128 -> 256.
int correctTileSize(int value);
// One spin step of the tile size field; out of range wraps to the other end.
int stepTileSize(int value, int step);

// "jpg" -> 2 ... (exact lower case); -1 for anything else.
int GetFormatFromExtension(const QString& extension);
// Extension and format name written for a format code; empty for no format.
QString formatExtension(int format);
QString formatName(int format);
// The filter text the save dialog starts with for a format (its own entry first).
QString formatFilter(int format);
// The file type at a 1-based filter position -> format code, for a filter starting with
// `initialFormat`.
int formatAtFilterPosition(int position, int initialFormat);

struct OutputName {
    QString folder;  // ends in a separator
    QString base;    // file name without extension, then the extension without dots
};
OutputName splitOutputPath(const QString& chosenPath);
// "<base>_Page<n><extension>".
QString pageFileName(const QString& base, int page, const QString& extension);

// The one message naming the pages (1-based) an export did not write.
QString pagesNotWrittenText(const std::vector<int>& pages);

struct PageRange {
    int first = 1;
    int last = 1;
    bool corrected = false;
};
// The range dialog's correction on OK: 0 or no number -> 1; above the page count (negative
// numbers too, compared unsigned) -> the page count; reversed ends exchanged.
PageRange correctPageRange(const QString& from, const QString& to, int pageCount);

}  // namespace qx::exporting

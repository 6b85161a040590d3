// A printer's device mode: the 220-byte public part that drivers exchange, followed by the
// driver's private bytes (dmDriverExtra of them). A device mode travels as one byte block of
// dmSize + dmDriverExtra bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace qx::platform {

struct DevMode {
    char16_t dmDeviceName[32];
    std::uint16_t dmSpecVersion;
    std::uint16_t dmDriverVersion;
    std::uint16_t dmSize;
    std::uint16_t dmDriverExtra;
    std::uint32_t dmFields;
    std::int16_t dmOrientation;
    std::int16_t dmPaperSize;
    std::int16_t dmPaperLength;
    std::int16_t dmPaperWidth;
    std::int16_t dmScale;
    std::int16_t dmCopies;
    std::int16_t dmDefaultSource;
    std::int16_t dmPrintQuality;
    std::int16_t dmColor;
    std::int16_t dmDuplex;
    std::int16_t dmYResolution;
    std::int16_t dmTTOption;
    std::int16_t dmCollate;
    char16_t dmFormName[32];
    std::uint16_t dmLogPixels;
    std::uint32_t dmBitsPerPel;
    std::uint32_t dmPelsWidth;
    std::uint32_t dmPelsHeight;
    std::uint32_t dmDisplayFlags;
    std::uint32_t dmDisplayFrequency;
    std::uint32_t dmICMMethod;
    std::uint32_t dmICMIntent;
    std::uint32_t dmMediaType;
    std::uint32_t dmDitherType;
    std::uint32_t dmReserved1;
    std::uint32_t dmReserved2;
    std::uint32_t dmPanningWidth;
    std::uint32_t dmPanningHeight;
};
static_assert(sizeof(DevMode) == 220, "the public part of a device mode is 220 bytes");

// dmFields bits.
inline constexpr std::uint32_t DM_ORIENTATION = 0x1;
inline constexpr std::uint32_t DM_PAPERSIZE = 0x2;
inline constexpr std::uint32_t DM_PAPERLENGTH = 0x4;
inline constexpr std::uint32_t DM_PAPERWIDTH = 0x8;
inline constexpr std::uint32_t DM_COPIES = 0x100;
inline constexpr std::uint32_t DM_DEFAULTSOURCE = 0x200;
inline constexpr std::uint32_t DM_PRINTQUALITY = 0x400;
inline constexpr std::uint32_t DM_COLOR = 0x800;
inline constexpr std::uint32_t DM_DUPLEX = 0x1000;
inline constexpr std::uint32_t DM_YRESOLUTION = 0x2000;
inline constexpr std::uint32_t DM_COLLATE = 0x8000;
inline constexpr std::uint32_t DM_FORMNAME = 0x10000;

// Values of the fields.
inline constexpr std::int16_t DMORIENT_PORTRAIT = 1;
inline constexpr std::int16_t DMORIENT_LANDSCAPE = 2;
inline constexpr std::int16_t DMPAPER_LETTER = 1;
inline constexpr std::int16_t DMPAPER_A4 = 9;
inline constexpr std::int16_t DMBIN_AUTO = 7;
inline constexpr std::int16_t DMCOLOR_MONOCHROME = 1;
inline constexpr std::int16_t DMCOLOR_COLOR = 2;
inline constexpr std::int16_t DMDUP_SIMPLEX = 1;
inline constexpr std::int16_t DMDUP_VERTICAL = 2;
inline constexpr std::int16_t DMDUP_HORIZONTAL = 3;
inline constexpr std::int16_t DMCOLLATE_FALSE = 0;
inline constexpr std::int16_t DMCOLLATE_TRUE = 1;

// The size of the private part of the program's own virtual printers' device mode.
inline constexpr std::uint16_t kOwnDevModeExtra = 520;

// The public part of a device-mode block; null when the block is shorter than 220 bytes.
inline DevMode* devModeOf(QByteArray& block)
{
    return block.size() >= int(sizeof(DevMode)) ? reinterpret_cast<DevMode*>(block.data())
                                                : nullptr;
}
inline const DevMode* devModeOf(const QByteArray& block)
{
    return block.size() >= int(sizeof(DevMode)) ? reinterpret_cast<const DevMode*>(block.data())
                                                : nullptr;
}

// A block for a device mode with `driverExtra` private bytes: every field zero but dmSize,
// dmDriverExtra and dmSpecVersion.
QByteArray newDevMode(std::uint16_t driverExtra = 0);
// dmSize + dmDriverExtra bytes of `block` (empty when it holds no valid device mode).
QByteArray copyDevMode(const QByteArray& block);

void setDevModeText(char16_t (&field)[32], const QString& text);
QString devModeText(const char16_t (&field)[32]);

// A paper size code: its PWG media name ("iso_a4_210x297mm"), its form name ("A4") and its
// size in tenths of a millimetre; empty names and 0 for an unknown code.
struct PaperKind {
    std::int16_t code = 0;
    const char* media = "";
    const char* form = "";
    int width = 0;   // tenths of a millimetre
    int length = 0;  // tenths of a millimetre
};
PaperKind paperKind(std::int16_t code);
// The code of a PWG media name or of a size (hundredths of a millimetre, within 1 mm); 0 when
// none is known.
std::int16_t paperCodeOfMedia(const QString& media);
std::int16_t paperCodeOfSize(int widthHundredthsMm, int lengthHundredthsMm);

}  // namespace qx::platform

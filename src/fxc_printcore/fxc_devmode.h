// The virtual printer's device mode: the 220-byte public part followed by the 520-byte private
// part that holds the settings file path; its defaults, merging, conversion and the device
// capabilities.
#pragma once

#include "fxc_printcore/fxc_printer.h"

#include "platform/printer_devmode.h"

#include <cstdint>

namespace qx::fxc {

using qx::platform::DevMode;

struct FXC_DEVMODE {
    DevMode pub;
    char16_t filePath[260];  // the settings file path, terminated; empty when none
};
static_assert(sizeof(FXC_DEVMODE) == 740, "the printer's device mode is 740 bytes");

inline constexpr std::uint32_t kDefaultFields = 0x0781FF5F;
inline constexpr std::uint32_t kPaperFields = 0x1000E;  // size, length, width, form name
inline constexpr std::uint32_t DM_SCALE = 0x10;
inline constexpr std::uint16_t kDevModeSize = 220;
inline constexpr std::uint16_t kDevModeExtra = 520;
inline constexpr std::uint32_t kFullDevModeSize = 740;

// Conversion modes.
inline constexpr std::uint32_t CDM_CONVERT = 1;
inline constexpr std::uint32_t CDM_CONVERT351 = 2;
inline constexpr std::uint32_t CDM_DRIVER_DEFAULT = 4;

// Capabilities.
enum : std::uint16_t {
    DC_FIELDS = 1,
    DC_PAPERS = 2,
    DC_PAPERSIZE = 3,
    DC_MINEXTENT = 4,
    DC_MAXEXTENT = 5,
    DC_BINS = 6,
    DC_DUPLEX = 7,
    DC_SIZE = 8,
    DC_EXTRA = 9,
    DC_VERSION = 10,
    DC_DRIVER = 11,
    DC_BINNAMES = 12,
    DC_ENUMRESOLUTIONS = 13,
    DC_FILEDEPENDENCIES = 14,
    DC_TRUETYPE = 15,
    DC_PAPERNAMES = 16,
    DC_ORIENTATION = 17,
    DC_COPIES = 18,
    DC_BINADJUST = 19,
    DC_EMF_COMPLIANT = 20,
    DC_DATATYPE_PRODUCED = 21,
    DC_COLLATE = 22,
    DC_MANUFACTURER = 23,
    DC_MODEL = 24,
    DC_PERSONALITY = 25,
    DC_PRINTRATE = 26,
    DC_PRINTRATEUNIT = 27,
    DC_PRINTERMEM = 28,
    DC_MEDIAREADY = 29,
    DC_STAPLE = 30,
    DC_PRINTRATEPPM = 31,
    DC_COLORDEVICE = 32,
    DC_NUP = 33,
};

using BOOL = int;

// The default public part; 0 without a printer, a core or its language service.
BOOL FillDefaultDevMode(DevMode* dm, CFXC_Printer* printer);
// What the input's dmFields select, merged into `dm`; 0 without a core or language service.
BOOL MergeDevMode(DevMode* dm, const DevMode* in, CFXC_Printer* printer);
BOOL CopyPublicDevMode(DevMode* dst, const DevMode* src);
void GetDevModePaperSize(CFXC_Printer* printer, const DevMode* dm, int& length, int& width);
// The first form of that name (ignoring case): its size and paper code; nothing changes when
// none matches.
void FindFormByName(
    CFXC_Printer* printer, const char16_t* name, int& length, int& width, int& paperIndex);
// The form of a paper code (the queue's medium of that code); nothing changes for 0 or a code
// the queue does not offer. The name (32 units, not terminated when it fills them) when asked.
void GetFormByIndex(CFXC_Printer* printer, int index, int& length, int& width, char16_t* name);

// A device mode of `size` bytes from a caller: its public part when the size covers it and the
// sizes it declares, else null (a shorter one reads as the defaults).
const DevMode* CheckedDevMode(const void* block, std::uint64_t size);

// The exports' bodies.
BOOL ConvertDevMode(const char16_t* printerName, const DevMode* in, DevMode* out,
    std::int32_t* size, std::uint32_t mode, const char16_t* filePath);
std::uint32_t DeviceCapabilities(CFXC_Printer* printer, const char16_t* device,
    std::uint16_t capability, void* output, const DevMode* dm);

}  // namespace qx::fxc

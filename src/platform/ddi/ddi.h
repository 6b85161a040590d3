// The graphics engine's side of the printer graphics driver interface: the structures the
// engine and a driver exchange (wide strings as char16_t), engine-managed and device-managed
// surfaces, palettes and the thread's last error. The host that loads a driver plays the
// engine: it binds each device handle to the driver's device before surfaces are associated.
#pragma once

#include <csignal>
#include <cstdint>

namespace qx::ddi {

using BOOL = int;
using BYTE = std::uint8_t;
using USHORT = std::uint16_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using FLONG = std::uint32_t;
using FIX = std::int32_t;
using HANDLE = void*;
using DHPDEV = void*;
using DHSURF = void*;
using HDEV = void*;
using HSURF = void*;
using HBITMAP = void*;
using HPALETTE = void*;
using PFN = void (*)();

inline constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x30000;
inline constexpr ULONG DRVQUERY_USERMODE = 1;
inline constexpr ULONG ERROR_INVALID_PARAMETER = 87;
inline constexpr ULONG ERROR_NOT_ENOUGH_MEMORY = 8;

// Bitmap formats.
inline constexpr ULONG BMF_1BPP = 1;
inline constexpr ULONG BMF_4BPP = 2;
inline constexpr ULONG BMF_8BPP = 3;
inline constexpr ULONG BMF_16BPP = 4;
inline constexpr ULONG BMF_24BPP = 5;
inline constexpr ULONG BMF_32BPP = 6;
inline constexpr ULONG BMF_PNG = 8;

// Surface types.
inline constexpr USHORT STYPE_BITMAP = 0;
inline constexpr USHORT STYPE_DEVICE = 1;

// Palette modes.
inline constexpr ULONG PAL_INDEXED = 1;
inline constexpr ULONG PAL_BITFIELDS = 2;
inline constexpr ULONG PAL_RGB = 4;
inline constexpr ULONG PAL_BGR = 8;

// Function indexes of the driver's hooks.
enum : ULONG {
    INDEX_DrvEnablePDEV = 0,
    INDEX_DrvCompletePDEV = 1,
    INDEX_DrvDisablePDEV = 2,
    INDEX_DrvEnableSurface = 3,
    INDEX_DrvDisableSurface = 4,
    INDEX_DrvResetPDEV = 7,
    INDEX_DrvDisableDriver = 8,
    INDEX_DrvRealizeBrush = 12,
    INDEX_DrvStrokePath = 14,
    INDEX_DrvFillPath = 15,
    INDEX_DrvStrokeAndFillPath = 16,
    INDEX_DrvBitBlt = 18,
    INDEX_DrvCopyBits = 19,
    INDEX_DrvStretchBlt = 20,
    INDEX_DrvTextOut = 23,
    INDEX_DrvEscape = 24,
    INDEX_DrvLineTo = 31,
    INDEX_DrvSendPage = 32,
    INDEX_DrvStartPage = 33,
    INDEX_DrvEndDoc = 34,
    INDEX_DrvStartDoc = 35,
    INDEX_DrvGetGlyphMode = 37,
    INDEX_DrvGradientFill = 68,
    INDEX_DrvStretchBltROP = 69,
    INDEX_DrvPlgBlt = 70,
    INDEX_DrvAlphaBlend = 71,
    INDEX_DrvTransparentBlt = 74,
    INDEX_DrvQueryDeviceSupport = 76,
};

struct DRVFN {
    ULONG iFunc;
    PFN pfn;
};

struct DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
};
static_assert(sizeof(DRVENABLEDATA) == 16, "DRVENABLEDATA is 16 bytes");

struct POINTL {
    LONG x;
    LONG y;
};
struct SIZEL {
    LONG cx;
    LONG cy;
};
struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char16_t lfFaceName[32];
};
static_assert(sizeof(LOGFONTW) == 92, "LOGFONTW is 92 bytes");

struct CIECHROMA {
    LONG x;
    LONG y;
    LONG Y;
};
struct COLORINFO {
    CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
    LONG RedGamma, GreenGamma, BlueGamma;
    LONG MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye;
    LONG YellowInMagentaDye, CyanInYellowDye, MagentaInYellowDye;
};

struct GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    ULONG ulHorzSize;
    ULONG ulVertSize;
    ULONG ulHorzRes;
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    BYTE* pHTPatA;
    BYTE* pHTPatB;
    BYTE* pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
};

struct DEVINFO {
    FLONG flGraphicsCaps;
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;
    ULONG iDitherFormat;
    USHORT cxDither;
    USHORT cyDither;
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
};

struct SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    void* pvBits;
    void* pvScan0;
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
};

// The calling thread's last error.
void EngSetLastError(ULONG error);
ULONG EngGetLastError();

// The engine's part: the driver device `dhpdev` of the engine device `hdev` (set by the host
// after the driver made the device; surfaces associated with `hdev` name it).
void EngBindDevice(HDEV hdev, DHPDEV dhpdev);
void EngUnbindDevice(HDEV hdev);

// A bitmap surface of `size` pixels with rows of `stride` bytes (a stride of 0 takes the
// smallest one), its bits zeroed; null when the bits cannot be had or the sizes are not positive.
HBITMAP EngCreateBitmap(SIZEL size, LONG stride, ULONG format, FLONG flags, void* bits);
// A surface the device draws itself: no bits.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG format);
// Associates the surface with the engine device and the hooks the driver draws.
BOOL EngAssociateSurface(HSURF surface, HDEV hdev, FLONG hooks);
// The hooks the surface was associated with.
FLONG EngSurfaceHooks(HSURF surface);
SURFOBJ* EngLockSurface(HSURF surface);
// An HSURF points at its SURFOBJ, so the engine's host reads it without the driver's copy of
// these functions.
inline SURFOBJ* SurfaceObject(HSURF surface)
{
    return static_cast<SURFOBJ*>(surface);
}
void EngUnlockSurface(SURFOBJ* surface);
BOOL EngDeleteSurface(HSURF surface);
// The host's stop flag for the job drawn on the surface (set by a signal handler, say); the host
// and the driver share the surface's record, so either copy of these functions reads it.
void EngSetAbortFlag(HSURF surface, const volatile std::sig_atomic_t* flag);
// True once the job drawn on the surface is to end: the driver stops drawing and writing.
BOOL EngCheckAbort(SURFOBJ* surface);

// A palette: PAL_INDEXED with `count` colours, PAL_BITFIELDS with the masks, PAL_RGB or PAL_BGR.
HPALETTE EngCreatePalette(
    ULONG mode, ULONG count, const ULONG* colors, FLONG red, FLONG green, FLONG blue);
ULONG EngPaletteMode(HPALETTE palette);
BOOL EngDeletePalette(HPALETTE palette);

}  // namespace qx::ddi

/*
 * Builds the virtual printer's device mode in layers: defaults from the per-user values and the
 * locale's paper, then what a caller's dmFields select, then the settings file path.
 * ConvertDevMode runs the layers in that order on a local block and copies it out whole at the
 * end. Paper codes and form names are turned into sizes through the printer's list of forms. These
 * lookups leave their outputs alone when nothing matches, so callers preset them with the values
 * to keep. DeviceCapabilities answers from the same list and from constants.
 */
#include "fxc_printcore/fxc_devmode.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_profile.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace qx::fxc {

using namespace qx::platform;

namespace {

// Read as a signed number this is -1, which DeviceCapabilities returns for a failure or a
// capability it has no case for.
constexpr std::uint32_t kAllBits = 0xFFFFFFFFu;

// The language service's text 2226, at most 32 units.
void setCustomFormName(DevMode* dm, IFXC_Language* language)
{
    // The 33rd unit is room for the zero. A name of 32 units fills dmFormName without a
    // terminator, so readers of that field must bound their reads.
    char16_t text[33] = {};
    language->LoadString(2226, text, 33);
    std::memset(dm->dmFormName, 0, sizeof(dm->dmFormName));
    std::copy_n(text, std::min<std::uint32_t>(wideLength(text), 32), dm->dmFormName);
}

// Maps a requested resolution to a usable one. Values below 72 become 300, and so do the negative
// quality codes a device mode may carry, such as -4. With gdiPunt set, 600 becomes 300 while 150
// stays; without it 600 stays.
std::int16_t clampResolution(std::int16_t value, bool gdiPunt)
{
    if (value < 72 || (gdiPunt && value > 300))
        return 300;
    return value;
}

}  // namespace

const DevMode* CheckedDevMode(const void* block, std::uint64_t size)
{
    // The block's length is tested before dmSize is read, since a shorter block may not reach that
    // field.
    if (!block || size < sizeof(DevMode))
        return nullptr;
    const auto* dm = static_cast<const DevMode*>(block);
    // Both parts the block declares must fit. With dmSize 220 and dmDriverExtra 520, a block of
    // 740 bytes passes and one of 700 gives null.
    if (dm->dmSize < sizeof(DevMode) || std::uint64_t(dm->dmSize) + dm->dmDriverExtra > size)
        return nullptr;
    return dm;
}

// dmDriverExtra is copied as it stands although no private bytes come along, so the copy alone may
// declare more than it holds.
BOOL CopyPublicDevMode(DevMode* dst, const DevMode* src)
{
    if (!src || !dst)
        return 0;
    std::memcpy(dst, src, sizeof(DevMode));
    return 1;
}

void FindFormByName(
    CFXC_Printer* printer, const char16_t* name, int& length, int& width, int& paperIndex)
{
    if (!printer || !name)
        return;
    const auto forms = printer->EnumForms();
    if (!forms)
        return;
    // wideLength reads up to the zero, so a name taken from dmFormName has to be put into a
    // terminated buffer first, as the callers here do.
    const QString wanted =
        QString::fromUtf16(name, qsizetype(std::min<std::uint32_t>(wideLength(name), 32)));
    for (const FXC_Form& form : *forms) {
        if (form.name.compare(wanted, Qt::CaseInsensitive) == 0) {
            length = form.length;
            width = form.width;
            // Codes above 256 are folded to 256, the code this file uses for a custom size.
            paperIndex = std::min(form.paper, 256);
            return;
        }
    }
}

void GetFormByIndex(CFXC_Printer* printer, int index, int& length, int& width, char16_t* name)
{
    if (!printer || index == 0)
        return;
    const auto forms = printer->EnumForms();
    if (!forms)
        return;
    for (const FXC_Form& form : *forms) {
        // Codes from 256 up do not identify a single form, so no entry matches them and the
        // outputs stay as they are.
        if (form.paper != index || index >= 256)
            continue;
        length = form.length;
        width = form.width;
        if (name) {
            // Clearing all 32 units first keeps the tail of a longer earlier name from showing
            // behind a shorter new one.
            std::memset(name, 0, 32 * sizeof(char16_t));
            const qsizetype n = std::min<qsizetype>(form.name.size(), 32);
            std::copy_n(reinterpret_cast<const char16_t*>(form.name.utf16()), n, name);
        }
        return;
    }
}

// Takes the first source that dmFields offers: paper code, form name, explicit length and width,
// then the locale's paper. The first one that applies decides even when its lookup finds nothing;
// length and width then keep the caller's values.
void GetDevModePaperSize(CFXC_Printer* printer, const DevMode* dm, int& length, int& width)
{
    if (!dm)
        return;
    if ((dm->dmFields & DM_PAPERSIZE) && dm->dmPaperSize > 0 && dm->dmPaperSize < 256) {
        GetFormByIndex(printer, dm->dmPaperSize, length, width, nullptr);
        return;
    }
    if (dm->dmFields & DM_FORMNAME) {
        int index = 0;
        char16_t name[33] = {};
        // dmFormName may use all its 32 units, so the 33rd unit of this buffer supplies the zero
        // that FindFormByName needs.
        std::copy_n(dm->dmFormName, 32, name);
        FindFormByName(printer, name, length, width, index);
        return;
    }
    if ((dm->dmFields & DM_PAPERLENGTH) && (dm->dmFields & DM_PAPERWIDTH)) {
        length = dm->dmPaperLength;
        width = dm->dmPaperWidth;
        return;
    }
    const PaperDefaults paper = LocalePaperDefaults();
    length = paper.length;
    width = paper.width;
}

BOOL FillDefaultDevMode(DevMode* dm, CFXC_Printer* printer)
{
    IFXC_CoreModule* core = GetCoreModule();
    if (!dm || !printer || !core || !core->GetLanguage())
        return 0;
    const PaperDefaults paper = LocalePaperDefaults();
    // Clearing comes after the checks, so a call that returns 0 leaves the caller's block
    // untouched.
    std::memset(dm, 0, sizeof(DevMode));
    setDevModeText(dm->dmDeviceName, QStringLiteral("BrevikPDF Printer"));
    dm->dmSpecVersion = 0x0401;
    dm->dmDriverVersion = 0x0401;
    dm->dmSize = kDevModeSize;
    dm->dmDriverExtra = kDevModeExtra;
    dm->dmFields = kDefaultFields;
    dm->dmOrientation = std::int16_t(ReadUserDwordSetting(u"Orientation", 1));
    dm->dmPaperSize = std::int16_t(ReadUserDwordSetting(u"PaperSize", FX_DWORD(paper.paperSize)));
    dm->dmScale = 100;
    dm->dmCopies = 1;
    dm->dmDefaultSource = 1;
    const std::int16_t dpi = std::int16_t(ReadUserDwordSetting(u"DPI", 300));
    dm->dmPrintQuality = dpi;
    dm->dmColor = DMCOLOR_COLOR;
    dm->dmDuplex = DMDUP_SIMPLEX;
    dm->dmYResolution = dpi;
    dm->dmTTOption = 4;
    dm->dmCollate = 0;
    // A custom size has no entry in the list of forms, so its measures come from the user's stored
    // values, with the locale's paper as fallback.
    if (dm->dmPaperSize == 256) {
        setCustomFormName(dm, core->GetLanguage());
        dm->dmPaperLength =
            std::int16_t(ReadUserDwordSetting(u"PaperLength", FX_DWORD(paper.length)));
        dm->dmPaperWidth = std::int16_t(ReadUserDwordSetting(u"PaperWidth", FX_DWORD(paper.width)));
    } else {
        char16_t form[33] = {};
        ReadUserMultiStringSetting(u"FormName", form, 33, paper.formName);
        std::copy_n(form, 32, dm->dmFormName);
        int length = 0;
        int width = 0;
        // This call reads dmFields, dmPaperSize and dmFormName, so all three must be set before
        // it. kDefaultFields contains DM_PAPERSIZE, so a code from 1 to 255 decides the size and
        // the form name is not consulted.
        GetDevModePaperSize(printer, dm, length, width);
        dm->dmPaperLength = std::int16_t(length);
        dm->dmPaperWidth = std::int16_t(width);
    }
    dm->dmDisplayFlags = 2;  // dmNup: one page per sheet
    dm->dmICMMethod = 2;
    dm->dmICMIntent = 1;
    dm->dmMediaType = 1;
    dm->dmDitherType = 1;
    return 1;
}

// Takes over only orientation, scale, the two resolutions and the paper. Other selected fields,
// such as copies, colour or duplex, keep the value in `dm`. A null `dm` or `in` counts as nothing
// to merge and gives 1.
BOOL MergeDevMode(DevMode* dm, const DevMode* in, CFXC_Printer* printer)
{
    IFXC_CoreModule* core = GetCoreModule();
    if (!core || !core->GetLanguage())
        return 0;
    if (!dm || !in)
        return 1;
    // The limit of 300 dpi applies unless the user's value exists and differs from 1.
    const bool gdiPunt = ReadUserDwordSetting(u"GDIPunt", 1) == 1;
    const std::uint32_t fields = in->dmFields;
    if (fields & DM_ORIENTATION)
        dm->dmOrientation = in->dmOrientation;
    if (fields & DM_SCALE)
        dm->dmScale = in->dmScale;
    if (fields & DM_PRINTQUALITY)
        dm->dmPrintQuality = clampResolution(in->dmPrintQuality, gdiPunt);
    if (fields & DM_YRESOLUTION)
        dm->dmYResolution = clampResolution(in->dmYResolution, gdiPunt);
    bool paper = false;
    // Only one paper source is used. An input with code 256 and both measures skips this branch
    // and becomes a custom size; the form name counts only when neither earlier branch applies.
    if ((fields & DM_PAPERSIZE) && in->dmPaperSize > 0 && in->dmPaperSize < 256) {
        dm->dmPaperSize = in->dmPaperSize;
        // The current measures and name are preset because GetFormByIndex changes nothing for a
        // code the printer does not list.
        int length = dm->dmPaperLength;
        int width = dm->dmPaperWidth;
        char16_t name[32];
        std::copy_n(dm->dmFormName, 32, name);
        GetFormByIndex(printer, in->dmPaperSize, length, width, name);
        dm->dmPaperLength = std::int16_t(length);
        dm->dmPaperWidth = std::int16_t(width);
        std::copy_n(name, 32, dm->dmFormName);
        paper = true;
    } else if ((fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH)) {
        dm->dmPaperSize = 256;
        setCustomFormName(dm, core->GetLanguage());
        dm->dmPaperLength = in->dmPaperLength;
        dm->dmPaperWidth = in->dmPaperWidth;
        paper = true;
    } else if (fields & DM_FORMNAME) {
        std::copy_n(in->dmFormName, 32, dm->dmFormName);
        int length = dm->dmPaperLength;
        int width = dm->dmPaperWidth;
        int index = dm->dmPaperSize;
        char16_t name[33] = {};
        std::copy_n(in->dmFormName, 32, name);
        FindFormByName(printer, name, length, width, index);
        dm->dmPaperLength = std::int16_t(length);
        dm->dmPaperWidth = std::int16_t(width);
        dm->dmPaperSize = std::int16_t(index);
        paper = true;
    }
    // Code, length, width and form name were settled together, so all four are marked valid,
    // whichever of them the input had selected.
    if (paper)
        dm->dmFields |= kPaperFields;
    return 1;
}

BOOL ConvertDevMode(const char16_t* printerName, const DevMode* in, DevMode* out,
    std::int32_t* size, std::uint32_t mode, const char16_t* filePath)
{
    if (mode != CDM_CONVERT && mode != CDM_CONVERT351 && mode != CDM_DRIVER_DEFAULT)
        return 0;
    if (!size || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (mode != CDM_DRIVER_DEFAULT) {
        if (!in) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // 68 bytes cover the device name (64), dmSpecVersion (2) and dmDriverVersion (2), so the
        // version can be read. A smaller buffer goes on to the size check below.
        if (mode == CDM_CONVERT && *size >= 68 && out->dmSpecVersion != 0x0401) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    // The whole device mode is written: the public part and the settings file path.
    if (*size < std::int32_t(kFullDevModeSize)) {
        *size = std::int32_t(kFullDevModeSize);
        // The needed size is already in *size, so the caller can allocate 740 bytes and call
        // again.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const QString name = printerName
        ? QString::fromUtf16(
              printerName, qsizetype(std::min<std::uint32_t>(wideLength(printerName), 256)))
        : QString();
    std::unique_ptr<CFXC_Printer> printer = CFXC_Printer::Open(name);
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // All work is done on this zeroed local block. `out` therefore stays unchanged on every
    // failure, and `in` may be the same memory as `out`.
    FXC_DEVMODE result {};
    if (!FillDefaultDevMode(&result.pub, printer.get()))
        return 0;
    if (mode != CDM_DRIVER_DEFAULT)
        MergeDevMode(&result.pub, in, printer.get());
    // At most 259 units are copied, so the last unit of filePath stays zero; a path of 300 units
    // is cut.
    if (filePath)
        std::copy_n(filePath, std::min<std::uint32_t>(wideLength(filePath), 259), result.filePath);
    std::memcpy(out, &result, sizeof(result));
    *size = std::int32_t(kFullDevModeSize);
    return 1;
}

std::uint32_t DeviceCapabilities(CFXC_Printer* printer, const char16_t* device,
    std::uint16_t capability, void* output, const DevMode* dm)
{
    (void)device;
    switch (capability) {
    case DC_FIELDS:
        return dm ? dm->dmFields : kDefaultFields;
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES:
    case DC_MEDIAREADY: {
        if (!printer)
            return kAllBits;
        const auto forms = printer->EnumForms();
        if (!forms)
            return kAllBits;
        // A call without a buffer only counts the forms. A call with one writes an entry per form,
        // so the buffer must hold them all: 2 bytes each for codes, 8 for sizes, 128 for names.
        // Entry i describes the same form in each list as long as the printer's forms do not
        // change between calls.
        if (output) {
            for (std::size_t i = 0; i < forms->size(); ++i) {
                const FXC_Form& form = (*forms)[i];
                if (capability == DC_PAPERS) {
                    const std::uint16_t paper = std::uint16_t(std::min(form.paper, 256));
                    std::memcpy(static_cast<char*>(output) + 2 * i, &paper, 2);
                } else if (capability == DC_PAPERSIZE) {
                    // Width goes first, as the x of a point, although the functions above pass
                    // length first.
                    const std::int32_t size[2] = {form.width, form.length};
                    std::memcpy(static_cast<char*>(output) + 8 * i, size, 8);
                } else {
                    char16_t slot[64] = {};
                    copyWide(slot, 64, form.name);
                    std::memcpy(static_cast<char*>(output) + 128 * i, slot, 128);
                }
            }
        }
        return std::uint32_t(forms->size());
    }
    case DC_MINEXTENT:
        // Packs two 16-bit numbers, width low and length high: 65537 is 0x10001, so 1 by 1. The
        // maximum below is 32767 by 32767.
        return 65537;
    case DC_MAXEXTENT:
        return 0x7FFF7FFF;
    case DC_BINS:
        if (output) {
            const std::uint16_t bin = 7;
            std::memcpy(output, &bin, 2);
        }
        return 1;
    case DC_DUPLEX:
    case DC_FILEDEPENDENCIES:
    case DC_BINADJUST:
    case DC_EMF_COMPLIANT:
    case DC_DATATYPE_PRODUCED:
    case DC_COLLATE:
    case DC_MANUFACTURER:
    case DC_PERSONALITY:
    case DC_STAPLE:
    case DC_NUP:
        return 0;
    case DC_EXTRA:
        return kDevModeExtra;
    case DC_VERSION:
    case DC_DRIVER:
        return 0x0401;
    case DC_BINNAMES:
        // The count of names has to agree with the count of bins that DC_BINS returns, here 1.
        if (output) {
            char16_t slot[24] = {};
            copyWide(slot, 24, QStringLiteral("Virtual Bin"));
            std::memcpy(output, slot, sizeof(slot));
        }
        return 1;
    case DC_ENUMRESOLUTIONS:
        if (output) {
            const std::int32_t resolution[2] = {300, 300};
            std::memcpy(output, resolution, sizeof(resolution));
        }
        return 1;
    case DC_TRUETYPE:
        return 2;
    case DC_ORIENTATION:
        return 90;
    case DC_COPIES:
    case DC_PRINTRATEUNIT:
    case DC_COLORDEVICE:
        return 1;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM:
        return 1000;
    case DC_PRINTERMEM:
        return 65536;
    default:
        return kAllBits;
    }
}

}  // namespace qx::fxc

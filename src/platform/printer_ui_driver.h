// The printer user-interface driver interface as its hosts and drivers share it: the records
// and numbers that a driver library's extern "C" exports take (our own layouts of the spooler's
// PROPSHEETUI_INFO, DOCUMENTPROPERTYHEADER and PROPSHEETPAGEW, 64-bit), the export names and
// the page window messages. A window is a QWidget* passed as a void*.
#pragma once

#include <cstdint>

namespace qx::platform {

using UiHandle = void*;
using UiWindow = void*;  // a QWidget*
using UiLParam = std::int64_t;
using UiWParam = std::uint64_t;
using UiLResult = std::int64_t;

// A page's dialog procedure.
using UiDialogProc = std::intptr_t (*)(UiWindow window, std::uint32_t msg, UiWParam w, UiLParam l);
// The host's function that a driver calls to add pages and set the result.
using UiComPropSheetProc = std::intptr_t (*)(
    UiHandle sheet, std::uint32_t function, UiLParam l1, UiLParam l2);

struct UiPropSheetPage {  // PROPSHEETPAGEW (version 2)
    std::uint32_t dwSize;
    std::uint32_t dwFlags;
    UiHandle hInstance;
    std::intptr_t pszTemplate;  // the dialog template id
    UiHandle hIcon;
    const char16_t* pszTitle;
    UiDialogProc pfnDlgProc;
    UiLParam lParam;
    void* pfnCallback;
    std::uint32_t* pcRefParent;
    const char16_t* pszHeaderTitle;
    const char16_t* pszHeaderSubTitle;
};
static_assert(sizeof(UiPropSheetPage) == 88, "a property sheet page record is 88 bytes");

struct UiPropSheetInfo {  // PROPSHEETUI_INFO
    std::uint16_t cbSize;
    std::uint16_t Version;
    std::uint16_t Flags;
    std::uint16_t Reason;
    UiHandle hComPropSheet;
    UiComPropSheetProc pfnComPropSheet;
    UiLParam lParamInit;
    std::uintptr_t UserData;
    std::uintptr_t Result;
};

struct UiDocumentPropertyHeader {  // DOCUMENTPROPERTYHEADER
    std::uint16_t cbSize;
    std::uint16_t Reserved;
    UiHandle hPrinter;  // a printer opened by the driver's OpenPrinter export
    const char16_t* pszPrinterName;
    const void* pdmIn;
    void* pdmOut;
    std::uint32_t cbOut;
    std::uint32_t fMode;
};

struct UiNotifyHeader {  // NMHDR
    UiWindow hwndFrom;
    std::uintptr_t idFrom;
    std::uint32_t code;
};

inline constexpr std::uint16_t PROPSHEETUI_REASON_INIT = 0;
inline constexpr std::uint16_t PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
inline constexpr std::uint16_t PROPSHEETUI_REASON_DESTROY = 2;
inline constexpr std::uint32_t CPSFUNC_ADD_PROPSHEETPAGEW = 1;
inline constexpr std::uint32_t CPSFUNC_SET_RESULT = 13;
inline constexpr std::uint32_t PSP_USETITLE = 8;
inline constexpr std::uint32_t DM_OUT_BUFFER = 2;
inline constexpr std::uint32_t DM_IN_PROMPT = 4;
inline constexpr std::uint32_t DM_IN_BUFFER = 8;
// The sheet's result (CPSFUNC_SET_RESULT).
inline constexpr std::intptr_t CPSUI_CANCEL = 0;
inline constexpr std::intptr_t CPSUI_OK = 1;

// Window messages of the dialog procedures.
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr std::uint32_t WM_NOTIFY = 0x004E;
inline constexpr std::uint32_t WM_NCDESTROY = 0x0082;
inline constexpr std::uint32_t WM_INITDIALOG = 0x0110;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
inline constexpr std::uint32_t WM_HSCROLL = 0x0114;
inline constexpr std::uint32_t WM_VSCROLL = 0x0115;
// Property sheet notifications (NMHDR codes) and the Apply result.
inline constexpr std::uint32_t PSN_SETACTIVE = std::uint32_t(-200);
inline constexpr std::uint32_t PSN_KILLACTIVE = std::uint32_t(-201);
inline constexpr std::uint32_t PSN_APPLY = std::uint32_t(-202);
inline constexpr std::uint32_t PSN_RESET = std::uint32_t(-203);
inline constexpr std::intptr_t PSNRET_NOERROR = 0;
inline constexpr std::intptr_t PSNRET_INVALID = 1;

// The window property that holds a page's message result (DWLP_MSGRESULT).
inline constexpr char kMsgResultProperty[] = "qxMsgResult";

// The exports' names and types.
inline constexpr char kDrvDocumentPropertySheets[] = "DrvDocumentPropertySheets";
inline constexpr char kDrvDevicePropertySheets[] = "DrvDevicePropertySheets";
inline constexpr char kDrvConvertDevMode[] = "DrvConvertDevMode";
inline constexpr char kDrvDeviceCapabilities[] = "DrvDeviceCapabilities";
inline constexpr char kDrvOpenPrinter[] = "DrvOpenPrinter";
inline constexpr char kDrvClosePrinter[] = "DrvClosePrinter";
using UiDocumentPropertySheetsProc = std::int32_t (*)(UiPropSheetInfo*, UiLParam);
using UiDevicePropertySheetsProc = std::int32_t (*)(UiPropSheetInfo*, UiLParam);
using UiConvertDevModeProc = std::int32_t (*)(
    const char16_t* printerName, const void* in, void* out, std::int32_t* size, std::uint32_t mode);
using UiDeviceCapabilitiesProc = std::uint32_t (*)(UiHandle printer, const char16_t* device,
    std::uint16_t capability, void* output, const void* devMode);
using UiOpenPrinterProc = UiHandle (*)(const char16_t* name, std::int32_t allAccess);
using UiClosePrinterProc = void (*)(UiHandle printer);

}  // namespace qx::platform

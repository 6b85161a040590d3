// CPE_Preferences: the user preferences of the program (sections below Settings of the settings
// store, every value kept as text), the fixed settings no value changes, and shared run-time
// state (the last-session list, the save dialog's choices, the restart flag, the session state).
// Read directly as plain fields.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class IPDE_App;
class IReader_RegistryManager;

// One document of the last session.
struct CPE_LastSessionEntry {
    int number = 0;        // 1 for the first document; the name of its sub-key ("%04d")
    int page = 0;          // Page
    float top = 0;         // Top, 4-byte binary
    float left = 0;        // Left, 4-byte binary
    int facing = 0;        // Facing, written as 0 or 1
    int displayMode = 0;   // DisplayMode
    float zoomFactor = 0;  // ZoomFactor, 4-byte binary
    int zoomMode = 0;      // ZoomMode
    int useCoverPage = 0;  // UseCoverPage
    QString fileName;      // FileName
};

// Run-time state that is never loaded or saved.
struct CPE_SessionState {
    int fullScreenActive = 0;
    int inPlaceFrame = 0;
    QString openPassword;   // from the "pwd" switch of a command line
    QString appDataFolder;  // cache of GetAppDataFolder
};

class CPE_Preferences {
public:
    CPE_Preferences();
    ~CPE_Preferences() = default;

    // Fills the object from the settings store of the facade (CPE_AppImpl), or of `registry`
    // with `app` for the last tool and `languageId` for the default measurement unit.
    void Load();
    void Load(IReader_RegistryManager* registry, IPDE_App* app, int languageId);
    // The history options and, when asked for, the last-session list.
    void LoadHistory();
    void LoadHistory(IReader_RegistryManager* registry);
    // Writes the object back: each section is deleted and written anew.
    void Save();
    void Save(IReader_RegistryManager* registry, IPDE_App* app);

    // The measurement unit's default for a user-interface language: inches for 0, 49011 and
    // 49111, centimetres for every other.
    static int DefaultUnitType(int languageId);

    // Fields in declaration order.
    int snapshotDpiFixed;     // Settings\Commn DPI_SNAPSHOT_FIXED
    int snapshotDpiCommon;    // Settings\Commn DPI_SNAPSHOT_CMMN
    int printTextAsGraphics;  // Settings\Print UseGraphicsPrintAsImages (also Commn PrintAsImages)
    int showBatchJobPrompt;   // Settings\Print ShowBatchJobPrompt
    int showBatchPrintSettingPrompt;  // Settings\Print ShowBatchPrintSettingPrompt
    int extractUrl;                   // Settings\Commn ExtractURL
    int extractWord;                  // Settings\Commn ExtractWord
    int tabClose;                     // Settings\Commn TabClose
    int tabWidth;                     // Settings\Commn TabWidth
    int indexMinMode;                 // Settings\Commn IndexMinMode
    int menuRow;                      // Settings\Commn MenuRow
    int inPlaceFrameOption;
    int handToolSelection;  // Settings\Commn HandToolSelection
    int usingPreview;       // Settings\PrevThumbnailAssoc UsingPreView
    int thumbAssoc;         // Settings\PrevThumbnailAssoc ThumbAssoc
    int embedDocAssoc;      // Settings\EmbedDocAssoc EmbDoc
    int gridIsVisible;      // Settings\ShowState GridIsVisible
    int clearTypeOff;
    double defaultZoom;      // Settings\ShowState DefaultZoom
    int marginSize;          // Settings\ShowState MarginSize
    int userMargin;          // Settings\ShowState UserMargin
    int facingNumber;        // Settings\ShowState FacingNumber
    int useCustomizeFacing;  // Settings\ShowState UseCustomizeFacing
    int checkLogicalPage;    // Settings\ShowState CheckLogicalPage
    int useHilightType;      // Settings\ShowState UseHilightType
    QString navigationPaneOnOpen;
    int displayMode;         // Settings\ShowState DisplayMode
    int zoomMode;            // Settings\ShowState ZoomMode
    int lastSession;         // Settings\History\Options LastSession
    int useHistoryWhenOpen;  // Settings\History\Options UseHistoryWhenOpen
    int maxItemSize;         // Settings\History\Options MaxItemSize
    int recListSize;         // Settings\History\Options RecListSize
    std::vector<CPE_LastSessionEntry> lastSessionEntries;  // Settings\History\LastSession\%04d
    int lastSessionCount;
    QString lastSessionActive;  // Settings\History\LastSession Active
    int readingMode;            // Settings\ReadState Mode
    int readingPageCount;       // Settings\ReadState PageCount
    int restartMutexOption;
    int showCloseTabsPrompt;   // Settings\LevState ShowCloseTabsPrompt
    int showFullScreenPrompt;  // Settings\LevState ShowFullScreenPrompt
    int allowHideBars;         // Settings\LevState AllowHideBars
    int pageForeColor;         // Settings\LevState PageForeClr
    int pageBackColor;         // Settings\LevState PageBackClr
    int replacePageColor;      // Settings\LevState ReplacePageClr
    int useTwoColor;           // Settings\LevState UseTwoClr
    int customizeColor;        // Settings\LevState CustomizeClr
    int unitType;              // Settings\LevState UnitType
    int openMode;              // Settings\LevState OpenMode
    int readModeInIE;          // Settings\LevState ReadmodeInIE
    int viewerFlag;
    int mailCopyOption;
    int fullScreenBgColor;          // Settings\ShowFullScreen FullScreen_BgClr
    int fullScreenDisplayBookmark;  // Settings\ShowFullScreen FullScreen_DisplayBookmark
    int fullScreenRestoreOption;
    int fullScreenDisplayTabBar;  // Settings\ShowFullScreen FullScreen_DisplayTabBar
    int fullScreenShowMenuBar;    // Settings\ShowFullScreen FullScreen_ShowMenuBar
    int fullScreenShowExitBtn;    // Settings\ShowFullScreen FullScreen_ShowExitBtn
    int fullScreenDisplayMode;    // Settings\ShowFullScreen FullScreen_DisplayMode
    int fullScreenHandDown;       // Settings\ShowFullScreen FullScreen_HandDown
    int fullScreenIgnoreTrans;    // Settings\ShowFullScreen FullScreen_IgnoreTrans
    int fullScreenTransNav;       // Settings\ShowFullScreen FullScreen_TransNav
    QString fullScreenTransType;  // Settings\ShowFullScreen FullScreen_TransType
    QString fullScreenTransDI;    // Settings\ShowFullScreen FullScreen_TransDI
    QString fullScreenTransDOP;   // Settings\ShowFullScreen FullScreen_TransDOP
    int enableJS;                 // Settings\Others EnableJS
    int documentActionRestriction;
    int documentActionException;
    int documentOption;
    int documentActionExceptionValue;
    QString webAccessSites;
    int webAccessMode;
    int saveType;  // Settings\Others SaveType
    QString saveAsExtension;
    int checkDefaultApplication;
    QString openFolder;     // Settings\Others OpenFolder
    int singleMenu;         // Settings\Others SingleMenu
    int showOpenUrlPrompt;  // Settings\Others ShowOpenURLPrompt
    int restartSession;
    int firstRun;  // Settings\Commn FirstRun
    CPE_SessionState sessionState;
};

// The one preferences object of the process.
CPE_Preferences& thePreferences();

namespace qx::host {
// Decimal conversion of a stored integer (leading blanks, sign, digits; 0 without digits).
int PreferenceInt(const QString& text);
// The leading decimal fraction of a text (0 without one).
double PreferenceReal(const QString& text);
// "%lf": six decimals, whatever the locale.
QString FormatPreferenceReal(double value);
}  // namespace qx::host

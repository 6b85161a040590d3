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

    // The stored fields; their sections and value names are in the one table of
    // preferences.cpp, from which Load and Save are driven.

    // Fields in declaration order.
    int snapshotDpiFixed;
    int snapshotDpiCommon;
    int printTextAsGraphics;
    int showBatchJobPrompt;
    int showBatchPrintSettingPrompt;
    int extractUrl;
    int extractWord;
    int tabClose;
    int tabWidth;
    int indexMinMode;
    int menuRow;
    int inPlaceFrameOption;
    int handToolSelection;
    int usingPreview;
    int thumbAssoc;
    int embedDocAssoc;
    int gridIsVisible;
    int clearTypeOff;
    double defaultZoom;
    int marginSize;
    int userMargin;
    int facingNumber;
    int useCustomizeFacing;
    int checkLogicalPage;
    int useHilightType;
    QString navigationPaneOnOpen;
    int displayMode;
    int zoomMode;
    int lastSession;
    int useHistoryWhenOpen;
    int maxItemSize;
    int recListSize;
    std::vector<CPE_LastSessionEntry> lastSessionEntries;
    int lastSessionCount;
    QString lastSessionActive;
    int readingMode;
    int readingPageCount;
    int restartMutexOption;
    int showCloseTabsPrompt;
    int showFullScreenPrompt;
    int allowHideBars;
    int pageForeColor;
    int pageBackColor;
    int replacePageColor;
    int useTwoColor;
    int customizeColor;
    int unitType;
    int openMode;
    int readModeInIE;
    int viewerFlag;
    int mailCopyOption;
    int fullScreenBgColor;
    int fullScreenDisplayBookmark;
    int fullScreenRestoreOption;
    int fullScreenDisplayTabBar;
    int fullScreenShowMenuBar;
    int fullScreenShowExitBtn;
    int fullScreenDisplayMode;
    int fullScreenHandDown;
    int fullScreenIgnoreTrans;
    int fullScreenTransNav;
    QString fullScreenTransType;
    QString fullScreenTransDI;
    QString fullScreenTransDOP;
    int enableJS;
    int documentActionRestriction;
    int documentActionException;
    int documentOption;
    int documentActionExceptionValue;
    QString webAccessSites;
    int webAccessMode;
    int saveType;
    QString saveAsExtension;
    int checkDefaultApplication;
    QString openFolder;
    int singleMenu;
    int showOpenUrlPrompt;
    int restartSession;
    int firstRun;
    CPE_SessionState sessionState;

private:
    void saveLastSession(IReader_RegistryManager* registry);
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

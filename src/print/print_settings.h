// PrintSettings: every choice of one print job with its ordered page entries, and its
// persistence in the settings section "printer".
#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class IReader_PrintMgr;
class IReader_RegistryManager;
class QFont;

namespace qx::print {

inline constexpr const char* kPrinterSection = "printer";

// One page of a job, in print order.
struct PrintPageEntry {
    int PageIndex = 0;  // from 0; -1 for a blank placeholder
    int SheetIndex = 0;
    int OnPreviewSheet = 0;
    int Included = 0;
    float Height = 0;
    float Width = 0;
    double SecondFactor = 1.0;
    double Scale = 1.0;
    int Rotation = 0;
    int TileColumns = 0;
    int TileRows = 0;
    int FirstTile = 0;
    int TileScaled = 1;
};

struct PrintFileEntry;

struct PrintSettings {
    PrintSettings() = default;
    ~PrintSettings();
    PrintSettings(const PrintSettings&) = delete;
    PrintSettings& operator=(const PrintSettings&) = delete;

    int CopiesGiven = 0;
    int CollateGiven = 0;
    int FileListJob = 0;
    int Copies = 1;
    int Collate = 0;
    std::vector<std::unique_ptr<PrintPageEntry>> PageEntries;
    QHash<int, PrintFileEntry*> AllFiles;       // not owned
    QHash<int, PrintFileEntry*> SelectedFiles;  // not owned
    int AppliedMonochrome = 0;
    int ReversePages = 0;
    int AutoCenter = 1;
    int AutoRotate = 1;
    int PrintBorder = 0;
    int Gray = 0;
    int PaperSizeByPage = 1;
    int PrintToFile = 0;
    int SummarizeComments = 0;
    int DocumentFromPath = 0;
    int CutMarks = 0;
    int TileLabels = 0;
    int PrintAsImage = 0;
    int ImageResolution = 300;
    int Duplex = 1;
    int RotateCommand = 0;
    int QuarterTurns = 0;
    int Arrange = 0;
    int PageSubset = 0;
    int EffectiveZoomMode = 1;
    int LastZoomMode = 1;
    int PageOrder = 0;
    int PrinterOrientation = 1;
    int PrintWhat = 1;
    int RangeType = 0;
    int BookletSubset = 0;
    int BookletBinding = 1;
    int PrinterPaperSize = 9;
    int SheetCount = 0;
    int PreviewSheet = 0;
    int DocumentPageCount = 0;
    int PreviewFirstEntry = 0;
    int HorzFacingCount = 2;
    int VertFacingCount = 2;
    int PagesPerSheetMode = 5;
    int TilesAcross = 1;
    int TilesDown = 1;
    int SelectionGridColumns = 0;
    int SelectionGridRows = 0;
    int TileLargePagesOnly = 0;
    int HoverTileColumn = -1;
    int HoverTileRow = -1;
    int SelectedTileColumn = -1;
    int SelectedTileRow = -1;
    int PrinterOffsetX = 0;
    int PrinterOffsetY = 0;
    int ShowProgress = 1;
    int OrientationFlipped = 0;
    std::shared_ptr<void> OptionalContent;  // the renderer's optional-content context
    int PrinterDpiX = 0;
    int PrinterDpiY = 0;
    int ScreenDpiX = 0;
    int ScreenDpiY = 0;
    int PaperHeight = 0;
    int PaperWidth = 0;
    float Margins = 0.2f;
    float SheetGapX = 0.02f;
    float SheetGapY = 0.02f;
    double PosterOverlap = 0.005;
    double PreviewZoom = 1.0;
    double LayoutScale = 1.0;
    int OfferCommentChoices = 1;
    int ZoomMode = 1;
    int PageScale = 1;
    int SizingTab = -1;
    int SliderPosition = -1;
    QFont* DialogFont = nullptr;

    void SetZoomMode(int mode);
    // 1 without Arrange; with it kind 0 across, 1 down, 2 their product; 0 for another Arrange.
    int PagesPerSheet(int kind) const;
    int ComputeSheetCount(int pages);
    void GridForChoice(int active, int choice, int& across, int& down) const;
    static int NextQuarterTurns(int turns, int command);
    int PaperSizeByPageActive() const;
    PrintPageEntry* AddPageEntry(int page);
    void AddBlankEntry(int position);
    void ClearPageEntries();
    void SetPageScale(int value) { PageScale = value; }
    void SetSizingTab(int value) { SizingTab = value; }
};

// The Print dialog's own variables that the section feeds and is fed from.
struct PrintDialogChoices {
    double CustomScalePercent = 100;
    double PosterScalePercent = 100;
    int PageOrderChoice = 0;
    int PrintAsImageFlag = 0;
    int AutoCenterBox = 1;
    int AutoRotateBox = 1;
    int PrintWhatChoice = 1;
    int GrayBox = 0;
    int ReversePagesBox = 0;
    QString PrinterName;
    // The sizing panels that have been created, with their controls.
    bool MultiplePanel = false;
    int MultipleBorderBox = 0;
    double MultipleMargin = 0.2;
    bool SizePanel = false;
    int PaperSourceBox = 0;
    bool BookletPanel = false;
    double BookletMargin = 0.2;
};

// Loads the section into the record and the dialog's variables.
void LoadPrintSettings(
    IReader_RegistryManager* settings, PrintSettings& record, PrintDialogChoices& choices);
// Saves the record and the dialog's variables into the section.
void SavePrintSettings(IReader_RegistryManager* settings, const PrintSettings& record,
    const PrintDialogChoices& choices);

// Applies the stored choices of the section to a job without the dialog, in their fixed order
// (absent optional values are left); `autoRotate` adds "AutoRotate" (command-line printing).
void ApplyStoredPrintSettings(
    IReader_PrintMgr* mgr, IReader_RegistryManager* settings, bool autoRotate = false);

// A leading decimal integer of a text (0 when there is none), and a leading decimal number.
int LeadingInt(const QString& text);
double LeadingReal(const QString& text);

}  // namespace qx::print

/*
 * Moves print choices between the "printer" settings section, the job's record and the dialog's
 * variables, and does the small layout arithmetic of a job. Values are stored as text: numbers go
 * out as decimal strings and come back through LeadingInt and LeadingReal. LoadPrintSettings and
 * SavePrintSettings serve the dialog, while ApplyStoredPrintSettings feeds the same section to a
 * print manager through its setters. Loading depends on order, because the zoom mode decides how
 * several later values are taken. Without a settings manager, reads give the defaults and writes
 * do nothing.
 */
#include "print/print_settings.h"

#include "host/print_mgr.h"
#include "host/registry_manager.h"

#include <algorithm>
#include <cstdlib>

namespace qx::print {

namespace {

QString section()
{
    return QString::fromLatin1(kPrinterSection);
}

QString readValue(IReader_RegistryManager* settings, const char* name, const QString& def = {})
{
    // With no manager the caller's default comes back, which is an empty text unless one was
    // given; callers here treat empty as "not stored".
    return settings ? settings->GetProfileString(section(), QString::fromLatin1(name), def) : def;
}

void writeValue(IReader_RegistryManager* settings, const char* name, const QString& text)
{
    // The manager receives a pointer to the caller's string, which is sure to exist just for the
    // length of this call.
    if (settings)
        settings->WriteProfileString(section(), QString::fromLatin1(name), &text);
}

// printf's "%f" and "%lf".
QString fixed6(double value)
{
    // Six decimals, so a margin of 0.2 is stored as "0.200000", a form LeadingReal can read back.
    return QString::asprintf("%f", value);
}

}  // namespace

int LeadingInt(const QString& text)
{
    // Parsing stops at the first character that does not fit: "150 dpi" gives 150, while "dpi" and
    // an empty text give 0. A stored 0 therefore looks the same as unreadable text.
    const QByteArray bytes = text.toLocal8Bit();
    return std::atoi(bytes.constData());
}

double LeadingReal(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return std::atof(bytes.constData());
}

// Page entries go first, then this record's share of the optional-content context. The file
// entries in the two hashes belong to someone else and are not deleted.
PrintSettings::~PrintSettings()
{
    ClearPageEntries();
    OptionalContent.reset();
}

// Mode 3 is a layout of several pages per sheet: it turns Arrange on and works with effective mode
// 1. ZoomMode keeps the 3, so saving and reloading restores the same choice. Other modes are their
// own effective mode and leave Arrange as it was.
void PrintSettings::SetZoomMode(int mode)
{
    ZoomMode = mode;
    if (mode == 3) {
        Arrange = 1;
        EffectiveZoomMode = 1;
    } else {
        EffectiveZoomMode = mode;
    }
}

// With Arrange 1 and a grid of 3 across and 2 down, kinds 0, 1 and 2 give 3, 2 and 6.
int PrintSettings::PagesPerSheet(int kind) const
{
    if (Arrange == 0)
        return 1;
    if (Arrange != 1)
        return 0;
    switch (kind) {
    case 0:
        return HorzFacingCount;
    case 1:
        return VertFacingCount;
    case 2:
        return HorzFacingCount * VertFacingCount;
    default:
        return 0;
    }
}

int PrintSettings::ComputeSheetCount(int pages)
{
    // Rounds up so that a partly filled last sheet counts: 10 pages on a 2 by 2 grid give (10 + 3)
    // / 4 = 3. An Arrange other than 0 or 1 gives 0 per sheet, and the test then avoids a division
    // by zero.
    const int perSheet = PagesPerSheet(2);
    SheetCount = perSheet > 0 ? (pages + perSheet - 1) / perSheet : 0;
    return SheetCount;
}

// Choices 0 to 4 give 2, 4, 6, 9 and 16 pages per sheet, and 5 takes the record's own counts.
// Orientation matters just for the uneven grids: choice 0 turns from 2 by 1 to 1 by 2, and choice
// 2 from 2 by 3 to 3 by 2. An unknown choice leaves across and down untouched, so the caller must
// have set them.
void PrintSettings::GridForChoice(int active, int choice, int& across, int& down) const
{
    if (active == 0) {
        across = 1;
        down = 1;
        return;
    }
    switch (choice) {
    case 0:
        across = OrientationFlipped == 1 ? 1 : 2;
        down = OrientationFlipped == 1 ? 2 : 1;
        break;
    case 1:
        across = 2;
        down = 2;
        break;
    case 2:
        across = PrinterOrientation == 2 ? 3 : 2;
        down = PrinterOrientation == 2 ? 2 : 3;
        break;
    case 3:
        across = 3;
        down = 3;
        break;
    case 4:
        across = 4;
        down = 4;
        break;
    case 5:
        across = HorzFacingCount;
        down = VertFacingCount;
        break;
    default:
        break;
    }
}

// Command 0 goes back to no rotation from any state, even an out-of-range one. Command 1 adds a
// quarter turn and 2 takes one away; adding 3 instead of subtracting 1 keeps the remainder from
// going negative, so 0 becomes 3.
int PrintSettings::NextQuarterTurns(int turns, int command)
{
    if (command == 0)
        return 0;
    if (turns < 0 || turns > 3)
        return turns;
    if (command == 1)
        return (turns + 1) % 4;
    if (command == 2)
        return (turns + 3) % 4;
    return turns;
}

// The stored choice counts just in zoom modes 0 to 2; in the others it reads as 0 but is kept in
// the record.
int PrintSettings::PaperSizeByPageActive() const
{
    return ZoomMode >= 0 && ZoomMode <= 2 ? PaperSizeByPage : 0;
}

// The returned pointer stays good while the list grows, since the vector moves owning pointers and
// not the entries. It ends with ClearPageEntries or the record.
PrintPageEntry* PrintSettings::AddPageEntry(int page)
{
    auto entry = std::make_unique<PrintPageEntry>();
    entry->PageIndex = page;
    PageEntries.push_back(std::move(entry));
    return PageEntries.back().get();
}

void PrintSettings::AddBlankEntry(int position)
{
    auto entry = std::make_unique<PrintPageEntry>();
    entry->PageIndex = -1;
    // Out-of-range positions are pulled to the nearest end: in a list of 3, position 7 appends and
    // -2 inserts at the front.
    position = std::clamp(position, 0, int(PageEntries.size()));
    PageEntries.insert(PageEntries.begin() + position, std::move(entry));
}

void PrintSettings::ClearPageEntries()
{
    PageEntries.clear();
}

void ApplyStoredPrintSettings(
    IReader_PrintMgr* mgr, IReader_RegistryManager* settings, bool autoRotate)
{
    if (!mgr)
        return;
    // The C library's readings: leading digits (0 for text), and a decimal number.
    auto text = [settings](const char* name, const char* def = "") {
        return readValue(settings, name, QString::fromLatin1(def));
    };
    auto real = [](const QString& value) { return float(LeadingReal(value)); };
    mgr->SetScaling(LeadingInt(text("ZoomMode")), real(text("LayoutScale", "1.0")));
    mgr->SetAutoCenter(LeadingInt(text("AutoCenter", "1")));
    if (autoRotate)
        mgr->SetAutoRotate(LeadingInt(text("AutoRotate", "1")));
    mgr->SetGrayscale(LeadingInt(text("Gray", "0")));
    mgr->SetCollate(LeadingInt(text("Collate", "1")));
    mgr->SetPageOrder(LeadingInt(text("PageOrder", "0")));
    mgr->SetPrintWhat(LeadingInt(text("PrintWhat", "1")));
    const QString mode = text("PagesPerSheetMode");
    const QString across = text("HorzFacingCount");
    const QString down = text("VertFacingCount");
    // The grid needs both counts; if either is missing the manager keeps its own. A missing mode
    // is passed as -1.
    if (!across.isEmpty() && !down.isEmpty())
        mgr->SetPagesPerSheet(
            mode.isEmpty() ? -1 : LeadingInt(mode), LeadingInt(across), LeadingInt(down));
    mgr->SetPaperSizeByPage(LeadingInt(text("PaperSizeByPage", "0")));
    if (const QString reverse = text("ReversePages"); !reverse.isEmpty())
        mgr->SetReversePages(LeadingInt(reverse));
    if (const QString margins = text("Margins"); !margins.isEmpty())
        mgr->SetMargins(real(margins));
    if (const QString image = text("PrintAsImage"); !image.isEmpty())
        mgr->SetPrintAsImage(LeadingInt(image));
}

void LoadPrintSettings(
    IReader_RegistryManager* settings, PrintSettings& record, PrintDialogChoices& choices)
{
    // One buffer is shared by the checks below: present() overwrites it, so each value must be
    // converted before the next call.
    QString text;
    auto present = [&](const char* name) {
        text = readValue(settings, name);
        return !text.isEmpty();
    };
    if (present("PagesPerSheetMode"))
        record.PagesPerSheetMode = LeadingInt(text);
    if (present("HorzFacingCount"))
        record.HorzFacingCount = LeadingInt(text);
    if (present("VertFacingCount"))
        record.VertFacingCount = LeadingInt(text);
    // This has to come before the border, page order, margin and Arrange steps, which either test
    // the mode or overwrite what SetZoomMode sets.
    record.SetZoomMode(LeadingInt(readValue(settings, "ZoomMode", QStringLiteral("1"))));
    const bool booklet = record.ZoomMode == 6;
    // Capped at 800 percent, so a stored 1000 loads as 800.
    choices.CustomScalePercent =
        std::min(LeadingReal(readValue(settings, "CustomScale", QStringLiteral("100"))), 800.0);
    // Read after SetZoomMode, so a stored value wins over the 1 that mode 3 puts there.
    if (present("Arrange"))
        record.Arrange = LeadingInt(text);
    if (present("PageOrder")) {
        choices.PageOrderChoice = LeadingInt(text);
        // In mode 6 the dialog still gets the stored order, but the record keeps the one it had.
        if (!booklet)
            record.PageOrder = choices.PageOrderChoice;
    }
    // A stored border applies in mode 3; in any other mode it is forced to 0.
    if (present("PrintBorder"))
        record.PrintBorder = record.ZoomMode == 3 ? LeadingInt(text) : 0;
    if (present("AutoCenter"))
        record.AutoCenter = choices.AutoCenterBox = LeadingInt(text);
    if (present("AutoRotate"))
        record.AutoRotate = choices.AutoRotateBox = LeadingInt(text);
    if (present("PrintWhat"))
        record.PrintWhat = choices.PrintWhatChoice = LeadingInt(text);
    if (present("Gray"))
        record.Gray = choices.GrayBox = LeadingInt(text);
    text = readValue(settings, "PaperSizeByPage", QStringLiteral("0"));
    if (!text.isEmpty())
        record.PaperSizeByPage = LeadingInt(text);
    if (present("ReversePages"))
        record.ReversePages = choices.ReversePagesBox = LeadingInt(text);
    // One stored number is both switch and resolution: "300" turns image printing on at 300, while
    // "0" or an unlisted number such as "200" leaves it off and ImageResolution unchanged.
    choices.PrintAsImageFlag = 0;
    if (present("PrintAsImage")) {
        const int dpi = LeadingInt(text);
        if (dpi == 72 || dpi == 150 || dpi == 300 || dpi == 400 || dpi == 600) {
            choices.PrintAsImageFlag = 1;
            record.ImageResolution = dpi;
        }
    }
    record.PrintAsImage = choices.PrintAsImageFlag;
    // Booklets have their own margin key, so the two layouts do not overwrite each other's margin.
    // An empty value means 0.2, whatever the record held before.
    text = readValue(settings, booklet ? "BookletMargins" : "Margins");
    record.Margins = text.isEmpty() ? 0.2f : float(LeadingReal(text));
    if (present("PageScale"))
        record.SetPageScale(LeadingInt(text));
    choices.PosterScalePercent =
        std::min(LeadingReal(readValue(settings, "PageZoom", QStringLiteral("100"))), 800.0);
}

void SavePrintSettings(IReader_RegistryManager* settings, const PrintSettings& record,
    const PrintDialogChoices& choices)
{
    auto number = [](int value) { return QString::number(value); };
    writeValue(settings, "ZoomMode", number(record.ZoomMode));
    writeValue(settings, "LayoutScale", fixed6(record.LayoutScale));
    // Each percentage is written just while its mode is in use; otherwise the section keeps the
    // number stored earlier.
    if (record.ZoomMode == 4)
        writeValue(settings, "CustomScale", fixed6(choices.CustomScalePercent));
    else if (record.EffectiveZoomMode == 5)
        writeValue(settings, "PageZoom", fixed6(choices.PosterScalePercent));
    writeValue(settings, "PageOrder", number(record.PageOrder));
    writeValue(settings, "PagesPerSheetMode", number(record.PagesPerSheetMode));
    writeValue(settings, "HorzFacingCount", number(record.HorzFacingCount));
    writeValue(settings, "VertFacingCount", number(record.VertFacingCount));
    // The border box counts once its panel has been created. Writing without the panel would
    // replace the stored choice with the variable's default; the size and booklet panels below
    // follow the same rule.
    if (choices.MultiplePanel)
        writeValue(settings, "PrintBorder", number(choices.MultipleBorderBox));
    writeValue(settings, "AutoCenter", number(choices.AutoCenterBox));
    writeValue(settings, "AutoRotate", number(choices.AutoRotateBox));
    writeValue(settings, "PrintWhat", number(choices.PrintWhatChoice));
    writeValue(settings, "PrinterName", choices.PrinterName);
    writeValue(settings, "Gray", number(choices.GrayBox));
    if (choices.SizePanel)
        writeValue(settings, "PaperSizeByPage", number(choices.PaperSourceBox));
    writeValue(settings, "ReversePages", number(choices.ReversePagesBox));
    // Mirrors the load: the resolution when image printing is on, otherwise "0", which loads as
    // off.
    writeValue(settings, "PrintAsImage",
        choices.PrintAsImageFlag ? number(record.ImageResolution) : QStringLiteral("0"));
    if (choices.MultiplePanel)
        writeValue(settings, "Margins", fixed6(choices.MultipleMargin));
    writeValue(settings, "PageScale", number(record.PageScale));
    if (choices.BookletPanel)
        writeValue(settings, "BookletMargins", fixed6(choices.BookletMargin));
}

}  // namespace qx::print

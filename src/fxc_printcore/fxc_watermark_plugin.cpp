/*
 * Lets the user set up a text or picture watermark on a property page and draws it on each
 * finished document. The page edits a working copy, previews it on a sample document, and on apply
 * commits it and writes the "WaterMark" section of the core's data exchange store. When a document
 * is processed, that section is read back into watermark settings and applied. The module also
 * copies the committed values to and from the per-user settings. Offsets are kept in tenths of a
 * millimetre and picture sizes in millimetres, whatever unit the page shows.
 */
#include "fxc_printcore/fxc_watermark_plugin.h"

#include "fxc_printcore/fxc_data_exchange.h"
#include "fxc_printcore/fxc_profile.h"

#include "platform/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace qx::fxc {

namespace {

// Section name shared by the page's WriteStore and the readers, ReadWatermarkSettings and
// IsEnabled; they meet only through this section and its keys, so a renamed key has to change on
// both sides.
const char16_t kSection[] = u"WaterMark";
// Sizes offered by the font size combo, smallest first. OnInitDialog falls back to the first entry
// when the stored size isn't listed, so a stored 13 becomes 8.
const int kFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Returns a reference to the pointer, not a copy, so that RegisterWaterMarkModule can set it and
// Release can clear it.
CFXC_WaterMarkModule*& theModule()
{
    static CFXC_WaterMarkModule* module = nullptr;
    return module;
}

// Looks the text up in the print module's string table and uses the English fallback, taken as
// UTF-8, when there is no module or the entry is empty.
QString resourceString(int id, const char* fallback)
{
    CFXC_PrintModule* module = GetPrintModule();
    const QString text = module ? module->Resources().String(id) : QString();
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// Reads a per-user text with an empty default. The buffer holds 259 characters and the terminator
// that fromUtf16 stops at, the same length that cut260 leaves.
QString userString(const char16_t* name)
{
    char16_t buffer[260] = {};
    ReadUserMultiStringSetting(name, buffer, 260, u"");
    return QString::fromUtf16(buffer);
}

// Keeps at most 259 characters, so that the text and its terminator fit the 260-character buffers
// used when the value is read back.
QString cut260(const QString& text)
{
    return text.left(259);
}

}  // namespace

// ---- Reading a job's settings ----

void ReadWatermarkSettings(
    IFXC_CoreModule* core, CFXC_WaterMarkModule& module, CPF_WatermarkSettings& s)
{
    // Without a store or printer info the function returns before touching the settings or the
    // module's switches, so both keep what they held.
    IFXC_DataExchange* store = core ? core->GetDataExchange(0) : nullptr;
    if (!store || !core->GetPrinterInfo())
        return;
    s.onTop = 1;
    s.onScreen = s.onPrint = s.fixedPrint = 1;
    s.reserved1.clear();
    s.reserved2.clear();
    s.pageRange = {-1, -1, 1, 1};
    s.alignment.unit = 1;
    s.alignment.horizAlign = 0;
    s.alignment.vertAlign = 2;
    // Reads a number of the watermark section. The value starts as the default, so a read that
    // leaves it alone still gives the default.
    auto readInt = [&](const char16_t* key, int def) {
        int value = def;
        store->ReadInt(kSection, key, value, def);
        return value;
    };
    // The buffer is zeroed first, so a read that writes nothing yields an empty string.
    auto readText = [&](const char16_t* key) {
        char16_t buffer[260] = {};
        store->ReadString(kSection, key, buffer, u"", 260);
        return QString::fromUtf16(buffer);
    };
    const int x = readInt(u"WatermarkXoffset", 0);
    const int y = readInt(u"WatermarkYoffset", 0);
    const int w = readInt(u"WatermarkWidth", 0);
    const int h = readInt(u"WatermarkHeight", 0);
    s.alignment.horizValue = float((x / 254) * 72);
    s.alignment.vertValue = float(-((y / 254) * 72));
    // Tenths of a millimetre become points: 254 tenths are an inch, which is 72 points. The
    // division is in integers, so an offset of 300 gives 21600 / 254 = 85. The vertical value is
    // negated because PDF coordinates grow upwards while the offset counts down from the top, so
    // 300 gives -85.
    s.x = float((x * 72) / 254);
    s.y = float((y * -72) / 254);
    // The size is in whole millimetres, unlike the offsets, hence 25.4 and not 254: a width of 127
    // gives 127 / 25.4 * 72 = 360 points.
    s.width = float(w / 25.4 * 72);
    s.height = float(h / 25.4 * 72);
    // A value of 1 for PDFA1B in the "General" section turns the watermark off for this job,
    // whatever AddWatermark says. The stored AddWatermark isn't changed.
    int add = readInt(u"AddWatermark", 0);
    int pdfa = 0;
    store->ReadInt(u"General", u"PDFA1B", pdfa, 0);
    if (pdfa == 1)
        add = 0;
    const int type = readInt(u"WatermarkType", 0);
    // Passes the switches on to the module, because ProcessDocument decides from them after this
    // call whether to draw.
    module.SetSwitches(add, type);
    if (type == 1) {
        s.opacity = float(readInt(u"ImageOpacity", 100)) / 100.0f;
        s.rotation = float(readInt(u"ImageRotation", 0));
        const QString path = readText(u"WatermarkImgPath");
        // The picture may have been moved or deleted since the settings were written. An empty
        // imagePath is the sign for that, and ProcessDocument then draws nothing.
        const bool exists = !path.isEmpty() && QFileInfo(path).isFile();
        s.imagePath = exists ? path : QString();
        if (exists)
            s.scale = float(readInt(u"WatermarkScale", 100)) / 100.0f;
    } else {
        // Opacity is stored in percent and used as a fraction, so 50 becomes 0.5.
        s.opacity = float(readInt(u"TextOpacity", 100)) / 100.0f;
        s.rotation = float(readInt(u"TextRotation", 0));
        s.fontType.clear();
        // The red part sits in the lowest byte, as the page packs it, so the default 255 is pure
        // red.
        s.color = std::uint32_t(readInt(u"WatermarkColor", 255));
        s.fontSize = float(readInt(u"WatermarkFontSize", 10));
        s.fontName = readText(u"WatermarkFontName").toUtf8();
        s.bold = readInt(u"WatermarkFontBold", 0);
        s.italic = readInt(u"WatermarkFontItalia", 0);
        s.text = readText(u"WatermarkText").toUtf8();
        s.scale = 1.0f;
    }
}

// ---- The module ----

CFXC_WaterMarkModule::CFXC_WaterMarkModule(HINSTANCE param)
    : m_param(param)
{}

CFXC_WaterMarkModule::~CFXC_WaterMarkModule() = default;

// Ends the object's life with delete this, so it must have come from new, as in
// RegisterWaterMarkModule, and the caller must not use it afterwards. The process-wide pointer is
// cleared first, or WaterMarkModule would go on handing out a dead object.
void CFXC_WaterMarkModule::Release()
{
    m_page.reset();
    if (theModule() == this)
        theModule() = nullptr;
    delete this;
}

// Fills the page's committed values from the per-user settings and writes them straight to the
// store. It does nothing until CreatePages has made the page, so it has to run after that.
void CFXC_WaterMarkModule::LoadDefaults()
{
    if (!m_page)
        return;
    FXC_WatermarkValues& v = m_page->Committed();
    v.addWatermark = int(ReadUserDwordSetting(u"AddWatermark", 0));
    v.imageKind = int(ReadUserDwordSetting(u"WatermarkType", 1));
    v.fontName = userString(u"WatermarkFontName");
    v.fontSize = int(ReadUserDwordSetting(u"WatermarkFontSize", 10));
    v.bold = int(ReadUserDwordSetting(u"WatermarkFontBold", 0));
    v.italic = int(ReadUserDwordSetting(u"WatermarkFontItalia", 0));
    v.color = ReadUserDwordSetting(u"WatermarkColor", 0);
    // The cast to int comes before the one to double so that a negative number saved as an
    // unsigned DWORD gets its sign back: 4294967286 is read as -10, not as a huge offset.
    v.xOffset = double(int(ReadUserDwordSetting(u"WatermarkXoffset", 10)));
    v.yOffset = double(int(ReadUserDwordSetting(u"WatermarkYoffset", 10)));
    // Rotation and opacity have a WM prefix among the per-user settings but none in the store,
    // where WriteStore uses names such as TextRotation. The two sets of names must not be mixed
    // up.
    v.textRotation = int(ReadUserDwordSetting(u"WMTextRotation", 0));
    v.textOpacity = int(ReadUserDwordSetting(u"WMTextOpacity", 100));
    v.imageOpacity = int(ReadUserDwordSetting(u"WMImageOpacity", 100));
    v.imageRotation = int(ReadUserDwordSetting(u"WMImageRotation", 0));
    v.unit = std::clamp(int(ReadUserDwordSetting(u"WatermarkUnits", 0)), 0, 2);
    v.scale = double(int(ReadUserDwordSetting(u"WatermarkScale", 100)));
    // Only one pair of offsets is saved, the one of the kind in use. It goes to that kind's own
    // fields, while the other kind starts at 0 with its content emptied.
    if (v.imageKind != 1) {
        v.textX = v.xOffset;
        v.textY = v.yOffset;
        v.imageX = v.imageY = 0;
        v.imagePath.clear();
        v.text = userString(u"WatermarkText");
    } else {
        v.imageX = v.xOffset;
        v.imageY = v.yOffset;
        v.textX = v.textY = 0;
        v.text.clear();
        v.imagePath = userString(u"WatermarkImgPath");
        QImageReader reader(v.imagePath);
        // The pixel size is asked of the reader without decoding the picture. It is needed later,
        // when a change of scale recalculates the size in millimetres.
        if (!v.imagePath.isEmpty() && QFileInfo(v.imagePath).isFile()) {
            const QSize size = reader.size();
            v.pixelWidth = size.width();
            v.pixelHeight = size.height();
            v.imageWidth = double(int(ReadUserDwordSetting(u"WatermarkWidth", 50)));
            v.imageHeight = double(int(ReadUserDwordSetting(u"WatermarkHeight", 30)));
        } else {
            // A path that no longer leads to a file is dropped here and in the per-user settings
            // too, so the next load doesn't meet it again.
            v.imagePath.clear();
            WriteUserMultiStringSetting(u"WatermarkImgPath", u"");
        }
    }
    // Puts the loaded values into the store at once, so a job printed without opening the page
    // finds them there.
    m_page->WriteStore();
}

// Saves the committed values, not the ones being edited, and only when the printer info has
// saveAsDefault set. Edits that weren't applied are therefore not saved.
void CFXC_WaterMarkModule::SaveDefaults()
{
    IFXC_CoreModule* core = GetCoreModule();
    FXC_PrinterInfo* info = core ? core->GetPrinterInfo() : nullptr;
    if (!m_page || !info || !info->saveAsDefault)
        return;
    const FXC_WatermarkValues& v = m_page->Committed();
    WriteUserDwordSetting(u"AddWatermark", FX_DWORD(v.addWatermark));
    WriteUserDwordSetting(u"WatermarkType", FX_DWORD(v.imageKind));
    WriteUserMultiStringSetting(u"WatermarkText", v.text.toStdU16String().c_str());
    WriteUserMultiStringSetting(u"WatermarkImgPath", v.imagePath.toStdU16String().c_str());
    WriteUserMultiStringSetting(u"WatermarkFontName", v.fontName.toStdU16String().c_str());
    WriteUserDwordSetting(u"WatermarkFontSize", FX_DWORD(v.fontSize));
    WriteUserDwordSetting(u"WatermarkFontBold", FX_DWORD(v.bold));
    WriteUserDwordSetting(u"WatermarkFontItalia", FX_DWORD(v.italic));
    WriteUserDwordSetting(u"WatermarkColor", v.color);
    // Offsets, sizes and scale are doubles in the page but whole numbers in the settings, so the
    // fraction is cut off: a width of 26.46 mm is saved as 26.
    WriteUserDwordSetting(u"WatermarkXoffset", FX_DWORD(int(v.xOffset)));
    WriteUserDwordSetting(u"WatermarkYoffset", FX_DWORD(int(v.yOffset)));
    WriteUserDwordSetting(u"WatermarkWidth", FX_DWORD(int(v.imageWidth)));
    WriteUserDwordSetting(u"WatermarkHeight", FX_DWORD(int(v.imageHeight)));
    WriteUserDwordSetting(u"WMTextRotation", FX_DWORD(v.textRotation));
    WriteUserDwordSetting(u"WMTextOpacity", FX_DWORD(v.textOpacity));
    WriteUserDwordSetting(u"WMImageRotation", FX_DWORD(v.imageRotation));
    WriteUserDwordSetting(u"WMImageOpacity", FX_DWORD(v.imageOpacity));
    WriteUserDwordSetting(u"WatermarkUnits", FX_DWORD(v.unit));
    WriteUserDwordSetting(u"WatermarkScale", FX_DWORD(int(v.scale)));
}

// Reads the switch from the store at each call and not from the members, which are brought up to
// date only while a document is processed. The PDF/A setting isn't looked at here;
// ReadWatermarkSettings deals with it.
BOOL CFXC_WaterMarkModule::IsEnabled()
{
    IFXC_CoreModule* core = GetCoreModule();
    IFXC_DataExchange* store = core ? core->GetDataExchange(0) : nullptr;
    if (!store)
        return 0;
    int value = 0;
    store->ReadInt(kSection, u"AddWatermark", value, 0);
    return value;
}

// Draws the watermark described by the store on the document. It returns 0 on every path, so the
// result doesn't tell whether anything was drawn.
BOOL CFXC_WaterMarkModule::ProcessDocument(void* document, int, BOOL suppress)
{
    auto* pdf = static_cast<qx::pdfcore::Document*>(document);
    if (suppress || !pdf || pdf->isNull())
        return 0;
    IFXC_CoreModule* core = GetCoreModule();
    CPF_Watermark watermark(*pdf, core);
    // Must come before the test below, since it refreshes m_addWatermark and m_type as well as the
    // settings. A picture watermark is skipped when its file wasn't found; a text watermark needs
    // only the switch.
    ReadWatermarkSettings(core, *this, watermark.Settings());
    if (m_addWatermark && (m_type != 1 || !watermark.Settings().imagePath.isEmpty()))
        watermark.ApplyToDocument();
    return 0;
}

// Registers the dialog template and adds the page to the core's sheet. The template number has to
// match the 2100 that the page's constructor passes to its base.
BOOL CFXC_WaterMarkModule::CreatePages(void*)
{
    IFXC_CoreModule* core = GetCoreModule();
    CFXC_PrintModule* print = GetPrintModule();
    if (!core || !print)
        return 0;
    print->Resources().AddTemplate(2100, &CFXC_WaterMarkPage::BuildTemplate);
    // The page object is made once and used again by later calls, so its committed values outlive
    // a closed dialog. The module owns it; the sheet is given a plain pointer.
    if (!m_page)
        m_page = std::make_unique<CFXC_WaterMarkPage>(print->Instance(), nullptr);
    core->GetPropertySheet()->AddPage(m_page.get());
    return 1;
}

// Makes the module on the first call and returns the same one until Release. The instance passed
// to later calls is ignored, and without a core nothing is made.
IFXC_PluginModule* RegisterWaterMarkModule(HINSTANCE instance)
{
    IFXC_CoreModule* core = GetCoreModule();
    if (!core)
        return nullptr;
    if (!theModule())
        theModule() = new CFXC_WaterMarkModule(instance);
    return theModule();
}

CFXC_WaterMarkModule* WaterMarkModule()
{
    return theModule();
}

// ---- The page ----

CFXC_WaterMarkPage::CFXC_WaterMarkPage(HINSTANCE instance, HWND parent)
    : CFXC_PropertyPageOf(instance, parent, 2100)
{}

CFXC_WaterMarkPage::~CFXC_WaterMarkPage() = default;

// Lays out the dialog's widgets and gives them the control numbers by which the rest of the page
// finds them. Values, combo entries and connections are added later by OnInitDialog, so a number
// changed here has to change in the handlers too.
void CFXC_WaterMarkPage::BuildTemplate(QWidget* dialog)
{
    // Sets the control number and hands the widget back with its own type, so that a widget can be
    // created, numbered and added to a layout in one expression.
    auto id = [](QWidget* w, int controlId) {
        SetDlgCtrlID(w, controlId);
        return w;
    };
    auto* outer = new QVBoxLayout(dialog);
    outer->addWidget(id(new QCheckBox(QStringLiteral("Add watermarks to the document(If \"Support "
                                                     "PDF/A-1b standard\" is checked, this option "
                                                     "will be disabled.) "),
                            dialog),
        2101));
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns);
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 3);

    auto* kind = new QGroupBox(QStringLiteral("Watermark Type"), dialog);
    auto* kindRow = new QHBoxLayout(kind);
    kindRow->addWidget(id(new QRadioButton(QStringLiteral("Image Watermarks"), kind), 2102));
    kindRow->addWidget(id(new QRadioButton(QStringLiteral("Text Watermarks"), kind), 2103));
    left->addWidget(kind);

    auto* content = new QGroupBox(dialog);
    id(content, 2112);
    content->setTitle(QStringLiteral("Text:"));
    auto* grid = new QGridLayout(content);
    grid->addWidget(id(new QLabel(QStringLiteral("Content:"), content), 2113), 0, 0);
    auto* text = new QLineEdit(content);
    text->setAccessibleName(QStringLiteral("Watermark text"));
    // The text edit and the path edit below share the cell at row 0, column 1; ShowKind makes one
    // of them visible at a time. The path spans one column less, which leaves column 4 for the
    // Browse button.
    grid->addWidget(id(text, 2114), 0, 1, 1, 4);
    auto* path = new QLineEdit(content);
    path->setReadOnly(true);
    path->setAccessibleName(QStringLiteral("Picture path"));
    grid->addWidget(id(path, 2115), 0, 1, 1, 3);
    grid->addWidget(id(new QPushButton(QStringLiteral("Browse"), content), 2116), 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Font:"), content), 1, 0);
    auto* face = new QComboBox(content);
    face->setAccessibleName(QStringLiteral("Font"));
    grid->addWidget(id(face, 2107), 1, 1);
    auto* size = new QComboBox(content);
    size->setAccessibleName(QStringLiteral("Font size"));
    grid->addWidget(id(size, 2108), 1, 2);
    auto* color = new QPushButton(QStringLiteral("A"), content);
    color->setToolTip(QStringLiteral("Color"));
    color->setFixedWidth(32);
    grid->addWidget(id(color, 2109), 1, 3);
    grid->addWidget(id(new QPushButton(QStringLiteral("I"), content), 2110), 1, 4);
    grid->addWidget(id(new QPushButton(QStringLiteral("B"), content), 2111), 1, 5);
    left->addWidget(content);

    auto* place = new QGroupBox(QStringLiteral("Appearance"), dialog);
    auto* pg = new QGridLayout(place);
    // Adds a label, an edit, its spin buttons and a unit label in four neighbouring columns, so a
    // second group in the same row starts at column 4. The accessible name is the label without
    // its colon: "Opacity:" gives "Opacity".
    auto numberRow = [&](int row, int column, const QString& label, int edit, int spin,
                         int unitLabel, const QString& unitText) {
        pg->addWidget(new QLabel(label, place), row, column);
        auto* e = new QLineEdit(place);
        e->setAccessibleName(label.chopped(1));
        e->setMaximumWidth(70);
        pg->addWidget(id(e, edit), row, column + 1);
        pg->addWidget(MakeSpinButtons(place, spin, label.chopped(1)), row, column + 2);
        pg->addWidget(id(new QLabel(unitText, place), unitLabel), row, column + 3);
    };
    numberRow(0, 0, QStringLiteral("Opacity:"), 2118, 2119, 2120, QStringLiteral("%"));
    numberRow(0, 4, QStringLiteral("Rotation:"), 2122, 2123, 2124, QStringLiteral("-90 ~90"));
    pg->addWidget(new QLabel(QStringLiteral("Unit:"), place), 1, 0);
    auto* unit = new QComboBox(place);
    unit->setAccessibleName(QStringLiteral("Unit"));
    pg->addWidget(id(unit, 2130), 1, 1, 1, 3);
    // "Inch" is only the first text of these two labels; OnInitDialog and each change of unit
    // replace it with the short name of the chosen unit.
    numberRow(2, 0, QStringLiteral("Left:"), 2131, 2134, 2137, QStringLiteral("Inch"));
    numberRow(2, 4, QStringLiteral("Top:"), 2132, 2135, 2138, QStringLiteral("Inch"));
    numberRow(3, 0, QStringLiteral("Scale:"), 2133, 2136, 2139, QStringLiteral("%"));
    left->addWidget(place);
    left->addStretch();

    auto* previewGroup = new QGroupBox(QStringLiteral("Preview"), dialog);
    previewGroup->setMinimumSize(200, 260);
    auto* pv = new QVBoxLayout(previewGroup);
    auto* preview = new QLabel(previewGroup);
    preview->setAccessibleName(QStringLiteral("Watermark preview"));
    pv->addWidget(id(preview, 2141), 1, Qt::AlignCenter);
    pv->addWidget(id(new QLabel(previewGroup), 2142), 0, Qt::AlignCenter);
    columns->addWidget(previewGroup, 2);
}

// Writes the committed values under the keys that ReadWatermarkSettings reads. Edited values have
// to be committed first, and nothing is written while the store has no file.
void CFXC_WaterMarkPage::WriteStore()
{
    IFXC_CoreModule* core = GetCoreModule();
    IFXC_DataExchange* store = core ? core->GetDataExchange(0) : nullptr;
    if (!store || !store->FileExists())
        return;
    const FXC_WatermarkValues& v = m_committed;
    auto text = [&](const char16_t* key, const QString& value) {
        store->WriteString(kSection, key, value.toStdU16String().c_str());
    };
    store->WriteInt(kSection, u"AddWatermark", v.addWatermark);
    store->WriteInt(kSection, u"WatermarkType", v.imageKind);
    text(u"WatermarkImgPath", v.imagePath);
    text(u"WatermarkText", v.text);
    text(u"WatermarkFontName", v.fontName);
    store->WriteInt(kSection, u"WatermarkFontSize", v.fontSize);
    store->WriteInt(kSection, u"WatermarkFontBold", v.bold);
    store->WriteInt(kSection, u"WatermarkFontItalia", v.italic);
    // Stored as a signed number and turned back into unsigned by the reader, which keeps the
    // colour's bits.
    store->WriteInt(kSection, u"WatermarkColor", int(v.color));
    store->WriteInt(kSection, u"WatermarkXoffset", int(v.xOffset));
    store->WriteInt(kSection, u"WatermarkYoffset", int(v.yOffset));
    store->WriteInt(kSection, u"WatermarkWidth", int(v.imageWidth));
    store->WriteInt(kSection, u"WatermarkHeight", int(v.imageHeight));
    store->WriteInt(kSection, u"TextRotation", v.textRotation);
    store->WriteInt(kSection, u"TextOpacity", v.textOpacity);
    store->WriteInt(kSection, u"ImageRotation", v.imageRotation);
    store->WriteInt(kSection, u"ImageOpacity", v.imageOpacity);
    store->WriteInt(kSection, u"WatermarkUnits", v.unit);
    store->WriteInt(kSection, u"WatermarkScale", int(v.scale));
}

// Fills the controls from a fresh copy of the committed values, so edits left from an earlier
// opening that were never applied are gone.
BOOL CFXC_WaterMarkPage::OnInitDialog()
{
    CFXC_PropertyPage::OnInitDialog();
    // Stays set while the controls are filled, so that OnSelChange and OnEditChange ignore the
    // changes made here and don't write half-loaded values into m_edited.
    m_updating = true;
    m_edited = m_committed;
    IFXC_CoreModule* core = GetCoreModule();
    for (int hidden : {2110, 2111})
        if (QWidget* w = GetControl(hidden))
            w->hide();
    m_paper = CurrentPaper(core);
    // Only the edited copy is switched off; the committed value stays as it was until OnApply.
    if (GeneralPageForbidsStamps(core)) {
        m_edited.addWatermark = 0;
        if (QWidget* w = GetControl(2101))
            w->setEnabled(false);
    }
    if (auto* face = qobject_cast<QComboBox*>(GetControl(2107))) {
        face->clear();
        if (core)
            for (const FXC_FontFacePair& pair : core->GetFontFaceList())
                face->addItem(pair.first);
        // A font that isn't in the list is replaced by the first one, and the name is read back
        // from the combo so that m_edited agrees with what is shown. With an empty list the name
        // becomes empty, and the preview then shows no text watermark.
        int index = face->findText(m_edited.fontName);
        if (index < 0)
            index = 0;
        face->setCurrentIndex(index);
        m_edited.fontName = face->currentText();
    }
    if (auto* size = qobject_cast<QComboBox*>(GetControl(2108))) {
        size->clear();
        for (int s : kFontSizes)
            size->addItem(QString::number(s));
        int index = size->findText(QString::number(m_edited.fontSize));
        if (index < 0)
            index = 0;
        size->setCurrentIndex(index);
        m_edited.fontSize = size->currentText().toInt();
    }
    if (auto* unit = qobject_cast<QComboBox*>(GetControl(2130))) {
        unit->clear();
        for (int u = 0; u < 3; ++u)
            unit->addItem(UnitName(u));
        unit->setCurrentIndex(std::clamp(m_edited.unit, 0, 2));
    }
    for (int label : {2137, 2138})
        SetControlText(label, UnitShortName(m_edited.unit));
    auto limit = [&](int edit, int length) {
        if (auto* e = qobject_cast<QLineEdit*>(GetControl(edit)))
            e->setMaxLength(length);
    };
    for (int e : {2131, 2132, 2133})
        limit(e, 10);
    // Three characters are enough for "100" and also for "-90", the longest values that these two
    // edits accept.
    limit(2118, 3);
    limit(2122, 3);
    limit(2114, 256);
    limit(2115, 256);
    // ShowOffsets reads the offsets of the kind in use and overwrites xOffset and yOffset with
    // them, so those fields have to be filled from the shared pair before it is called.
    if (m_edited.imageKind == 1) {
        m_edited.imageX = m_edited.xOffset;
        m_edited.imageY = m_edited.yOffset;
    } else {
        m_edited.textX = m_edited.xOffset;
        m_edited.textY = m_edited.yOffset;
    }
    ShowOffsets();
    SetControlText(2133, QString::asprintf("%.2f", m_edited.scale));
    SetChecked(2101, m_edited.addWatermark);
    SetChecked(2102, m_edited.imageKind == 1);
    SetChecked(2103, m_edited.imageKind != 1);
    const bool image = m_edited.imageKind == 1;
    SetControlText(2118, QString::number(image ? m_edited.imageOpacity : m_edited.textOpacity));
    SetControlText(2122, QString::number(image ? m_edited.imageRotation : m_edited.textRotation));
    SetControlText(2114, m_edited.text);
    SetControlText(2115, m_edited.imagePath);
    ShowKind();
    EnableControls();
    ShowPaperSize();
    ConnectSpinButtons(GetControl(2119), [this](int d) { Step(2119, d); });
    ConnectSpinButtons(GetControl(2123), [this](int d) { Step(2123, d); });
    ConnectSpinButtons(GetControl(2134), [this](int d) { Step(2134, d); });
    ConnectSpinButtons(GetControl(2135), [this](int d) { Step(2135, d); });
    ConnectSpinButtons(GetControl(2136), [this](int d) { Step(2136, d); });
    if (auto* swatch = GetControl(2109))
        swatch->setStyleSheet(
            QStringLiteral("background-color: %1")
                .arg(QColor(int(m_edited.color & 0xFF), int((m_edited.color >> 8) & 0xFF),
                    int((m_edited.color >> 16) & 0xFF))
                         .name()));
    // The preview is built only after both flags have changed, because RebuildPreview returns at
    // once while m_initialised is false.
    m_updating = false;
    m_initialised = true;
    RebuildPreview();
    return 1;
}

// Shows the offsets of the current kind, divided by the unit's factor, and copies them unrounded
// to xOffset and yOffset. Those two are the ones that get previewed and stored, so this must run
// after a change of kind. Callers set m_updating around it, or the rounded text would come back as
// an edit.
void CFXC_WaterMarkPage::ShowOffsets()
{
    const double factor = UnitFactor(m_edited.unit);
    const bool image = m_edited.imageKind == 1;
    SetControlText(
        2131, QString::asprintf("%.2f", (image ? m_edited.imageX : m_edited.textX) / factor));
    SetControlText(
        2132, QString::asprintf("%.2f", (image ? m_edited.imageY : m_edited.textY) / factor));
    m_edited.xOffset = image ? m_edited.imageX : m_edited.textX;
    m_edited.yOffset = image ? m_edited.imageY : m_edited.textY;
}

// Orientation 2 swaps width and height, so the label shows the sheet as it is turned. OnEditChange
// does the same swap for its limits, and the two have to agree.
void CFXC_WaterMarkPage::ShowPaperSize()
{
    int w = m_paper.width;
    int h = m_paper.height;
    if (m_paper.orientation == 2)
        std::swap(w, h);
    SetControlText(2142,
        QString::asprintf(
            "%.2f * %.2f", PaperInUnit(w, m_edited.unit), PaperInUnit(h, m_edited.unit)) +
            QLatin1Char(' ') + UnitShortName(m_edited.unit));
}

void CFXC_WaterMarkPage::ShowKind()
{
    const bool image = m_edited.imageKind == 1;
    if (QWidget* w = GetControl(2114))
        w->setVisible(!image);
    if (QWidget* w = GetControl(2115))
        w->setVisible(image);
    if (QWidget* w = GetControl(2116))
        w->setVisible(image);
    SetControlText(2113, image ? resourceString(2235, "Path:") : resourceString(2232, "Content:"));
    if (auto* group = qobject_cast<QGroupBox*>(GetControl(2112)))
        group->setTitle(image ? resourceString(2234, "Image:") : resourceString(2233, "Text:"));
}

// Works from m_edited and not from the controls, so addWatermark and imageKind must be up to date
// before the call. Font, size, colour and text need a text watermark; the scale and its spin
// buttons need a picture.
void CFXC_WaterMarkPage::EnableControls()
{
    const bool on = m_edited.addWatermark != 0;
    const bool image = m_edited.imageKind == 1;
    for (int c : {2102, 2103, 2118, 2119, 2122, 2123, 2130, 2131, 2132, 2134, 2135, 2116})
        if (QWidget* w = GetControl(c))
            w->setEnabled(on);
    for (int c : {2107, 2108, 2109, 2110, 2111, 2114})
        if (QWidget* w = GetControl(c))
            w->setEnabled(on && !image);
    for (int c : {2133, 2136})
        if (QWidget* w = GetControl(c))
            w->setEnabled(on && image);
}

// Opacity, rotation and offsets share one set of edits but are kept for each kind. The shown
// values are saved to the kind being left, then those of the new kind are shown.
void CFXC_WaterMarkPage::SwitchKind(int imageKind)
{
    // A click on the radio button already chosen must stop here; otherwise the shown values would
    // be saved to the wrong kind.
    if (m_edited.imageKind == imageKind)
        return;
    const double factor = UnitFactor(m_edited.unit);
    auto* opacity = qobject_cast<QLineEdit*>(GetControl(2118));
    auto* rotation = qobject_cast<QLineEdit*>(GetControl(2122));
    const int shownOpacity = opacity ? opacity->text().toInt() : 100;
    const int shownRotation = rotation ? rotation->text().toInt() : 0;
    const double shownX = ControlText(2131).toDouble() * factor;
    const double shownY = ControlText(2132).toDouble() * factor;
    m_updating = true;
    // When switching to pictures, the edits still show the text watermark's values, so those are
    // the fields to fill, and the other way round.
    if (imageKind == 1) {
        m_edited.textOpacity = shownOpacity;
        m_edited.textRotation = shownRotation;
        m_edited.textX = shownX;
        m_edited.textY = shownY;
    } else {
        m_edited.imageOpacity = shownOpacity;
        m_edited.imageRotation = shownRotation;
        m_edited.imageX = shownX;
        m_edited.imageY = shownY;
    }
    // Has to change before ShowOffsets, ShowKind and EnableControls, which all read the kind from
    // m_edited.
    m_edited.imageKind = imageKind;
    const bool image = imageKind == 1;
    SetControlText(2118, QString::number(image ? m_edited.imageOpacity : m_edited.textOpacity));
    SetControlText(2122, QString::number(image ? m_edited.imageRotation : m_edited.textRotation));
    ShowOffsets();
    ShowKind();
    EnableControls();
    m_updating = false;
}

// Checks a picture and takes it into the edited values. Each refusal returns 0 before m_edited is
// touched, so the previous picture stays. A path that isn't a file is refused without a message.
BOOL CFXC_WaterMarkPage::TakePicture(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return 0;
    if (info.size() > kMaxWatermarkPictureBytes) {
        qx::platform::messageBox(resourceString(2236, "The file size should be less than 2M."),
            resourceString(2200, "BrevikPDF Creator"));
        return 0;
    }
    // The whole picture is decoded, not just its header, so a file with a fitting extension but
    // unreadable content is refused here.
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        qx::platform::messageBox(resourceString(2237, "The format of selected file is invalid."),
            resourceString(2200, "BrevikPDF Creator"));
        return 0;
    }
    m_edited.pixelWidth = image.width();
    m_edited.pixelHeight = image.height();
    // Pixels are counted at 96 per inch and turned into millimetres, then scaled by the
    // percentage: 960 pixels give 254 mm at 100 and 127 mm at 50.
    m_edited.imageWidth = m_edited.pixelWidth * 25.4 / 96 * m_edited.scale / 100;
    m_edited.imageHeight = m_edited.pixelHeight * 25.4 / 96 * m_edited.scale / 100;
    m_edited.imagePath = cut260(path);
    m_updating = true;
    SetControlText(2115, m_edited.imagePath);
    m_updating = false;
    RebuildPreview();
    return 1;
}

BOOL CFXC_WaterMarkPage::OnClicked(HWND, int id)
{
    switch (id) {
    case 2101:
        m_edited.addWatermark = IsChecked(2101);
        EnableControls();
        break;
    case 2102:
        SwitchKind(1);
        break;
    case 2103:
        SwitchKind(0);
        break;
    case 2109: {
        qx::platform::ColorDialogRequest request;
        request.initial = QColor(int(m_edited.color & 0xFF), int((m_edited.color >> 8) & 0xFF),
            int((m_edited.color >> 16) & 0xFF));
        const qx::platform::ColorDialogResult chosen = qx::platform::colorDialog(request, m_hWnd);
        // A cancelled dialog leaves the colour alone and counts as handled; no new preview is
        // needed.
        if (!chosen.accepted)
            return 1;
        const QColor c = chosen.color;
        // Red goes into the lowest byte, then green, then blue: red 255, green 128 and blue 0 give
        // 255 + 128 * 256 = 33023. The readers of the colour take it apart in the same order.
        m_edited.color = std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
            (std::uint32_t(c.blue()) << 16);
        if (QWidget* swatch = GetControl(2109))
            swatch->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
        break;
    }
    case 2110:
        m_edited.italic = !m_edited.italic;
        break;
    case 2111:
        m_edited.bold = !m_edited.bold;
        break;
    case 2116: {
        char16_t out[520] = {};
        if (!ChooseFile(true, QStringLiteral("jpg(*.jpg)|*.jpg|bmp(*.bmp)|*.bmp||"), out, {}, {}))
            return 1;
        // TakePicture rebuilds the preview itself when it accepts the file, so this case returns
        // without reaching the common rebuild below.
        TakePicture(QString::fromUtf16(out));
        return 1;
    }
    default:
        return 0;
    }
    RebuildPreview();
    return 1;
}

BOOL CFXC_WaterMarkPage::OnSelChange(HWND control, int id)
{
    if (m_updating)
        return 0;
    auto* combo = qobject_cast<QComboBox*>(control);
    if (!combo)
        return 0;
    switch (id) {
    case 2107:
        m_edited.fontName = combo->currentText();
        break;
    case 2108:
        m_edited.fontSize = combo->currentText().toInt();
        break;
    case 2130:
        // Only the way values are shown changes. The offsets stay in tenths of a millimetre, and
        // m_updating keeps the rewritten, rounded texts from being read back into them.
        m_edited.unit = std::clamp(combo->currentIndex(), 0, 2);
        m_updating = true;
        for (int label : {2137, 2138})
            SetControlText(label, UnitShortName(m_edited.unit));
        ShowOffsets();
        ShowPaperSize();
        m_updating = false;
        break;
    default:
        return 0;
    }
    RebuildPreview();
    return 1;
}

// Takes a typed value into m_edited after filtering and range checks, then redraws the preview.
BOOL CFXC_WaterMarkPage::OnEditChange(HWND control, int id)
{
    if (m_updating)
        return 0;
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (!edit)
        return 0;
    // The filters and checks get the edit itself and may rewrite its text, which would call this
    // method again. Each way out below, the default case included, has to clear the flag, or later
    // edits would be ignored.
    m_updating = true;
    const bool image = m_edited.imageKind == 1;
    const double factor = UnitFactor(m_edited.unit);
    int w = m_paper.width;
    int h = m_paper.height;
    if (m_paper.orientation == 2)
        std::swap(w, h);
    switch (id) {
    case 2118: {
        ApplyNumberFilter(edit, false);
        const int value = CheckIntEdit(edit, 0, 100, 100);
        (image ? m_edited.imageOpacity : m_edited.textOpacity) = value;
        break;
    }
    case 2122: {
        ApplyNumberFilter(edit, false);
        const int value = CheckIntEdit(edit, -90, 90, 0);
        (image ? m_edited.imageRotation : m_edited.textRotation) = value;
        break;
    }
    case 2131:
    case 2132: {
        ApplyNumberFilter(edit, true);
        // The left offset is limited by the paper's width and the top offset by its height, both
        // in the unit shown, because the check works on the typed number before it is multiplied
        // into tenths of a millimetre.
        const double limit = PaperInUnit(id == 2131 ? w : h, m_edited.unit);
        const double offset = CheckLengthEdit(edit, limit) * factor;
        // The offset goes to two places: the kind's own field, which SwitchKind and ShowOffsets
        // use, and the shared one, which is previewed and stored.
        if (id == 2131)
            (image ? m_edited.imageX : m_edited.textX) = m_edited.xOffset = offset;
        else
            (image ? m_edited.imageY : m_edited.textY) = m_edited.yOffset = offset;
        break;
    }
    case 2133: {
        ApplyNumberFilter(edit, true);
        // The size always follows from the pixel count and not from the previous size, so repeated
        // changes don't add up: 480 pixels at 50 give 63.5 mm, and at 100 again 127 mm.
        m_edited.scale = CheckLengthEdit(edit, 6400);
        m_edited.imageWidth = m_edited.pixelWidth * 25.4 / 96 * m_edited.scale / 100;
        m_edited.imageHeight = m_edited.pixelHeight * 25.4 / 96 * m_edited.scale / 100;
        break;
    }
    case 2114:
        m_edited.text = cut260(edit->text());
        break;
    case 2115:
        m_edited.imagePath = cut260(edit->text());
        break;
    default:
        m_updating = false;
        return 0;
    }
    m_updating = false;
    RebuildPreview();
    return 1;
}

// Adds the step to the number shown in the edit beside the spin buttons. m_updating isn't set
// here, so an edit change that follows from the new text is handled like typing.
void CFXC_WaterMarkPage::Step(int id, int delta)
{
    auto step = [&](int edit, const QString& text) {
        if (auto* e = qobject_cast<QLineEdit*>(GetControl(edit)))
            e->setText(text);
    };
    switch (id) {
    case 2119:
        step(2118, QString::asprintf("%d", std::clamp(ControlText(2118).toInt() + delta, 0, 100)));
        break;
    case 2123:
        step(2122, QString::asprintf("%d", std::clamp(ControlText(2122).toInt() + delta, -90, 90)));
        break;
    case 2134:
    case 2135: {
        const int edit = id == 2134 ? 2131 : 2132;
        // The step counts in the unit shown, so 1.25 becomes 2.25. Only the lower end is held
        // here, 0.40 less 1 giving 0.00; the paper's limit is applied in OnEditChange.
        step(edit, QString::asprintf("%.2f", std::max(0.0, ControlText(edit).toDouble() + delta)));
        break;
    }
    case 2136:
        // The scale is written without decimals, so a step from 37.25 gives 38.
        step(2133, QString::asprintf("%.f", std::max(0.0, ControlText(2133).toDouble() + delta)));
        break;
    default:
        break;
    }
}

// Turns the edited values into watermark settings for the preview, as ReadWatermarkSettings does
// for a job from the store. False means that there is nothing to draw: the watermark is off, or it
// lacks a picture path, a font or a text. The settings may then be partly filled and must not be
// used.
bool CFXC_WaterMarkPage::PreviewSettings(CPF_WatermarkSettings& s) const
{
    const FXC_WatermarkValues& v = m_edited;
    if (!v.addWatermark)
        return false;
    s.scale = float(v.scale / 100);
    s.onTop = 1;
    s.onScreen = s.onPrint = s.fixedPrint = 1;
    s.alignment = {1, 0, 0, 0, 2};
    s.pageRange = {-1, -1, 1, 1};
    // Tenths of a millimetre to points in floating point: 254 gives 72, and the same distance from
    // the top gives -72.
    s.x = float(v.xOffset * 72 / 254);
    s.y = float(-(v.yOffset * 72 / 254));
    if (v.imageKind == 1) {
        if (v.imagePath.isEmpty())
            return false;
        s.opacity = float(v.imageOpacity) / 100.0f;
        s.rotation = float(v.imageRotation);
        s.imagePath = v.imagePath;
        s.width = float(v.imageWidth / 25.4 * 72);
        s.height = float(v.imageHeight / 25.4 * 72);
        s.text.clear();
        return true;
    }
    if (v.fontName.isEmpty() || v.text.isEmpty())
        return false;
    s.opacity = float(v.textOpacity) / 100.0f;
    s.rotation = float(v.textRotation);
    s.color = v.color;
    s.fontSize = float(v.fontSize);
    s.fontName = v.fontName.toUtf8();
    s.text = v.text.toUtf8();
    return true;
}

// Starts from a new sample document each time, since the watermark is drawn into the document and
// earlier ones would otherwise pile up. With nothing to draw, the plain sample is shown.
void CFXC_WaterMarkPage::RebuildPreview()
{
    if (!m_initialised || !m_hWnd)
        return;
    m_preview = MakePreviewDocument(m_paper);
    CPF_WatermarkSettings settings;
    if (!m_preview.isNull() && PreviewSettings(settings)) {
        CPF_Watermark watermark(m_preview, GetCoreModule());
        watermark.Settings() = settings;
        watermark.ApplyToDocument();
    }
    ShowPreview(qobject_cast<QLabel*>(GetControl(2141)), m_paper, m_preview);
}

// Takes the page's content over, commits it and writes it to the store. It returns 0 when the
// core, the sheet or the printer info is missing; with noOutputDevMode set it reports success but
// keeps nothing.
BOOL CFXC_WaterMarkPage::OnApply(int, NMHDR*)
{
    IFXC_CoreModule* core = GetCoreModule();
    FXC_PrinterInfo* info = core ? core->GetPrinterInfo() : nullptr;
    if (!core || !core->GetPropertySheet() || !info)
        return 0;
    if (info->noOutputDevMode)
        return 1;
    m_edited.addWatermark = IsChecked(2101);
    if (m_edited.addWatermark) {
        // Only the content of the chosen kind is kept and the other one is emptied. With the
        // watermark off, neither is touched.
        if (m_edited.imageKind != 1) {
            m_edited.text = cut260(ControlText(2114));
            m_edited.imagePath.clear();
        } else {
            m_edited.imagePath = cut260(ControlText(2115));
            // The file can vanish between choosing and applying; the watermark is then switched
            // off rather than stored with a dead path.
            if (!QFileInfo(m_edited.imagePath).isFile())
                m_edited.addWatermark = 0;
            else
                m_edited.text.clear();
        }
    }
    // WriteStore takes its values from the committed copy, so the commit has to come first.
    Commit();
    WriteStore();
    return 1;
}

// Clearing the flag first keeps RebuildPreview from working on a page that is going away; the next
// OnInitDialog sets it again. The sample document is let go, while the committed values stay.
void CFXC_WaterMarkPage::OnDestroy()
{
    m_initialised = false;
    m_preview = {};
    CFXC_PropertyPageOf::OnDestroy();
}

// Reacts to messages about changes on other pages that affect the watermark, and leaves the rest
// to the base class.
BOOL CFXC_WaterMarkPage::WindowProc(
    HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result)
{
    IFXC_CoreModule* core = GetCoreModule();
    if (msg == WM_PAGE_PDFA || msg == WM_PAGE_PDFVERSION) {
        const bool forbidden = GeneralPageForbidsStamps(core);
        if (QWidget* box = GetControl(2101))
            box->setEnabled(!forbidden);
        // When stamps are allowed, the box takes its state from the per-user setting and not from
        // the last edit; when they are forbidden, it is unchecked. m_edited is then read from the
        // box so that EnableControls and the preview follow.
        SetChecked(2101, forbidden ? 0 : BOOL(ReadUserDwordSetting(u"AddWatermark", 0) ? 1 : 0));
        m_edited.addWatermark = IsChecked(2101);
        EnableControls();
        RebuildPreview();
        result = 0;
        return 1;
    }
    if (msg == WM_PAGE_PAPERSIZE) {
        // The new paper has to be fetched before the size label and the preview are redrawn, since
        // both read m_paper. Offsets already entered are left as they are.
        m_paper = CurrentPaper(core);
        ShowPaperSize();
        RebuildPreview();
        result = 0;
        return 1;
    }
    return CFXC_PropertyPageOf::WindowProc(window, msg, w, l, result);
}

}  // namespace qx::fxc

/*
 * Lets the user set up header and footer texts on a property page and stamps them on a finished
 * document. Values pass through three places: the user settings, the page's committed and edited
 * copies, and section HeadAndFoot of the core's document store. LoadDefaults fills the committed
 * copy and the store, and the dialog works on the edited copy until OnApply commits it and writes
 * the store again. ProcessDocument takes its settings from the store, not from the page.
 * CreatePages has to run before LoadDefaults or SaveDefaults, which do nothing without a page. The
 * preview uses the same stamping function as the real output.
 */
#include "fxc_printcore/fxc_headfoot_plugin.h"

#include "fxc_printcore/fxc_data_exchange.h"
#include "fxc_printcore/fxc_profile.h"

#include "platform/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qx::fxc {

namespace {

const char16_t kHeadFootSection[] = u"HeadAndFoot";
// The order matches the texts array: 0 to 2 are the header columns and 3 to 5 the footer columns.
// The dialog code relies on this when it adds a base of 0 or 3 to a column index.
const char16_t* const kHeadFootTextKeys[6] = {
    u"HeadLeft", u"HeadCenter", u"HeadRight", u"FootLeft", u"FootCenter", u"FootRight"};
// A font size outside this list can't be shown in the combo box; OnInitDialog then falls back to
// the first entry, so 13 becomes 8.
const int kHeadFootSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
const int kColumnEdits[3] = {2016, 2017, 2018};
const int kMarginEdits[4] = {2028, 2029, 2030, 2031};  // left, right, top, bottom

// Returns a reference to the function's static pointer, so callers can assign through it to
// register or clear the module.
CFXC_HeadFootModule*& theHeadFootModule()
{
    static CFXC_HeadFootModule* module = nullptr;
    return module;
}

QString headFootUserString(const char16_t* name)
{
    // Room for 259 UTF-16 units and the terminator, which is why the dialog cuts its texts with
    // left(259). The zero fill keeps the buffer terminated for fromUtf16 if nothing is written to
    // it.
    char16_t buffer[260] = {};
    ReadUserMultiStringSetting(name, buffer, 260, u"");
    return QString::fromUtf16(buffer);
}

// The index follows kMarginEdits, so edit 2028 + index belongs to margin index. An index other
// than 0, 1 or 2 gives the bottom margin.
double& marginOf(FXC_HeadFootValues& v, int index)
{
    return index == 0 ? v.left : index == 1 ? v.right : index == 2 ? v.top : v.bottom;
}

// Red sits in the low byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33. The colour case
// of OnClicked packs the bytes in the same order.
QColor colorOf(std::uint32_t colorRef)
{
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

}  // namespace

// ---- The module ----

CFXC_HeadFootModule::CFXC_HeadFootModule(HINSTANCE param)
    : m_param(param)
{}

CFXC_HeadFootModule::~CFXC_HeadFootModule() = default;

// Deletes the object itself, so it has to live on the heap and must not be used after this call.
// The registered pointer is cleared first, which lets RegisterHeadFootModule create a new module
// later.
void CFXC_HeadFootModule::Release()
{
    m_page.reset();
    if (theHeadFootModule() == this)
        theHeadFootModule() = nullptr;
    delete this;
}

// Overwrites the page's committed values, not the edited ones, so an open dialog shows them only
// after its next OnInitDialog.
void CFXC_HeadFootModule::LoadDefaults()
{
    if (!m_page)
        return;
    FXC_HeadFootValues& v = m_page->Committed();
    v.addHeadFoot = int(ReadUserDwordSetting(u"AddHeadfoot", 0));
    v.setHead = int(ReadUserDwordSetting(u"SetHead", 1));
    v.left = double(int(ReadUserDwordSetting(u"HeadfootLeft", 10)));
    v.right = double(int(ReadUserDwordSetting(u"HeadfootRight", 10)));
    v.top = double(int(ReadUserDwordSetting(u"HeadfootTop", 10)));
    v.bottom = double(int(ReadUserDwordSetting(u"HeadfootBottom", 10)));
    // The three units are 0 to 2, as in the unit combo box. A stored 7 becomes 2, and a value that
    // turns negative in the cast becomes 0.
    v.unit = std::clamp(int(ReadUserDwordSetting(u"HeadfootUnits", 0)), 0, 2);
    v.italic = int(ReadUserDwordSetting(u"HeadfootItalic", 0));
    v.bold = int(ReadUserDwordSetting(u"HeadfootBold", 0));
    v.fontSize = int(ReadUserDwordSetting(u"HeadfootFontsize", 10));
    v.color = ReadUserDwordSetting(u"HeadfootColor", 0);
    v.fontName = headFootUserString(u"HeadfootFontname");
    for (int i = 0; i < 6; ++i)
        v.texts[i] = headFootUserString(kHeadFootTextKeys[i]);
    // Passes the values on to the document store, where ProcessDocument looks for them even if the
    // user never opens the page.
    m_page->WriteStore();
}

void CFXC_HeadFootModule::SaveDefaults()
{
    IFXC_CoreModule* core = GetCoreModule();
    FXC_PrinterInfo* info = core ? core->GetPrinterInfo() : nullptr;
    // Committed values become the user's defaults only if the printer information asks for it
    // through saveAsDefault.
    if (!m_page || !info || !info->saveAsDefault)
        return;
    const FXC_HeadFootValues& v = m_page->Committed();
    WriteUserDwordSetting(u"AddHeadfoot", FX_DWORD(v.addHeadFoot));
    WriteUserDwordSetting(u"SetHead", FX_DWORD(v.setHead));
    // Margins are saved as whole numbers and the cast drops the fraction, so 12.7 is stored as 12.
    // WriteStore does the same.
    WriteUserDwordSetting(u"HeadfootLeft", FX_DWORD(int(v.left)));
    WriteUserDwordSetting(u"HeadfootRight", FX_DWORD(int(v.right)));
    WriteUserDwordSetting(u"HeadfootTop", FX_DWORD(int(v.top)));
    WriteUserDwordSetting(u"HeadfootBottom", FX_DWORD(int(v.bottom)));
    WriteUserDwordSetting(u"HeadfootUnits", FX_DWORD(v.unit));
    WriteUserDwordSetting(u"HeadfootItalic", FX_DWORD(v.italic));
    WriteUserDwordSetting(u"HeadfootBold", FX_DWORD(v.bold));
    WriteUserDwordSetting(u"HeadfootFontsize", FX_DWORD(v.fontSize));
    WriteUserDwordSetting(u"HeadfootColor", v.color);
    WriteUserMultiStringSetting(u"HeadfootFontname", v.fontName.toStdU16String().c_str());
    for (int i = 0; i < 6; ++i)
        WriteUserMultiStringSetting(kHeadFootTextKeys[i], v.texts[i].toStdU16String().c_str());
}

// Returns the stored number itself, not a normalised 1, so callers should test for nonzero.
// Without a core or a store the answer is 0.
BOOL CFXC_HeadFootModule::IsEnabled()
{
    IFXC_CoreModule* core = GetCoreModule();
    IFXC_DataExchange* store = core ? core->GetDataExchange(0) : nullptr;
    if (!store)
        return 0;
    // Both the start value and the default passed to ReadInt are 10, so a missing key counts as
    // enabled.
    int value = 10;
    store->ReadInt(kHeadFootSection, u"AddHeadfoot", value, 10);
    return value;
}

// Returns 0 on every path, whether or not anything was stamped, so the result can't be used to
// tell if the document changed.
BOOL CFXC_HeadFootModule::ProcessDocument(void* document, int, BOOL suppress)
{
    auto* pdf = static_cast<qx::pdfcore::Document*>(document);
    if (suppress || !pdf || pdf->isNull())
        return 0;
    IFXC_CoreModule* core = GetCoreModule();
    CPF_HeadFootSettings settings;
    // Both tests are needed: the read fails without a core, printer information or store, and a
    // successful read may still find the switch off. No page number is passed, so each page's
    // macros use its own number.
    if (ReadHeadFootSettings(core, settings) && settings.enabled)
        StampHeadersAndFooters(*pdf, settings, core);
    return 0;
}

BOOL CFXC_HeadFootModule::CreatePages(void*)
{
    IFXC_CoreModule* core = GetCoreModule();
    CFXC_PrintModule* print = GetPrintModule();
    if (!core || !print)
        return 0;
    // Registers the builder under 2000, the same template number that the page's constructor hands
    // to its base class.
    print->Resources().AddTemplate(2000, &CFXC_HeadFootPage::BuildTemplate);
    // The page is built once and reused by later calls, so its committed values survive between
    // property sheets. The module owns it; the sheet gets a plain pointer, so the page must
    // outlive the sheet's use of it.
    if (!m_page)
        m_page = std::make_unique<CFXC_HeadFootPage>(print->Instance(), nullptr);
    core->GetPropertySheet()->AddPage(m_page.get());
    return 1;
}

// Repeated calls return the module that already exists and ignore the new instance handle. Without
// a core nothing is created and the result is null.
IFXC_PluginModule* RegisterHeadFootModule(HINSTANCE instance)
{
    if (!GetCoreModule())
        return nullptr;
    if (!theHeadFootModule())
        theHeadFootModule() = new CFXC_HeadFootModule(instance);
    return theHeadFootModule();
}

// Null before RegisterHeadFootModule has succeeded and again after Release.
CFXC_HeadFootModule* HeadFootModule()
{
    return theHeadFootModule();
}

// ---- The page ----

CFXC_HeadFootPage::CFXC_HeadFootPage(HINSTANCE instance, HWND parent)
    : CFXC_PropertyPageOf(instance, parent, 2000)
{}

CFXC_HeadFootPage::~CFXC_HeadFootPage() = default;

// Creates the widgets and gives them their control numbers; lists, texts and values are filled in
// by OnInitDialog. The other methods find widgets by these numbers, so a number changed here must
// change there too.
void CFXC_HeadFootPage::BuildTemplate(QWidget* dialog)
{
    // Returns the widget it numbers, so the call can sit inside an addWidget call.
    auto id = [](QWidget* w, int controlId) {
        SetDlgCtrlID(w, controlId);
        return w;
    };
    auto* outer = new QVBoxLayout(dialog);
    outer->addWidget(id(new QCheckBox(QStringLiteral("Add Headers and Footers to the document (If "
                                                     "\"Support PDF/A-1b standard\" is checked, "
                                                     "this option will be disabled.) "),
                            dialog),
        2001));
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns);
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 3);

    auto* font = new QGroupBox(QStringLiteral("Font"), dialog);
    auto* fontRow = new QHBoxLayout(font);
    fontRow->addWidget(new QLabel(QStringLiteral("Font:"), font));
    auto* face = new QComboBox(font);
    face->setAccessibleName(QStringLiteral("Font"));
    fontRow->addWidget(id(face, 2004), 1);
    fontRow->addWidget(new QLabel(QStringLiteral("Size:"), font));
    auto* size = new QComboBox(font);
    size->setAccessibleName(QStringLiteral("Font size"));
    fontRow->addWidget(id(size, 2006));
    auto* color = new QPushButton(QStringLiteral("A"), font);
    color->setToolTip(QStringLiteral("Color"));
    color->setFixedWidth(32);
    fontRow->addWidget(id(color, 2007));
    fontRow->addWidget(id(new QPushButton(QStringLiteral("I"), font), 2008));
    fontRow->addWidget(id(new QPushButton(QStringLiteral("B"), font), 2009));
    left->addWidget(font);

    auto* texts = new QGroupBox(QStringLiteral("Text"), dialog);
    auto* tg = new QGridLayout(texts);
    tg->addWidget(id(new QRadioButton(QStringLiteral("Edit headers"), texts), 2011), 0, 0);
    tg->addWidget(id(new QRadioButton(QStringLiteral("Edit footers"), texts), 2012), 0, 1);
    const char* titles[3] = {"Left Column", "Center Column", "Right Column"};
    for (int i = 0; i < 3; ++i) {
        tg->addWidget(new QLabel(QString::fromLatin1(titles[i]), texts), 1, i);
        auto* edit = new QLineEdit(texts);
        edit->setAccessibleName(QString::fromLatin1(titles[i]) + QStringLiteral(" text"));
        tg->addWidget(id(edit, kColumnEdits[i]), 2, i);
    }
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(
            i == 0 ? QStringLiteral("Insert Date") : QStringLiteral("Insert Page Num"), texts);
        // The column edit keeps the focus and its selection while a macro goes in.
        button->setFocusPolicy(Qt::NoFocus);
        // Gives 2019 to the date button and 2020 to the page number button, the two macro cases in
        // OnClicked.
        tg->addWidget(id(button, 2019 + i), 3, i);
    }
    left->addWidget(texts);

    auto* margins = new QGroupBox(QStringLiteral("Margins"), dialog);
    auto* mg = new QGridLayout(margins);
    mg->addWidget(new QLabel(QStringLiteral("Unit:"), margins), 0, 0);
    auto* unit = new QComboBox(margins);
    unit->setAccessibleName(QStringLiteral("Unit"));
    mg->addWidget(id(unit, 2027), 0, 1, 1, 3);
    const char* names[4] = {"Left:", "Right:", "Top:", "Bottom:"};
    for (int i = 0; i < 4; ++i) {
        // Two margins share a row and each takes four grid columns: label, edit, spin buttons and
        // unit name. Bottom, with i = 3, lands in row 2 with its label in column 4.
        const int row = 1 + i / 2;
        const int column = (i % 2) * 4;
        const QString label = QString::fromLatin1(names[i]);
        mg->addWidget(new QLabel(label, margins), row, column);
        auto* edit = new QLineEdit(margins);
        // Drops the colon of the label, so "Left:" gives the accessible name "Left margin".
        edit->setAccessibleName(label.chopped(1) + QStringLiteral(" margin"));
        edit->setMaximumWidth(70);
        mg->addWidget(id(edit, kMarginEdits[i]), row, column + 1);
        mg->addWidget(
            MakeSpinButtons(margins, 2032 + i, label.chopped(1) + QStringLiteral(" margin")), row,
            column + 2);
        // The text is a placeholder: ShowMargins replaces it with the short name of the current
        // unit.
        mg->addWidget(id(new QLabel(QStringLiteral("Inch"), margins), 2036 + i), row, column + 3);
    }
    left->addWidget(margins);
    left->addStretch();

    auto* previewGroup = new QGroupBox(QStringLiteral("Preview"), dialog);
    previewGroup->setMinimumSize(200, 260);
    auto* pv = new QVBoxLayout(previewGroup);
    auto* preview = new QLabel(previewGroup);
    preview->setAccessibleName(QStringLiteral("Headers and footers preview"));
    pv->addWidget(id(preview, 2041), 1, Qt::AlignCenter);
    pv->addWidget(id(new QLabel(previewGroup), 2042), 0, Qt::AlignCenter);
    columns->addWidget(previewGroup, 2);
}

// Writes the committed values, so edits that have not been committed stay out of the store.
// Without a store, or if its file does not exist, it returns silently.
void CFXC_HeadFootPage::WriteStore()
{
    IFXC_CoreModule* core = GetCoreModule();
    IFXC_DataExchange* store = core ? core->GetDataExchange(0) : nullptr;
    if (!store || !store->FileExists())
        return;
    const FXC_HeadFootValues& v = m_committed;
    const char16_t* s = kHeadFootSection;
    store->WriteInt(s, u"AddHeadfoot", v.addHeadFoot);
    store->WriteInt(s, u"SetHead", v.setHead);
    store->WriteInt(s, u"HeadfootLeft", int(v.left));
    store->WriteInt(s, u"HeadfootRight", int(v.right));
    store->WriteInt(s, u"HeadfootTop", int(v.top));
    store->WriteInt(s, u"HeadfootBottom", int(v.bottom));
    store->WriteInt(s, u"HeadfootUnits", v.unit);
    store->WriteInt(s, u"HeadfootItalic", v.italic);
    store->WriteInt(s, u"HeadfootBold", v.bold);
    store->WriteInt(s, u"HeadfootFontsize", v.fontSize);
    store->WriteInt(s, u"HeadfootColor", int(v.color));
    store->WriteString(s, u"HeadfootFontname", v.fontName.toStdU16String().c_str());
    for (int i = 0; i < 6; ++i)
        store->WriteString(s, kHeadFootTextKeys[i], v.texts[i].toStdU16String().c_str());
}

BOOL CFXC_HeadFootPage::OnInitDialog()
{
    CFXC_PropertyPage::OnInitDialog();
    // Filling the controls below must not count as user input. While this flag is set, OnSelChange
    // and OnEditChange return at once.
    m_updating = true;
    // Each opening starts from a fresh copy, so edits left unapplied the last time are dropped.
    m_edited = m_committed;
    IFXC_CoreModule* core = GetCoreModule();
    for (int hidden : {2008, 2009})
        if (QWidget* w = GetControl(hidden))
            w->hide();
    m_paper = CurrentPaper(core);
    // The switch is turned off in the edited copy as well as blocked in the dialog, so the preview
    // and a later commit agree with the disabled check box.
    if (GeneralPageForbidsStamps(core)) {
        m_edited.addHeadFoot = 0;
        if (QWidget* w = GetControl(2001))
            w->setEnabled(false);
    }
    if (auto* face = qobject_cast<QComboBox*>(GetControl(2004))) {
        face->clear();
        if (core)
            for (const FXC_FontFacePair& pair : core->GetFontFaceList())
                face->addItem(pair.first);
        // A font missing from the list is replaced by the first entry, and the edited value is
        // read back from the combo box so that it matches what is shown. With an empty list the
        // name becomes empty and PreviewSettings refuses to stamp.
        int index = face->findText(m_edited.fontName);
        face->setCurrentIndex(index < 0 ? 0 : index);
        m_edited.fontName = face->currentText();
    }
    if (auto* size = qobject_cast<QComboBox*>(GetControl(2006))) {
        size->clear();
        for (int s : kHeadFootSizes)
            size->addItem(QString::number(s));
        int index = size->findText(QString::number(m_edited.fontSize));
        size->setCurrentIndex(index < 0 ? 0 : index);
        m_edited.fontSize = size->currentText().toInt();
    }
    SetChecked(2011, m_edited.setHead != 0);
    SetChecked(2012, m_edited.setHead == 0);
    // Has to be set before ShowTexts, which picks the header or footer texts by this flag.
    m_edited.editingFooters = m_edited.setHead ? 0 : 1;
    ShowTexts();
    if (auto* unit = qobject_cast<QComboBox*>(GetControl(2027))) {
        unit->clear();
        for (int u = 0; u < 3; ++u)
            unit->addItem(UnitName(u));
        unit->setCurrentIndex(std::clamp(m_edited.unit, 0, 2));
    }
    for (int e : kMarginEdits)
        if (auto* edit = qobject_cast<QLineEdit*>(GetControl(e)))
            edit->setMaxLength(10);
    for (int e : kColumnEdits)
        if (auto* edit = qobject_cast<QLineEdit*>(GetControl(e)))
            edit->setMaxLength(256);
    ShowMargins();
    ShowPaperSize();
    SetChecked(2001, m_edited.addHeadFoot);
    EnableControls();
    // Gives the macro buttons a destination, the left column, before any text edit has had the
    // focus.
    m_target = 2016;
    // The index is captured by value because the handler runs long after the loop has ended.
    for (int i = 0; i < 4; ++i)
        ConnectSpinButtons(GetControl(2032 + i), [this, i](int d) { Step(kMarginEdits[i], d); });
    if (QWidget* swatch = GetControl(2007))
        swatch->setStyleSheet(
            QStringLiteral("background-color: %1").arg(colorOf(m_edited.color).name()));
    // The order matters: RebuildPreview does nothing until m_initialised is set, so the first
    // preview is made once all values and controls are ready.
    m_updating = false;
    m_initialised = true;
    RebuildPreview();
    return 1;
}

// Three edits serve six texts: with footers selected the base is 3 and texts 3 to 5 are shown.
void CFXC_HeadFootPage::ShowTexts()
{
    const int base = m_edited.editingFooters ? 3 : 0;
    // The old flag is restored rather than cleared, because OnInitDialog calls this while its own
    // guard is still set.
    const bool updating = m_updating;
    m_updating = true;
    for (int i = 0; i < 3; ++i)
        SetControlText(kColumnEdits[i], m_edited.texts[base + i]);
    m_updating = updating;
}

// Must run before editingFooters changes and ShowTexts refills the edits, with the side that is
// still on display; otherwise the texts would land in the wrong half or be lost.
void CFXC_HeadFootPage::StoreShownTexts(bool footers)
{
    const int base = footers ? 3 : 0;
    for (int i = 0; i < 3; ++i)
        m_edited.texts[base + i] = ControlText(kColumnEdits[i]).left(259);
}

// Margins are kept independent of the display unit: divided by the unit's factor here and
// multiplied by it in OnEditChange. With a factor of 10, a stored 25 shows as 2.50. The guard
// keeps the text rounded to two decimals from being written back, so switching units does not wear
// the value down.
void CFXC_HeadFootPage::ShowMargins()
{
    const double factor = UnitFactor(m_edited.unit);
    const bool updating = m_updating;
    m_updating = true;
    for (int i = 0; i < 4; ++i) {
        SetControlText(kMarginEdits[i], QString::asprintf("%.2f", marginOf(m_edited, i) / factor));
        SetControlText(2036 + i, UnitShortName(m_edited.unit));
    }
    m_updating = updating;
}

void CFXC_HeadFootPage::ShowPaperSize()
{
    int w = m_paper.width;
    int h = m_paper.height;
    // Orientation 2 swaps the sides, so a paper of 2100 by 2970 is shown as 2970 by 2100.
    // OnEditChange makes the same swap for its limits.
    if (m_paper.orientation == 2)
        std::swap(w, h);
    SetControlText(2042,
        QString::asprintf(
            "%.2f * %.2f", PaperInUnit(w, m_edited.unit), PaperInUnit(h, m_edited.unit)) +
            QLatin1Char(' ') + UnitShortName(m_edited.unit));
}

void CFXC_HeadFootPage::EnableControls()
{
    const bool on = m_edited.addHeadFoot != 0;
    // Check box 2001 is left out on purpose: it must stay usable to switch the rest back on, and
    // whether it is enabled depends on GeneralPageForbidsStamps.
    for (int c : {2004, 2006, 2007, 2008, 2009, 2011, 2012, 2016, 2017, 2018, 2019, 2020, 2027,
             2028, 2029, 2030, 2031, 2032, 2033, 2034, 2035})
        if (QWidget* w = GetControl(c))
            w->setEnabled(on);
}

void CFXC_HeadFootPage::InsertMacro(const QString& macro)
{
    auto* edit = qobject_cast<QLineEdit*>(GetControl(m_target));
    if (!edit)
        return;
    // Replaces the selection if there is one, otherwise inserts at the cursor.
    edit->insert(macro);
}

BOOL CFXC_HeadFootPage::OnSetFocus(HWND, int id)
{
    // Remembers the last text column that had the focus; other controls leave the macro
    // destination unchanged.
    if (id == 2016 || id == 2017 || id == 2018)
        m_target = id;
    return 0;
}

BOOL CFXC_HeadFootPage::OnClicked(HWND, int id)
{
    switch (id) {
    case 2001:
        m_edited.addHeadFoot = IsChecked(2001);
        EnableControls();
        break;
    case 2011:
        // Nothing happens if this side is already shown. Otherwise the visible texts are saved
        // under the old side, the flag flips, and the other three are loaded, in that order.
        if (m_edited.editingFooters) {
            StoreShownTexts(true);
            m_edited.editingFooters = 0;
            ShowTexts();
        }
        break;
    case 2012:
        if (!m_edited.editingFooters) {
            StoreShownTexts(false);
            m_edited.editingFooters = 1;
            ShowTexts();
        }
        break;
    case 2007: {
        qx::platform::ColorDialogRequest request;
        request.initial = colorOf(m_edited.color);
        const qx::platform::ColorDialogResult chosen = qx::platform::colorDialog(request, m_hWnd);
        // Cancelling leaves colour and preview as they were, yet the click counts as handled.
        if (!chosen.accepted)
            return 1;
        const QColor c = chosen.color;
        // Packs red into the low byte, the reverse of colorOf: red 255, green 128, blue 0 gives
        // 0x0080FF.
        m_edited.color = std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
            (std::uint32_t(c.blue()) << 16);
        if (QWidget* swatch = GetControl(2007))
            swatch->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
        break;
    }
    case 2008:
        m_edited.italic = !m_edited.italic;
        break;
    case 2009:
        m_edited.bold = !m_edited.bold;
        m_weight = m_edited.bold ? 700 : 400;
        break;
    case 2019:
        InsertMacro(QStringLiteral("<<mm/dd/yyyy>>"));
        // Leaves without rebuilding the preview, since a text change has its own path through
        // OnEditChange, which stores the text and rebuilds.
        return 1;
    case 2020:
        InsertMacro(QStringLiteral("<<page 1>>"));
        return 1;
    default:
        return 0;
    }
    RebuildPreview();
    return 1;
}

BOOL CFXC_HeadFootPage::OnSelChange(HWND control, int id)
{
    if (m_updating)
        return 0;
    auto* combo = qobject_cast<QComboBox*>(control);
    if (!combo)
        return 0;
    switch (id) {
    case 2004:
        m_edited.fontName = combo->currentText();
        break;
    case 2006:
        m_edited.fontSize = combo->currentText().toInt();
        break;
    case 2027:
        // Set before the two Show calls, which both read it. The clamp turns the index -1 of an
        // empty selection into 0.
        m_edited.unit = std::clamp(combo->currentIndex(), 0, 2);
        ShowMargins();
        m_paper = CurrentPaper(GetCoreModule());
        ShowPaperSize();
        break;
    default:
        return 0;
    }
    RebuildPreview();
    return 1;
}

BOOL CFXC_HeadFootPage::OnEditChange(HWND control, int id)
{
    if (m_updating)
        return 0;
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (!edit)
        return 0;
    // The number filter and length check below work on this same edit; the guard stops a text
    // change they make from entering this method again.
    m_updating = true;
    if (id >= 2016 && id <= 2018) {
        const int base = IsChecked(2011) ? 0 : 3;
        // For the centre column, 2017, with footers selected, the index is 3 + 2017 - 2016 = 4,
        // the footer centre.
        m_edited.texts[base + id - 2016] = edit->text().left(259);
    } else if (id >= 2028 && id <= 2031) {
        const int index = id - 2028;
        int w = m_paper.width;
        int h = m_paper.height;
        if (m_paper.orientation == 2)
            std::swap(w, h);
        ApplyNumberFilter(edit, true);
        // Left and right margins are limited by the paper width, top and bottom by its height,
        // both after the orientation swap and in the unit on display.
        const double limit = PaperInUnit(index < 2 ? w : h, m_edited.unit);
        marginOf(m_edited, index) = CheckLengthEdit(edit, limit) * UnitFactor(m_edited.unit);
    } else {
        // An unrelated control must not leave the guard set, or all later edits would be ignored.
        m_updating = false;
        return 0;
    }
    m_updating = false;
    RebuildPreview();
    return 1;
}

// Works in the displayed unit and stops at zero: 0.50 with a delta of -1 gives 0.00. Text that is
// not a number counts as 0. The guard is not set here, so the new text can go through
// OnEditChange, which applies the upper limit and stores the margin.
void CFXC_HeadFootPage::Step(int edit, int delta)
{
    if (auto* e = qobject_cast<QLineEdit*>(GetControl(edit)))
        e->setText(QString::asprintf("%.2f", std::max(0.0, e->text().toDouble() + delta)));
}

// Builds the stamping settings from the edited values, so the preview shows changes before they
// are applied. It returns false if stamping is off or no font is chosen; fields not set here keep
// their defaults.
bool CFXC_HeadFootPage::PreviewSettings(CPF_HeadFootSettings& s) const
{
    const FXC_HeadFootValues& v = m_edited;
    if (!v.addHeadFoot || v.fontName.isEmpty())
        return false;
    s.fontName = v.fontName;
    s.fontSize = v.fontSize;
    s.bold = std::uint8_t(v.bold);
    s.italic = std::uint8_t(v.italic);
    // Margins are divided by 10 on the way, so an edited value of 100 becomes 10.0 in the
    // settings.
    s.left = float(v.left / 10);
    s.right = float(v.right / 10);
    s.top = float(v.top / 10);
    s.bottom = float(v.bottom / 10);
    s.color = v.color;
    for (int i = 0; i < 6; ++i)
        s.texts[i] = v.texts[i];
    s.enabled = true;
    return true;
}

void CFXC_HeadFootPage::RebuildPreview()
{
    if (!m_initialised || !m_hWnd)
        return;
    // Starts from a new document each time, so stamps of earlier previews don't pile up.
    m_preview = MakePreviewDocument(m_paper);
    CPF_HeadFootSettings settings;
    if (!m_preview.isNull() && PreviewSettings(settings))
        StampHeadersAndFooters(m_preview, settings, GetCoreModule(), 1);
    // Runs even when nothing was stamped, so switching the option off shows the page without
    // headers and footers.
    ShowPreview(qobject_cast<QLabel*>(GetControl(2041)), m_paper, m_preview);
}

BOOL CFXC_HeadFootPage::OnApply(int, NMHDR*)
{
    IFXC_CoreModule* core = GetCoreModule();
    FXC_PrinterInfo* info = core ? core->GetPrinterInfo() : nullptr;
    if (!core || !core->GetPropertySheet() || !info)
        return 0;
    // Reports success without committing or storing anything.
    if (info->noOutputDevMode)
        return 1;
    // Has to come before WriteStore, which reads the committed values.
    Commit();
    WriteStore();
    return 1;
}

void CFXC_HeadFootPage::OnDestroy()
{
    // Cleared first, so a change arriving during teardown can't rebuild the preview.
    m_initialised = false;
    m_preview = {};
    CFXC_PropertyPageOf::OnDestroy();
}

BOOL CFXC_HeadFootPage::WindowProc(
    HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result)
{
    IFXC_CoreModule* core = GetCoreModule();
    // A change of the PDF/A or version choice may allow or forbid stamps. If they are allowed, the
    // box takes its state from the user setting, with any nonzero value counting as checked, and
    // not from what was ticked before.
    if (msg == WM_PAGE_PDFA || msg == WM_PAGE_PDFVERSION) {
        const bool forbidden = GeneralPageForbidsStamps(core);
        if (QWidget* box = GetControl(2001))
            box->setEnabled(!forbidden);
        SetChecked(2001, forbidden ? 0 : BOOL(ReadUserDwordSetting(u"AddHeadfoot", 0) ? 1 : 0));
        // Reads the box just set, so this must follow SetChecked and come before EnableControls
        // and RebuildPreview, which depend on the value.
        m_edited.addHeadFoot = IsChecked(2001);
        EnableControls();
        RebuildPreview();
        result = 0;
        return 1;
    }
    if (msg == WM_PAGE_PAPERSIZE) {
        // The new paper must be fetched before the size text and the preview are renewed, as both
        // use m_paper.
        m_paper = CurrentPaper(core);
        ShowPaperSize();
        RebuildPreview();
        result = 0;
        return 1;
    }
    return CFXC_PropertyPageOf::WindowProc(window, msg, w, l, result);
}

}  // namespace qx::fxc

/*
 * Runs the printer's property pages for general settings, layout, fonts, document info and the
 * about text. RegisterUIBaseModule makes the single module, whose CreatePages builds the pages and
 * adds them to the core's sheet. Values go from the user settings into page fields (LoadDefaults),
 * into controls (OnInitDialog), back into fields and on to the device mode, settings file or
 * printer data (OnApply), and last into the user settings (SaveDefaults). That last step needs
 * saveAsDefault, which the General page's OnApply sets. Pages affect one another through
 * sendToPages, which reaches only pages that have a window.
 */
#include "fxc_printcore/fxc_ui_base_module.h"

#include "fxc_printcore/fxc_data_exchange.h"
#include "fxc_printcore/fxc_devmode.h"
#include "fxc_printcore/fxc_list_helpers.h"
#include "fxc_printcore/fxc_profile.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qx::fxc {

namespace {

// Returns a reference to the one module pointer, so that RegisterUIBaseModule can set it and the
// module's destructor can clear it through the same function.
CFXC_UIBaseModule*& theModule()
{
    static CFXC_UIBaseModule* module = nullptr;
    return module;
}

IFXC_DataExchange* settingsFile()
{
    IFXC_CoreModule* core = GetCoreModule();
    return core ? core->GetDataExchange(0) : nullptr;
}

// Gives null when the printer info is missing or says there is no output device mode. The OnApply
// of the General and Layout pages then leaves everything as it was, so changes to the device mode
// should go through here rather than straight to the core.
FXC_DEVMODE* outputDevMode()
{
    IFXC_CoreModule* core = GetCoreModule();
    FXC_PrinterInfo* info = core ? core->GetPrinterInfo() : nullptr;
    if (!core || !info || info->noOutputDevMode)
        return nullptr;
    return core->GetDevMode();
}

FXC_PrinterInfo* printerInfo()
{
    IFXC_CoreModule* core = GetCoreModule();
    return core ? core->GetPrinterInfo() : nullptr;
}

HWND pageWindow(int pageId)
{
    IFXC_CoreModule* core = GetCoreModule();
    return core ? core->GetPropertySheet()->GetPageWindow(pageId) : nullptr;
}

// A page whose window does not exist gets nothing and the message is not kept for it. Such a page
// has to fetch the state itself when it opens, as CFXC_FontPage::OnInitDialog does with IsPdfA.
void sendToPages(std::initializer_list<int> pages, std::uint32_t msg, WPARAM w, LPARAM l = 0)
{
    for (int id : pages)
        if (HWND window = pageWindow(id))
            SendMessageW(window, msg, w, l);
}

QString userString(const char16_t* name, int capacity, const QString& def = {})
{
    // The extra zeroed element leaves a terminator for fromUtf16 even when the setting fills the
    // whole capacity.
    std::vector<char16_t> buffer(std::size_t(capacity) + 1, 0);
    const std::u16string fallback = def.toStdU16String();
    ReadUserMultiStringSetting(name, buffer.data(), FX_DWORD(capacity), fallback.c_str());
    return QString::fromUtf16(buffer.data());
}

int userInt(const char16_t* name, int def)
{
    return int(ReadUserDwordSetting(name, FX_DWORD(def)));
}

void writeUserString(const char16_t* name, const QString& text)
{
    const std::u16string wide = text.toStdU16String();
    WriteUserMultiStringSetting(name, wide.c_str());
}

void fileInt(const char16_t* section, const char16_t* key, int value)
{
    if (IFXC_DataExchange* store = settingsFile())
        store->WriteInt(section, key, value);
}

void fileString(const char16_t* section, const char16_t* key, const QString& text)
{
    if (IFXC_DataExchange* store = settingsFile()) {
        // 259 characters plus the terminator make 260, the same limit the pages use when they read
        // these texts from the user settings.
        const std::u16string wide = text.left(259).toStdU16String();
        store->WriteString(section, key, wide.c_str());
    }
}

// The pages ask this before they write a section, so values go only into a settings file that
// already exists. fileInt and fileString do not check it themselves.
bool fileExists()
{
    IFXC_DataExchange* store = settingsFile();
    return store && store->GetFilePath()[0] && store->FileExists();
}

// Null when the page has no such control or the control is of another class, so callers test the
// result before they use it.
QComboBox* combo(const CFXC_Dialog* page, int id)
{
    return qobject_cast<QComboBox*>(page->GetControl(id));
}

QLineEdit* lineEdit(const CFXC_Dialog* page, int id)
{
    return qobject_cast<QLineEdit*>(page->GetControl(id));
}

void enable(const CFXC_Dialog* page, int id, bool on)
{
    if (QWidget* w = page->GetControl(id))
        w->setEnabled(on);
}

// Passes digits and backspace (and, when asked, one "."), plus the keys that move the focus.
class NumberKeyFilter : public QObject {
public:
    // The filter is a child of the edit and is deleted with it, so the code that creates it keeps
    // no pointer.
    NumberKeyFilter(QWidget* edit, bool decimal)
        : QObject(edit)
        , m_decimal(decimal)
    {
        edit->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Delete:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return false;
        default:
            break;
        }
        // Only a single ASCII digit passes here. A key whose text is empty or something else falls
        // through to the end and is dropped, which is why the editing and focus keys are let
        // through above.
        const QString text = key->text();
        if (text.size() == 1 && text[0].isDigit() && text[0].unicode() < 128)
            return false;
        auto* edit = qobject_cast<QLineEdit*>(watched);
        // The point is refused as soon as the edit's text holds one, even if that one is selected
        // and would be replaced. The text can only be looked up in a QLineEdit, so a filter on any
        // other widget lets no point through.
        if (m_decimal && text == QStringLiteral(".") && edit && !edit->text().contains(u'.'))
            return false;
        return true;  // dropped
    }

private:
    bool m_decimal;
};

// Runs `action` when the button of the frame is clicked, or pressed as the frame's default
// button with Return, before the frame sees it; a false answer swallows the click.
class ButtonHook : public QObject {
public:
    ButtonHook(QPushButton* button, std::function<bool()> action)
        : QObject(button)
        , m_button(button)
        , m_action(std::move(action))
    {
        // Two places are watched because a button can be triggered in two ways: by a mouse or
        // space bar release on the button itself, or by Return pressed elsewhere, which reaches
        // the frame and makes it click its default button. The hook is a child of the button and
        // goes away with it.
        button->installEventFilter(this);
        if (QWidget* frame = button->window(); frame && frame != button)
            frame->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // m_button is a QPointer and turns null while the button is being destroyed, so an event
        // of the frame at that time passes through untouched.
        if (watched != m_button) {
            if (event->type() != QEvent::KeyPress || !m_button)
                return false;
            auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Enter on the number pad carries KeypadModifier and still counts; together with Ctrl,
            // Shift or Alt the key is left alone.
            if (!enter || key->modifiers() & ~Qt::KeypadModifier)
                return false;
            // The frame presses its default button, else the focused one.
            QPushButton* pressed = nullptr;
            for (QPushButton* b : static_cast<QWidget*>(watched)->findChildren<QPushButton*>())
                if (b->isDefault() && b->isVisible() && b->isEnabled())
                    pressed = b;
            if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
                focused && focused->autoDefault() && focused->window() == watched)
                pressed = focused;
            // The action runs only if this very button would be pressed. True swallows the key, so
            // the frame never clicks the button; when the action agrees, the event goes on and the
            // frame does its normal work.
            return pressed == m_button && !m_action();
        }
        auto* button = static_cast<QPushButton*>(watched);
        bool click = false;
        // Qt buttons emit clicked on release, so the release is tested with the button's own
        // conditions: left button, still down, pointer inside. A press that is dragged off the
        // button does not run the action.
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            click = mouse->button() == Qt::LeftButton && button->isDown() &&
                button->rect().contains(mouse->position().toPoint());
        } else if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            click = key->key() == Qt::Key_Space && !key->isAutoRepeat() && button->isDown();
        }
        if (!click || m_action())
            return false;
        // The button never sees the swallowed release, so it would stay drawn as pressed without
        // this.
        button->setDown(false);
        return true;
    }

private:
    QPointer<QPushButton> m_button;
    std::function<bool()> m_action;
};

}  // namespace

// Asks the core's language first and falls back to the module's own resources. An empty string
// from the language counts as missing.
QString LoadText(int id)
{
    IFXC_CoreModule* core = GetCoreModule();
    if (IFXC_Language* language = core ? core->GetLanguage() : nullptr) {
        char16_t buffer[512] = {};
        if (language->LoadString(id, buffer, 512) && buffer[0])
            return QString::fromUtf16(buffer);
    }
    return GetPrintModule()->Resources().String(id);
}

// Walks the sheet's pages until the position becomes 0. Callers cast the result to a page class by
// its id alone, so an id must stay tied to one class.
CFXC_PropertyPage* FindPage(int pageId)
{
    IFXC_CoreModule* core = GetCoreModule();
    if (!core)
        return nullptr;
    IFXC_PropertySheet* sheet = core->GetPropertySheet();
    int position = sheet->GetFirstPagePosition();
    while (position) {
        CFXC_PropertyPage* page = sheet->GetNextPage(position);
        if (page && page->GetPageId() == pageId)
            return page;
    }
    return nullptr;
}

QPushButton* FrameButton(HWND page, const QString& text)
{
    QWidget* frame = page ? page->window() : nullptr;
    // window() returns the widget itself when it has no parent window; such a page has no frame
    // and so no frame buttons. The text must match exactly what the button holds, including any
    // mnemonic sign, and the first match is taken.
    if (!frame || frame == page)
        return nullptr;
    for (QPushButton* button : frame->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

void InstallButtonHook(QPushButton* button, std::function<bool()> action);
// A null button is ignored, so the result of FrameButton can be passed straight in. Each call adds
// another hook, and an action installed twice can run twice for one click.
void InstallButtonHook(QPushButton* button, std::function<bool()> action)
{
    if (button)
        new ButtonHook(button, std::move(action));
}

// ---- General ----

CFXC_GeneralPage::CFXC_GeneralPage(HINSTANCE instance)
    : CFXC_PropertyPageOf(instance, nullptr, 1700)
{}

void CFXC_GeneralPage::LoadDefaults()
{
    folder = userString(u"Folder", 260);
    overwrite = userInt(u"Overwrite", 1);
    useDefaultFile = userInt(u"UseDefFileName", 1);
    openFile = userInt(u"OpenFile", 1);
    gdiPunt = userInt(u"GDIPunt", 1);
    imageCompress = userInt(u"ImageCompress", 1);
    ignoreBackground = userInt(u"IgnoreBackground", 0);
    ignoreBackground = 0;
    mergeImages = userInt(u"MergeImages", 1);
    pdfA = userInt(u"PDFA1B", 0);
    // Keeps the value within the five entries of the version list, whose index is 17 minus the
    // version; a stored 20 becomes 17.
    version = std::clamp(userInt(u"PDFVersion", 17), 13, 17);
    resolution = userInt(u"DPI", 300);
    showDialog = userInt(u"ShowDialog", 1);
    // The fields must be filled before this, as it copies them into the settings file so that the
    // file starts with the same values as the pages.
    WriteSection();
}

// Several keys are spelled differently here than in the user settings, so the two lists of names
// cannot be shared, and a reader of the file has to use exactly these. The resolution is not part
// of the section; OnApply puts it into the device mode.
void CFXC_GeneralPage::WriteSection()
{
    if (!fileExists())
        return;
    fileString(u"General", u"Folder", folder);
    fileInt(u"General", u"Overwrite", overwrite);
    fileInt(u"General", u"UseDefaultFile", useDefaultFile);
    fileInt(u"General", u"OpenFile", openFile);
    fileInt(u"General", u"GDIPunt", gdiPunt);
    fileInt(u"General", u"ImageCompress", imageCompress);
    fileInt(u"General", u"IgonareBK", ignoreBackground);
    fileInt(u"General", u"MergeImage", mergeImages);
    fileInt(u"General", u"PDFA1B", pdfA);
    fileInt(u"General", u"PDFVersion", version);
    fileInt(u"General", u"ShowDialog", showDialog);
}

void CFXC_GeneralPage::SaveDefaults()
{
    FXC_PrinterInfo* info = printerInfo();
    // saveAsDefault comes from box 1713 in OnApply and is cleared when the dialog is cancelled, so
    // this has to run after the pages were applied.
    if (!info || !info->saveAsDefault)
        return;
    WriteUserDwordSetting(u"Overwrite", FX_DWORD(overwrite));
    WriteUserDwordSetting(u"UseDefFileName", FX_DWORD(useDefaultFile));
    WriteUserDwordSetting(u"OpenFile", FX_DWORD(openFile));
    WriteUserDwordSetting(u"GDIPunt", FX_DWORD(gdiPunt));
    WriteUserDwordSetting(u"ImageCompress", FX_DWORD(imageCompress));
    WriteUserDwordSetting(u"IgnoreBackground", FX_DWORD(ignoreBackground));
    WriteUserDwordSetting(u"MergeImages", FX_DWORD(mergeImages));
    WriteUserDwordSetting(u"PDFA1B", FX_DWORD(pdfA));
    WriteUserDwordSetting(u"PDFVersion", FX_DWORD(version));
    writeUserString(u"Folder", folder);
    WriteUserDwordSetting(u"DPI", FX_DWORD(resolution));
    WriteUserDwordSetting(u"ShowDialog", FX_DWORD(showDialog));
}

// While the window exists the box is the truth, as it may differ from the field until OnApply;
// without a window the stored value answers. Version follows the same rule.
BOOL CFXC_GeneralPage::IsPdfA() const
{
    return m_hWnd ? IsChecked(1712) : pdfA;
}

int CFXC_GeneralPage::Version() const
{
    QComboBox* versions = m_hWnd ? combo(this, 1717) : nullptr;
    // Entry 2 gives 17 - 2 = 15; with nothing selected the stored version is returned.
    return versions && versions->currentIndex() >= 0 ? 17 - versions->currentIndex() : version;
}

// Changes the box only. It tells no other page, so CFXC_FontPage::ClearGeneralPdfA sends the
// messages itself.
void CFXC_GeneralPage::ClearPdfA()
{
    if (m_hWnd)
        SetChecked(1712, 0);
}

void CFXC_GeneralPage::FillResolutions()
{
    QComboBox* list = combo(this, 1710);
    if (!list)
        return;
    // The text is saved because clearing and refilling the list changes it. Index -1 then selects
    // no entry, and the old text is put back even if it is not one of the values offered.
    const QString shown = list->currentText();
    const QSignalBlocker block(list);
    list->clear();
    QStringList values = {QStringLiteral("2400"), QStringLiteral("1200"), QStringLiteral("600"),
        QStringLiteral("300"), QStringLiteral("200"), QStringLiteral("144"), QStringLiteral("96"),
        QStringLiteral("72")};
    // With box 1711 checked, dropping the first three entries leaves 300 as the highest, the same
    // limit FilterResolution uses.
    if (IsChecked(1711))
        values = values.mid(3);
    list->addItems(values);
    list->setCurrentIndex(-1);
    list->setEditText(shown);
}

void CFXC_GeneralPage::FilterResolution(bool focusLost)
{
    QComboBox* list = combo(this, 1710);
    if (!list)
        return;
    const QString text = list->currentText();
    if (text.isEmpty())
        return;
    // The upper limit works while typing: "3000" becomes "2400", or "300" with box 1711 checked.
    // The lower one waits until the focus leaves, since the "6" of "600" would otherwise turn into
    // 72 at once. An empty text is left alone both times.
    const long value = text.toLong();
    const long limit = IsChecked(1711) ? 300 : 2400;
    if (!focusLost && value > limit)
        list->setEditText(QString::number(limit));
    else if (focusLost && value < 72)
        list->setEditText(QStringLiteral("72"));
}

BOOL CFXC_GeneralPage::OnInitDialog()
{
    CFXC_PropertyPage::OnInitDialog();
    IFXC_CoreModule* core = GetCoreModule();
    FXC_PrinterInfo* info = printerInfo();
    if (!core || !info)
        return 0;
    if (auto* frame = qobject_cast<QDialog*>(m_hWnd->window()); frame && frame != m_hWnd) {
        // The property marks the frame as connected, so running this again with the same frame
        // does not connect twice and save the defaults twice.
        if (!frame->property("fxcGeneralHooked").toBool()) {
            frame->setProperty("fxcGeneralHooked", true);
            // Cancel: no defaults are saved; OK: after the frame applied every page.
            QObject::connect(frame, &QDialog::rejected, m_hWnd, [] {
                if (FXC_PrinterInfo* i = printerInfo())
                    i->saveAsDefault = 0;
            });
            QObject::connect(frame, &QDialog::accepted, m_hWnd, [] {
                if (IFXC_CoreModule* c = GetCoreModule())
                    c->SaveDefaults();
            });
        }
    }
    // A folder that no longer exists is shown as empty. OnApply reads this control back, so the
    // old name is then replaced by the empty text unless the user picks another.
    SetControlText(1702, QFileInfo(folder).isDir() ? folder : QString());
    SetChecked(1704, overwrite);
    SetChecked(1705, useDefaultFile);
    SetChecked(1706, openFile);
    SetChecked(1711, gdiPunt);
    SetChecked(1707, imageCompress);
    SetChecked(1715, ignoreBackground);
    SetChecked(1708, mergeImages);
    SetChecked(1712, pdfA);
    // Box 1718 means the opposite of showDialog; OnApply turns it round again.
    SetChecked(1718, !showDialog);
    // Has to come after box 1711 is set, because the length of the list depends on it.
    FillResolutions();
    if (QComboBox* versions = combo(this, 1717)) {
        const QSignalBlocker block(versions);
        versions->clear();
        // The strings must run from version 17 down to 13, as the index is turned into a version
        // by subtracting it from 17. Version 14 selects entry 3.
        for (int id : {2240, 2239, 2227, 2228, 2229})
            versions->addItem(LoadText(id));
        versions->setCurrentIndex(17 - std::clamp(version, 13, 17));
    }
    SetChecked(1713, 1);
    if (QComboBox* list = combo(this, 1710)) {
        const FXC_DEVMODE* dm = core->GetDevMode();
        // The resolution of the device mode goes before the one from the user settings, which
        // serves only when there is no device mode.
        list->setEditText(QString::number(dm ? dm->pub.dmPrintQuality : resolution));
        if (QLineEdit* edit = list->lineEdit(); edit && !edit->property("fxcFiltered").toBool()) {
            edit->setProperty("fxcFiltered", true);
            new NumberKeyFilter(edit, false);
            new NumberKeyFilter(list, false);
            // textEdited is emitted for the user's typing but not for text set by the program, so
            // FilterResolution can rewrite the edit without calling itself.
            QObject::connect(
                edit, &QLineEdit::textEdited, edit, [this] { FilterResolution(false); });
        }
    }
    return 1;
}

BOOL CFXC_GeneralPage::OnClicked(HWND, int id)
{
    switch (id) {
    case 1703: {
        char16_t chosen[260] = {};
        // The chosen folder is shown only when there is an output device mode, since OnApply would
        // not take it over without one.
        if (BrowseForFolder(m_hWnd, chosen, int(sizeof(chosen))) && outputDevMode())
            SetControlText(1702, QString::fromUtf16(chosen));
        return 1;
    }
    case 1711: {
        // The list is refilled for the new state of the box first, then the typed value is brought
        // into range: 600 becomes 300 when the box has just been checked, and an empty text reads
        // as 0 and becomes 72.
        FillResolutions();
        QComboBox* list = combo(this, 1710);
        const long value = list ? list->currentText().toLong() : 0;
        if (list && value > 300 && IsChecked(1711))
            list->setEditText(QStringLiteral("300"));
        else if (list && value < 72)
            list->setEditText(QStringLiteral("72"));
        return 1;
    }
    case 1712: {
        const BOOL on = IsChecked(1712);
        // Checking the box makes the Fonts page embed all fonts; clearing it leaves the font
        // choice as it is. The other pages are told in both cases, with 1 or 0.
        if (on)
            sendToPages({kFontsPage}, WM_PAGE_EMBEDALLFONTS, 0);
        sendToPages({kHeadersFootersPage, kWatermarksPage, kSecurityPage, kDocumentInfoPage},
            WM_PAGE_PDFA, WPARAM(on ? 1 : 0));
        return 1;
    }
    default:
        return 0;
    }
}

BOOL CFXC_GeneralPage::OnKillFocus(HWND, int id)
{
    if (id != 1710)
        return 0;
    FilterResolution(true);
    return 1;
}

BOOL CFXC_GeneralPage::OnSelChange(HWND, int id)
{
    if (id != 1717)
        return 0;
    QComboBox* versions = combo(this, 1717);
    if (!versions || versions->currentIndex() < 0)
        return 1;
    // The field follows the list at once, not only on OnApply, and the pages that depend on the
    // version get the new number.
    version = 17 - versions->currentIndex();
    sendToPages(
        {kHeadersFootersPage, kWatermarksPage, kSecurityPage}, WM_PAGE_PDFVERSION, WPARAM(version));
    return 1;
}

BOOL CFXC_GeneralPage::OnApply(int, NMHDR*)
{
    FXC_DEVMODE* dm = outputDevMode();
    FXC_PrinterInfo* info = printerInfo();
    // With nothing to write to, the answer is still 1, the same as after a normal apply.
    if (!dm || !info || !m_hWnd)
        return 1;
    overwrite = IsChecked(1704);
    useDefaultFile = IsChecked(1705);
    openFile = IsChecked(1706);
    gdiPunt = IsChecked(1711);
    imageCompress = IsChecked(1707);
    ignoreBackground = IsChecked(1715);
    mergeImages = IsChecked(1708);
    pdfA = IsChecked(1712);
    // This decides whether the SaveDefaults methods write anything; they run after the dialog is
    // accepted.
    info->saveAsDefault = IsChecked(1713);
    showDialog = IsChecked(1718) ? 0 : 1;
    QString chosen = ControlText(1702).left(259);
    // The separator is added only when the text stays under 260 characters, so a folder of 259 is
    // kept without one.
    if (!chosen.isEmpty() && !chosen.endsWith(u'\\') && !chosen.endsWith(u'/') &&
        chosen.size() + 1 < 260)
        chosen += QDir::separator();
    folder = chosen;
    QComboBox* list = combo(this, 1710);
    // A text that is not a number reads as 0 and becomes 72. dmPrintQuality is a signed 16-bit
    // field, hence the cap at 32767 in the next step.
    resolution = std::max(72L, list ? list->currentText().toLong() : 300L);
    dm->pub.dmPrintQuality = std::int16_t(std::min(resolution, 32767));
    version = Version();
    IFXC_PropertySheet* sheet = GetCoreModule()->GetPropertySheet();
    // Reports the result as OK to the host that opened the sheet, if it supplied a callback.
    if (auto callback = sheet->GetHostCallback())
        callback(
            sheet->GetHostHandle(), qx::platform::CPSFUNC_SET_RESULT, 0, qx::platform::CPSUI_OK);
    WriteSection();
    return 1;
}

// ---- Layout ----

namespace {

constexpr double kUnitFactor[] = {254.0, 100.0, 10.0};
constexpr double kUnitMin[] = {0.39, 1.0, 1.0};
constexpr double kUnitMax[] = {44.0, 111.76, 1117.6};

}  // namespace

CFXC_LayoutPage::CFXC_LayoutPage(HINSTANCE instance)
    : CFXC_PropertyPageOf(instance, nullptr, 1800)
{}

void CFXC_LayoutPage::LoadDefaults()
{
    const PaperDefaults paper = LocalePaperDefaults();
    unit = ReadUserUnit();
    // shownUnit is the unit in which the edits are currently written, while unit is the setting
    // and changes only in OnApply. The two differ after the user picks another unit.
    shownUnit = unit;
    orientation = userInt(u"Orientation", 1) == 2 ? 2 : 1;
    paperSize = userInt(u"PaperSize", paper.paperSize);
    formName = userString(u"FormName", 32, QString::fromUtf16(paper.formName));
    // 256 marks a custom size. Only then are the stored measures used, and the name is replaced by
    // the text of the custom entry, which OnInitDialog compares it with. For a named form A4
    // stands in until UpdatePreview looks up its real size.
    if (paperSize == 256) {
        formName = LoadText(2226);
        width = userInt(u"PaperWidth", paper.width);
        length = userInt(u"PaperLength", paper.length);
    } else {
        width = 2100;
        length = 2970;
    }
}

void CFXC_LayoutPage::SaveDefaults()
{
    FXC_PrinterInfo* info = printerInfo();
    if (!info || !info->saveAsDefault)
        return;
    WriteUserDwordSetting(u"UOM", FX_DWORD(unit));
    WriteUserDwordSetting(u"Orientation", FX_DWORD(orientation));
    WriteUserDwordSetting(u"PaperSize", FX_DWORD(paperSize));
    // 31 characters and the terminator fit the 32 that LoadDefaults reads. OnInitDialog allows for
    // the cut by comparing only the start of a form's name.
    writeUserString(u"FormName", formName.left(31));
    WriteUserDwordSetting(u"PaperWidth", FX_DWORD(width));
    WriteUserDwordSetting(u"PaperLength", FX_DWORD(length));
}

// Relies on OnInitDialog putting the custom entry at index 0, above the sorted forms.
bool CFXC_LayoutPage::CustomSelected() const
{
    QComboBox* forms = combo(this, 1802);
    return forms && forms->currentIndex() == 0;
}

bool CFXC_LayoutPage::ReadEdits(int unitOfEdits, int& w, int& l) const
{
    QLineEdit* wEdit = lineEdit(this, 1815);
    QLineEdit* lEdit = lineEdit(this, 1814);
    if (!wEdit || !lEdit)
        return false;
    const double factor = kUnitFactor[std::clamp(unitOfEdits, 0, 2)];
    // Rounding matters because the edits show two decimals: 2100 is shown as 8.27 inches, and 8.27
    // * 254 = 2100.58 reads back as 2101. If an edit is missing, w and l are not touched, so
    // callers set them beforehand.
    w = int(std::lround(wEdit->text().toDouble() * factor));
    l = int(std::lround(lEdit->text().toDouble() * factor));
    return true;
}

// Brings width and length up to date from the selected form or the edits, rewrites the edits if
// asked, then places the page picture. readUnit is the unit the edits are read in, and a negative
// one means shownUnit; they are always written in the unit selected in the list.
void CFXC_LayoutPage::UpdatePreview(bool fillEdits, int readUnit)
{
    QComboBox* forms = combo(this, 1802);
    QComboBox* units = combo(this, 1807);
    if (!forms || !units)
        return;
    const int shown = std::clamp(units->currentIndex(), 0, 2);
    CFXC_Printer* printer = qx::fxc::FromHandle(printerInfo() ? printerInfo()->printer : nullptr);
    if (forms->currentIndex() > 0) {
        const std::u16string name = forms->currentText().toStdU16String();
        // The lookup also gives a paper number, but it is dropped here; for a named form paperSize
        // changes only in OnApply.
        int l = length, w = width, paper = paperSize;
        FindFormByName(printer, name.c_str(), l, w, paper);
        length = l;
        width = w;
    } else if (forms->currentIndex() == 0) {
        int w = 0, l = 0;
        // Values outside 10 to 99999 tenths, such as the 0 of an empty edit, are ignored and the
        // last good measures stay.
        if (ReadEdits(readUnit < 0 ? shownUnit : readUnit, w, l) && w >= 10 && w <= 99999 &&
            l >= 10 && l <= 99999) {
            width = w;
            length = l;
            paperSize = 256;
            // dmFields tells a driver which members of the device mode are set, so the paper flags
            // are switched on once a custom size is in use.
            if (FXC_DEVMODE* dm = outputDevMode())
                dm->pub.dmFields |= kPaperFields;
        }
    }
    const QString unitText = units->currentText();
    for (int id : {1812, 1813})
        SetControlText(id, unitText);
    if (fillEdits) {
        // The flag stops OnEditChange from treating these texts as typed by the user.
        m_updating = true;
        const double factor = kUnitFactor[shown];
        SetControlText(1814, QString::asprintf("%.2f", length / factor));
        SetControlText(1815, QString::asprintf("%.2f", width / factor));
        m_updating = false;
    }
    QWidget* area = GetControl(1804);
    QWidget* page = GetControl(1818);
    QWidget* frame = GetControl(1805);
    if (!area || !page || !frame)
        return;
    // The 4 pixels leave room for the frame, which reaches 2 pixels beyond the page on each side.
    // In an area of 204 by 204, upright A4 gets 200 * 0.525 = 105 by 200 * 0.7425 = 148 pixels,
    // placed at 49, 28.
    const int availableW = std::max(0, area->width() - 4);
    const int availableH = std::max(0, area->height() - 4);
    double sx = std::min(1.0, width / 4000.0);
    double sy = std::min(1.0, length / 4000.0);
    // Landscape swaps only the shares used for drawing; width and length keep describing the
    // upright sheet.
    if (IsChecked(1817))
        std::swap(sx, sy);
    const int pw = int(availableW * sx);
    const int ph = int(availableH * sy);
    const int x = (area->width() - pw) / 2;
    const int y = (area->height() - ph) / 2;
    page->setGeometry(x, y, pw, ph);
    frame->setGeometry(x - 2, y - 2, pw + 4, ph + 4);
}

// Reads the edits, not the fields, so when a form is chosen the edits must be filled before the
// call. Without the edits, zeros are sent.
void CFXC_LayoutPage::SendPaperSize()
{
    int w = 0, l = 0;
    ReadEdits(shownUnit, w, l);
    const int orient = IsChecked(1817) ? 2 : 1;
    // wParam: the orientation; lParam: width in the low and length in the high 32 bits.
    const LPARAM size = LPARAM((std::uint64_t(std::uint32_t(l)) << 32) | std::uint32_t(w));
    sendToPages({kWatermarksPage, kHeadersFootersPage}, WM_PAGE_PAPERSIZE, WPARAM(orient), size);
}

BOOL CFXC_LayoutPage::OnInitDialog()
{
    CFXC_PropertyPage::OnInitDialog();
    if (!GetCoreModule() || !printerInfo())
        return 0;
    for (int id : {1814, 1815}) {
        QLineEdit* edit = lineEdit(this, id);
        if (edit && !edit->property("fxcFiltered").toBool()) {
            edit->setProperty("fxcFiltered", true);
            edit->setMaxLength(8);
            new NumberKeyFilter(edit, true);
        }
    }
    QComboBox* forms = combo(this, 1802);
    QComboBox* units = combo(this, 1807);
    if (!forms || !units)
        return 0;
    m_updating = true;
    {
        // Filling the lists would otherwise report selection changes while they are only half
        // built.
        const QSignalBlocker blockForms(forms);
        const QSignalBlocker blockUnits(units);
        forms->clear();
        CFXC_Printer* printer = qx::fxc::FromHandle(printerInfo()->printer);
        if (printer)
            if (auto list = printer->EnumForms())
                for (const FXC_Form& form : *list) {
                    // A negative position means the name belongs at the end.
                    const int at = ListBoxSortedPosition(forms, form.name);
                    forms->insertItem(at < 0 ? forms->count() : at, form.name);
                }
        // Inserted after the forms are sorted, so that it stays first whatever its text is.
        forms->insertItem(0, LoadText(2226));
        // Entry 0, the custom size, remains if no form matches. The saved name may have been cut
        // to 31 characters, so a form matches when its name begins with it; an empty name would
        // match every form and is ruled out.
        int chosen = 0;
        if (formName != LoadText(2226))
            for (int i = 1; i < forms->count(); ++i)
                if (forms->itemText(i).startsWith(formName, Qt::CaseInsensitive) &&
                    !formName.isEmpty()) {
                    chosen = i;
                    break;
                }
        forms->setCurrentIndex(chosen);
        units->clear();
        // The order gives the unit numbers used everywhere in this page: 0 inch, 1 centimetre, 2
        // millimetre.
        for (int id : {2201, 2202, 2203})
            units->addItem(LoadText(id));
        units->setCurrentIndex(std::clamp(unit, 0, 2));
    }
    shownUnit = std::clamp(unit, 0, 2);
    const bool custom = CustomSelected();
    enable(this, 1814, custom);
    enable(this, 1815, custom);
    SetChecked(orientation == 1 ? 1816 : 1817, 1);
    // Needs shownUnit and the orientation buttons to be set, as it reads both. With the custom
    // entry selected, empty edits read as 0 and are rejected, so the loaded width and length are
    // what appears.
    UpdatePreview(true);
    m_updating = false;
    return 1;
}

// Returns true only if the text was rewritten, so OnKillFocus refreshes nothing for a valid value.
// In inches, 50 becomes "44.00" at any time, but 0.2 becomes "0.39" only with `lower` set.
bool CFXC_LayoutPage::ClampEdit(int id, bool lower)
{
    QLineEdit* edit = lineEdit(this, id);
    if (!edit || edit->text().isEmpty() || !CustomSelected())
        return false;
    const int u = std::clamp(shownUnit, 0, 2);
    const double value = edit->text().toDouble();
    double clamped = value;
    if (lower && value < kUnitMin[u] - 0.000001)
        clamped = kUnitMin[u];
    else if (value > kUnitMax[u] + 0.000001)
        clamped = kUnitMax[u];
    const QString text = QString::asprintf("%.2f", clamped);
    if (clamped == value || text == edit->text())
        return false;
    m_updating = true;
    edit->setText(text);
    m_updating = false;
    return true;
}

BOOL CFXC_LayoutPage::OnEditChange(HWND, int id)
{
    if ((id != 1814 && id != 1815) || m_updating)
        return 0;
    // Too large a value is clamped at once; too small a one when the edit is left, so that a
    // value can be typed digit by digit.
    ClampEdit(id, false);
    // The edits are not refilled here, since that would reformat the number and move the caret
    // while the user types.
    UpdatePreview(false);
    SendPaperSize();
    return 1;
}

BOOL CFXC_LayoutPage::OnKillFocus(HWND, int id)
{
    if ((id != 1814 && id != 1815) || m_updating)
        return 0;
    if (ClampEdit(id, true)) {
        UpdatePreview(false);
        SendPaperSize();
    }
    return 1;
}

BOOL CFXC_LayoutPage::OnSelChange(HWND, int id)
{
    if (id == 1802) {
        QComboBox* forms = combo(this, 1802);
        if (forms->currentIndex() < 0) {
            for (int e : {1814, 1815}) {
                SetControlText(e, QString());
                enable(this, e, false);
            }
            return 1;
        }
        const bool custom = CustomSelected();
        enable(this, 1814, custom);
        enable(this, 1815, custom);
        m_updating = true;
        // Going from a form to the custom entry keeps the form's size as the starting value,
        // because the edits still show it when they are read. Only after they are filled does
        // SendPaperSize have the right numbers.
        UpdatePreview(true);
        m_updating = false;
        SendPaperSize();
        return 1;
    }
    if (id == 1807) {
        m_updating = true;
        // Read in the unit shown so far, shown in the new one.
        UpdatePreview(true, shownUnit);
        // Set after the call because until then the old texts are in the edits. A custom 8.27
        // inches reads as 2101 and is then shown as 21.01 centimetres.
        shownUnit = std::clamp(combo(this, 1807)->currentIndex(), 0, 2);
        m_updating = false;
        return 1;
    }
    return 0;
}

BOOL CFXC_LayoutPage::OnClicked(HWND, int id)
{
    if (id != 1816 && id != 1817)
        return 0;
    SendPaperSize();
    UpdatePreview(false);
    return 1;
}

BOOL CFXC_LayoutPage::OnApply(int, NMHDR*)
{
    FXC_DEVMODE* dm = outputDevMode();
    if (!dm || !m_hWnd)
        return 1;
    QComboBox* forms = combo(this, 1802);
    CFXC_Printer* printer = qx::fxc::FromHandle(printerInfo()->printer);
    if (forms && forms->currentIndex() > 0) {
        // The name field holds 32 characters; it is zeroed first so that nothing of a longer
        // earlier name is left behind. The lookup starts from the measures already in the device
        // mode.
        std::memset(dm->pub.dmFormName, 0, sizeof(dm->pub.dmFormName));
        copyWide(dm->pub.dmFormName, 32, forms->currentText());
        int l = dm->pub.dmPaperLength, w = dm->pub.dmPaperWidth, paper = dm->pub.dmPaperSize;
        FindFormByName(printer, dm->pub.dmFormName, l, w, paper);
        dm->pub.dmPaperLength = std::int16_t(l);
        dm->pub.dmPaperWidth = std::int16_t(w);
        dm->pub.dmPaperSize = std::int16_t(paper);
        length = l;
        width = w;
        paperSize = paper;
        formName = forms->currentText();
    } else if (forms && forms->currentIndex() == 0) {
        int w = 0, l = 0;
        // The device mode keeps paper measures in signed 16-bit fields, hence the upper limit of
        // 32767. Outside 100 to 32767 its measures, paper number and form name are left as they
        // are.
        if (ReadEdits(shownUnit, w, l) && w >= 100 && w <= 32767 && l >= 100 && l <= 32767) {
            dm->pub.dmPaperLength = std::int16_t(l);
            dm->pub.dmPaperWidth = std::int16_t(w);
            dm->pub.dmPaperSize = 256;
            std::memset(dm->pub.dmFormName, 0, sizeof(dm->pub.dmFormName));
            copyWide(dm->pub.dmFormName, 32, LoadText(2226));
            dm->pub.dmFields |= kPaperFields;
            width = w;
            length = l;
            paperSize = 256;
            formName = LoadText(2226);
        }
    }
    orientation = IsChecked(1817) ? 2 : 1;
    dm->pub.dmOrientation = std::int16_t(orientation);
    if (QComboBox* units = combo(this, 1807))
        unit = std::clamp(units->currentIndex(), 0, 2);
    return 1;
}

// ---- Fonts ----

CFXC_FontPage::CFXC_FontPage(HINSTANCE instance)
    : CFXC_PropertyPageOf(instance, nullptr, 1600)
{}

void CFXC_FontPage::LoadDefaults()
{
    pdfA = userInt(u"PDFA1B", 0);
    warn = userInt(u"FontWarnMsg", 1);
    // 0 embeds no font, 1 the checked ones, 2 all, and 3 all as well but without PDF/A.
    mode = userInt(u"FontEmbed", 2);
    bitmapSize = userInt(u"BitmapFontSize", 100);
    if (!fileExists())
        return;
    fileInt(u"Font", u"Embed", mode);
    fileInt(u"Font", u"FontWarnMsg", warn);
    fileInt(u"Font", u"BitmapFontSize", bitmapSize);
}

void CFXC_FontPage::SaveDefaults()
{
    // The list of chosen faces is not among the user settings; OnApply stores it with the printer.
    FXC_PrinterInfo* info = printerInfo();
    if (!info || !info->saveAsDefault)
        return;
    WriteUserDwordSetting(u"FontWarnMsg", FX_DWORD(warn));
    WriteUserDwordSetting(u"FontEmbed", FX_DWORD(mode));
    WriteUserDwordSetting(u"BitmapFontSize", FX_DWORD(bitmapSize));
}

void CFXC_FontPage::CheckAll(bool checked)
{
    auto* list = qobject_cast<QTreeWidget*>(GetControl(1608));
    for (int i = 0; list && i < ListViewItemCount(list); ++i)
        ListViewSetItemCheck(list, i, checked);
}

void CFXC_FontPage::EnableList(bool enabled)
{
    for (int id : {1608, 1609, 1610})
        enable(this, id, enabled);
}

// Clearing the box from code notifies nobody, so the pages that the General page would inform on a
// click are told here.
void CFXC_FontPage::ClearGeneralPdfA()
{
    if (auto* general = static_cast<CFXC_GeneralPage*>(FindPage(kGeneralPage)))
        general->ClearPdfA();
    sendToPages(
        {kHeadersFootersPage, kWatermarksPage, kSecurityPage, kDocumentInfoPage}, WM_PAGE_PDFA, 0);
}

BOOL CFXC_FontPage::OnInitDialog()
{
    CFXC_PropertyPage::OnInitDialog();
    IFXC_CoreModule* core = GetCoreModule();
    if (!core || !printerInfo())
        return 0;
    // The box may have been changed after the defaults were loaded, and messages sent before this
    // window existed did not arrive, so the General page is asked directly. With PDF/A on,
    // embedding all fonts is the only mode.
    if (auto* general = static_cast<CFXC_GeneralPage*>(FindPage(kGeneralPage)))
        pdfA = general->IsPdfA();
    if (pdfA)
        mode = 2;
    // Indexed by mode, so the order must match the one in which OnApply reads the buttons back:
    // 1605 is 0, 1604 is 1, 1602 is 2, 1603 is 3.
    const int radio[] = {1605, 1604, 1602, 1603};
    SetChecked(radio[std::clamp(mode, 0, 3)], 1);
    SetChecked(1606, warn);
    SetControlText(1612, QString::number(bitmapSize));
    auto* list = qobject_cast<QTreeWidget*>(GetControl(1608));
    if (!list)
        return 1;
    ListViewDeleteAll(list);
    // The column is added only if there is none with a title yet, so opening the page again does
    // not add another.
    if (list->columnCount() < 1 || list->headerItem()->text(0).isEmpty())
        ListViewInsertColumn(list, 0, LoadText(2238), 0, -1);
    ListViewSetExtendedStyle(list, 4);
    QStringList names;
    // Faces beginning with "@" are the Windows variants for vertical text; they and repeated names
    // are left out.
    for (const FXC_FontFacePair& pair : core->GetFontFaceList())
        if (!pair.first.isEmpty() && !pair.first.startsWith(u'@') && !names.contains(pair.first))
            names << pair.first;
    names.sort(Qt::CaseInsensitive);
    for (const QString& name : names)
        ListViewInsertItem(list, ListViewItemCount(list), name);
    if (mode == 1) {
        EnableList(true);
        QByteArray data;
        // The full-access printer handle is preferred, and the ordinary one serves for reading
        // when it is missing. OnApply writes only through the full-access one.
        CFXC_Printer* printer = printerInfo()->allAccess.get();
        if (!printer)
            printer = qx::fxc::FromHandle(printerInfo()->printer);
        if (printer && GetPrinterDriverData(printer, u"FFaces", data)) {
            // Faces are matched by their exact name, so a stored font that is no longer installed
            // simply has no entry to check.
            const QStringList chosen = DecodeFontFaces(data);
            for (int i = 0; i < ListViewItemCount(list); ++i)
                ListViewSetItemCheck(list, i, chosen.contains(ListViewItemText(list, i)));
        }
    } else {
        CheckAll(mode != 0);
        EnableList(false);
    }
    return 1;
}

BOOL CFXC_FontPage::OnClicked(HWND, int id)
{
    switch (id) {
    // The only mode button that leaves PDF/A switched on, since that setting itself requires all
    // fonts to be embedded. The other three clear it.
    case 1602:
        CheckAll(true);
        EnableList(false);
        return 1;
    case 1603:
        CheckAll(true);
        EnableList(false);
        ClearGeneralPdfA();
        return 1;
    case 1604:
        EnableList(true);
        ClearGeneralPdfA();
        return 1;
    case 1605:
        CheckAll(false);
        EnableList(false);
        ClearGeneralPdfA();
        return 1;
    case 1609:
        CheckAll(true);
        return 1;
    case 1610:
        CheckAll(false);
        return 1;
    default:
        return 0;
    }
}

// Reached when PDF/A is checked on the General page. It must not call ClearGeneralPdfA, which
// would undo the box that caused it. The mode field follows in OnApply, which reads the buttons.
void CFXC_FontPage::OnForceEmbedAll()
{
    for (int id : {1603, 1604, 1605})
        SetChecked(id, 0);
    SetChecked(1602, 1);
    CheckAll(true);
    EnableList(false);
}

BOOL CFXC_FontPage::WindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result)
{
    if (msg == WM_PAGE_EMBEDALLFONTS) {
        OnForceEmbedAll();
        // Returning 1 marks the message as handled with this result; all other messages go on to
        // the base class.
        result = 0;
        return 1;
    }
    return CFXC_PropertyPage::WindowProc(window, msg, w, l, result);
}

BOOL CFXC_FontPage::OnApply(int, NMHDR*)
{
    if (!m_hWnd)
        return 1;
    if (IsChecked(1605))
        mode = 0;
    else if (IsChecked(1604))
        mode = 1;
    else if (IsChecked(1602))
        mode = 2;
    else if (IsChecked(1603))
        mode = 3;
    warn = IsChecked(1606);
    bitmapSize = int(ControlText(1612).toLong());
    QStringList names;
    auto* list = qobject_cast<QTreeWidget*>(GetControl(1608));
    // Mode 0 stores an empty list, modes 2 and 3 store every face, and mode 1 only those whose box
    // is checked.
    for (int i = 0; list && mode != 0 && i < ListViewItemCount(list); ++i)
        if (mode != 1 || ListViewItemCheckState(list, i) == 2)
            names << ListViewItemText(list, i);
    if (FXC_PrinterInfo* info = printerInfo(); info && info->allAccess)
        SetPrinterDriverData(info->allAccess.get(), u"FFaces", EncodeFontFaces(names));
    if (fileExists()) {
        fileInt(u"Font", u"Embed", mode);
        fileInt(u"Font", u"FontWarnMsg", warn);
        fileInt(u"Font", u"BitmapFontSize", bitmapSize);
    }
    return 1;
}

// ---- Document Info ----

namespace {
// The same order as the value arrays in ShowValues, OnClicked and OnApply: title, subject, author,
// keywords, creator. A change here has to be made in all of them.
constexpr int kDocEdits[] = {1508, 1509, 1510, 1511, 1512};
}

CFXC_DocInfoPage::CFXC_DocInfoPage(HINSTANCE instance)
    : CFXC_PropertyPageOf(instance, nullptr, 1500)
{
    // The producer always comes from the text resources and is shown in a disabled edit;
    // LoadDefaults does not read it.
    producer = LoadText(2231);
}

void CFXC_DocInfoPage::LoadDefaults()
{
    add = userInt(u"AddDocInfo", 0);
    title = userString(u"DocTile", 260);
    subject = userString(u"DocSubject", 260);
    author = userString(u"DocAuthor", 260);
    keywords = userString(u"DocKeyWords", 260);
    creator = userString(u"DocCreator", 260);
    WriteSection();
}

void CFXC_DocInfoPage::WriteSection()
{
    if (!fileExists())
        return;
    fileInt(u"DocumentInfo", u"IsAddDocInfo", add);
    fileString(u"DocumentInfo", u"Title", title);
    fileString(u"DocumentInfo", u"Subject", subject);
    fileString(u"DocumentInfo", u"Author", author);
    fileString(u"DocumentInfo", u"KeyWords", keywords);
    fileString(u"DocumentInfo", u"Creator", creator);
}

void CFXC_DocInfoPage::SaveDefaults()
{
    FXC_PrinterInfo* info = printerInfo();
    if (!info || !info->saveAsDefault)
        return;
    WriteUserDwordSetting(u"AddDocInfo", FX_DWORD(add));
    // With the option off only the option itself is saved, so the texts saved earlier remain in
    // the user settings.
    if (add != 1)
        return;
    writeUserString(u"DocTile", title);
    writeUserString(u"DocSubject", subject);
    writeUserString(u"DocAuthor", author);
    writeUserString(u"DocKeyWords", keywords);
    writeUserString(u"DocCreator", creator);
    writeUserString(u"DocProducer", producer);
}

// Unchecked, the edits are emptied and disabled while the fields keep their texts, which is how
// checking the box again can bring them back.
void CFXC_DocInfoPage::ShowValues(bool checked)
{
    const QString* values[] = {&title, &subject, &author, &keywords, &creator};
    for (int i = 0; i < 5; ++i) {
        SetControlText(kDocEdits[i], checked ? *values[i] : QString());
        enable(this, kDocEdits[i], checked);
    }
}

BOOL CFXC_DocInfoPage::OnInitDialog()
{
    CFXC_PropertyPage::OnInitDialog();
    for (int id : {1508, 1509, 1510, 1511, 1512, 1513})
        if (QLineEdit* edit = lineEdit(this, id))
            edit->setMaxLength(255);
    SetControlText(1513, producer);
    enable(this, 1513, false);
    SetChecked(1514, add == 1);
    ShowValues(add == 1);
    return 1;
}

BOOL CFXC_DocInfoPage::OnClicked(HWND, int id)
{
    if (id != 1514)
        return 0;
    const bool checked = IsChecked(1514);
    // The texts have to be taken from the edits before ShowValues empties them.
    if (!checked) {
        QString* values[] = {&title, &subject, &author, &keywords, &creator};
        for (int i = 0; i < 5; ++i)
            *values[i] = ControlText(kDocEdits[i]);
    }
    ShowValues(checked);
    return 1;
}

BOOL CFXC_DocInfoPage::OnApply(int, NMHDR*)
{
    if (!m_hWnd)
        return 1;
    add = IsChecked(1514);
    QString* values[] = {&title, &subject, &author, &keywords, &creator};
    // With the box unchecked the edits are empty, so the fields and the settings file receive
    // empty texts.
    for (int i = 0; i < 5; ++i)
        *values[i] = ControlText(kDocEdits[i]);
    producer = ControlText(1513);
    WriteSection();
    return 1;
}

// ---- About ----

namespace {

// The link line: opens the product's web page when clicked.
class LinkClick : public QObject {
public:
    explicit LinkClick(QLabel* label)
        : QObject(label)
    {
        label->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning true ends the handling of the press here, so the label itself does not see it.
        if (event->type() == QEvent::MouseButtonPress) {
            QDesktopServices::openUrl(QUrl(QStringLiteral("https://www.quorixpdf.com")));
            return true;
        }
        return false;
    }
};

}  // namespace

CFXC_AboutPage::CFXC_AboutPage(HINSTANCE instance)
    : CFXC_PropertyPageOf(instance, nullptr, 1000)
{}

BOOL CFXC_AboutPage::OnInitDialog()
{
    CFXC_PropertyPage::OnInitDialog();
    auto* link = qobject_cast<QLabel*>(GetControl(1007));
    // The property keeps a second opening of the page from adding another click filter.
    if (link && !link->property("fxcLink").toBool()) {
        link->setProperty("fxcLink", true);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(15);
        font.setUnderline(true);
        link->setFont(font);
        link->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));
        link->setCursor(Qt::PointingHandCursor);
        link->setToolTip(QStringLiteral("https://www.quorixpdf.com"));
        new LinkClick(link);
    }
    return 1;
}

// ---- The module ----

CFXC_UIBaseModule::CFXC_UIBaseModule(HINSTANCE instance)
    : m_instance(instance)
{}

CFXC_UIBaseModule::~CFXC_UIBaseModule()
{
    // Only the registered module clears the pointer. After that RegisterUIBaseModule can create a
    // new one.
    if (theModule() == this)
        theModule() = nullptr;
}

BOOL CFXC_UIBaseModule::CreatePages(void*)
{
    IFXC_CoreModule* core = GetCoreModule();
    if (!core)
        return 0;
    // The module owns the pages and the sheet is given plain pointers, so Release has to take them
    // out of the sheet first. Calling this twice would destroy the first pages while the sheet
    // still lists them.
    m_general = std::make_unique<CFXC_GeneralPage>(m_instance);
    m_layout = std::make_unique<CFXC_LayoutPage>(m_instance);
    m_fonts = std::make_unique<CFXC_FontPage>(m_instance);
    m_docInfo = std::make_unique<CFXC_DocInfoPage>(m_instance);
    m_about = std::make_unique<CFXC_AboutPage>(m_instance);
    IFXC_PropertySheet* sheet = core->GetPropertySheet();
    for (CFXC_PropertyPage* page : std::initializer_list<CFXC_PropertyPage*> {
             m_general.get(), m_layout.get(), m_fonts.get(), m_docInfo.get(), m_about.get()})
        sheet->AddPage(page);
    return 1;
}

void CFXC_UIBaseModule::LoadDefaults()
{
    // The pages are null until CreatePages has run, in which case nothing is loaded. The about
    // page has no settings and is not listed.
    if (m_fonts)
        m_fonts->LoadDefaults();
    if (m_layout)
        m_layout->LoadDefaults();
    if (m_general)
        m_general->LoadDefaults();
    if (m_docInfo)
        m_docInfo->LoadDefaults();
}

void CFXC_UIBaseModule::SaveDefaults()
{
    if (m_fonts)
        m_fonts->SaveDefaults();
    if (m_layout)
        m_layout->SaveDefaults();
    if (m_general)
        m_general->SaveDefaults();
    if (m_docInfo)
        m_docInfo->SaveDefaults();
}

void CFXC_UIBaseModule::Release()
{
    if (IFXC_CoreModule* core = GetCoreModule()) {
        IFXC_PropertySheet* sheet = core->GetPropertySheet();
        for (CFXC_PropertyPage* page : std::initializer_list<CFXC_PropertyPage*> {
                 m_general.get(), m_layout.get(), m_fonts.get(), m_docInfo.get(), m_about.get()})
            if (page)
                sheet->RemovePage(page);
    }
    // Deletes the module and with it the pages, so it must have been created with new, as
    // RegisterUIBaseModule does, and no pointer to it may be used afterwards.
    delete this;
}

IFXC_PluginModule* RegisterUIBaseModule(HINSTANCE instance)
{
    // A later call returns the existing module and ignores its argument, so the dialog templates
    // are added once per module. They are added before any page can be created from them.
    if (!theModule()) {
        if (CFXC_Resources* resources = CFXC_Resources::Of(instance))
            AddBaseTemplates(*resources);
        theModule() = new CFXC_UIBaseModule(instance);
    }
    return theModule();
}

// Null before RegisterUIBaseModule and again after Release.
CFXC_UIBaseModule* UIBaseModule()
{
    return theModule();
}

}  // namespace qx::fxc

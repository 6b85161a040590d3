#include "host/preferences.h"

#include "host/app_impl.h"
#include "host/lang.h"
#include "host/registry_manager.h"
#include "host/tool.h"
#include "platform/strings.h"

#include <charconv>
#include <cstring>
#include <span>

namespace qx::host {

int PreferenceInt(const QString& text)
{
    return LeadingDecimal(text);
}

double PreferenceReal(const QString& text)
{
    const std::string bytes = qx::platform::toMultiByte(text);
    std::size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r')))
        ++i;
    if (i < bytes.size() && bytes[i] == '+')
        ++i;
    double value = 0.0;
    const char* begin = bytes.data() + i;
    const auto result =
        std::from_chars(begin, bytes.data() + bytes.size(), value, std::chars_format::fixed);
    return result.ec == std::errc() ? value : 0.0;
}

QString FormatPreferenceReal(double value)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return QString::fromLatin1(buffer, result.ec == std::errc() ? result.ptr - buffer : 0);
}

}  // namespace qx::host

namespace {

const QString kCommn = QStringLiteral("Settings\\Commn");
const QString kPrint = QStringLiteral("Settings\\Print");
const QString kShowState = QStringLiteral("Settings\\ShowState");
const QString kHistoryOptions = QStringLiteral("Settings\\History\\Options");
const QString kLastSession = QStringLiteral("Settings\\History\\LastSession");
const QString kReadState = QStringLiteral("Settings\\ReadState");
const QString kLevState = QStringLiteral("Settings\\LevState");
const QString kShowFullScreen = QStringLiteral("Settings\\ShowFullScreen");
const QString kOthers = QStringLiteral("Settings\\Others");
const QString kIE = QStringLiteral("Settings\\IE");
const QString kPrevThumbnailAssoc = QStringLiteral("Settings\\PrevThumbnailAssoc");
const QString kEmbedDocAssoc = QStringLiteral("Settings\\EmbedDocAssoc");

// Reads the values of one section as text; a field changes only when its text is not empty.
// With `keyed` the section is opened (created) and read through its key, otherwise every value
// is read with GetProfileString (the section is not created).
class SectionReader {
public:
    SectionReader(IReader_RegistryManager* reg, const QString& section, bool keyed = true)
        : m_reg(reg)
        , m_section(section)
        , m_key(keyed ? reg->OpenSection(section) : nullptr)
        , m_keyed(keyed)
    {}
    ~SectionReader()
    {
        if (m_key)
            m_reg->CloseKey(m_key);
    }
    SectionReader(const SectionReader&) = delete;
    SectionReader& operator=(const SectionReader&) = delete;

    QString text(const QString& name, const QString& def = {})
    {
        return m_keyed ? m_reg->GetKeyString(m_key, name, def)
                       : m_reg->GetProfileString(m_section, name, def);
    }
    void readInt(const QString& name, int& field)
    {
        const QString t = text(name);
        if (!t.isEmpty())
            field = qx::host::PreferenceInt(t);
    }
    void readReal(const QString& name, double& field)
    {
        const QString t = text(name);
        if (!t.isEmpty())
            field = qx::host::PreferenceReal(t);
    }
    void readString(const QString& name, QString& field)
    {
        const QString t = text(name);
        if (!t.isEmpty())
            field = t;
    }
    // Read with a default text, converted whatever it is.
    void readIntWithDefault(const QString& name, const QString& def, int& field)
    {
        field = qx::host::PreferenceInt(text(name, def));
    }

private:
    IReader_RegistryManager* m_reg;
    QString m_section;
    PDE_HKEY m_key;
    bool m_keyed;
};

// Deletes a section and writes its values anew as text.
class SectionWriter {
public:
    SectionWriter(IReader_RegistryManager* reg, const QString& section, bool keyed = true)
        : m_reg(reg)
        , m_section(section)
        , m_keyed(keyed)
    {
        m_reg->DeleteSection(section);
        m_key = keyed ? m_reg->OpenSection(section) : nullptr;
    }
    ~SectionWriter()
    {
        if (m_key)
            m_reg->CloseKey(m_key);
    }
    SectionWriter(const SectionWriter&) = delete;
    SectionWriter& operator=(const SectionWriter&) = delete;

    void text(const QString& name, const QString& value)
    {
        if (m_keyed)
            m_reg->WriteKeyString(m_key, name, &value);
        else
            m_reg->WriteProfileString(m_section, name, &value);
    }
    void integer(const QString& name, int value) { text(name, QString::number(value)); }
    void real(const QString& name, double value)
    {
        text(name, qx::host::FormatPreferenceReal(value));
    }

private:
    IReader_RegistryManager* m_reg;
    QString m_section;
    PDE_HKEY m_key = nullptr;
    bool m_keyed;
};

float binaryFloat(IReader_RegistryManager* reg, PDE_HKEY key, const QString& name, float current)
{
    unsigned char* bytes = nullptr;
    unsigned count = 0;
    float value = current;
    if (reg->GetKeyBinary(key, name, &bytes, &count) && count >= 4)
        std::memcpy(&value, bytes, 4);
    delete[] bytes;
    return value;
}

// One stored field: its value name, the field (one of the three), the default text it is read
// with (null: a missing value leaves the field alone; UnitType's default is the language's
// unit) and whether it is read and written.
struct PrefKey {
    const char* name;
    int CPE_Preferences::*integer = nullptr;
    double CPE_Preferences::*real = nullptr;
    QString CPE_Preferences::*text = nullptr;
    const char* def = nullptr;
    bool load = true;
    bool save = true;
};

// One section: read and written through its key (keyed) or value by value, in table order.
struct PrefSection {
    const QString* name;
    bool readKeyed;
    bool writeKeyed;
    std::span<const PrefKey> keys;
};

using P = CPE_Preferences;

// Commn: LastTool and FirstRun follow the table (the current tool and the first-run flag).
const PrefKey kCommnKeys[] = {
    {"DPI_SNAPSHOT_FIXED", &P::snapshotDpiFixed},
    {"DPI_SNAPSHOT_CMMN", &P::snapshotDpiCommon},
    {"ExtractURL", &P::extractUrl},
    {"PrintAsImages", &P::printTextAsGraphics, nullptr, nullptr, nullptr, true, false},
    {"MenuRow", &P::menuRow},
    {"HandToolSelection", &P::handToolSelection},
    {"ExtractWord", &P::extractWord},
    {"TabClose", &P::tabClose},
    {"TabWidth", &P::tabWidth},
    {"IndexMinMode", &P::indexMinMode},
};
const PrefKey kPrintKeys[] = {
    {"UseGraphicsPrintAsImages", &P::printTextAsGraphics},
    {"ShowBatchJobPrompt", &P::showBatchJobPrompt},
    {"ShowBatchPrintSettingPrompt", &P::showBatchPrintSettingPrompt},
};
const PrefKey kShowStateKeys[] = {
    {"GridIsVisible", &P::gridIsVisible},
    {"CheckLogicalPage", &P::checkLogicalPage},
    {"UseHilightType", &P::useHilightType, nullptr, nullptr, "0"},
    {"DefaultZoom", nullptr, &P::defaultZoom},
    {"MarginSize", &P::marginSize},
    {"UserMargin", &P::userMargin},
    {"FacingNumber", &P::facingNumber},
    {"UseCustomizeFacing", &P::useCustomizeFacing},
    {"DisplayMode", &P::displayMode},
    {"ZoomMode", &P::zoomMode},
};
// History\Options, read by LoadHistory; the last session's documents follow it.
const PrefKey kHistoryKeys[] = {
    {"UseHistoryWhenOpen", &P::useHistoryWhenOpen},
    {"LastSession", &P::lastSession},
    {"MaxItemSize", &P::maxItemSize},
    {"RecListSize", &P::recListSize},
};
const PrefKey kReadStateKeys[] = {
    {"Mode", &P::readingMode},
    {"PageCount", &P::readingPageCount},
};
const PrefKey kLevStateKeys[] = {
    {"ShowCloseTabsPrompt", &P::showCloseTabsPrompt},
    {"PageForeClr", &P::pageForeColor},
    {"PageBackClr", &P::pageBackColor},
    {"ReplacePageClr", &P::replacePageColor},
    {"UseTwoClr", &P::useTwoColor},
    {"CustomizeClr", &P::customizeColor},
    {"UnitType", &P::unitType, nullptr, nullptr, ""},
    {"ShowFullScreenPrompt", &P::showFullScreenPrompt},
    {"AllowHideBars", &P::allowHideBars},
    {"OpenMode", &P::openMode},
    {"ReadmodeInIE", &P::readModeInIE},
};
const PrefKey kShowFullScreenKeys[] = {
    {"FullScreen_BgClr", &P::fullScreenBgColor},
    {"FullScreen_DisplayBookmark", &P::fullScreenDisplayBookmark},
    {"FullScreen_DisplayTabBar", &P::fullScreenDisplayTabBar},
    {"FullScreen_ShowMenuBar", &P::fullScreenShowMenuBar},
    {"FullScreen_ShowExitBtn", &P::fullScreenShowExitBtn},
    {"FullScreen_DisplayMode", &P::fullScreenDisplayMode},
    {"FullScreen_HandDown", &P::fullScreenHandDown},
    {"FullScreen_IgnoreTrans", &P::fullScreenIgnoreTrans},
    {"FullScreen_TransNav", &P::fullScreenTransNav},
    {"FullScreen_TransType", nullptr, nullptr, &P::fullScreenTransType},
    {"FullScreen_TransDI", nullptr, nullptr, &P::fullScreenTransDI},
    {"FullScreen_TransDOP", nullptr, nullptr, &P::fullScreenTransDOP},
};
const PrefKey kOthersKeys[] = {
    {"EnableJS", &P::enableJS},
    {"SaveType", &P::saveType},
    {"OpenFolder", nullptr, nullptr, &P::openFolder},
    {"SingleMenu", &P::singleMenu, nullptr, nullptr, "1"},
    {"ShowOpenURLPrompt", &P::showOpenUrlPrompt, nullptr, nullptr, "0"},
};
const PrefKey kPrevThumbnailAssocKeys[] = {
    {"UsingPreView", &P::usingPreview},
    {"ThumbAssoc", &P::thumbAssoc},
};
const PrefKey kEmbedDocAssocKeys[] = {
    {"EmbDoc", &P::embedDocAssoc},
};

// Every section, in the order they are read and written (IE is deleted before
// PrevThumbnailAssoc is written).
const PrefSection kSections[] = {
    {&kCommn, true, true, kCommnKeys},
    {&kPrint, true, true, kPrintKeys},
    {&kShowState, true, true, kShowStateKeys},
    {&kHistoryOptions, true, true, kHistoryKeys},
    {&kReadState, false, false, kReadStateKeys},
    {&kLevState, true, true, kLevStateKeys},
    {&kShowFullScreen, true, false, kShowFullScreenKeys},
    {&kOthers, true, true, kOthersKeys},
    {&kPrevThumbnailAssoc, false, false, kPrevThumbnailAssocKeys},
    {&kEmbedDocAssoc, false, false, kEmbedDocAssocKeys},
};

}  // namespace

CPE_Preferences::CPE_Preferences()
    : snapshotDpiFixed(0)
    , snapshotDpiCommon(72)
    , printTextAsGraphics(0)
    , showBatchJobPrompt(1)
    , showBatchPrintSettingPrompt(1)
    , extractUrl(1)
    , extractWord(1)
    , tabClose(0)
    , tabWidth(150)
    , indexMinMode(0)
    , menuRow(1)
    , inPlaceFrameOption(0)
    , handToolSelection(1)
    , usingPreview(1)
    , thumbAssoc(1)
    , embedDocAssoc(0)
    , gridIsVisible(0)
    , clearTypeOff(0)
    , defaultZoom(1.0)
    , marginSize(8)
    , userMargin(0)
    , facingNumber(2)
    , useCustomizeFacing(0)
    , checkLogicalPage(1)
    , useHilightType(0)
    , navigationPaneOnOpen(QStringLiteral("UseInitialView"))
    , displayMode(1)
    , zoomMode(4)
    , lastSession(0)
    , useHistoryWhenOpen(1)
    , maxItemSize(50)
    , recListSize(4)
    , lastSessionCount(0)
    , readingMode(2)
    , readingPageCount(50)
    , restartMutexOption(0)
    , showCloseTabsPrompt(1)
    , showFullScreenPrompt(1)
    , allowHideBars(1)
    , pageForeColor(0)
    , pageBackColor(16777215)
    , replacePageColor(0)
    , useTwoColor(1)
    , customizeColor(0)
    , unitType(DefaultUnitType(0))
    , openMode(0)
    , readModeInIE(0)
    , viewerFlag(1)
    , mailCopyOption(1)
    , fullScreenBgColor(0)
    , fullScreenDisplayBookmark(0)
    , fullScreenRestoreOption(0)
    , fullScreenDisplayTabBar(0)
    , fullScreenShowMenuBar(0)
    , fullScreenShowExitBtn(1)
    , fullScreenDisplayMode(1)
    , fullScreenHandDown(1)
    , fullScreenIgnoreTrans(0)
    , fullScreenTransNav(0)
    , enableJS(1)
    , documentActionRestriction(1)
    , documentActionException(0)
    , documentOption(1)
    , documentActionExceptionValue(1)
    , webAccessMode(3)
    , saveType(0)
    , checkDefaultApplication(1)
    , singleMenu(1)
    , showOpenUrlPrompt(0)
    , restartSession(0)
    , firstRun(1)
{}

int CPE_Preferences::DefaultUnitType(int languageId)
{
    return languageId == 0 || languageId == 49011 || languageId == 49111 ? 1 : 2;
}

void CPE_Preferences::Load()
{
    CPE_AppImpl* app = CPE_AppImpl::Get();
    if (app)
        Load(app->GetRegistryManager(), app, GetCurrentLanguageId());
}

void CPE_Preferences::Load(IReader_RegistryManager* reg, IPDE_App* app, int languageId)
{
    if (!reg)
        return;
    qx::host::RegistryBatch batch(reg);
    for (const PrefSection& section : kSections) {
        if (section.name == &kHistoryOptions) {
            LoadHistory(reg);
            continue;
        }
        SectionReader r(reg, *section.name, section.readKeyed);
        for (const PrefKey& key : section.keys) {
            if (!key.load)
                continue;
            const QString name = QString::fromLatin1(key.name);
            if (key.def && key.integer) {
                const QString def = key.integer == &CPE_Preferences::unitType
                    ? QString::number(DefaultUnitType(languageId))
                    : QString::fromLatin1(key.def);
                r.readIntWithDefault(name, def, this->*key.integer);
            } else if (key.integer) {
                r.readInt(name, this->*key.integer);
            } else if (key.real) {
                r.readReal(name, this->*key.real);
            } else if (key.text) {
                r.readString(name, this->*key.text);
            }
        }
        if (section.name == &kCommn) {
            const QString lastTool = r.text(QStringLiteral("LastTool"), QStringLiteral("Hand"));
            if (!lastTool.isEmpty() && app)
                app->SetCurrentToolByName(
                    qx::platform::toByteArray(qx::platform::toMultiByte(lastTool)), 1);
            r.readIntWithDefault(QStringLiteral("FirstRun"), QStringLiteral("1"), firstRun);
        }
    }
}

void CPE_Preferences::LoadHistory()
{
    if (CPE_AppImpl* app = CPE_AppImpl::Get())
        LoadHistory(app->GetRegistryManager());
}

void CPE_Preferences::LoadHistory(IReader_RegistryManager* reg)
{
    if (!reg)
        return;
    qx::host::RegistryBatch batch(reg);
    {
        SectionReader r(reg, kHistoryOptions);
        for (const PrefKey& key : kHistoryKeys)
            r.readInt(QString::fromLatin1(key.name), this->*key.integer);
    }
    if (!lastSession && !restartSession)
        return;
    const int count = reg->GetSubSectionCount(kLastSession);
    lastSessionCount = count;
    if (count == 0 && lastSessionEntries.empty())
        return;
    lastSessionEntries.assign(static_cast<std::size_t>(count), CPE_LastSessionEntry());
    SectionReader(reg, kLastSession, false).readString(QStringLiteral("Active"), lastSessionActive);
    for (int i = 0; i < count; ++i) {
        CPE_LastSessionEntry& entry = lastSessionEntries[static_cast<std::size_t>(i)];
        const QString section = kLastSession + u'\\' + reg->GetSubSectionName(kLastSession, i);
        PDE_HKEY key = reg->OpenSection(section);
        entry.fileName = reg->GetKeyString(key, QStringLiteral("FileName"), QString());
        if (!entry.fileName.isEmpty()) {
            entry.left = binaryFloat(reg, key, QStringLiteral("Left"), entry.left);
            entry.top = binaryFloat(reg, key, QStringLiteral("Top"), entry.top);
            entry.page = reg->GetKeyInt(key, QStringLiteral("Page"), 0);
            entry.facing = reg->GetKeyInt(key, QStringLiteral("Facing"), 0);
            entry.zoomFactor =
                binaryFloat(reg, key, QStringLiteral("ZoomFactor"), entry.zoomFactor);
            entry.zoomMode = reg->GetKeyInt(key, QStringLiteral("ZoomMode"), 0);
            entry.displayMode = reg->GetKeyInt(key, QStringLiteral("DisplayMode"), 0);
            entry.useCoverPage = reg->GetKeyInt(key, QStringLiteral("UseCoverPage"), 0);
        }
        if (key)
            reg->CloseKey(key);
    }
}

void CPE_Preferences::Save()
{
    if (CPE_AppImpl* app = CPE_AppImpl::Get())
        Save(app->GetRegistryManager(), app);
}

void CPE_Preferences::Save(IReader_RegistryManager* reg, IPDE_App* app)
{
    if (!reg)
        return;
    qx::host::RegistryBatch batch(reg);
    for (const PrefSection& section : kSections) {
        if (section.name == &kPrevThumbnailAssoc)
            reg->DeleteSection(kIE);
        {
            SectionWriter w(reg, *section.name, section.writeKeyed);
            for (const PrefKey& key : section.keys) {
                if (!key.save)
                    continue;
                const QString name = QString::fromLatin1(key.name);
                if (key.integer)
                    w.integer(name, this->*key.integer);
                else if (key.real)
                    w.real(name, this->*key.real);
                else if (key.text)
                    w.text(name, this->*key.text);
            }
            if (section.name == &kCommn) {
                if (IPDE_Tool* tool = app ? app->GetCurrentTool() : nullptr)
                    w.text(QStringLiteral("LastTool"),
                        qx::platform::toWide(qx::platform::toStdString(tool->GetName())));
                w.text(QStringLiteral("FirstRun"), QStringLiteral("0"));
            }
        }
        if (section.name == &kHistoryOptions)
            saveLastSession(reg);
    }
}

void CPE_Preferences::saveLastSession(IReader_RegistryManager* reg)
{
    if ((lastSession || restartSession) && !lastSessionEntries.empty()) {
        reg->DeleteSection(kLastSession);
        reg->WriteProfileString(kLastSession, QStringLiteral("Active"), &lastSessionActive);
        for (const CPE_LastSessionEntry& entry : lastSessionEntries) {
            const QString section = kLastSession + u'\\' +
                QStringLiteral("%1").arg(entry.number, 4, 10, QLatin1Char('0'));
            PDE_HKEY key = reg->OpenSection(section);
            if (!entry.fileName.isEmpty()) {
                reg->WriteKeyBinary(key, QStringLiteral("Left"), &entry.left, 4);
                reg->WriteKeyBinary(key, QStringLiteral("Top"), &entry.top, 4);
                reg->WriteKeyString(key, QStringLiteral("FileName"), &entry.fileName);
                reg->WriteKeyInt(key, QStringLiteral("Page"), entry.page);
                reg->WriteKeyInt(key, QStringLiteral("Facing"), entry.facing ? 1 : 0);
                reg->WriteKeyBinary(key, QStringLiteral("ZoomFactor"), &entry.zoomFactor, 4);
                reg->WriteKeyInt(key, QStringLiteral("ZoomMode"), entry.zoomMode);
                reg->WriteKeyInt(key, QStringLiteral("DisplayMode"), entry.displayMode);
                reg->WriteKeyInt(key, QStringLiteral("UseCoverPage"), entry.useCoverPage);
            }
            if (key)
                reg->CloseKey(key);
        }
    } else {
        reg->DeleteSection(kLastSession);
    }
    lastSessionEntries.clear();
    lastSessionCount = 0;
}

CPE_Preferences& thePreferences()
{
    static CPE_Preferences preferences;
    return preferences;
}

#include "host/preferences.h"

#include "host/app_impl.h"
#include "host/lang.h"
#include "host/registry_manager.h"
#include "host/tool.h"
#include "platform/strings.h"

#include <charconv>
#include <cstring>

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
    {
        SectionReader r(reg, kCommn);
        r.readInt(QStringLiteral("DPI_SNAPSHOT_FIXED"), snapshotDpiFixed);
        r.readInt(QStringLiteral("DPI_SNAPSHOT_CMMN"), snapshotDpiCommon);
        r.readInt(QStringLiteral("ExtractURL"), extractUrl);
        r.readInt(QStringLiteral("PrintAsImages"), printTextAsGraphics);
        r.readInt(QStringLiteral("MenuRow"), menuRow);
        r.readInt(QStringLiteral("HandToolSelection"), handToolSelection);
        r.readInt(QStringLiteral("ExtractWord"), extractWord);
        r.readInt(QStringLiteral("TabClose"), tabClose);
        r.readInt(QStringLiteral("TabWidth"), tabWidth);
        r.readInt(QStringLiteral("IndexMinMode"), indexMinMode);
        const QString lastTool = r.text(QStringLiteral("LastTool"), QStringLiteral("Hand"));
        if (!lastTool.isEmpty() && app)
            app->SetCurrentToolByName(
                qx::platform::toByteArray(qx::platform::toMultiByte(lastTool)), 1);
        r.readIntWithDefault(QStringLiteral("FirstRun"), QStringLiteral("1"), firstRun);
    }
    {
        SectionReader r(reg, kPrint);
        r.readInt(QStringLiteral("UseGraphicsPrintAsImages"), printTextAsGraphics);
        r.readInt(QStringLiteral("ShowBatchJobPrompt"), showBatchJobPrompt);
        r.readInt(QStringLiteral("ShowBatchPrintSettingPrompt"), showBatchPrintSettingPrompt);
    }
    {
        SectionReader r(reg, kShowState);
        r.readInt(QStringLiteral("GridIsVisible"), gridIsVisible);
        r.readInt(QStringLiteral("CheckLogicalPage"), checkLogicalPage);
        r.readIntWithDefault(QStringLiteral("UseHilightType"), QStringLiteral("0"), useHilightType);
        r.readReal(QStringLiteral("DefaultZoom"), defaultZoom);
        r.readInt(QStringLiteral("MarginSize"), marginSize);
        r.readInt(QStringLiteral("UserMargin"), userMargin);
        r.readInt(QStringLiteral("FacingNumber"), facingNumber);
        r.readInt(QStringLiteral("UseCustomizeFacing"), useCustomizeFacing);
        r.readInt(QStringLiteral("DisplayMode"), displayMode);
        r.readInt(QStringLiteral("ZoomMode"), zoomMode);
    }
    LoadHistory(reg);
    {
        SectionReader r(reg, kReadState, false);
        r.readInt(QStringLiteral("Mode"), readingMode);
        r.readInt(QStringLiteral("PageCount"), readingPageCount);
    }
    {
        SectionReader r(reg, kLevState);
        r.readInt(QStringLiteral("ShowCloseTabsPrompt"), showCloseTabsPrompt);
        r.readInt(QStringLiteral("ShowFullScreenPrompt"), showFullScreenPrompt);
        r.readInt(QStringLiteral("AllowHideBars"), allowHideBars);
        r.readInt(QStringLiteral("PageForeClr"), pageForeColor);
        r.readInt(QStringLiteral("PageBackClr"), pageBackColor);
        r.readInt(QStringLiteral("ReplacePageClr"), replacePageColor);
        r.readInt(QStringLiteral("UseTwoClr"), useTwoColor);
        r.readInt(QStringLiteral("CustomizeClr"), customizeColor);
        r.readIntWithDefault(
            QStringLiteral("UnitType"), QString::number(DefaultUnitType(languageId)), unitType);
        r.readInt(QStringLiteral("OpenMode"), openMode);
        r.readInt(QStringLiteral("ReadmodeInIE"), readModeInIE);
    }
    {
        SectionReader r(reg, kShowFullScreen);
        r.readInt(QStringLiteral("FullScreen_BgClr"), fullScreenBgColor);
        r.readInt(QStringLiteral("FullScreen_DisplayBookmark"), fullScreenDisplayBookmark);
        r.readInt(QStringLiteral("FullScreen_DisplayTabBar"), fullScreenDisplayTabBar);
        r.readInt(QStringLiteral("FullScreen_ShowMenuBar"), fullScreenShowMenuBar);
        r.readInt(QStringLiteral("FullScreen_ShowExitBtn"), fullScreenShowExitBtn);
        r.readInt(QStringLiteral("FullScreen_DisplayMode"), fullScreenDisplayMode);
        r.readInt(QStringLiteral("FullScreen_HandDown"), fullScreenHandDown);
        r.readInt(QStringLiteral("FullScreen_IgnoreTrans"), fullScreenIgnoreTrans);
        r.readInt(QStringLiteral("FullScreen_TransNav"), fullScreenTransNav);
        r.readString(QStringLiteral("FullScreen_TransType"), fullScreenTransType);
        r.readString(QStringLiteral("FullScreen_TransDI"), fullScreenTransDI);
        r.readString(QStringLiteral("FullScreen_TransDOP"), fullScreenTransDOP);
    }
    {
        SectionReader r(reg, kOthers);
        r.readInt(QStringLiteral("EnableJS"), enableJS);
        r.readInt(QStringLiteral("SaveType"), saveType);
        r.readString(QStringLiteral("OpenFolder"), openFolder);
        r.readIntWithDefault(QStringLiteral("SingleMenu"), QStringLiteral("1"), singleMenu);
        r.readIntWithDefault(
            QStringLiteral("ShowOpenURLPrompt"), QStringLiteral("0"), showOpenUrlPrompt);
    }
    {
        SectionReader r(reg, kPrevThumbnailAssoc, false);
        r.readInt(QStringLiteral("UsingPreView"), usingPreview);
        r.readInt(QStringLiteral("ThumbAssoc"), thumbAssoc);
    }
    {
        SectionReader r(reg, kEmbedDocAssoc, false);
        r.readInt(QStringLiteral("EmbDoc"), embedDocAssoc);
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
        r.readInt(QStringLiteral("UseHistoryWhenOpen"), useHistoryWhenOpen);
        r.readInt(QStringLiteral("LastSession"), lastSession);
        r.readInt(QStringLiteral("MaxItemSize"), maxItemSize);
        r.readInt(QStringLiteral("RecListSize"), recListSize);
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
    {
        SectionWriter w(reg, kCommn);
        w.integer(QStringLiteral("DPI_SNAPSHOT_FIXED"), snapshotDpiFixed);
        w.integer(QStringLiteral("DPI_SNAPSHOT_CMMN"), snapshotDpiCommon);
        w.integer(QStringLiteral("ExtractURL"), extractUrl);
        w.integer(QStringLiteral("MenuRow"), menuRow);
        w.integer(QStringLiteral("HandToolSelection"), handToolSelection);
        w.integer(QStringLiteral("ExtractWord"), extractWord);
        w.integer(QStringLiteral("TabClose"), tabClose);
        w.integer(QStringLiteral("TabWidth"), tabWidth);
        w.integer(QStringLiteral("IndexMinMode"), indexMinMode);
        if (IPDE_Tool* tool = app ? app->GetCurrentTool() : nullptr)
            w.text(QStringLiteral("LastTool"),
                qx::platform::toWide(qx::platform::toStdString(tool->GetName())));
        w.text(QStringLiteral("FirstRun"), QStringLiteral("0"));
    }
    {
        SectionWriter w(reg, kPrint);
        w.integer(QStringLiteral("UseGraphicsPrintAsImages"), printTextAsGraphics);
        w.integer(QStringLiteral("ShowBatchJobPrompt"), showBatchJobPrompt);
        w.integer(QStringLiteral("ShowBatchPrintSettingPrompt"), showBatchPrintSettingPrompt);
    }
    {
        SectionWriter w(reg, kShowState);
        w.integer(QStringLiteral("GridIsVisible"), gridIsVisible);
        w.integer(QStringLiteral("CheckLogicalPage"), checkLogicalPage);
        w.integer(QStringLiteral("UseHilightType"), useHilightType);
        w.real(QStringLiteral("DefaultZoom"), defaultZoom);
        w.integer(QStringLiteral("MarginSize"), marginSize);
        w.integer(QStringLiteral("UserMargin"), userMargin);
        w.integer(QStringLiteral("FacingNumber"), facingNumber);
        w.integer(QStringLiteral("UseCustomizeFacing"), useCustomizeFacing);
        w.integer(QStringLiteral("DisplayMode"), displayMode);
        w.integer(QStringLiteral("ZoomMode"), zoomMode);
    }
    {
        SectionWriter w(reg, kHistoryOptions);
        w.integer(QStringLiteral("UseHistoryWhenOpen"), useHistoryWhenOpen);
        w.integer(QStringLiteral("LastSession"), lastSession);
        w.integer(QStringLiteral("MaxItemSize"), maxItemSize);
        w.integer(QStringLiteral("RecListSize"), recListSize);
    }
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
    {
        SectionWriter w(reg, kReadState, false);
        w.integer(QStringLiteral("Mode"), readingMode);
        w.integer(QStringLiteral("PageCount"), readingPageCount);
    }
    {
        SectionWriter w(reg, kLevState);
        w.integer(QStringLiteral("ShowCloseTabsPrompt"), showCloseTabsPrompt);
        w.integer(QStringLiteral("PageForeClr"), pageForeColor);
        w.integer(QStringLiteral("PageBackClr"), pageBackColor);
        w.integer(QStringLiteral("ReplacePageClr"), replacePageColor);
        w.integer(QStringLiteral("UseTwoClr"), useTwoColor);
        w.integer(QStringLiteral("CustomizeClr"), customizeColor);
        w.integer(QStringLiteral("UnitType"), unitType);
        w.integer(QStringLiteral("ShowFullScreenPrompt"), showFullScreenPrompt);
        w.integer(QStringLiteral("AllowHideBars"), allowHideBars);
        w.integer(QStringLiteral("OpenMode"), openMode);
        w.integer(QStringLiteral("ReadmodeInIE"), readModeInIE);
    }
    {
        SectionWriter w(reg, kShowFullScreen, false);
        w.integer(QStringLiteral("FullScreen_BgClr"), fullScreenBgColor);
        w.integer(QStringLiteral("FullScreen_DisplayBookmark"), fullScreenDisplayBookmark);
        w.integer(QStringLiteral("FullScreen_DisplayTabBar"), fullScreenDisplayTabBar);
        w.integer(QStringLiteral("FullScreen_ShowMenuBar"), fullScreenShowMenuBar);
        w.integer(QStringLiteral("FullScreen_ShowExitBtn"), fullScreenShowExitBtn);
        w.integer(QStringLiteral("FullScreen_DisplayMode"), fullScreenDisplayMode);
        w.integer(QStringLiteral("FullScreen_HandDown"), fullScreenHandDown);
        w.integer(QStringLiteral("FullScreen_IgnoreTrans"), fullScreenIgnoreTrans);
        w.integer(QStringLiteral("FullScreen_TransNav"), fullScreenTransNav);
        w.text(QStringLiteral("FullScreen_TransType"), fullScreenTransType);
        w.text(QStringLiteral("FullScreen_TransDI"), fullScreenTransDI);
        w.text(QStringLiteral("FullScreen_TransDOP"), fullScreenTransDOP);
    }
    {
        SectionWriter w(reg, kOthers);
        w.integer(QStringLiteral("EnableJS"), enableJS);
        w.integer(QStringLiteral("SaveType"), saveType);
        w.text(QStringLiteral("OpenFolder"), openFolder);
        w.integer(QStringLiteral("SingleMenu"), singleMenu);
        w.integer(QStringLiteral("ShowOpenURLPrompt"), showOpenUrlPrompt);
    }
    reg->DeleteSection(kIE);
    {
        SectionWriter w(reg, kPrevThumbnailAssoc, false);
        w.integer(QStringLiteral("UsingPreView"), usingPreview);
        w.integer(QStringLiteral("ThumbAssoc"), thumbAssoc);
    }
    {
        SectionWriter w(reg, kEmbedDocAssoc, false);
        w.integer(QStringLiteral("EmbDoc"), embedDocAssoc);
    }
}

CPE_Preferences& thePreferences()
{
    static CPE_Preferences preferences;
    return preferences;
}

// The facade's localisation, unit and product-text operations: thin forwards to the host's
// language, preference and shell routines.
#include "host/app_impl.h"
#include "host/lang.h"
#include "host/preferences.h"
#include "host/shell_routines.h"
#include "pdfcore/bitmap.h"
#include "platform/settings_store.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QLineEdit>
#include <QLocale>

#include <cstring>

namespace {

// The first or the second line-feed-separated part of a text.
QString& textPart(QString& out, BOOL first)
{
    // A part that does not exist comes back empty: "Open\nOpens a file" gives "Open" for first and
    // "Opens a file" otherwise, while a text without a line feed gives itself for first and an
    // empty text otherwise.
    if (!out.isEmpty())
        out = out.split(QLatin1Char('\n')).value(first ? 0 : 1);
    return out;
}

}  // namespace

int CPE_AppImpl::GetLanguageId()
{
    return GetCurrentLanguageId();
}

int& CPE_AppImpl::QueryLanguageId(int& out)
{
    out = GetCurrentLanguageId();
    return out;
}

BOOL CPE_AppImpl::IsRightToLeftLanguage()
{
    // Id 1 is the one language laid out from right to left here; a further one has to be added to
    // this test.
    return GetCurrentLanguageId() == 1 ? 1 : 0;
}

int& CPE_AppImpl::GetInstallLanguageId(int& out)
{
    out = ReadInstallLanguageId();
    return out;
}

QString& CPE_AppImpl::GetCurrentLanguageCode(QString& out)
{
    std::uint16_t id = 0;
    GetLanguageIdAndCode(id, out);
    return out;
}

QString& CPE_AppImpl::GetCustomProfileValue(QString& out, const QByteArray& key)
{
    return ReadCustomProfileValue(out, GetCurrentLanguageId(), key);
}

void CPE_AppImpl::LocalizeMenu(BOOL loaded, const QByteArray& moduleName, QMenu* menu, int menuId)
{
    LocalizeMenuEx(loaded, nullptr, moduleName, menu, static_cast<unsigned>(menuId));
}

void CPE_AppImpl::LocalizeModuleMenu(
    PDE_HINSTANCE module, const QByteArray& moduleName, QMenu* menu, int menuId)
{
    // The loaded flag is fixed at 0 and the module is handed on, whereas LocalizeMenu passes the
    // caller's flag and a null module; both end in the same routine.
    LocalizeMenuEx(0, module, moduleName, menu, static_cast<unsigned>(menuId));
}

void CPE_AppImpl::LocalizeDialog(
    IReader_ResourceProvider* provider, const QByteArray& moduleName, PDE_HWND dialog, int dialogId)
{
    LocalizeDialogWithProvider(provider, moduleName, dialog, static_cast<unsigned>(dialogId));
}

void CPE_AppImpl::LocalizeModuleDialog(
    PDE_HINSTANCE module, const QByteArray& moduleName, PDE_HWND dialog, int dialogId)
{
    (void)module;  // modules carry no resources of their own here
    TranslateDialogWindow(moduleName, dialog, static_cast<unsigned>(dialogId));
}

QString& CPE_AppImpl::LoadString(
    QString& out, IReader_ResourceProvider* provider, const QByteArray& moduleName, int id)
{
    return LoadLangStringEx(out, provider, moduleName, static_cast<unsigned>(id));
}

QString& CPE_AppImpl::LoadModuleString(
    QString& out, PDE_HINSTANCE module, const QByteArray& moduleName, int id)
{
    (void)module;
    return LoadLangString(out, moduleName, static_cast<unsigned>(id));
}

QString& CPE_AppImpl::LoadStringPart(QString& out, IReader_ResourceProvider* provider,
    const QByteArray& moduleName, int id, BOOL first)
{
    // The whole string is loaded first and then replaced by one of its halves, so a caller that
    // needs both halves calls twice, once with each value of first.
    return textPart(LoadString(out, provider, moduleName, id), first);
}

QString& CPE_AppImpl::LoadModuleStringPart(
    QString& out, PDE_HINSTANCE module, const QByteArray& moduleName, int id, BOOL first)
{
    return textPart(LoadModuleString(out, module, moduleName, id), first);
}

int CPE_AppImpl::GetUnitType()
{
    return thePreferences().unitType;
}

float CPE_AppImpl::ConvertUnits(float value, int from, int to)
{
    return ::ConvertUnit(value, from, to);
}

QString& CPE_AppImpl::GetProductDisplayName(QString& out)
{
    return ::GetProductName(out);
}

QString& CPE_AppImpl::GetVersionString(QString& out)
{
    return ::FormatFileVersion(out, 1);
}

QString& CPE_AppImpl::GetAppDataFolder(QString& out)
{
    // The leading :: is needed: without it the name would find this member again and the call
    // would recurse without end. The same holds for GetUnitName.
    return ::GetAppDataFolder(out);
}

IReader_JSRuntime* CPE_AppImpl::GetJSRuntimeIfEnabled()
{
    // While the preference is off GetJSRuntime is not called at all, so callers must be ready for
    // null.
    return thePreferences().enableJS ? GetJSRuntime() : nullptr;
}

QString& CPE_AppImpl::GetUnitName(QString& out, int unit)
{
    return ::GetUnitName(out, unit);
}

int CPE_AppImpl::GetPageUnit()
{
    return thePreferences().unitType;
}

int CPE_AppImpl::GetHighlightType()
{
    return thePreferences().useHilightType;
}

// Changes the text in place, and only for the four language ids tested below. With toPointOnly 0,
// "1,234.5" becomes "1.234,5"; with toPointOnly set, "1,5" becomes "1.5" and points already there
// stay.
void CPE_AppImpl::LocalizeDecimalSeparator(QString* text, BOOL toPointOnly)
{
    if (!text)
        return;
    const int language = GetLanguageId();
    if (language != 13 && language != 15 && language != 28 && language != 38)
        return;
    // Swap through a placeholder so that "," and "." exchange places.
    text->replace(u',', u'\x1');
    if (!toPointOnly)
        text->replace(u'.', u',');
    // This must come last: the marked places are the former commas, and turning them into points
    // any earlier would let the step before change them back to commas.
    text->replace(u'\x1', u'.');
}

// Answers from the copy in m_identity as long as the store's change count for the current user
// equals the one remembered with that copy; otherwise reads the five values again.
void CPE_AppImpl::GetIdentity(PDE_IdentityInfo& identity)
{
    const QString section = QStringLiteral("Settins\\Identity");
    IReader_RegistryManager* r = GetRegistryManager();
    // Every comment made asks for it: read again only once the settings have changed.
    const bool own = r == &m_registryManager;
    const std::uint64_t changes =
        own ? m_registryManager.store().changeCount(qx::platform::HKEY_CURRENT_USER) : 0;
    if (own && changes == m_identityChanges) {
        identity = m_identity;
        return;
    }
    // Without a registry manager each field is read as an empty text, so the caller's structure is
    // overwritten in that case too.
    auto read = [&](const char* name) {
        return r ? r->GetProfileString(section, QString::fromLatin1(name), QString()) : QString();
    };
    identity.name = read("IdentityName");
    identity.title = read("IdentityTitle");
    identity.organizationName = read("OrganizationName");
    identity.organizationUnit = read("OrganizationUnit");
    identity.emailAddress = read("EmailAddress");
    // Only the facade's own manager has a change count to compare, so values read through another
    // manager are not kept and are read on each call.
    if (own) {
        m_identity = identity;
        // What the reads themselves changed (a damaged file set aside) is read again next time.
        m_identityChanges =
            m_registryManager.store().changeCount(qx::platform::HKEY_CURRENT_USER) == changes
            ? changes
            : 0;
    }
}

// The layout follows the language id, not the system locale, except for id 0. For 5 March 2024,
// 09:07:02, the default layout gives "2024-03-05 09:07:02".
QString& CPE_AppImpl::FormatDateTime(QString& out, const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    const int language = GetLanguageId();
    if (language == 0) {
        // The system's own language: its short date and time formats.
        const QLocale locale;
        out = locale.toString(d, QLocale::ShortFormat) + u' ' +
            locale.toString(t, QLocale::ShortFormat);
        return out;
    }
    switch (language) {
    case 7:
    case 8:
    case 32: {
        // Hours from 12 on are reduced by 12 and marked pm, so 15:04:05 is written as "03:04:05
        // pm".
        const int hour = t.hour() >= 12 ? t.hour() - 12 : t.hour();
        out = QString::asprintf(t.hour() >= 12 ? "%04d-%02d-%02d %02d:%02d:%02d pm"
                                               : "%04d-%02d-%02d %02d:%02d:%02d am",
            d.year(), d.month(), d.day(), hour, t.minute(), t.second());
        break;
    }
    case 13:
    case 15:
        out = QString::asprintf("%02d-%02d-%04d %02d:%02d:%02d ", d.day(), d.month(), d.year(),
            t.hour(), t.minute(), t.second());
        break;
    case 36:
        // Day, month and hour are not padded here: 5 March 2024, 09:07:02, gives "5/3/2024
        // 9:07:02".
        out = QString::asprintf("%d/%d/%04d %d:%02d:%02d", d.day(), d.month(), d.year(), t.hour(),
            t.minute(), t.second());
        break;
    default:
        out = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
            t.hour(), t.minute(), t.second());
        break;
    }
    return out;
}

QString& CPE_AppImpl::GetUIFontName(QString& out)
{
    // Linux has no ANSI code page: the character set is 0.
    switch (GetLanguageId()) {
    case 49014:
    case 49016:
        out = QStringLiteral("Tahoma");
        break;
    default:
        out = QStringLiteral("Helvetica");
        break;
    }
    return out;
}

void CPE_AppImpl::GetDefaultGUIFont(QFont& out)
{
    out = QApplication::font();
}

// Derives the code from the name of the language's file: "lang_de_de.xml" gives "de_de". A
// language without a table entry or file name falls back to "en_us".
QString& CPE_AppImpl::GetLanguageCode(QString& out)
{
    const LanguageTableEntry* entry =
        FindLanguageEntry(static_cast<std::uint16_t>(GetLanguageId()));
    QString file = entry && entry->fileName ? QString::fromUtf16(entry->fileName)
                                            : QStringLiteral("lang_en_us.xml");
    const qsizetype dot = file.lastIndexOf(QLatin1String(".xml"));
    if (dot >= 0)
        file.truncate(dot);
    // The 5 is the length of "lang_"; whatever stands before that prefix is dropped with it, and a
    // name without the prefix is used whole.
    const qsizetype underscore = file.indexOf(QLatin1String("lang_"));
    out = underscore >= 0 ? file.mid(underscore + 5) : file;
    return out;
}

QString& CPE_AppImpl::GetAppFolder(QString& out)
{
    out = QCoreApplication::applicationDirPath();
    // Trailing slashes go so that callers can append "/name"; the size test keeps the root folder
    // "/" from becoming empty.
    while (out.endsWith(u'/') && out.size() > 1)
        out.chop(1);
    return out;
}

// The cache keeps ownership: the pointer is valid only while the entry stays in m_imageCache, and
// the caller must not delete it.
qx::pdfcore::Bitmap* CPE_AppImpl::FindCachedImage(int resourceId)
{
    auto it = m_imageCache.find(resourceId);
    return it == m_imageCache.end() ? nullptr : it->second.get();
}

// The cache key is the resource id alone, so the module matters only for the load that fills the
// entry. Null means id 0 or an image that could not be loaded; a failure is not remembered, so the
// next call tries again.
qx::pdfcore::Bitmap* CPE_AppImpl::LoadCachedImage(PDE_HINSTANCE module, int resourceId)
{
    if (resourceId == 0)
        return nullptr;
    if (qx::pdfcore::Bitmap* cached = FindCachedImage(resourceId))
        return cached;
    // The conversion fixes four bytes per pixel, the layout the row copy below relies on. A null
    // image stays null through it, so the single test afterwards covers a failed load as well.
    const QImage image = LoadPngAsBitmapHandle(module, static_cast<unsigned>(resourceId))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return nullptr;
    auto bitmap = std::make_unique<qx::pdfcore::Bitmap>(image.width(), image.height());
    // Each row is copied by the bitmap's stride, which therefore must not exceed the length of an
    // image row.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bitmap->scanLine(y), image.constScanLine(y), size_t(bitmap->stride()));
    // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
    qx::pdfcore::Bitmap* out = bitmap.get();
    m_imageCache[resourceId] = std::move(bitmap);
    return out;
}

QImage CPE_AppImpl::LoadImageBitmap(PDE_HINSTANCE module, int resourceId)
{
    return LoadPngAsBitmapHandle(module, static_cast<unsigned>(resourceId));
}

// Made on first use, with the maxItemSize in force at that moment; a later change of the
// preference does not reach a history that exists. Null while no maker is set.
CPE_ViewHistory* CPE_AppImpl::GetViewHistory()
{
    if (!m_viewHistory && m_viewHistoryMaker)
        m_viewHistory = m_viewHistoryMaker(thePreferences().maxItemSize, GetRegistryManager());
    return m_viewHistory.get();
}

// The text is written only when the field with id 20239 is found and enabled. Otherwise out keeps
// what the caller put in, so it should be initialised before the call.
void CPE_AppImpl::GetFindBoxText(QString& out)
{
    if (!m_mainWindow)
        return;
    for (QLineEdit* edit : m_mainWindow->findChildren<QLineEdit*>()) {
        if (qx::host::GetDlgCtrlID(edit) == 20239) {
            if (edit->isEnabled())
                out = edit->text();
            return;
        }
    }
}

// The facade's localisation, unit and product-text operations: thin forwards to the host's
// language, preference and shell routines.
#include "host/app_impl.h"
#include "host/lang.h"
#include "host/preferences.h"
#include "host/shell_routines.h"

namespace {

// The first or the second line-feed-separated part of a text.
QString& textPart(QString& out, BOOL first)
{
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
    return ::GetAppDataFolder(out);
}

IReader_JSRuntime* CPE_AppImpl::GetJSRuntimeIfEnabled()
{
    return thePreferences().enableJS ? GetJSRuntime() : nullptr;
}

void CPE_AppImpl::GetIdentity(PDE_IdentityInfo& identity)
{
    const QString section = QStringLiteral("Settins\\Identity");
    IReader_RegistryManager* settings = GetRegistryManager();
    identity.name = settings->GetProfileString(section, QStringLiteral("IdentityName"), {});
    identity.title = settings->GetProfileString(section, QStringLiteral("IdentityTitle"), {});
    identity.organizationName =
        settings->GetProfileString(section, QStringLiteral("OrganizationName"), {});
    identity.organizationUnit =
        settings->GetProfileString(section, QStringLiteral("OrganizationUnit"), {});
    identity.emailAddress = settings->GetProfileString(section, QStringLiteral("EmailAddress"), {});
}

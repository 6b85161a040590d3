/*
 * Forwards settings, text and dialog requests from code that holds no application pointer.
 * Routines that need the application look it up on every call, and each has a fallback without
 * one: a read gives the caller's default, a write reports 0, and a dialog or separator text is
 * left as it was.
 */
#include "host/registry_manager_globals.h"

#include "host/app_impl.h"
#include "host/lang.h"
#include "host/preferences.h"
#include "host/registry_manager.h"
#include "host/shell_routines.h"
#include "platform/prompts.h"

int GetUnitType()
{
    return thePreferences().unitType;
}

int IsPrintTextAsGraphics()
{
    return thePreferences().printTextAsGraphics;
}

int IsCommentSummaryAvailable()
{
    return 1;
}

QString& ReadSettingString(
    QString& out, const QString& section, const QString& name, const QString& def)
{
    CPE_AppImpl* app = CPE_AppImpl::Get();
    IReader_RegistryManager* reg = app ? app->GetRegistryManager() : nullptr;
    // Both fallbacks end in def: it is passed on to the registry manager and also used directly
    // when there is none, so out never keeps its old content.
    out = reg ? reg->GetProfileString(section, name, def) : def;
    return out;
}

BOOL WriteSettingString(const QString& section, const QString& name, const QString& text)
{
    CPE_AppImpl* app = CPE_AppImpl::Get();
    IReader_RegistryManager* reg = app ? app->GetRegistryManager() : nullptr;
    return reg ? reg->WriteProfileString(section, name, &text) : 0;
}

void FixDecimalSeparator(QString* text, BOOL toPointOnly)
{
    if (CPE_AppImpl* app = CPE_AppImpl::Get())
        app->LocalizeDecimalSeparator(text, toPointOnly);
}

QString& LoadLocalizedStringW(QString& out, unsigned id, const QByteArray& section)
{
    // Cleared first, so that without an application the caller gets an empty string and not what
    // out held before.
    out.clear();
    if (CPE_AppImpl* app = CPE_AppImpl::Get())
        app->LoadString(out, nullptr, section, static_cast<int>(id));
    return out;
}

void ApplyDialogLanguage(
    IReader_ResourceProvider* provider, const QByteArray& section, PDE_HWND dialog, int dialogId)
{
    if (CPE_AppImpl* app = CPE_AppImpl::Get())
        app->LocalizeDialog(provider, section, dialog, dialogId);
}

QString& GetMeasureUnitName(QString& out, int unit)
{
    return GetUnitName(out, unit);
}

int ShowMessageBox(const QString& text, unsigned style, const QString& caption)
{
    QString title = caption;
    // An empty caption stands for the product name.
    if (title.isEmpty())
        GetProductName(title);
    return qx::platform::messageBox(text, title, style);
}

#include "annot/drawing/drawing_defaults.h"

#include "annot/markup/markup_module.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"

#include <QStringList>

#include <algorithm>

int DrawingBorderTypeFromName(const QString& name, int fallback)
{
    static const char* const kNames[] = {
        "Solid", "Dashed", "Beveled", "Inset", "Underline", "Cloudy"};
    for (int i = 0; i < 6; ++i)
        if (name == QLatin1String(kNames[i]))
            return i + 1;
    return fallback;
}

CPDE_MarkupAnnotDashPattern DrawingDashPatternFromText(const QString& text)
{
    CPDE_MarkupAnnotDashPattern pattern;
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return pattern;
    pattern.SetCount(std::int32_t((parts.size() - 1) / 2));
    pattern.m_nPhase = parts[0].toInt();
    for (int i = 0; i < pattern.m_nCount; ++i) {
        pattern.m_pEntries[i].dash = parts[1 + 2 * i].toInt();
        pattern.m_pEntries[i].gap = parts[2 + 2 * i].toInt();
    }
    return pattern;
}

PDE_DrawingToolDefaults LoadDrawingToolDefaults(IPDE_App* app, const QString& section, int preview)
{
    PDE_DrawingToolDefaults d;
    const int cloudyDefault = preview ? 2 : 0;
    d.cloudy = cloudyDefault;
    IReader_RegistryManager* store = app ? app->GetRegistryManager() : nullptr;
    if (!store)
        return d;
    d.color = COLORREF(store->GetProfileInt(section, QStringLiteral("Color"), 255));
    d.hasFill = store->GetProfileInt(section, QStringLiteral("HasSetting"), 0);
    d.fill = COLORREF(store->GetProfileInt(section, QStringLiteral("FillColor"), int(d.color)));
    d.thickness = store->GetProfileInt(section, QStringLiteral("Thickness"), 1);
    d.opacity = store->GetProfileInt(section, QStringLiteral("Opacity"), 96);
    d.borderType = DrawingBorderTypeFromName(
        store->GetProfileString(section, QStringLiteral("BorderType"), {}), 1);
    d.dashes = DrawingDashPatternFromText(
        store->GetProfileString(section, QStringLiteral("DashPattern"), {}));
    d.cloudy = std::clamp(
        store->GetProfileInt(section, QStringLiteral("CloudyPattern"), cloudyDefault), 0, 2);
    return d;
}

QString LoadDrawingToolAuthor(IPDE_App* app, IPDE_PEDocument* doc, const QString& section)
{
    IPDE_Markup* markup = GetMarkupInterface(app);
    const QString fallback = markup ? markup->GetDefaultAuthor() : QString();
    IReader_RegistryManager* store = app ? app->GetRegistryManager() : nullptr;
    if ((doc && doc->GetAuthorMode()) || !store)
        return fallback;
    return store->GetProfileString(section, QStringLiteral("Author"), fallback);
}

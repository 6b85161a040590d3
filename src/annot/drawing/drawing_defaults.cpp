/*
 * Gathers a drawing tool's starting style and author from the settings store, reading each value
 * from the tool's section with a fallback. Both functions accept a null app and then answer
 * without the store.
 */
#include "annot/drawing/drawing_defaults.h"

#include "annot/markup/markup_module.h"
#include "annot/markup/tool_defaults.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"

#include <algorithm>

PDE_DrawingToolDefaults LoadDrawingToolDefaults(IPDE_App* app, const QString& section, int preview)
{
    PDE_DrawingToolDefaults d;
    const int cloudyDefault = preview ? 2 : 0;
    d.cloudy = cloudyDefault;
    IReader_RegistryManager* store = app ? app->GetRegistryManager() : nullptr;
    // Without a store, all but the cloud setting keep the structure's initial values.
    if (!store)
        return d;
    d.color = COLORREF(LoadAnnotDefaultColor(store, section, 255));
    d.hasFill = LoadAnnotDefaultHasSetting(store, section, 0);
    // Falls back on the line colour, which must therefore be loaded first.
    d.fill = COLORREF(LoadAnnotDefaultFillColor(store, section, int(d.color)));
    d.thickness = LoadAnnotDefaultThickness(store, section, 1);
    d.opacity = LoadAnnotDefaultOpacity(store, section, 96);
    d.borderType = LoadAnnotDefaultBorderType(store, section, 1);
    d.dashes = LoadAnnotDefaultDashPattern(store, section, CPDE_MarkupAnnotDashPattern());
    // Limits a stored value to 0..2: 5 becomes 2.
    d.cloudy = std::clamp(LoadAnnotDefaultCloudyPattern(store, section, cloudyDefault), 0, 2);
    return d;
}

QString LoadDrawingToolAuthor(IPDE_App* app, IPDE_PEDocument* doc, const QString& section)
{
    IPDE_Markup* markup = GetMarkupInterface(app);
    QString author = markup ? markup->GetDefaultAuthor() : QString();
    // The markup module's default author serves as the fallback, or an empty name without that
    // module.
    LoadAnnotDefaultAuthor(
        &author, doc, app ? app->GetRegistryManager() : nullptr, section, author);
    return author;
}

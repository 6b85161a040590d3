/*
 * Supplies three callbacks that create, initialize and delete a CPWL_FontMap; creation does not
 * call Initialize, so that is a separate step.
 */
#include "widgets/font_map_factory.h"

#include "widgets/font_map.h"

namespace qx::widgets {

qx::host::FontMapFactory fontMapFactory()
{
    qx::host::FontMapFactory f;
    f.create = [](IPDE_App* app, qx::pdfcore::Document* doc) -> CPWL_FontMap* {
        return new CPWL_FontMap(app, doc);
    };
    f.initialize = [](CPWL_FontMap* map) { map->Initialize(0); };
    f.destroy = [](CPWL_FontMap* map) { delete map; };
    return f;
}

}  // namespace qx::widgets

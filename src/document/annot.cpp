#include "document/annot.h"

#include "document/core_annot.h"

int CReader_Annot::GetFlags()
{
    CPE_CoreAnnot* core = GetPDFAnnot();
    return core ? int(core->dictionary().get("F").toInt()) : 0;
}

QByteArray CReader_Annot::GetSubtype()
{
    CPE_CoreAnnot* core = GetPDFAnnot();
    return core ? core->subtype() : QByteArray();
}

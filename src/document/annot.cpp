#include "document/annot.h"

#include "document/core_annot.h"

QByteArray CPDE_Annot::GetSubtype()
{
    CPE_CoreAnnot* core = GetPDFAnnot();
    return core ? core->subtype() : QByteArray();
}

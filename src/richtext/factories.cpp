/*
 * Makes and frees the engine's objects, using non-throwing new so that a failed allocation of the
 * object gives null. An edit is built on a variable text made for it, and the two are freed
 * together.
 */
#include "richtext/factories.h"

#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "richtext/list_ctrl.h"

#include <new>

IFX_Edit* IFX_Edit::CreateEdit()
{
    CFX_VariableText* vt = CreateVariableText();
    if (!vt)
        return nullptr;
    auto* edit = new (std::nothrow) CFX_Edit(vt);
    if (!edit)
        DeleteVariableText(vt);
    return edit;
}

void IFX_Edit::DeleteEdit(IFX_Edit* edit)
{
    if (!edit)
        return;
    // The text is reached through the edit, so it has to be fetched and freed while the edit still
    // exists; deleting the edit first would lose the way to it.
    DeleteVariableText(edit->GetVariableText());
    delete edit;
}

CFX_VariableText* CreateVariableText()
{
    return new (std::nothrow) CFX_VariableText;
}

void DeleteVariableText(IFX_VariableText* vt)
{
    if (!vt)
        return;
    delete static_cast<CFX_EditContainer*>(static_cast<CFX_VariableText*>(vt));
}

IFX_List* CreateListCtrl()
{
    return new (std::nothrow) CFX_ListCtrl;
}

void DeleteListCtrl(IFX_List* list)
{
    // The interface is not the first base: the whole control is reached by its own type.
    delete static_cast<CFX_ListCtrl*>(list);
}

IFX_EditCombiation* CreateEditCombination()
{
    return new (std::nothrow) CFX_EditCombiation;
}

void DeleteEditCombination(IFX_EditCombiation* combination)
{
    delete combination;
}

char16_t ToUpperASCII(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

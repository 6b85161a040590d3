// The engine's factories: code outside the engine makes and frees variable texts, list controls
// and edit chains here and holds only their interfaces (edits: IFX_Edit::CreateEdit).
#pragma once

class IFX_VariableText;
class CFX_VariableText;
class IFX_List;
class IFX_EditCombiation;

// A new, empty, uninitialised variable text; null when it cannot be allocated.
CFX_VariableText* CreateVariableText();
void DeleteVariableText(IFX_VariableText* vt);

// A new list control handed out as its interface; null when it cannot be allocated.
IFX_List* CreateListCtrl();
// Frees the whole list control behind the interface.
void DeleteListCtrl(IFX_List* list);

IFX_EditCombiation* CreateEditCombination();
void DeleteEditCombination(IFX_EditCombiation* combination);

// a-z to A-Z; every other character as it is.
char16_t ToUpperASCII(char16_t c);

// The annotation clipboard as every module reaches it: the "Clipboard" module's transaction
// interface over the program's private clipboard format. Items are XML elements (pugixml); the
// module that copies an object builds its item, the one that pastes reads it.
#pragma once

#include "host/app.h"
#include "host/host_types.h"
#include "host/module.h"
#include "pdfcore/geometry.h"

#include <QByteArray>

#include <pugixml.hpp>

class IPDE_Clipboard {
public:
    virtual ~IPDE_Clipboard() = default;
    // Starts a transaction: a write (forWrite nonzero) empties the system clipboard; a read
    // takes the private format off it. 0 when the clipboard cannot be used or, for a read, holds
    // no private data.
    virtual BOOL Open(int forWrite) = 0;
    // Ends the transaction, putting the held items on the clipboard when they changed.
    virtual BOOL Close() = 0;
    virtual int CountItems() = 0;
    // The item at the index, or a null node; the clipboard keeps it.
    virtual pugi::xml_node GetItem(int index) = 0;
    // Appends the item (with everything below it) and removes it from where it stood.
    virtual void AddItem(pugi::xml_node item) = 0;
    // 1 when the element is one of the held items and was removed.
    virtual BOOL RemoveItem(pugi::xml_node item) = 0;
    // The 16-byte MD5 digest of the held items' text; empty without items.
    virtual QByteArray GetContentDigest() = 0;
    // An item's "Subtype" value and its kind name ("FT" of a widget, else "IT"); empty when
    // missing.
    virtual QByteArray GetItemSubtype(pugi::xml_node item) = 0;
    virtual QByteArray GetItemKind(pugi::xml_node item) = 0;
    // The item's "Rect" (page space, normalised as written); zero without one.
    virtual qx::pdfcore::Rect GetItemRect(pugi::xml_node item) = 0;
};

// The clipboard of the loaded "Clipboard" module, or null; ask each time, never keep it.
inline IPDE_Clipboard* GetClipboardInterface(IPDE_App* app)
{
    IPDE_Module* module = app ? app->GetModuleByName(QByteArrayLiteral("Clipboard")) : nullptr;
    return dynamic_cast<IPDE_Clipboard*>(module);
}

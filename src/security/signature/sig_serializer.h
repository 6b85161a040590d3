// CSG_Serializer: signature fields on the annotation clipboard. A record is the common
// serialiser's element of the widget dictionary (without /Parent) with a child "SigDocInfos"
// naming every document the record was placed in ("DocPath", "DocID", "SigNum"), so that a
// copy is pasted into a document at most once while that copy exists, and a cut field returns as
// the same field.
#pragma once

#include "annot/note/annot_clipboard.h"

#include <QString>

class CSG_Module;
class CSG_SignatureF;
class IPDE_PEDocument;
class IPDE_PEPage;

class CSG_Serializer : public CPDE_AnnotClipboard {
public:
    explicit CSG_Serializer(CSG_Module* module);
    ~CSG_Serializer() override;

    BOOL IsKeyCopied(const QByteArray& key) override;
    BOOL IsKeyPasted(const QByteArray& key) override;

    // Appends the record of the field to `parent`; null when the widget cannot be written.
    pugi::xml_node Copy(CSG_SignatureF* field, pugi::xml_node parent);
    // The record is a signature-field copy and no copy of it that it names is in the document.
    BOOL CanPaste(pugi::xml_node record, IPDE_PEDocument* document);
    // The field of the record on the page at the page rectangle: a cut field comes back as
    // itself, any other record as a new field; null when nothing is pasted.
    CSG_SignatureF* Paste(pugi::xml_node record, IPDE_PEPage* page, const qx::pdfcore::Rect& rect);
    // Some "SigDocInfo" of the record names the document.
    BOOL HasCopyIn(pugi::xml_node record, IPDE_PEDocument* document);

    // The document's identity in the running program: "0x%xd%xd%xd" of the addresses of the
    // document facade, its PDF document and its parser.
    static QString DocumentId(IPDE_PEDocument* document);
    // Appends a "SigDocInfo" for the document and widget object number.
    static void AddDocInfo(pugi::xml_node record, IPDE_PEDocument* document, int objectNumber);

private:
    static bool matches(pugi::xml_node info, IPDE_PEDocument* document);

    CSG_Module* m_module;
};

// Removes every clipboard item that names the document (called as the document closes).
void RemoveClipboardCopiesOf(IPDE_App* app, CSG_Module* module, IPDE_PEDocument* document);

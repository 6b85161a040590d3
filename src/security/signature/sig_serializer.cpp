/*
 * Writes a signature widget as an XML clipboard record and turns such a record back into a field,
 * refusing while the target document still holds a copy that the record names. Copy writes the
 * dictionary and then notes the source document and object number. CanPaste and Paste read those
 * notes to choose between refusal, revival of a cut field and a new field. After creating a new
 * field Paste adds a note to the same record, which carries the rule on to the next paste. The
 * notes hold addresses of this process, so RemoveClipboardCopiesOf needs the document object while
 * it still exists.
 */
#include "security/signature/sig_serializer.h"

#include "host/app.h"
#include "host/clipboard.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/revisions.h"
#include "security/signature/sig_designer.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_signatures.h"

#include <cstdint>
#include <vector>

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

constexpr char kInfos[] = "SigDocInfos";
constexpr char kInfo[] = "SigDocInfo";

// An element written for a name: Type 4 and the name as its value.
bool isNameElement(pugi::xml_node element, const char* value)
{
    // A missing Hex reads as 0 and passes; a missing Type also reads as 0 and fails.
    return element && element.attribute("Type").as_int(0) == 4 &&
        element.attribute("Hex").as_int(0) == 0 &&
        QByteArray(element.attribute("Value").value()) == value;
}

// A record of a signature widget: "Annot" with Type Annot, Subtype Widget, FT Sig and the
// document records.
bool isSignatureRecord(pugi::xml_node record)
{
    // The SigDocInfos child is required, so a widget record that never went through AddDocInfo is
    // refused.
    return record && QByteArray(record.name()) == "Annot" &&
        isNameElement(record.child("Type"), "Annot") &&
        isNameElement(record.child("Subtype"), "Widget") &&
        isNameElement(record.child("FT"), "Sig") && record.child(kInfos);
}

bool isSignatureWidget(const Object& dict)
{
    return dict.isDictionary() && dict.get("Subtype").isName("Widget") &&
        dict.get("FT").isName("Sig");
}

CSG_Signatures* collectionOf(CSG_Module* module, IPDE_PEDocument* document)
{
    // The result is null when the module, its event handler or the document is missing, so callers
    // must test it.
    CSG_EventHandler* events = module ? module->GetEventHandler() : nullptr;
    return events && document ? events->GetSigsMgr()->Find(document) : nullptr;
}

}  // namespace

CSG_Serializer::CSG_Serializer(CSG_Module* module)
    : m_module(module)
{}

CSG_Serializer::~CSG_Serializer() = default;

BOOL CSG_Serializer::IsKeyCopied(const QByteArray& key)
{
    // A copy is an unsigned field of its own: no parent, no value.
    if (key == "Parent" || key == "V")
        return 0;
    return CPDE_AnnotClipboard::IsKeyCopied(key);
}

BOOL CSG_Serializer::IsKeyPasted(const QByteArray& key)
{
    // SigDocInfos is bookkeeping of the record and must not become a key of the pasted dictionary.
    if (key == kInfos || key == "Parent" || key == "V")
        return 0;
    return CPDE_AnnotClipboard::IsKeyPasted(key);
}

QString CSG_Serializer::DocumentId(IPDE_PEDocument* document)
{
    // Each address is printed in hex and followed by a literal d: 0x10, 0x20 and 0x30 give
    // "0x10d20d30d", and a null document gives "0x0d0d0d". The text has no meaning in another run
    // of the program.
    const auto address = [](const void* p) {
        return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p));
    };
    const void* pdf = document ? document->GetPDFDocument() : nullptr;
    const void* parser = document ? document->GetParser() : nullptr;
    return QString::asprintf("0x%llxd%llxd%llxd", address(document), address(pdf), address(parser));
}

void CSG_Serializer::AddDocInfo(pugi::xml_node record, IPDE_PEDocument* document, int objectNumber)
{
    // SigDocInfos is created once and gains one SigDocInfo per call: a record copied from object
    // 12 of one document and pasted as object 40 of another holds both pairs. pugi::xml_node is a
    // handle, so the caller's record changes although it is passed by value.
    pugi::xml_node infos = record.child(kInfos);
    if (!infos) {
        infos = record.append_child(kInfos);
        infos.append_attribute("CopySrc").set_value(0);
    }
    pugi::xml_node info = infos.append_child(kInfo);
    const QByteArray path = (document ? document->GetFilePath(1, 1) : QString()).toUtf8();
    info.append_attribute("DocPath").set_value(path.constData());
    info.append_attribute("DocID").set_value(DocumentId(document).toLatin1().constData());
    info.append_attribute("SigNum").set_value(objectNumber);
}

bool CSG_Serializer::matches(pugi::xml_node info, IPDE_PEDocument* document)
{
    if (!document)
        return false;
    // An address can be reused once a document is closed, so the path has to agree as well.
    return QString::fromLatin1(info.attribute("DocID").value()) == DocumentId(document) &&
        QString::fromUtf8(info.attribute("DocPath").value()) == document->GetFilePath(1, 1);
}

pugi::xml_node CSG_Serializer::Copy(CSG_SignatureF* field, pugi::xml_node parent)
{
    const Object widget = field ? field->GetWidgetDict() : Object();
    // The widget must be an indirect object, because its object number is stored as SigNum and is
    // how a later paste finds it again.
    if (!parent || !isSignatureWidget(widget) || !widget.isIndirect())
        return {};
    pugi::xml_node record = parent.append_child("Annot");
    if (!WriteAnnot(widget, record)) {
        // A failed write may leave a partial element, which must not stay under the parent.
        parent.remove_child(record);
        return {};
    }
    // Widgets may leave /Type out; the record always names it.
    if (!record.child("Type")) {
        // isSignatureRecord refuses a record without this child. Hex can be left off, since its
        // absence reads as 0.
        pugi::xml_node type = record.prepend_child("Type");
        type.append_attribute("Type").set_value(4);
        type.append_attribute("Value").set_value("Annot");
    }
    AddDocInfo(record, field->GetDocument(), widget.objectNumber());
    return record;
}

BOOL CSG_Serializer::HasCopyIn(pugi::xml_node record, IPDE_PEDocument* document)
{
    // Only the document is compared; whether the noted widget still exists is checked by CanPaste
    // and Paste.
    for (pugi::xml_node info : record.child(kInfos).children(kInfo))
        if (matches(info, document))
            return 1;
    return 0;
}

BOOL CSG_Serializer::CanPaste(pugi::xml_node record, IPDE_PEDocument* document)
{
    const Document* pdf = document ? document->GetPDFDocument() : nullptr;
    if (!pdf || !pdf->isOpen() || !isSignatureRecord(record))
        return 0;
    for (pugi::xml_node info : record.child(kInfos).children(kInfo)) {
        if (!matches(info, document))
            continue;
        const Object object = qx::pdfcore::objectByNumber(*pdf, info.attribute("SigNum").as_int(0));
        // Only an object inside the field tree blocks the paste. A cut widget may still be found
        // by its number but is outside the tree, so its record stays pastable.
        if (object.isDictionary() && IsInFieldTree(*pdf, object))
            return 0;
    }
    return 1;
}

CSG_SignatureF* CSG_Serializer::Paste(pugi::xml_node record, IPDE_PEPage* page, const Rect& rect)
{
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    const Document* pdf = document ? document->GetPDFDocument() : nullptr;
    CSG_Signatures* collection = collectionOf(m_module, document);
    if (!pdf || !pdf->isOpen() || !collection || !isSignatureRecord(record))
        return nullptr;
    for (pugi::xml_node info : record.child(kInfos).children(kInfo)) {
        if (!matches(info, document))
            continue;
        Object object = qx::pdfcore::objectByNumber(*pdf, info.attribute("SigNum").as_int(0));
        if (!object.isDictionary())
            continue;
        if (IsInFieldTree(*pdf, object))
            return nullptr;  // the copy is still in the document
        // A cut field comes back as itself; any other object that the number now names (a
        // reused document identity) is left alone and a new copy is made.
        if (isSignatureWidget(object) && !collection->FindField(object)) {
            // The rectangle is set before the widget joins the collection. No new SigDocInfo is
            // needed, because the object keeps the number that the record already holds.
            CSG_SignatureF(object, document).SetRect(rect);
            return collection->AddFieldDicts(object, page, Object(), 0, 0);
        }
    }
    m_target = *pdf;
    Object widget = Object::newDictionary(*pdf);
    if (!ReadAnnot(record, widget) || !isSignatureWidget(widget))
        return nullptr;
    const int index = page->GetPageIndex();
    if (index < 0 || index >= pdf->pageCount())
        return nullptr;
    // The record may come from another page or document, so /P is pointed at the target page.
    widget.set("P", qx::pdfcore::pageDictionary(*pdf, index));
    CSG_SignatureF(widget, document).SetRect(rect);
    CSG_SignatureF* field = collection->AddFieldDicts(widget, page, Object(), 0, 0);
    // The number is read from the added field, so the note can only follow a successful
    // AddFieldDicts. A second paste into this document then finds that number and returns null
    // while the field is in the tree.
    if (field)
        AddDocInfo(record, document, field->GetWidgetDict().objectNumber());
    return field;
}

void RemoveClipboardCopiesOf(IPDE_App* app, CSG_Module* module, IPDE_PEDocument* document)
{
    IPDE_Clipboard* clipboard = GetClipboardInterface(app);
    if (!document || !clipboard || !clipboard->Open(0))
        return;
    CSG_Serializer serializer(module);
    std::vector<pugi::xml_node> doomed;
    // Matching items are collected first, because removing one inside this loop could shift the
    // indexes still to be visited. A record that also names other documents is removed too.
    for (int i = 0; i < clipboard->CountItems(); ++i) {
        const pugi::xml_node item = clipboard->GetItem(i);
        if (isSignatureRecord(item) && serializer.HasCopyIn(item, document))
            doomed.push_back(item);
    }
    for (const pugi::xml_node& item : doomed)
        clipboard->RemoveItem(item);
    clipboard->Close();
}

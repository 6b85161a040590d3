// The serializer of annotation object graphs for the clipboard. One serializer copies or pastes
// one object: the dictionary, everything it holds and every object it refers to become one XML
// element (a clipboard item), and back in the target document.
//
// Element layout: every object is one element tagged with its (encoded) key, "Item" inside an
// array, with the attribute "Type": 1 boolean, 2 number, 3 string, 4 name, 5 array,
// 6 dictionary, 7 stream, 9 reference; stream data is a child "Stream" of Type 7 (Base64 inline)
// or 99 (a file of the clipboard folder). A reference carries "ObjNum", the source object's
// number; a second reference to an object already written is a Type 9 element without child.
// Strings and names whose bytes are not faithful text carry them as hexadecimal ("Hex" 1).
#pragma once

#include "host/host_types.h"
#include "pdfcore/document.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QByteArray>

#include <pugixml.hpp>

class IPDE_PEPage;

#include <unordered_map>
#include <unordered_set>

class CPDE_Annot;

class CPDE_AnnotClipboard {
public:
    using Object = qx::pdfcore::Object;

    // Stream data up to this many bytes travels inside the clipboard text.
    static constexpr int kInlineStreamLimit = 102400;
    // Nesting deeper than this is neither written nor read.
    static constexpr int kMaxDepth = 128;

    // `target` receives the objects that reading creates; writing does not use it.
    explicit CPDE_AnnotClipboard(const qx::pdfcore::Document& target = {});
    virtual ~CPDE_AnnotClipboard();
    CPDE_AnnotClipboard(const CPDE_AnnotClipboard&) = delete;
    CPDE_AnnotClipboard& operator=(const CPDE_AnnotClipboard&) = delete;

    // The item "Annot" with "ObjNum", "RT" and "IRT", then the dictionary's entries. 0 when the
    // dictionary or the item is null, or when stream data could not be stored.
    virtual BOOL WriteAnnot(const Object& dict, pugi::xml_node item);
    // The item's entries into `dict`. 0 when either is null, or when stream data it names could
    // not be read (the item must then not be pasted).
    virtual BOOL ReadAnnot(pugi::xml_node item, const Object& dict);
    virtual BOOL IsKeyCopied(const QByteArray& key);
    virtual BOOL IsKeyPasted(const QByteArray& key);
    virtual BOOL WriteArray(const QByteArray& name, const Object& array, pugi::xml_node element);
    virtual BOOL ReadArray(const QByteArray& name, pugi::xml_node element, const Object& array);
    virtual BOOL WriteDict(const QByteArray& name, const Object& dict, pugi::xml_node element);
    virtual BOOL ReadDict(const QByteArray& name, pugi::xml_node element, const Object& dict);
    virtual BOOL WriteIndirect(
        const QByteArray& name, const Object& object, pugi::xml_node element);
    // Reads the child tagged `name` into a new indirect object; `reserved` must be null.
    virtual BOOL ReadIndirect(const QByteArray& name, pugi::xml_node element, void* reserved);
    virtual BOOL WriteStream(const QByteArray& name, const Object& stream, pugi::xml_node element);
    // A new stream of the target document from the element's dictionary and data children;
    // `stream` receives its reference.
    virtual BOOL ReadStream(const QByteArray& name, pugi::xml_node element, Object* stream);
    virtual BOOL WriteStreamToFile(const Object& stream, pugi::xml_node element);
    virtual void EncodeKey(QByteArray& key);
    virtual void DecodeKey(QByteArray& key);

    // Set once stream data could not be stored or read; the item is then incomplete.
    bool IsIncomplete() const { return m_incomplete; }

protected:
    qx::pdfcore::Document m_target;
    // Object numbers of the indirect objects written so far.
    std::unordered_set<int> m_written;

private:
    struct DepthGuard;
    // The value of a scalar element (Type 1 to 4); null when it cannot be read.
    Object readScalar(int kind, pugi::xml_node element);
    void writeScalar(const Object& value, int kind, pugi::xml_node element);
    // An array, a dictionary or a scalar (kinds 1 to 6) into its element.
    BOOL writeDirect(const QByteArray& name, const Object& value, int kind, pugi::xml_node element);
    // The new indirect object (a reference) that a Type 9 element describes; null when none.
    Object readReferenced(
        const QByteArray& encodedKey, const QByteArray& key, pugi::xml_node element);
    // The stream's dictionary and data children.
    void writeStreamParts(const QByteArray& name, const Object& stream, pugi::xml_node element);

    // The object made of a source object that a later reference names: read before, or read
    // now from its first occurrence anywhere in the item (also under keys that are not pasted).
    Object resolveBackReference(int number);

    // Source object numbers read so far, to the new objects made of them.
    std::unordered_map<int, Object> m_read;
    // The item being read, and the first occurrences in it not read yet.
    pugi::xml_node m_scope;
    std::unordered_map<int, pugi::xml_node> m_firstOccurrences;
    bool m_indexed = false;
    int m_depth = 0;
    bool m_incomplete = false;
};

// The clipboard's Base64 alphabet (RFC 4648, no line breaks). Decoding drops carriage returns,
// line feeds and blanks and stops at the first character outside the alphabet and "="; an
// incomplete group, more than two "=" in a group or a character after "=" give empty data.
QByteArray EncodeClipboardBase64(const QByteArray& data);
QByteArray DecodeClipboardBase64(const QByteArray& text);

// The serializer's WriteAnnot on the annotation's dictionary; 0 when an argument is null.
BOOL SaveAnnotToClipboardXML(
    CPDE_Annot* annot, CPDE_AnnotClipboard* serializer, pugi::xml_node item);
// The serializer's ReadAnnot into the annotation's dictionary; 0 when an argument is null.
BOOL LoadAnnotFromClipboardXML(
    pugi::xml_node item, CPDE_AnnotClipboard* serializer, CPDE_Annot* annot);
// The item's "Subtype" value; empty when there is none.
QByteArray GetClipboardItemSubtype(pugi::xml_node item);
// "FT" of a "Widget" item, else "IT"; "Sig" answers "Signature"; empty when missing.
QByteArray GetClipboardItemIntent(pugi::xml_node item);
// Adds to the page a new annotation of the item's subtype and intent, still to be filled from
// the item; null when the page has no document or makes no annotation of it.
CPDE_Annot* AddClipboardItemAnnot(pugi::xml_node item, IPDE_PEPage* target);
// The item's "Rect" (left, bottom, right, top); a single number gives left and right; the zero
// rectangle without "Rect".
qx::pdfcore::Rect ReadRectElement(pugi::xml_node item);

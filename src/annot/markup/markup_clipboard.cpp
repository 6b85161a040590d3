/*
 * Decides which dictionary entries of a comment, its pop-up and its replies travel over the
 * clipboard, and under which element names, while the writing itself is left to the base class's
 * WriteDict.
 */
#include "annot/markup/markup_clipboard.h"

#include <exception>
#include <utility>

using qx::pdfcore::Object;

namespace {

// The element tagged `tag` holding the dictionary's entries, without item attributes.
BOOL writeTagged(
    CPDE_AnnotClipboard& serializer, const char* tag, const Object& dict, pugi::xml_node item)
{
    if (!item || !dict.isDictionary())
        return 0;
    // An exception ends here as a plain 0. The item may by then be renamed and partly filled, so a
    // caller must not use it after a 0.
    try {
        item.set_name(tag);
        return serializer.WriteDict(tag, dict, item) && !serializer.IsIncomplete();
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

CMA_CB_Annotation::CMA_CB_Annotation(const qx::pdfcore::Document& target, QByteArray subtype)
    : CPDE_AnnotClipboard(target)
    , m_subtype(std::move(subtype))
{}

BOOL CMA_CB_Annotation::IsKeyCopied(const QByteArray& key)
{
    if (m_subtype != "FreeText")
        return CPDE_AnnotClipboard::IsKeyCopied(key);
    // This list replaces the base filter for free text instead of adding to it.
    return key != "P" && key != "M" && key != "CreationDate" && key != "NM" && key != "Popup" &&
        key != "Reply";
}

BOOL CPDE_MarkupAnnotXMLPopup::WriteAnnot(const Object& dict, pugi::xml_node item)
{
    return writeTagged(*this, "Popup", dict, item);
}

BOOL CPDE_MarkupAnnotXMLPopup::IsKeyCopied(const QByteArray& key)
{
    return key != "P" && key != "Parent";
}

BOOL CPDE_MarkupAnnotXMLReply::WriteAnnot(const Object& dict, pugi::xml_node item)
{
    return writeTagged(*this, "Reply", dict, item);
}

BOOL CPDE_MarkupAnnotXMLReply::IsKeyCopied(const QByteArray& key)
{
    return key != "P" && key != "Parent" && key != "IRT";
}

BOOL CPDE_MarkupAnnotXMLReply::IsKeyPasted(const QByteArray& key)
{
    // NM is let through on copying but refused here.
    return key != "P" && key != "Parent" && key != "NM";
}

// The page-object archive: one page object with its states and the PDF objects it draws, as
// bytes that another document (or another run of the program) rebuilds it from; and the
// clipboard item "TC_IMAGE" that carries an archive.
#pragma once

#include <QByteArray>

#include <memory>

#include <pugixml.hpp>

namespace qx::pdfcore {
class Document;
class PageObject;
class PageObjectList;
}  // namespace qx::pdfcore

namespace qx::contentedit {

// The "Type" of a page-object item.
inline constexpr int kPageObjectItemType = 34944;

// The archive of the object; empty for an object it cannot hold (a text without a font
// dictionary, an inline image kept only as decoded pixels). An inline image is archived, and
// read back, as an image XObject.
QByteArray WritePageObjectArchive(
    const qx::pdfcore::PageObject& object, const qx::pdfcore::PageObjectList& source);
// Rebuilds the object for the target list of the document (resources it names are added to the
// list's resources); null when the archive is damaged or holds no object.
std::unique_ptr<qx::pdfcore::PageObject> ReadPageObjectArchive(const QByteArray& archive,
    const qx::pdfcore::Document& document, qx::pdfcore::PageObjectList& target);

// Fills an empty element as the item of the object: tag "TC_IMAGE", "Type", "StmSize" and the
// archive itself in Base64 as "ImgObjData". False when the object cannot be archived.
bool WritePageObjectItem(const qx::pdfcore::PageObject& object,
    const qx::pdfcore::PageObjectList& source, pugi::xml_node item);
// The object of an item, or null for another kind of item or a damaged archive.
std::unique_ptr<qx::pdfcore::PageObject> ReadPageObjectItem(pugi::xml_node item,
    const qx::pdfcore::Document& document, qx::pdfcore::PageObjectList& target);

}  // namespace qx::contentedit

// Document information dictionary and XMP metadata.
#pragma once

#include <optional>
#include <string_view>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "pdfcore/document.h"
#include "pdfcore/object.h"

namespace qx::pdfcore {

// The trailer's /Info dictionary; with create, a new one is added when missing.
Object infoDictionary(const Document& document, bool create = false);
QString infoText(const Document& document, std::string_view key);  // empty when missing
void setInfoText(const Document& document, std::string_view key, const QString& value);
std::optional<QDateTime> infoDate(const Document& document, std::string_view key);
void setInfoDate(const Document& document, std::string_view key, const QDateTime& value);
void removeInfo(const Document& document, std::string_view key);

// Gives a new document its information and page tree: 1 when the document has a catalog and an
// /Info dictionary, else 0 without changes. Sets Producer "QuorixPDF", Author (the login name),
// CreationDate and ModDate (local time, "D:YYYYMMDDHHmmSS"), the catalog's /Type /Catalog, and
// an empty indirect /Pages tree when the catalog has none.
int InitNewDocumentInfo(const Document& document);
// The login name of the user running the process, at most 260 characters; empty when unknown.
QString loginUserName();

// The catalog's /Metadata stream, decoded; empty when there is none.
QByteArray xmpMetadata(const Document& document);
// Replaces the XMP packet (stored uncompressed, as readers expect); empty removes it.
void setXmpMetadata(const Document& document, const QByteArray& xmp);

}  // namespace qx::pdfcore

// Form fields on the object tree of a document: full names, terminal fields, name validation,
// renaming and removing widgets.
#pragma once

#include <functional>

#include <string>
#include <vector>

#include <QString>

#include "pdfcore/document.h"
#include "pdfcore/object.h"

namespace qx::document::forms {

struct Field {
    pdfcore::Object dictionary;
    QString fullName;
    std::string type;  // inherited /FT
};

// The catalog's /AcroForm dictionary; null when there is none.
pdfcore::Object acroForm(const pdfcore::Document& document);
bool isWidget(pdfcore::Object dictionary);  // /Subtype /Widget
QString fullName(pdfcore::Object field);
// The terminal fields of the form (fields whose kids are widgets only), in tree order.
std::vector<Field> terminalFields(const pdfcore::Document& document);

bool hasField(const std::vector<Field>& fields, const QString& name);
// Whether `name` can be given to a field of `type` beside `fields`: not empty, no prefix of or
// prefixed by another field's name, and the same type when a field already has it.
bool isValidFieldName(
    const std::vector<Field>& fields, const QString& name, const std::string& type);

// Removes a widget from the form; a field left without kids is removed in turn.
void removeWidget(const pdfcore::Document& document, pdfcore::Object widget);
// Removes every widget of the page from the document's form.
// `removed` (when set) is told of every widget taken out.
void removePageWidgets(const pdfcore::Document& document, pdfcore::Object page,
    const std::function<void(const pdfcore::Object&)>& removed = {});

}  // namespace qx::document::forms

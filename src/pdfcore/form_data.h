// Field data files of the PDF core: writing a form's field values as FDF ("%FDF-1.2", one
// catalog with /FDF holding /F, /Fields and /ID) and reading an FDF back into a form.
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/form.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace qx::pdfcore {

// The fields an export writes: every terminal field, or those whose presence in `list` equals
// `include`; push buttons, NoExport, FileSelect and required empty fields are left out.
std::vector<FormField*> exportedFields(
    const InterForm& form, const std::vector<FormField*>& list, bool include);

// The FDF bytes for `fields`: each as /T (full name) and /V (the field's value object), the
// file reference `fileRef` as /F and the two file identifiers as /ID when given.
QByteArray writeFdf(const std::vector<FormField*>& fields, const QString& fileRef,
    const QByteArray& id0 = {}, const QByteArray& id1 = {});

// An FDF held in memory, opened through the core's repairing reader; nullopt when the bytes
// hold no /FDF dictionary.
std::optional<Document> parseFdf(const QByteArray& bytes);

// What one form-data import may hold: values of at most kMaxFormDataValue bytes and at most
// kMaxFormDataFields field entries; past either nothing of it is imported.
inline constexpr qsizetype kMaxFormDataValue = qsizetype(32) << 20;
inline constexpr qsizetype kMaxFormDataFields = 100000;

// Why form data of `fields` entries whose largest value holds `largestValue` bytes are not
// imported; empty when they are within the bounds.
QString formDataProblem(qsizetype fields, qsizetype largestValue);

// formDataProblem() of an FDF's fields (nested /Kids counted).
QString fdfDataProblem(const Document& fdf);

// Sets the values of an FDF's fields (nested /Kids build full names) on the form's fields of
// the same names, inside the form's before/after import notifications; false when the FDF has
// no fields array, is past the bounds (fdfDataProblem()) or the notification refused.
bool importFdf(InterForm& form, const Document& fdf, bool notify);

// Sets one field's value as data files carry it: text and choices their value, check boxes and
// radio buttons the control whose export state equals it ("Off" clears them).
bool setFieldDataValue(FormField& field, const QString& value, bool notify);

// The document's two file identifiers from the trailer's /ID; empty when there is none.
std::pair<QByteArray, QByteArray> fileIdentifiers(const Document& document);

}  // namespace qx::pdfcore

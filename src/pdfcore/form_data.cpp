/*
 * Turns the values of form fields into FDF bytes and brings such bytes back into a form. On the
 * way out, exportedFields() picks the fields and writeFdf() writes them as a file with a single
 * object. On the way in, parseFdf() opens the bytes with the ordinary document reader, and
 * importFdf() first has fdfDataProblem() measure the tree, then walks it and sets values by full
 * field name. Measuring and importing are separate walks that must follow the same kids and depth
 * limit, or the bounds would not cover what is imported.
 */
#include "pdfcore/form_data.h"

#include "pdfcore/object.h"

#include <QStringList>

#include <algorithm>

namespace qx::pdfcore {

namespace {

QByteArray hexString(const QByteArray& bytes)
{
    // Hex form needs no escaping of parentheses, backslashes or binary bytes: the two bytes "A("
    // become <4128>.
    return '<' + bytes.toHex().toUpper() + '>';
}

QByteArray nameToken(const std::string& name)
{
    QByteArray out = "/";
    for (unsigned char c : name) {
        // '#' is escaped too, since a reader takes it as the start of an escape; "A B" becomes
        // /A#20B. The unsigned loop variable keeps bytes above 0x7f positive, so they give exactly
        // two digits.
        if (c < 0x21 || c > 0x7e || QByteArray("#()<>[]{}/%").contains(char(c)))
            out += '#' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        else
            out += char(c);
    }
    return out;
}

// Values of fields only: strings, names, numbers, booleans and arrays of them.
QByteArray valueToken(const Object& value)
{
    switch (value.resolvedType()) {
    case ObjectType::Name:
        return nameToken(value.toName());
    case ObjectType::String:
        return hexString(value.toBytes());
    case ObjectType::Integer:
        return QByteArray::number(qlonglong(value.toInt()));
    case ObjectType::Real:
        // Fixed notation, because PDF syntax has no exponents.
        return QByteArray::number(value.toReal(), 'f', 6);
    case ObjectType::Boolean:
        return value.toBool() ? "true" : "false";
    case ObjectType::Array: {
        QByteArray out = "[";
        for (int i = 0; i < value.size(); ++i)
            out += (i ? " " : "") + valueToken(value.at(i));
        return out + ']';
    }
    // An empty token tells writeFdf() to leave /V out. An empty string value is different: it
    // gives "<>" and is written.
    default:
        return {};
    }
}

QByteArray textToken(const QString& text)
{
    return hexString(Object::textString(text).toBytes());
}

void importNode(InterForm& form, const Object& node, const QString& parent, bool notify, int depth)
{
    // The depth limit also ends a /Kids chain that loops back on itself.
    if (depth > 32 || !node.isDictionary())
        return;
    const QString part = node.get("T").toText();
    // Parent "a" and part "b" give "a.b"; a node without /T goes by its parent's name.
    const QString name = parent.isEmpty() ? part : part.isEmpty() ? parent : parent + '.' + part;
    const Object kids = node.get("Kids");
    if (kids.isArray()) {
        for (int i = 0; i < kids.size(); ++i)
            importNode(form, kids.at(i), name, notify, depth + 1);
    }
    const Object v = node.get("V");
    // An entry without /V leaves the field as it is rather than emptying it.
    if (v.isNull() || name.isEmpty())
        return;
    FormField* field = form.fieldByFullName(name);
    if (!field)
        return;
    // The old selection goes first, then items are matched against option values, not labels. An
    // item equal to no option is skipped.
    if (v.isArray() && field->type() == kFieldListBox) {
        field->clearSelection(notify);
        for (int i = 0; i < v.size(); ++i) {
            const QString item =
                v.at(i).isName() ? QString::fromStdString(v.at(i).toName()) : v.at(i).toText();
            for (int o = 0; o < field->countOptions(); ++o)
                if (field->optionValue(o) == item)
                    field->setOptionSelection(o, true, notify);
        }
        return;
    }
    const Object one = v.isArray() ? v.at(0) : v;
    setFieldDataValue(
        *field, one.isName() ? QString::fromStdString(one.toName()) : one.toText(), notify);
}

}  // namespace

std::vector<FormField*> exportedFields(
    const InterForm& form, const std::vector<FormField*>& list, bool include)
{
    std::vector<FormField*> out;
    for (int i = 0; i < form.countFields(); ++i) {
        FormField* field = form.field(i);
        const bool listed = std::find(list.begin(), list.end(), field) != list.end();
        // With `include` the listed fields are kept, without it the others, so an empty list and
        // false consider every field.
        if (listed != include)
            continue;
        if (field->type() == kFieldPushButton)
            continue;
        const int flags = field->flags();
        if (flags & (kFieldFlagNoExport | kFieldFlagFileSelect))
            continue;
        if ((flags & kFieldFlagRequired) && field->value().isEmpty())
            continue;
        out.push_back(field);
    }
    return out;
}

QByteArray writeFdf(const std::vector<FormField*>& fields, const QString& fileRef,
    const QByteArray& id0, const QByteArray& id1)
{
    QByteArray body = "<< /FDF << ";
    if (!fileRef.isEmpty())
        body += "/F " + textToken(fileRef) + ' ';
    body += "/Fields [";
    for (FormField* field : fields) {
        // Fields are written flat, with no /Kids: "a.b" goes whole into /T, and importNode() reads
        // it back as the full name because the parent name is empty there.
        body += "\n<< /T " + textToken(field->fullName());
        const Object v = inheritedFieldAttribute(field->dictionary(), "V");
        const QByteArray token = valueToken(v);
        if (!token.isEmpty())
            body += " /V " + token;
        body += " >>";
    }
    body += "\n]";
    // /ID is a pair, so when just one half is known the other is written as <>.
    if (!id0.isEmpty() || !id1.isEmpty())
        body += " /ID [" + hexString(id0) + ' ' + hexString(id1) + ']';
    body += " >> >>";

    QByteArray out = "%FDF-1.2\n%\xe2\xe3\xcf\xd3\n";
    // Offsets count bytes from the start of the file, so they are taken just before each part is
    // appended. The header is 9 + 6 bytes, which makes the object's entry 0000000015.
    const qsizetype offset = out.size();
    out += "1 0 obj\n" + body + "\nendobj\n";
    const qsizetype xref = out.size();
    // Each cross-reference entry must be exactly 20 bytes, hence the space before the newline.
    out += "xref\n0 2\n0000000000 65535 f \n";
    out += QByteArray::number(qlonglong(offset)).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(qlonglong(xref)) +
        "\n%%EOF\n";
    return out;
}

std::optional<Document> parseFdf(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    try {
        OpenResult opened = Document::openMemory(bytes);
        if (!opened.ok())
            return std::nullopt;
        // An ordinary PDF may open well but has no /FDF dictionary in its root, and is turned down
        // here.
        if (!catalog(opened.document).get("FDF").isDictionary())
            return std::nullopt;
        return std::move(opened.document);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString formDataProblem(qsizetype fields, qsizetype largestValue)
{
    // Both limits are inclusive: a count or size equal to the limit passes. An empty result means
    // no problem.
    if (fields > kMaxFormDataFields)
        return QStringLiteral("The form data cannot be imported: it holds more than %1 fields.")
            .arg(kMaxFormDataFields);
    if (largestValue > kMaxFormDataValue)
        return QStringLiteral(
            "The form data cannot be imported: a field value is larger than %1 MB.")
            .arg(kMaxFormDataValue >> 20);
    return {};
}

namespace {

// Counts the entries under `node` as importNode() walks them, and the largest value's bytes;
// stops counting once past the bounds.
void measureNode(const Object& node, int depth, qsizetype& fields, qsizetype& largest)
{
    if (depth > 32 || !node.isDictionary() || fields > kMaxFormDataFields)
        return;
    // Nodes without a value count as well, so the limit bounds the walk itself. Counting ends at
    // one past the limit, which is enough for formDataProblem() to report it.
    ++fields;
    const Object kids = node.get("Kids");
    if (kids.isArray())
        for (int i = 0; i < kids.size() && fields <= kMaxFormDataFields; ++i)
            measureNode(kids.at(i), depth + 1, fields, largest);
    const Object v = node.get("V");
    // Array elements are measured one by one, not summed.
    const int n = v.isArray() ? v.size() : 1;
    for (int i = 0; i < n; ++i) {
        const Object one = v.isArray() ? v.at(i) : v;
        if (one.isString())
            largest = std::max(largest, qsizetype(one.toBytes().size()));
        else if (one.isName())
            largest = std::max(largest, qsizetype(one.toName().size()));
    }
}

}  // namespace

QString fdfDataProblem(const Document& fdf)
{
    const Object fields = catalog(fdf).get("FDF").get("Fields");
    qsizetype count = 0;
    qsizetype largest = 0;
    if (fields.isArray()) {
        if (fields.size() > kMaxFormDataFields)
            return formDataProblem(fields.size(), 0);
        for (int i = 0; i < fields.size() && count <= kMaxFormDataFields; ++i)
            measureNode(fields.at(i), 0, count, largest);
    }
    return formDataProblem(count, largest);
}

bool importFdf(InterForm& form, const Document& fdf, bool notify)
{
    const Object fields = catalog(fdf).get("FDF").get("Fields");
    // Checked before the receiver is told and before the first write, so refused data leaves the
    // form untouched.
    if (!fields.isArray() || !fdfDataProblem(fdf).isEmpty())
        return false;
    FormNotify* receiver = notify ? form.notify() : nullptr;
    // Only a negative answer stops the import.
    if (receiver && receiver->BeforeFormImportData(&form) < 0)
        return false;
    for (int i = 0; i < fields.size(); ++i)
        importNode(form, fields.at(i), {}, notify, 0);
    // Reached even if no entry matched a field; the true result says that the import ran, not that
    // a value changed.
    if (receiver)
        receiver->AfterFormImportData(&form);
    return true;
}

bool setFieldDataValue(FormField& field, const QString& value, bool notify)
{
    const FormFieldType kind = field.type();
    if (kind != kFieldCheckBox && kind != kFieldRadioButton)
        return field.setValue(value, notify);
    // The first control whose on state or export value equals the text is checked: with on states
    // "1" and "2", the value "2" checks index 1.
    for (int i = 0; i < field.countControls(); ++i) {
        FormControl* control = field.control(i);
        if (QString::fromLatin1(control->onStateName()) == value || control->exportValue() == value)
            return field.checkControl(i, true, notify);
    }
    // Tested after the loop, so a control that exports "Off" as its own value is checked instead.
    if (value == QLatin1String("Off") && field.countControls() > 0)
        return field.checkControl(0, false, notify);
    return false;
}

std::pair<QByteArray, QByteArray> fileIdentifiers(const Document& document)
{
    const Object id = trailer(document).get("ID");
    // Without an /ID array both parts are empty, and writeFdf() given these writes no /ID.
    if (!id.isArray())
        return {};
    return {id.at(0).toBytes(), id.at(1).toBytes()};
}

}  // namespace qx::pdfcore

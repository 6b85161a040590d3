// Form data files of a document form: FDF, XFDF, the XML form-data file, the tab-separated text
// file, URL-encoded pairs and XDP; their import, and the import-data action.
#include "pdfcore/form_data.h"
#include "forms/base_form.h"
#include "forms/inter_form.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "ui/ui_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

using qx::pdfcore::Object;

namespace {

// Written as the default namespace of the XFDF root. The readers compare element names and look at
// neither namespace address, so a file with another address still imports if its names fit.
constexpr char kXfdfNamespace[] = "http://ns.adobe.com/xfdf/";
constexpr char kXfdfTransitionNamespace[] = "http://ns.adobe.com/xfdf-transition/";
constexpr int kFieldFlagRichText = 0x2000000;

// Writes the whole file at once; false when it cannot be written.
bool writeWhole(const QString& path, const QByteArray& bytes)
{
    return qx::platform::replaceFileAtomically(path, bytes);
}

// A file that cannot be opened and a file of no bytes both come back as an empty array. parseXml
// turns that into a failure, so the XML readers need no separate open check.
QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The reference is taken from the folder that holds the data file, not from the data file itself:
// for base /out/data.xfdf and target /docs/a.pdf it is ../docs/a.pdf. An empty target stays empty
// instead of becoming a reference to the folder. On Windows a target on another drive has no
// relative form and comes back absolute.
QString relativePath(const QString& base, const QString& target)
{
    if (target.isEmpty())
        return {};
    return QDir(QFileInfo(base).absolutePath()).relativeFilePath(target);
}

// Two upper-case digits per byte, so the bytes 0A FF become "0AFF". The result is plain ASCII,
// which is why the XFDF writer may widen it with fromLatin1 and put it in an attribute unescaped.
QByteArray hexId(const QByteArray& bytes)
{
    return bytes.toHex().toUpper();
}

// pugixml does not resolve namespaces, so a prefixed tag arrives with its prefix. Cutting after
// the last colon makes "x:field" and "field" compare equal; a name without a colon is returned
// whole.
QString localName(const char* tag)
{
    const QString name = QString::fromUtf8(tag);
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

bool parseXml(const QByteArray& bytes, pugi::xml_document& xml)
{
    if (bytes.isEmpty())
        return false;
    // load_buffer works on its own copy, so callers may pass a temporary array; the text pointers
    // they keep point into xml and last as long as it does. The extra whitespace flag keeps a text
    // of blanks when it is the sole content of an element, so a field value of two spaces is not
    // lost, while the line breaks between elements are still dropped.
    return bool(xml.load_buffer(bytes.constData(), size_t(bytes.size()),
        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8));
}

// The path of a file specification: a string, or "UF" / "F" of a dictionary.
QString fileSpecPath(const Object& spec)
{
    if (spec.isString())
        return spec.toText();
    if (spec.isDictionary()) {
        // UF is the Unicode form of the path and wins when it is a string; otherwise F is read. An
        // object that is neither string nor dictionary gives an empty path, which ImportFormData
        // takes as nothing to import.
        const Object uf = spec.get("UF");
        return uf.isString() ? uf.toText() : spec.get("F").toText();
    }
    return {};
}

}  // namespace

// ---- Helpers ----

QString CBF_InterForm::EscapeXML(const QString& text)
{
    QString out = text;
    // The ampersand must go first. Replaced last, it would also hit the entities just written: "<"
    // would become "&lt;" and then "&amp;lt;".
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out;
}

// Turns a field name into something usable as an element name. Leading characters that may not
// start a name are skipped, later characters outside the ASCII letters, digits and _ : . - are
// dropped, and a leading "xml" in any case is cut because XML reserves it. "1st name" gives
// "stname" and "XMLdata" gives "data". Different names can collapse into one element name, so the
// writer keeps the true name in an attribute whenever the two differ.
QString CBF_InterForm::MakeXMLElementName(const QString& name, bool* same)
{
    auto letter = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    };
    auto digit = [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; };
    auto starts = [&](QChar c) {
        return letter(c) || c == QLatin1Char('_') || c == QLatin1Char(':');
    };
    qsizetype start = 0;
    while (start < name.size() && !starts(name[start]))
        ++start;
    QString out;
    for (qsizetype i = start; i < name.size(); ++i) {
        const QChar c = name[i];
        if (letter(c) || digit(c) || c == QLatin1Char('_') || c == QLatin1Char(':') ||
            c == QLatin1Char('.') || c == QLatin1Char('-'))
            out += c;
    }
    if (out.size() > 2 && out.left(3).compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0) {
        out.remove(0, 3);
        // What follows may not start a name ("xml1" leaves "1").
        qsizetype lead = 0;
        while (lead < out.size() && !starts(out[lead]))
            ++lead;
        out.remove(0, lead);
    }
    // A name with nothing usable left, such as "123" or "xml1", still needs an element, so a fixed
    // tag stands in for it.
    if (out.isEmpty())
        out = QStringLiteral("qeltag");
    // The caller may pass null when it does not care whether the name survived unchanged.
    if (same)
        *same = out == name;
    return out;
}

QString CBF_InterForm::GetExportValue(CPDF_FormField* field) const
{
    if (!field)
        return {};
    if (field->flags() & kFieldFlagRichText) {
        // V is an inheritable entry in PDF, so it may sit on a parent field and not on this
        // dictionary. Of an array the first entry counts, and a value that is not a string exports
        // as empty text.
        Object v = qx::pdfcore::inheritedFieldAttribute(field->dictionary(), "V");
        if (v.isArray())
            v = v.at(0);
        return v.isString() ? v.toText() : QString();
    }
    return field->value();
}

int CBF_InterForm::messageBox(const QString& text, unsigned style)
{
    // Each link of the chain may be missing; a null anywhere ends in the platform box of the
    // fallback below.
    IPDE_App* app = m_module ? m_module->GetApp() : nullptr;
    IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
    // Without the program's interface (a form handled alone) the platform's own box asks.
    return ui ? ui->MessageBox(text, style, QString(), nullptr, 0, nullptr)
              : qx::platform::messageBox(text, QString(), style, nullptr);
}

// ---- Writers ----

namespace {

// Shared by the XFDF and XML writers, which walk the raw field dictionaries to keep the nesting of
// the form and need the way back from a dictionary to its field object. The pointers belong to the
// form, so a writer lives no longer than the export call that made it.
struct FieldWriter {
    CPDF_InterForm* form;
    std::vector<CPDF_FormField*> exported;  // the fields the export rules let through

    // A kid in the field tree can be a field or just one of its widgets. The dictionary is tried
    // as a field first, then as a widget whose control leads to the owning field. The result is
    // null when neither lookup knows it.
    CPDF_FormField* fieldOf(const Object& dict) const
    {
        CPDF_FormField* field = form->fieldByDict(dict);
        if (!field)
            if (CPDF_FormControl* control = form->controlByWidget(dict))
                field = control->field();
        return field;
    }
    // A linear search, made once for each dictionary reached at the bottom of the tree. A null
    // field answers false, so the result of fieldOf can be passed in unchecked.
    bool isExported(CPDF_FormField* field) const
    {
        return field && std::find(exported.begin(), exported.end(), field) != exported.end();
    }
};

}  // namespace

// Walks the Fields tree of the AcroForm dictionary and nests a field element per named level, so
// the full name a.b is written as b inside a. The text is built in memory and written at the end,
// so a refusal on the way leaves the target file untouched. The answer is 1 only when the write
// succeeded.
BOOL CBF_InterForm::ExportToXFDF(
    const QString& path, const std::vector<CPDF_FormField*>& fields, BOOL include)
{
    if (m_document && m_document->GetXFAType() == 1)
        return 0;
    const Object acroFields =
        qx::pdfcore::catalog(m_form->document()).get("AcroForm").get("Fields");
    if (!acroFields.isArray())
        return 0;
    // The selection is settled once, before the walk. The walk then decides only on nesting and
    // order, and asks the writer whether a field belongs in the output.
    FieldWriter writer {m_form.get(), qx::pdfcore::exportedFields(*m_form, fields, include != 0)};
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out += QStringLiteral("<xfdf xmlns=\"") + QLatin1String(kXfdfNamespace) +
        QStringLiteral("\" xml:space=\"preserve\">\n");
    const QString docPath = m_document ? m_document->GetFilePath(1, 1) : QString();
    out += QStringLiteral("<f href=\"") + EscapeXML(relativePath(path, docPath)) +
        QStringLiteral("\"/>\n");
    out += QStringLiteral("<fields>\n");
    std::function<void(const Object&, std::set<QString>*, int)> write =
        [&](const Object& dict, std::set<QString>* siblings, int depth) {
            // Levels 0 to 32 are written and anything deeper is dropped. The bound also ends the
            // recursion when a damaged file lists a dictionary among its own descendants.
            if (depth > 32 || !dict.isDictionary())
                return;
            const QString name = EscapeXML(dict.get("T").toText());
            const Object kids = dict.get("Kids");
            if (kids.isArray()) {
                // Two marks are kept: start lies before the opening tag and opened after it. With
                // start at 100 and the 17 characters of the tag line for a field named "a", opened
                // is 117; if the kids add nothing, the text is cut back to 100 and the tag goes
                // too.
                const qsizetype start = out.size();
                if (!name.isEmpty())
                    out += QStringLiteral("<field name=\"%1\">\n").arg(name);
                const qsizetype opened = out.size();
                std::set<QString> names;
                for (int i = 0; i < kids.size(); ++i)
                    write(kids.at(i), &names, depth + 1);
                // A parent none of whose fields is exported (NoExport) is left out whole.
                if (out.size() == opened) {
                    out.truncate(start);
                    return;
                }
                if (!name.isEmpty())
                    out += QStringLiteral("</field>\n");
                return;
            }
            // Among the kids of one parent a name is written once. This matters for a field with
            // several widgets: the widgets have no T, so they share the empty name, and three
            // radio buttons give one value element inside their parent and not three. Top-level
            // fields come with a null set and are not compared.
            if (siblings) {
                if (siblings->count(name))
                    return;
                siblings->insert(name);
            }
            CPDF_FormField* field = writer.fieldOf(dict);
            if (!writer.isExported(field))
                return;
            if (!name.isEmpty())
                out += QStringLiteral("<field name=\"%1\">\n").arg(name);
            const QString value = EscapeXML(GetExportValue(field));
            // An empty value is still written, as an empty element, so that importing the file
            // clears the field. ExportToXML leaves such a field out.
            out += value.isEmpty() ? QStringLiteral("<value/>\n")
                                   : QStringLiteral("<value>%1</value>\n").arg(value);
            if (!name.isEmpty())
                out += QStringLiteral("</field>\n");
        };
    for (int i = 0; i < acroFields.size(); ++i)
        write(acroFields.at(i), nullptr, 0);
    out += QStringLiteral("</fields>\n");
    const auto ids = qx::pdfcore::fileIdentifiers(m_form->document());
    out += QStringLiteral("<ids original=\"") + QString::fromLatin1(hexId(ids.first)) +
        QStringLiteral("\" modified=\"") + QString::fromLatin1(hexId(ids.second)) +
        QStringLiteral("\"/>\n");
    out += QStringLiteral("</xfdf>");
    return writeWhole(path, out.toUtf8()) ? 1 : 0;
}

// Same walk as in ExportToXFDF, but the field names become the element names and each call returns
// its own text instead of appending to a shared string. A parent can therefore see whether its
// kids produced anything before it adds its tags.
BOOL CBF_InterForm::ExportToXML(
    const QString& path, const std::vector<CPDF_FormField*>& fields, BOOL include)
{
    // No XFA engine: the data of an XFA form are never reported as written.
    const int xfa = m_document ? m_document->GetXFAType() : 0;
    // Type 2 is refused here as well, while ExportToXFDF, ExportToText and ExportToURLEncoded turn
    // away type 1 alone.
    if (xfa == 1 || xfa == 2)
        return 0;
    const Object acroFields =
        qx::pdfcore::catalog(m_form->document()).get("AcroForm").get("Fields");
    if (!acroFields.isArray())
        return 0;
    FieldWriter writer {m_form.get(), qx::pdfcore::exportedFields(*m_form, fields, include != 0)};
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out += QStringLiteral("<fields xmlns:xfdf=\"") + QLatin1String(kXfdfTransitionNamespace) +
        QStringLiteral("\">\n");
    // The output of one dictionary; empty when it wrote nothing.
    std::function<QString(const Object&, std::set<QString>*, int)> write =
        [&](const Object& dict, std::set<QString>* siblings, int depth) -> QString {
        if (depth > 32 || !dict.isDictionary())
            return {};
        const QString name = dict.get("T").toText();
        bool same = false;
        // When the element name had to be altered, the open tag carries the real name in
        // xfdf:original. A field called "1st name" is written as <stname xfdf:original="1st
        // name">, and ImportXMLFile reads the attribute in preference to the tag.
        const QString element = name.isEmpty() ? QString() : MakeXMLElementName(name, &same);
        const QString open = name.isEmpty() ? QString()
            : same                          ? QStringLiteral("<%1>").arg(element)
                   : QStringLiteral("<%1 xfdf:original=\"%2\">").arg(element, EscapeXML(name));
        const QString close = name.isEmpty() ? QString() : QStringLiteral("</%1>\n").arg(element);
        const Object kids = dict.get("Kids");
        if (kids.isArray()) {
            QString inner;
            std::set<QString> names;
            for (int i = 0; i < kids.size(); ++i)
                inner += write(kids.at(i), &names, depth + 1);
            // Empty text from the kids means that none of them was exported or had a value, so the
            // parent leaves no empty element behind.
            if (inner.isEmpty())
                return {};
            return open + inner + close;
        }
        if (siblings) {
            if (siblings->count(name))
                return {};
            siblings->insert(name);
        }
        CPDF_FormField* field = writer.fieldOf(dict);
        if (!writer.isExported(field))
            return {};
        const QString value = EscapeXML(GetExportValue(field));
        // Fields without a value are left out, so importing the result does not touch them.
        if (value.isEmpty())
            return {};
        // For a widget without a name, open is empty too and the bare value is returned; the
        // parent then wraps it in its own tags.
        return open + value + (name.isEmpty() ? QString() : close);
    };
    for (int i = 0; i < acroFields.size(); ++i)
        out += write(acroFields.at(i), nullptr, 0);
    out += QStringLiteral("</fields>\n");
    return writeWhole(path, out.toUtf8()) ? 1 : 0;
}

// Writes two lines, the full field names and below them the values, with a tab between columns.
// The fields follow the order of the form, not the order of the list passed in. A form without
// fields is refused, so no file is written for it.
BOOL CBF_InterForm::ExportToText(
    const QString& path, const std::vector<CPDF_FormField*>& fields, BOOL include)
{
    if ((m_document && m_document->GetXFAType() == 1) || m_form->countFields() == 0)
        return 0;
    const std::vector<CPDF_FormField*> exported =
        qx::pdfcore::exportedFields(*m_form, fields, include != 0);
    QString names, values;
    for (int i = 0; i < m_form->countFields(); ++i) {
        CPDF_FormField* field = m_form->field(i);
        if (std::find(exported.begin(), exported.end(), field) == exported.end())
            continue;
        if (i > 0) {
            names += QLatin1Char('\t');
            values += QLatin1Char('\t');
        }
        names += field->fullName();
        values += GetExportValue(field);
    }
    // This line break is what ImportTextFile cuts at to tell the names from the values.
    return writeWhole(path, (names + QStringLiteral("\r\n") + values).toUtf8()) ? 1 : 0;
}

BOOL CBF_InterForm::ExportToURLEncoded(
    const QString& path, const std::vector<CPDF_FormField*>& fields, BOOL include)
{
    if (m_document && m_document->GetXFAType() == 1)
        return 0;
    QByteArray out;
    for (CPDF_FormField* field : qx::pdfcore::exportedFields(*m_form, fields, include != 0)) {
        if (!out.isEmpty())
            out += '&';
        // Names and values are encoded before they are joined, so a separator inside the data
        // cannot be mistaken for a real one: the name "a b" with the value "x&y" gives
        // a%20b=x%26y. Spaces become %20, not a plus sign.
        out += QUrl::toPercentEncoding(field->fullName()) + '=' +
            QUrl::toPercentEncoding(GetExportValue(field));
    }
    return writeWhole(path, out) ? 1 : 0;
}

BOOL CBF_InterForm::ExportToXDP(const QString& path)
{
    // XDP is the data of an XFA form, which no engine here reads or writes.
    (void)path;
    return 0;
}

BOOL CBF_InterForm::ExportToFDF(
    const QString& path, const std::vector<CPDF_FormField*>& fields, BOOL include)
{
    const QString docPath = m_document ? m_document->GetFilePath(1, 1) : QString();
    const auto ids = qx::pdfcore::fileIdentifiers(m_form->document());
    // The FDF text comes from the form data library; this method supplies the chosen fields, the
    // way back to the document as seen from the data file, and the two file identifiers.
    const QByteArray fdf =
        qx::pdfcore::writeFdf(qx::pdfcore::exportedFields(*m_form, fields, include != 0),
            relativePath(path, docPath), ids.first, ids.second);
    return writeWhole(path, fdf) ? 1 : 0;
}

// The variant without a field list passes an empty list with include off. It also stores the
// document reference just as GetFilePath returns it and does not make it relative to the data
// file.
BOOL CBF_InterForm::ExportToFDF(const QString& path)
{
    if (m_document && m_document->GetXFAType() == 1)
        return 0;
    const QString reference = m_document ? m_document->GetFilePath(0, 1) : QString();
    const auto ids = qx::pdfcore::fileIdentifiers(m_form->document());
    const QByteArray fdf = qx::pdfcore::writeFdf(
        qx::pdfcore::exportedFields(*m_form, {}, false), reference, ids.first, ids.second);
    return writeWhole(path, fdf) ? 1 : 0;
}

// ---- Readers ----

bool CBF_InterForm::refusedImport(const QString& problem)
{
    // Callers pass the text of a problem check straight in, and an empty text means the data are
    // within bounds. True tells the caller to return at once, before any field is touched.
    if (problem.isEmpty())
        return false;
    // Remembered so that ImportFormData can tell a refusal, already explained to the user here,
    // from a file that could not be read, and does not show a second box. Each import method
    // clears the flag on entry.
    m_importRefused = true;
    messageBox(problem, qx::platform::MB_OK | qx::platform::MB_ICONEXCLAMATION);
    return true;
}

namespace {

// A data file's field entries, read in full before any is set: over the bounds nothing is.
struct DataEntry {
    QString name;
    const char* value;  // UTF-8, held by the parsed document
};

}  // namespace

BOOL CBF_InterForm::ImportFDFBuffer(const QByteArray& bytes)
{
    m_importRefused = false;
    std::optional<qx::pdfcore::Document> fdf = qx::pdfcore::parseFdf(bytes);
    // The test for a parsed document must come first, since the problem check dereferences it.
    // Data over the bounds are refused before importFdf changes the form.
    if (!fdf || refusedImport(qx::pdfcore::fdfDataProblem(*fdf)))
        return 0;
    return qx::pdfcore::importFdf(*m_form, *fdf, true) ? 1 : 0;
}

BOOL CBF_InterForm::ImportFDFFile(const QString& path, BOOL notify)
{
    m_importRefused = false;
    if (path.isEmpty())
        return 0;
    // The path is tried as given first. Only when that yields no FDF document is the same path
    // tried again from the folder of the open document, which also covers a file that exists but
    // does not parse.
    std::optional<qx::pdfcore::Document> fdf = qx::pdfcore::parseFdf(readWhole(path));
    if (!fdf && m_document) {
        const QString docPath = m_document->GetFilePath(1, 1);
        const qsizetype cut =
            std::max(docPath.lastIndexOf(QLatin1Char('\\')), docPath.lastIndexOf(QLatin1Char('/')));
        fdf = qx::pdfcore::parseFdf(readWhole(docPath.left(cut + 1) + path));
    }
    if (!fdf || refusedImport(qx::pdfcore::fdfDataProblem(*fdf)))
        return 0;
    return qx::pdfcore::importFdf(*m_form, *fdf, notify != 0) ? 1 : 0;
}

// Works in two passes: the tree is first read into a flat list of full names and values, then the
// bounds are checked, and only then are fields set. A file that is refused therefore leaves the
// form as it was.
BOOL CBF_InterForm::ImportXFDFFile(const QString& path)
{
    m_importRefused = false;
    if ((m_document && m_document->GetXFAType() == 1) || !QFileInfo::exists(path))
        return 0;
    pugi::xml_document xml;
    if (!parseXml(readWhole(path), xml))
        return 0;
    const pugi::xml_node root = xml.document_element();
    if (localName(root.name()) != u"xfdf")
        return 0;
    // A field's values, read whole before anything is set (a list's values are its selection).
    struct FieldValues {
        QString name;
        std::vector<const char*> values;  // UTF-8, held by the parsed document
    };
    // The entries hold pointers into xml, so xml has to stay alive and unmodified until the last
    // loop is done.
    std::vector<FieldValues> entries;
    qsizetype fields = 0;
    qsizetype largest = 0;
    std::function<void(const pugi::xml_node&, const QString&, int)> readField =
        [&](const pugi::xml_node& element, const QString& parent, int depth) {
            // The count may run one past the limit before reading stops. That extra one is what
            // lets the check after the walk see that the file holds too many fields.
            if (depth > 64 || fields > qx::pdfcore::kMaxFormDataFields)
                return;
            ++fields;
            const QString own = QString::fromUtf8(element.attribute("name").value());
            // Nested names join with dots into the full name that fieldByFullName expects: "c"
            // inside "b" inside "a" becomes "a.b.c". A top-level field takes its own name without
            // a dot.
            const QString name = parent.isEmpty() ? own : parent + QLatin1Char('.') + own;
            FieldValues read {name, {}};
            for (const pugi::xml_node& child : element.children()) {
                if (child.type() != pugi::node_element)
                    continue;
                const QString tag = localName(child.name());
                if (tag == u"value") {
                    // pugixml returns an empty string, not null, for an element without text, so
                    // the length can be taken directly. It counts UTF-8 bytes, not characters.
                    const char* value = child.text().get();
                    largest = std::max(largest, qsizetype(std::strlen(value)));
                    read.values.push_back(value);
                } else if (tag == u"field") {
                    readField(child, name, depth + 1);
                }
            }
            // Elements that only group others are counted but produce no entry. Every stored entry
            // thus has at least one value, which the call to front() further down relies on.
            if (!read.values.empty())
                entries.push_back(std::move(read));
        };
    bool found = false;
    for (const pugi::xml_node& list : root.children()) {
        if (list.type() != pugi::node_element || localName(list.name()) != u"fields")
            continue;
        // The return value reports that a fields list was present. An empty list, or one whose
        // names match no field of this form, still counts as a successful import.
        found = true;
        for (const pugi::xml_node& field : list.children())
            if (field.type() == pugi::node_element && localName(field.name()) == u"field")
                readField(field, QString(), 0);
    }
    if (refusedImport(qx::pdfcore::formDataProblem(fields, largest)))
        return 0;
    for (const FieldValues& entry : entries) {
        // A name the form does not have is passed over and the rest of the file still applies.
        CPDF_FormField* field = m_form->fieldByFullName(entry.name);
        if (!field)
            continue;
        // Other field types hold a single value, so the first value element counts and further
        // ones are ignored.
        if (field->type() != qx::pdfcore::kFieldListBox) {
            qx::pdfcore::setFieldDataValue(*field, QString::fromUtf8(entry.values.front()), true);
            continue;
        }
        // A list's values are its whole new selection.
        field->clearSelection(true);
        for (const char* value : entry.values) {
            const QString text = QString::fromUtf8(value);
            // The loop does not stop at the first hit, so options that share an export value are
            // all selected. A value that matches no option selects nothing, and the old selection
            // is already gone by then.
            for (int o = 0; o < field->countOptions(); ++o)
                if (field->optionValue(o) == text)
                    field->setOptionSelection(o, true, true);
        }
    }
    return found ? 1 : 0;
}

// Reads what ExportToXML writes, where the element path is the field path. As in ImportXFDFFile,
// everything is collected and measured before the first field changes.
BOOL CBF_InterForm::ImportXMLFile(const QString& path)
{
    // No XFA engine: XFA form data are not read.
    const int xfa = m_document ? m_document->GetXFAType() : 0;
    m_importRefused = false;
    if (xfa == 1 || xfa == 2)
        return 0;
    if (!QFileInfo::exists(path))
        return 0;
    pugi::xml_document xml;
    if (!parseXml(readWhole(path), xml))
        return 0;
    const pugi::xml_node root = xml.document_element();
    // The root is compared as written, prefix included, unlike the XFDF reader, which strips the
    // prefix.
    if (QString::fromUtf8(root.name()) != u"fields")
        return 0;
    std::vector<DataEntry> entries;
    qsizetype fields = 0;
    qsizetype largest = 0;
    std::function<void(const pugi::xml_node&, const QString&, int)> readElement =
        [&](const pugi::xml_node& element, const QString& parent, int depth) {
            const QString tag = QString::fromUtf8(element.name());
            if (depth > 64 || tag.isEmpty() || fields > qx::pdfcore::kMaxFormDataFields)
                return;
            ++fields;
            // The attribute undoes the renaming done by MakeXMLElementName, and the tag itself is
            // the name when it is absent. The lookup is by the literal prefix, because pugixml
            // knows nothing of namespaces.
            QString own = QString::fromUtf8(element.attribute("xfdf:original").value());
            if (own.isEmpty())
                own = tag;
            const QString name = parent.isEmpty() ? own : parent + QLatin1Char('.') + own;
            bool nested = false;
            for (const pugi::xml_node& child : element.children()) {
                if (child.type() == pugi::node_element) {
                    nested = true;
                    readElement(child, name, depth + 1);
                }
            }
            // An element with child elements is only a step in the path, and text of its own is
            // ignored. An element without children is a field, even when its text is empty.
            if (nested)
                return;
            const char* value = element.text().get();
            largest = std::max(largest, qsizetype(std::strlen(value)));
            entries.push_back({name, value});
        };
    for (const pugi::xml_node& child : root.children())
        if (child.type() == pugi::node_element)
            readElement(child, QString(), 0);
    if (refusedImport(qx::pdfcore::formDataProblem(fields, largest)))
        return 0;
    for (const DataEntry& entry : entries)
        if (CPDF_FormField* field = m_form->fieldByFullName(entry.name))
            qx::pdfcore::setFieldDataValue(*field, QString::fromUtf8(entry.value), true);
    return 1;
}

// Expects the names in the first line and the values after it, matched by column. The split works
// on bytes, which is sound for UTF-8 because line breaks and tabs do not occur inside a multi-byte
// character.
BOOL CBF_InterForm::ImportTextFile(const QString& path)
{
    m_importRefused = false;
    if ((m_document && m_document->GetXFAType() == 1) || !QFileInfo::exists(path))
        return 0;
    const QByteArray bytes = readWhole(path);
    if (bytes.isEmpty())
        return 1;
    // A line feed is looked for first, and a lone carriage return serves as the separator only
    // when the file has no line feed at all. Without either there is no value line, and the import
    // fails.
    qsizetype split = bytes.indexOf('\n');
    if (split < 0)
        split = bytes.indexOf('\r');
    if (split < 0)
        return 0;
    QByteArray first = bytes.left(split);
    // With a CR LF break the split falls on the line feed, so the carriage return is still at the
    // end of the names. Left there, it would become part of the last name, which would then match
    // no field.
    if (bytes[split] == '\n' && first.endsWith('\r'))
        first.chop(1);
    const QStringList names = QString::fromUtf8(first).split(QLatin1Char('\t'));
    const QStringList values = QString::fromUtf8(bytes.mid(split + 1)).split(QLatin1Char('\t'));
    qsizetype largest = 0;
    for (const QString& value : values)
        largest = std::max(largest, value.size());
    // In characters (UTF-16 units) here.
    if (refusedImport(qx::pdfcore::formDataProblem(std::min(names.size(), values.size()), largest)))
        return 0;
    // The shorter of the two lines sets the number of pairs, so surplus names keep their field
    // values and surplus values are ignored.
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) {
        if (names[i].isEmpty())
            continue;
        if (CPDF_FormField* field = m_form->fieldByFullName(names[i]))
            qx::pdfcore::setFieldDataValue(*field, values[i], true);
    }
    return 1;
}

// Carries out an import-data action: find the file, ask the user, then hand it to the reader
// chosen by the extension. The result is 1 only when that reader reported success.
BOOL CBF_InterForm::ImportFormData(const Object& action)
{
    const QString path = fileSpecPath(action.get("F"));
    if (path.isEmpty())
        return 0;
    // The path may use either separator, so both cuts are made: "data/in\Form.FDF" becomes
    // "in\Form.FDF", then "Form.FDF", and the extension ends up as ".fdf". Taking the file name
    // first keeps a dot in a folder name from being read as the start of an extension.
    const QString fileName = path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot).toLower();
    // The file the document names: as given, or beside the document.
    QString file = path;
    if (!QFileInfo(file).isFile() && m_document) {
        const QString docPath = m_document->GetFilePath(1, 1);
        const qsizetype cut =
            std::max(docPath.lastIndexOf(QLatin1Char('\\')), docPath.lastIndexOf(QLatin1Char('/')));
        file = docPath.left(cut + 1) + path;
    }
    // The extension alone picks the reader; the content is not examined here. An unknown extension
    // skips the question and ends in the message about a file that could not be opened.
    const bool known = extension == u".fdf" || extension == u".xfdf" || extension == u".xml" ||
        extension == u".txt";
    BOOL done = 0;
    if (known && QFileInfo(file).isFile()) {
        // The document alone chose the file: the user agrees to reading it first.
        const QString question =
            QStringLiteral(
                "This document is trying to import form data from:\n\n%1\n\nIf you trust the file, "
                "click \"Yes\", otherwise click \"No\". ")
                .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
        // Any answer other than Yes ends the action without an error message, since the user
        // already knows that nothing was imported. The question shows the absolute path, so a
        // relative name in the document cannot hide which file is meant.
        if (messageBox(question, qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION) !=
            qx::platform::IDYES)
            return 0;
        if (extension == u".fdf")
            done = ImportFDFFile(file, 1);
        else if (extension == u".xfdf")
            done = ImportXFDFFile(file);
        else if (extension == u".xml")
            done = ImportXMLFile(file);
        else
            done = ImportTextFile(file);
    }
    // The reason was already shown by refusedImport; the message below would wrongly say that the
    // file could not be opened.
    if (!done && m_importRefused)
        return 0;
    if (!done) {
        messageBox(QStringLiteral("Form data file not found or could not be opened. Check if the "
                                  "file was moved, renamed, or deleted. "),
            qx::platform::MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

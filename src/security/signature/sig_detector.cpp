#include "security/signature/sig_detector.h"

#include "host/pe_document.h"
#include "pdfcore/context.h"
#include "pdfcore/page.h"
#include "pdfcore/revisions.h"
#include "security/signature/sig_value.h"
#include "security/signature/signature_handler.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <tuple>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

constexpr double kTolerance = 0.0001;

bool refersTo(const Object& value, int number, std::set<int>& seen, int depth)
{
    if (depth > 64)
        return false;
    if (value.isIndirect()) {
        if (value.objectNumber() == number)
            return true;
        if (!seen.insert(value.objectNumber()).second)
            return false;
    }
    const Object v = value.resolved();
    if (v.isArray()) {
        for (int i = 0; i < v.size(); ++i)
            if (refersTo(v.at(i), number, seen, depth + 1))
                return true;
    } else if (v.isDictionary()) {
        for (const std::string& key : v.keys()) {
            if (key == "P" || key == "Parent" || key == "AN" || key == "Data")
                continue;
            if (refersTo(v.get(key), number, seen, depth + 1))
                return true;
        }
    }
    return false;
}

// A proper rectangle: four numbers, left below right and bottom below top.
bool readRect(const Object& a, double (&r)[4])
{
    if (!a.isArray() || a.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!a.at(i).isNumber())
            return false;
        r[i] = a.at(i).toReal();
    }
    return r[0] < r[2] && r[1] < r[3];
}

// Six numbers; anything else reads as the identity.
bool readMatrix(const Object& a, double (&m)[6])
{
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy(identity, identity + 6, m);
    if (!a.isArray() || a.size() != 6)
        return true;
    for (int i = 0; i < 6; ++i) {
        if (!a.at(i).isNumber())
            return std::copy(identity, identity + 6, m), true;
        m[i] = a.at(i).toReal();
    }
    for (int i = 0; i < 6; ++i)
        if (m[i] != identity[i])
            return false;
    return true;
}

bool near(const double* a, const double* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (std::fabs(a[i] - b[i]) > kTolerance)
            return false;
    return true;
}

// Every entry of `a` but the listed keys equals that of `b`, both ways.
bool sameExcept(const Object& a, const Object& b, std::initializer_list<std::string_view> except)
{
    auto skipped = [&](const std::string& key) {
        for (std::string_view e : except)
            if (key == e)
                return true;
        return false;
    };
    for (const Object* x : {&a, &b}) {
        const Object& y = x == &a ? b : a;
        for (const std::string& key : x->keys()) {
            if (skipped(key))
                continue;
            if (!CSG_DMDetector::ObjectsEqual(x->get(key), y.get(key)))
                return false;
        }
    }
    return true;
}

// Keys left out of a comparison at every level.
enum class Skip { None, FillIn };

bool skippedKey(Skip skip, const std::string& key)
{
    // Filling in a field changes its value and the appearance of its widgets.
    return skip == Skip::FillIn && (key == "V" || key == "AP" || key == "AS" || key == "M");
}

// What two parses of one file show, compared by value: references are followed on both sides
// (the object numbers may differ), back links (/P, /Parent) are compared by number, streams by
// their decoded data. A stream defined only in the signed bytes under the same number on both
// sides holds the same bytes, so its data is not read.
class Reading {
public:
    explicit Reading(const std::set<int>& rewritten)
        : m_rewritten(rewritten)
    {}

    bool same(const Object& a, const Object& b, Skip skip = Skip::None)
    {
        return equal(a, b, skip, 0);
    }

    // Every entry of two dictionaries but `except` (this level only).
    bool sameEntries(const Object& a, const Object& b, const std::vector<std::string_view>& except)
    {
        auto skipped = [&](const std::string& key) {
            return std::find(except.begin(), except.end(), key) != except.end();
        };
        for (const Object* x : {&a, &b}) {
            const Object& y = x == &a ? b : a;
            for (const std::string& key : x->keys())
                if (!skipped(key) && !entryEqual(key, x->get(key), y.get(key), Skip::None, 0))
                    return false;
        }
        return true;
    }

private:
    using Key = std::tuple<int, int, int>;

    bool entryEqual(const std::string& key, const Object& a, const Object& b, Skip skip, int depth)
    {
        // Back links, and a signature reference's /Data (the document it covers).
        if (key == "P" || key == "Parent" || key == "Data") {
            const int na = a.isIndirect() ? a.objectNumber() : 0;
            const int nb = b.isIndirect() ? b.objectNumber() : 0;
            if (na || nb)
                return na == nb;
        }
        return equal(a, b, skip, depth + 1);
    }

    bool equal(const Object& a, const Object& b, Skip skip, int depth)
    {
        if (depth > 256)
            return false;
        const int na = a.isIndirect() ? a.objectNumber() : 0;
        const int nb = b.isIndirect() ? b.objectNumber() : 0;
        if (!na || !nb)
            return values(a, b, na, nb, skip, depth);
        // A page is compared where the page tree holds it; elsewhere (destinations, actions)
        // it stands for itself.
        if (a.get("Type").isName("Page") && b.get("Type").isName("Page"))
            return na == nb;
        const Key key {int(skip), na, nb};
        if (const auto done = m_done.find(key); done != m_done.end())
            return done->second;
        if (!m_open.insert(key).second)
            return true;  // a cycle: equal unless something else differs
        const bool result = values(a, b, na, nb, skip, depth);
        m_open.erase(key);
        m_done[key] = result;
        return result;
    }

    bool values(const Object& a, const Object& b, int na, int nb, Skip skip, int depth)
    {
        if (a.isNull() || b.isNull())
            return a.isNull() && b.isNull();
        if (a.isNumber() || b.isNumber())
            return a.isNumber() && b.isNumber() && std::fabs(a.toReal() - b.toReal()) <= kTolerance;
        if (a.resolvedType() != b.resolvedType())
            return false;
        if (a.isBoolean())
            return a.toBool() == b.toBool();
        if (a.isName())
            return a.toName() == b.toName();
        if (a.isString())
            return a.toBytes() == b.toBytes();
        if (a.isArray()) {
            if (a.size() != b.size())
                return false;
            for (int i = 0; i < a.size(); ++i)
                if (!equal(a.at(i), b.at(i), skip, depth + 1))
                    return false;
            return true;
        }
        if (!a.isDictionary())
            return false;
        bool decoded = false;
        if (a.isStream()) {
            // The same bytes of the signed revision need no reading.
            if (!(na && na == nb && !m_rewritten.count(na))) {
                if (!streamData(a, b))
                    return false;
                decoded = true;
            }
        }
        for (const Object* x : {&a, &b}) {
            const Object& y = x == &a ? b : a;
            for (const std::string& key : x->keys()) {
                if (skippedKey(skip, key))
                    continue;
                if (decoded &&
                    (key == "Length" || key == "Filter" || key == "DecodeParms" || key == "DL"))
                    continue;
                if (x == &b && a.contains(key))
                    continue;  // compared from the first side
                if (!entryEqual(key, x->get(key), y.get(key), skip, depth))
                    return false;
            }
        }
        return true;
    }

    static bool streamData(const Object& a, const Object& b)
    {
        try {
            return a.readDecoded() == b.readDecoded();
        } catch (const qx::pdfcore::PdfError&) {}
        try {
            return a.readRaw() == b.readRaw();
        } catch (const qx::pdfcore::PdfError&) {
            return false;
        }
    }

    const std::set<int>& m_rewritten;
    std::map<Key, bool> m_done;
    std::set<Key> m_open;
};

// The widget or field, or one of its ancestors, is a signature field.
bool isSignatureField(const Object& field)
{
    Object at = field;
    for (int i = 0; i < 32 && at.isDictionary(); ++i, at = at.get("Parent"))
        if (at.contains("FT"))
            return at.get("FT").isName("Sig");
    return false;
}

// The values of a name tree.
void collectNameTree(const Object& node, std::vector<Object>& out, int depth = 0)
{
    if (depth > 32 || !node.isDictionary())
        return;
    const Object names = node.get("Names");
    for (int i = 1; i < names.size(); i += 2)
        out.push_back(names.at(i));
    const Object kids = node.get("Kids");
    for (int i = 0; i < kids.size(); ++i)
        collectNameTree(kids.at(i), out, depth + 1);
}

// Every widget of the field (itself when it has no kids) lies on one of `pages`.
bool fieldOnPages(const Object& field, const std::set<int>& pages, int depth = 0)
{
    const Object kids = field.get("Kids");
    if (depth > 32 || kids.size() == 0)
        return depth <= 32 && pages.count(qx::pdfcore::indirectNumberOf(field.get("P")));
    for (int i = 0; i < kids.size(); ++i)
        if (!fieldOnPages(kids.at(i), pages, depth + 1))
            return false;
    return true;
}

// Every field of a form's /Fields tree (kids included) by object number; direct ones left out.
void collectFields(const Object& list, std::map<int, Object>& out, int depth = 0)
{
    if (depth > 32 || !list.isArray())
        return;
    for (int i = 0; i < list.size(); ++i) {
        const Object field = list.at(i);
        const int number = qx::pdfcore::indirectNumberOf(field);
        if (!number || !field.isDictionary() || !out.emplace(number, field).second)
            continue;
        collectFields(field.get("Kids"), out, depth + 1);
    }
}

bool isWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// The widget draws nothing: hidden, no area, or no normal appearance that paints.
bool drawsNothing(const Object& widget)
{
    const std::int64_t flags = widget.get("F").toInt();
    if (flags & (2 | 32))
        return true;
    const Object rect = widget.get("Rect");
    if (!rect.isArray() || rect.size() != 4)
        return true;
    if (std::fabs(rect.at(2).toReal() - rect.at(0).toReal()) <= kTolerance ||
        std::fabs(rect.at(3).toReal() - rect.at(1).toReal()) <= kTolerance)
        return true;
    const Object normal = widget.get("AP").get("N");
    std::vector<Object> appearances;
    if (normal.isStream()) {
        appearances.push_back(normal);
    } else if (normal.isDictionary()) {
        for (const std::string& state : normal.keys())
            appearances.push_back(normal.get(state));
    }
    for (const Object& appearance : appearances) {
        if (!appearance.isStream())
            continue;
        try {
            for (char c : appearance.readDecoded())
                if (!isWhite(c))
                    return false;
        } catch (const qx::pdfcore::PdfError&) {
            return false;
        }
    }
    return true;
}

// The value of the widget's field: its own /V or the nearest parent's.
Object fieldValue(const Object& widget)
{
    Object node = widget;
    for (int i = 0; i < 32 && node.isDictionary(); ++i, node = node.get("Parent"))
        if (node.contains("V"))
            return node.get("V");
    return Object();
}

// Every widget of the field (itself when it has no kids) draws nothing.
bool fieldDrawsNothing(const Object& field, int depth = 0)
{
    const Object kids = field.get("Kids");
    if (depth > 32)
        return false;
    if (kids.size() == 0)
        return drawsNothing(field);
    for (int i = 0; i < kids.size(); ++i)
        if (!fieldDrawsNothing(kids.at(i), depth + 1))
            return false;
    return true;
}

bool isDelimiter(char c)
{
    return isWhite(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' ||
        c == '{' || c == '}' || c == '/' || c == '%';
}

// The end of a revision without its end of line.
qint64 bareEnd(const QByteArray& file, qint64 end)
{
    end = std::min<qint64>(end, file.size());
    while (end > 0 && (file[end - 1] == '\n' || file[end - 1] == '\r'))
        --end;
    return end;
}

// The signature field of the widget or field carries a signature value whose signed bytes end
// with the update that defines the field: it was signed when it was added.
bool signedInItsUpdate(const Document& document, const QByteArray& file, const Object& widget)
{
    Object field = widget;
    for (int i = 0; i < 32 && field.isDictionary() && !field.contains("FT"); ++i)
        field = field.get("Parent");
    const Object value = field.get("V");
    const Object range = value.get("ByteRange");
    const int number = qx::pdfcore::indirectNumberOf(field);
    if (!value.isDictionary() || range.size() != 4 || number <= 0)
        return false;
    const qint64 end = range.at(2).toInt() + range.at(3).toInt();
    int64_t offset = -1;
    if (end > file.size() || !qx::pdfcore::objectInLoadedFile(document, number, &offset, nullptr) ||
        offset >= end)
        return false;
    const QByteArray contents = value.get("Contents").toBytes();
    if (CmsMessageLength(
            reinterpret_cast<const std::uint8_t*>(contents.constData()), int(contents.size())) <= 0)
        return false;
    for (const qx::pdfcore::XrefSection& section : qx::pdfcore::fileLayout(document).sections) {
        if (end < bareEnd(file, section.end) || end > section.end)
            continue;
        for (const auto& [defined, at] : section.objects)
            if (defined == number && at == offset)
                return true;
    }
    return false;
}

// A document timestamp in a signature field added or filled in its own update, drawing nothing:
// long-term validation data, as a /DSS is.
bool isDocumentTimestamp(const Document& document, const QByteArray& file, const Object& field)
{
    Object node = field;
    for (int i = 0; i < 32 && node.isDictionary() && !node.contains("FT"); ++i)
        node = node.get("Parent");
    return isSignatureField(field) && node.get("V").get("Type").isName("DocTimeStamp") &&
        fieldDrawsNothing(field) && signedInItsUpdate(document, file, field);
}

// The fields a field lock (a FieldMDP transform's parameters or a signature field's /Lock)
// names, and whether it locks them (/Include), all others (/Exclude) or every field (/All).
struct FieldLock {
    enum Kind { Include, Exclude, All } kind = Include;
    QStringList fields;

    static bool read(const Object& params, FieldLock& out)
    {
        const Object action = params.get("Action");
        if (action.isName("All"))
            out.kind = All;
        else if (action.isName("Include"))
            out.kind = Include;
        else if (action.isName("Exclude"))
            out.kind = Exclude;
        else
            return false;
        const Object fields = params.get("Fields");
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).isString())
                out.fields << fields.at(i).toText();
        return true;
    }

    // A name locks the field of that name and the fields beneath it.
    bool locks(const QString& name) const
    {
        if (kind == All)
            return true;
        bool named = false;
        for (const QString& f : fields)
            named = named || name == f || name.startsWith(f + QLatin1Char('.'));
        return kind == Include ? named : !named;
    }
};

// A small reader of one object's text, enough to find where the values of its dictionaries lie.
class ObjectText {
public:
    enum Kind { End, DictOpen, DictClose, ArrayOpen, ArrayClose, Hex, String, Name, Other };
    struct Token {
        Kind kind = End;
        qint64 begin = 0;
        qint64 end = 0;
        QByteArray text;
    };

    ObjectText(const QByteArray& bytes, qint64 from)
        : m_bytes(bytes)
        , m_at(from)
    {}

    // The spans of the hexadecimal strings that are a /Contents value of a dictionary in the
    // object "N G obj value endobj" at the start.
    std::vector<std::pair<qint64, qint64>> contentsStrings()
    {
        for (int i = 0; i < 3; ++i)
            if (next().kind != Other)
                return {};
        value(next(), 0);
        return m_ok ? m_found : std::vector<std::pair<qint64, qint64>>();
    }

private:
    Token next()
    {
        const qint64 n = m_bytes.size();
        while (m_at < n) {
            if (isWhite(m_bytes[m_at])) {
                ++m_at;
            } else if (m_bytes[m_at] == '%') {
                while (m_at < n && m_bytes[m_at] != '\n' && m_bytes[m_at] != '\r')
                    ++m_at;
            } else {
                break;
            }
        }
        Token t;
        t.begin = m_at;
        if (m_at >= n)
            return t;
        const char c = m_bytes[m_at];
        auto two = [&](char d) { return m_at + 1 < n && m_bytes[m_at + 1] == d; };
        if (c == '<' && two('<')) {
            t.kind = DictOpen;
            m_at += 2;
        } else if (c == '>' && two('>')) {
            t.kind = DictClose;
            m_at += 2;
        } else if (c == '[' || c == ']') {
            t.kind = c == '[' ? ArrayOpen : ArrayClose;
            ++m_at;
        } else if (c == '<') {
            t.kind = Hex;
            for (++m_at; m_at < n && m_bytes[m_at] != '>'; ++m_at)
                if (!isWhite(m_bytes[m_at]) &&
                    !std::isxdigit(static_cast<unsigned char>(m_bytes[m_at])))
                    t.kind = Other;  // no hexadecimal string
            if (m_at >= n)
                return Token {};
            ++m_at;
        } else if (c == '(') {
            t.kind = String;
            int depth = 0;
            for (; m_at < n; ++m_at) {
                if (m_bytes[m_at] == '\\')
                    ++m_at;
                else if (m_bytes[m_at] == '(')
                    ++depth;
                else if (m_bytes[m_at] == ')' && --depth == 0)
                    break;
            }
            if (m_at >= n)
                return Token {};
            ++m_at;
        } else {
            t.kind = c == '/' ? Name : Other;
            ++m_at;
            while (m_at < n && !isDelimiter(m_bytes[m_at]))
                ++m_at;
        }
        t.end = m_at;
        t.text = m_bytes.mid(t.begin, t.end - t.begin);
        return t;
    }

    static bool isInteger(const Token& t)
    {
        if (t.kind != Other || t.text.isEmpty())
            return false;
        for (char c : t.text)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        return true;
    }

    void value(const Token& t, int depth)
    {
        if (depth > 64 || t.kind == End || t.kind == DictClose || t.kind == ArrayClose) {
            m_ok = false;
            return;
        }
        if (t.kind == DictOpen) {
            while (m_ok) {
                const Token key = next();
                if (key.kind == DictClose)
                    return;
                if (key.kind != Name) {
                    m_ok = false;
                    return;
                }
                const Token v = next();
                if (key.text == "/Contents" && v.kind == Hex)
                    m_found.emplace_back(v.begin, v.end);
                value(v, depth + 1);
            }
            return;
        }
        if (t.kind == ArrayOpen) {
            while (m_ok) {
                const Token v = next();
                if (v.kind == ArrayClose)
                    return;
                value(v, depth + 1);
            }
            return;
        }
        if (isInteger(t)) {
            // "N G R" is one value.
            const qint64 at = m_at;
            const Token g = next();
            const Token r = next();
            if (!(isInteger(g) && r.kind == Other && r.text == "R"))
                m_at = at;
        }
    }

    const QByteArray& m_bytes;
    qint64 m_at;
    bool m_ok = true;
    std::vector<std::pair<qint64, qint64>> m_found;
};

}  // namespace

CSG_DMDetector::CSG_DMDetector(const Document& document, IPDE_PEDocument* facade)
    : m_document(document)
    , m_facade(facade)
{}

CSG_DMDetector::~CSG_DMDetector() = default;

BOOL CSG_DMDetector::IsUnsafeSignatureDocument(const Document& document)
{
    if (!document.isOpen())
        return 0;
    const QByteArray file = qx::pdfcore::loadedFileBytes(document);
    // A signature of an earlier revision after which the later revisions make a change it does
    // not permit; the signatures of the last revision are judged by their own verification.
    std::map<int, Object> fields;
    collectFields(qx::pdfcore::catalog(document).get("AcroForm").get("Fields"), fields);
    for (const auto& [number, field] : fields) {
        const Object value = field.get("V");
        const Object range = value.get("ByteRange");
        if (!value.isDictionary() || range.size() != 4 || !isSignatureField(field))
            continue;
        const qint64 end = range.at(2).toInt() + range.at(3).toInt();
        bool later = false;
        for (qint64 i = std::max<qint64>(end, 0); i < file.size() && !later; ++i)
            later = !isWhite(file[i]);
        if (!later)
            continue;
        CSG_DMDetector detector(document, nullptr);
        if (detector.Detect(value) == 3)
            return 1;
    }
    return 0;
}

Document CSG_DMDetector::ParseRevision(const QByteArray& bytes, IPDE_PEDocument* facade)
{
    qx::pdfcore::OpenResult r = Document::openMemory(bytes);
    if (r.status == qx::pdfcore::Status::NeedsPassword && facade)
        r = Document::openMemory(bytes, facade->GetPassword());
    return r.ok() ? r.document : Document();
}

bool CSG_DMDetector::RefersTo(const Object& container, int number)
{
    std::set<int> seen;
    return refersTo(container, number, seen, 0);
}

BOOL CSG_DMDetector::ObjectsEqual(const Object& a, const Object& b)
{
    if (a.isStream() || b.isStream())
        return qx::pdfcore::objectsDeepEqual(a, b, kTolerance) ? 1 : 0;
    if (a.isArray()) {
        if (!b.isArray())
            return 0;
        double ra[4], rb[4];
        if (readRect(a, ra))
            return readRect(b, rb) && near(ra, rb, 4) ? 1 : 0;
        double ma[6], mb[6];
        const bool aIdentity = readMatrix(a, ma);
        const bool bIdentity = readMatrix(b, mb);
        if (aIdentity)
            return qx::pdfcore::objectsDeepEqual(a, b, kTolerance) ? 1 : 0;
        if (bIdentity)
            return 0;
        return near(ma, mb, 6) ? 1 : 0;
    }
    return qx::pdfcore::objectsDeepEqual(a, b, kTolerance) ? 1 : 0;
}

void CSG_DMDetector::scan(qint64 begin, qint64 end)
{
    for (int number : qx::pdfcore::objectNumbersInRegion(m_document, begin, end)) {
        auto found = m_changed.find(number);
        if (found == m_changed.end() || found->second.isNull())
            m_changed[number] = qx::pdfcore::objectByNumber(m_document, number);
    }
}

int CSG_DMDetector::SignatureObjectNumber(const Object& signature, const Object& field)
{
    if (const int number = qx::pdfcore::indirectNumberOf(signature))
        return number;
    return qx::pdfcore::indirectNumberOf(field);
}

Document CSG_DMDetector::ParseCoveredRevision(
    const QByteArray& file, const qint64 (&range)[4], IPDE_PEDocument* facade)
{
    const qint64 a = range[1];
    const qint64 b = range[2];
    const qint64 end = range[2] + range[3];
    if (range[0] != 0 || a + 2 > b || end > file.size() || file[a] != '<' || file[b - 1] != '>')
        return Document();
    // The gap holds hexadecimal digits only, so the covered bytes alone decide what is read.
    for (qint64 i = a + 1; i < b - 1; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(file[i])) && !isWhite(file[i]))
            return Document();
    return ParseRevision(file.left(end), facade);
}

SG_ByteRangeCheck CSG_DMDetector::CheckByteRange(
    const Document& document, const Object& signature, int number, const QByteArray& file)
{
    SG_ByteRangeCheck check;
    auto fail = [&](const char* reason) {
        check.reason = QString::fromUtf8(reason);
        return check;
    };
    const Object byteRange = signature.get("ByteRange");
    const Object contents = signature.get("Contents");
    if (byteRange.isNull())
        return fail("The signature has no byte range.");
    if (contents.isNull())
        return fail("The signature has no signature value (/Contents).");
    if (!contents.isString())
        return fail("The signature value is not a string.");
    if (!byteRange.isArray() || byteRange.size() != 4)
        return fail("The byte range is not four numbers.");
    for (int i = 0; i < 4; ++i) {
        const Object n = byteRange.at(i);
        if (!n.isInteger() || n.toInt() < 0)
            return fail("The byte range is not four non-negative integers.");
        check.range[i] = n.toInt();
    }
    const qint64* r = check.range;
    if (r[0] != 0)
        return fail("The signed bytes do not begin at the start of the file.");
    if (r[1] >= r[2])
        return fail("The byte ranges overlap or leave no room for the signature value.");
    if (r[2] + r[3] > file.size())
        return fail("The byte range reaches beyond the end of the file.");
    check.signedEnd = r[2] + r[3];
    bool revisionEnd = false;
    // The sections as the bytes themselves give them (an open document that was saved may keep
    // sections of its own making).
    const Document fresh = ParseRevision(file, nullptr);
    const qx::pdfcore::FileLayout layout =
        qx::pdfcore::fileLayout(fresh.isNull() ? document : fresh);
    for (const qx::pdfcore::XrefSection& section : layout.sections) {
        // The end of the "%%EOF" line, or just after "%%EOF".
        const qint64 bare = bareEnd(file, section.end);
        if (check.signedEnd <= section.end && check.signedEnd >= bare &&
            file.mid(bare - 5, 5) == "%%EOF")
            revisionEnd = true;
    }
    if (!revisionEnd)
        return fail("The signed bytes do not end where a revision of the file ends.");
    const qint64 a = r[1];
    const qint64 b = r[2];
    if (file[a] != '<' || file[b - 1] != '>')
        return fail("The unsigned gap of the byte range is not the signature value.");
    for (qint64 i = a + 1; i < b - 1; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(file[i])) && !isWhite(file[i]))
            return fail("The unsigned gap of the byte range is not the signature value.");
    const Document revision = ParseCoveredRevision(file, check.range, nullptr);
    if (revision.isNull())
        return fail("The signed revision cannot be read.");
    // Where the signature's object lies in the signed revision, and the /Contents strings of it.
    int64_t offset = -1;
    bool found = false;
    if (number > 0 && qx::pdfcore::objectInLoadedFile(revision, number, &offset, nullptr)) {
        for (const auto& [begin, end] :
            ObjectText(file.left(check.signedEnd), offset).contentsStrings())
            found = found || (begin == a && end == b);
    }
    Document(revision).close();
    if (!found)
        return fail("The unsigned gap of the byte range is not exactly this signature's value.");
    return check;
}

bool CSG_DMDetector::updatesAccountedFor(
    qint64 signedEnd, qint64 fileSize, const QByteArray& file) const
{
    const qx::pdfcore::FileLayout layout = qx::pdfcore::fileLayout(m_document);
    if (layout.repaired)
        return false;
    // The sections written after the signed revision, in file order, each an update of its own.
    std::vector<const qx::pdfcore::XrefSection*> later;
    for (const qx::pdfcore::XrefSection& section : layout.sections)
        if (bareEnd(file, section.end) > signedEnd)
            later.push_back(&section);
    std::sort(later.begin(), later.end(), [](auto* x, auto* y) { return x->end < y->end; });
    qint64 last = signedEnd;
    for (const qx::pdfcore::XrefSection* section : later) {
        if (section->end == last)
            return false;
        for (const auto& [number, offset] : section->objects)
            if (number > 0 && (offset < last || offset >= section->end))
                return false;
        last = section->end;
    }
    for (qint64 i = last; i < fileSize; ++i)
        if (!isWhite(file[i]))
            return false;
    return true;
}

int CSG_DMDetector::Detect(const Object& signature)
{
    m_reason.clear();
    m_changed.clear();
    if (!m_document.isOpen())
        return 0;
    const QByteArray file = qx::pdfcore::loadedFileBytes(m_document);
    if (file.isEmpty())
        return 0;
    m_signatureNumber = SignatureObjectNumber(signature);
    // The file as its bytes read now (an open document that was saved may keep sections and
    // objects of its own making).
    if (const Document fresh = ParseRevision(file, m_facade); !fresh.isNull())
        m_document = fresh;
    const SG_ByteRangeCheck check = CheckByteRange(m_document, signature, m_signatureNumber, file);
    if (!check.ok()) {
        m_reason = check.reason;
        return 4;
    }
    const qint64 signedEnd = check.signedEnd;
    Document revision = ParseCoveredRevision(file, check.range, m_facade);
    if (revision.isNull()) {
        m_reason = QStringLiteral("The signed revision cannot be read.");
        return 4;
    }
    if (!updatesAccountedFor(signedEnd, file.size(), file)) {
        // What follows is no chain of updates: everything the signed revision shows must be
        // as it was.
        bool same = ObjectsEqual(qx::pdfcore::catalog(m_document), qx::pdfcore::catalog(revision));
        for (int n = 1, count = qx::pdfcore::objectCount(revision); same && n < count; ++n) {
            const Object old = qx::pdfcore::objectByNumber(revision, n);
            if (!old.resolved().isNull())
                same = ObjectsEqual(qx::pdfcore::objectByNumber(m_document, n), old);
        }
        revision.close();
        if (!same) {
            m_reason = QStringLiteral(
                "Bytes after the signed revision that are no well-formed update change it.");
            return 3;
        }
        m_reason = QStringLiteral("Unsigned data follows the signed revision of the document.");
        return 5;
    }
    scan(signedEnd, file.size());
    bool later = false;
    for (qint64 i = signedEnd; i < file.size() && !later; ++i)
        later = !isWhite(file[i]);
    if (!later) {
        revision.close();
        return 0;
    }
    // The level is read before anything is called permitted.
    readLevel(signature);
    std::set<int> rewritten;
    for (const auto& entry : m_changed)
        rewritten.insert(entry.first);
    if (const QString locked = lockedFieldChanged(revision, rewritten); !locked.isEmpty()) {
        m_reason = QStringLiteral("The field “%1”, locked by this signature, was changed "
                                  "after it was signed.")
                       .arg(locked);
        revision.close();
        return 3;
    }
    const int reading = compareReading(revision, rewritten);
    if (reading == -1) {
        revision.close();
        return 3;
    }
    const bool rootMoved = qx::pdfcore::indirectNumberOf(qx::pdfcore::catalog(m_document)) !=
        qx::pdfcore::indirectNumberOf(qx::pdfcore::catalog(revision));
    if (m_changed.empty()) {
        revision.close();
        return reading == 1 || rootMoved ? 2 : 0;
    }
    const int revisionObjects = qx::pdfcore::objectCount(revision);
    const int infoNumber = qx::pdfcore::trailer(revision).get("Info").objectNumber();
    for (auto it = m_changed.begin(); it != m_changed.end();) {
        const bool present = it->first < revisionObjects &&
            !qx::pdfcore::objectByNumber(revision, it->first).resolved().isNull();
        if (!present || (infoNumber > 0 && it->first == infoNumber))
            it = m_changed.erase(it);
        else
            ++it;
    }
    if (m_changed.empty()) {
        revision.close();
        return 2;
    }
    // At level 1 the reading found long-term validation data only: the objects it rewrote are
    // judged as a form's would be.
    const int answer =
        CheckChanges(m_level == 1 && !m_plain && reading == 1 ? 2 : m_level, revision);
    revision.close();
    return answer == -1 ? 3 : 2;
}

bool CSG_DMDetector::judge(
    int number, const Object& current, const Object& old, int level, const Document& s)
{
    if (level == 1)
        return false;
    const std::vector<Object> pages = qx::pdfcore::pageDictionaries(s);
    const Object catalog = qx::pdfcore::catalog(s);
    const Object acroForm = catalog.get("AcroForm");
    const Object fields = acroForm.get("Fields");
    auto is = [number](const Object& o) { return qx::pdfcore::indirectNumberOf(o) == number; };
    auto inPageAnnots = [&] {
        for (const Object& page : pages) {
            const Object annots = page.get("Annots");
            if (is(annots) || RefersTo(annots, number))
                return true;
        }
        return false;
    };
    auto inFields = [&] { return is(fields) || RefersTo(fields, number); };
    // Long-term validation data the catalog's /DSS reaches, when nothing drawn reaches it.
    auto validationData = [&] {
        const Object dss = qx::pdfcore::catalog(m_document).get("DSS");
        return (is(dss) || RefersTo(dss, number)) && !inFields() && !inPageAnnots();
    };
    if (current.isStream()) {
        for (const Object& page : pages) {
            const Object contents = page.get("Contents");
            if (is(contents) || RefersTo(contents, number))
                return false;
            const Object resources = qx::pdfcore::inheritedPageAttribute(page, "Resources");
            if (is(resources) || RefersTo(resources, number))
                return false;
        }
        // Any other stream only where the form or the annotations reach it.
        if (is(catalog.get("Metadata")) || validationData())
            return true;
        if (level >= 2 && (inFields() || RefersTo(acroForm.get("DR"), number)))
            return true;
        return level >= 3 && inPageAnnots();
    }
    if (current.isArray())
        return inPageAnnots() || inFields();
    if (current.isDictionary()) {
        for (const Object& page : pages) {
            if (!is(page))
                continue;
            return old.isDictionary() && sameExcept(current, old, {"Annots"});
        }
        if (is(acroForm))
            return true;
        // After a plain signature pages may be added, and templates instantiated at levels 2
        // and 3 (what the added pages show is compared by compareReading): a node of the page
        // tree keeps its entries and its former kids in their order.
        if ((m_plain || level >= 2) && old.get("Type").isName("Pages") &&
            current.get("Type").isName("Pages") && sameExcept(current, old, {"Kids", "Count"})) {
            const Object oldKids = old.get("Kids");
            const Object newKids = current.get("Kids");
            int at = 0;
            for (int i = 0; i < oldKids.size(); ++i) {
                const int kid = qx::pdfcore::indirectNumberOf(oldKids.at(i));
                while (at < newKids.size() && qx::pdfcore::indirectNumberOf(newKids.at(at)) != kid)
                    ++at;
                if (kid == 0 || at++ >= newKids.size())
                    return false;
            }
            return current.get("Count").toInt() >= old.get("Count").toInt();
        }
        if (is(catalog)) {
            if (!old.isDictionary())
                return false;
            if (level == 3) {
                const Object a = current.get("Names");
                const Object b = old.get("Names");
                if (!ObjectsEqual(a, b) &&
                    !(a.isDictionary() && b.isDictionary() && sameExcept(a, b, {"AP"})))
                    return false;
                return sameExcept(current, old,
                    {"Metadata", "Version", "AcroForm", "Names", "Extensions", "DSS"});
            }
            return sameExcept(
                current, old, {"Metadata", "Version", "AcroForm", "Extensions", "DSS"});
        }
        if (is(qx::pdfcore::trailer(s).get("Info")))
            return true;
        if (inFields() || RefersTo(acroForm.get("DR"), number))
            return true;
        const Object names = catalog.get("Names");
        const Object ap = names.isDictionary() ? names.get("AP") : Object();
        if (!ap.isNull() && is(ap))
            return true;
        if (!names.isNull() && is(names))
            return old.isDictionary() && sameExcept(current, old, {"AP"});
        return inPageAnnots() || validationData();
    }
    return false;
}

QString CSG_DMDetector::lockedFieldChanged(const Document& s, const std::set<int>& rewritten)
{
    // The locks as the signed revision holds them: the signature's FieldMDP transforms and the
    // /Lock of its field.
    std::vector<FieldLock> locks;
    const Object signature = qx::pdfcore::objectByNumber(s, m_signatureNumber);
    const Object references = signature.get("Reference");
    for (int i = 0; i < references.size(); ++i) {
        FieldLock lock;
        if (references.at(i).get("TransformMethod").isName("FieldMDP") &&
            FieldLock::read(references.at(i).get("TransformParams"), lock))
            locks.push_back(lock);
    }
    std::map<int, Object> then;
    collectFields(qx::pdfcore::catalog(s).get("AcroForm").get("Fields"), then);
    int own = 0;
    for (const auto& [number, field] : then) {
        if (number == m_signatureNumber ||
            qx::pdfcore::indirectNumberOf(field.get("V")) == m_signatureNumber) {
            own = number;
            FieldLock lock;
            if (FieldLock::read(field.get("Lock"), lock))
                locks.push_back(lock);
        }
    }
    if (locks.empty())
        return QString();
    std::map<int, Object> now;
    collectFields(qx::pdfcore::catalog(m_document).get("AcroForm").get("Fields"), now);
    const QByteArray file = qx::pdfcore::loadedFileBytes(m_document);
    Reading reading(rewritten);
    auto kids = [](const Object& field) {
        std::vector<int> numbers;
        const Object k = field.get("Kids");
        for (int i = 0; i < k.size(); ++i)
            numbers.push_back(qx::pdfcore::indirectNumberOf(k.at(i)));
        return numbers;
    };
    for (const auto& [number, old] : then) {
        if (number == own)
            continue;
        const QString name = CSG_SignatureV::FullFieldName(old);
        if (std::none_of(locks.begin(), locks.end(),
                [&](const FieldLock& lock) { return lock.locks(name); }))
            continue;
        const auto found = now.find(number);
        if (found == now.end())
            return name;
        const Object& field = found->second;
        // Each kid is judged as a field of its own.
        if (reading.sameEntries(field, old, {"Kids"}) && kids(field) == kids(old))
            continue;
        // An empty signature field signed in its own update is no change of a locked field.
        if (isSignatureField(old) && !old.get("V").isDictionary() && kids(field) == kids(old) &&
            reading.same(field, old, Skip::FillIn) && signedInItsUpdate(m_document, file, field))
            continue;
        return name;
    }
    return QString();
}

int CSG_DMDetector::compareReading(const Document& s, const std::set<int>& rewritten)
{
    Reading reading(rewritten);
    const Object now = qx::pdfcore::catalog(m_document);
    const Object then = qx::pdfcore::catalog(s);
    if (!now.isDictionary() || !then.isDictionary())
        return -1;
    // Level 1 permits nothing; the walk below finds every change.
    const int level = m_plain ? 3 : m_level;
    bool changed = false;
    // The catalog: what the pages, the form and the names hold is judged below.
    // The extensions it names and long-term validation data draw nothing.
    if (!reading.sameEntries(
            now, then, {"Pages", "AcroForm", "Names", "Metadata", "Version", "Extensions", "DSS"}))
        return -1;
    changed = !reading.same(now.get("Metadata"), then.get("Metadata")) ||
        !reading.same(now.get("Version"), then.get("Version"));
    // Long-term validation data (a /DSS, document timestamps) is permitted at every level.
    bool validation = !reading.same(now.get("DSS"), then.get("DSS"));
    // The extensions the catalog names change with long-term validation data only.
    const bool extensions = !reading.same(now.get("Extensions"), then.get("Extensions"));
    const QByteArray file = qx::pdfcore::loadedFileBytes(m_document);
    auto timestamp = [&](const Object& field) {
        return isDocumentTimestamp(m_document, file, field);
    };
    // An unsigned signature field that now holds a document timestamp, nothing else changed.
    auto stamped = [&](const Object& field, const Object& before) {
        return !before.get("V").isDictionary() && timestamp(field) &&
            reading.same(field, before, Skip::FillIn);
    };
    // The annotations or fields of the signed revision are kept as they were (or stamped), and
    // those added are document timestamps.
    auto onlyTimestamps = [&](const Object& list, const Object& before) {
        std::map<int, Object> previous;
        for (int i = 0; i < before.size(); ++i)
            previous.emplace(qx::pdfcore::indirectNumberOf(before.at(i)), before.at(i));
        if (previous.count(0))
            return false;
        std::set<int> kept;
        for (int i = 0; i < list.size(); ++i) {
            const Object item = list.at(i);
            const int number = qx::pdfcore::indirectNumberOf(item);
            const auto found = number ? previous.find(number) : previous.end();
            if (found == previous.end()) {
                if (!timestamp(item))
                    return false;
                continue;
            }
            kept.insert(number);
            if (!reading.same(item, found->second) && !stamped(item, found->second))
                return false;
        }
        return kept.size() == previous.size();
    };
    // Instantiating a page template (levels 2 and 3) moves it between the name trees of
    // templates and named pages.
    const bool templates = !m_plain && level >= 2;
    if (!reading.same(now.get("Names"), then.get("Names"))) {
        const Object a = now.get("Names");
        const Object b = then.get("Names");
        std::vector<std::string_view> except;
        if (level >= 3)
            except.push_back("AP");
        if (templates)
            except.insert(except.end(), {"Pages", "Templates"});
        if (except.empty() || !a.isDictionary() || !b.isDictionary() ||
            !reading.sameEntries(a, b, except))
            return -1;
        changed = true;
    }
    std::vector<Object> pageTemplates;
    if (templates)
        collectNameTree(then.get("Names").get("Templates"), pageTemplates);
    const std::vector<std::string_view> boxes = {"Resources", "MediaBox", "CropBox", "Rotate"};
    auto instance = [&](const Object& page) {
        std::vector<std::string_view> except = {"Type", "Parent", "Annots"};
        except.insert(except.end(), boxes.begin(), boxes.end());
        for (const Object& pageTemplate : pageTemplates) {
            bool same = reading.sameEntries(page, pageTemplate, except);
            for (std::string_view key : boxes)
                same = same &&
                    reading.same(
                        qx::pdfcore::inheritedPageAttribute(page, key), pageTemplate.get(key));
            if (same)
                return true;
        }
        return false;
    };

    // The pages, what their content draws with, in their order; after an approval signature
    // pages may be added between them.
    const std::vector<Object> pagesNow = qx::pdfcore::pageDictionaries(m_document);
    const std::vector<Object> pagesThen = qx::pdfcore::pageDictionaries(s);
    auto samePage = [&](const Object& a, const Object& b) {
        if (!a.isDictionary() || !b.isDictionary() ||
            !reading.sameEntries(a, b, {"Annots", "Parent"}))
            return false;
        for (std::string_view key : boxes)
            if (!reading.same(qx::pdfcore::inheritedPageAttribute(a, key),
                    qx::pdfcore::inheritedPageAttribute(b, key)))
                return false;
        return true;
    };
    std::vector<std::pair<Object, Object>> pairs;
    std::set<int> instances;
    size_t next = 0;
    for (const Object& page : pagesNow) {
        if (next < pagesThen.size() && samePage(page, pagesThen[next])) {
            pairs.emplace_back(page, pagesThen[next++]);
            continue;
        }
        if (!m_plain && !instance(page))
            return -1;
        instances.insert(qx::pdfcore::indirectNumberOf(page));
        changed = true;  // a page added
    }
    if (next != pagesThen.size())
        return -1;

    // A signature field that paints is permitted at level 2 only with its signature.
    auto signedOrBlank = [&](const Object& field) {
        return fieldDrawsNothing(field) || signedInItsUpdate(m_document, file, field);
    };
    // The annotations of the signed pages: after a plain signature any change; a certification
    // permits filling in the widgets of the form's fields and new signature fields that are
    // signed or draw nothing, and at level 3 any change of the annotations that are no widgets.
    const bool otherAnnotations = level >= 3;
    // An empty signature field signed in its own update: its value, appearance and the flags
    // that lock it change.
    auto signedNow = [&](const Object& field, const Object& before) {
        const std::int64_t flags = field.get("F").toInt() ^ before.get("F").toInt();
        return isSignatureField(field) && !before.get("V").isDictionary() &&
            (flags & ~std::int64_t(128 | 512)) == 0 &&
            reading.sameEntries(field, before, {"V", "AP", "AS", "M", "F"}) &&
            signedInItsUpdate(m_document, file, field);
    };
    const bool formNeedsAppearances = then.get("AcroForm").get("NeedAppearances").toBool(false);
    auto drawnByReader = [&](const Object& widget) {
        return formNeedsAppearances || widget.get("AP").get("N").isNull();
    };
    auto isWidget = [](const Object& annot) { return annot.get("Subtype").isName("Widget"); };
    for (const auto& [page, old] : pairs) {
        const Object annots = page.get("Annots");
        const Object before = old.get("Annots");
        if (reading.same(annots, before))
            continue;
        if (onlyTimestamps(annots, before)) {
            validation = true;
            continue;
        }
        changed = true;
        if (m_plain)
            continue;
        std::map<int, Object> previous;
        for (int i = 0; i < before.size(); ++i) {
            const int number = qx::pdfcore::indirectNumberOf(before.at(i));
            if (!number)
                return -1;
            previous.emplace(number, before.at(i));
        }
        std::set<int> kept;
        for (int i = 0; i < annots.size(); ++i) {
            const Object annot = annots.at(i);
            const int number = qx::pdfcore::indirectNumberOf(annot);
            const auto found = number ? previous.find(number) : previous.end();
            if (found == previous.end()) {
                if (otherAnnotations && !isWidget(annot))
                    continue;
                if (!(isWidget(annot) && isSignatureField(annot) && signedOrBlank(annot)))
                    return -1;
                continue;
            }
            kept.insert(number);
            const bool widget = isWidget(found->second);
            if (otherAnnotations && !widget && !isWidget(annot))
                continue;
            if (!reading.same(annot, found->second, widget ? Skip::FillIn : Skip::None) &&
                !(widget && signedNow(annot, found->second)))
                return -1;
            if (widget && isSignatureField(annot) && !reading.same(annot, found->second) &&
                !signedOrBlank(annot))
                return -1;
            // A field's appearance changes with its value or state only, unless the signed
            // revision left it to the reader to draw (as filling in the form does).
            if (widget && !isSignatureField(annot) && !drawnByReader(found->second) &&
                reading.same(fieldValue(annot), fieldValue(found->second)) &&
                reading.same(annot.get("AS"), found->second.get("AS")) &&
                !reading.same(annot.get("AP"), found->second.get("AP")))
                return -1;
        }
        // An annotation removed: at level 3 one that is no widget.
        for (const auto& [number, annot] : previous)
            if (!kept.count(number) && !(otherAnnotations && !isWidget(annot)))
                return -1;
    }

    // The form: a certification permits filling in its fields and new signature fields.
    const Object form = now.get("AcroForm");
    const Object formBefore = then.get("AcroForm");
    if (!reading.same(form, formBefore)) {
        if (form.isDictionary() && formBefore.isDictionary() &&
            reading.sameEntries(form, formBefore, {"Fields", "SigFlags"}) &&
            onlyTimestamps(form.get("Fields"), formBefore.get("Fields"))) {
            validation = true;
        } else {
            changed = true;
        }
        if (changed && !m_plain) {
            if (!form.isDictionary())
                return -1;
            if (formBefore.isDictionary() &&
                !reading.sameEntries(
                    form, formBefore, {"Fields", "SigFlags", "NeedAppearances", "DR"}))
                return -1;
            std::map<int, Object> fields;
            std::map<int, Object> fieldsBefore;
            collectFields(form.get("Fields"), fields);
            collectFields(formBefore.get("Fields"), fieldsBefore);
            for (const auto& [number, field] : fieldsBefore) {
                const auto found = fields.find(number);
                if (found == fields.end() ||
                    !(reading.same(found->second, field, Skip::FillIn) ||
                        signedNow(found->second, field)))
                    return -1;
            }
            // New fields: signature fields, or those of an instantiated template's page.
            for (const auto& [number, field] : fields)
                if (!fieldsBefore.count(number) &&
                    !(isSignatureField(field) && signedOrBlank(field)) &&
                    !fieldOnPages(field, instances))
                    return -1;
        }
    }
    changed = changed || (extensions && !validation);
    if (changed && !m_plain && m_level <= 1)
        return -1;
    return changed || validation ? 1 : 0;
}

void CSG_DMDetector::readLevel(const Object& signature)
{
    const int level = CSG_SignatureV::ReferencedLevel(signature);
    m_level = level >= 0 ? level : kSigLevelAnnotations;
    m_plain = level < 0;
}

int CSG_DMDetector::CheckChanges(int level, const Document& signedRevision)
{
    bool permitted = false;
    for (const auto& [number, current] : m_changed) {
        if (current.isNull())
            continue;
        const Object old = qx::pdfcore::objectByNumber(signedRevision, number);
        if (ObjectsEqual(current, old))
            continue;
        // The signature itself never changes.
        if (m_signatureNumber > 0 && number == m_signatureNumber)
            return -1;
        if (!judge(number, current, old, level, signedRevision))
            return -1;
        permitted = true;
    }
    return permitted ? 1 : 0;
}

// The settings store (see settings_store.h).
//
// File format (UTF-8 text, "\n" line ends, every line required to parse):
//   QXREG 1                                  header
//   [Software\QuorixSoft\QuorixPDF]          a key (full path; "[]" is the root key)
//   "Name"=sz:"text"                         String          (the empty name is written @)
//   "Name"=expand:"text"                     ExpandString
//   "Name"=multi:"a","b"                     MultiString ("multi:" alone: an empty list)
//   "Name"=dword:0000002a                    Dword (8 hex digits)
//   "Name"=hex:00ff10                        Binary (hex pairs, possibly none)
//   #end sha1=<40 hex digits>                trailer: SHA-1 of all bytes before this line
// Every key is written (also keys without values), parents before children, sub-keys in
// enumeration order, values in creation order. In key components, names and strings the bytes
// '%', '"', '[', ']', '\', '=', ',' and bytes below 0x20 or 0x7F are written as %XX (of their
// UTF-8 bytes); everything else is UTF-8 as is.
#include "platform/settings_store.h"

#include "platform/files/native_names.h"
#include "platform/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QVarLengthArray>
#include <QtDebug>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qx::platform {

// The switch has no default case, so a compiler that warns about unhandled enumerators points here
// when Status grows. The "?" is reached only by a number cast to Status that matches no
// enumerator.
const char* statusName(Status s)
{
    switch (s) {
    case Status::Ok:
        return "Ok";
    case Status::NotFound:
        return "NotFound";
    case Status::TypeMismatch:
        return "TypeMismatch";
    case Status::AccessDenied:
        return "AccessDenied";
    case Status::HasSubKeys:
        return "HasSubKeys";
    case Status::InvalidArgument:
        return "InvalidArgument";
    case Status::NoMoreItems:
        return "NoMoreItems";
    case Status::IoError:
        return "IoError";
    }
    return "?";
}

// A type other than ExpandString is stored as String, so a caller cannot build a value whose type
// disagrees with the field that holds its data.
SettingValue SettingValue::fromString(const QString& s, ValueType t)
{
    SettingValue v;
    v.type = t == ValueType::ExpandString ? ValueType::ExpandString : ValueType::String;
    v.string = s;
    return v;
}
SettingValue SettingValue::fromMultiString(const QStringList& l)
{
    SettingValue v;
    v.type = ValueType::MultiString;
    v.strings = l;
    return v;
}
SettingValue SettingValue::fromDword(std::uint32_t d)
{
    SettingValue v;
    v.type = ValueType::Dword;
    v.dword = d;
    return v;
}
SettingValue SettingValue::fromBinary(const QByteArray& b)
{
    SettingValue v;
    v.type = ValueType::Binary;
    v.binary = b;
    return v;
}
// Only the field that belongs to the type is compared; the others are ignored. The same text as
// String and as ExpandString is unequal, so setValue treats a change of type alone as a change to
// be written.
bool SettingValue::operator==(const SettingValue& o) const
{
    if (type != o.type)
        return false;
    switch (type) {
    case ValueType::None:
        return true;
    case ValueType::String:
    case ValueType::ExpandString:
        return string == o.string;
    case ValueType::MultiString:
        return strings == o.strings;
    case ValueType::Dword:
        return dword == o.dword;
    case ValueType::Binary:
        return binary == o.binary;
    }
    return false;
}

// Strips backslashes at both ends and refuses an empty component in the middle.
// `\Software\Classes\` becomes `Software\Classes`, while `A\\B` gives false and leaves *out
// untouched. A key made of nothing but backslashes becomes the empty path, which means the root
// key.
bool normaliseKeyPath(const QString& key, QString* out)
{
    qsizetype b = 0, e = key.size();
    while (b < e && key.at(b) == u'\\')
        ++b;
    // The bound is b and not 0: for a key of backslashes only, b has already reached e, so this
    // loop does not run and the length passed to mid() is 0, not negative.
    while (e > b && key.at(e - 1) == u'\\')
        --e;
    const QString k = key.mid(b, e - b);
    if (k.contains(QStringLiteral("\\\\")))
        return false;
    if (out)
        *out = k;
    return true;
}

namespace {

// ---------------------------------------------------------------------------------------------
// The in-memory tree.

QString fold(const QString& s)
{
    return s.toCaseFolded();
}

// Case folding without an allocation for the usual ASCII names: false when `s` holds other
// characters (the caller then takes fold()).
using FoldBuffer = QVarLengthArray<char16_t, 64>;
// On false, `out` is only partly filled and must not be used. Names of up to 64 characters fit in
// the buffer itself, so the usual lookup does not touch the heap.
bool foldAscii(QStringView s, FoldBuffer& out)
{
    out.resize(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0x80)
            return false;
        // In ASCII a small letter lies 32 above its capital: 'A' (65) becomes 'a' (97). This has
        // to agree with fold() for ASCII, because the result is compared with names that fold()
        // made.
        out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    return true;
}

// Orders folded names as QString does (by UTF-16 code units) and finds them by view.
struct FoldedLess {
    using is_transparent = void;
    // Together with is_transparent this lets find() take a QStringView, so looking up a child
    // needs no temporary QString. The order is also the order in which sub-keys are listed and
    // written to the file.
    bool operator()(QStringView a, QStringView b) const { return a.compare(b) < 0; }
};

// `folded` must equal fold(name) at all times: lookups compare only `folded`, while `name` keeps
// the spelling first given, for listing and for the file.
struct Value {
    QString name;
    QString folded;
    SettingValue v;
};

// A key of the tree, owning its sub-keys, so erasing a child frees everything below it. Node
// pointers hold only while the store's mutex is held, since refresh() may replace the whole tree.
struct Node {
    QString name;
    std::map<QString, std::unique_ptr<Node>, FoldedLess> children;  // folded name -> node
    std::vector<Value> values;                                      // creation order

    // Finds a direct sub-key whatever its letter case, or gives null. It takes one component, not
    // a path; findNode() does the splitting.
    Node* child(QStringView n) const
    {
        FoldBuffer buffer;
        const auto it = foldAscii(n, buffer)
            ? children.find(QStringView(buffer.data(), buffer.size()))
            : children.find(fold(n.toString()));
        return it == children.end() ? nullptr : it->second.get();
    }
    Value* value(const QString& n)
    {
        FoldBuffer buffer;
        // Declared out here because f may point into it: a string folded inside the conditional
        // expression would be gone before the loop compares with it.
        QString folded;
        const QStringView f =
            foldAscii(n, buffer) ? QStringView(buffer.data(), buffer.size()) : (folded = fold(n));
        // A linear search, since the vector keeps creation order. Names are unique when folded,
        // because setValue and parseValueLine both look here before they append.
        for (Value& v : values)
            if (QStringView(v.folded) == f)
                return &v;
        return nullptr;
    }
};

// The test for empty matters: splitting an empty string gives one empty component, which would
// make makeNode() create a nameless child instead of returning the root.
QStringList components(const QString& normalised)
{
    return normalised.isEmpty() ? QStringList() : normalised.split(u'\\');
}

// Walks down one component at a time without building a list. For `A\B` the first pass finds the
// backslash at 1 and looks up `A`; the second starts at 2, finds no further backslash, looks up
// `B` and returns it. A missing component gives null, and the empty path gives the root itself.
Node* findNode(Node* root, const QString& normalised)
{
    Node* n = root;
    if (normalised.isEmpty())
        return n;
    const QStringView path(normalised);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = path.indexOf(u'\\', start);
        // A length of -1 makes mid() take the rest of the path, which is the last component.
        n = n->child(path.mid(start, end < 0 ? -1 : end - start));
        if (!n || end < 0)
            return n;
        start = end + 1;
    }
}

// Finds the node at a path and creates whatever is missing on the way, parents included.
// Components that exist keep their spelling: asking for `software\New` under an existing
// `Software` adds only `New`. *created is set either way, and is true if at least one node was
// made.
Node* makeNode(Node* root, const QString& normalised, bool* created)
{
    Node* n = root;
    bool made = false;
    for (const QString& c : components(normalised)) {
        Node* next = n->child(c);
        if (!next) {
            auto fresh = std::make_unique<Node>();
            fresh->name = c;
            // The plain pointer is taken before the move, since `fresh` is null once the map owns
            // the node.
            next = fresh.get();
            n->children.emplace(fold(c), std::move(fresh));
            made = true;
        }
        n = next;
    }
    if (created)
        *created = made;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Writing and parsing the file.

bool mustEscape(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == '%' || c == '"' || c == '[' || c == ']' || c == '\\' ||
        c == '=' || c == ',';
}

// UTF-8 with the bytes that are not UTF-8 (a file name's, held as escapes) written as "%XX", so
// that the file stays UTF-8 and such a name reads back as it was.
void putEscaped(QByteArray& out, const QString& s)
{
    static const char hex[] = "0123456789ABCDEF";
    // Writes one byte, as itself or as three characters. '[' is 0x5B, so c >> 4 is 5 and c & 15 is
    // 11, which gives "%5B".
    const auto put = [&out](char ch, bool escape) {
        const auto c = static_cast<unsigned char>(ch);
        if (escape || mustEscape(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    };
    if (!hasEscapedBytes(s)) {
        for (char ch : s.toUtf8())
            put(ch, false);
        return;
    }
    // Text with held bytes goes through one character at a time, so that only the characters that
    // stand for such bytes are escaped and the rest stays readable.
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Both halves of a surrogate pair are taken together, because one half alone has no UTF-8
        // form. The index then moves on by two in all: one at the end of the body and one in the
        // loop header.
        const bool pair =
            s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate();
        const QString unit = s.mid(i, pair ? 2 : 1);
        const bool escaped = hasEscapedBytes(unit);
        for (char ch : nativePath(unit))
            put(ch, escaped);
        i += pair ? 1 : 0;
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The reverse of putEscaped(). It is strict: a cut-off or non-hex escape fails, and so does a byte
// that should have been escaped. *out is set only on success.
bool unescape(QByteArrayView in, QString* out)
{
    QByteArray bytes;
    bytes.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '%') {
            // Both digits must lie inside the input: in "%4" the second would be at index 2 of a
            // text of size 2, so it is refused.
            if (i + 2 >= in.size())
                return false;
            const int h = hexDigit(in[i + 1]), l = hexDigit(in[i + 2]);
            if (h < 0 || l < 0)
                return false;
            // "%5B" gives 5 * 16 + 11 = 91, the byte for '['. Bytes are gathered first and decoded
            // together at the end, since one character may be spread over several escapes.
            bytes += static_cast<char>(h * 16 + l);
            i += 2;
        } else {
            if (mustEscape(static_cast<unsigned char>(c)))
                return false;
            bytes += c;
        }
    }
    *out = pathFromNative(bytes);
    return true;
}

void putQuoted(QByteArray& out, const QString& s)
{
    out += '"';
    putEscaped(out, s);
    out += '"';
}

// Writes a key's header line and values, then calls itself for each sub-key, so a parent's line
// comes before its children's. parse() depends on this order. `path` is already escaped, and is
// empty for the root, which gives "[]".
void writeNode(QByteArray& out, const Node& n, const QString& path)
{
    out += '[';
    out += path.toUtf8();  // already escaped component by component
    out += "]\n";
    for (const Value& v : n.values) {
        // The empty name gets a sign of its own; the parser refuses an empty quoted name, so there
        // is one way to write it.
        if (v.name.isEmpty())
            out += '@';
        else
            putQuoted(out, v.name);
        out += '=';
        switch (v.v.type) {
        case ValueType::String:
            out += "sz:";
            putQuoted(out, v.v.string);
            break;
        case ValueType::ExpandString:
            out += "expand:";
            putQuoted(out, v.v.string);
            break;
        case ValueType::MultiString:
            out += "multi:";
            // An empty list writes nothing after "multi:", while a list holding one empty string
            // writes a pair of quotes, so the two stay distinct when read back.
            for (qsizetype i = 0; i < v.v.strings.size(); ++i) {
                if (i)
                    out += ',';
                putQuoted(out, v.v.strings.at(i));
            }
            break;
        case ValueType::Dword:
            out += "dword:";
            // Padded to the eight digits the parser insists on: 42 is "2a" in hex and is written
            // as "0000002a".
            out += QByteArray::number(v.v.dword, 16).rightJustified(8, '0');
            break;
        case ValueType::Binary:
        // setValue refuses None and the parser does not produce it, so this case is here to make
        // the switch complete; it would write whatever bytes `binary` holds.
        case ValueType::None:
            out += "hex:";
            out += v.v.binary.toHex();
            break;
        }
        out += '\n';
    }
    for (const auto& [f, child] : n.children) {
        QByteArray comp;
        // Escaping each component before joining keeps the backslashes of the path as the only
        // unescaped ones, so the reader can split at them.
        putEscaped(comp, child->name);
        const QString childPath =
            path.isEmpty() ? QString::fromUtf8(comp) : path + u'\\' + QString::fromUtf8(comp);
        writeNode(out, *child, childPath);
    }
}

// The checksum covers the header line and the body including its last line end, and parse() hashes
// exactly the same bytes.
QByteArray serialise(const Node& root)
{
    QByteArray out = "QXREG 1\n";
    writeNode(out, root, QString());
    const QByteArray sum = QCryptographicHash::hash(out, QCryptographicHash::Sha1).toHex();
    out += "#end sha1=" + sum + "\n";
    return out;
}

// Reads a quoted string at `pos` ("..."), advancing pos past it.
bool readQuoted(QByteArrayView line, qsizetype& pos, QString* out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    // The next quote is bound to be the closing one, since a quote inside the text is written as
    // "%22". `pos` moves only on success.
    const qsizetype end = line.indexOf('"', pos + 1);
    if (end < 0)
        return false;
    if (!unescape(line.sliced(pos + 1, end - pos - 1), out))
        return false;
    pos = end + 1;
    return true;
}

// Reads one value line into `key`. The value is appended as the last step, so a line that fails
// leaves the key as it was; parse() relies on this to keep what came before the damage.
bool parseValueLine(QByteArrayView line, Node* key, QString* why)
{
    qsizetype pos = 0;
    QString name;
    if (line.startsWith("@")) {
        pos = 1;
    } else if (!readQuoted(line, pos, &name) || name.isEmpty()) {
        *why = QStringLiteral("bad value name");
        return false;
    }
    if (pos >= line.size() || line[pos] != '=') {
        *why = QStringLiteral("'=' expected");
        return false;
    }
    ++pos;
    // The first colon after '=' ends the type. Colons in the name lie before `pos`, and those in
    // the data come later, so neither can be mistaken for it.
    const qsizetype colon = line.indexOf(':', pos);
    if (colon < 0) {
        *why = QStringLiteral("value type expected");
        return false;
    }
    const QByteArrayView type = line.sliced(pos, colon - pos);
    QByteArrayView data = line.sliced(colon + 1);
    SettingValue v;
    if (type == "sz" || type == "expand") {
        qsizetype p = 0;
        QString s;
        // Requiring p to end at the end of the data refuses anything that follows the closing
        // quote.
        if (!readQuoted(data, p, &s) || p != data.size()) {
            *why = QStringLiteral("bad string");
            return false;
        }
        v = SettingValue::fromString(s, type == "sz" ? ValueType::String : ValueType::ExpandString);
    } else if (type == "multi") {
        QStringList l;
        qsizetype p = 0;
        // No data at all skips the loop and gives an empty list. After the first string a comma is
        // required, and a string after each comma, so a trailing comma fails in readQuoted().
        while (p < data.size()) {
            if (p > 0) {
                if (data[p] != ',') {
                    *why = QStringLiteral("bad string list");
                    return false;
                }
                ++p;
            }
            QString s;
            if (!readQuoted(data, p, &s)) {
                *why = QStringLiteral("bad string list");
                return false;
            }
            l << s;
        }
        v = SettingValue::fromMultiString(l);
    } else if (type == "dword") {
        // Exactly eight hex digits, so the number has at most 32 bits and the conversion below
        // cannot overflow. Signs, spaces and a "0x" prefix are refused by the digit test.
        bool ok = data.size() == 8;
        for (char c : data)
            ok = ok && hexDigit(c) >= 0;
        if (!ok) {
            *why = QStringLiteral("bad dword");
            return false;
        }
        v = SettingValue::fromDword(
            static_cast<std::uint32_t>(QByteArray(data.data(), data.size()).toULong(&ok, 16)));
    } else if (type == "hex") {
        // Zero digits are an even count, so "hex:" alone is an empty binary value. The digits are
        // checked here because QByteArray::fromHex() skips characters it does not know instead of
        // reporting them.
        bool ok = data.size() % 2 == 0;
        for (char c : data)
            ok = ok && hexDigit(c) >= 0;
        if (!ok) {
            *why = QStringLiteral("bad hex data");
            return false;
        }
        v = SettingValue::fromBinary(QByteArray::fromHex(QByteArray(data.data(), data.size())));
    } else {
        *why = QStringLiteral("unknown value type");
        return false;
    }
    // The comparison ignores letter case, so "Size" and "size" under one key count as duplicates
    // and make the file damaged.
    if (key->value(name)) {
        *why = QStringLiteral("duplicate value");
        return false;
    }
    key->values.push_back(Value {name, fold(name), v});
    return true;
}

// How a file read: sound; every line sound but the checksum wrong (edited by hand); or damaged,
// the tree then holding what came before the first bad line.
enum class ParseResult { Sound, HandEdited, Damaged };

// Parses a whole file into `root`; `why` gets the reason of damage.
ParseResult parse(const QByteArray& data, Node* root, QString* why)
{
    if (!data.startsWith("QXREG 1\n")) {
        *why = data.isEmpty() ? QStringLiteral("empty file")
                              : QStringLiteral("not a settings file (header)");
        return ParseResult::Damaged;
    }
    // The trailer is the last line; without it every line is read and the file is damaged.
    QByteArray body = data;
    bool checksumOk = false;
    bool hasTrailer = false;
    if (data.endsWith('\n')) {
        // The search starts at the last byte but one, to pass over the file's final line end. The
        // pattern begins with a line end, so the trailer is found only at the start of a line.
        const qsizetype trailer = data.lastIndexOf("\n#end sha1=", data.size() - 2);
        // The next line end must be the last byte of the file, which means nothing follows the
        // trailer line.
        if (trailer >= 0 && data.indexOf('\n', trailer + 1) == data.size() - 1) {
            hasTrailer = true;
            body = data.left(trailer + 1);
            // The pattern is 11 bytes long, so the digits start at trailer + 11. With 40 digits
            // and a line end the file has trailer + 52 bytes, and 52 - 12 = 40 bytes are taken.
            const QByteArray sum = data.mid(trailer + 11, data.size() - trailer - 12);
            checksumOk = QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex() == sum;
        }
    }
    Node* current = nullptr;
    int lineNo = 1;
    qsizetype pos = 8;
    while (pos < body.size()) {
        ++lineNo;
        const qsizetype nl = body.indexOf('\n', pos);
        if (nl < 0) {
            // A last line without its end was cut off: its value may be cut short too.
            *why = QStringLiteral("truncated at line %1").arg(lineNo);
            return ParseResult::Damaged;
        }
        const QByteArrayView line(body.constData() + pos, nl - pos);
        pos = nl + 1;
        QString reason;
        if (line.startsWith("[") && line.endsWith("]")) {
            const QByteArrayView inner = line.sliced(1, line.size() - 2);
            QString path;
            bool ok = true;
            if (!inner.isEmpty()) {
                QStringList comps;
                // Split at the raw backslashes first and unescaped afterwards, the reverse of what
                // writeNode() does. Empty components are refused, so "[A\]" is a bad key.
                for (const QByteArray& c : QByteArray(inner.data(), inner.size()).split('\\')) {
                    QString s;
                    if (c.isEmpty() || !unescape(c, &s) || s.isEmpty()) {
                        ok = false;
                        break;
                    }
                    comps << s;
                }
                path = comps.join(u'\\');
            }
            if (!ok) {
                *why = QStringLiteral("bad key at line %1").arg(lineNo);
                return ParseResult::Damaged;
            }
            // This also enforces the order of keys. If `[A\B]` came before `[A]`, makeNode() would
            // have created `A` on the way, and the later line would be refused as a duplicate. The
            // root is left out of the test because it exists from the start.
            if (!path.isEmpty() && findNode(root, path)) {
                *why = QStringLiteral("duplicate key at line %1").arg(lineNo);
                return ParseResult::Damaged;
            }
            current = makeNode(root, path, nullptr);
        } else if ((line.startsWith("\"") || line.startsWith("@")) && current) {
            if (!parseValueLine(line, current, &reason)) {
                *why = QStringLiteral("%1 at line %2").arg(reason).arg(lineNo);
                return ParseResult::Damaged;
            }
        } else {
            *why = QStringLiteral("unreadable line %1").arg(lineNo);
            return ParseResult::Damaged;
        }
    }
    // Every line was sound, yet whole lines may be missing at the end, so a file without a trailer
    // is still damaged.
    if (!hasTrailer) {
        *why = QStringLiteral("truncated (no trailer)");
        return ParseResult::Damaged;
    }
    return checksumOk ? ParseResult::Sound : ParseResult::HandEdited;
}

// ---------------------------------------------------------------------------------------------
// Files.

struct Stamp {
    bool exists = false;
    bool valid = false;  // false: never looked
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    // A stamp that is not valid equals nothing, not even another such stamp. Assigning Stamp() is
    // therefore how the store forces the next refresh to read the file. Two stamps of a missing
    // file are equal, so an absent file is not loaded over and over.
    bool operator==(const Stamp& o) const
    {
        return valid && o.valid && exists == o.exists && dev == o.dev && ino == o.ino &&
            size == o.size && mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec &&
            ctimeSec == o.ctimeSec && ctimeNsec == o.ctimeNsec;
    }
};

Stamp stampFrom(const struct stat& st)
{
    Stamp s;
    s.valid = true;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    s.ctimeSec = st.st_ctim.tv_sec;
    s.ctimeNsec = st.st_ctim.tv_nsec;
    return s;
}

// When stat fails the result is valid but says the file does not exist, whatever the error was.
// The caller tells a missing file from an inaccessible one by *err, which is 0 on success.
Stamp stampOf(const QString& file, int* err = nullptr)
{
    struct stat st {};
    if (::stat(qx::platform::nativePath(file).constData(), &st) != 0) {
        if (err)
            *err = errno;
        Stamp s;
        s.valid = true;
        return s;
    }
    if (err)
        *err = 0;
    return stampFrom(st);
}

// Reads from the descriptor's current position to the end. An interrupted call is repeated; on
// another error false is returned and *out may hold part of the file.
bool readFd(int fd, QByteArray* out)
{
    out->clear();
    char buf[1 << 16];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (r == 0)
            return true;
        out->append(buf, r);
    }
}

// Guards the handler below, which is shared by all stores of the process. It is separate from a
// store's own mutex.
std::mutex g_handlerMutex;
// Forks of the process so far (counted in the child).
std::atomic<unsigned> g_forks {0};
std::function<void(const DamageReport&)> g_damageHandler;

const char* rootFileName(Root r)
{
    return r == Root::LocalMachine ? "HKEY_LOCAL_MACHINE.qxreg" : "HKEY_CURRENT_USER.qxreg";
}

// Gives an empty string both for an unset variable and for one set to nothing, so callers need one
// test.
QString envFolder(const char* name)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString() : qx::platform::pathFromNative(v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct SettingsStore::Impl {
    // Hands out starting points 2^32 apart: the first root state gets 1, the next 4294967297, and
    // so on. A cached count from a store since replaced therefore does not match by chance, as
    // long as one root sees fewer than 2^32 changes.
    static std::uint64_t nextChangeBase()
    {
        static std::atomic<std::uint64_t> base {0};
        return base.fetch_add(std::uint64_t(1) << 32) + 1;
    }

    // What the store knows of one root: its paths, the tree, and the state of the file the tree
    // stands for. `tree`, `stamp` and `pinFd` belong together and change together, in refresh()
    // and write().
    struct RootState {
        Root root = Root::CurrentUser;
        QString folder, file, lockFile;
        bool writable = false;
        std::unique_ptr<Node> tree = std::make_unique<Node>();
        Stamp stamp;  // of the file the tree was read from (or written as)
        // The file the tree was read from (or written as) is kept open, so that its inode cannot be
        // reused by a later file while we compare stamps: same inode, size and times = same file.
        int pinFd = -1;
        // A watch on the folder: while it tells of no change, the tree is as current as the file
        // (see unchangedSinceLastLook). -1: none; every read looks at the file.
        int watchFd = -1;
        bool lookAgain = false;   // the watch began after the last look
        bool neverWatch = false;  // the file is a symbolic link: its target changes unseen
        unsigned watchForks = 0;  // forks() when the watch began: a child shares its events
        // Grows with every change of the tree; counts of different stores never meet.
        std::uint64_t changes = nextChangeBase();
        bool blocked = false;  // file unreadable/damaged and not moved aside: no writes
        int lockFd = -1;
        int lockDepth = 0;  // nested lock holders (batches, one mutation)
        int batchDepth = 0;
        // Set when a batch has changed the tree and not yet written it; endBatch() writes only
        // then.
        bool dirty = false;
    };

    Locations where;
    RootState roots[2];
    mutable std::recursive_mutex mutex;
    QList<DamageReport> reports;
    QList<DamageReport> pendingHandlerCalls;

    // Anything but LocalMachine lands on the user's state. ClassesRoot has none of its own and
    // should have been resolved to a real root before.
    RootState& state(Root r) { return roots[r == Root::LocalMachine ? 1 : 0]; }

    // --- locking ------------------------------------------------------------------------------
    Status lock(RootState& rs)
    {
        // A nested call only counts. flock() belongs to the open file, so opening the lock file a
        // second time and locking it would make the process wait for itself.
        if (rs.lockDepth > 0) {
            ++rs.lockDepth;
            return Status::Ok;
        }
        if (!QDir().mkpath(rs.folder)) {
            qWarning("settings store: cannot create %s", qPrintable(rs.folder));
            return Status::IoError;
        }
        // The lock lies on a file of its own because the settings file is renamed away or replaced
        // while the lock is held: a lock on that file would follow the old inode, and another
        // process could lock the new one.
        const int fd = ::open(
            qx::platform::nativePath(rs.lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            qWarning("settings store: cannot open lock file %s: %s", qPrintable(rs.lockFile),
                std::strerror(errno));
            return Status::IoError;
        }
        int r;
        // A signal can interrupt the wait; the call is then repeated instead of being reported as
        // a failure.
        do
            r = ::flock(fd, LOCK_EX);
        while (r != 0 && errno == EINTR);
        if (r != 0) {
            ::close(fd);
            return Status::IoError;
        }
        rs.lockFd = fd;
        rs.lockDepth = 1;
        return Status::Ok;
    }

    void unlock(RootState& rs)
    {
        // endBatch() calls this even if beginBatch() failed to get the lock, so having nothing to
        // release is a normal case.
        if (rs.lockDepth <= 0)
            return;
        if (--rs.lockDepth > 0)
            return;
        ::flock(rs.lockFd, LOCK_UN);
        ::close(rs.lockFd);
        rs.lockFd = -1;
    }

    // --- loading ------------------------------------------------------------------------------
    void report(RootState& rs, const QString& keptAs, const QString& reason)
    {
        DamageReport rep;
        rep.root = rs.root;
        rep.file = rs.file;
        rep.keptAs = keptAs;
        rep.reason = reason;
        rep.when = QDateTime::currentDateTime();
        reports << rep;
        qWarning("settings store: damaged file %s (%s)%s%s", qPrintable(rs.file),
            qPrintable(reason), keptAs.isEmpty() ? " - left in place" : " - kept as ",
            qPrintable(keptAs));
        pendingHandlerCalls << rep;  // the handler runs once the store is unlocked (firePending)
    }

    // Takes ownership of fd and closes the one held before; -1 just lets go. The caller must not
    // close fd afterwards.
    static void pin(RootState& rs, int fd)
    {
        if (rs.pinFd >= 0)
            ::close(rs.pinFd);
        rs.pinFd = fd;
    }

    // Leaves an empty tree for readers and blocks writers. Keeping the stamp means the attempt and
    // its warning are not repeated until the file's state changes. This is logged only, with no
    // damage report.
    void unreadable(RootState& rs, const Stamp& now, const QString& why)
    {
        qWarning("settings store: cannot read %s: %s", qPrintable(rs.file), qPrintable(why));
        rs.tree = std::make_unique<Node>();
        rs.stamp = now;
        rs.blocked = true;  // never write over what could not be read
    }

    // --- watching ------------------------------------------------------------------------------
    static void unwatch(RootState& rs)
    {
        if (rs.watchFd >= 0)
            ::close(rs.watchFd);
        rs.watchFd = -1;
    }

    // Starts watching the root's folder for every change made through it (a replace, a write in
    // place, a removal), unless it lies on a network file system, whose other clients' changes
    // the watch does not see.
    static bool watchFolder(RootState& rs)
    {
        const QByteArray folder = qx::platform::nativePath(rs.folder);
        struct statfs fs {};
        if (rs.neverWatch || ::statfs(folder.constData(), &fs) != 0)
            return false;
        switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x65735546:  // FUSE
        case 0x5346414F:  // AFS
        case 0x00C36400:  // Ceph
        case 0x01021997:  // 9P
        case 0x73757245:  // Coda
        case 0x564C:      // NCP
            return false;
        default:
            break;
        }
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0)
            return false;
        // The folder is watched and not the file, because a file that is replaced gets a new inode
        // and a watch on the old one would go silent. IN_ONLYDIR makes the call fail if the path
        // is not a directory.
        constexpr uint32_t events = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
            IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
        if (::inotify_add_watch(fd, folder.constData(), events) < 0) {
            ::close(fd);
            return false;
        }
        // A fork handler cannot be taken back and each registration adds another call, so the
        // static initialiser registers it once for the process.
        static const bool counted = [] {
            ::pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1); });
            return true;
        }();
        (void)counted;
        rs.watchFd = fd;
        // Compared later in unchangedSinceLastLook(): a different count there means that this
        // process was forked after the watch began.
        rs.watchForks = g_forks.load();
        return true;
    }

    // Whether the watch tells that the file cannot have changed since the tree was read: the
    // kernel queues a change's event before the call that made it returns, so a change another
    // process has finished is always told here. Takes the events told.
    static bool unchangedSinceLastLook(RootState& rs)
    {
        // Without a watch nothing is known, so the caller has to compare stamps.
        if (rs.watchFd < 0)
            return false;
        // A forked child would take the parent's events: it looks at the file itself.
        if (rs.watchForks != g_forks.load()) {
            // Closes only the child's copy of the descriptor; the parent's watch goes on.
            // refresh() may start a new one for the child.
            unwatch(rs);
            return false;
        }
        // `lookAgain` is cleared here, so it forces one look only. A stamp that is not valid
        // forces one as well, which is how invalidate() gets past a quiet watch.
        bool told = std::exchange(rs.lookAgain, false) || !rs.stamp.valid;
        // Aligned because the bytes are read through inotify_event pointers below.
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = ::read(rs.watchFd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            // Events are not matched against the file's name. One for the lock file or an
            // unrelated file in the folder costs a stat call, after which equal stamps end the
            // refresh.
            told = true;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                // The folder went, moved or too much happened: watched again once the file has
                // changed.
                if (e->mask & (IN_IGNORED | IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF)) {
                    unwatch(rs);
                    return false;
                }
                // Events differ in length: a fixed header, then `len` bytes of name with padding.
                // With a 16-byte header and len 32, the next event starts 48 bytes further on.
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return !told;
    }

    // Brings the tree up to date with the file. `locked`: the caller holds the root's lock.
    void refresh(RootState& rs, bool locked)
    {
        if (unchangedSinceLastLook(rs))
            return;
        int err = 0;
        const Stamp now = stampOf(rs.file, &err);
        // A watch begun after this look: the next read looks once more.
        if (rs.watchFd < 0 && !(now == rs.stamp) && watchFolder(rs))
            rs.lookAgain = true;
        if (now == rs.stamp)
            return;
        // Counted before the file is read, so a load that fails or ends in an empty tree counts as
        // a change too.
        ++rs.changes;
        if (now.exists && rs.watchFd >= 0) {
            struct stat link {};
            // lstat looks at the link itself where stat follows it. With a link, writes to the
            // target happen in another folder and raise no event here, so the watch is given up
            // for good.
            if (::lstat(qx::platform::nativePath(rs.file).constData(), &link) == 0 &&
                S_ISLNK(link.st_mode)) {
                rs.neverWatch = true;
                unwatch(rs);
            }
        }
        // A missing file is the normal start: an empty tree that may be written. Other errors,
        // such as a folder without search permission, do not prove that there is no file, so they
        // block writing.
        if (!now.exists) {
            pin(rs, -1);
            rs.tree = std::make_unique<Node>();
            rs.stamp = now;
            rs.blocked = false;
            if (err != ENOENT && err != ENOTDIR)
                unreadable(rs, now, QString::fromLocal8Bit(std::strerror(err)));
            return;
        }
        const int fd = ::open(qx::platform::nativePath(rs.file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            pin(rs, -1);
            unreadable(rs, now, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        struct stat st {};
        QByteArray data;
        // fstat and read use the same descriptor, so stamp and content belong to one file even if
        // the path was replaced after the first stat. As fstat comes first, a write during the
        // read leaves a stamp that no longer matches, and the file is read again.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !readFd(fd, &data)) {
            const QString why = S_ISDIR(st.st_mode) ? QStringLiteral("is a folder")
                                                    : QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            pin(rs, -1);
            unreadable(rs, now, why);
            return;
        }
        const Stamp read = stampFrom(st);
        auto tree = std::make_unique<Node>();
        QString why;
        const ParseResult parsed = parse(data, tree.get(), &why);
        // A hand-edited file in a root that is not writable is taken as it stands, since its
        // checksum cannot be put right.
        if (parsed == ParseResult::Sound || (parsed == ParseResult::HandEdited && !rs.writable)) {
            pin(rs, fd);
            rs.tree = std::move(tree);
            rs.stamp = read;
            rs.blocked = false;
            return;
        }
        // Edited by hand or damaged: rewritten or moved aside under the lock (another process
        // may be doing the same).
        if (rs.writable && !locked) {
            if (lock(rs) == Status::Ok) {
                ::close(fd);
                refresh(rs, true);
                unlock(rs);
                return;
            }
        }
        if (parsed == ParseResult::HandEdited) {
            // Read as it stands; written again so that the checksum matches.
            rs.tree = std::move(tree);
            rs.blocked = false;
            if (!locked || write(rs) != Status::Ok) {
                // The tree matches what was read, so this stamp is right even after a failed
                // write(), which had cleared it. The rewrite is then not tried again until the
                // file changes.
                pin(rs, fd);
                rs.stamp = read;
            } else {
                ::close(fd);
            }
            return;
        }
        // Damaged: what came before the first bad line is kept.
        rs.tree = std::move(tree);
        if (rs.writable && locked) {
            const QString stampText =
                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
            QString aside = rs.file + QStringLiteral(".damaged-") + stampText;
            // Two files moved aside within one millisecond would get the same name, and rename()
            // replaces an existing target without asking. The loop adds -1, -2 and so on until the
            // name is free.
            for (int i = 1; QFileInfo::exists(aside); ++i)
                aside =
                    rs.file + QStringLiteral(".damaged-") + stampText + u'-' + QString::number(i);
            if (::rename(qx::platform::nativePath(rs.file).constData(),
                    qx::platform::nativePath(aside).constData()) == 0) {
                ::close(fd);
                pin(rs, -1);
                // Normally the stamp of a file that is not there, since the rename just took it
                // away. If nothing could be kept, no new file is written and this stamp stands.
                rs.stamp = stampOf(rs.file);
                rs.blocked = false;
                // The values kept are written to a fresh file at once.
                if (!rs.tree->values.empty() || !rs.tree->children.empty())
                    write(rs);
                report(rs, aside, why);
                return;
            }
            why += QStringLiteral("; cannot move it aside: ") +
                QString::fromLocal8Bit(std::strerror(errno));
        }
        pin(rs, fd);  // keeps the damaged file's stamp stable: reported once
        rs.stamp = read;
        // Reads are still served from the part that could be parsed, but mutate() refuses changes:
        // a write would replace the damaged file with that part and lose the rest.
        rs.blocked = true;
        report(rs, QString(), why);
    }

    // Writes the whole tree and makes the stamp match the new file, so the store does not read
    // back its own change. The caller must hold the root's lock, and counts the change itself.
    Status write(RootState& rs)
    {
        QString err;
        // The user's settings are private to the user, the machine's readable by all.
        const unsigned mode = rs.root == Root::CurrentUser ? 0600 : 0644;
        if (!replaceFileAtomically(rs.file, serialise(*rs.tree), mode, &err)) {
            qWarning("settings store: cannot write %s: %s", qPrintable(rs.file), qPrintable(err));
            rs.stamp = Stamp();  // re-read next time: the tree holds a change the file does not
            return Status::IoError;
        }
        // Under the lock: the file at the path is the one just written.
        const int fd = ::open(qx::platform::nativePath(rs.file).constData(), O_RDONLY | O_CLOEXEC);
        // The new file is opened to get its stamp and to pin its inode. If that fails the write
        // has still succeeded, so the status is Ok and the cleared stamp merely causes a fresh
        // read.
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0) {
            pin(rs, fd);
            rs.stamp = stampFrom(st);
            // The folder may be new: watched from now on, after one more look.
            if (rs.watchFd < 0 && watchFolder(rs))
                rs.lookAgain = true;
        } else {
            if (fd >= 0)
                ::close(fd);
            pin(rs, -1);
            rs.stamp = Stamp();
        }
        return Status::Ok;
    }

    // --- operations ---------------------------------------------------------------------------
    // Read access: runs f on the up-to-date tree.
    template <class F> auto read(Root r, F&& f)
    {
        auto result = [&] {
            std::lock_guard<std::recursive_mutex> g(mutex);
            RootState& rs = state(r);
            // Inside a batch the tree may hold changes not yet in the file, and a refresh could
            // throw them away. The file lock held by the batch keeps other stores from changing
            // the file meanwhile.
            if (rs.lockDepth == 0)
                refresh(rs, false);
            return f(rs.tree.get());
        }();
        // Comes after the inner lambda has released the mutex, so outside a batch the handler runs
        // with the store unlocked.
        firePending();
        return result;
    }

    // Runs the damage handler for new reports, outside the root locks (it may show a dialog).
    void firePending()
    {
        QList<DamageReport> calls;
        {
            std::lock_guard<std::recursive_mutex> g(mutex);
            // While a batch is open on either root the reports stay queued, and endBatch() calls
            // this again. Otherwise the handler would run with the batch's locks held.
            if (pendingHandlerCalls.isEmpty() || roots[0].batchDepth > 0 || roots[1].batchDepth > 0)
                return;
            // Swapping empties the queue under the mutex, so two threads cannot hand over the same
            // report.
            calls.swap(pendingHandlerCalls);
        }
        std::function<void(const DamageReport&)> h;
        {
            std::lock_guard<std::mutex> g(g_handlerMutex);
            // A copy is called instead of the global, so the handler may itself call
            // setDamageHandler() without waiting for a mutex this thread holds. With no handler
            // set the calls are dropped, but the reports stay in `reports`.
            h = g_damageHandler;
        }
        if (h)
            for (const DamageReport& rep : calls)
                h(rep);
    }

    // Write access: f(tree, &changed) -> Status, under the lock, written when changed.
    template <class F> Status mutate(Root r, F&& f)
    {
        const Status st = mutateLocked(r, std::forward<F>(f));
        firePending();
        return st;
    }

    template <class F> Status mutateLocked(Root r, F&& f)
    {
        std::lock_guard<std::recursive_mutex> g(mutex);
        RootState& rs = state(r);
        if (!rs.writable)
            return Status::AccessDenied;
        // In a batch the lock is held and the tree was refreshed at its start, so f works on the
        // tree directly and the writing is left to endBatch().
        if (rs.batchDepth > 0) {
            // The batch did not start properly: the file is blocked, or the lock was not obtained.
            // Changes are refused, since endBatch() would not write them.
            if (rs.blocked || rs.lockFd < 0)
                return Status::IoError;
            bool changed = false;
            const Status st = f(rs.tree.get(), &changed);
            if (changed) {
                rs.dirty = true;
                ++rs.changes;
            }
            return st;
        }
        if (lock(rs) != Status::Ok)
            return Status::IoError;
        // Refreshed after locking, so f works on the latest content. Writing an older tree would
        // undo what another process stored in between.
        refresh(rs, true);
        Status st;
        if (rs.blocked) {
            st = Status::IoError;
        } else {
            bool changed = false;
            st = f(rs.tree.get(), &changed);
            if (changed) {
                ++rs.changes;
                // If the write fails, the tree still holds the change but write() has cleared the
                // stamp, so the next read loads the file again and the change disappears, in line
                // with the error returned.
                const Status ws = write(rs);
                if (ws != Status::Ok)
                    st = ws;
            }
        }
        unlock(rs);
        return st;
    }

    // Takes the store's mutex and keeps it until endBatch(), so other threads wait for the whole
    // batch. Every call needs one endBatch() on the same thread, even after a failure, because the
    // mutex and the depth are taken before anything can go wrong.
    Status beginBatch(Root r)
    {
        mutex.lock();
        RootState& rs = state(r);
        ++rs.batchDepth;
        if (!rs.writable)
            return Status::AccessDenied;
        // A nested batch uses the lock of the outer one, and reports whether that lock was
        // obtained.
        if (rs.batchDepth > 1)
            return rs.lockFd >= 0 ? Status::Ok : Status::IoError;
        if (lock(rs) != Status::Ok)
            return Status::IoError;
        refresh(rs, true);
        rs.dirty = false;
        // For a blocked file the lock stays held although the status is an error; endBatch()
        // releases it.
        return rs.blocked ? Status::IoError : Status::Ok;
    }

    Status endBatch(Root r)
    {
        RootState& rs = state(r);
        Status st = Status::Ok;
        // Only the outermost end writes and unlocks. With two nested batches the inner end takes
        // the depth from 2 to 1 and returns Ok without writing, so a write error shows up at the
        // outer end.
        if (--rs.batchDepth == 0) {
            if (rs.dirty && rs.lockFd >= 0 && !rs.blocked)
                st = write(rs);
            rs.dirty = false;
            if (rs.writable)
                unlock(rs);
        }
        mutex.unlock();
        // Called after this level's hold on the mutex is gone; reports held back during the batch
        // go out here once both depths are zero.
        firePending();
        return st;
    }

    // --- HKEY_CLASSES_ROOT --------------------------------------------------------------------
    static QString classesPath(const QString& normalised)
    {
        return normalised.isEmpty() ? QStringLiteral("Software\\Classes")
                                    : QStringLiteral("Software\\Classes\\") + normalised;
    }
    // Where reads of a ClassesRoot key go.
    Root readRootFor(const QString& classesKey)
    {
        const bool inUser =
            read(Root::CurrentUser, [&](Node* t) { return findNode(t, classesKey) != nullptr; });
        if (inUser)
            return Root::CurrentUser;
        const bool inMachine =
            read(Root::LocalMachine, [&](Node* t) { return findNode(t, classesKey) != nullptr; });
        return inMachine ? Root::LocalMachine : Root::CurrentUser;
    }
};

// Maps (root, key) to a real root and a normalised path; false for a bad path.
namespace {
// A location with ClassesRoot already translated, ready for read() and mutate().
struct Target {
    Root root;
    QString path;
};
}  // namespace

// The first step of the operations that take a key. Under ClassesRoot, writes go to the user's
// root, while reads go where the key is found. For that, readRootFor() reads the trees, so the
// files may be refreshed here.
static bool resolveKey(
    SettingsStore::Impl& d, Root root, const QString& key, bool forWrite, Target* t)
{
    QString n;
    if (!normaliseKeyPath(key, &n))
        return false;
    if (root != Root::ClassesRoot) {
        *t = {root, n};
        return true;
    }
    const QString p = SettingsStore::Impl::classesPath(n);
    *t = {forWrite ? Root::CurrentUser : d.readRootFor(p), p};
    return true;
}

// Derives the folders from the environment on each call; nothing is created or checked on disk.
SettingsStore::Locations SettingsStore::defaultLocations()
{
    Locations l;
    // This variable overrides the XDG ones and moves both roots below one folder. It is also the
    // one case here in which the machine's root becomes writable.
    const QString moved = envFolder("QX_SETTINGS_DIR");
    if (!moved.isEmpty()) {
        l.userFolder = moved + QStringLiteral("/user");
        l.machineFolder = moved + QStringLiteral("/machine");
        l.machineWritable = true;
        return l;
    }
    QString config = envFolder("XDG_CONFIG_HOME");
    // The XDG rules say that relative paths are to be ignored, so `XDG_CONFIG_HOME=conf` falls
    // back to ~/.config.
    if (config.isEmpty() || !config.startsWith(u'/'))
        config = QDir::homePath() + QStringLiteral("/.config");
    l.userFolder = config + QStringLiteral("/QuorixSoft/QuorixPDF/registry");
    QString system;
    // Only the first absolute entry is used, with no search through the rest:
    // "conf:/opt/xdg:/etc/xdg" gives /opt/xdg.
    for (const QString& dir : envFolder("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts)) {
        if (dir.startsWith(u'/')) {
            system = dir;
            break;
        }
    }
    if (system.isEmpty())
        system = QStringLiteral("/etc/xdg");
    l.machineFolder = system + QStringLiteral("/QuorixSoft/QuorixPDF/registry");
    l.machineWritable = false;
    return l;
}

namespace {
std::mutex g_instanceMutex;
std::unique_ptr<SettingsStore> g_instance;
}  // namespace

// Created at the first call, with the environment as it is then; later changes to the variables
// have no effect until resetInstance().
SettingsStore& SettingsStore::instance()
{
    std::lock_guard<std::mutex> g(g_instanceMutex);
    if (!g_instance)
        g_instance = std::make_unique<SettingsStore>();
    return *g_instance;
}

// Destroys the shared store, so references from instance() dangle, as do RegKey and SettingsBatch
// objects made on it, which keep a plain pointer. The next instance() builds a new one.
void SettingsStore::resetInstance()
{
    std::lock_guard<std::mutex> g(g_instanceMutex);
    g_instance.reset();
}

SettingsStore::SettingsStore()
    : SettingsStore(defaultLocations())
{}

// Only works out paths and rights. The files are first looked at by the first read or change,
// since a new stamp is not valid.
SettingsStore::SettingsStore(const Locations& where)
    : d(std::make_unique<Impl>())
{
    d->where = where;
    for (Root r : {Root::CurrentUser, Root::LocalMachine}) {
        Impl::RootState& rs = d->state(r);
        rs.root = r;
        rs.folder = r == Root::LocalMachine ? where.machineFolder : where.userFolder;
        rs.file = rs.folder + u'/' + QLatin1String(rootFileName(r));
        rs.lockFile = rs.file + QStringLiteral(".lock");
        rs.writable = r == Root::CurrentUser || where.machineWritable;
    }
}

// Closes descriptors and writes nothing: outside a batch each change is already in the file, and a
// batch writes in endBatch().
SettingsStore::~SettingsStore()
{
    for (auto& rs : d->roots) {
        if (rs.lockFd >= 0)
            ::close(rs.lockFd);
        if (rs.pinFd >= 0)
            ::close(rs.pinFd);
        Impl::unwatch(rs);
    }
}

const SettingsStore::Locations& SettingsStore::locations() const
{
    return d->where;
}

// ClassesRoot gives the user's file, which is where writes to it go.
QString SettingsStore::filePath(Root root) const
{
    return d->state(root == Root::LocalMachine ? Root::LocalMachine : Root::CurrentUser).file;
}

bool SettingsStore::isWritable(Root root) const
{
    return d->state(root == Root::LocalMachine ? Root::LocalMachine : Root::CurrentUser).writable;
}

// A malformed key counts as missing. The empty key of a real root is always there, since
// findNode() returns the root node for it.
bool SettingsStore::keyExists(Root root, const QString& key)
{
    Target t;
    if (!resolveKey(*d, root, key, false, &t))
        return false;
    return d->read(t.root, [&](Node* tree) { return findNode(tree, t.path) != nullptr; });
}

Status SettingsStore::createKey(Root root, const QString& key)
{
    Target t;
    if (!resolveKey(*d, root, key, true, &t))
        return Status::InvalidArgument;
    return d->mutate(t.root, [&](Node* tree, bool* changed) {
        // makeNode() sets *changed itself, so creating a key that exists writes nothing and still
        // returns Ok.
        makeNode(tree, t.path, changed);
        return Status::Ok;
    });
}

namespace {
// Deletes the node at `path` (not the root): NotFound / HasSubKeys (unless `tree`).
Status removeNode(Node* tree, const QString& path, bool wholeTree, bool* changed)
{
    QStringList comps = components(path);
    // The root node has no parent to be erased from, so it cannot be deleted; clearKey() can empty
    // it.
    if (comps.isEmpty())
        return Status::InvalidArgument;
    const QString last = comps.takeLast();
    // For a top-level key the remaining path is empty and findNode() returns the root node, so no
    // special case is needed.
    Node* parent = findNode(tree, comps.join(u'\\'));
    if (!parent)
        return Status::NotFound;
    auto it = parent->children.find(fold(last));
    if (it == parent->children.end())
        return Status::NotFound;
    if (!wholeTree && !it->second->children.empty())
        return Status::HasSubKeys;
    // The map owns the node, so this frees the key with its values and all sub-keys.
    parent->children.erase(it);
    *changed = true;
    return Status::Ok;
}
}  // namespace

// For deletes under ClassesRoot: the user's key when it exists there, else the machine's.
static bool resolveDelete(SettingsStore::Impl& d, Root root, const QString& key, Target* t)
{
    return resolveKey(d, root, key, false, t);
}

Status SettingsStore::deleteKey(Root root, const QString& key)
{
    Target t;
    if (!resolveDelete(*d, root, key, &t))
        return Status::InvalidArgument;
    return d->mutate(t.root,
        [&](Node* tree, bool* changed) { return removeNode(tree, t.path, false, changed); });
}

Status SettingsStore::deleteTree(Root root, const QString& key)
{
    Target t;
    if (!resolveDelete(*d, root, key, &t))
        return Status::InvalidArgument;
    return d->mutate(
        t.root, [&](Node* tree, bool* changed) { return removeNode(tree, t.path, true, changed); });
}

// Empties a key but keeps the key itself, and unlike deleteTree() accepts the root. A key that is
// already empty gives Ok without a write.
Status SettingsStore::clearKey(Root root, const QString& key)
{
    Target t;
    if (!resolveDelete(*d, root, key, &t))
        return Status::InvalidArgument;
    return d->mutate(t.root, [&](Node* tree, bool* changed) {
        Node* n = findNode(tree, t.path);
        if (!n)
            return Status::NotFound;
        if (!n->children.empty() || !n->values.empty())
            *changed = true;
        n->children.clear();
        n->values.clear();
        return Status::Ok;
    });
}

// The typed setters all end here. Missing keys are created along the way.
Status SettingsStore::setValue(
    Root root, const QString& key, const QString& name, const SettingValue& v)
{
    if (v.type == ValueType::None)
        return Status::InvalidArgument;
    Target t;
    if (!resolveKey(*d, root, key, true, &t))
        return Status::InvalidArgument;
    return d->mutate(t.root, [&](Node* tree, bool* changed) {
        bool created = false;
        Node* n = makeNode(tree, t.path, &created);
        if (Value* existing = n->value(name)) {
            // Storing an equal value leaves the file alone. A different one is replaced in place,
            // so the value keeps its position in the list and the spelling of its name.
            if (!(existing->v == v)) {
                existing->v = v;
                *changed = true;
            }
        } else {
            n->values.push_back(Value {name, fold(name), v});
            *changed = true;
        }
        if (created)
            *changed = true;
        return Status::Ok;
    });
}

Status SettingsStore::setString(
    Root root, const QString& key, const QString& name, const QString& v)
{
    return setValue(root, key, name, SettingValue::fromString(v));
}
Status SettingsStore::setExpandString(
    Root root, const QString& key, const QString& name, const QString& v)
{
    return setValue(root, key, name, SettingValue::fromString(v, ValueType::ExpandString));
}
Status SettingsStore::setMultiString(
    Root root, const QString& key, const QString& name, const QStringList& v)
{
    return setValue(root, key, name, SettingValue::fromMultiString(v));
}
Status SettingsStore::setDword(Root root, const QString& key, const QString& name, std::uint32_t v)
{
    return setValue(root, key, name, SettingValue::fromDword(v));
}
Status SettingsStore::setBinary(
    Root root, const QString& key, const QString& name, const QByteArray& v)
{
    return setValue(root, key, name, SettingValue::fromBinary(v));
}

// `out` is written only with Ok and may be null, which valueExists() uses to ask without a copy.
Status SettingsStore::getValue(
    Root root, const QString& key, const QString& name, SettingValue* out)
{
    Target t;
    if (!resolveKey(*d, root, key, false, &t))
        return Status::InvalidArgument;
    return d->read(t.root, [&](Node* tree) {
        Node* n = findNode(tree, t.path);
        if (!n)
            return Status::NotFound;
        Value* v = n->value(name);
        if (!v)
            return Status::NotFound;
        if (out)
            *out = v->v;
        return Status::Ok;
    });
}

Status SettingsStore::getString(Root root, const QString& key, const QString& name, QString* out)
{
    SettingValue v;
    const Status st = getValue(root, key, name, &v);
    if (st != Status::Ok)
        return st;
    // Both kinds of string are accepted, and the text comes back as stored: variables in an
    // ExpandString are not expanded here.
    if (v.type != ValueType::String && v.type != ValueType::ExpandString)
        return Status::TypeMismatch;
    if (out)
        *out = v.string;
    return Status::Ok;
}

Status SettingsStore::getMultiString(
    Root root, const QString& key, const QString& name, QStringList* out)
{
    SettingValue v;
    const Status st = getValue(root, key, name, &v);
    if (st != Status::Ok)
        return st;
    if (v.type != ValueType::MultiString)
        return Status::TypeMismatch;
    if (out)
        *out = v.strings;
    return Status::Ok;
}

// Types are not converted: a number stored as a String gives TypeMismatch, and *out stays as it
// was.
Status SettingsStore::getDword(
    Root root, const QString& key, const QString& name, std::uint32_t* out)
{
    SettingValue v;
    const Status st = getValue(root, key, name, &v);
    if (st != Status::Ok)
        return st;
    if (v.type != ValueType::Dword)
        return Status::TypeMismatch;
    if (out)
        *out = v.dword;
    return Status::Ok;
}

Status SettingsStore::getBinary(Root root, const QString& key, const QString& name, QByteArray* out)
{
    SettingValue v;
    const Status st = getValue(root, key, name, &v);
    if (st != Status::Ok)
        return st;
    if (v.type != ValueType::Binary)
        return Status::TypeMismatch;
    if (out)
        *out = v.binary;
    return Status::Ok;
}

// The default covers every failure alike: a missing key or value, a bad path and a value of
// another type. Use getString() where the difference matters.
QString SettingsStore::readString(
    Root root, const QString& key, const QString& name, const QString& def)
{
    QString s;
    return getString(root, key, name, &s) == Status::Ok ? s : def;
}
std::uint32_t SettingsStore::readDword(
    Root root, const QString& key, const QString& name, std::uint32_t def)
{
    std::uint32_t v = 0;
    return getDword(root, key, name, &v) == Status::Ok ? v : def;
}
QByteArray SettingsStore::readBinary(
    Root root, const QString& key, const QString& name, const QByteArray& def)
{
    QByteArray b;
    return getBinary(root, key, name, &b) == Status::Ok ? b : def;
}

// None stands for "not found", since no stored value has that type.
ValueType SettingsStore::valueType(Root root, const QString& key, const QString& name)
{
    SettingValue v;
    return getValue(root, key, name, &v) == Status::Ok ? v.type : ValueType::None;
}

bool SettingsStore::valueExists(Root root, const QString& key, const QString& name)
{
    return getValue(root, key, name, nullptr) == Status::Ok;
}

Status SettingsStore::deleteValue(Root root, const QString& key, const QString& name)
{
    Target t;
    if (!resolveDelete(*d, root, key, &t))
        return Status::InvalidArgument;
    // Under ClassesRoot the key was chosen by readRootFor(). If it is the machine's and that root
    // is not writable, mutate() returns AccessDenied before this runs.
    return d->mutate(t.root, [&](Node* tree, bool* changed) {
        Node* n = findNode(tree, t.path);
        if (!n)
            return Status::NotFound;
        const QString f = fold(name);
        for (auto it = n->values.begin(); it != n->values.end(); ++it) {
            if (it->folded == f) {
                // Erasing makes the iterator useless, so the function returns at once; names are
                // unique, so there is no second match to look for.
                n->values.erase(it);
                *changed = true;
                return Status::Ok;
            }
        }
        return Status::NotFound;
    });
}

// A bad path, a missing key and a key without sub-keys all give an empty list. The names come in
// the order of their folded form, not in the order of creation.
QStringList SettingsStore::subKeys(Root root, const QString& key)
{
    Target t;
    if (!resolveKey(*d, root, key, false, &t))
        return {};
    auto names = [&](Root r, const QString& path) {
        return d->read(r, [&](Node* tree) {
            // Names are copied out while the mutex is held, because the nodes may be gone once
            // read() returns.
            std::vector<std::pair<QString, QString>> out;  // folded, name
            if (Node* n = findNode(tree, path))
                for (const auto& [f, c] : n->children)
                    out.emplace_back(f, c->name);
            return out;
        });
    };
    if (root != Root::ClassesRoot) {
        QStringList l;
        for (const auto& [f, n] : names(t.root, t.path))
            l << n;
        return l;
    }
    // Union of both classes roots, the user's names first when both have a key.
    std::map<QString, QString> merged;
    // The machine's names go in first so that the user's overwrite them. With ".PDF" on the
    // machine and ".pdf" for the user, both fold to ".pdf" and the list holds the user's spelling
    // once.
    for (const auto& [f, n] : names(Root::LocalMachine, t.path))
        merged[f] = n;
    for (const auto& [f, n] : names(Root::CurrentUser, t.path))
        merged[f] = n;
    QStringList l;
    for (const auto& [f, n] : merged)
        l << n;
    return l;
}

QStringList SettingsStore::valueNames(Root root, const QString& key)
{
    Target t;
    if (!resolveKey(*d, root, key, false, &t))
        return {};
    return d->read(t.root, [&](Node* tree) {
        QStringList l;
        if (Node* n = findNode(tree, t.path))
            for (const Value& v : n->values)
                l << v.name;
        return l;
    });
}

// Builds the full list on each call and takes one entry, so a long loop is cheaper with subKeys().
// Adding or deleting a key between calls shifts the indexes. A malformed path gives NotFound here.
Status SettingsStore::enumSubKey(Root root, const QString& key, int index, QString* name)
{
    if (!keyExists(root, key))
        return Status::NotFound;
    const QStringList l = subKeys(root, key);
    if (index < 0 || index >= l.size())
        return Status::NoMoreItems;
    if (name)
        *name = l.at(index);
    return Status::Ok;
}

Status SettingsStore::enumValue(
    Root root, const QString& key, int index, QString* name, SettingValue* value)
{
    Target t;
    if (!resolveKey(*d, root, key, false, &t))
        return Status::InvalidArgument;
    return d->read(t.root, [&](Node* tree) {
        Node* n = findNode(tree, t.path);
        if (!n)
            return Status::NotFound;
        // The negative test comes first, because the cast would turn -1 into a huge number.
        // NoMoreItems is the normal end of a loop counting up from 0.
        if (index < 0 || static_cast<std::size_t>(index) >= n->values.size())
            return Status::NoMoreItems;
        const Value& v = n->values[static_cast<std::size_t>(index)];
        if (name)
            *name = v.name;
        if (value)
            *value = v.v;
        return Status::Ok;
    });
}

QList<DamageReport> SettingsStore::damageReports() const
{
    std::lock_guard<std::recursive_mutex> g(d->mutex);
    return d->reports;
}

// Hands the reports over and empties the list. Calls still waiting for the handler are in another
// list and are not affected.
QList<DamageReport> SettingsStore::takeDamageReports()
{
    std::lock_guard<std::recursive_mutex> g(d->mutex);
    QList<DamageReport> r;
    r.swap(d->reports);
    return r;
}

// Applies to all stores of the process. An empty function switches the calls off. A call already
// under way uses its own copy of the earlier handler and may still be running when this returns.
void SettingsStore::setDamageHandler(std::function<void(const DamageReport&)> handler)
{
    std::lock_guard<std::mutex> g(g_handlerMutex);
    g_damageHandler = std::move(handler);
}

// Goes through read(), so a change made by another process is noticed and counted before the
// number is returned. Compare for equality only: one change may raise the count by more than one.
std::uint64_t SettingsStore::changeCount(Root root)
{
    const Root r = root == Root::LocalMachine ? Root::LocalMachine : Root::CurrentUser;
    return d->read(r, [&](Node*) { return d->state(r).changes; });
}

void SettingsStore::invalidate()
{
    std::lock_guard<std::recursive_mutex> g(d->mutex);
    // A root with an open batch is left out, because its tree may hold changes that are not in the
    // file yet. For the others the cleared stamp makes the next access read the file, even if it
    // has not changed.
    for (auto& rs : d->roots)
        if (rs.batchDepth == 0) {
            rs.stamp = Stamp();
            ++rs.changes;
        }
}

// ---------------------------------------------------------------------------------------------

SettingsBatch::SettingsBatch(Root root, SettingsStore& store)
    : store_(&store)
    , root_(root == Root::LocalMachine ? Root::LocalMachine : Root::CurrentUser)
    , active_(true)
{
    // The batch counts as active even if this fails, because beginBatch() has taken the mutex and
    // raised the depth in any case, and only endBatch() undoes that.
    status_ = store_->d->beginBatch(root_);
}

SettingsBatch::~SettingsBatch()
{
    // Changes are written here if commit() was not called, but the status is lost; call commit()
    // to learn of a write error. There is no way to discard a batch.
    commit();
}

Status SettingsBatch::commit()
{
    if (!active_)
        return Status::Ok;
    // Cleared first, so that the destructor does not end the batch a second time.
    active_ = false;
    return store_->d->endBatch(root_);
}

// Tells how the start of the batch went, not the outcome of commit().
Status SettingsBatch::status() const
{
    return status_;
}

// ---------------------------------------------------------------------------------------------

Status RegKey::open(Root root, const QString& key, SettingsStore& store)
{
    // Closed first, so a failed open leaves no old key behind. The object keeps a path and not a
    // node: if the key is deleted later, getValue() returns NotFound, while setValue() creates it
    // again.
    close();
    QString n;
    if (!normaliseKeyPath(key, &n))
        return Status::InvalidArgument;
    if (!store.keyExists(root, n))
        return Status::NotFound;
    store_ = &store;
    root_ = root;
    path_ = n;
    return Status::Ok;
}

Status RegKey::open(const RegKey& parent, const QString& subKey)
{
    if (!parent.isOpen())
        return Status::AccessDenied;
    const RegKey p = parent;  // parent may be *this
    return open(p.root_, p.sub(subKey), *p.store_);
}

Status RegKey::create(Root root, const QString& key, SettingsStore& store, bool* created)
{
    close();
    QString n;
    if (!normaliseKeyPath(key, &n))
        return Status::InvalidArgument;
    // Has to be asked before createKey(), after which the key is there either way.
    const bool existed = store.keyExists(root, n);
    const Status st = store.createKey(root, n);
    if (st != Status::Ok)
        return st;
    if (created)
        *created = !existed;
    store_ = &store;
    root_ = root;
    path_ = n;
    return Status::Ok;
}

Status RegKey::create(const RegKey& parent, const QString& subKey, bool* created)
{
    if (!parent.isOpen())
        return Status::AccessDenied;
    // A copy, because `parent` may be this object, whose path close() clears at the start of the
    // other overload.
    const RegKey p = parent;
    return create(p.root_, p.sub(subKey), *p.store_, created);
}

void RegKey::close()
{
    store_ = nullptr;
    path_.clear();
}

QString RegKey::sub(const QString& subKey) const
{
    QString n;
    if (!normaliseKeyPath(subKey, &n))
        return QStringLiteral("\\\\");  // stays invalid
    // The root key has an empty path, so the sub-path stands alone; joining would put a backslash
    // in front. Otherwise `Software` and `Classes` give `Software\Classes`.
    if (path_.isEmpty())
        return n;
    if (n.isEmpty())
        return path_;
    return path_ + u'\\' + n;
}

// Returns `ret` from the calling method if the key is not open, which is when store_ is null. Each
// method chooses what a closed key means for it: an error status, the caller's default or an empty
// list.
#define QX_NEED_OPEN(ret)                                                                          \
    if (!store_)                                                                                   \
    return ret

// Goes by path through the store, so outside a batch each call locks the file and, if something
// changed, writes it. Wrap several calls in a SettingsBatch to have them written once.
Status RegKey::setValue(const QString& name, const SettingValue& v)
{
    QX_NEED_OPEN(Status::AccessDenied);
    return store_->setValue(root_, path_, name, v);
}
Status RegKey::setString(const QString& name, const QString& v)
{
    return setValue(name, SettingValue::fromString(v));
}
Status RegKey::setExpandString(const QString& name, const QString& v)
{
    return setValue(name, SettingValue::fromString(v, ValueType::ExpandString));
}
Status RegKey::setMultiString(const QString& name, const QStringList& v)
{
    return setValue(name, SettingValue::fromMultiString(v));
}
Status RegKey::setDword(const QString& name, std::uint32_t v)
{
    return setValue(name, SettingValue::fromDword(v));
}
Status RegKey::setBinary(const QString& name, const QByteArray& v)
{
    return setValue(name, SettingValue::fromBinary(v));
}

Status RegKey::getValue(const QString& name, SettingValue* out) const
{
    QX_NEED_OPEN(Status::AccessDenied);
    return store_->getValue(root_, path_, name, out);
}
Status RegKey::getString(const QString& name, QString* out) const
{
    QX_NEED_OPEN(Status::AccessDenied);
    return store_->getString(root_, path_, name, out);
}
Status RegKey::getMultiString(const QString& name, QStringList* out) const
{
    QX_NEED_OPEN(Status::AccessDenied);
    return store_->getMultiString(root_, path_, name, out);
}
Status RegKey::getDword(const QString& name, std::uint32_t* out) const
{
    QX_NEED_OPEN(Status::AccessDenied);
    return store_->getDword(root_, path_, name, out);
}
Status RegKey::getBinary(const QString& name, QByteArray* out) const
{
    QX_NEED_OPEN(Status::AccessDenied);
    return store_->getBinary(root_, path_, name, out);
}
// A closed key gives the default, so code that only reads may skip checking the result of open().
QString RegKey::readString(const QString& name, const QString& def) const
{
    QX_NEED_OPEN(def);
    return store_->readString(root_, path_, name, def);
}
std::uint32_t RegKey::readDword(const QString& name, std::uint32_t def) const
{
    QX_NEED_OPEN(def);
    return store_->readDword(root_, path_, name, def);
}
QByteArray RegKey::readBinary(const QString& name, const QByteArray& def) const
{
    QX_NEED_OPEN(def);
    return store_->readBinary(root_, path_, name, def);
}
ValueType RegKey::valueType(const QString& name) const
{
    QX_NEED_OPEN(ValueType::None);
    return store_->valueType(root_, path_, name);
}
bool RegKey::valueExists(const QString& name) const
{
    QX_NEED_OPEN(false);
    return store_->valueExists(root_, path_, name);
}
Status RegKey::deleteValue(const QString& name)
{
    QX_NEED_OPEN(Status::AccessDenied);
    return store_->deleteValue(root_, path_, name);
}
bool RegKey::subKeyExists(const QString& subKey) const
{
    QX_NEED_OPEN(false);
    return store_->keyExists(root_, sub(subKey));
}
Status RegKey::deleteSubKey(const QString& subKey)
{
    QX_NEED_OPEN(Status::AccessDenied);
    QString n;
    // An empty sub-key would stand for this key itself, so it is refused here; deleteTree() gives
    // it a meaning of its own.
    if (!normaliseKeyPath(subKey, &n) || n.isEmpty())
        return Status::InvalidArgument;
    return store_->deleteKey(root_, sub(n));
}
Status RegKey::deleteTree(const QString& subKey)
{
    QX_NEED_OPEN(Status::AccessDenied);
    QString n;
    if (!normaliseKeyPath(subKey, &n))
        return Status::InvalidArgument;
    // Without a name the contents go but the key stays, so this object can still be used with it
    // afterwards.
    if (n.isEmpty())
        return store_->clearKey(root_, path_);
    return store_->deleteTree(root_, sub(n));
}
// A closed key and one without sub-keys both give an empty list.
QStringList RegKey::subKeys() const
{
    QX_NEED_OPEN({});
    return store_->subKeys(root_, path_);
}
QStringList RegKey::valueNames() const
{
    QX_NEED_OPEN({});
    return store_->valueNames(root_, path_);
}
// A closed key gives AccessDenied and not NoMoreItems, so a loop should stop at any status other
// than Ok.
Status RegKey::enumSubKey(int index, QString* name) const
{
    QX_NEED_OPEN(Status::AccessDenied);
    return store_->enumSubKey(root_, path_, index, name);
}
Status RegKey::enumValue(int index, QString* name, SettingValue* value) const
{
    QX_NEED_OPEN(Status::AccessDenied);
    return store_->enumValue(root_, path_, index, name, value);
}

#undef QX_NEED_OPEN

}  // namespace qx::platform

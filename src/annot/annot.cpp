/*
 * Reads and edits a PDF annotation through its dictionary: getters look entries up at each call,
 * and setters write or remove them in place, so the dictionary is the shared state. Free functions
 * do the work that needs just a dictionary or a matrix, and the class methods call them.
 * Appearances go through WriteAppearance, which decides whether the stream in use may be
 * overwritten, and then WriteAnnotAppearanceStream, which writes it. XFDF import uses the same
 * setters, and both XFDF directions clear the flag that stops NotifyCommentsService from reporting
 * a change twice. Conversions between page and window start from GetAnnotDisplayMatrix, which
 * handles annotations that keep their size or direction.
 */
#include "annot/annot.h"

#include "annot/annot_handler.h"
#include "annot/date_time.h"
#include "annot/draw.h"
#include "document/core_annot.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/metadata.h"
#include "pdfcore/number_format.h"
#include "pdfcore/page_objects.h"
#include "richtext/edit.h"
#include "richtext/edit_pageobjects.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "widgets/font_map.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QWidget>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

using qx::pdfcore::Document;
using qx::pdfcore::IntRect;
using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

// XFDF flag words in bit order.
constexpr const char* kFlagWords[] = {"invisible", "hidden", "print", "nozoom", "norotate",
    "noview", "readonly", "locked", "togglenoview"};

// Rounds to the nearest channel value by working in tenths: the cast applies before the division,
// so 0.5 gives int(1280) / 10 = 128 and 0.2 gives int(515) / 10 = 51.
int toChannel(double component)
{
    return int(component * 255 * 10 + 5) / 10;
}

// Adds a half before the cast cuts the fraction, so 2.5 becomes 3 and 2.4 becomes 2.
int toDevice(float v)
{
    return int(v + 0.5f);
}

// Null when the page, its document or the parsed PDF is absent, so callers need a single test.
Document* documentOf(IPDE_PEPage* page)
{
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    return doc ? doc->GetPDFDocument() : nullptr;
}

QString decodedText(const Object& value)
{
    return value.isString() ? value.toText() : QString();
}

}  // namespace

// ---- Free functions on a dictionary ----

int GetAnnotBorderStyle(const Object& dict)
{
    // BS wins over Border. A BS without S counts as solid (0), while an S outside the five known
    // names drops through to the Border test below.
    const Object bs = dict.get("BS");
    if (bs.isDictionary()) {
        const Object s = bs.get("S");
        const std::string name = s.isNull() ? std::string("S") : s.toName();
        static const char* const styles[] = {"S", "D", "B", "I", "U"};
        for (int i = 0; i < 5; ++i)
            if (name == styles[i])
                return i;
    }
    // In the older Border array the fourth element is the dash pattern: [0 0 1 [3 2]] gives 1
    // (dashed), and [0 0 1] or an empty pattern gives 0.
    const Object border = dict.get("Border");
    if (border.isArray() && border.size() > 3 && border.at(3).isArray() && border.at(3).size() > 0)
        return 1;
    return 0;
}

// Border is asked first here, the reverse of the order in GetAnnotBorderStyle. The width is cut to
// a whole number, so 1.5 gives 1; with neither entry, or a BS without W, it is 1.
int GetAnnotBorderWidth(const Object& dict)
{
    const Object border = dict.get("Border");
    if (border.isArray())
        return int(border.at(2).toReal());
    const Object bs = dict.get("BS");
    if (bs.isDictionary())
        return int(bs.get("W").toReal(1));
    return 1;
}

QByteArray GetAppearanceState(const Object& dict)
{
    return QByteArray::fromStdString(dict.get("AS").toName());
}

// The dictionary is passed by value, yet the change reaches the document, because an Object refers
// to the stored dictionary. An empty state removes the entry instead of writing an empty name.
void SetAppearanceState(Object dict, const QByteArray& state)
{
    if (state.isEmpty())
        dict.remove("AS");
    else
        dict.set("AS", Object::name(state.toStdString()));
}

// An empty AP counts as no appearance. What the entries hold is not looked at, so an AP with just
// a rollover entry also gives true.
BOOL HasAppearanceDict(const Object& dict)
{
    const Object ap = dict.get("AP");
    return ap.isDictionary() && ap.size() > 0;
}

// Gives the stream an ExtGState entry called `name` that sets one constant opacity for strokes
// (CA) and fills (ca). The content stream must still select it with the gs operator. Calling again
// with the same name updates the entry in place.
void SetOpacityGraphicsState(Object streamDict, const QByteArray& name, float opacity)
{
    const Document document = streamDict.document();
    if (!streamDict.get("Resources").isDictionary())
        streamDict.set("Resources", Object::newDictionary(document));
    // Each dictionary is fetched again after it may have been created, so that the writes below
    // land in the one stored in the stream.
    Object resources = streamDict.get("Resources");
    if (!resources.get("ExtGState").isDictionary())
        resources.set("ExtGState", Object::newDictionary(document));
    Object states = resources.get("ExtGState");
    const std::string key = name.toStdString();
    if (!states.get(key).isDictionary()) {
        // An entry under the key ZVK is taken over under the wanted name, keeping whatever else it
        // holds. It must be stored under the new key before the old key goes.
        if (states.get("ZVK").isDictionary()) {
            states.set(key, states.get("ZVK"));
            states.remove("ZVK");
        } else {
            states.set(key, Object::newDictionary(document));
        }
    }
    Object gs = states.get(key);
    gs.set("Type", Object::name("ExtGState"));
    gs.set("CA", Object::real(opacity));
    gs.set("ca", Object::real(opacity));
    // With AIS false the alpha values are read as opacity and not as shape.
    gs.set("AIS", Object::boolean(false));
}

// Writes to AP/type, or to AP/type/state when a state is given: "N" with "Off" ends in AP/N/Off.
// An existing stream is reused unless `forceNew` is set, and its Resources are left as they are,
// so a caller whose content needs other fonts or graphics states must set them on the returned
// stream.
Object WriteAnnotAppearanceStream(const Document& document, Object annotDict,
    const QByteArray& type, const Rect& bbox, const Matrix& matrix, const QByteArray& content,
    const QByteArray& state, BOOL forceNew)
{
    if (!annotDict.get("AP").isDictionary())
        annotDict.set("AP", Object::newDictionary(document));
    Object holder = annotDict.get("AP");
    std::string key = type.toStdString();
    if (!state.isEmpty()) {
        // A state needs a dictionary of streams at this level. A single stream found here is
        // replaced by an empty dictionary, which drops the old appearance.
        if (!holder.get(key).isDictionary() || holder.get(key).isStream())
            holder.set(key, Object::newDictionary(document));
        holder = holder.get(key);
        key = state.toStdString();
    }
    Object stream = holder.get(key);
    if (!stream.isStream() || forceNew) {
        // A new stream takes the old one's place in this annotation's dictionary alone, so another
        // annotation that refers to the old stream keeps its look.
        stream = Object::newStream(document, {}, qx::pdfcore::StreamEncoding::None);
        holder.set(key, stream);
        stream = holder.get(key);
    }
    // The form header is filled in when Subtype is missing, which covers new streams. Matrix and
    // BBox below are replaced on each call, since they belong to the new content.
    if (!stream.get("Subtype").isName()) {
        stream.set("Type", Object::name("XObject"));
        stream.set("Subtype", Object::name("Form"));
        stream.set("FormType", Object::integer(1));
    }
    Object m = Object::newArray(document, 6);
    for (float v : {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f})
        m.append(Object::real(v));
    stream.set("Matrix", m);
    Object box = Object::newArray(document, 4);
    for (float v : {bbox.x0, bbox.y0, bbox.x1, bbox.y1})
        box.append(Object::real(v));
    stream.set("BBox", box);
    stream.writeStream(content, qx::pdfcore::StreamEncoding::None);
    return stream;
}

QString CreateAnnotName()
{
    // A version 4 UUID: unique, not secret, so the process's seeded generator serves.
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    // The bytes are copied out so that the version and variant bits can be set one byte at a time:
    // a byte 6 of 0x2f becomes 0x4f, so the third group starts with 4, and byte 8 ends up between
    // 0x80 and 0xbf.
    unsigned char b[16];
    std::memcpy(b, words, sizeof b);
    b[6] = (b[6] & 0x0f) | 0x40;  // version 4
    b[8] = (b[8] & 0x3f) | 0x80;  // RFC 4122 variant
    static const char kHex[] = "0123456789abcdef";
    // 32 hex digits and 4 hyphens, in groups of 8-4-4-4-12. There is no terminating zero, which is
    // why the length is passed on return.
    char text[36];
    char* out = text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        *out++ = kHex[b[i] >> 4];
        *out++ = kHex[b[i] & 15];
    }
    return QString::fromLatin1(text, sizeof text);
}

namespace {

// The user's login name; the process's user does not change, so it is read once.
QString readLoginName()
{
    std::vector<char> buffer(1024);
    passwd entry {};
    passwd* found = nullptr;
    // ERANGE means that the buffer is too small for the entry: it doubles from 1024 up to 65536
    // bytes, and after a failure at that size the name stays empty. The strings in `entry` point
    // into the buffer, so the name is copied into a QString before the buffer goes.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
        buffer.size() < 65536)
        buffer.resize(buffer.size() * 2);
    return found && found->pw_name ? QString::fromLocal8Bit(found->pw_name) : QString();
}

const QString& loginName()
{
    static const QString name = readLoginName();
    return name;
}

}  // namespace

// The identity's name, or the login name when that is empty. In author mode 1 the mail address
// follows in parentheses with no space between. `suffix` is written in that case alone, so a
// caller should pass an empty string and can tell from it whether the address was added, as
// CanEdit does.
QString GetDefaultAuthor(IPDE_App* app, QString* suffix)
{
    PDE_IdentityInfo identity;
    if (app)
        app->GetIdentity(identity);
    QString author = identity.name.isEmpty() ? loginName() : identity.name;
    IPDE_PEDocument* active = app ? app->GetActiveDocument() : nullptr;
    if (active && active->GetAuthorMode() == 1 && !identity.emailAddress.isEmpty()) {
        const QString tail = QStringLiteral("(%1)").arg(identity.emailAddress);
        author += tail;
        if (suffix)
            *suffix = tail;
    }
    return author;
}

// Returns the page's display matrix, changed so that a no-zoom annotation keeps its size and a
// no-rotate one stays upright. The corner (x0, y1), top left on an unrotated page, stays where the
// page puts it, and the rest is laid out from there. A "Text" annotation is treated as having both
// flags, whatever its own say.
Matrix AnnotDisplayMatrix(
    const Matrix& matrix, const Rect& rect, int flags, const QByteArray& subtype)
{
    if (subtype == "Text")
        flags |= kAnnotFlagNoZoom | kAnnotFlagNoRotate;
    const bool noZoom = flags & kAnnotFlagNoZoom;
    const bool noRotate = flags & kAnnotFlagNoRotate;
    if (!noZoom && !noRotate)
        return matrix;
    const qx::pdfcore::Point corner = matrix.map(qx::pdfcore::Point {rect.x0, rect.y1});
    // The zoom is the root of the determinant's size, which rotation does not affect: {2, 0, 0,
    // -2} and the quarter turn {0, 2, 2, 0} both give 2.
    const float scale = std::sqrt(std::abs(matrix.a * matrix.d - matrix.b * matrix.c));
    Matrix linear;
    if (noRotate) {
        const float s = noZoom ? 1.0f : scale;
        // The rotation is dropped and just the scale kept. The minus sign turns the page's upward
        // y into the device's downward y.
        linear = Matrix {s, 0, 0, -s, 0, 0};
    } else {
        // Dividing by the zoom keeps the rotation and brings the size back to one device unit per
        // page unit: {2, 0, 0, -2} becomes {1, 0, 0, -1}. A zero scale would divide by zero, so
        // the factor is then 1.
        const float k = scale > 0 ? 1.0f / scale : 1.0f;
        linear = Matrix {matrix.a * k, matrix.b * k, matrix.c * k, matrix.d * k, 0, 0};
    }
    // The order matters: the corner moves to the origin, the linear part applies, and the origin
    // moves to the corner's device place. At zoom 2 with no-zoom set, a point 20 units right of
    // the corner lands 20 pixels from it instead of 40.
    return Matrix::concat(Matrix::concat(Matrix::translate(-rect.x0, -rect.y1), linear),
        Matrix::translate(corner.x, corner.y));
}

// ---- CPDE_Annot ----

CPDE_Annot::CPDE_Annot(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page)
    : CReader_Annot(coreAnnot, page)
{}

CPDE_Annot::~CPDE_Annot() = default;

QByteArray CPDE_Annot::GetSubtype()
{
    return CReader_Annot::GetSubtype();
}

// Null when there is no core annotation. The setters of this class test for that before they
// write.
Object CPDE_Annot::GetAnnotDict()
{
    CPE_CoreAnnot* core = GetPDFAnnot();
    return core ? core->dictionary() : Object();
}

// The corners may be stored in either order and are sorted here: [300 500 100 700] reads as {100,
// 500, 300, 700}. Fewer than four numbers give a default rectangle.
Rect CPDE_Annot::GetRect()
{
    double v[4];
    if (GetAnnotDict().get("Rect").readReals(v, 4) < 4)
        return {};
    const float x0 = float(v[0]), y0 = float(v[1]), x1 = float(v[2]), y1 = float(v[3]);
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// Stores the numbers in the order given; GetRect does the sorting on reading. The box change is
// announced after the write, so that a listener reading the rectangle sees the new one.
void CPDE_Annot::SetRect(const Rect& rect)
{
    Object dict = GetAnnotDict();
    if (dict.isNull())
        return;
    dict.set("Rect", Object::realArray(dict.document(), {rect.x0, rect.y0, rect.x1, rect.y1}));
    qx::document::NoteAnnotBoxChanged(this);
}

void CPDE_Annot::SetFlags(int flags)
{
    Object dict = GetAnnotDict();
    if (!dict.isNull())
        dict.set("F", Object::integer(flags));
    // Flags count as a box change too, because no-zoom and no-rotate alter the area the annotation
    // covers on screen.
    qx::document::NoteAnnotBoxChanged(this);
}

// Needs both the object's own switch and the stored flags: either Hidden or NoView is enough to
// make it invisible.
BOOL CPDE_Annot::IsVisible()
{
    return m_bVisible && !(GetFlags() & (kAnnotFlagHidden | kAnnotFlagNoView));
}

QString CPDE_Annot::GetContents()
{
    return decodedText(GetAnnotDict().get("Contents"));
}

// Empty text removes the entry, so an annotation without text has no Contents at all.
void CPDE_Annot::SetContents(const QString& text)
{
    Object dict = GetAnnotDict();
    if (dict.isNull())
        return;
    if (text.isEmpty())
        dict.remove("Contents");
    else
        dict.set("Contents", Object::textString(text));
}

void CPDE_Annot::GetUniqueName(QString* out)
{
    if (out)
        *out = decodedText(GetAnnotDict().get("NM"));
}

void CPDE_Annot::SetUniqueName(const QString& name)
{
    Object dict = GetAnnotDict();
    if (dict.isNull())
        return;
    if (name.isEmpty())
        dict.remove("NM");
    else
        dict.set("NM", Object::textString(name));
}

void CPDE_Annot::GetModifiedDate(PDE_SystemTime& out)
{
    CPDE_DateTime(GetAnnotDict().get("M").toBytes()).ToSystemTime(out);
}

// A time that gives no date string removes the entry instead of storing an empty one.
void CPDE_Annot::SetModifiedDate(const PDE_SystemTime& time)
{
    Object dict = GetAnnotDict();
    if (dict.isNull())
        return;
    const QByteArray text = CPDE_DateTime(time).ToPDFDateString();
    if (text.isEmpty())
        dict.remove("M");
    else
        dict.set("M", Object::string(text));
}

// The number of components picks the colour space: 1 is gray, 3 is RGB, 4 is CMYK. With another
// count the result is 0 and `out`, which must not be null, is left unwritten.
BOOL CPDE_Annot::GetColor(COLORREF* out)
{
    double c[4];
    const int n = GetAnnotDict().get("C").readReals(c, 4);
    if (n == 1) {
        const int g = toChannel(c[0]);
        *out = MakeColorRef(g, g, g);
    } else if (n == 3) {
        *out = MakeColorRef(toChannel(c[0]), toChannel(c[1]), toChannel(c[2]));
    } else if (n == 4) {
        const double k = c[3];
        // Black is added to each ink and the sum held at 1: ink 0.2 with black 0.3 leaves half the
        // light, int(127.5) = 127, while 0.8 with 0.5 gives 0.
        auto channel = [k](double v) { return int((1 - std::min(1.0, v + k)) * 255); };
        *out = MakeColorRef(channel(c[0]), channel(c[1]), channel(c[2]));
    } else {
        return 0;
    }
    return 1;
}

void CPDE_Annot::SetColor(COLORREF color)
{
    Object dict = GetAnnotDict();
    if (dict.isNull())
        return;
    // A COLORREF holds red in its lowest byte, so the shifts 0, 8 and 16 append red, green and
    // blue in the order C wants: 0x0000FF is stored as [1 0 0].
    Object c = Object::newArray(dict.document(), 3);
    for (int shift : {0, 8, 16})
        c.append(Object::real(float((color >> shift) & 0xff) / 255.0f));
    dict.set("C", c);
}

void CPDE_Annot::RemoveColor()
{
    Object dict = GetAnnotDict();
    if (!dict.isNull())
        dict.remove("C");
}

int CPDE_Annot::GetBorderStyle()
{
    return GetAnnotBorderStyle(GetAnnotDict());
}

namespace {

// Fetches BS again after creating it, so that the caller's writes go to the dictionary held by the
// annotation.
Object ensureBorderStyle(Object& dict)
{
    if (!dict.get("BS").isDictionary())
        dict.set("BS", Object::newDictionary(dict.document()));
    return dict.get("BS");
}

}  // namespace

void CPDE_Annot::SetBorderStyle(int style)
{
    Object dict = GetAnnotDict();
    if (dict.isNull())
        return;
    Object bs = ensureBorderStyle(dict);
    static const char* const styles[] = {"S", "D", "B", "I", "U"};
    // The position in the table is the number GetAnnotBorderStyle returns, so both lists must keep
    // the same order. A number outside 0 to 4 leaves S as it was.
    if (style >= 0 && style <= 4)
        bs.set("S", Object::name(styles[style]));
}

int CPDE_Annot::GetBorderWidth()
{
    return GetAnnotBorderWidth(GetAnnotDict());
}

void CPDE_Annot::SetBorderWidth(int width)
{
    Object dict = GetAnnotDict();
    if (dict.isNull())
        return;
    Object border = dict.get("Border");
    // An existing Border must take the width, because GetAnnotBorderWidth asks it before BS.
    // Missing corner radii are filled with 0 first, so that the width is the third element: an
    // empty array becomes [0 0 width].
    if (border.isArray()) {
        while (border.size() < 3)
            border.append(Object::integer(0));
        border.set(2, Object::integer(width));
        return;
    }
    ensureBorderStyle(dict).set("W", Object::integer(width));
}

// Appends to `out` without clearing it, so the caller passes an empty vector. Border goes before
// BS, and each length is cut to a whole number.
void CPDE_Annot::GetDashArray(std::vector<int>& out)
{
    const Object dict = GetAnnotDict();
    const Object border = dict.get("Border");
    Object dashes;
    if (border.isArray())
        dashes = border.at(3);
    else if (dict.get("BS").isDictionary())
        dashes = dict.get("BS").get("D");
    for (int i = 0; i < dashes.size(); ++i)
        out.push_back(int(dashes.at(i).toReal()));
}

// The pattern alone does not make the border dashed: DrawBorder reads it when the style is 1, and
// a BS without S counts as solid. SetBorderStyle(1) belongs with it.
void CPDE_Annot::SetDashArray(const std::vector<int>& dashes)
{
    Object dict = GetAnnotDict();
    if (dict.isNull())
        return;
    Object d = Object::newArray(dict.document(), int(dashes.size()));
    for (int v : dashes)
        d.append(Object::integer(v));
    ensureBorderStyle(dict).set("D", d);
}

Object CPDE_Annot::GetAction()
{
    const Object a = GetAnnotDict().get("A");
    return a.isDictionary() ? a : Object();
}

void CPDE_Annot::SetAction(const Object& action)
{
    Object dict = GetAnnotDict();
    if (dict.isNull() || action.isNull())
        return;
    // Setting the action already stored changes nothing; otherwise a direct dictionary would be
    // added to the document as another indirect object on each call.
    if (dict.get("A") == action)
        return;
    dict.set("A", action.isIndirect() ? action : Object::addIndirect(dict.document(), action));
}

void CPDE_Annot::RemoveAction()
{
    Object dict = GetAnnotDict();
    if (!dict.isNull())
        dict.remove("A");
}

Object CPDE_Annot::GetAADict()
{
    const Object aa = GetAnnotDict().get("AA");
    return aa.isDictionary() ? aa : Object();
}

// The trigger is an index into the key table. Trigger 3 (mouse button released) falls back on the
// annotation's plain action A when AA has no U dictionary, so a click finds its action in either
// place. The other triggers have no fallback and give null.
Object CPDE_Annot::GetAAction(int trigger)
{
    static const char* const keys[] = {
        "E", "X", "D", "U", "Fo", "Bl", "PO", "PC", "PV", "PI", "O", "C", "K", "F", "V", "C"};
    const Object aa = GetAADict();
    if (trigger >= 0 && trigger < 16 && !aa.isNull()) {
        // Page triggers 10 and 11 and the calculate trigger share the key "C" in different
        // dictionaries; an annotation's /AA has only the first meaning.
        const Object action = aa.get(keys[trigger]);
        if (action.isDictionary() && trigger != 15)
            return action;
    }
    if (trigger == 3)
        return GetAction();
    return {};
}

BOOL CPDE_Annot::HasAppearance()
{
    return HasAppearanceDict(GetAnnotDict());
}

// Returns 0 without drawing when the painter, the document or the parsed page is missing. The mode
// is held within 0 to 2 before the cast, so -1 draws as 0 and 5 as 2.
BOOL CPDE_Annot::DrawAppearance(
    QPainter* device, const Matrix& matrix, int mode, const ViewerRenderOptions* options)
{
    (void)options;
    Document* document = documentOf(GetPage());
    if (!device || !document || !GetPage()->GetPDFPage())
        return 0;
    return qx::annot::DrawAnnotAppearance(*device, *document, GetAnnotDict(), GetRect(), matrix,
        qx::pdfcore::AppearanceMode(std::clamp(mode, 0, 2)));
}

// An annotation with no usable C entry gets no border. The dash list stays empty unless the style
// is 1.
void CPDE_Annot::DrawBorder(QPainter* device, const Matrix& matrix)
{
    if (!device)
        return;
    COLORREF color = 0;
    if (!GetColor(&color))
        return;
    std::vector<int> dashes;
    if (GetBorderStyle() == 1)
        GetDashArray(dashes);
    qx::annot::DrawAnnotBorder(*device, GetRect(), matrix, color, GetBorderWidth(), dashes);
}

int CPDE_Annot::InvalidateOtherViews()
{
    IPDE_PEPage* page = GetPage();
    return page ? page->InvalidateAnnotInOtherViews(nullptr, this) : 0;
}

// Writes the appearance for `type` and, if given, `state`, and returns its stream, or null when
// there is no dictionary. With `checkShared` set, a stream that IsAppearanceShared reports as
// shared is replaced by a new one, so that the edit does not show on its other users.
Object CPDE_Annot::WriteAppearance(const QByteArray& type, const Rect& bbox, const Matrix& matrix,
    const QByteArray& content, const QByteArray& state, BOOL checkShared)
{
    Object dict = GetAnnotDict();
    if (dict.isNull())
        return {};
    Object current = dict.get("AP").get(type.toStdString());
    // With a state given, a plain stream at this level is about to be replaced by a dictionary of
    // states, so there is no current stream whose sharing matters.
    if (!state.isEmpty())
        current = current.isStream() ? Object() : current.get(state.toStdString());
    BOOL forceNew = 0;
    if (checkShared && current.isStream())
        forceNew = IsAppearanceShared(current.objectNumber());
    return WriteAnnotAppearanceStream(
        dict.document(), dict, type, bbox, matrix, content, state, forceNew);
}

// ---- Stamps without an appearance ----

namespace {

// "NotApproved" -> "NOT APPROVED"; Acrobat's "SB" prefix of its standard business stamps dropped.
QByteArray stampLabel(QByteArray name)
{
    // The prefix goes just when a capital follows it, so "SBFinal" gives "FINAL", while a name
    // such as "SBend" keeps its first letters.
    if (name.size() > 2 && name.startsWith("SB") && std::isupper(uchar(name[2])))
        name = name.mid(2);
    QByteArray out;
    for (int i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '_' || c == '#') {
            out += ' ';
            continue;
        }
        // A space goes in where a capital follows a small letter, so a run of capitals stays
        // whole: "TopSECRET" gives "TOP SECRET".
        if (i > 0 && std::isupper(uchar(c)) && std::islower(uchar(name[i - 1])))
            out += ' ';
        out += char(std::toupper(uchar(c)));
    }
    // Collapses repeated spaces and trims the ends: "_Top__Secret" gives "TOP SECRET", and a name
    // of underscores alone gives an empty label.
    return out.simplified();
}

// The width of an upper-case Helvetica-Bold text of size 1.
float boldCapsWidth(const QByteArray& text)
{
    static const std::map<char, int> widths = {{' ', 278}, {'A', 722}, {'B', 722}, {'C', 722},
        {'D', 722}, {'E', 667}, {'F', 611}, {'G', 778}, {'H', 722}, {'I', 278}, {'J', 556},
        {'K', 722}, {'L', 611}, {'M', 833}, {'N', 722}, {'O', 778}, {'P', 667}, {'Q', 778},
        {'R', 722}, {'S', 667}, {'T', 611}, {'U', 722}, {'V', 667}, {'W', 944}, {'X', 667},
        {'Y', 667}, {'Z', 611}};
    // The table is in thousandths of the font size, and characters not listed, such as digits,
    // count as 556. "DRAFT" adds up to 722 + 722 + 722 + 611 + 611 = 3388, so 3.388.
    float w = 0;
    for (char c : text) {
        const auto it = widths.find(c);
        w += float(it != widths.end() ? it->second : 556) / 1000;
    }
    return w;
}

// Whether the document claims PDF/A: what is added to it embeds its fonts.
bool claimsPdfA(const Document& document)
{
    // Metadata that cannot be read counts as no claim, so a stamp still gets its appearance.
    try {
        return qx::pdfcore::xmpMetadata(document).contains("pdfaid:part");
    } catch (...) {
        return false;
    }
}

// The label drawn into the appearance `stream` (its space w by h) in Helvetica-Bold written with
// an installed face's program, embedded as a subset, at most `size` high and within `room`:
// text objects after what the stream draws. False when no font map gives the face.
bool drawEmbeddedLabel(IPDE_PEPage* page, const Object& stream, const QByteArray& label, float w,
    float h, float size, float room, std::uint32_t argb)
{
    IPDE_PEDocument* owner = page ? page->GetDocument() : nullptr;
    IPDE_App* app = owner ? owner->GetApp() : nullptr;
    Document document = stream.document();
    Document* pdf = owner && owner->GetPDFDocument() ? owner->GetPDFDocument() : &document;
    CPWL_FontMap* shared = app && owner ? app->GetFontMap(pdf) : nullptr;
    // Without a shared font map one is made for this call. It must outlive the edit object that
    // uses it, which holds because the edit is deleted before the function returns.
    std::unique_ptr<CPWL_FontMap> own;
    if (!shared) {
        own = std::make_unique<CPWL_FontMap>(app, pdf);
        own->Initialize(0);
    }
    CPWL_FontMap* fontMap = shared ? shared : own.get();
    const int index =
        EmbeddedFontIndex(fontMap, fontMap->GetFontIndex("Helvetica-Bold", 1, 0, 1, 0, 0), u'A');
    const qx::pdfcore::FontProgram* program = index >= 0 ? fontMap->GetFontProgram(index) : nullptr;
    if (!program || program->isBase14())
        return false;  // no installed face: the standard font, and the claim ends on saving
    IFX_Edit* edit = IFX_Edit::CreateEdit();
    if (!edit)
        return false;
    edit->Initialize();
    edit->SetTextOverflow(true);
    edit->SetFontMap(fontMap, index);
    edit->SetPlateRect({0, 0, w, h});
    edit->SetAlignmentH(1);
    edit->SetAlignmentV(1);
    edit->SetFontSize(size);
    const int charset = fontMap->GetFontCharset(index);
    edit->SetText(QString::fromLatin1(label), charset < 0 ? 1 : charset, nullptr, nullptr, 1);
    // The installed face is wider than Helvetica's metrics: the label shrinks into the room.
    const float width = edit->GetContentRect().width();
    // Width grows with font size, so the size is scaled by room over width: size 12 at a width of
    // 120 in a room of 100 becomes 10. It does not go below 1.
    if (width > room && width > 0)
        edit->SetFontSize(std::max(1.0f, size * room / width));
    bool drawn = false;
    try {
        // Reads back what the stream already draws, adds the text after it and writes the whole
        // list, so the frame and the Resources dictionary must be in the stream before this call.
        qx::pdfcore::PageObjectList list =
            qx::pdfcore::readContentObjects(document, stream, stream.get("Resources"));
        std::vector<qx::pdfcore::PageObject*> made;
        GenerateEditPageObjects(list, edit, {0, 0}, nullptr, argb, made);
        drawn = !made.empty();
        if (drawn)
            qx::pdfcore::writeFormObjects(document, stream, list);
    } catch (...) {
        // The exception ends here so that the edit object is still deleted below; the caller then
        // falls back on the standard font.
        drawn = false;
    }
    IFX_Edit::DeleteEdit(edit);
    return drawn;
}

}  // namespace

// Draws a framed label for a Stamp annotation that has no appearance. Returns 1 when one was
// written, and 0 when the annotation is not such a stamp or its rectangle has no area.
BOOL CPDE_Annot::WriteNamedStampAppearance()
{
    Object dict = GetAnnotDict();
    if (dict.isNull() || dict.get("Subtype").toName() != "Stamp" || HasAppearance())
        return 0;
    const Rect r = GetRect();
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    // Written as a negated test so that a NaN size is refused as well.
    if (!(w > 0 && h > 0))
        return 0;
    const Object nameObject = dict.get("Name");
    const QByteArray name =
        nameObject.isName() ? QByteArray::fromStdString(nameObject.toName()) : "Draft";
    QByteArray label = stampLabel(name);
    if (label.isEmpty())
        label = "DRAFT";
    const bool green = label == "APPROVED" || label == "FINAL" || label == "COMPLETED";
    const char* color = green ? "0.133 0.545 0.133" : "0.8 0.1 0.1";
    // The frame is a twentieth of the shorter side and at least 1 thick: 2.5 for a stamp of 200 by
    // 50.
    const float line = std::max(1.0f, std::min(w, h) / 20);
    const float textWidth = boldCapsWidth(label);
    // The label takes at most 60% of the height and the width left after four frame thicknesses.
    // "DRAFT" on 200 by 50 is held by the height, 30 against 190 / 3.388 = 56; on 100 by 50 the
    // width holds it at 90 / 3.388, about 26.6.
    const float size =
        std::max(1.0f, std::min(h * 0.6f, (w - 4 * line) / std::max(textWidth, 1.0f)));
    auto f = [](float v) { return QByteArray::fromStdString(qx::pdfcore::formatF(v, 3)); };
    // A stroke spreads half its thickness to each side of its path, so the rectangle is inset by
    // half a line to keep the frame inside the box. The q opened here is closed by whatever the
    // caller appends: "Q" alone, or the text ending in "ET Q".
    const QByteArray frame = "q " + QByteArray(color) + " RG " + color + " rg " + f(line) + " w " +
        f(line / 2) + ' ' + f(line / 2) + ' ' + f(w - line) + ' ' + f(h - line) + " re S\n";
    const Document document = dict.document();
    // On a PDF/A file the label's font is embedded, as PDF/A wants of every font.
    if (claimsPdfA(document)) {
        Object stream = WriteAppearance("N", {0, 0, w, h}, Matrix {}, frame + "Q\n", {}, 0);
        if (!stream.isStream())
            return 0;
        // The label writer reads this entry, so it has to exist before the call below.
        stream.set("Resources", Object::newDictionary(document));
        // The same two colours as in `color`, as 8-bit channels: 0.133 is 0x22 and 0.545 is 0x8B.
        const std::uint32_t argb = green ? 0xFF228B22u : 0xFFCC1A1Au;
        if (drawEmbeddedLabel(GetPage(), stream, label, w, h, size, w - 4 * line, argb)) {
            ClearCachedAppearance();
            return 1;
        }
    }
    // Reached for an ordinary file, and for a PDF/A file when no label could be drawn; the frame
    // written above is then overwritten. The text is centred by its width and by 0.72 of its size
    // as letter height: "DRAFT" at size 30 on 200 by 50 starts at x = (200 - 101.64) / 2 = 49.18
    // and y = (50 - 21.6) / 2 = 14.2.
    QByteArray content = frame + "BT /Helv " + f(size) + " Tf " + f((w - textWidth * size) / 2) +
        ' ' + f((h - size * 0.72f) / 2) + " Td (" + label + ") Tj ET Q\n";
    Object stream = WriteAppearance("N", {0, 0, w, h}, Matrix {}, content, {}, 0);
    if (!stream.isStream())
        return 0;
    Object font = Object::newDictionary(document);
    font.set("Type", Object::name("Font"));
    font.set("Subtype", Object::name("Type1"));
    font.set("BaseFont", Object::name("Helvetica-Bold"));
    font.set("Encoding", Object::name("WinAnsiEncoding"));
    Object fonts = Object::newDictionary(document);
    // The key must match the /Helv selected in the content. Helvetica-Bold is one of the standard
    // 14 fonts, so no font program goes with it.
    fonts.set("Helv", Object::addIndirect(document, font));
    Object resources = Object::newDictionary(document);
    resources.set("Font", fonts);
    stream.set("Resources", resources);
    // Comes after the Resources are set, so that the next drawing picks up the finished stream.
    ClearCachedAppearance();
    return 1;
}

// ---- Creation defaults ----

void CPDE_Annot::EnsureModDate()
{
    // An entry already present is kept, whatever its value, so this and the two methods below can
    // be called on an annotation that is partly filled in.
    if (!GetAnnotDict().contains("M"))
        SetModifiedDate(GetLocalSystemTime());
}

void CPDE_Annot::EnsureFlags()
{
    if (!GetAnnotDict().contains("F"))
        SetFlags(0);
}

void CPDE_Annot::EnsureName()
{
    if (!GetAnnotDict().contains("NM"))
        SetUniqueName(CreateAnnotName());
}

// ---- Author ----

void CPDE_Annot::SetAuthor(const QString& author)
{
    Object dict = GetAnnotDict();
    if (!dict.isNull())
        dict.set("T", Object::textString(author));
}

// Returns 1 whenever T exists. A T that is not a string gives an empty author, so callers such as
// CanEdit test the text as well as the result.
BOOL CPDE_Annot::GetAuthor(QString* out)
{
    const Object t = GetAnnotDict().get("T");
    if (t.isNull())
        return 0;
    if (out)
        *out = decodedText(t);
    return 1;
}

// In author mode 1 an annotation with a named author can be edited just by that author. The
// object's own m_bEditable still has the last word, so a matching author cannot unlock a locked
// annotation.
BOOL CPDE_Annot::CanEdit()
{
    IPDE_PEPage* page = GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc || doc->GetAuthorMode() != 1)
        return m_bEditable;
    QString author;
    if (!GetAuthor(&author) || author.isEmpty())
        return m_bEditable;  // an empty author does not lift the object's own lock
    QString suffix;
    const QString defaultAuthor = GetDefaultAuthor(doc->GetApp(), &suffix);
    // When the default author carries an address suffix, that suffix alone is compared, without
    // regard to case, so a user who changes the display name can still edit earlier annotations.
    // Without a suffix the whole name must match.
    if (!suffix.isEmpty())
        return author.toLower().contains(suffix.toLower()) ? m_bEditable : 0;
    return author.compare(defaultAuthor, Qt::CaseInsensitive) == 0 ? m_bEditable : 0;
}

// Reports a change once. The flag is set when the service accepts the report, so a missing service
// or a refused report leaves the next call to try again, and an XFDF export or import clears it.
void CPDE_Annot::NotifyCommentsService()
{
    if (m_bChangeReported)
        return;
    IPDE_PEPage* page = GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    IPDE_App* app = doc ? doc->GetApp() : nullptr;
    IPDE_CommentsAnnot* service = app ? app->GetCommentsService() : nullptr;
    if (service && service->NotifyAnnotChanged(this))
        m_bChangeReported = 1;
}

// ---- XFDF ----

void CPDE_Annot::ExportToXfdf(pugi::xml_node element)
{
    m_bChangeReported = 0;
    const Object dict = GetAnnotDict();
    element.set_name(QByteArray::fromStdString(dict.get("Subtype").toName()).toLower().constData());
    if (IPDE_PEPage* page = GetPage())
        element.append_attribute("page") = page->GetPageIndex();
    COLORREF color = 0;
    if (GetColor(&color)) {
        // Room for '#', six digits and the terminating zero. Red is the lowest byte of a COLORREF,
        // so it is printed first.
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xff, (color >> 8) & 0xff,
            (color >> 16) & 0xff);
        element.append_attribute("color") = text;
    }
    // The date is written as the raw PDF date text and not parsed; the import puts the same bytes
    // back.
    const QByteArray date = dict.get("M").toBytes();
    if (!date.isEmpty())
        element.append_attribute("date") = QString::fromLocal8Bit(date).toUtf8().constData();
    if (const int flags = GetFlags(); flags != 0) {
        QByteArray words;
        // Bit n gives word n of the table: flags 6 have bits 1 and 2 set and give "hidden,print".
        // Higher bits have no word, and if no word results the attribute is left out.
        for (int bit = 0; bit < 9; ++bit) {
            if (!(flags & (1 << bit)))
                continue;
            if (!words.isEmpty())
                words += ',';
            words += kFlagWords[bit];
        }
        if (!words.isEmpty())
            element.append_attribute("flags") = words.constData();
    }
    const QByteArray name = dict.get("NM").toBytes();
    if (!name.isEmpty())
        element.append_attribute("name") = QString::fromLocal8Bit(name).toUtf8().constData();
    const Rect r = GetRect();
    // "%f" in the C locale whatever the process locale.
    const std::string rect = qx::pdfcore::formatF(r.x0) + ',' + qx::pdfcore::formatF(r.y0) + ',' +
        qx::pdfcore::formatF(r.x1) + ',' + qx::pdfcore::formatF(r.y1);
    element.append_attribute("rect") = rect.c_str();
    QString title;
    if (GetAuthor(&title) && !title.isEmpty())
        element.append_attribute("title") = title.toUtf8().constData();
    const QString contents = GetContents();
    if (!contents.isEmpty())
        element.append_child("contents").text() = contents.toUtf8().constData();
    if (dict.get("Subtype").toName() == "Stamp" && dict.get("Name").isName())
        element.append_attribute("icon") = dict.get("Name").toName().c_str();
}

void CPDE_Annot::ImportFromXfdf(pugi::xml_node element)
{
    m_bChangeReported = 0;
    Object dict = GetAnnotDict();
    if (dict.isNull())
        return;
    // The colour is the one property that a missing attribute removes. A value that is not seven
    // characters long, or whose last six are not hex digits, leaves the present colour alone.
    if (pugi::xml_attribute color = element.attribute("color")) {
        const QByteArray text(color.value());
        if (text.size() == 7) {
            bool ok = false;
            const unsigned rgb = text.mid(1).toUInt(&ok, 16);
            if (ok)
                SetColor(MakeColorRef(int(rgb >> 16), int(rgb >> 8), int(rgb)));
        }
    } else {
        RemoveColor();
    }
    if (pugi::xml_attribute date = element.attribute("date")) {
        const QByteArray bytes = QString::fromUtf8(date.value()).toLocal8Bit();
        if (!bytes.isEmpty())
            dict.set("M", Object::string(bytes));
    }
    if (pugi::xml_attribute flags = element.attribute("flags")) {
        // The list replaces the flags as a whole. Unknown words are skipped, case and surrounding
        // spaces do not matter, and a missing attribute leaves the flags as they are.
        int value = 0;
        for (const QByteArray& piece : QByteArray(flags.value()).split(',')) {
            const QByteArray word = piece.trimmed().toLower();
            for (int bit = 0; bit < 9; ++bit)
                if (word == kFlagWords[bit])
                    value |= 1 << bit;
        }
        SetFlags(value);
    }
    if (pugi::xml_attribute name = element.attribute("name")) {
        const QByteArray bytes = QString::fromUtf8(name.value()).toLocal8Bit();
        if (!bytes.isEmpty())
            dict.set("NM", Object::string(bytes));
    }
    if (pugi::xml_attribute rect = element.attribute("rect")) {
        // Pieces that are missing stay 0, while one that is no number becomes NaN, which makes the
        // test below refuse the whole rectangle and keep the old one.
        float v[4] = {0, 0, 0, 0};
        const QList<QByteArray> pieces = QByteArray(rect.value()).split(',');
        for (int i = 0; i < 4 && i < pieces.size(); ++i) {
            bool ok = false;
            v[i] = pieces[i].trimmed().toFloat(&ok);  // the C locale's numbers
            if (!ok)
                v[i] = std::nanf("");
        }
        // A rectangle with a non-finite number would make the dictionary unreadable.
        if (std::all_of(std::begin(v), std::end(v), [](float x) { return std::isfinite(x); }))
            SetRect({v[0], v[1], v[2], v[3]});
    }
    if (pugi::xml_attribute title = element.attribute("title"); title && *title.value())
        SetAuthor(QString::fromUtf8(title.value()));
    // An empty element clears the text, since SetContents removes the entry for an empty string; a
    // missing element leaves the text alone.
    if (pugi::xml_node contents = element.child("contents"))
        SetContents(QString::fromUtf8(contents.text().get()));
    if (pugi::xml_attribute icon = element.attribute("icon");
        icon && *icon.value() && dict.get("Subtype").toName() == "Stamp")
        dict.set("Name", Object::name(icon.value()));
}

// ---- Page and device space ----

bool CPDE_Annot::GetAnnotDisplayMatrix(IPDE_PageView* pageView, Matrix& out)
{
    Matrix display;
    if (!pageView || !pageView->GetDisplayMatrix(display))
        return false;
    const int flags = GetFlags();
    const QByteArray subtype = GetSubtype();
    // The rectangle matters only to an annotation that keeps its size or direction.
    const bool fixed = (flags & (kAnnotFlagNoZoom | kAnnotFlagNoRotate)) || subtype == "Text";
    out = fixed ? AnnotDisplayMatrix(display, GetRect(), flags, subtype) : display;
    return true;
}

// When no display matrix is available the outputs are left unwritten, so callers should set them
// beforehand. Either pointer may be null.
void CPDE_Annot::PageToDevicePoint(IPDE_PageView* pageView, float x, float y, int* outX, int* outY)
{
    Matrix m;
    if (!GetAnnotDisplayMatrix(pageView, m))
        return;
    const qx::pdfcore::Point p = m.map(qx::pdfcore::Point {x, y});
    if (outX)
        *outX = toDevice(p.x);
    if (outY)
        *outY = toDevice(p.y);
}

void CPDE_Annot::GetDeviceRect(IPDE_PageView* pageView, const Rect& rect, IntRect* out)
{
    Matrix m;
    if (!out || !GetAnnotDisplayMatrix(pageView, m))
        return;
    const Rect r = m.map(rect);
    *out = IntRect {toDevice(r.x0), toDevice(r.y0), toDevice(r.x1), toDevice(r.y1)};
}

// Turns a window rectangle into the page rectangle to store for this annotation. Size and place
// are found separately: the size through the annotation's own matrix, so that a no-zoom annotation
// is not scaled by the zoom, and the place through the plain page mapping.
void CPDE_Annot::WindowRectToPDFRect(
    IPDE_PageView* pageView, int left, int top, int right, int bottom, Rect* out)
{
    Matrix m;
    if (!out || !GetAnnotDisplayMatrix(pageView, m))
        return;
    const Rect sized =
        m.inverted().map(Rect {float(left), float(top), float(right), float(bottom)});
    // The size is cut to whole page units: 20.7 becomes 20. The translation part of the matrix has
    // no effect on it.
    const float width = std::trunc(sized.width());
    const float height = std::trunc(sized.height());
    Rect plain;
    pageView->DeviceRectToPage(left, top, right, bottom, plain);
    IPDE_DocView* view = pageView->GetDocView();
    int rotate = 0;
    if (IPDE_PEPage* page = GetPage(); page && page->GetPDFPage())
        rotate = int(page->GetPDFPage()->dictionary().get("Rotate").toInt());
    // Brings Rotate into 0 to 359, since the remainder of a negative number is negative: -90
    // becomes 270, three quarter turns. With a view rotation of 2 that makes (2 + 3) % 4 = 1.
    rotate %= 360;
    if (rotate < 0)
        rotate += 360;
    const int turns = ((view ? view->GetRotation() : 0) + rotate / 90) % 4;
    // Picks the page corner that appears at the top left of the window. Unrotated it is (x0, y1);
    // after one clockwise quarter turn the page's lower left corner is there, then the lower
    // right, then the upper right. The result hangs from this point as its own (x0, y1), the
    // corner AnnotDisplayMatrix holds in place.
    float ax = plain.x0, ay = plain.y1;
    switch (turns) {
    case 1:
        ax = plain.x0;
        ay = plain.y0;
        break;
    case 2:
        ax = plain.x1;
        ay = plain.y0;
        break;
    case 3:
        ax = plain.x1;
        ay = plain.y1;
        break;
    default:
        break;
    }
    *out = Rect {ax, ay - height, ax + width, ay};
}

void CPDE_Annot::ScrollIntoView(IPDE_PageView* pageView)
{
    if (!pageView)
        return;
    QWidget* window = pageView->GetWindow();
    if (!window)
        return;
    const Rect r = GetRect();
    IntRect device;
    if (!pageView->PageRectToDevice(r, &device))
        return;
    // The edges are put in order because a flipped or rotated page can swap them, which would
    // spoil the intersection with the window.
    device = IntRect {std::min(device.x0, device.x1), std::min(device.y0, device.y1),
        std::max(device.x0, device.x1), std::max(device.y0, device.y1)};
    IntRect shown {0, 0, window->width(), window->height()};
    if (!device.isEmpty())
        shown = shown.intersected(device);
    // A partly visible annotation is left where it is, so the view does not jump. One wholly
    // outside is centred by its middle: {100, 500, 300, 700} centres on (200, 600).
    if (!shown.isEmpty())
        return;
    IPDE_DocView* view = pageView->GetDocView();
    IPDE_PEPage* page = GetPage();
    if (view && page)
        view->CenterOnPagePoint(page->GetPageIndex(), (r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f);
}

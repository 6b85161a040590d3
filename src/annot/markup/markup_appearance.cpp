// Appearance streams of a markup annotation.
#include "annot/markup/markup_appearance.h"

#include "annot/markup/markup_utils.h"

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

// The numbering must match entry(): both accept exactly 0 to 2 and return null otherwise, and
// SetAppearanceStream relies on that.
const char* modeKey(int mode)
{
    switch (mode) {
    case 0:
        return "N";
    case 1:
        return "R";
    case 2:
        return "D";
    default:
        return nullptr;
    }
}

// A box with left 10, bottom 20, right 110 and top 70 becomes [10 20 110 70].
Object rectArray(const Document& doc, const qx::pdfcore::Rect& r)
{
    return Object::realArray(doc, {r.x0, r.y0, r.x1, r.y1});
}

Object matrixArray(const Document& doc, const qx::pdfcore::Matrix& m)
{
    return Object::realArray(doc, {m.a, m.b, m.c, m.d, m.e, m.f});
}

// The dictionary under `key` of `parent`, made and stored when missing.
Object subDictionary(Object& parent, std::string_view key, const Document& doc)
{
    // An existing dictionary is returned as it is, so its other entries survive a rebuild; a value
    // of another type is replaced. Callers go on to fill the result and count on those changes
    // reaching `parent`.
    Object d = parent.get(key);
    if (d.isDictionary())
        return d;
    d = Object::newDictionary(doc);
    parent.set(key, d);
    return d;
}

}  // namespace

// Reads the three entries once. Afterwards the members answer the lookups, so whatever replaces an
// entry in AP must update the member too. An annotation without a usable AP starts with all three
// null.
CPDE_MarkupAnnotAppearance::CPDE_MarkupAnnotAppearance(const Object& annot, const Document& doc)
    : m_doc(doc)
    , m_annot(annot)
{
    const Object ap = m_annot.get("AP");
    if (!ap.isDictionary() || ap.isStream())
        return;
    m_normal = ap.get("N");
    m_rollover = ap.get("R");
    m_down = ap.get("D");
}

Object* CPDE_MarkupAnnotAppearance::entry(int mode)
{
    switch (mode) {
    case 0:
        return &m_normal;
    case 1:
        return &m_rollover;
    case 2:
        return &m_down;
    default:
        return nullptr;
    }
}

Object CPDE_MarkupAnnotAppearance::GetAppearanceStream(int mode, const QByteArray& state) const
{
    // entry() is not const, hence the cast; nothing is modified through the pointer.
    const Object* e = const_cast<CPDE_MarkupAnnotAppearance*>(this)->entry(mode);
    if (!e)
        return {};
    if (e->isStream())
        return *e;
    if (e->isDictionary()) {
        const Object s = e->get(std::string_view(state.constData(), std::size_t(state.size())));
        return s.isStream() ? s : Object {};
    }
    return {};
}

BOOL CPDE_MarkupAnnotAppearance::SetAppearanceStream(int number, int mode, const QByteArray& state)
{
    Object* e = entry(mode);
    if (!e || number <= 0)
        return 0;
    const Object stream = Object::reference(m_doc, number);
    if (!stream.isStream())
        return 0;
    // Cannot be null here, because entry() has already accepted the mode.
    const std::string_view key = modeKey(mode);
    const std::string_view stateKey(state.constData(), std::size_t(state.size()));
    Object ap = m_annot.get("AP");
    const bool hadAp = ap.isDictionary();
    if (!hadAp)
        ap = Object::newDictionary(m_doc);
    // What the mode holds decides the form. A dictionary of states gets only the named state
    // replaced; a single stream is replaced outright, whatever `state` says. When the mode is
    // empty, state "On" creates a dictionary with that one state, and an empty state stores the
    // stream directly.
    if (e->isDictionary() && !e->isStream()) {
        if (state.isEmpty())
            return 0;
        e->set(stateKey, stream);
    } else if (!e->isNull()) {
        ap.set(key, stream);
        *e = stream;
    } else if (!state.isEmpty()) {
        Object states = Object::newDictionary(m_doc);
        states.set(stateKey, stream);
        ap.set(key, states);
        *e = states;
    } else {
        ap.set(key, stream);
        *e = stream;
    }
    // A new AP is attached only after it has been filled, so a return of 0 never leaves an empty
    // one on the annotation.
    if (!hadAp)
        m_annot.set("AP", ap);
    return 1;
}

BOOL CPDE_MarkupAnnotAppearance::SetAppearanceStreamObject(
    const Object& stream, int mode, const QByteArray& state)
{
    int number = stream.objectNumber();
    // PDF requires streams to be indirect objects, so a direct one is added to the document first.
    // An indirect object that is not a stream is refused by SetAppearanceStream.
    if (number <= 0) {
        if (!stream.isStream())
            return 0;
        number = Object::addIndirect(m_doc, stream).objectNumber();
    }
    return SetAppearanceStream(number, mode, state);
}

// Setters called on `s` act on the stream in the document, not on a private copy. States that are
// not streams are skipped. A stream shared by several modes is visited once for each, so `f` must
// give the same result when repeated.
template <typename F> void CPDE_MarkupAnnotAppearance::forEachStream(F&& f)
{
    for (const Object* e : {&m_normal, &m_rollover, &m_down}) {
        if (e->isStream()) {
            Object s = *e;
            f(s);
        } else if (e->isDictionary()) {
            for (const std::string& k : e->keys()) {
                Object s = e->get(k);
                if (s.isStream())
                    f(s);
            }
        }
    }
}

int CPDE_MarkupAnnotAppearance::SetBBox(const qx::pdfcore::Rect& rect)
{
    forEachStream([&](Object& s) { s.set("BBox", rectArray(m_doc, rect)); });
    // The result is 1 even when no stream is held.
    return 1;
}

int CPDE_MarkupAnnotAppearance::SetMatrix(const qx::pdfcore::Matrix& matrix)
{
    forEachStream([&](Object& s) { s.set("Matrix", matrixArray(m_doc, matrix)); });
    return 1;
}

// Refreshes the stream in place when the mode and state already have one, so whatever refers to
// that object sees the new content; otherwise it builds one and links it. Font names left empty in
// `params` are filled in for the caller.
BOOL CPDE_MarkupAnnotAppearance::WriteAppearance(const char* content, int length,
    MarkupAppearanceParams* params, int mode, const QByteArray& state)
{
    if (!params || !modeKey(mode))
        return 0;
    // Null content gives an empty appearance and `length` is ignored.
    const QByteArray data(content ? content : "", content ? length : 0);
    Object existing = GetAppearanceStream(mode, state);
    // For an existing stream this is the stream's own dictionary: the entries set below change it
    // directly, and those not mentioned stay.
    Object dict = existing.isStream() ? existing : Object::newDictionary(m_doc);

    dict.set("Type", Object::name("XObject"));
    dict.set("Subtype", Object::name("Form"));
    dict.set("FormType", Object::integer(1));
    const qx::pdfcore::Rect& box = params->bbox;
    dict.set("BBox", rectArray(m_doc, box));
    // The default matrix shifts the box's lower left corner to the origin. For x0 = 100 and y0 =
    // 200 it is [1 0 0 1 -100 -200], which takes (100, 200) to (0, 0).
    dict.set("Matrix",
        matrixArray(m_doc,
            params->hasMatrix ? params->matrix
                              : qx::pdfcore::Matrix {1, 0, 0, 1, -box.x0, -box.y0}));

    Object resources = subDictionary(dict, "Resources", m_doc);
    Object procSet = resources.get("ProcSet");
    if (!procSet.isArray()) {
        procSet = Object::newArray(m_doc);
        resources.set("ProcSet", procSet);
    }
    // Emptied before refilling so that names do not pile up over repeated rebuilds.
    while (procSet.size() > 0)
        procSet.removeAt(procSet.size() - 1);
    for (const QByteArray& p : params->procSets)
        procSet.append(Object::name(p.toStdString()));

    Object extGState = subDictionary(resources, "ExtGState", m_doc);
    const std::string gsKey = params->gsName.toStdString();
    Object gs = extGState.get(gsKey);
    if (!gs.isDictionary()) {
        const Object old = extGState.get("ZVK");
        if (old.isDictionary()) {
            // Keep the old state's object (a reference stays a reference) under the new name.
            const Object raw = extGState.get("ZVK");
            extGState.set(gsKey, raw);
            extGState.remove("ZVK");
            // Read again after the move, so the settings below land in the entry now stored under
            // the new name.
            gs = extGState.get(gsKey);
        } else {
            gs = Object::newDictionary(m_doc);
            extGState.set(gsKey, gs);
        }
    }
    gs.set("Type", Object::name("ExtGState"));
    // "CA" applies to strokes and "ca" to fills; both get the same value so the whole comment
    // fades evenly.
    gs.set("CA", Object::real(params->opacity));
    gs.set("ca", Object::real(params->opacity));
    gs.set("AIS", Object::boolean(false));

    if (params->hasFonts && (!params->font.isNull() || !params->font2.isNull())) {
        Object fonts = subDictionary(resources, "Font", m_doc);
        // `name` is a reference into `params`, which is how a generated name gets back to the
        // caller, even when its font is null. An indirect font is stored as a reference, so the
        // resources share the one font object.
        const auto addFont = [&](QByteArray& name, const Object& font) {
            if (name.isEmpty())
                name = MakeResourceName(resources, "Font", 4, QByteArray());
            if (!font.isNull())
                fonts.set(name.toStdString(),
                    font.objectNumber() > 0 ? Object::reference(m_doc, font.objectNumber()) : font);
        };
        addFont(params->fontName, params->font);
        addFont(params->fontName2, params->font2);
    }

    if (existing.isStream()) {
        // Uncompressed data; writeStream also drops a former /Filter and /DecodeParms.
        existing.writeStream(data, qx::pdfcore::StreamEncoding::None);
        return 1;
    }
    // A new stream still has to be linked, and this can fail: a mode holding a dictionary of
    // states refuses an empty `state`.
    const Object stream = Object::newStream(m_doc, data, qx::pdfcore::StreamEncoding::None, dict);
    return SetAppearanceStreamObject(stream, mode, state);
}

/*
 * Wraps MuPDF objects in handles that each own one reference and share the core of their document.
 * A method that looks into an object first takes an ObjectGuard, which locks the core's mutex,
 * throws if the document is closed and re-reads a trailer handle; obj_ is then passed to MuPDF
 * inside guarded(). Methods call one another while holding the guard, so the mutex has to be one
 * that the same thread can lock again. Edits by key or index end in noteKeyChange or
 * noteArrayChange, which drop the cached page tree when pages may have moved.
 */
#include "pdfcore/object.h"
#include "pdfcore/object_identity.h"

#include "pdfcore/object_internal.h"
#include "pdfcore/text_string.h"

#include <array>
#include <cstdint>

namespace qx::pdfcore {

using detail::DocCore;
using detail::guarded;
using detail::ObjectAccess;
using detail::ObjectGuard;

namespace detail {

Object ObjectAccess::borrow(pdf_obj* obj, std::shared_ptr<DocCore> core)
{
    // The Object constructor takes over a reference, so a pointer that is merely borrowed from
    // MuPDF needs one of its own here. Without it the handle's destructor would drop a reference
    // that belongs to someone else.
    return Object(obj ? pdf_keep_obj(Context::ctx(), obj) : nullptr, std::move(core));
}

Object ObjectAccess::trailerOf(pdf_obj* obj, std::shared_ptr<DocCore> core)
{
    Object o = borrow(obj, std::move(core));
    o.trailer_ = true;
    return o;
}

void ObjectAccess::refresh(const Object& o)
{
    // Needs the document lock, since it reads the document and swaps a pointer in a const handle.
    // Handles without the trailer flag, without a core or with a closed document are left as they
    // are.
    if (!o.trailer_ || !o.core_ || !o.core_->doc)
        return;
    fz_context* ctx = Context::ctx();
    pdf_obj* now = pdf_trailer(ctx, o.core_->doc);
    if (now != o.obj_) {
        pdf_obj* old = o.obj_;
        // The new trailer is kept before the old one is dropped, so the handle holds a valid
        // reference throughout. A raw pointer read from a trailer handle before this call may be
        // stale afterwards, which is why methods read obj_ after taking their guard.
        o.obj_ = pdf_keep_obj(ctx, now);
        pdf_drop_obj(ctx, old);
    }
}

// Delegating first means the lock is held and the document known to be open before the trailer is
// re-read. An object of no document has a null core, and then the guard locks nothing.
ObjectGuard::ObjectGuard(const Object& object)
    : ObjectGuard(ObjectAccess::core(object))
{
    ObjectAccess::refresh(object);
}

ObjectGuard::ObjectGuard(DocCore* core)
{
    if (!core)
        return;
    core->mutex.lock();
    if (!core->doc) {
        // The destructor does not run for a constructor that throws, so the lock must be given
        // back here, before the exception leaves.
        core->mutex.unlock();
        throw PdfError(
            Status::DocumentClosed, std::string("the object's document has been closed"));
    }
    core_ = core;
}

}  // namespace detail

namespace {

// Owns one reference to a MuPDF buffer and drops it on scope exit, also when an exception passes
// through. It must not be copied, because both copies would drop the same reference.
struct Buffer {
    fz_buffer* buf = nullptr;
    ~Buffer()
    {
        if (buf)
            fz_drop_buffer(Context::ctx(), buf);
    }
    QByteArray bytes() const
    {
        unsigned char* data = nullptr;
        const size_t len = fz_buffer_storage(Context::ctx(), buf, &data);
        // QByteArray copies the bytes here, so the result outlives the buffer.
        return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
    }
};

// MuPDF's built-in names by their text. A built-in name is a constant (no object is made for
// it) and a dictionary finds it by comparing pointers, where a key given as text is compared
// with strcmp against every key of the dictionary.
class KnownNames {
public:
    KnownNames()
    {
        struct Entry {
            const char* text;
            intptr_t name;
        };
// MuPDF's name table is a list of PDF_MAKE_NAME lines; defining the macro this way turns each line
// into one entry of the array. The texts are string literals, so the views kept in the slots stay
// valid for the whole run.
#define PDF_MAKE_NAME(STRING, NAME) {STRING, PDF_ENUM_NAME_##NAME},
        static constexpr Entry kEntries[] = {
#include "mupdf/pdf/name-table.h"
        };
#undef PDF_MAKE_NAME
        // The table stays less than half full, which keeps probe runs short and guarantees the
        // empty slot that find() needs to stop on a text it does not hold.
        static_assert(std::size(kEntries) * 2 < kSlots);
        for (const Entry& e : kEntries) {
            size_t at = slotOf(e.text);
            while (slots_[at].name)
                at = (at + 1) & (kSlots - 1);
            slots_[at] = {e.text, reinterpret_cast<pdf_obj*>(e.name)};
        }
    }

    // The constant for `text`, null when MuPDF has none.
    pdf_obj* find(std::string_view text) const
    {
        for (size_t at = slotOf(text); slots_[at].name; at = (at + 1) & (kSlots - 1)) {
            if (slots_[at].text == text)
                return slots_[at].name;
        }
        return nullptr;
    }

private:
    static constexpr size_t kSlots = 2048;
    struct Slot {
        std::string_view text;
        pdf_obj* name = nullptr;
    };

    static size_t slotOf(std::string_view text)
    {
        uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (char c : text)
            h = (h ^ uint8_t(c)) * 1099511628211ull;
        // Folds high bits of the hash into the low ones, then masks to a slot from 0 to 2047. The
        // mask works as a modulo only while kSlots is a power of two.
        return size_t(h ^ (h >> 29)) & (kSlots - 1);
    }

    std::array<Slot, kSlots> slots_ {};
};

pdf_obj* knownName(std::string_view text)
{
    // Built on the first call; the language makes this initialization happen once even if several
    // threads arrive together.
    static const KnownNames names;
    return names.find(text);
}

// An fz_buffer with a copy of `data`, compressed with Flate when asked.
fz_buffer* makeBuffer(const QByteArray& data, StreamEncoding encoding)
{
    const auto* src = reinterpret_cast<const unsigned char*>(data.constData());
    const size_t len = static_cast<size_t>(data.size());
    return guarded([&](fz_context* ctx) {
        if (encoding == StreamEncoding::None)
            return fz_new_buffer_from_copied_data(ctx, src, len);
        size_t outLen = 0;
        unsigned char* out = fz_new_deflated_data(ctx, &outLen, src, len, FZ_DEFLATE_DEFAULT);
        // The new buffer takes over the deflated block, so `out` is not freed here. The caller
        // owns the returned buffer and has to drop it.
        return fz_new_buffer_from_data(ctx, out, outLen);
    });
}

}  // namespace

Object::Object() = default;
Object::Object(pdf_obj* obj, std::shared_ptr<DocCore> core)
    : obj_(obj)
    , core_(std::move(core))
{}

Object::~Object()
{
    if (obj_)
        pdf_drop_obj(Context::ctx(), obj_);  // frees memory only; safe after the document went
}

Object::Object(const Object& o)
    : obj_(o.obj_ ? pdf_keep_obj(Context::ctx(), o.obj_) : nullptr)
    , core_(o.core_)
    , trailer_(o.trailer_)
{}

Object& Object::operator=(const Object& o)
{
    if (this != &o) {
        // The copy takes its own reference first and is then moved in, so the old object is
        // released by the move assignment and the reference counting stays in one place.
        Object copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Object::Object(Object&& o) noexcept
    : obj_(o.obj_)
    , core_(std::move(o.core_))
    , trailer_(o.trailer_)
{
    // Leaves the source as a null handle. Its trailer flag may remain set, but refresh() ignores
    // it because the core was moved away as well.
    o.obj_ = nullptr;
}

Object& Object::operator=(Object&& o) noexcept
{
    if (this != &o) {
        // The old reference goes before the pointer is overwritten, otherwise it would leak.
        if (obj_)
            pdf_drop_obj(Context::ctx(), obj_);
        obj_ = o.obj_;
        o.obj_ = nullptr;
        core_ = std::move(o.core_);
        trailer_ = o.trailer_;
    }
    return *this;
}

Object Object::boolean(bool value)
{
    // PDF_TRUE and PDF_FALSE are built-in constants that MuPDF does not count references for, so
    // the handle may own and drop them without a keep.
    return Object(value ? PDF_TRUE : PDF_FALSE, nullptr);
}

Object Object::integer(int64_t value)
{
    return Object(guarded([&](fz_context* ctx) { return pdf_new_int(ctx, value); }), nullptr);
}

Object Object::real(double value)
{
    // The cast rounds to the nearest float: 16777217 is stored as 16777216, and toReal() gives
    // that back. Comparing a value read back with the double passed in can therefore fail.
    return Object(
        guarded([&](fz_context* ctx) { return pdf_new_real(ctx, static_cast<float>(value)); }),
        nullptr);
}

Object Object::name(std::string_view name)
{
    if (pdf_obj* known = knownName(name))
        return Object(known, nullptr);
    // MuPDF wants a terminated string, which a string_view does not promise. The copy is made
    // outside the lambda because MuPDF reports errors by longjmp, which would skip the destructor
    // of a string living inside it.
    const std::string n(name);
    return Object(guarded([&](fz_context* ctx) { return pdf_new_name(ctx, n.c_str()); }), nullptr);
}

Object Object::string(const QByteArray& bytes)
{
    return Object(guarded([&](fz_context* ctx) {
        return pdf_new_string(ctx, bytes.constData(), static_cast<size_t>(bytes.size()));
    }),
        nullptr);
}

Object Object::textString(const QString& text)
{
    return string(encodeTextString(text));
}
Object Object::date(const QDateTime& dateTime)
{
    return string(formatPdfDate(dateTime));
}

Object Object::newArray(const Document& document, int capacity)
{
    // The array is a direct object tied to the document; it gets no object number until it goes
    // through addIndirect(). A capacity of zero or less is raised to 1, and it is a starting size,
    // not a limit.
    detail::DocLock l(detail::coreOf(document));
    return Object(guarded([&](fz_context* ctx) {
        return pdf_new_array(ctx, l.doc(), std::max(capacity, 1));
    }),
        detail::coreOf(document));
}

Object Object::realArray(const Document& document, std::initializer_list<double> values)
{
    return realArray(document, values.begin(), int(values.size()));
}

Object Object::realArray(const Document& document, const double* values, int count)
{
    Object array = newArray(document, std::max(count, 1));
    array.appendReals(values, count);
    return array;
}

Object Object::newDictionary(const Document& document, int capacity)
{
    detail::DocLock l(detail::coreOf(document));
    return Object(
        guarded([&](fz_context* ctx) { return pdf_new_dict(ctx, l.doc(), std::max(capacity, 1)); }),
        detail::coreOf(document));
}

Object Object::newStream(const Document& document, const QByteArray& data, StreamEncoding encoding,
    const Object& dictionary)
{
    auto core = detail::coreOf(document);
    detail::DocLock l(core);
    // A dictionary of no document is accepted, as is a null handle. One of another document is
    // refused, since references inside it would be read against the wrong cross-reference table.
    if (dictionary.obj_ && dictionary.core_ && dictionary.core_ != core)
        throw PdfError(
            Status::InvalidArgument, std::string("stream dictionary of another document"));
    Buffer b;
    b.buf = makeBuffer(data, encoding);
    pdf_obj* src = dictionary.obj_;
    fz_buffer* buf = b.buf;
    const bool flate = encoding == StreamEncoding::Flate;
    pdf_obj* ref = guarded([&](fz_context* ctx) {
        // Working on a copy leaves the caller's dictionary untouched. Anything that is no
        // dictionary, null included, gives a new empty one.
        pdf_obj* dict =
            pdf_is_dict(ctx, src) ? pdf_copy_dict(ctx, src) : pdf_new_dict(ctx, l.doc(), 4);
        pdf_obj* r = nullptr;
        fz_try(ctx)
        {
            // Old decode parameters described the filter of the old data and would make the new
            // data unreadable, so they go in both cases. /Filter is then set to match what
            // makeBuffer() produced.
            pdf_dict_del(ctx, dict, PDF_NAME(DecodeParms));
            if (flate)
                pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
            else
                pdf_dict_del(ctx, dict, PDF_NAME(Filter));
            // The final 1 tells MuPDF that the buffer already is in the form /Filter names, so it
            // keeps the entry set above. The stream holds its own reference to the dictionary, and
            // the local one is dropped in fz_always whether or not this succeeds.
            r = pdf_add_stream(ctx, l.doc(), buf, dict, 1);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, dict);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
        return r;
    });
    return Object(ref, core);
}

Object Object::addIndirect(const Document& document, const Object& value)
{
    auto core = detail::coreOf(document);
    detail::DocLock l(core);
    if (value.core_ && value.core_ != core)
        throw PdfError(Status::InvalidArgument, std::string("object of another document"));
    // A null handle is added as the PDF null object, so the caller still gets a reference with a
    // number of its own.
    pdf_obj* v = value.obj_ ? value.obj_ : PDF_NULL;
    return Object(guarded([&](fz_context* ctx) { return pdf_add_object(ctx, l.doc(), v); }), core);
}

Object Object::reference(const Document& document, int number, int generation)
{
    auto core = detail::coreOf(document);
    detail::DocLock l(core);
    // Number 0 heads the list of free entries in a PDF and never names an object. Whether a
    // positive number is in use is not checked here.
    if (number <= 0)
        throw PdfError(Status::InvalidArgument, std::string("object numbers start at 1"));
    return Object(guarded([&](fz_context* ctx) {
        return pdf_new_indirect(ctx, l.doc(), number, generation);
    }),
        core);
}

ObjectType Object::type() const
{
    // An empty handle answers without a lock, so it reports Null even after its document was
    // closed, where a filled one throws.
    if (!obj_)
        return ObjectType::Null;
    ObjectGuard g(*this);
    if (pdf_is_indirect(Context::ctx(), obj_))
        return ObjectType::Reference;
    return resolvedType();
}

ObjectType Object::resolvedType() const
{
    if (!obj_)
        return ObjectType::Null;
    ObjectGuard g(*this);
    pdf_obj* o = obj_;
    return guarded([&](fz_context* ctx) {
        // The MuPDF tests follow references, and a stream also passes as a dictionary, so the
        // stream test has to come first. A reference to an object that does not exist passes none
        // of them and ends up as Null.
        if (pdf_is_stream(ctx, o))
            return ObjectType::Stream;
        if (pdf_is_dict(ctx, o))
            return ObjectType::Dictionary;
        if (pdf_is_array(ctx, o))
            return ObjectType::Array;
        if (pdf_is_name(ctx, o))
            return ObjectType::Name;
        if (pdf_is_string(ctx, o))
            return ObjectType::String;
        if (pdf_is_int(ctx, o))
            return ObjectType::Integer;
        if (pdf_is_real(ctx, o))
            return ObjectType::Real;
        if (pdf_is_bool(ctx, o))
            return ObjectType::Boolean;
        return ObjectType::Null;
    });
}

bool Object::isNumber() const
{
    const ObjectType t = resolvedType();
    return t == ObjectType::Integer || t == ObjectType::Real;
}

bool Object::isName(std::string_view name) const
{
    // toName() is empty for what is no name, and no name is empty but the empty one.
    return name.empty() ? isName() && toName().empty() : toName() == name;
}
bool Object::isDictionary() const
{
    const ObjectType t = resolvedType();
    return t == ObjectType::Dictionary || t == ObjectType::Stream;
}

int Object::objectNumber() const
{
    if (!obj_)
        return 0;
    ObjectGuard g(*this);
    fz_context* ctx = Context::ctx();
    return pdf_is_indirect(ctx, obj_) ? pdf_to_num(ctx, obj_) : 0;
}

int Object::generation() const
{
    if (!obj_)
        return 0;
    ObjectGuard g(*this);
    fz_context* ctx = Context::ctx();
    return pdf_is_indirect(ctx, obj_) ? pdf_to_gen(ctx, obj_) : 0;
}

Object Object::resolved() const
{
    if (!obj_)
        return {};
    ObjectGuard g(*this);
    pdf_obj* o = obj_;
    // Resolving returns a borrowed pointer, hence the keep. For a stream the result is just the
    // dictionary; the stream methods need the reference, so call them on the original handle.
    pdf_obj* r = guarded(
        [&](fz_context* ctx) { return pdf_keep_obj(ctx, pdf_resolve_indirect_chain(ctx, o)); });
    return Object(r, core_);
}

bool Object::toBool(bool fallback) const
{
    if (!isBoolean())
        return fallback;
    ObjectGuard g(*this);
    return pdf_to_bool(Context::ctx(), obj_) != 0;
}

namespace {

struct Number {
    bool isNumber = false;
    bool isInt = false;
    int64_t i = 0;
    double real = 0;
};

// The number an object holds, read under the lock the caller holds.
Number numberOf(pdf_obj* o)
{
    return guarded([&](fz_context* ctx) {
        Number n;
        if (pdf_is_int(ctx, o)) {
            n.isNumber = n.isInt = true;
            n.i = pdf_to_int64(ctx, o);
            // A double is exact for integers up to 2^53 only: 9007199254740993 becomes
            // 9007199254740992 in `real`, while `i` keeps it. Large integers should be read with
            // toInt().
            n.real = static_cast<double>(n.i);
        } else if (pdf_is_real(ctx, o)) {
            n.isNumber = true;
            n.i = pdf_to_int64(ctx, o);
            n.real = pdf_to_real(ctx, o);
        }
        return n;
    });
}

}  // namespace

int64_t Object::toInt(int64_t fallback) const
{
    if (!obj_)
        return fallback;
    ObjectGuard g(*this);
    const Number n = numberOf(obj_);
    return n.isNumber ? n.i : fallback;
}

double Object::toReal(double fallback) const
{
    if (!obj_)
        return fallback;
    ObjectGuard g(*this);
    const Number n = numberOf(obj_);
    return n.isNumber ? n.real : fallback;
}

std::string Object::toName() const
{
    if (!obj_)
        return {};
    ObjectGuard g(*this);
    pdf_obj* o = obj_;
    const char* name = guarded(
        [&](fz_context* ctx) { return pdf_is_name(ctx, o) ? pdf_to_name(ctx, o) : nullptr; });
    // The characters belong to the MuPDF object, so they are copied while the guard still holds
    // the document.
    return name ? std::string(name) : std::string();
}

QByteArray Object::toBytes() const
{
    if (!obj_)
        return {};
    ObjectGuard g(*this);
    pdf_obj* o = obj_;
    // Carries pointer and length out of the lambda together. The length matters because a PDF
    // string may contain zero bytes, where a terminated string would be cut short.
    struct Bytes {
        const char* data = nullptr;
        size_t size = 0;
    };
    const Bytes b = guarded([&](fz_context* ctx) {
        return pdf_is_string(ctx, o) ? Bytes {pdf_to_str_buf(ctx, o), pdf_to_str_len(ctx, o)}
                                     : Bytes {};
    });
    return b.data ? QByteArray(b.data, static_cast<qsizetype>(b.size)) : QByteArray();
}

QString Object::toText() const
{
    return decodeTextString(toBytes());
}

std::optional<QDateTime> Object::toDate() const
{
    if (!isString())
        return std::nullopt;
    return parsePdfDate(toBytes());
}

int Object::size() const
{
    if (!obj_)
        return 0;
    ObjectGuard g(*this);
    pdf_obj* o = obj_;
    return guarded([&](fz_context* ctx) {
        // References are followed, so a reference to an array gives its length; for a stream this
        // counts the entries of its dictionary.
        if (pdf_is_array(ctx, o))
            return pdf_array_len(ctx, o);
        if (pdf_is_dict(ctx, o))
            return pdf_dict_len(ctx, o);
        return 0;
    });
}

Object Object::at(int index) const
{
    if (!obj_ || index < 0)
        return {};
    ObjectGuard g(*this);
    pdf_obj* o = obj_;
    // The element is returned as stored, so a reference stays a reference. MuPDF gives null past
    // the end or for what is no array, and that becomes a null handle which still carries the
    // core.
    return Object(
        guarded([&](fz_context* ctx) { return pdf_keep_obj(ctx, pdf_array_get(ctx, o, index)); }),
        core_);
}

namespace {

// Whether the dictionary is a page or a page tree node by its /Type; one with neither /Type
// nor /Subtype but with /Parent or /Kids (a node or a page that lacks its /Type) is taken to
// be one.
bool pageLike(pdf_obj* dict)
{
    bool page = true;  // when it cannot be read, taken to be one
    detail::tryGuarded([&](fz_context* ctx) {
        pdf_obj* type = pdf_dict_get(ctx, dict, PDF_NAME(Type));
        // A dictionary with only /Kids counts as a node, while one with /Subtype /Link and /Parent
        // does not. A wrong yes costs a rebuilt cache; a wrong no would leave a stale page tree in
        // use.
        page = pdf_name_eq(ctx, type, PDF_NAME(Page)) || pdf_name_eq(ctx, type, PDF_NAME(Pages)) ||
            (!type && !pdf_dict_get(ctx, dict, PDF_NAME(Subtype)) &&
                (pdf_dict_get(ctx, dict, PDF_NAME(Parent)) ||
                    pdf_dict_get(ctx, dict, PDF_NAME(Kids))));
    });
    return page;
}

// Keys under which a change can move pages in the page tree; /Type and /Parent only of a page
// or a node (an annotation's /Parent or /Type moves none, and pages copied one by one set them
// on every copied annotation).
bool treeKey(std::string_view key)
{
    return key == "Kids" || key == "Count" || key == "Pages" || key == "Root";
}
bool pageKey(std::string_view key)
{
    return key == "Parent" || key == "Type";
}

// A change to a dictionary under one of these keys can move pages in the page tree;
// `wasPage`: whether the dictionary was page-like before the change.
void noteKeyChange(DocCore* core, pdf_obj* dict, std::string_view key, bool wasPage)
{
    // Counted for any change inside a document, whether or not it touches the page tree. A
    // dictionary of no document has nothing to count.
    if (core)
        ++core->changes;
    if (core && (key == "T" || key == "Parent"))
        ++core->nameChanges;
    // Called after the change, so pageLike() sees the new state. When /Type goes from /Page to
    // something else the dictionary no longer looks like a page, and only `wasPage` still shows
    // that the tree was touched. With no cached tree and no finished check there is nothing to
    // invalidate.
    if (!core || !(core->pageTree.doc || core->pageTreeChecked) ||
        !(treeKey(key) || (pageKey(key) && (wasPage || pageLike(dict)))))
        return;
    // A page dictionary not yet in a tree (no /Parent, no /Kids) given its /Type leaves the
    // tree as sound as it was.
    bool inTree = true;
    // If the read fails, inTree stays true and the tree counts as unchecked. The cached tree below
    // is forgotten in either case.
    if (key == "Type")
        detail::tryGuarded([&](fz_context* ctx) {
            inTree = pdf_dict_get(ctx, dict, PDF_NAME(Parent)) ||
                pdf_dict_get(ctx, dict, PDF_NAME(Kids));
        });
    if (inTree)
        core->pageTreeChecked = false;
    if (core->pageTree.doc)
        detail::forgetPageTree(*core);
}
bool watched(DocCore* core, pdf_obj* dict, std::string_view key)
{
    // Must run before the change. The cheap tests come first, so the dictionary is read only if
    // there is something to invalidate and the key is /Parent or /Type.
    return core && (core->pageTree.doc || core->pageTreeChecked) && pageKey(key) && pageLike(dict);
}

// A change to an array that is a page tree node's /Kids (or may be: an indirect array).
void noteArrayChange(DocCore* core, pdf_obj* array)
{
    if (core)
        ++core->changes;
    if (!core || !core->doc || !(core->pageTree.doc || core->pageTreeChecked))
        return;
    // Stays true if the lookup below fails, so an array that cannot be placed is treated as part
    // of the tree.
    bool tree = true;
    pdf_document* doc = core->doc;
    detail::tryGuarded([&](fz_context* ctx) {
        const int num = pdf_obj_parent_num(ctx, array);
        // The array is not inside any numbered object yet, so no page tree node can hold it.
        if (num <= 0) {
            tree = false;
            return;
        }
        pdf_obj* holder = pdf_load_object(ctx, doc, num);
        // A direct /Annots array in a page has that page as its holder, a dictionary without
        // /Kids, and leaves the cache alone. A holder that is no dictionary means the array is
        // itself the numbered object; which key refers to it is unknown, so it counts as /Kids.
        // The loaded holder is an own reference and is dropped below.
        tree = !pdf_is_dict(ctx, holder) || pdf_dict_get(ctx, holder, PDF_NAME(Kids));
        pdf_drop_obj(ctx, holder);
    });
    if (tree) {
        core->pageTreeChecked = false;
        if (core->pageTree.doc)
            detail::forgetPageTree(*core);
    }
}

// Common checks before putting `value` into `container`.
pdf_obj* valueFor(const Object& container, const Object& value, const char* what)
{
    const auto& cc = ObjectAccess::core(container);
    const auto& vc = ObjectAccess::core(value);
    // Values of no document fit into any container. A value that has a document is refused by a
    // container of another one and by a container of none.
    if (vc && cc != vc)
        throw PdfError(
            Status::InvalidArgument, std::string(what) + ": the value belongs to another document");
    pdf_obj* v = ObjectAccess::raw(value);
    // A null handle becomes the PDF null object, so MuPDF is never handed a null pointer as a
    // value. The result is borrowed from `value`.
    return v ? v : PDF_NULL;
}

}  // namespace

void Object::set(int index, const Object& value)
{
    ObjectGuard g(*this);
    // Guarding the value too makes a closed document of its own throw before the array is changed.
    ObjectGuard gv(value.core_);
    if (!isArray() || index < 0 || index >= size())
        throw PdfError(Status::InvalidArgument, std::string("array index out of range"));
    pdf_obj* v = valueFor(*this, value, "array set");
    pdf_obj* o = obj_;
    guarded([&](fz_context* ctx) { pdf_array_put(ctx, o, index, v); }, Status::InvalidArgument);
    noteArrayChange(core_.get(), o);
}

void Object::append(const Object& value)
{
    ObjectGuard g(*this);
    ObjectGuard gv(value.core_ != core_ ? value.core_.get() : nullptr);
    if (!obj_)
        throw PdfError(Status::InvalidArgument, std::string("not an array"));
    pdf_obj* v = valueFor(*this, value, "array append");
    pdf_obj* o = obj_;
    // Type test and push share one MuPDF call. A wrong type is reported by the result and thrown
    // afterwards, so no C++ exception starts inside the lambda.
    const bool array = guarded(
        [&](fz_context* ctx) {
            if (!pdf_is_array(ctx, o))
                return false;
            pdf_array_push(ctx, o, v);
            return true;
        },
        Status::InvalidArgument);
    if (!array)
        throw PdfError(Status::InvalidArgument, std::string("not an array"));
    noteArrayChange(core_.get(), o);
}

int Object::readReals(double* out, int count, int first) const
{
    // Zeroed before anything can fail, so `out` is defined even if the guard throws.
    for (int i = 0; i < count; ++i)
        out[i] = 0;
    if (!obj_)
        return 0;
    ObjectGuard g(*this);
    pdf_obj* o = obj_;
    return guarded([&](fz_context* ctx) {
        if (!pdf_is_array(ctx, o))
            return 0;
        const int n = pdf_array_len(ctx, o);
        // Reading [1 (a) 3] with count 4 and first 1 gives 0, 3, 0, 0: the string is skipped and
        // the end leaves zeros. The result is still 3, the size of the whole array and not the
        // number of elements read. A negative `first` reads nothing.
        for (int i = 0; i < count && first >= 0 && first + i < n; ++i) {
            pdf_obj* e = pdf_array_get(ctx, o, first + i);
            if (pdf_is_int(ctx, e))
                out[i] = static_cast<double>(pdf_to_int64(ctx, e));
            else if (pdf_is_real(ctx, e))
                out[i] = pdf_to_real(ctx, e);
        }
        return n;
    });
}

void Object::appendReals(const double* values, int count)
{
    ObjectGuard g(*this);
    pdf_obj* o = obj_;
    const bool array = o &&
        guarded(
            [&](fz_context* ctx) {
                if (!pdf_is_array(ctx, o))
                    return false;
                for (int i = 0; i < count; ++i)
                    pdf_array_push_real(ctx, o, values[i]);
                return true;
            },
            Status::InvalidArgument);
    if (!array)
        throw PdfError(Status::InvalidArgument, std::string("not an array"));
}

void Object::insert(int index, const Object& value)
{
    ObjectGuard g(*this);
    ObjectGuard gv(value.core_);
    // The index may equal the size, which appends: with three elements insert() takes 0 to 3,
    // where set() takes 0 to 2.
    if (!isArray() || index < 0 || index > size())
        throw PdfError(Status::InvalidArgument, std::string("array index out of range"));
    pdf_obj* v = valueFor(*this, value, "array insert");
    pdf_obj* o = obj_;
    guarded([&](fz_context* ctx) { pdf_array_insert(ctx, o, v, index); }, Status::InvalidArgument);
    noteArrayChange(core_.get(), o);
}

void Object::removeAt(int index)
{
    ObjectGuard g(*this);
    if (!isArray() || index < 0 || index >= size())
        throw PdfError(Status::InvalidArgument, std::string("array index out of range"));
    pdf_obj* o = obj_;
    guarded([&](fz_context* ctx) { pdf_array_delete(ctx, o, index); });
    noteArrayChange(core_.get(), o);
}

Object Object::get(std::string_view key) const
{
    if (!obj_)
        return {};
    ObjectGuard g(*this);
    pdf_obj* o = obj_;
    // A known name is found by comparing pointers, others by text. Either way the value comes back
    // unresolved, and a missing key gives a null handle.
    if (pdf_obj* known = knownName(key)) {
        return Object(guarded([&](fz_context* ctx) {
            return pdf_keep_obj(ctx, pdf_dict_get(ctx, o, known));
        }),
            core_);
    }
    const std::string k(key);
    return Object(guarded([&](fz_context* ctx) {
        return pdf_keep_obj(ctx, pdf_dict_gets(ctx, o, k.c_str()));
    }),
        core_);
}

bool Object::contains(std::string_view key) const
{
    // Tests the pointer and not the type, so a key whose value refers to an object that does not
    // exist still counts as present.
    return get(key).obj_ != nullptr;
}

void Object::set(std::string_view key, const Object& value)
{
    ObjectGuard g(*this);
    ObjectGuard gv(value.core_ != core_ ? value.core_.get() : nullptr);
    const auto notDictionary = [] {
        return PdfError(Status::InvalidArgument, std::string("not a dictionary"));
    };
    if (!obj_)
        throw notDictionary();
    // The rare errors are sorted out here so that "not a dictionary" wins over an empty key or a
    // foreign value. In the usual case the type is tested only once, inside the MuPDF call below.
    if (key.empty() || (value.core_ && value.core_ != core_)) {
        if (!isDictionary())
            throw notDictionary();
        if (key.empty())
            throw PdfError(Status::InvalidArgument, std::string("empty dictionary key"));
    }
    pdf_obj* v = valueFor(*this, value, "dictionary set");
    pdf_obj* known = knownName(key);
    // Left empty for a known name, which needs no text and so no copy.
    const std::string k(known ? std::string_view() : key);
    pdf_obj* o = obj_;
    // Has to be read before the put, which may overwrite the very /Type or /Parent that marks the
    // dictionary as a page.
    const bool wasPage = watched(core_.get(), o, key);
    const bool dictionary = guarded(
        [&](fz_context* ctx) {
            if (!pdf_is_dict(ctx, o))
                return false;
            if (known)
                pdf_dict_put(ctx, o, known, v);
            else
                pdf_dict_puts(ctx, o, k.c_str(), v);
            return true;
        },
        Status::InvalidArgument);
    if (!dictionary)
        throw notDictionary();
    // Reached only after a successful put, since failures have thrown by now.
    noteKeyChange(core_.get(), o, key, wasPage);
}

void Object::remove(std::string_view key)
{
    ObjectGuard g(*this);
    if (!isDictionary())
        throw PdfError(Status::InvalidArgument, std::string("not a dictionary"));
    const std::string k(key);
    pdf_obj* o = obj_;
    const bool wasPage = watched(core_.get(), o, key);
    guarded([&](fz_context* ctx) { pdf_dict_dels(ctx, o, k.c_str()); });
    // Removing a key that was not there is no error and is still counted as a change.
    noteKeyChange(core_.get(), o, key, wasPage);
}

std::vector<std::string> Object::keys() const
{
    std::vector<std::string> out;
    if (!isDictionary())
        return out;
    ObjectGuard g(*this);
    fz_context* ctx = Context::ctx();
    // Resolved once up front; the calls below then work on the dictionary itself and load nothing.
    // The pointer is borrowed and good only under the guard.
    pdf_obj* d = guarded([&](fz_context* c) { return pdf_resolve_indirect_chain(c, obj_); });
    const int n = pdf_dict_len(ctx, d);
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.emplace_back(pdf_to_name(ctx, pdf_dict_get_key(ctx, d, i)));  // no throw: direct access
    return out;
}

Object Object::getPath(std::string_view path) const
{
    Object cur = *this;
    size_t pos = 0;
    // `pos` may equal the size after a trailing slash, where substr() still gives an empty key.
    // Empty keys are skipped, so "Root//Pages/" equals "Root/Pages" and an empty path returns this
    // object. The walk ends at the first null.
    while (pos <= path.size() && !cur.isNull()) {
        const size_t next = path.find('/', pos);
        const std::string_view key =
            path.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        if (!key.empty()) {
            // Digits are an index only if the current object is an array: "Kids/0" takes the first
            // element of /Kids, while on a dictionary "0" is looked up as a key.
            Object step =
                cur.isArray() && !key.empty() && std::all_of(key.begin(), key.end(), ::isdigit)
                ? cur.at(std::stoi(std::string(key)))
                : cur.get(key);
            cur = std::move(step);
        }
        if (next == std::string_view::npos)
            break;
        pos = next + 1;
    }
    return cur;
}

QByteArray Object::readRaw() const
{
    ObjectGuard g(*this);
    if (!isStream())
        throw PdfError(Status::InvalidArgument, std::string("not a stream"));
    // Declared after the guard and so destroyed before it, which means the buffer is dropped while
    // the lock is still held.
    Buffer b;
    pdf_obj* o = obj_;
    b.buf = guarded([&](fz_context* ctx) { return pdf_load_raw_stream(ctx, o); }, Status::Damaged);
    return b.bytes();
}

QByteArray Object::readDecoded() const
{
    ObjectGuard g(*this);
    if (!isStream())
        throw PdfError(Status::InvalidArgument, std::string("not a stream"));
    Buffer b;
    pdf_obj* o = obj_;
    b.buf = guarded([&](fz_context* ctx) { return pdf_load_stream(ctx, o); }, Status::Damaged);
    return b.bytes();
}

void Object::writeStream(const QByteArray& data, StreamEncoding encoding)
{
    ObjectGuard g(*this);
    if (!isStream())
        throw PdfError(Status::InvalidArgument, std::string("not a stream"));
    Buffer b;
    // The data is compressed before the dictionary is touched, so a failure here leaves the stream
    // as it was.
    b.buf = makeBuffer(data, encoding);
    fz_buffer* buf = b.buf;
    pdf_obj* o = obj_;
    const bool flate = encoding == StreamEncoding::Flate;
    guarded([&](fz_context* ctx) {
        pdf_obj* dict = pdf_resolve_indirect(ctx, o);
        pdf_dict_del(ctx, dict, PDF_NAME(DecodeParms));
        if (flate)
            pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
        else
            pdf_dict_del(ctx, dict, PDF_NAME(Filter));
        // As in newStream(), the 1 says the data already matches /Filter. The reference `o` is
        // passed rather than `dict`, because the data is stored under the object number.
        pdf_update_stream(ctx, g.doc(), o, buf, 1);
    });
}

void Object::writeRawStream(const QByteArray& raw)
{
    ObjectGuard g(*this);
    if (!isStream())
        throw PdfError(Status::InvalidArgument, std::string("not a stream"));
    Buffer b;
    // None means a plain copy. The bytes must already be encoded the way the existing /Filter and
    // /DecodeParms say, as those from readRaw() are.
    b.buf = makeBuffer(raw, StreamEncoding::None);
    fz_buffer* buf = b.buf;
    pdf_obj* o = obj_;
    guarded([&](fz_context* ctx) { pdf_update_stream(ctx, g.doc(), o, buf, 1); });
}

Document Object::document() const
{
    return detail::DocumentAccess::fromCore(core_);
}
bool Object::belongsToDocument() const
{
    return core_ != nullptr;
}
bool Object::isValid() const
{
    return !core_ || core_->isOpen();
}

bool Object::operator==(const Object& other) const
{
    // Covers two empty handles, shared constants and copies of one handle, and needs no open
    // document.
    if (obj_ == other.obj_)
        return true;
    if (!obj_ || !other.obj_ || core_ != other.core_)
        return false;
    ObjectGuard g(*this);
    fz_context* ctx = Context::ctx();
    // Two references to object 12 can be separate MuPDF objects, so their numbers decide. A
    // reference never equals the object it points to, and direct objects with the same content but
    // different pointers are not equal.
    return pdf_is_indirect(ctx, obj_) && pdf_is_indirect(ctx, other.obj_) &&
        pdf_to_num(ctx, obj_) == pdf_to_num(ctx, other.obj_);
}

IdentityKey identityKey(const Object& object)
{
    if (!detail::ObjectAccess::raw(object))
        return {0, 0};
    ObjectGuard g(object);
    // Read again after the guard, which may have replaced the pointer of a trailer handle.
    pdf_obj* obj = detail::ObjectAccess::raw(object);
    fz_context* ctx = Context::ctx();
    // Object numbers start at 1 and direct objects use 0 with their address, so the two kinds of
    // key cannot collide; {0, 0} is left for null. An address identifies a direct object only
    // while it lives, so hold a handle for as long as the key is in use.
    if (pdf_is_indirect(ctx, obj))
        return {pdf_to_num(ctx, obj), 0};
    return {0, reinterpret_cast<std::uintptr_t>(obj)};
}

Object trailer(const Document& document)
{
    auto core = detail::coreOf(document);
    detail::DocLock l(core);
    return ObjectAccess::trailerOf(pdf_trailer(Context::ctx(), l.doc()), core);
}

Object catalog(const Document& document)
{
    return trailer(document).get("Root");
}

pdf_obj* detail::formStreamOf(const Document& document, const Object& form)
{
    // The returned pointer is borrowed from `form` and valid only as long as that handle keeps it.
    if (ObjectAccess::core(form) != coreOf(document))
        throw PdfError(
            Status::InvalidArgument, std::string("the form belongs to another document"));
    pdf_obj* xobj = ObjectAccess::raw(form);
    const bool isStream = guarded([&](fz_context* c) { return pdf_is_stream(c, xobj) != 0; });
    if (!isStream)
        throw PdfError(Status::InvalidArgument, std::string("not a form XObject"));
    return xobj;
}

Object copyScalar(const Object& value)
{
    // The copies carry no core, so valueFor() lets them into any document.
    switch (value.resolvedType()) {
    case ObjectType::Boolean:
        return Object::boolean(value.toBool());
    case ObjectType::Integer:
        return Object::integer(value.toInt());
    case ObjectType::Real:
        return Object::real(value.toReal());
    case ObjectType::Name:
        return Object::name(value.toName());
    case ObjectType::String:
        return Object::string(value.toBytes());
    default:
        return {};
    }
}

Object objectByNumber(const Document& document, int number)
{
    auto core = detail::coreOf(document);
    detail::DocLock l(core);
    const int len = pdf_xref_len(Context::ctx(), l.doc());
    // With a table of size 10 the valid numbers are 1 to 9.
    if (number <= 0 || number >= len)
        return {};
    Object ref = Object::reference(document, number);
    // A free entry and an object that holds null look alike here, and both give the null handle.
    return ref.resolvedType() == ObjectType::Null ? Object() : ref;
}

int objectCount(const Document& document)
{
    detail::DocLock l(detail::coreOf(document));
    // Includes entry 0 and free entries, so this is one more than the highest number and not a
    // count of objects in use.
    return pdf_xref_len(Context::ctx(), l.doc());
}

}  // namespace qx::pdfcore

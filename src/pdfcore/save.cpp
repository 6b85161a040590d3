#include "pdfcore/save.h"

#include "platform/files/native_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include <qpdf/qpdf-c.h>

#include "pdfcore/document_internal.h"
#include "pdfcore/standard_security.h"
#include "platform/files/file_writer.h"

namespace qx::pdfcore {

using detail::DocLock;
using detail::guarded;
using detail::tryGuarded;

namespace {

struct Output {
    fz_buffer* buf = nullptr;
    fz_output* out = nullptr;
    ~Output()
    {
        fz_context* ctx = Context::ctx();
        if (out)
            fz_drop_output(ctx, out);
        if (buf)
            fz_drop_buffer(ctx, buf);
    }
};

int mupdfEncryption(Encryption e)
{
    switch (e) {
    case Encryption::Keep:
        return PDF_ENCRYPT_KEEP;
    case Encryption::None:
        return PDF_ENCRYPT_NONE;
    case Encryption::Rc4_40:
        return PDF_ENCRYPT_RC4_40;
    case Encryption::Rc4_128:
        return PDF_ENCRYPT_RC4_128;
    case Encryption::Aes128:
        return PDF_ENCRYPT_AES_128;
    case Encryption::Aes256:
        return PDF_ENCRYPT_AES_256;
    }
    return PDF_ENCRYPT_KEEP;
}

int revisionOf(Encryption e)
{
    switch (e) {
    case Encryption::Rc4_40:
        return 2;
    case Encryption::Rc4_128:
        return 3;
    case Encryption::Aes128:
        return 4;
    default:
        return 6;
    }
}

// The bytes new security of method `e` stores for a password; a password the method cannot
// hold is refused, never shortened.
QByteArray storedPassword(Encryption e, const QString& pw)
{
    const std::optional<QByteArray> bytes = detail::storedPasswordBytes(revisionOf(e), pw);
    if (!bytes)
        throw PdfError(Status::InvalidArgument,
            std::string("the password has characters that this encryption method cannot hold"));
    return *bytes;
}

// MuPDF takes the password as UTF-8 and stores it through PDFDocEncoding (revisions 2-4) or
// as it stands (revision 6).
void copyPassword(char (&dst)[128], Encryption e, const QString& pw)
{
    const QByteArray stored = storedPassword(e, pw);
    const QByteArray utf8 = revisionOf(e) >= 5 ? stored : pw.toUtf8();
    if (utf8.size() >= 128)
        throw PdfError(Status::InvalidArgument, std::string("password too long"));
    std::memcpy(dst, utf8.constData(), utf8.size());
    dst[utf8.size()] = 0;
}

// The bytes MuPDF read the document from.
QByteArray originalBytes(pdf_document* doc)
{
    if (!doc->file)
        throw PdfError(
            Status::InvalidArgument, std::string("the document has no original file to append to"));
    fz_stream* file = doc->file;
    Output o;
    o.buf = guarded(
        [&](fz_context* ctx) {
            fz_seek(ctx, file, 0, SEEK_SET);
            return fz_read_all(ctx, file, 1 << 16);
        },
        Status::FileError);
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(Context::ctx(), o.buf, &data);
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
}

// Tells the callback; a false answer aborts.
void step(const SaveOptions& options, int percent)
{
    if (options.progress && !options.progress(percent))
        throw PdfError(Status::Aborted, std::string("the save was cancelled"));
}

// One qpdf session, through qpdf's C interface.
class Qpdf {
public:
    Qpdf()
        : q_(qpdf_init())
    {
        if (!q_)
            throw PdfError(Status::Failed, std::string("qpdf could not be loaded"));
        qpdf_set_suppress_warnings(q_, QPDF_TRUE);
    }
    ~Qpdf() { qpdf_cleanup(&q_); }
    Qpdf(const Qpdf&) = delete;
    Qpdf& operator=(const Qpdf&) = delete;
    operator qpdf_data() const { return q_; }

    // Throws what qpdf reports when `code` holds an error.
    void check(QPDF_ERROR_CODE code, const char* what) const
    {
        if (!(code & QPDF_ERRORS))
            return;
        const qpdf_error e = qpdf_get_error(q_);
        throw PdfError(Status::Failed,
            std::string(what) + ": " + (e ? qpdf_get_error_full_text(q_, e) : "qpdf failed"));
    }
    // Reads `pdf`, which must outlive the session.
    void read(const QByteArray& pdf, const char* password, const char* what) const
    {
        check(qpdf_read_memory(q_, "document", pdf.constData(),
                  static_cast<unsigned long long>(pdf.size()), password),
            what);
    }
    QByteArray written() const
    {
        return QByteArray(reinterpret_cast<const char*>(qpdf_get_buffer(q_)),
            static_cast<qsizetype>(qpdf_get_buffer_length(q_)));
    }
    // Whether the file read holds security with an RC4 crypt filter (V 4).
    bool hasRc4CryptFilter() const
    {
        const qpdf_oh encrypt = qpdf_oh_get_key_if_dict(q_, qpdf_get_trailer(q_), "/Encrypt");
        int v = 0;
        if (!qpdf_oh_get_value_as_int(q_, qpdf_oh_get_key_if_dict(q_, encrypt, "/V"), &v) || v < 4)
            return false;
        const qpdf_oh filters = qpdf_oh_get_key_if_dict(q_, encrypt, "/CF");
        for (const char* use : {"/StmF", "/StrF", "/EFF"}) {
            const char* name = nullptr;
            size_t length = 0;
            if (!qpdf_oh_get_value_as_name(
                    q_, qpdf_oh_get_key_if_dict(q_, encrypt, use), &name, &length))
                continue;
            const qpdf_oh filter = qpdf_oh_get_key_if_dict(q_, filters, name);
            const char* method = nullptr;
            if (qpdf_oh_get_value_as_name(
                    q_, qpdf_oh_get_key_if_dict(q_, filter, "/CFM"), &method, &length) &&
                !std::strcmp(method, "/V2"))
                return true;
        }
        return false;
    }

private:
    qpdf_data q_;
};

// Forwards qpdf's percentages (mapped into 50-95) and remembers a stop.
struct QpdfProgress {
    const SaveOptions& options;
    bool aborted = false;

    static void report(int percent, void* data)
    {
        auto* self = static_cast<QpdfProgress*>(data);
        if (self->options.progress && !self->options.progress(50 + percent * 45 / 100)) {
            self->aborted = true;
            // qpdf's C interface catches it and returns an error.
            throw std::runtime_error("cancelled");
        }
    }
};

// Has `q` write the standard security `s` (revisions 4 and 6).
void setSecurity(const Qpdf& q, const PendingSecurity& s)
{
    const auto p = static_cast<uint32_t>(s.permissions);
    const QByteArray user = storedPassword(s.encryption, s.userPassword);
    const QByteArray owner =
        storedPassword(s.encryption, s.ownerPassword.isEmpty() ? s.userPassword : s.ownerPassword);
    const qpdf_r3_print_e print = (p & 0x804u) == 0x804u ? qpdf_r3p_full
        : (p & 0x4u)                                     ? qpdf_r3p_low
                                                         : qpdf_r3p_none;
    const QPDF_BOOL access = (p & 0x200u) != 0, extract = (p & 0x10u) != 0,
                    assemble = (p & 0x400u) != 0, annotate = (p & 0x20u) != 0,
                    fill = (p & 0x100u) != 0, modify = (p & 0x8u) != 0,
                    metadata = s.encryptMetadata;
    if (s.encryption == Encryption::Aes256)
        qpdf_set_r6_encryption_parameters2(q, user.constData(), owner.constData(), access, extract,
            assemble, annotate, fill, modify, print, metadata);
    else
        qpdf_set_r4_encryption_parameters_insecure(q, user.constData(), owner.constData(), access,
            extract, assemble, annotate, fill, modify, print, metadata,
            s.encryption != Encryption::Rc4_40 && s.encryption != Encryption::Rc4_128);
}

// Rewrites a PDF with object streams and a cross-reference stream, keeping its encryption, or
// writing `security` when given.
QByteArray withObjectStreams(const QByteArray& pdf, const QByteArray& password,
    const SaveOptions& options, const PendingSecurity* security)
{
    QpdfProgress progress {options};
    const char* what = "writing object streams failed";
    const Qpdf q;
    q.read(pdf, password.constData(), what);
    // qpdf copies crypt-filter security (V 4) as AES whatever its cipher: RC4 is not kept.
    if (!security && q.hasRc4CryptFilter())
        throw PdfError(Status::Failed, std::string("the RC4 crypt filters would become AES"));
    q.check(qpdf_init_write_memory(q), what);
    qpdf_set_object_stream_mode(q, qpdf_o_generate);
    qpdf_set_decode_level(q, qpdf_dl_none);
    if (security)
        setSecurity(q, *security);
    else
        qpdf_set_preserve_encryption(q, QPDF_TRUE);
    if (options.progress)
        qpdf_register_progress_reporter(q, &QpdfProgress::report, &progress);
    const QPDF_ERROR_CODE code = qpdf_write(q);
    if (progress.aborted) {
        qpdf_get_error(q);  // taken, so that qpdf does not print it
        throw PdfError(Status::Aborted, std::string("the save was cancelled"));
    }
    q.check(code, what);
    return q.written();
}

// Writes `pdf` (unencrypted) again encrypted by qpdf, for what MuPDF does not write: the
// metadata left unencrypted.
QByteArray encryptedByQpdf(const QByteArray& pdf, const PendingSecurity& s)
{
    const char* what = "encrypting failed";
    const Qpdf q;
    q.read(pdf, "", what);
    q.check(qpdf_init_write_memory(q), what);
    setSecurity(q, s);
    q.check(qpdf_write(q), what);
    return q.written();
}

// Puts new passwords over the file key of the document's revision 5-6 security: its Encrypt
// dictionary gets the entries of the new passwords, and the next write keeps the key.
void putPasswordsOverFileKey(pdf_document* doc, const PendingSecurity& s)
{
    fz_context* ctx = Context::ctx();
    const detail::StandardSecurity sec = detail::standardSecurityOf(ctx, doc);
    const int keyLen = pdf_crypt_length(ctx, doc->crypt) / 8;
    const QByteArray key(reinterpret_cast<const char*>(pdf_crypt_key(ctx, doc->crypt)), keyLen);
    pdf_obj* encrypt = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt));
    pdf_obj* oldUe = pdf_dict_get(ctx, encrypt, PDF_NAME(UE));
    const QByteArray ue(
        pdf_to_str_buf(ctx, oldUe), static_cast<qsizetype>(pdf_to_str_len(ctx, oldUe)));
    pdf_obj* oldOe = pdf_dict_get(ctx, encrypt, PDF_NAME(OE));
    const QByteArray oe(
        pdf_to_str_buf(ctx, oldOe), static_cast<qsizetype>(pdf_to_str_len(ctx, oldOe)));
    const QString owner = s.ownerPassword.isEmpty() ? s.userPassword : s.ownerPassword;
    const detail::RekeyedEntries e = detail::rekeyStandardR6(sec, key, s.userPassword,
        s.keepUserPassword, ue, owner, s.keepOwnerPassword, oe, s.permissions, s.encryptMetadata);
    const auto put = [&](pdf_obj* name, const QByteArray& value) {
        guarded([&](fz_context* c) {
            pdf_dict_put_string(
                c, encrypt, name, value.constData(), static_cast<size_t>(value.size()));
        });
    };
    put(PDF_NAME(U), e.u);
    put(PDF_NAME(UE), e.ue);
    put(PDF_NAME(O), e.o);
    put(PDF_NAME(OE), e.oe);
    put(PDF_NAME(Perms), e.perms);
    guarded([&](fz_context* c) {
        pdf_dict_put_int(c, encrypt, PDF_NAME(P), s.permissions);
        pdf_dict_put_bool(c, encrypt, PDF_NAME(EncryptMetadata), s.encryptMetadata);
    });
}

// The metadata stream `num` as a whole object of generation `gen` for a file MuPDF writes with
// the document's security: its dictionary with the strings encrypted, its data as it is in
// memory (in the clear). For use inside guarded().
fz_buffer* clearStreamObject(fz_context* ctx, pdf_document* doc, int num, int gen, int tight)
{
    fz_buffer* data = pdf_load_raw_stream_number(ctx, doc, num);
    fz_buffer* text = nullptr;
    fz_output* out = nullptr;
    pdf_obj* stored = nullptr;
    pdf_obj* dict = nullptr;
    fz_var(text);
    fz_var(out);
    fz_var(stored);
    fz_var(dict);
    fz_try(ctx)
    {
        unsigned char* bytes = nullptr;
        const size_t len = fz_buffer_storage(ctx, data, &bytes);
        stored = pdf_load_object(ctx, doc, num);
        dict = pdf_copy_dict(ctx, stored);
        pdf_dict_put_int(ctx, dict, PDF_NAME(Length), int64_t(len));
        text = fz_new_buffer(ctx, len + 256);
        out = fz_new_output_with_buffer(ctx, text);
        fz_write_printf(ctx, out, "%d %d obj\n", num, gen);
        pdf_print_encrypted_obj(ctx, out, dict, tight, 0, doc->crypt, num, gen);
        fz_write_string(ctx, out, "\nstream\n");
        fz_write_data(ctx, out, bytes, len);
        fz_write_string(ctx, out, "\nendstream\nendobj\n\n");
        fz_close_output(ctx, out);
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
        fz_drop_buffer(ctx, data);
        pdf_drop_obj(ctx, dict);
        pdf_drop_obj(ctx, stored);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, text);
        fz_rethrow(ctx);
    }
    return text;
}

void skipWhiteSpace(const QByteArray& b, qsizetype& at)
{
    while (at < b.size() &&
        (b.at(at) == ' ' || b.at(at) == '\n' || b.at(at) == '\r' || b.at(at) == '\t' ||
            b.at(at) == '\f' || b.at(at) == '\0'))
        ++at;
}

// The unsigned decimal number at `at` (moved past it); -1 when there is none.
qint64 numberAt(const QByteArray& b, qsizetype& at)
{
    qint64 value = -1;
    for (int digits = 0; at < b.size() && b.at(at) >= '0' && b.at(at) <= '9'; ++at, ++digits) {
        if (digits == 18)
            return -1;
        value = (value < 0 ? 0 : value * 10) + (b.at(at) - '0');
    }
    return value;
}

// The last cross-reference table of `pdf`, a file MuPDF wrote in full: its offset and that of
// "startxref", and each entry (object number, start of its "oooooooooo ggggg n" line) handed to
// `visit`. False when the table is not of the form the writer makes.
bool walkXrefTable(const QByteArray& pdf, qsizetype& startxref, qint64& xref,
    const std::function<void(qint64 number, qsizetype line)>& visit)
{
    startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return false;
    qsizetype at = startxref + 9;
    skipWhiteSpace(pdf, at);
    xref = numberAt(pdf, at);
    if (xref <= 0 || xref >= startxref || pdf.mid(xref, 4) != "xref")
        return false;
    at = xref + 4;
    for (skipWhiteSpace(pdf, at); pdf.mid(at, 7) != "trailer"; skipWhiteSpace(pdf, at)) {
        const qint64 first = numberAt(pdf, at);
        skipWhiteSpace(pdf, at);
        const qint64 count = numberAt(pdf, at);
        if (first < 0 || count < 0)
            return false;
        for (qint64 i = 0; i < count; ++i) {
            skipWhiteSpace(pdf, at);
            if (at + 18 > startxref || pdf.at(at + 10) != ' ' || pdf.at(at + 16) != ' ')
                return false;
            qsizetype offsetEnd = at;
            qsizetype genEnd = at + 11;
            if (numberAt(pdf, offsetEnd) < 0 || offsetEnd != at + 10 || numberAt(pdf, genEnd) < 0 ||
                genEnd != at + 16)
                return false;
            visit(first + i, at);
            at += 18;
        }
    }
    return true;
}

// `pdf`, a file MuPDF wrote in full (objects, one cross-reference table, the trailer), with
// object `num` replaced by what `write` makes for the generation the file gives it; the
// offsets after it move. Throws PdfError when the file is not of that form.
QByteArray rewriteObject(
    const QByteArray& pdf, int num, const std::function<QByteArray(int gen)>& write)
{
    const auto unlike = [] {
        return PdfError(
            Status::Failed, std::string("the written file is not one the writer makes"));
    };
    struct Entry {
        qsizetype at;  // where its offset is written
        qint64 offset;
    };
    std::vector<Entry> used;
    qint64 offset = -1;
    qsizetype startxref = -1;
    qint64 xref = -1;
    const bool table = walkXrefTable(pdf, startxref, xref, [&](qint64 number, qsizetype line) {
        if (pdf.at(line + 17) != 'n')
            return;
        qsizetype field = line;
        const qint64 entryOffset = numberAt(pdf, field);
        used.push_back({line, entryOffset});
        if (number == num)
            offset = entryOffset;
    });
    if (!table)
        throw unlike();
    if (offset <= 0 || offset >= xref)
        throw unlike();
    qsizetype at = offset;
    const qint64 number = numberAt(pdf, at);
    skipWhiteSpace(pdf, at);
    const qint64 gen = numberAt(pdf, at);
    skipWhiteSpace(pdf, at);
    if (number != num || gen < 0 || gen > 65535 || pdf.mid(at, 3) != "obj")
        throw unlike();
    qint64 end = xref;
    for (const Entry& e : used)
        if (e.offset > offset && e.offset < end)
            end = e.offset;
    const QByteArray object = write(int(gen));
    const qint64 delta = object.size() - (end - offset);
    QByteArray out;
    out.reserve(pdf.size() + delta + 32);
    out += pdf.left(offset);
    out += object;
    out += pdf.mid(end, startxref - end);
    for (const Entry& e : used) {
        if (e.offset <= offset)
            continue;
        const QByteArray moved = QByteArray::number(e.offset + delta).rightJustified(10, '0');
        if (moved.size() != 10)
            throw unlike();
        out.replace(e.at + delta, 10, moved);
    }
    out += "startxref\n" + QByteArray::number(xref + delta) + "\n%%EOF\n";
    return out;
}

// `pdf`, a file MuPDF wrote in full, with no free entry of its cross-reference table above
// generation 65535: the writer counts the generation of every free entry up once, the head of
// the free list (65535) too. Same-width digits, so no offset moves. Left as it is when the table
// is not of the form the writer makes.
void capFreeGenerations(QByteArray& pdf)
{
    std::vector<qsizetype> capped;
    qsizetype startxref = -1;
    qint64 xref = -1;
    const bool table = walkXrefTable(pdf, startxref, xref, [&](qint64, qsizetype line) {
        qsizetype field = line + 11;
        if (pdf.at(line + 17) == 'f' && numberAt(pdf, field) > 65535)
            capped.push_back(line + 11);
    });
    if (!table)
        return;
    for (qsizetype gen : capped)
        pdf.replace(gen, 5, "65535");
}

// MuPDF appends only to a file it can read back: the bytes the document reads from (the last
// save's output, or the file as first read) go to a temporary file, the update is appended
// there, and the whole file is the result.
QByteArray appendIncrementally(pdf_document* doc, const pdf_write_options& opts)
{
    const QByteArray original = originalBytes(doc);
    // The process's number in the name: what a crash leaves is removed at the next start.
    QTemporaryFile tmp(
        QDir::tempPath() + QStringLiteral("/qx-incremental-%1-XXXXXX.pdf").arg(::getpid()));
    if (!tmp.open() || tmp.write(original) != original.size() || !tmp.flush())
        throw PdfError(Status::FileError, std::string("cannot write a temporary file"));
    const QByteArray path = qx::platform::nativePath(tmp.fileName());
    guarded([&](fz_context* c) { pdf_save_document(c, doc, path.constData(), &opts); });
    QFile in(tmp.fileName());
    if (!in.open(QIODevice::ReadOnly))
        throw PdfError(Status::FileError, std::string("cannot read a temporary file"));
    return in.readAll();
}

// Reads every object before anything is written, so that the whole file comes from the objects
// the document shows. MuPDF's repair is held off meanwhile: a repair started by an object read
// now would build the document anew from a scan of the file, which can change its pages under
// the program. An object that cannot be read (an object-stream entry pointing at a stream that
// does not hold it, an offset that finds another object) is dropped, as a reader sees it: null.
void loadEveryObject(pdf_document* doc)
{
    struct HoldRepair {
        pdf_document* doc;
        int was;
        ~HoldRepair() { doc->repair_attempted = was; }
    } hold {doc, doc->repair_attempted};
    doc->repair_attempted = 1;
    const int n = guarded([&](fz_context* c) { return pdf_xref_len(c, doc); });
    for (int num = 1; num < n; ++num) {
        try {
            guarded([&](fz_context* c) {
                pdf_xref_entry* e = pdf_get_xref_entry(c, doc, num);
                if (e && (e->type == 'n' || e->type == 'o'))
                    pdf_cache_object(c, doc, num);
            });
        } catch (const PdfError& e) {
            if (e.code() == Status::OutOfMemory)
                throw;
            tryGuarded([&](fz_context* c) {
                if (pdf_xref_entry* x = pdf_get_xref_entry(c, doc, num)) {
                    x->type = 'f';
                    x->ofs = 0;
                    x->stm_ofs = 0;
                }
            });
        }
    }
}

// A name of no characters: MuPDF's compact writer joins it to a number or keyword that follows
// ("/ 1" comes out as "/1"), its pretty writer keeps them apart.
bool isEmptyName(fz_context* ctx, pdf_obj* obj)
{
    return pdf_is_name(ctx, obj) && !pdf_is_indirect(ctx, obj) && !*pdf_to_name(ctx, obj);
}

// Walks every object in memory and tells whether any name in them is empty. With
// `matchGenerations`, references whose generation is not the one their object is written with
// are made to match: MuPDF resolves them by number alone, stricter readers (qpdf) read null.
bool scanObjects(pdf_document* doc, bool matchGenerations)
{
    struct Item {
        pdf_obj* value = nullptr;
        bool emptyName = false;
        bool container = false;
        int fixedGen = -1;  // the generation the reference is given, -1 when it is right
    };
    std::vector<pdf_obj*> stack;
    std::unordered_set<pdf_obj*> seen;
    const int n = guarded([&](fz_context* c) { return pdf_xref_len(c, doc); });
    const auto containerOf = [](fz_context* c, pdf_obj* obj) -> pdf_obj* {
        return !pdf_is_indirect(c, obj) && (pdf_is_dict(c, obj) || pdf_is_array(c, obj)) ? obj
                                                                                         : nullptr;
    };
    for (int num = 1; num < n; ++num) {
        if (pdf_obj* obj = guarded([&](fz_context* c) {
                pdf_xref_entry* e = pdf_get_xref_entry(c, doc, num);
                return e ? containerOf(c, e->obj) : nullptr;
            }))
            stack.push_back(obj);
    }
    if (pdf_obj* trailer =
            guarded([&](fz_context* c) { return containerOf(c, pdf_trailer(c, doc)); }))
        stack.push_back(trailer);
    bool emptyName = false;
    while (!stack.empty()) {
        pdf_obj* container = stack.back();
        stack.pop_back();
        if (!seen.insert(container).second)
            continue;
        const bool dict = guarded([&](fz_context* c) { return pdf_is_dict(c, container) != 0; });
        const int len = guarded([&](fz_context* c) {
            return dict ? pdf_dict_len(c, container) : pdf_array_len(c, container);
        });
        for (int i = 0; i < len; ++i) {
            const Item item = guarded([&](fz_context* c) {
                Item it;
                it.value =
                    dict ? pdf_dict_get_val(c, container, i) : pdf_array_get(c, container, i);
                it.emptyName = (dict && isEmptyName(c, pdf_dict_get_key(c, container, i))) ||
                    isEmptyName(c, it.value);
                it.container = containerOf(c, it.value) != nullptr;
                if (matchGenerations && pdf_is_indirect(c, it.value)) {
                    const int num = pdf_to_num(c, it.value);
                    pdf_xref_entry* e =
                        num > 0 && num < n ? pdf_get_xref_entry(c, doc, num) : nullptr;
                    // Objects from object streams are written with generation 0.
                    const int gen = !e ? -1 : e->type == 'n' ? e->gen : e->type == 'o' ? 0 : -1;
                    if (gen >= 0 && gen != pdf_to_gen(c, it.value))
                        it.fixedGen = gen;
                }
                return it;
            });
            emptyName = emptyName || item.emptyName;
            if (item.container)
                stack.push_back(item.value);
            if (item.fixedGen >= 0)
                guarded([&](fz_context* c) {
                    pdf_obj* ref =
                        pdf_new_indirect(c, doc, pdf_to_num(c, item.value), item.fixedGen);
                    if (dict)
                        pdf_dict_put_drop(c, container, pdf_dict_get_key(c, container, i), ref);
                    else
                        pdf_array_put_drop(c, container, i, ref);
                });
        }
    }
    return emptyName;
}

// Throws when the document has no catalog: MuPDF would write a file whose /Root is missing.
void requireCatalog(pdf_document* doc)
{
    const bool has = guarded([&](fz_context* c) {
        return pdf_is_dict(c, pdf_dict_get(c, pdf_trailer(c, doc), PDF_NAME(Root))) != 0;
    });
    if (!has)
        throw PdfError(Status::Damaged,
            std::string("the document has lost its catalog to damage and cannot be saved"));
}

// A pdf_document owned here.
struct OwnedDocument {
    pdf_document* doc = nullptr;
    ~OwnedDocument()
    {
        if (doc)
            pdf_drop_document(Context::ctx(), doc);
    }
};

// A copy of `obj` (of another document) for `doc`; references keep their numbers.
pdf_obj* rebind(fz_context* ctx, pdf_document* doc, pdf_obj* obj, int depth = 0)
{
    if (depth > 32)
        fz_throw(ctx, FZ_ERROR_GENERIC, "trailer nested too deeply");
    if (pdf_is_indirect(ctx, obj))
        return pdf_new_indirect(ctx, doc, pdf_to_num(ctx, obj), pdf_to_gen(ctx, obj));
    const bool dict = pdf_is_dict(ctx, obj);
    if (!dict && !pdf_is_array(ctx, obj))
        return pdf_keep_obj(ctx, obj);
    const int n = dict ? pdf_dict_len(ctx, obj) : pdf_array_len(ctx, obj);
    pdf_obj* out = dict ? pdf_new_dict(ctx, doc, n) : pdf_new_array(ctx, doc, n);
    fz_try(ctx)
    {
        for (int i = 0; i < n; ++i) {
            if (dict)
                pdf_dict_put_drop(ctx, out, pdf_dict_get_key(ctx, obj, i),
                    rebind(ctx, doc, pdf_dict_get_val(ctx, obj, i), depth + 1));
            else
                pdf_array_push_drop(
                    ctx, out, rebind(ctx, doc, pdf_array_get(ctx, obj, i), depth + 1));
        }
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, out);
        fz_rethrow(ctx);
    }
    return out;
}

// The trailer of `fresh` for `doc`, without the entries of one cross-reference section.
pdf_obj* trailerFor(fz_context* ctx, pdf_document* doc, pdf_document* fresh)
{
    pdf_obj* out = rebind(ctx, doc, pdf_trailer(ctx, fresh));
    fz_try(ctx)
    {
        for (pdf_obj* key : {PDF_NAME(Prev), PDF_NAME(XRefStm), PDF_NAME(Type), PDF_NAME(W),
                 PDF_NAME(Index), PDF_NAME(Filter), PDF_NAME(DecodeParms), PDF_NAME(Length)})
            pdf_dict_del(ctx, out, key);
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, out);
        fz_rethrow(ctx);
    }
    return out;
}

// Whether the stream `num`, in memory as `ours`, is stored in `fresh` with the same filters and
// length, so that its data can be read from there.
bool sameStorage(fz_context* ctx, pdf_obj* ours, pdf_document* fresh, int num, int64_t* stmOfs)
{
    pdf_xref_entry* e = pdf_cache_object(ctx, fresh, num);
    pdf_obj* theirs = e->obj;
    if (!e->stm_ofs || !pdf_is_dict(ctx, theirs))
        return false;
    if (pdf_objcmp(ctx, pdf_dict_get(ctx, ours, PDF_NAME(Filter)),
            pdf_dict_get(ctx, theirs, PDF_NAME(Filter))) ||
        pdf_objcmp(ctx, pdf_dict_get(ctx, ours, PDF_NAME(DecodeParms)),
            pdf_dict_get(ctx, theirs, PDF_NAME(DecodeParms))) ||
        pdf_dict_get_int(ctx, ours, PDF_NAME(Length)) !=
            pdf_dict_get_int(ctx, theirs, PDF_NAME(Length)))
        return false;
    *stmOfs = e->stm_ofs;
    return true;
}

// Makes the open document read from `bytes`, a file MuPDF wrote from it (same object numbers):
// objects in memory stay where they are, so handles to them stay valid; everything else,
// the encryption included, comes from the new bytes. `password` unlocks them. Throws PdfError
// and leaves the document as it was when the bytes cannot be read or do not hold `pages`
// pages.
//
// `renumbered` bytes (qpdf's) hold the same objects under other numbers: then every object
// and stream stays in memory under its own number, and only the encryption (its dictionary
// and the /ID) comes from them.
void rebase(detail::DocCore& core, const QByteArray& bytes, const QString& password, int pages,
    bool renumbered = false)
{
    fz_context* ctx = Context::ctx();
    pdf_document* doc = core.doc;
    const QByteArray kept = bytes;  // the new file stream reads from this buffer
    const auto* data = reinterpret_cast<const unsigned char*>(kept.constData());
    const size_t len = static_cast<size_t>(kept.size());
    OwnedDocument fresh;
    fresh.doc = guarded(
        [&](fz_context* c) { return detail::openWithStream(c, fz_open_memory(c, data, len)); });
    pdf_document* other = fresh.doc;
    const bool usable = guarded([&](fz_context* c) { return !pdf_was_repaired(c, other); });
    const bool locked = guarded([&](fz_context* c) { return pdf_needs_password(c, other) != 0; });
    const detail::Unlocked unlocked =
        locked ? detail::unlockWithPassword(other, password) : detail::Unlocked {};
    if (!usable || (locked && unlocked.kind == PasswordKind::None))
        throw PdfError(Status::Damaged, std::string("the written file does not read back"));
    requireCatalog(other);
    const int written = detail::pageCountOf(other);
    if (written != pages)
        throw PdfError(Status::Damaged,
            QStringLiteral("the written file has %1 pages instead of %2").arg(written).arg(pages));

    const int ourLen = guarded([&](fz_context* c) { return pdf_xref_len(c, doc); });
    const int theirLen = guarded([&](fz_context* c) { return pdf_xref_len(c, other); });
    // Renumbered: the encryption dictionary goes after our objects.
    const int n = renumbered ? ourLen + 1 : std::max(ourLen, theirLen);

    // Streams in memory whose data is still read from the file: from the new file when it
    // stores them alike, else their raw data is kept in memory.
    std::vector<int64_t> stmOfs(std::size_t(n), 0);
    std::vector<fz_buffer*> raw(std::size_t(n), nullptr);
    struct Buffers {
        std::vector<fz_buffer*>& list;
        ~Buffers()
        {
            for (fz_buffer* b : list)
                if (b)
                    fz_drop_buffer(Context::ctx(), b);
        }
    } rawGuard {raw};
    for (int num = 1; num < ourLen; ++num) {
        pdf_xref_entry* de =
            guarded([&](fz_context* c) { return pdf_get_xref_entry(c, doc, num); });
        if (!de || !de->obj || de->stm_buf || !de->stm_ofs)
            continue;
        int64_t ofs = 0;
        pdf_obj* ours = de->obj;
        if (!renumbered && num < theirLen && tryGuarded([&](fz_context* c) {
                if (!sameStorage(c, ours, other, num, &ofs))
                    fz_throw(c, FZ_ERROR_GENERIC, "stored differently");
            })) {
            stmOfs[std::size_t(num)] = ofs;
            continue;
        }
        raw[std::size_t(num)] =
            guarded([&](fz_context* c) { return pdf_load_raw_stream_number(c, doc, num); });
    }

    pdf_obj* trailer = guarded([&](fz_context* c) {
        if (!renumbered)
            return trailerFor(c, doc, other);
        // Ours, with the other file's encryption entries; the dictionary is put at `ourLen`.
        pdf_obj* out = pdf_copy_dict(c, pdf_trailer(c, doc));
        fz_try(c)
        {
            pdf_obj* id = rebind(c, doc,
                pdf_resolve_indirect(c, pdf_dict_get(c, pdf_trailer(c, other), PDF_NAME(ID))));
            pdf_dict_put_drop(c, out, PDF_NAME(ID), id);
            pdf_dict_put_drop(c, out, PDF_NAME(Encrypt), pdf_new_indirect(c, doc, ourLen, 0));
            for (pdf_obj* key : {PDF_NAME(Prev), PDF_NAME(XRefStm), PDF_NAME(Size)})
                pdf_dict_del(c, out, key);
        }
        fz_catch(c)
        {
            pdf_drop_obj(c, out);
            fz_rethrow(c);
        }
        return out;
    });
    pdf_obj* encryptCopy = nullptr;
    if (renumbered && !tryGuarded([&](fz_context* c) {
            encryptCopy = rebind(c, doc,
                pdf_resolve_indirect(c, pdf_dict_get(c, pdf_trailer(c, other), PDF_NAME(Encrypt))));
        })) {
        pdf_drop_obj(ctx, trailer);
        throw PdfError(Status::OutOfMemory, std::string("out of memory"));
    }
    pdf_xref_entry* table = nullptr;
    if (!tryGuarded([&](fz_context* c) {
            table =
                static_cast<pdf_xref_entry*>(fz_calloc(c, std::size_t(n), sizeof(pdf_xref_entry)));
        })) {
        pdf_drop_obj(ctx, trailer);
        pdf_drop_obj(ctx, encryptCopy);
        throw PdfError(Status::OutOfMemory, std::string("out of memory"));
    }
    for (int num = 0; num < n; ++num) {
        pdf_xref_entry& t = table[num];
        pdf_xref_entry* fe =
            num < theirLen && !renumbered ? pdf_get_xref_entry(ctx, other, num) : nullptr;
        if (fe) {
            t.type = fe->type;
            t.gen = fe->gen;
            t.num = fe->num;
            t.ofs = fe->ofs;
            t.stm_ofs = fe->stm_ofs;
        } else {
            t.type = 'f';
            t.num = num;
        }
    }
    // From here on nothing can fail but the table swap, which puts everything back.
    struct Moved {
        pdf_xref_entry* from;
        int num;
    };
    std::vector<Moved> moved;
    moved.reserve(std::size_t(ourLen));
    for (int num = 1; num < ourLen; ++num) {
        pdf_xref_entry* de = pdf_get_xref_entry(ctx, doc, num);
        if (!de || !de->obj)
            continue;
        pdf_xref_entry& t = table[num];
        t.obj = de->obj;
        t.stm_buf = de->stm_buf;
        if (!t.stm_buf && de->stm_ofs) {
            t.stm_ofs = stmOfs[std::size_t(num)];
            t.stm_buf = std::exchange(raw[std::size_t(num)], nullptr);
        }
        if (t.type != 'n' && t.type != 'o')
            t.type = 'n';
        if (renumbered) {
            t.type = 'n';
            t.gen = de->gen;
            t.num = num;
        }
        de->obj = nullptr;
        de->stm_buf = nullptr;
        moved.push_back({de, num});
    }
    if (renumbered) {
        table[ourLen].type = 'n';
        table[ourLen].num = ourLen;
        table[ourLen].obj = std::exchange(encryptCopy, nullptr);
    }
    core.pageTree.forget(ctx);
    core.pageTreeChecked = false;  // the objects are read again from the file written
    ++core.nameChanges;
    core.forgetNamedDestinations(ctx);
    if (!tryGuarded([&](fz_context* c) { pdf_replace_xref(c, doc, table, n); })) {
        for (const Moved& m : moved) {
            pdf_xref_entry& t = table[m.num];
            m.from->obj = t.obj;
            m.from->stm_buf = t.stm_buf;  // raw data read here matches the old file too
        }
        if (renumbered)
            pdf_drop_obj(ctx, table[ourLen].obj);
        fz_free(ctx, table);
        pdf_drop_obj(ctx, trailer);
        throw PdfError(Status::OutOfMemory, std::string("out of memory"));
    }
    std::swap(doc->file, other->file);
    std::swap(doc->crypt, other->crypt);
    doc->startxref = other->startxref;
    doc->file_size = other->file_size;
    doc->file_length = other->file_length;
    doc->version = other->version;
    doc->has_xref_streams = other->has_xref_streams;
    doc->has_old_style_xrefs = other->has_old_style_xrefs;
    doc->has_linearization_object = other->has_linearization_object;
    doc->file_reading_linearly = 0;
    doc->repair_attempted = 0;
    pdf_drop_obj(ctx, doc->xref_sections[0].trailer);
    doc->xref_sections[0].trailer = trailer;

    // The old file stream may read from the old memory buffer: drop it before that.
    pdf_drop_document(ctx, other);
    fresh.doc = nullptr;
    core.memory = kept;
    core.appendable = true;
    core.locked = false;
    if (doc->crypt) {
        core.password = password;
        core.passwordBytes = locked
            ? unlocked.bytes
            : detail::matchStandardPassword(detail::standardSecurityOf(ctx, doc), password).bytes;
    } else {
        core.password.reset();
        core.auth = PasswordKind::Owner;
    }
    tryGuarded([&](fz_context* c) { detail::holdClearMetadata(c, doc); });
}

// The trailer's /ID as two strings: an ID of one or three elements (or none) made the
// encryption key differ from what a reader derives.
void normaliseId(pdf_document* doc)
{
    guarded([&](fz_context* ctx) {
        pdf_obj* trailer = pdf_trailer(ctx, doc);
        pdf_obj* id = pdf_dict_get(ctx, trailer, PDF_NAME(ID));
        const int n = pdf_array_len(ctx, id);
        if (n == 2 && pdf_is_string(ctx, pdf_array_get(ctx, id, 0)) &&
            pdf_is_string(ctx, pdf_array_get(ctx, id, 1)))
            return;
        unsigned char fresh[16];
        fz_memrnd(ctx, fresh, sizeof fresh);
        pdf_obj* first = pdf_array_get(ctx, id, 0);
        pdf_obj* second = pdf_array_get(ctx, id, 1);
        pdf_obj* out = pdf_new_array(ctx, doc, 2);
        fz_try(ctx)
        {
            if (pdf_is_string(ctx, first))
                pdf_array_push(ctx, out, first);
            else
                pdf_array_push_string(ctx, out, reinterpret_cast<const char*>(fresh), sizeof fresh);
            pdf_array_push(
                ctx, out, pdf_is_string(ctx, second) ? second : pdf_array_get(ctx, out, 0));
            pdf_dict_put(ctx, trailer, PDF_NAME(ID), out);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, out);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
}

}  // namespace

namespace {

// What the object-stream pass needs of the MuPDF part of a save.
struct Written {
    QByteArray qpdfPassword;                  // keeps or applies the encryption
    QString password;                         // unlocks the written file
    int pages = 0;                            // the pages the document had when the save began
    bool objectStreams = false;               // the object-stream pass follows
    std::optional<PendingSecurity> security;  // what that pass writes instead of keeping
};

// The MuPDF part of a save, with the document locked; the document then reads from what MuPDF
// wrote, which is checked to read back with every page first.
QByteArray serialise(
    const Document& document, const SaveOptions& options, Written* written, SaveReport* report)
{
    DocLock l(detail::coreOf(document));
    pdf_document* doc = l.doc();
    fz_context* ctx = Context::ctx();
    if (document.needsPassword())
        throw PdfError(Status::NeedsPassword, std::string("the document is locked"));
    written->pages = detail::pageCountOf(doc);
    tryGuarded([&](fz_context* c) { detail::holdClearMetadata(c, doc); });
    detail::cutFontSubsets(l.core());
    // Security set for the next save applies when this save keeps the encryption.
    const std::optional<PendingSecurity> pending =
        options.encryption == Encryption::Keep ? l.core().pendingSecurity : std::nullopt;
    // Certificate security cannot be written again: such a document is saved only once its
    // security has been removed or replaced.
    if (l.core().publicKey && options.encryption == Encryption::Keep && !pending)
        throw PdfError(Status::UnsupportedSecurity,
            std::string("certificate security cannot be written; remove it first"));
    SaveOptions effective = options;
    bool qpdfEncrypts = false;  // MuPDF cannot leave the metadata unencrypted
    bool rekeys = false;
    if (pending) {
        if (pending->keepFileKey && doc->crypt && pdf_crypt_revision(ctx, doc->crypt) >= 5) {
            rekeys = true;
        } else {
            effective.encryption = pending->encryption;
            effective.userPassword = pending->userPassword;
            effective.ownerPassword = pending->ownerPassword;
            effective.permissions = static_cast<uint32_t>(pending->permissions);
            if (pending->encryption != Encryption::None && !pending->encryptMetadata) {
                qpdfEncrypts = true;
                effective.encryption = Encryption::None;
            }
        }
    }
    bool incremental = options.incremental && !pending;
    if (options.incremental && pending && report)
        report->wroteInFull = true;
    if (incremental) {
        if (options.encryption != Encryption::Keep)
            throw PdfError(Status::InvalidArgument,
                std::string("an incremental save cannot change the encryption"));
        if (options.objectStreams || options.garbageCollect)
            throw PdfError(Status::InvalidArgument,
                std::string("object streams and garbage collection need a full save"));
        if (!doc->file)
            throw PdfError(Status::InvalidArgument,
                std::string("the document has no original file to append to"));
        if (!l.core().appendable || pdf_was_repaired(ctx, doc) ||
            !pdf_can_be_saved_incrementally(ctx, doc)) {
            incremental = false;
            if (report)
                report->wroteInFull = true;
        }
    }
    const bool encrypting =
        effective.encryption != Encryption::Keep && effective.encryption != Encryption::None;
    const bool keepsEncryption = effective.encryption == Encryption::Keep && doc->crypt != nullptr;
    // The written security leaves the metadata stream in the clear, which MuPDF's writer
    // encrypts all the same: it is written again after, and never appended.
    const bool clearMetadata = keepsEncryption &&
        (rekeys ? !pending->encryptMetadata && pdf_crypt_version(ctx, doc->crypt) >= 4
                : detail::metadataInTheClear(ctx, doc->crypt));
    if (incremental && clearMetadata && guarded([&](fz_context* c) {
            const int num = detail::metadataStreamNumber(c, doc);
            return num > 0 && pdf_xref_is_incremental(c, doc, num) != 0;
        })) {
        incremental = false;
        if (report)
            report->wroteInFull = true;
    }

    pdf_write_options opts = pdf_default_write_options;
    opts.do_incremental = incremental ? 1 : 0;
    opts.do_compress = options.compress ? 1 : 0;
    opts.do_compress_images = options.compress ? 1 : 0;
    opts.do_compress_fonts = options.compress ? 1 : 0;
    opts.do_garbage = options.garbageCollect ? 2 : 0;
    opts.do_encrypt = mupdfEncryption(effective.encryption);
    QString password;  // what unlocks the written file
    if (encrypting) {
        copyPassword(opts.upwd_utf8, effective.encryption, effective.userPassword);
        copyPassword(opts.opwd_utf8, effective.encryption,
            effective.ownerPassword.isEmpty() ? effective.userPassword : effective.ownerPassword);
        // Bits 1-2 clear, 7-8 and 13-32 set (ISO 32000 table 22).
        opts.permissions = static_cast<int>((effective.permissions & ~3u) | 0xFFFFF0C0u);
        password =
            effective.ownerPassword.isEmpty() ? effective.userPassword : effective.ownerPassword;
    } else if (rekeys && pending->keepUserPassword &&
        (pending->keepOwnerPassword || pending->ownerPassword.isEmpty())) {
        password = l.core().password.value_or(QString());
    } else if (rekeys || qpdfEncrypts) {
        password =
            pending->ownerPassword.isEmpty() ? pending->userPassword : pending->ownerPassword;
    } else if (keepsEncryption && l.core().password) {
        password = *l.core().password;
    }
    if (keepsEncryption && !rekeys && options.objectStreams && !l.core().password)
        throw PdfError(
            Status::InvalidArgument, std::string("the password of the document is not known"));
    // qpdf takes password bytes as they stand.
    if (rekeys && password == l.core().password.value_or(QString()) &&
        !l.core().passwordBytes.isEmpty())
        written->qpdfPassword = l.core().passwordBytes;
    else if (rekeys)
        written->qpdfPassword = detail::saslPrep(password);
    else if (qpdfEncrypts)
        written->qpdfPassword = storedPassword(pending->encryption, password);
    else if (keepsEncryption && l.core().password)
        written->qpdfPassword = l.core().passwordBytes;
    else if (encrypting)
        written->qpdfPassword = storedPassword(effective.encryption, password);
    if (rekeys)
        putPasswordsOverFileKey(doc, *pending);
    written->password = password;
    if (!incremental) {
        if (encrypting || keepsEncryption)
            normaliseId(doc);
        loadEveryObject(doc);
    }
    requireCatalog(doc);
    // An append writes only objects that were changed, and those are in memory.
    opts.do_pretty = scanObjects(doc, !incremental) ? 1 : 0;

    // A save that encrypts keeps the object streams of the file it reads from, as it would be
    // several times larger without them (MuPDF's writer resets what this reads).
    const bool packs = !incremental &&
        (options.objectStreams || ((encrypting || qpdfEncrypts) && doc->has_xref_streams));
    QByteArray bytes;
    if (incremental) {
        bytes = appendIncrementally(doc, opts);
    } else {
        Output o;
        o.buf = guarded([](fz_context* c) { return fz_new_buffer(c, 64 * 1024); });
        fz_buffer* buf = o.buf;
        o.out = guarded([&](fz_context* c) { return fz_new_output_with_buffer(c, buf); });
        fz_output* out = o.out;
        guarded([&](fz_context* c) {
            pdf_write_document(c, doc, out, &opts);
            fz_close_output(c, out);
        });
        unsigned char* data = nullptr;
        const size_t len = fz_buffer_storage(ctx, buf, &data);
        bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
        capFreeGenerations(bytes);
        // Numbers as written: a garbage collection renumbers the document too.
        const int metadata = !clearMetadata
            ? 0
            : guarded([&](fz_context* c) { return detail::metadataStreamNumber(c, doc); });
        if (metadata > 0)
            bytes = rewriteObject(bytes, metadata, [&](int gen) {
                Output object;
                object.buf = guarded([&](fz_context* c) {
                    return clearStreamObject(c, doc, metadata, gen, opts.do_pretty ? 0 : 1);
                });
                unsigned char* text = nullptr;
                const size_t n = fz_buffer_storage(ctx, object.buf, &text);
                return QByteArray(reinterpret_cast<const char*>(text), static_cast<qsizetype>(n));
            });
    }
    if (qpdfEncrypts) {
        bytes = encryptedByQpdf(bytes, *pending);
        // qpdf would copy crypt-filter RC4 as AES: the pass writes the security again.
        written->security = pending;
    }
    written->objectStreams = packs;
    // A file that does not read back with every page is not handed out; the document keeps
    // reading from where it did.
    try {
        rebase(l.core(), bytes, password, written->pages, qpdfEncrypts);
        l.core().pendingSecurity.reset();
        l.core().publicKey.reset();
    } catch (const PdfError& e) {
        if (e.code() == Status::OutOfMemory)
            throw;
        throw PdfError(
            Status::Damaged, QStringLiteral("the document cannot be saved: %1").arg(e.message()));
    }
    // qpdf renumbers the objects it writes: an append to its file would not match it.
    l.core().appendable = !packs && !qpdfEncrypts;
    return bytes;
}

// Whether `bytes` open unrepaired, with `password`, and hold `pages` pages.
bool readsBack(const QByteArray& bytes, const QString& password, int pages)
{
    OpenResult r = Document::openMemory(bytes, password);
    if (!r.ok())
        return false;
    try {
        const bool sound = !r.document.wasRepaired() && r.document.pageCount() == pages;
        r.document.close();
        return sound;
    } catch (const PdfError& e) {
        if (e.code() == Status::OutOfMemory)
            throw;
        return false;
    }
}

}  // namespace

namespace {

// Writes `bytes` through the one file writer: a new file beside `path` renamed over it (flushed
// to disk when the options ask); a cancel at the last step leaves `path` as it was.
void writeWhole(const QByteArray& bytes, const QString& path, const SaveOptions& options)
{
    bool cancelled = false;
    qx::platform::FileWriteOptions writeOptions;
    writeOptions.flush = options.flush;
    QString error;
    const bool ok = qx::platform::writeFileWhole(
        path,
        [&](int fd, QString*) {
            if (!qx::platform::writeAllTo(fd, bytes.constData(), bytes.size()))
                return false;
            cancelled = options.progress && !options.progress(99);
            return !cancelled;
        },
        writeOptions, &error);
    if (cancelled)
        throw PdfError(Status::Aborted, std::string("the save was cancelled"));
    if (!ok)
        throw PdfError(Status::FileError,
            QStringLiteral("cannot write %1: %2").arg(path, qx::platform::systemErrorText(errno)));
}

}  // namespace

QByteArray saveToMemory(const Document& document, const SaveOptions& options, SaveReport* report)
{
    step(options, 0);
    Written written;
    if (report)
        *report = SaveReport {};
    QByteArray result = serialise(document, options, &written, report);
    step(options, 50);
    if (!written.objectStreams)
        return result;
    // qpdf reads strictly: where it loses what MuPDF's own file keeps, that file is the result
    // (without object streams), and the document, which reads from it, can append to it again.
    try {
        QByteArray packed = withObjectStreams(
            result, written.qpdfPassword, options, written.security ? &*written.security : nullptr);
        if (readsBack(packed, written.password, written.pages))
            return packed;
    } catch (const PdfError& e) {
        if (e.code() == Status::Aborted || e.code() == Status::OutOfMemory)
            throw;
    }
    {
        DocLock l(detail::coreOf(document));
        l.core().appendable = true;
    }
    return result;
}

void saveToFile(
    const Document& document, const QString& path, const SaveOptions& options, SaveReport* report)
{
    const QByteArray bytes = saveToMemory(document, options, report);
    writeWhole(bytes, path, options);
}

bool canAppendIncrementally(const Document& document)
{
    DocLock l(detail::coreOf(document));
    fz_context* ctx = Context::ctx();
    return l.doc()->file && l.core().appendable && !pdf_was_repaired(ctx, l.doc()) &&
        pdf_can_be_saved_incrementally(ctx, l.doc());
}

}  // namespace qx::pdfcore

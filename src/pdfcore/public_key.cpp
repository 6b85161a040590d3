// The public-key security handler: MuPDF knows only the standard one, so the document is opened
// with its trailer's /Encrypt hidden, the file key is derived from the recipient entry a key of
// the user opens, and every string and stream is decrypted in place before anything reads it.
#include <QCryptographicHash>
#include <QList>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "pdfcore/document_internal.h"

namespace qx::pdfcore {

using detail::guarded;
using detail::tryGuarded;

namespace {

// "/Encrypt" in trailers becomes this name of the same length, so no offset moves.
constexpr char kHiddenKey[] = "QxPKEncr";

// A function-local static is built on first use, so setEnvelopeOpener() works even when called
// during static initialisation. This mutex guards opener().
std::mutex& openerMutex()
{
    static std::mutex m;
    return m;
}

// The process-wide callback that turns one recipient entry into its decrypted content. Read or
// assign it only with openerMutex() held.
EnvelopeOpener& opener()
{
    static EnvelopeOpener o;
    return o;
}

bool isDelimiter(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0' || c == '/' ||
        c == '<' || c == '[' || c == '(' || c == '%';
}

// Every "/Encrypt" key (not "/EncryptMetadata") renamed; the number of keys renamed.
int hideEncryptKeys(QByteArray& bytes)
{
    static const QByteArray key = QByteArrayLiteral("/Encrypt");
    int count = 0;
    for (qsizetype at = bytes.indexOf(key); at >= 0; at = bytes.indexOf(key, at + key.size())) {
        const qsizetype end = at + key.size();
        if (end < bytes.size() && !isDelimiter(bytes[end]))
            continue;
        bytes.replace(at + 1, key.size() - 1, kHiddenKey);
        ++count;
    }
    return count;
}

// An absent or non-name entry gives an empty array, which callers treat as "not given".
QByteArray nameOf(fz_context* ctx, pdf_obj* obj)
{
    return pdf_is_name(ctx, obj) ? QByteArray(pdf_to_name(ctx, obj)) : QByteArray();
}

// The length is passed explicitly because encrypted strings may contain zero bytes.
QByteArray bytesOf(fz_context* ctx, pdf_obj* s)
{
    return QByteArray(pdf_to_str_buf(ctx, s), static_cast<qsizetype>(pdf_to_str_len(ctx, s)));
}

// How one class of data (strings, streams or embedded files) is encrypted.
struct Filter {
    Cipher cipher = Cipher::None;  // None: stored as is
    // Set only together with Cipher::Aes; makes objectKey() use the file key unchanged.
    bool aes256 = false;
};

// What decryptObjects() needs to know. The filters and flags are read from the encryption
// dictionary first; `key` is filled in last, as its derivation depends on `encryptMetadata`.
struct Handler {
    QByteArray key;
    Filter strings, streams, files;
    bool encryptMetadata = true;
    // Object number of the encryption dictionary, whose own strings are not encrypted and must be
    // skipped. 0 means no acceptable dictionary was found.
    int encryptNum = 0;
};

// `fallback` applies only when no name is given. "Identity", a name absent from `cf` and an
// unrecognised method all give Cipher::None, so such data is left as stored.
Filter filterNamed(fz_context* ctx, pdf_obj* cf, const QByteArray& name, const Filter& fallback)
{
    if (name.isEmpty())
        return fallback;
    if (name == "Identity")
        return {};
    pdf_obj* f = pdf_dict_gets(ctx, cf, name.constData());
    const QByteArray cfm = nameOf(ctx, pdf_dict_get(ctx, f, PDF_NAME(CFM)));
    if (cfm == "V2")
        return {Cipher::Rc4, false};
    if (cfm == "AESV2")
        return {Cipher::Aes, false};
    if (cfm == "AESV3")
        return {Cipher::Aes, true};
    return {};
}

// Crypt filter /Length is given in bits by some writers and in bytes by others.
int keyBytesOf(int length, int fallback)
{
    if (length <= 0)
        return fallback;
    // No key is longer than 32 bytes, so a larger number must be bits: 128 gives 16 and 40 gives
    // 5, while 16 stays 16.
    return length > 32 ? length / 8 : length;
}

// Derives the key for one object from the file key, so equal data in two objects is encrypted
// differently. `num` and `gen` must be those of the object stored in the file, not of a nested
// value.
QByteArray objectKey(const Handler& h, const Filter& f, int num, int gen)
{
    if (f.aes256)
        return h.key;
    QByteArray in = h.key;
    // Low byte first, three bytes of number and two of generation: object 300, generation 0,
    // appends 2C 01 00 00 00.
    in.append(char(num & 0xff)).append(char((num >> 8) & 0xff)).append(char((num >> 16) & 0xff));
    in.append(char(gen & 0xff)).append(char((gen >> 8) & 0xff));
    if (f.cipher == Cipher::Aes)
        in.append("sAlT", 4);
    const QByteArray digest = QCryptographicHash::hash(in, QCryptographicHash::Md5);
    // Five bytes longer than the file key, up to the 16 an MD5 digest has: a 5-byte file key gives
    // 10, a 16-byte one gives 16.
    return digest.left(std::min<qsizetype>(h.key.size() + 5, 16));
}

// Returns the plain bytes, or the input itself where the filter is None. AES data of an impossible
// length, or a key size AES does not accept, gives an empty result rather than an error.
QByteArray decrypt(
    fz_context* ctx, const Handler& h, const Filter& f, int num, int gen, const QByteArray& data)
{
    (void)ctx;
    if (f.cipher == Cipher::None || data.isEmpty())
        return data;
    const QByteArray key = objectKey(h, f, num, gen);
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    if (f.cipher == Cipher::Rc4) {
        QByteArray out(data.size(), '\0');
        fz_arc4 rc4;
        fz_arc4_init(&rc4, k, static_cast<size_t>(key.size()));
        // RC4 is its own inverse, so the encrypting call also decrypts, and the length does not
        // change.
        fz_arc4_encrypt(&rc4, reinterpret_cast<unsigned char*>(out.data()),
            reinterpret_cast<const unsigned char*>(data.constData()),
            static_cast<size_t>(data.size()));
        return out;
    }
    // AES-CBC: the first block is the initialisation vector, the last ends in its padding.
    if (data.size() < 32 || data.size() % 16 != 0)
        return {};
    fz_aes aes;
    // The size is in bits. A short file key with AES ends here: 5 bytes become a 10-byte object
    // key, 80 bits, which is no AES key size.
    if (fz_aes_setkey_dec(&aes, k, key.size() * 8) != 0)
        return {};
    unsigned char iv[16];
    // A writable copy, because the CBC call updates the vector as it goes.
    std::memcpy(iv, data.constData(), 16);
    QByteArray out(data.size() - 16, '\0');
    fz_aes_crypt_cbc(&aes, FZ_AES_DECRYPT, static_cast<size_t>(out.size()), iv,
        reinterpret_cast<const unsigned char*>(data.constData()) + 16,
        reinterpret_cast<unsigned char*>(out.data()));
    // The last byte tells how many to remove: 48 bytes in leave 32 after the vector, and a final 5
    // cuts them to 27. A value outside 1 to 16 is not padding, and the block is kept whole.
    const int pad = static_cast<unsigned char>(out.back());
    if (pad >= 1 && pad <= 16)
        out.chop(pad);
    return out;
}

// Decrypts the strings of a direct object tree in place. Signature values stay as written.
void decryptStrings(fz_context* ctx, const Handler& h, pdf_obj* obj, int num, int gen, int depth)
{
    // References are not followed: their target is decrypted in its own turn under its own number,
    // and reaching it from here as well would decrypt it twice with the wrong key. The depth limit
    // bounds the recursion on deeply nested input.
    if (depth > 100 || pdf_is_indirect(ctx, obj))
        return;
    if (pdf_is_dict(ctx, obj)) {
        // /Type is optional in a signature dictionary, so a /ByteRange array identifies one too.
        const bool signature =
            pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Sig)) ||
            pdf_is_array(ctx, pdf_dict_get(ctx, obj, PDF_NAME(ByteRange)));
        const int n = pdf_dict_len(ctx, obj);
        for (int i = 0; i < n; ++i) {
            pdf_obj* key = pdf_dict_get_key(ctx, obj, i);
            pdf_obj* value = pdf_dict_get_val(ctx, obj, i);
            if (pdf_is_string(ctx, value)) {
                if (signature && pdf_name_eq(ctx, key, PDF_NAME(Contents)))
                    continue;
                const QByteArray plain = decrypt(ctx, h, h.strings, num, gen, bytesOf(ctx, value));
                // The key already exists, so only its value is replaced and the count `n` stays
                // right. The call takes over the new string's reference.
                pdf_dict_put_drop(ctx, obj, key,
                    pdf_new_string(ctx, plain.constData(), static_cast<size_t>(plain.size())));
            } else {
                decryptStrings(ctx, h, value, num, gen, depth + 1);
            }
        }
    } else if (pdf_is_array(ctx, obj)) {
        const int n = pdf_array_len(ctx, obj);
        for (int i = 0; i < n; ++i) {
            pdf_obj* value = pdf_array_get(ctx, obj, i);
            if (pdf_is_string(ctx, value)) {
                const QByteArray plain = decrypt(ctx, h, h.strings, num, gen, bytesOf(ctx, value));
                pdf_array_put_drop(ctx, obj, i,
                    pdf_new_string(ctx, plain.constData(), static_cast<size_t>(plain.size())));
            } else {
                decryptStrings(ctx, h, value, num, gen, depth + 1);
            }
        }
    }
}

// Turns a load error into null, so that one broken object is passed over and the rest still get
// decrypted. The caller drops the returned reference; the object is the one the document caches,
// which is why changing it in place is enough.
pdf_obj* loadObject(fz_context* ctx, pdf_document* doc, int num)
{
    pdf_obj* obj = nullptr;
    fz_try(ctx)
    {
        obj = pdf_load_object(ctx, doc, num);
    }
    fz_catch(ctx)
    {
        return nullptr;
    }
    return obj;
}

// Every object stored in the file itself (objects inside object streams are not encrypted on
// their own); object streams first, so that nothing reads them encrypted.
void decryptObjects(fz_context* ctx, pdf_document* doc, const Handler& h)
{
    const int count = pdf_xref_len(ctx, doc);
    for (int pass = 0; pass < 2; ++pass) {
        // Object 0 heads the free list and holds no data.
        for (int num = 1; num < count; ++num) {
            if (num == h.encryptNum)
                continue;
            pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, doc, num);
            // 'n' marks an object stored at its own file offset; free entries and those inside
            // object streams are passed over.
            if (!entry || entry->type != 'n')
                continue;
            pdf_obj* obj = loadObject(ctx, doc, num);
            if (!obj)
                continue;
            const bool objStm =
                pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(ObjStm));
            // The first pass takes object streams only, the second everything else, so each object
            // is decrypted once. A second decryption would garble it.
            if ((pass == 0) != objStm) {
                pdf_drop_obj(ctx, obj);
                continue;
            }
            const int gen = entry->gen;
            fz_try(ctx)
            {
                if (pdf_obj_num_is_stream(ctx, doc, num)) {
                    pdf_obj* type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
                    const bool xrefStream = pdf_name_eq(ctx, type, PDF_NAME(XRef));
                    const bool metadata = pdf_name_eq(ctx, type, PDF_NAME(Metadata));
                    const Filter& f =
                        pdf_name_eq(ctx, type, PDF_NAME(EmbeddedFile)) ? h.files : h.streams;
                    // Cross-reference streams are never encrypted, since they are needed to find
                    // anything else. Metadata is left alone when the dictionary says it is stored
                    // plain.
                    if (!xrefStream && !(metadata && !h.encryptMetadata) &&
                        f.cipher != Cipher::None) {
                        detail::replaceRawStream(ctx, doc, num, gen, [&](const QByteArray& raw) {
                            return decrypt(ctx, h, f, num, gen, raw);
                        });
                    }
                    // The strings in a stream's dictionary follow the string filter, even where
                    // the stream's data was left as it is.
                    if (!xrefStream)
                        decryptStrings(ctx, h, obj, num, gen, 0);
                } else if (pdf_is_string(ctx, obj)) {
                    const QByteArray plain =
                        decrypt(ctx, h, h.strings, num, gen, bytesOf(ctx, obj));
                    // A bare string cannot be changed in place, so the object is replaced by a new
                    // one.
                    pdf_obj* s =
                        pdf_new_string(ctx, plain.constData(), static_cast<size_t>(plain.size()));
                    pdf_update_object(ctx, doc, num, s);
                    pdf_drop_obj(ctx, s);
                } else {
                    decryptStrings(ctx, h, obj, num, gen, 0);
                }
            }
            fz_always(ctx)
            {
                pdf_drop_obj(ctx, obj);
            }
            // An error ends the work on this object only; the loop goes on with the next.
            fz_catch(ctx) {}
        }
    }
}

}  // namespace

// Affects documents opened from now on; an opening already under way uses the copy it took. An
// empty function makes later openings fail.
void setEnvelopeOpener(EnvelopeOpener o)
{
    std::lock_guard<std::mutex> g(openerMutex());
    opener() = std::move(o);
}

// Reads the encryption dictionary, gets the seed from the first recipient entry that opens,
// derives the file key and decrypts the objects. On failure it returns null with `*error` set and
// `*state` untouched. `bytes` is changed, and must then stay alive and unmodified as long as the
// document, which reads from it without a copy.
pdf_document* detail::openPublicKeyDocument(
    QByteArray& bytes, PublicKeyState* state, QString* error)
{
    EnvelopeOpener open;
    {
        std::lock_guard<std::mutex> g(openerMutex());
        // Copied so that the lock is not held while the callback runs.
        open = opener();
    }
    if (!open) {
        *error = QStringLiteral("no certificate handler");
        return nullptr;
    }
    if (hideEncryptKeys(bytes) == 0) {
        *error = QStringLiteral("no encryption dictionary");
        return nullptr;
    }
    fz_context* ctx = Context::ctx();
    pdf_document* doc = nullptr;
    try {
        // Taken after the renaming, which may move the array's storage.
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        const auto len = static_cast<size_t>(bytes.size());
        doc = guarded(
            [&](fz_context* c) { return detail::openWithStream(c, fz_open_memory(c, data, len)); });
    } catch (const PdfError& e) {
        *error = e.message();
        return nullptr;
    }
    // For failures once `doc` is open: it also releases the document.
    const auto fail = [&](const QString& why) -> pdf_document* {
        *error = why;
        fz_drop_document(ctx, &doc->super);
        return nullptr;
    };

    Handler h;
    QList<QByteArray> recipients;
    PublicKeyState s;
    bool aes256 = false;
    int keyBytes = 5;
    // Leaving this early keeps `h.encryptNum` at 0, which is reported below like a thrown error.
    const bool read = tryGuarded([&](fz_context* c) {
        pdf_obj* trailer = pdf_trailer(c, doc);
        pdf_obj* ref = pdf_dict_gets(c, trailer, kHiddenKey);
        pdf_obj* encrypt = pdf_resolve_indirect(c, ref);
        if (!pdf_is_dict(c, encrypt) ||
            nameOf(c, pdf_dict_get(c, encrypt, PDF_NAME(Filter))) != "Adobe.PubSec")
            return;
        // A direct dictionary becomes an object of its own, so that it can be kept.
        if (pdf_is_indirect(c, ref)) {
            h.encryptNum = pdf_to_num(c, ref);
        } else {
            pdf_obj* added = pdf_add_object(c, doc, encrypt);
            h.encryptNum = pdf_to_num(c, added);
            pdf_drop_obj(c, added);
        }
        // The number must be taken before this, as `ref` may die with the entry. `encrypt` stays
        // alive through the document's own object for it.
        pdf_dict_dels(c, trailer, kHiddenKey);
        const int v = pdf_dict_get_int(c, encrypt, PDF_NAME(V));
        // The dictionary holding the recipients: the encryption dictionary itself below version 4,
        // otherwise the crypt filter chosen below.
        pdf_obj* source = encrypt;
        if (v >= 4) {
            pdf_obj* cf = pdf_dict_get(c, encrypt, PDF_NAME(CF));
            const QByteArray stmF = nameOf(c, pdf_dict_get(c, encrypt, PDF_NAME(StmF)));
            const QByteArray strF = nameOf(c, pdf_dict_get(c, encrypt, PDF_NAME(StrF)));
            const QByteArray eff = nameOf(c, pdf_dict_gets(c, encrypt, "EFF"));
            h.streams = filterNamed(c, cf, stmF, {});
            h.strings = filterNamed(c, cf, strF, {});
            // Without /EFF, embedded files are treated like other streams.
            h.files = filterNamed(c, cf, eff, h.streams);
            // The recipients of the stream filter, else of the string or embedded-file one.
            for (const QByteArray& name : {stmF, strF, eff}) {
                pdf_obj* f = name.isEmpty() || name == "Identity"
                    ? nullptr
                    : pdf_dict_gets(c, cf, name.constData());
                if (pdf_is_dict(c, f)) {
                    source = f;
                    const Filter used = filterNamed(c, cf, name, {});
                    aes256 = used.aes256;
                    s.cipher = used.cipher;
                    keyBytes =
                        aes256 ? 32 : keyBytesOf(pdf_dict_get_int(c, f, PDF_NAME(Length)), 16);
                    break;
                }
            }
        } else {
            h.strings = h.streams = h.files = {Cipher::Rc4, false};
            s.cipher = Cipher::Rc4;
            keyBytes = keyBytesOf(pdf_dict_get_int(c, encrypt, PDF_NAME(Length)), 5);
        }
        pdf_obj* em = pdf_dict_get(c, source, PDF_NAME(EncryptMetadata));
        if (!pdf_is_bool(c, em))
            em = pdf_dict_get(c, encrypt, PDF_NAME(EncryptMetadata));
        // Metadata counts as encrypted unless a boolean says otherwise; the filter's value goes
        // before the encryption dictionary's.
        h.encryptMetadata = !pdf_is_bool(c, em) || pdf_to_bool(c, em);
        pdf_obj* list = pdf_dict_gets(c, source, "Recipients");
        // A single string or an array is accepted. The order is kept because the key is hashed
        // over the entries in sequence.
        if (pdf_is_string(c, list))
            recipients << bytesOf(c, list);
        for (int i = 0; pdf_is_array(c, list) && i < pdf_array_len(c, list); ++i)
            if (pdf_obj* r = pdf_array_get(c, list, i); pdf_is_string(c, r))
                recipients << bytesOf(c, r);
    });
    if (!read || h.encryptNum == 0)
        return fail(QStringLiteral("unknown encryption handler"));
    if (recipients.isEmpty())
        return fail(QStringLiteral("unknown encryption handler: no recipients"));

    QByteArray seed;
    for (const QByteArray& r : recipients) {
        const std::optional<QByteArray> content = open(r);
        // The content starts with a 20-byte seed; anything shorter counts as not opened and the
        // next entry is tried.
        if (content && content->size() >= 20) {
            seed = content->left(20);
            if (content->size() >= 24) {
                const auto* b = reinterpret_cast<const unsigned char*>(content->constData());
                // Permissions, high byte first: FF FF F0 C0 gives -3904. Content of 20 to 23 bytes
                // leaves `s.p` at its default.
                s.p = static_cast<int32_t>((uint32_t(b[20]) << 24) | (uint32_t(b[21]) << 16) |
                    (uint32_t(b[22]) << 8) | uint32_t(b[23]));
            }
            break;
        }
    }
    if (seed.isEmpty())
        return fail(QString::fromLatin1(kNoRecipientKey));
    QByteArray input = seed;
    // All entries go in, also those the user's key does not open, so every recipient arrives at
    // the same file key.
    for (const QByteArray& r : recipients)
        input += r;
    if (!h.encryptMetadata)
        input += QByteArray(4, char(0xff));
    // SHA-256 is used whole; the 20 bytes of SHA-1 are cut to the key length, held between 5 and
    // 16.
    h.key = QCryptographicHash::hash(
        input, aes256 ? QCryptographicHash::Sha256 : QCryptographicHash::Sha1)
                .left(aes256 ? 32 : std::clamp(keyBytes, 5, 16));
    // Errors within single objects are absorbed there, so this fails only on one outside them,
    // such as in reading the cross-reference table.
    if (!tryGuarded([&](fz_context* c) { decryptObjects(c, doc, h); }))
        return fail(QStringLiteral("the document cannot be decrypted"));
    s.encryptObject = h.encryptNum;
    s.keyBytes = static_cast<int>(h.key.size());
    *state = s;
    return doc;
}

}  // namespace qx::pdfcore

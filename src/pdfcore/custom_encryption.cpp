/*
 * Produces an encrypted copy of a document from a file key and an Encrypt dictionary supplied by
 * the caller. The document is saved plain to memory and reopened, and the strings and streams of
 * that copy are encrypted in place, object by object. Only then are the dictionary and a fresh /ID
 * added to the copy's trailer, so neither passes through the encryption. MuPDF finally writes the
 * copy without renumbering or recompressing, because each object key depends on the object's
 * number and the stream bytes are already final.
 */
#include "pdfcore/custom_encryption.h"

#include <QCryptographicHash>

#include <cstring>

#include "pdfcore/document_internal.h"
#include "pdfcore/object_internal.h"
#include "pdfcore/save.h"

namespace qx::pdfcore {

using detail::guarded;

namespace {

// saveWithEncryptDictionary builds this only after checking for a 16-byte key and a cipher other
// than None. encrypt relies on that check, since it takes the AES path for whatever is not RC4.
struct Keying {
    QByteArray key;
    Cipher cipher = Cipher::Rc4;
};

// The file key is extended by the low three bytes of the object number and the low two of the
// generation, lowest first, then hashed. Object 300, generation 0, adds 2C 01 00 00 00. With a
// 16-byte file key the whole MD5 digest is the object key.
QByteArray objectKey(const Keying& k, int num, int gen)
{
    QByteArray in = k.key;
    in.append(char(num & 0xff)).append(char((num >> 8) & 0xff)).append(char((num >> 16) & 0xff));
    in.append(char(gen & 0xff)).append(char((gen >> 8) & 0xff));
    if (k.cipher == Cipher::Aes)
        in.append("sAlT", 4);
    return QCryptographicHash::hash(in, QCryptographicHash::Md5).left(16);
}

// Plain C work on fixed buffers only: called inside guarded code.
QByteArray encrypt(fz_context* ctx, const Keying& k, int num, int gen, const QByteArray& data)
{
    const QByteArray key = objectKey(k, num, gen);
    const auto* kb = reinterpret_cast<const unsigned char*>(key.constData());
    if (k.cipher == Cipher::Rc4) {
        // RC4 keeps the length, so the output is as long as the input and empty data stays empty.
        QByteArray out(data.size(), '\0');
        fz_arc4 rc4;
        fz_arc4_init(&rc4, kb, static_cast<size_t>(key.size()));
        fz_arc4_encrypt(&rc4, reinterpret_cast<unsigned char*>(out.data()),
            reinterpret_cast<const unsigned char*>(data.constData()),
            static_cast<size_t>(data.size()));
        return out;
    }
    // AES-128 CBC: a random initialisation vector first, then the data padded to whole blocks.
    const int pad = 16 - int(data.size() % 16);
    // The padding is 1 to 16 bytes, each holding the count: 20 bytes of data get 12, while 16
    // bytes get a whole further block of 16. Empty data thus becomes 32 bytes, the vector and one
    // block.
    QByteArray plain = data;
    plain.append(QByteArray(pad, char(pad)));
    QByteArray out(16 + plain.size(), '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    fz_memrnd(ctx, o, 16);
    // The cipher updates the vector it is given as it goes, so it works on a copy and the one at
    // the head of the output stays as drawn.
    unsigned char iv[16];
    std::memcpy(iv, o, 16);
    fz_aes aes;
    fz_aes_setkey_enc(&aes, kb, 128);
    fz_aes_crypt_cbc(&aes, FZ_AES_ENCRYPT, static_cast<size_t>(plain.size()), iv,
        reinterpret_cast<const unsigned char*>(plain.constData()), o + 16);
    return out;
}

// The length is passed explicitly because PDF strings may contain zero bytes.
QByteArray bytesOf(fz_context* ctx, pdf_obj* s)
{
    return QByteArray(pdf_to_str_buf(ctx, s), static_cast<qsizetype>(pdf_to_str_len(ctx, s)));
}

// The caller owns the returned string.
pdf_obj* encryptedString(fz_context* ctx, const Keying& k, int num, int gen, pdf_obj* s)
{
    const QByteArray e = encrypt(ctx, k, num, gen, bytesOf(ctx, s));
    return pdf_new_string(ctx, e.constData(), static_cast<size_t>(e.size()));
}

// Encrypts the strings of a direct object tree in place; a signature's /Contents stays plain.
void encryptStrings(fz_context* ctx, const Keying& k, pdf_obj* obj, int num, int gen, int depth)
{
    // An indirect reference is not followed: its target is an object of its own, which
    // encryptObjects encrypts once under its own number.
    if (depth > 100 || pdf_is_indirect(ctx, obj))
        return;
    if (pdf_is_dict(ctx, obj)) {
        // A signature dictionary may lack /Type, so a /ByteRange array marks one as well. Its
        // other strings are still encrypted.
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
                // The put takes over the reference to the new string, so there is nothing to drop
                // here.
                pdf_dict_put_drop(ctx, obj, key, encryptedString(ctx, k, num, gen, value));
            } else {
                encryptStrings(ctx, k, value, num, gen, depth + 1);
            }
        }
    } else if (pdf_is_array(ctx, obj)) {
        const int n = pdf_array_len(ctx, obj);
        for (int i = 0; i < n; ++i) {
            pdf_obj* value = pdf_array_get(ctx, obj, i);
            if (pdf_is_string(ctx, value))
                pdf_array_put_drop(ctx, obj, i, encryptedString(ctx, k, num, gen, value));
            else
                encryptStrings(ctx, k, value, num, gen, depth + 1);
        }
    }
}

// Must run exactly once per copy, as a second pass would encrypt the encrypted bytes again. Number
// 0 heads the free list and is left out, as are entries not of type 'n'.
void encryptObjects(fz_context* ctx, pdf_document* doc, const Keying& k, bool encryptMetadata)
{
    const int count = pdf_xref_len(ctx, doc);
    for (int num = 1; num < count; ++num) {
        pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, doc, num);
        if (!entry || entry->type != 'n')
            continue;
        const int gen = entry->gen;
        pdf_obj* obj = pdf_load_object(ctx, doc, num);
        fz_try(ctx)
        {
            encryptStrings(ctx, k, obj, num, gen, 0);
            if (pdf_obj_num_is_stream(ctx, doc, num)) {
                const bool metadata =
                    pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Metadata));
                if (!metadata || encryptMetadata) {
                    // The raw bytes are still compressed as /Filter says. A reader decrypts first
                    // and decodes afterwards, so the filters stay valid.
                    detail::replaceRawStream(ctx, doc, num, gen,
                        [&](const QByteArray& raw) { return encrypt(ctx, k, num, gen, raw); });
                }
            }
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, obj);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    }
}

}  // namespace

QByteArray saveWithEncryptDictionary(const Document& document, const Object& encryptDictionary,
    const QByteArray& fileKey, Cipher cipher, bool encryptMetadata)
{
    if (fileKey.size() != 16 || cipher == Cipher::None || !encryptDictionary.isDictionary() ||
        detail::ObjectAccess::core(encryptDictionary) != detail::coreOf(document))
        throw PdfError(Status::InvalidArgument, std::string("no usable encryption settings"));
    // A plain copy of the document, compressed, without object streams: its objects are
    // encrypted one by one and written as they are.
    SaveOptions plainOptions;
    // Without encryption the copy opens with no password, and its strings and streams read as
    // plain bytes.
    plainOptions.encryption = Encryption::None;
    plainOptions.compress = true;
    const QByteArray plain = saveToMemory(document, plainOptions);
    OpenResult copy = Document::openMemory(plain);
    if (!copy.ok())
        throw PdfError(Status::Failed, std::string("the plain copy does not read back"));
    const Keying keying {fileKey, cipher};
    auto core = detail::coreOf(copy.document);
    // Held to the end of the function, so the copy cannot be closed between encrypting and
    // writing.
    detail::DocLock l(core);
    pdf_document* doc = l.doc();
    pdf_obj* source = detail::ObjectAccess::raw(encryptDictionary.resolved());
    guarded([&](fz_context* ctx) {
        encryptObjects(ctx, doc, keying, encryptMetadata);
        pdf_obj* trailer = pdf_trailer(ctx, doc);
        // Grafting copies the dictionary into the other document; the caller's dictionary is left
        // as it is.
        pdf_obj* dict = pdf_graft_object(ctx, doc, source);
        pdf_obj* ref = nullptr;
        fz_try(ctx)
        {
            ref = pdf_add_object(ctx, doc, dict);
            pdf_dict_put(ctx, trailer, PDF_NAME(Encrypt), ref);
            // Both halves of /ID get the same random bytes, as in a newly made file. The object
            // keys do not depend on /ID, so replacing it now leaves them valid.
            unsigned char id[16];
            fz_memrnd(ctx, id, sizeof id);
            pdf_obj* ids = pdf_dict_put_array(ctx, trailer, PDF_NAME(ID), 2);
            pdf_array_push_string(ctx, ids, reinterpret_cast<const char*>(id), sizeof id);
            pdf_array_push_string(ctx, ids, reinterpret_cast<const char*>(id), sizeof id);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, ref);
            pdf_drop_obj(ctx, dict);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
    pdf_write_options opts = pdf_default_write_options;
    // Compressing here would alter stream bytes that are already encrypted.
    opts.do_compress = 0;
    // Garbage collection could renumber objects, and their keys would no longer match.
    opts.do_garbage = 0;
    // The copy was opened unencrypted, so keeping its state adds no second encryption and leaves
    // the trailer's /Encrypt in place.
    opts.do_encrypt = PDF_ENCRYPT_KEEP;
    const size_t capacity = size_t(plain.size()) + 4096;
    fz_buffer* buf = guarded([capacity](fz_context* c) { return fz_new_buffer(c, capacity); });
    QByteArray bytes;
    const bool ok = detail::tryGuarded([&](fz_context* c) {
        fz_output* out = fz_new_output_with_buffer(c, buf);
        fz_try(c)
        {
            // Closing flushes the output and can fail, so it belongs in the try block; the drop
            // follows in either case.
            pdf_write_document(c, doc, out, &opts);
            fz_close_output(c, out);
        }
        fz_always(c)
        {
            fz_drop_output(c, out);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    });
    if (ok) {
        unsigned char* data = nullptr;
        const size_t len = fz_buffer_storage(Context::ctx(), buf, &data);
        // This constructor copies the bytes, which lets the buffer be dropped below.
        bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(len));
    }
    fz_drop_buffer(Context::ctx(), buf);
    if (!ok)
        throw PdfError(Status::Failed, std::string("the encrypted document cannot be written"));
    return bytes;
}

}  // namespace qx::pdfcore

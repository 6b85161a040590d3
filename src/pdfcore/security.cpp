#include "pdfcore/security.h"

#include "pdfcore/document_internal.h"
#include "pdfcore/standard_security.h"
#include "pdfcore/text_string.h"

namespace qx::pdfcore {

using detail::DocLock;

namespace {

QByteArray nameOf(fz_context* ctx, pdf_obj* obj)
{
    return pdf_is_name(ctx, obj) ? QByteArray(pdf_to_name(ctx, obj)) : QByteArray();
}

Cipher cipherOfFilter(fz_context* ctx, pdf_obj* filter)
{
    const QByteArray cfm = nameOf(ctx, pdf_dict_get(ctx, filter, PDF_NAME(CFM)));
    if (cfm == "V2")
        return Cipher::Rc4;
    if (cfm == "AESV2" || cfm == "AESV3")
        return Cipher::Aes;
    return Cipher::None;
}

// The /StdCF crypt filter, else /DefEmbeddedFile, when its /AuthEvent is /EFOpen.
pdf_obj* attachmentFilter(fz_context* ctx, pdf_obj* encrypt)
{
    pdf_obj* cf = pdf_dict_get(ctx, encrypt, PDF_NAME(CF));
    pdf_obj* f = pdf_dict_get(ctx, cf, PDF_NAME(StdCF));
    if (!pdf_is_dict(ctx, f))
        f = pdf_dict_gets(ctx, cf, "DefEmbeddedFile");
    if (!pdf_is_dict(ctx, f) || nameOf(ctx, pdf_dict_get(ctx, f, PDF_NAME(AuthEvent))) != "EFOpen")
        return nullptr;
    return f;
}

bool hasStandardCrypt(const DocLock& l)
{
    fz_context* ctx = Context::ctx();
    pdf_obj* encrypt = pdf_dict_get(ctx, pdf_trailer(ctx, l.doc()), PDF_NAME(Encrypt));
    return l.doc()->crypt &&
        nameOf(ctx, pdf_dict_get(ctx, encrypt, PDF_NAME(Filter))) == "Standard";
}

}  // namespace

CryptInfo cryptInfo(const Document& document)
{
    DocLock l(detail::coreOf(document));
    fz_context* ctx = Context::ctx();
    pdf_document* doc = l.doc();
    CryptInfo info;
    // The accessors used here do not throw (indirect objects resolve to null on error).
    {
        pdf_obj* encrypt = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt));
        pdf_obj* kept = nullptr;
        if (!pdf_is_dict(ctx, encrypt) && l.core().publicKey) {
            detail::tryGuarded([&](fz_context* c) {
                kept = pdf_load_object(c, doc, l.core().publicKey->encryptObject);
            });
            encrypt = kept;
        }
        struct Drop {
            fz_context* ctx;
            pdf_obj* obj;
            ~Drop() { pdf_drop_obj(ctx, obj); }
        } drop {ctx, kept};
        if (!pdf_is_dict(ctx, encrypt))
            return info;
        info.encrypted = true;
        info.filter = nameOf(ctx, pdf_dict_get(ctx, encrypt, PDF_NAME(Filter)));
        info.v = pdf_dict_get_int(ctx, encrypt, PDF_NAME(V));
        info.r = pdf_dict_get_int(ctx, encrypt, PDF_NAME(R));
        info.p = pdf_dict_get_int(ctx, encrypt, PDF_NAME(P));
        pdf_obj* em = pdf_dict_get(ctx, encrypt, PDF_NAME(EncryptMetadata));
        info.encryptMetadata = !pdf_is_bool(ctx, em) || pdf_to_bool(ctx, em);
        if (doc->crypt) {
            const QByteArray method = pdf_crypt_method(ctx, doc->crypt);
            info.cipher = method == "RC4" ? Cipher::Rc4
                : method == "AES"         ? Cipher::Aes
                                          : Cipher::None;
            info.keyBytes = pdf_crypt_length(ctx, doc->crypt) / 8;
        }
        if (l.core().publicKey && !pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt))) {
            info.cipher = l.core().publicKey->cipher;
            info.keyBytes = l.core().publicKey->keyBytes;
            info.p = l.core().publicKey->p;
        } else if (info.v == 1 || info.v == 2) {
            info.cipher = Cipher::Rc4;
        } else if (info.v == 4) {
            QByteArray name = nameOf(ctx, pdf_dict_get(ctx, encrypt, PDF_NAME(StrF)));
            if (name == "Identity" || name.isEmpty())
                name = nameOf(ctx, pdf_dict_get(ctx, encrypt, PDF_NAME(StmF)));
            if (name == "Identity" || name.isEmpty()) {
                info.cipher = Cipher::Aes;
            } else {
                pdf_obj* cf =
                    pdf_dict_gets(ctx, pdf_dict_get(ctx, encrypt, PDF_NAME(CF)), name.constData());
                if (const Cipher c = cipherOfFilter(ctx, cf); c != Cipher::None)
                    info.cipher = c;
            }
        }
        if (pdf_obj* f = attachmentFilter(ctx, encrypt)) {
            info.attachmentsOnly = true;
            info.attachmentCipher = cipherOfFilter(ctx, f);
            const int length = pdf_dict_get_int(ctx, f, PDF_NAME(Length));
            info.attachmentKeyBytes = length > 0 ? length : 16;
        }
    }
    return info;
}

Object encryptDictionary(const Document& document)
{
    {
        DocLock l(detail::coreOf(document));
        if (!l.core().publicKey)
            return trailer(document).get("Encrypt");
        if (Object e = trailer(document).get("Encrypt"); !e.isNull())
            return e;
        return Object::reference(document, l.core().publicKey->encryptObject);
    }
}

QString openedPassword(const Document& document)
{
    DocLock l(detail::coreOf(document));
    return l.core().password.value_or(QString());
}

bool isUserPassword(const Document& document, const QString& password)
{
    DocLock l(detail::coreOf(document));
    if (!hasStandardCrypt(l))
        return false;
    return detail::isStandardUserPassword(
        detail::standardSecurityOf(Context::ctx(), l.doc()), password);
}

bool isOwnerPassword(const Document& document, const QString& password)
{
    DocLock l(detail::coreOf(document));
    if (!hasStandardCrypt(l))
        return false;
    return detail::checkStandardPassword(detail::standardSecurityOf(Context::ctx(), l.doc()),
               password) == PasswordKind::Owner;
}

QString recoverUserPassword(const Document& document, const QString& ownerPassword)
{
    DocLock l(detail::coreOf(document));
    if (!hasStandardCrypt(l))
        return {};
    const detail::StandardSecurity s = detail::standardSecurityOf(Context::ctx(), l.doc());
    if (detail::checkStandardPassword(s, ownerPassword) != PasswordKind::Owner)
        return {};
    return decodePdfDocEncoding(detail::recoverStandardUserPassword(s, ownerPassword));
}

bool passwordFits(Encryption encryption, const QString& password)
{
    if (encryption == Encryption::Aes256 || encryption == Encryption::None ||
        encryption == Encryption::Keep)
        return true;
    return encodePdfDocEncoding(password).has_value();
}

void setPendingSecurity(Document& document, const std::optional<PendingSecurity>& security)
{
    DocLock l(detail::coreOf(document));
    l.core().pendingSecurity = security;
}

std::optional<PendingSecurity> pendingSecurity(const Document& document)
{
    DocLock l(detail::coreOf(document));
    return l.core().pendingSecurity;
}

}  // namespace qx::pdfcore

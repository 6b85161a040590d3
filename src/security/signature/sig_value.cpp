/*
 * Wraps a signature field's value dictionary: it fills in the entries needed for signing, reads
 * them back and verifies the signature. Signing data such as certificate, key and level gathers in
 * a signing record, which WriteSigningEntries turns into dictionary entries, so the setters must
 * run before it. Verify goes from cheap to costly checks: the byte range, the content of the
 * signed revision, the cryptographic check, revocation data and finally changes made after
 * signing. Its outcome is kept in m_result through finish. Constructing and destroying the object
 * can both edit the field dictionary, because an unsigned field gets a temporary value.
 */
#include "security/signature/sig_value.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "host/string_table.h"
#include "pdfcore/revisions.h"
#include "pdfcore/save.h"
#include "pdfcore/text_string.h"
#include "platform/paths.h"
#include "security/signature/sig_annot_handler.h"
#include "security/signature/sig_detector.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <vector>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

IPDE_PEDocument* documentOf(CSG_SignatureF* field)
{
    return field ? field->GetDocument() : nullptr;
}

// Reads a fixed-width number from a date string. Text that is too short or not a number gives 0,
// so a date cut off after the day yields hour, minute and second 0.
int pieceOf(const QByteArray& text, int from, int count)
{
    if (from + count > text.size())
        return 0;
    bool ok = false;
    const int value = text.mid(from, count).toInt(&ok);
    return ok ? value : 0;
}

Object nameArrayWith(const Document& document, const QString& text)
{
    Object array = Object::newArray(document);
    array.append(Object::textString(text));
    return array;
}

// The document timestamps of the form's fields (kids included).
void collectTimestamps(const Object& fields, std::vector<Object>& out, int depth = 0)
{
    // The depth limit ends the recursion when Kids refer back to an ancestor, and the limit of 256
    // entries bounds how many tokens are verified later.
    if (depth > 32 || !fields.isArray())
        return;
    for (int i = 0; i < fields.size() && out.size() < 256; ++i) {
        const Object field = fields.at(i);
        if (!field.isDictionary())
            continue;
        const Object value = field.get("V");
        if (value.isDictionary() && value.get("SubFilter").isName(kSubFilterTimestamp))
            out.push_back(value);
        collectTimestamps(field.get("Kids"), out, depth + 1);
    }
}

// The earliest time of a document timestamp whose first signed range holds the file's first
// `end` bytes, whose token verifies over its ranges and whose authority is trusted as one (its
// chain, its time-stamping usage, no revocation in the document's data); invalid without one.
QDateTime coveringTimestampTime(const Document& document, const QByteArray& file, qint64 end,
    ISG_SignatureHandlersMgr* handlers)
{
    ISG_SignatureHandler* handler =
        handlers ? handlers->FindHandlerByName(kSubFilterTimestamp) : nullptr;
    if (!handler || !document.isOpen())
        return {};
    std::vector<Object> stamps;
    collectTimestamps(qx::pdfcore::catalog(document).get("AcroForm").get("Fields"), stamps);
    QDateTime earliest;
    for (const Object& stamp : stamps) {
        const Object range = stamp.get("ByteRange");
        // The timestamp must cover the signature to the end of its second range. If that ends at
        // byte 500, a first range of length 480 is skipped and one of 500 or more is kept. Entries
        // that are not numbers read as -1 and drop out too.
        if (range.size() != 4 || range.at(0).toInt(-1) != 0 || range.at(1).toInt(-1) < end)
            continue;
        CSG_PKIVerifyResult* made = nullptr;
        const BOOL failed = VerifySignatureOfFile(handler, stamp, file, &made);
        // The verify call hands back a raw result object; owning it here frees it on each way out
        // of the loop body, also when verification failed.
        const std::unique_ptr<CSG_PKIVerifyResult> result(made);
        if (failed || !result || !result->m_signingTime.isValid())
            continue;
        // The document's revocation data must be in the result before CheckRevocationData runs,
        // and that before the question about the certificates.
        CollectDocumentRevocationData(document, &result->m_revocationData);
        result->CheckRevocationData();
        if (!result->AreCertificatesTrusted())
            continue;
        if (!earliest.isValid() || result->m_signingTime < earliest)
            earliest = result->m_signingTime;
    }
    return earliest;
}

}  // namespace

CSG_SignatureV::CSG_SignatureV(CSG_SignatureF* field)
    : CSG_SignatureV(field ? field->GetFieldDict() : Object(), documentOf(field))
{
    // Set in the body because a delegating constructor cannot initialise members itself.
    m_field = field;
}

// An existing V dictionary is used as it is. Otherwise a new one with default filter names is
// attached to the field at once, so later setters write straight into the document; the destructor
// takes it off again if no signature came of it.
CSG_SignatureV::CSG_SignatureV(const Object& fieldDict, IPDE_PEDocument* document)
    : m_document(document)
    , m_fieldDict(fieldDict)
{
    const Object value = fieldDict.get("V");
    if (value.isDictionary()) {
        m_dict = value;
        return;
    }
    if (!fieldDict.isDictionary())
        return;
    m_dict = Object::newDictionary(fieldDict.document(), 5);
    m_dict.set("Contents", Object::null());
    m_dict.set("ByteRange", Object::null());
    m_dict.set("Filter", Object::name("Adobe.PPKLite"));
    m_dict.set("SubFilter", Object::name(kSubFilterDetached));
    m_dict.set("Type", Object::name("Sig"));
    m_fieldDict.set("V", m_dict);
}

// Removes a V that still carries no signature data, so looking at an unsigned field does not leave
// an empty value behind. A dictionary filled by WriteSigningEntries stays, because its Contents
// characters '0' are not zero bytes.
CSG_SignatureV::~CSG_SignatureV()
{
    if (m_fieldDict.isValid() && m_dict.isDictionary() && !HasSignatureData() &&
        m_fieldDict.get("V").isDictionary())
        m_fieldDict.remove("V");
}

BOOL CSG_SignatureV::readText(const char* key, QString& out) const
{
    out.clear();
    const Object value = m_dict.get(key);
    if (value.isNull())
        return 0;
    out = value.toText();
    return 1;
}

// A null text removes the entry; an empty text is written as an empty string. SetReason and
// SetLocation turn empty into null for that reason.
void CSG_SignatureV::setText(const char* key, const QString* text)
{
    if (!m_dict.isDictionary())
        return;
    if (text)
        m_dict.set(key, Object::textString(*text));
    else
        m_dict.remove(key);
}

void CSG_SignatureV::GetFilterNames(QByteArray& filter, QByteArray& subFilter) const
{
    filter = QByteArray::fromStdString(m_dict.get("Filter").toName());
    subFilter = QByteArray::fromStdString(m_dict.get("SubFilter").toName());
}

// The positions follow the PDF date form: "D:" first, the year at 2, the zone sign and hours at
// 16, an apostrophe at 19, the zone minutes at 20. The offset packs signed hours into the upper 16
// bits and minutes into the lower: +09'30' gives 9 * 65536 + 30 = 589854. For -05'30' the upper
// half is 0xFFFB and the lower half stays 30, without a sign.
void CSG_SignatureV::GetSigningTime(SG_SigningTime& time, int& offset) const
{
    const QByteArray m = m_dict.get("M").toBytes();
    time.year = pieceOf(m, 2, 4);
    time.month = pieceOf(m, 6, 2);
    time.day = pieceOf(m, 8, 2);
    time.hour = pieceOf(m, 10, 2);
    time.minute = pieceOf(m, 12, 2);
    time.second = pieceOf(m, 14, 2);
    QByteArray hours = m.mid(16, 3);
    // A 'Z' followed by digits is read as a plus sign so the number can be parsed; a 'Z' alone is
    // too short and leaves the hours at 0.
    if (hours.startsWith('Z'))
        hours[0] = '+';
    bool ok = false;
    int h = hours.size() == 3 ? hours.toInt(&ok) : 0;
    if (!ok)
        h = 0;
    const int minutes = pieceOf(m, 20, 2);
    offset = int((unsigned(h) & 0xFFFFu) << 16 | (unsigned(minutes) & 0xFFFFu));
}

void CSG_SignatureV::SetSigner(const qx::platform::Certificate& certificate)
{
    GetSigningRecord()->certificate = certificate;
    const QString name = certificate.simpleName();
    setText("Name", &name);
}

// The key goes into the signing record alone; nothing of it is written to the dictionary here.
void CSG_SignatureV::SetSigner(
    const qx::platform::Certificate& certificate, const qx::platform::PrivateKey& key)
{
    SetSigner(certificate);
    GetSigningRecord()->key = key;
}

void CSG_SignatureV::SetReason(const QString* reason)
{
    setText("Reason", reason && !reason->isEmpty() ? reason : nullptr);
}

void CSG_SignatureV::SetLocation(const QString* location)
{
    setText("Location", location && !location->isEmpty() ? location : nullptr);
}

// kSigLevelLockApplied is a request, not a level to store: a record already within the valid
// levels keeps its own, any other becomes kSigLevelLockDocument. Other values are stored
// unchecked, and one outside the valid levels makes WriteSigningEntries add no permission entries.
void CSG_SignatureV::SetPermissionLevel(int level)
{
    CSG_SigningRecord* record = GetSigningRecord();
    if (level == kSigLevelLockApplied) {
        if (record->level < kSigLevelNoChanges || record->level > kSigLevelLockDocument)
            record->level = kSigLevelLockDocument;
        return;
    }
    record->level = level;
}

// Created on first use. Once the record exists, IsCertification answers from its level and no
// longer from the dictionary, so calling this has an effect on later answers.
CSG_SigningRecord* CSG_SignatureV::GetSigningRecord()
{
    if (!m_record)
        m_record = std::make_unique<CSG_SigningRecord>();
    return m_record.get();
}

// The pointer leads into the signing record, so it is valid as long as this object lives, and its
// target changes with SetSigner.
const qx::platform::Certificate* CSG_SignatureV::GetCertificate() const
{
    return m_record && !m_record->certificate.isNull() ? &m_record->certificate : nullptr;
}

// An array in ByteRange is enough. Without one, Contents decides: absent or made of zero bytes
// alone means unsigned, while any nonzero byte, or a value that is not a string, counts as data.
bool CSG_SignatureV::CarriesSignatureData(const Object& dict)
{
    if (!dict.isDictionary())
        return false;
    if (dict.get("ByteRange").isArray())
        return true;
    const Object contents = dict.get("Contents");
    if (contents.isNull())
        return false;
    if (!contents.isString())
        return true;
    const QByteArray bytes = contents.toBytes();
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return c != 0; });
}

BOOL CSG_SignatureV::HasSignatureData() const
{
    return CarriesSignatureData(m_dict) ? 1 : 0;
}

int CSG_SignatureV::GetPermissionLevel() const
{
    const int level = ReferencedLevel(m_dict);
    return level < 0 ? kSigLevelAnnotations : level;
}

// The strictest, that is lowest, P among the references wins: a DocMDP with 2 and a FieldMDP with
// 1 give 1. References without a numeric P do not count, and -1 means there was none.
int CSG_SignatureV::ReferencedLevel(const Object& dict)
{
    const Object references = dict.get("Reference");
    int level = -1;
    for (int i = 0; i < references.size(); ++i) {
        const Object entry = references.at(i);
        if (!entry.isDictionary())
            continue;
        const Object method = entry.get("TransformMethod");
        const Object p = entry.get("TransformParams").get("P");
        if ((method.isName("FieldMDP") || method.isName("DocMDP")) && p.isNumber())
            level = level < 0 ? int(p.toInt()) : std::min(level, int(p.toInt()));
    }
    return level;
}

// While signing, the level in the record decides; for a value read from a document, a DocMDP
// reference does.
BOOL CSG_SignatureV::IsCertification() const
{
    if (m_record)
        return m_record->level >= 1 && m_record->level <= 3 ? 1 : 0;
    const Object references = m_dict.get("Reference");
    for (int i = 0; i < references.size(); ++i)
        if (references.at(i).get("TransformMethod").isName("DocMDP"))
            return 1;
    return 0;
}

// Walks up the Parent chain and joins the partial names: "Sig1" below "Form" gives "Form.Sig1".
// Nodes without T add nothing, and the limit of 32 steps ends a chain that loops.
QString CSG_SignatureV::FullFieldName(const Object& field)
{
    QStringList parts;
    Object node = field;
    for (int depth = 0; depth < 32 && node.isDictionary(); ++depth) {
        const Object t = node.get("T");
        if (t.isString())
            parts.prepend(t.toText());
        node = node.get("Parent");
    }
    return parts.join(QLatin1Char('.'));
}

QByteArray CSG_SignatureV::FormatSigningTime(const QDateTime& when)
{
    return qx::pdfcore::formatPdfDate(when, true);
}

// The two levels that lock everything name all fields and carry P 1. Any other level includes just
// this field and has no P, so ReferencedLevel passes over such a reference.
Object CSG_SignatureV::newTransformParams(int level) const
{
    const Document document = m_fieldDict.document();
    Object params = Object::newDictionary(document);
    if (level == kSigLevelNoChanges || level == kSigLevelLockDocument) {
        params.set("Action", Object::name("All"));
        params.set("P", Object::integer(1));
    } else {
        params.set("Action", Object::name("Include"));
        params.set("Fields", nameArrayWith(document, FullFieldName(m_fieldDict)));
    }
    params.set("Type", Object::name("TransformParams"));
    params.set("V", Object::name("1.2"));
    return params;
}

void CSG_SignatureV::AddDocMDP(int level)
{
    const Document document = m_fieldDict.document();
    // The dictionary must be an indirect object, since both the field's V and the catalog's Perms
    // refer to it. RemoveValue later recognises the pair by their equal object numbers.
    if (!m_dict.isIndirect()) {
        m_dict = Object::addIndirect(document, m_dict);
        m_fieldDict.set("V", m_dict);
    }
    Object reference = Object::newDictionary(document);
    reference.set("Type", Object::name("SigRef"));
    reference.set("TransformMethod", Object::name("DocMDP"));
    Object params = Object::newDictionary(document);
    params.set("P", Object::integer(level));
    params.set("Type", Object::name("TransformParams"));
    params.set("V", Object::name("1.2"));
    reference.set("TransformParams", params);
    Object references = m_dict.get("Reference");
    if (!references.isArray()) {
        references = Object::newArray(document);
        m_dict.set("Reference", references);
    }
    references.append(reference);
    Object perms = Object::newDictionary(document);
    perms.set("DocMDP", m_dict);
    qx::pdfcore::catalog(document).set("Perms", perms);
}

void CSG_SignatureV::AddFieldMDP(int level)
{
    const Document document = m_fieldDict.document();
    Object reference = Object::newDictionary(document);
    reference.set("Type", Object::name("SigRef"));
    reference.set("TransformMethod", Object::name("FieldMDP"));
    reference.set("TransformParams", Object::addIndirect(document, newTransformParams(level)));
    Object references = m_dict.get("Reference");
    if (!references.isArray()) {
        references = Object::newArray(document);
        m_dict.set("Reference", references);
    }
    references.append(reference);
}

// Writes the same choice as newTransformParams into the field's Lock dictionary, reusing one that
// exists. In the Include case the field's name is appended to the names already listed.
void CSG_SignatureV::AddFieldLock(int level)
{
    const Document document = m_fieldDict.document();
    Object lock = m_fieldDict.get("Lock");
    if (!lock.isDictionary()) {
        lock = Object::addIndirect(document, Object::newDictionary(document));
        m_fieldDict.set("Lock", lock);
    }
    lock.set("Type", Object::name("SigFieldLock"));
    if (level == kSigLevelNoChanges || level == kSigLevelLockDocument) {
        lock.set("Action", Object::name("All"));
        lock.set("P", Object::integer(1));
        return;
    }
    lock.set("Action", Object::name("Include"));
    Object fields = lock.get("Fields");
    if (!fields.isArray()) {
        fields = Object::newArray(document);
        lock.set("Fields", fields);
    }
    fields.append(Object::textString(FullFieldName(m_fieldDict)));
}

// Turns the record into dictionary entries. A level up to kSigLevelAnnotations gets a DocMDP
// reference and then FieldMDP and Lock; a higher valid level gets the last two; a level outside
// the valid ones gets none of them.
void CSG_SignatureV::WriteSigningEntries(const QDateTime& when)
{
    CSG_SigningRecord* record = GetSigningRecord();
    const int level = record->level;
    if (level >= kSigLevelNoChanges && level <= kSigLevelLockDocument) {
        if (level <= kSigLevelAnnotations)
            AddDocMDP(level);
        AddFieldMDP(level);
        AddFieldLock(level);
    }
    m_dict.set("M", Object::string(FormatSigningTime(when)));
    // Reserves room for the signature as a run of '0' characters; a negative length is taken as 0.
    // ByteRange gets a name instead of an array, so ReadByteRange rejects the dictionary in this
    // state.
    m_dict.set("Contents", Object::string(QByteArray(std::max(record->placeholderLength, 0), '0')));
    m_dict.set("ByteRange", Object::name(kByteRangePlaceholder));
}

// Takes four non-negative integers as offset and length pairs. For a file of 500 bytes, [0 100 300
// 200] passes, as 0 + 100 <= 300 and 300 + 200 <= 500; [0 350 300 200] fails because the ranges
// overlap. On false, range may be partly filled.
bool CSG_SignatureV::ReadByteRange(const Object& signature, qint64 fileSize, qint64 (&range)[4])
{
    const Object byteRange = signature.get("ByteRange");
    if (!byteRange.isArray() || byteRange.size() != 4 || !signature.get("Contents").isString())
        return false;
    qint64 previous = 0;
    for (int i = 0; i < 4; ++i) {
        const Object n = byteRange.at(i);
        if (!n.isInteger() || n.toInt() < 0)
            return false;
        range[i] = n.toInt();
    }
    // Offsets ascend, the first range ends before the second begins, both inside the file.
    if (range[0] + range[1] > range[2] || range[2] + range[3] > fileSize || range[0] > fileSize)
        return false;
    (void)previous;
    return true;
}

// Gives 1 when the detector objects to the revision, 0 when it does not, and -1 when the bytes
// cannot be parsed as a document.
int CSG_SignatureV::CheckSignedRevisionBytes(IPDE_PEDocument* document, const QByteArray& bytes)
{
    Document revision = CSG_DMDetector::ParseRevision(bytes, document);
    if (revision.isNull())
        return -1;
    const int answer = CSG_DMDetector::IsUnsafeSignatureDocument(revision) ? 1 : 0;
    revision.close();
    return answer;
}

// Judges the document as it was when signed, cut from the loaded file by the byte range, not its
// present state in memory. Without signature data the open document itself is judged. The answer
// -1 means the revision could not be obtained.
int CSG_SignatureV::CheckSignedRevision()
{
    const Document document = m_dict.document();
    if (!HasSignatureData())
        return document.isOpen() && CSG_DMDetector::IsUnsafeSignatureDocument(document) ? 1 : 0;
    const QByteArray file = qx::pdfcore::loadedFileBytes(document);
    const SG_ByteRangeCheck check = CSG_DMDetector::CheckByteRange(
        document, m_dict, CSG_DMDetector::SignatureObjectNumber(m_dict, m_fieldDict), file);
    if (!check.ok())
        return -1;
    Document revision = CSG_DMDetector::ParseCoveredRevision(file, check.range, m_document);
    if (revision.isNull())
        return -1;
    const int answer = CSG_DMDetector::IsUnsafeSignatureDocument(revision) ? 1 : 0;
    revision.close();
    return answer;
}

int CSG_SignatureV::DetectChanges(QString* reason)
{
    const Document document = m_dict.document();
    // An unmodified document can be compared directly. A modified one is saved first, as its
    // changes exist in memory alone.
    if (!m_document || !m_document->IsModified()) {
        CSG_DMDetector detector(document, m_document);
        const int answer = detector.Detect(m_dict);
        if (reason)
            *reason = detector.GetReason();
        return answer;
    }
    // The modified document as it would be saved, in a private temporary copy.
    const QString path =
        qx::platform::makeTempFile(QStringLiteral("qxsig"), QStringLiteral(".pdf"));
    if (path.isEmpty())
        return 4;
    int answer = 4;
    try {
        qx::pdfcore::SaveOptions options;
        // An incremental save appends to the existing bytes, so the offsets in ByteRange still fit
        // the copy.
        options.incremental = true;
        qx::pdfcore::saveToFile(document, path, options);
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        Document copy = CSG_DMDetector::ParseRevision(bytes, m_document);
        if (!copy.isNull()) {
            // m_dict belongs to the open document, so the signature is looked up again in the copy
            // by its object number.
            const Object signature = qx::pdfcore::objectByNumber(
                copy, CSG_DMDetector::SignatureObjectNumber(m_dict, m_fieldDict));
            CSG_DMDetector detector(copy, m_document);
            answer = signature.isDictionary() ? detector.Detect(signature) : 4;
            if (reason)
                *reason = detector.GetReason();
            copy.close();
        }
    } catch (const qx::pdfcore::PdfError&) {
        answer = 4;
    }
    // Runs on success and after a PdfError alike. The QFile is local to the try block and thus
    // already closed, which matters where an open file cannot be deleted.
    QFile::remove(path);
    return answer;
}

// Stores the outcome, in a new result object if verification made none. The verified flag is
// raised here but not lowered, so an outcome passed with false leaves an earlier flag as it was.
int CSG_SignatureV::finish(int state, bool verified, const QString& text, const QString& reason)
{
    if (!m_result)
        m_result = std::make_unique<CSG_PKIVerifyResult>();
    m_result->m_nState = state;
    m_result->m_sText = text;
    m_result->m_sReason = reason;
    if (verified)
        m_verified = 1;
    return state;
}

int CSG_SignatureV::Verify(ISG_SignatureModule* module)
{
    m_result.reset();
    IPDE_App* app = module ? module->GetApp() : nullptr;
    // The text stored with the result is the time of this check, not the signing time; the system
    // locale formats it when the application gives nothing.
    auto now = [app] {
        QString text;
        if (app)
            app->FormatDateTime(text, QDateTime::currentDateTime());
        if (text.isEmpty())
            text = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
        return text;
    };
    const Document document = m_dict.document();
    const QByteArray file =
        document.isOpen() ? qx::pdfcore::loadedFileBytes(document) : QByteArray();
    // The byte range before any cryptography.
    const SG_ByteRangeCheck check = CSG_DMDetector::CheckByteRange(
        document, m_dict, CSG_DMDetector::SignatureObjectNumber(m_dict, m_fieldDict), file);
    if (!check.ok())
        return finish(kSigStateRangeError, true, now(), check.reason);
    const qint64(&range)[4] = check.range;
    const bool unsafe = CheckSignedRevision() == 1;
    ISG_SignatureHandlersMgr* handlers = module ? module->GetHandlersMgr() : nullptr;
    const QByteArray subFilter = QByteArray::fromStdString(m_dict.get("SubFilter").toName());
    ISG_SignatureHandler* handler = handlers ? handlers->FindHandlerByName(subFilter) : nullptr;
    CSG_PKIVerifyResult* made = nullptr;
    BOOL failed = 1;
    bool usable = true;
    auto* outside = module ? static_cast<ISG_OutsideSigner*>(module->GetOutsideSigner()) : nullptr;
    if (outside) {
        // The outside signer decides over the joined ranges; the detached handler only makes
        // the result object.
        usable = handler && handler->IsSubFilterSupported(subFilter);
        if (usable) {
            // The signed bytes are both ranges joined. With [0 100 300 200] that is 100 + 200 =
            // 300 bytes, leaving out the gap from 100 to 299.
            const QByteArray data = file.mid(range[0], range[1]) + file.mid(range[2], range[3]);
            QByteArray signature = m_dict.get("Contents").toBytes();
            // Contents may be longer than the signature message because its space is reserved in
            // advance, so it is cut to the message's own length.
            signature.truncate(
                SignatureMessageLength(reinterpret_cast<const std::uint8_t*>(signature.constData()),
                    int(signature.size())));
            if (ISG_SignatureHandler* detached =
                    handlers ? handlers->FindHandlerByName(kSubFilterDetached) : nullptr)
                VerifySignatureOfFile(detached, m_dict, file, &made);
            // Here the outside signer's answer alone sets failed, with 0 meaning success; the
            // detached handler's verdict is dropped.
            failed =
                outside->Verify(reinterpret_cast<const std::uint8_t*>(signature.constData()),
                    int(signature.size()), reinterpret_cast<const std::uint8_t*>(data.constData()),
                    int(data.size())) != 0
                ? 1
                : 0;
        }
    } else if (handler && handler->IsSubFilterSupported(subFilter)) {
        failed = VerifySignatureOfFile(handler, m_dict, file, &made);
    } else if (handler) {
        usable = false;
    } else {
        // No handler is registered under this SubFilter, so the detached and then the SHA-1
        // handler are tried, and the first that verifies wins. If neither does, the signature
        // counts as unknown rather than invalid. Results of failed attempts are freed by the
        // unique_ptr.
        ISG_SignatureHandler* detached =
            handlers ? handlers->FindHandlerByName(kSubFilterDetached) : nullptr;
        ISG_SignatureHandler* sha1 =
            handlers ? handlers->FindHandlerByName(kSubFilterSha1) : nullptr;
        usable = false;
        for (ISG_SignatureHandler* candidate : {detached, sha1}) {
            if (!candidate)
                continue;
            CSG_PKIVerifyResult* attempt = nullptr;
            const BOOL bad = VerifySignatureOfFile(candidate, m_dict, file, &attempt);
            std::unique_ptr<CSG_PKIVerifyResult> owned(attempt);
            if (!bad) {
                made = owned.release();
                failed = 0;
                usable = true;
                break;
            }
        }
    }
    m_result.reset(made);
    if (!usable) {
        // Drops any partial result, so finish starts with an empty one. The outcome counts as
        // verified here just when the signed revision was found unsafe.
        m_result.reset();
        QString never;
        if (app)
            app->LoadString(never, nullptr, "QelPDF", kNeverTextId);
        if (never.isEmpty())
            never = qx::host::LoadResourceString(unsigned(kNeverTextId));
        return finish(unsafe ? kSigStateUnsafe : kSigStateUnknown, unsafe, never);
    }
    int state = kSigStateValid;
    QString reason;
    // The order sets the priority: an unsafe revision outweighs a good signature, and an algorithm
    // that could not be checked must be told apart before failure is taken as invalid. Changes
    // after signing are examined when the signature itself holds.
    if (unsafe) {
        state = kSigStateUnsafe;
    } else if (failed && m_result && m_result->m_nState == kSigStateUnknown) {
        // An algorithm that cannot be checked says nothing about the signed bytes.
        state = kSigStateUnknown;
        reason = m_result->m_sReason;
    } else if (failed) {
        state = kSigStateInvalid;
    } else {
        if (m_result) {
            // Revocation data and the covering timestamp's time are both put into the result
            // before CheckRevocationData is called.
            CollectDocumentRevocationData(document, &m_result->m_revocationData);
            m_result->m_documentTimestampTime =
                coveringTimestampTime(document, file, range[2] + range[3], handlers);
            m_result->CheckRevocationData();
        }
        // Answers 2 and 5 keep the signature valid but mark the document as changed, 3 makes it
        // invalid, and 4 or -1 reports a range error; 4 is also what DetectChanges gives when the
        // temporary copy could not be made or read.
        switch (DetectChanges(&reason)) {
        case 2:
        case 5:
            state = kSigStateValidChanged;
            break;
        case 3:
            state = kSigStateInvalid;
            break;
        case 4:
        case -1:
            state = kSigStateRangeError;
            break;
        default:
            state = kSigStateValid;
            break;
        }
    }
    return finish(state, true, now(), reason);
}

// Undoes what AddDocMDP set in the catalog, but just when Perms points to this very signature. The
// test against 0 keeps two values without an object number from passing as equal. Clearing m_dict
// at the end leaves the destructor nothing to remove.
void CSG_SignatureV::RemoveValue()
{
    const Document document = m_fieldDict.document();
    Object perms = qx::pdfcore::catalog(document).get("Perms");
    if (perms.isDictionary() && m_dict.isDictionary() &&
        qx::pdfcore::indirectNumberOf(perms.get("DocMDP")) != 0 &&
        qx::pdfcore::indirectNumberOf(perms.get("DocMDP")) ==
            qx::pdfcore::indirectNumberOf(m_dict)) {
        perms.remove("DocMDP");
        if (perms.size() == 0)
            qx::pdfcore::catalog(document).remove("Perms");
    }
    m_fieldDict.remove("V");
    m_dict = Object();
}

// Lowers the flag alone; the stored result stays until the next Verify replaces it.
void CSG_SignatureV::MarkUnverified()
{
    if (m_verified)
        m_verified = 0;
}

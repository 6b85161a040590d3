// CSG_DMDetector: what was written after a signature's byte range, compared with the signed
// revision under the rules of the signature's permission level.
#pragma once

#include "host/host_types.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"

#include <QString>

#include <map>
#include <set>

class IPDE_PEDocument;

// What the byte-range rule found: the ranges and where the signed revision ends, or why the
// byte range cannot be trusted.
struct SG_ByteRangeCheck {
    QString reason;  // empty when the byte range passes
    qint64 range[4] = {0, 0, 0, 0};
    qint64 signedEnd = 0;
    bool ok() const { return reason.isEmpty(); }
};

class CSG_DMDetector {
public:
    // `document` is examined (the open one or a parse of a copy); `facade` gives the password.
    CSG_DMDetector(const qx::pdfcore::Document& document, IPDE_PEDocument* facade);
    virtual ~CSG_DMDetector();

    // 0 nothing written after the signature; 2 only well-formed updates with permitted changes
    // or new objects; 3 a change not permitted, or bytes after the signed revision that are no
    // well-formed update and change what it shows; 4 the byte range fails CheckByteRange or the
    // signed revision does not parse; 5 bytes after the signed revision that are no well-formed
    // update (or an update defining objects outside itself) but change nothing it shows.
    int Detect(const qx::pdfcore::Object& signature);
    // Why the last Detect answered 4 or 5, or 3 for a locked field changed; empty otherwise.
    const QString& GetReason() const { return m_reason; }

    // The byte range of `signature` (the dictionary of indirect object `number` or inside it) in
    // `file`, the bytes `document` was read from, before any cryptography: exactly four
    // non-negative integers [0 a b c] with a < b, the gap [a, b) exactly the /Contents
    // hexadecimal string of this dictionary as the signed revision is parsed, and b + c the end
    // of a revision of the file.
    static SG_ByteRangeCheck CheckByteRange(const qx::pdfcore::Document& document,
        const qx::pdfcore::Object& signature, int number, const QByteArray& file);
    // The signed revision parsed from the covered bytes alone: the file up to b + c, the gap's
    // digits read as zeros; null when it does not parse.
    static qx::pdfcore::Document ParseCoveredRevision(
        const QByteArray& file, const qint64 (&range)[4], IPDE_PEDocument* facade);
    // The number of the indirect object that holds the signature dictionary.
    static int SignatureObjectNumber(
        const qx::pdfcore::Object& signature, const qx::pdfcore::Object& field = {});
    // -1 a change is not permitted, 0 no change, 1 permitted changes only.
    int CheckChanges(int level, const qx::pdfcore::Document& signedRevision);

    static BOOL IsUnsafeSignatureDocument(const qx::pdfcore::Document& document);
    static BOOL ObjectsEqual(const qx::pdfcore::Object& a, const qx::pdfcore::Object& b);
    // Whether `container` refers to object `number` (not through /P, /Parent, /AN or /Data).
    static bool RefersTo(const qx::pdfcore::Object& container, int number);
    // Parses the bytes with the facade's password when one is needed; null when they do not.
    static qx::pdfcore::Document ParseRevision(const QByteArray& bytes, IPDE_PEDocument* facade);

    int GetPermissionLevel() const { return m_level; }
    const std::map<int, qx::pdfcore::Object>& GetChangedObjects() const { return m_changed; }

private:
    void scan(qint64 begin, qint64 end);
    // The later updates are well-formed and define objects only inside themselves.
    bool updatesAccountedFor(qint64 signedEnd, qint64 fileSize, const QByteArray& file) const;
    bool judge(int number, const qx::pdfcore::Object& current, const qx::pdfcore::Object& old,
        int level, const qx::pdfcore::Document& signedRevision);
    // What the examined document shows (its catalog, pages, what they draw with, annotations and
    // form) against the signed revision, by value, under the level: -1 a change not permitted,
    // 0 none, 1 permitted changes only. `rewritten`: the numbers defined after the signature.
    int compareReading(const qx::pdfcore::Document& signedRevision, const std::set<int>& rewritten);
    void readLevel(const qx::pdfcore::Object& signature);
    // The full name of a field that a lock of the signature (its FieldMDP transforms, its
    // field's /Lock) holds and a later revision changed; empty when none.
    QString lockedFieldChanged(
        const qx::pdfcore::Document& signedRevision, const std::set<int>& rewritten);

    qx::pdfcore::Document m_document;
    IPDE_PEDocument* m_facade;
    int m_level = 3;
    bool m_plain = false;  // the signature names no permissions (an approval signature)
    int m_signatureNumber = 0;
    QString m_reason;
    std::map<int, qx::pdfcore::Object> m_changed;
};

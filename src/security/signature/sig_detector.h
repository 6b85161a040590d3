// CSG_DMDetector: what was written after a signature's byte range, compared with the signed
// revision under the rules of the signature's permission level.
#pragma once

#include "host/host_types.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"

#include <map>

class IPDE_PEDocument;

class CSG_DMDetector {
public:
    // `document` is examined (the open one or a parse of a copy); `facade` gives the password.
    CSG_DMDetector(const qx::pdfcore::Document& document, IPDE_PEDocument* facade);
    virtual ~CSG_DMDetector();

    // -1 a gap of the byte range holds an indirect object; 0 nothing written after the
    // signature; 2 only permitted changes or new objects; 3 a change not permitted; 4 the signed
    // revision does not parse or the byte range does not begin at offset 0.
    int Detect(const qx::pdfcore::Object& signature);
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
    bool judge(int number, const qx::pdfcore::Object& current, const qx::pdfcore::Object& old,
        int level, const qx::pdfcore::Document& signedRevision);

    qx::pdfcore::Document m_document;
    IPDE_PEDocument* m_facade;
    int m_level = 3;
    std::map<int, qx::pdfcore::Object> m_changed;
};

#include "security/signature/sig_detector.h"

#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "pdfcore/revisions.h"
#include "security/signature/sig_value.h"

#include <cmath>
#include <set>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

constexpr double kTolerance = 0.0001;

bool refersTo(const Object& value, int number, std::set<int>& seen, int depth)
{
    if (depth > 64)
        return false;
    if (value.isIndirect()) {
        if (value.objectNumber() == number)
            return true;
        if (!seen.insert(value.objectNumber()).second)
            return false;
    }
    const Object v = value.resolved();
    if (v.isArray()) {
        for (int i = 0; i < v.size(); ++i)
            if (refersTo(v.at(i), number, seen, depth + 1))
                return true;
    } else if (v.isDictionary()) {
        for (const std::string& key : v.keys()) {
            if (key == "P" || key == "Parent" || key == "AN" || key == "Data")
                continue;
            if (refersTo(v.get(key), number, seen, depth + 1))
                return true;
        }
    }
    return false;
}

// A proper rectangle: four numbers, left below right and bottom below top.
bool readRect(const Object& a, double (&r)[4])
{
    if (!a.isArray() || a.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!a.at(i).isNumber())
            return false;
        r[i] = a.at(i).toReal();
    }
    return r[0] < r[2] && r[1] < r[3];
}

// Six numbers; anything else reads as the identity.
bool readMatrix(const Object& a, double (&m)[6])
{
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy(identity, identity + 6, m);
    if (!a.isArray() || a.size() != 6)
        return true;
    for (int i = 0; i < 6; ++i) {
        if (!a.at(i).isNumber())
            return std::copy(identity, identity + 6, m), true;
        m[i] = a.at(i).toReal();
    }
    for (int i = 0; i < 6; ++i)
        if (m[i] != identity[i])
            return false;
    return true;
}

bool near(const double* a, const double* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (std::fabs(a[i] - b[i]) > kTolerance)
            return false;
    return true;
}

// Every entry of `a` but the listed keys equals that of `b`, both ways.
bool sameExcept(const Object& a, const Object& b, std::initializer_list<std::string_view> except)
{
    auto skipped = [&](const std::string& key) {
        for (std::string_view e : except)
            if (key == e)
                return true;
        return false;
    };
    for (const Object* x : {&a, &b}) {
        const Object& y = x == &a ? b : a;
        for (const std::string& key : x->keys()) {
            if (skipped(key))
                continue;
            if (!CSG_DMDetector::ObjectsEqual(x->get(key), y.get(key)))
                return false;
        }
    }
    return true;
}

}  // namespace

CSG_DMDetector::CSG_DMDetector(const Document& document, IPDE_PEDocument* facade)
    : m_document(document)
    , m_facade(facade)
{}

CSG_DMDetector::~CSG_DMDetector() = default;

BOOL CSG_DMDetector::IsUnsafeSignatureDocument(const Document& document)
{
    if (!document.isOpen())
        return 0;
    return qx::pdfcore::hasUnsafeSignature(document) ? 1 : 0;
}

Document CSG_DMDetector::ParseRevision(const QByteArray& bytes, IPDE_PEDocument* facade)
{
    qx::pdfcore::OpenResult r = Document::openMemory(bytes);
    if (r.status == qx::pdfcore::Status::NeedsPassword && facade)
        r = Document::openMemory(bytes, facade->GetPassword());
    return r.ok() ? r.document : Document();
}

bool CSG_DMDetector::RefersTo(const Object& container, int number)
{
    std::set<int> seen;
    return refersTo(container, number, seen, 0);
}

BOOL CSG_DMDetector::ObjectsEqual(const Object& a, const Object& b)
{
    if (a.isStream()) {
        if (!b.isStream() || !qx::pdfcore::objectsDeepEqual(a.resolved(), b.resolved()))
            return 0;
        try {
            return a.readDecoded() == b.readDecoded() ? 1 : 0;
        } catch (...) {
            return a.readRaw() == b.readRaw() ? 1 : 0;
        }
    }
    if (a.isArray()) {
        if (!b.isArray())
            return 0;
        double ra[4], rb[4];
        if (readRect(a, ra))
            return readRect(b, rb) && near(ra, rb, 4) ? 1 : 0;
        double ma[6], mb[6];
        const bool aIdentity = readMatrix(a, ma);
        const bool bIdentity = readMatrix(b, mb);
        if (aIdentity)
            return qx::pdfcore::objectsDeepEqual(a.resolved(), b.resolved()) ? 1 : 0;
        if (bIdentity)
            return 0;
        return near(ma, mb, 6) ? 1 : 0;
    }
    return qx::pdfcore::objectsDeepEqual(a.resolved(), b.resolved()) ? 1 : 0;
}

void CSG_DMDetector::scan(qint64 begin, qint64 end)
{
    for (int number : qx::pdfcore::objectNumbersInRegion(m_document, begin, end)) {
        auto found = m_changed.find(number);
        if (found == m_changed.end() || found->second.isNull())
            m_changed[number] = qx::pdfcore::objectByNumber(m_document, number);
    }
}

int CSG_DMDetector::Detect(const Object& signature)
{
    if (!m_document.isOpen())
        return 0;
    const QByteArray file = qx::pdfcore::loadedFileBytes(m_document);
    if (file.isEmpty())
        return 0;
    qint64 range[4];
    if (!CSG_SignatureV::ReadByteRange(signature, file.size(), range))
        return 4;
    // The signed revision: the file up to the end of the last range, the gap included.
    const qint64 gapBegin = range[0] + range[1];
    if (!qx::pdfcore::objectNumbersInRegion(m_document, gapBegin, range[2]).empty())
        return -1;
    const qint64 signedEnd = range[2] + range[3];
    scan(signedEnd, file.size());
    if (m_changed.empty())
        return range[0] == 0 ? 0 : 4;
    const Document revision = ParseRevision(file.left(signedEnd), m_facade);
    if (revision.isNull())
        return 4;
    const int revisionObjects = qx::pdfcore::objectCount(revision);
    const int infoNumber = qx::pdfcore::trailer(revision).get("Info").objectNumber();
    for (auto it = m_changed.begin(); it != m_changed.end();) {
        const bool present = it->first < revisionObjects &&
            !qx::pdfcore::objectByNumber(revision, it->first).isNull();
        if (!present || (infoNumber > 0 && it->first == infoNumber))
            it = m_changed.erase(it);
        else
            ++it;
    }
    if (m_changed.empty())
        return 2;
    m_level = 3;
    {
        // The level of the dictionary as CSG_SignatureV reads it.
        const Object references = signature.get("Reference");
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
        if (level >= 0)
            m_level = level;
    }
    const int answer = CheckChanges(m_level, revision);
    Document(revision).close();
    if (answer == -1)
        return 3;
    return range[0] == 0 ? 2 : 4;
}

bool CSG_DMDetector::judge(
    int number, const Object& current, const Object& old, int level, const Document& s)
{
    if (level == 1)
        return false;
    const std::vector<Object> pages = qx::pdfcore::pageDictionaries(s);
    const Object catalog = qx::pdfcore::catalog(s);
    const Object acroForm = catalog.get("AcroForm");
    const Object fields = acroForm.get("Fields");
    auto is = [number](const Object& o) { return qx::pdfcore::indirectNumberOf(o) == number; };
    auto inPageAnnots = [&] {
        for (const Object& page : pages) {
            const Object annots = page.get("Annots");
            if (is(annots) || RefersTo(annots, number))
                return true;
        }
        return false;
    };
    auto inFields = [&] { return is(fields) || RefersTo(fields, number); };
    if (current.isStream()) {
        for (const Object& page : pages) {
            const Object contents = page.get("Contents");
            if (is(contents) || RefersTo(contents, number))
                return false;
            const Object resources = qx::pdfcore::inheritedPageAttribute(page, "Resources");
            if (is(resources) || RefersTo(resources, number))
                return false;
        }
        // Any other stream only where the form or the annotations reach it.
        if (is(catalog.get("Metadata")))
            return true;
        if (level >= 2 && (inFields() || RefersTo(acroForm.get("DR"), number)))
            return true;
        return level >= 3 && inPageAnnots();
    }
    if (current.isArray()) {
        if (level == 2)
            return false;
        return inPageAnnots() || inFields();
    }
    if (current.isDictionary()) {
        for (const Object& page : pages) {
            if (!is(page))
                continue;
            if (level == 2)
                return false;
            return old.isDictionary() && sameExcept(current, old, {"Annots"});
        }
        if (is(acroForm))
            return true;
        if (is(catalog)) {
            if (!old.isDictionary())
                return false;
            if (level == 3) {
                const Object a = current.get("Names");
                const Object b = old.get("Names");
                if (!ObjectsEqual(a, b) &&
                    !(a.isDictionary() && b.isDictionary() && sameExcept(a, b, {"AP"})))
                    return false;
                return sameExcept(current, old, {"Metadata", "Version", "AcroForm", "Names"});
            }
            return sameExcept(current, old, {"Metadata", "Version"});
        }
        if (is(qx::pdfcore::trailer(s).get("Info")))
            return true;
        if (inFields() || RefersTo(acroForm.get("DR"), number))
            return true;
        const Object names = catalog.get("Names");
        const Object ap = names.isDictionary() ? names.get("AP") : Object();
        if (!ap.isNull() && is(ap))
            return true;
        if (!names.isNull() && is(names))
            return old.isDictionary() && sameExcept(current, old, {"AP"});
        return inPageAnnots();
    }
    return false;
}

int CSG_DMDetector::CheckChanges(int level, const Document& signedRevision)
{
    bool permitted = false;
    for (const auto& [number, current] : m_changed) {
        if (current.isNull())
            continue;
        const Object old = qx::pdfcore::objectByNumber(signedRevision, number);
        if (ObjectsEqual(current, old))
            continue;
        if (!judge(number, current, old, level, signedRevision))
            return -1;
        permitted = true;
    }
    return permitted ? 1 : 0;
}

// CPDE_MarkupAnnotFDFMgr: copies the comments of an FDF file into a document: the annotation
// dictionaries object by object, re-linked among themselves (pop-ups, parents, replies), their
// default-appearance fonts mapped onto fonts of the target page; the annotation objects are made
// last.
#pragma once

#include "host/host_types.h"
#include "pdfcore/object.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class IPDE_App;
class IPDE_PEDocument;
class IPDE_PEPage;

// The copies of one import, by the identity of their source objects.
using PDE_FdfCopyMap = std::map<std::pair<int, std::uintptr_t>, qx::pdfcore::Object>;

class CPDE_MarkupAnnotFDFMgr {
public:
    using Object = qx::pdfcore::Object;

    CPDE_MarkupAnnotFDFMgr(IPDE_App* app, int option)
        : m_app(app)
        , m_option(option)
    {}
    virtual ~CPDE_MarkupAnnotFDFMgr() = default;

    // 1 when the file held an FDF annotation array (also an empty one: `result` -1); `result` 1
    // once an annotation dictionary was copied. Nothing changes without the annotation
    // permission.
    BOOL ImportComments(IPDE_PEDocument* document, const QString& path, int* result);
    // The copy of `dict` (and of the replies, pop-ups and parents it needs) on `page`; the page's
    // own annotation of the same "NM" when there is one.
    Object CopyAnnotDict(IPDE_PEDocument* document, const Object& sourceAnnots, PDE_FdfCopyMap& map,
        const Object& dict, std::vector<Object>& copied, IPDE_PEPage* page, int* result);
    // A deep copy of `source` in `target`; objects reached twice are copied once.
    Object CopyObject(
        const Object& source, const qx::pdfcore::Document& target, PDE_FdfCopyMap& map);
    // The resource name of a font of the target page standing for the default-appearance font
    // `name`; empty when none can be had.
    QByteArray ResolveAppearanceFont(const QByteArray& name, int pageIndex);

private:
    void createAnnots(IPDE_PEDocument* document, const Object& dict, std::vector<Object>& copied,
        std::vector<std::pair<int, std::uintptr_t>>& done);

    IPDE_App* m_app;
    int m_option;                           // not read
    IPDE_PEDocument* m_document = nullptr;  // the target of the running import
};

// The base-14 expansion of a default-appearance font name ("HeBo" -> "Helvetica-Bold") and
// whether the result counts as a standard font ("Courier", "Helvetica", "Symbol", "Times Roman").
QByteArray ExpandBase14FontName(const QByteArray& name, BOOL* standard);

// The two XML streams a page carries while its text is edited: "xmlParaInfo" (the rectangles of
// paragraphs the editor made or changed) and "xmlParaLinks" (chains of linked paragraphs).
#pragma once

#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QByteArray>

#include <vector>

class IPDE_PEPage;

// An entry of a link chain; page and page index are set once loaded for a page.
struct CPDE_CE_ParaLinkEntry {
    IPDE_PEPage* page = nullptr;
    int pageIndex = -1;
    qx::pdfcore::Rect rect;
};
using CPDE_CE_ParaLinkGroup = std::vector<CPDE_CE_ParaLinkEntry>;
using CPDE_CE_ParaLinks = std::vector<CPDE_CE_ParaLinkGroup>;

namespace qx::contentedit {

// The stream the page's key refers to; made (empty, /SubType /XML, /Type /key) when missing and
// create is set. Null otherwise.
pdfcore::Object GetOrCreateXmlStream(const pdfcore::Document& document,
    const pdfcore::Object& pageDict, const char* key, bool create);

void ReadParaInfoRects(const pdfcore::Object& pageDict, std::vector<pdfcore::Rect>& out);
void WriteParaInfoRects(const pdfcore::Document& document, const pdfcore::Object& pageDict,
    const std::vector<pdfcore::Rect>& rects);
void ReadParaLinks(const pdfcore::Object& pageDict, CPDE_CE_ParaLinks& out);
void WriteParaLinks(const pdfcore::Document& document, const pdfcore::Object& pageDict,
    const CPDE_CE_ParaLinks& groups);
// Removes from the stored groups one matching entry per new entry, then appends the new groups.
void MergeParaLinks(const pdfcore::Document& document, const pdfcore::Object& pageDict,
    const CPDE_CE_ParaLinks& groups);
// The Rect attribute of the root's first child; empty when there is none.
QByteArray ReadFirstRectAttribute(const pdfcore::Object& stream);

// The rectangle list text ("l,b,r,t;" per rectangle, six decimals, C locale) and its reading.
QByteArray FormatRectList(const std::vector<pdfcore::Rect>& rects);
std::vector<pdfcore::Rect> ParseRectList(const QByteArray& value);

// All four sides differ by less than tolerance.
bool RectsMatch(const pdfcore::Rect& a, const pdfcore::Rect& b, float tolerance);

}  // namespace qx::contentedit

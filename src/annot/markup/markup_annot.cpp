/*
 * Keeps a comment's properties in its annotation dictionary: setters write keys there, getters
 * read them back, and pop-up, hint and relation lists are the main state held in the object.
 * Relations are stored as "IRT" and "RT" in the child's dictionary; the reply, group and state
 * lists are derived from them and rebuilt by RebuildAnnotRelations after loading. Whoever changes
 * "IRT" must file the link again, since children are looked up through that index. Text style for
 * rich contents is gathered from the default appearance and the appearance stream. Review states
 * are hidden annotations hung on the comment or on one another.
 */
#include "annot/markup/markup_annot.h"

#include "annot/annot_relations.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/tool_defaults.h"
#include "annot/note/popup_hint.h"

#include "annot/date_time.h"
#include "document/core_annot.h"
#include "host/annot_subtypes.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/appearance.h"
#include "pdfcore/content_words.h"
#include "pdfcore/font.h"
#include "pdfcore/number_format.h"

#include <pugixml.hpp>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <sstream>
#include <unordered_set>

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

// The position in the table is the style number used by the setters and getters, so the order must
// not change.
constexpr const char* kLineEndings[] = {"None", "Square", "Circle", "Diamond", "OpenArrow",
    "ClosedArrow", "Butt", "ROpenArrow", "RClosedArrow", "Slash"};
// Position plus one is the border style number: 1 is "S", 2 is "D", up to 5 for "U".
constexpr const char* kBorderStyles[] = {"S", "D", "B", "I", "U"};

// The fraction is cut off, so 0.5 gives 127.
int toByte(double component)
{
    return int(component * 255);
}

// "RT" of a dictionary, /R when absent.
std::string replyType(const Object& dict)
{
    // An "IRT" without "RT" therefore counts as a reply.
    const Object rt = dict.get("RT");
    return rt.isName() ? rt.toName() : std::string("R");
}

QByteArray bytesOf(const Object& value)
{
    return value.isName() ? QByteArray::fromStdString(value.toName()) : value.toBytes();
}

// A string or name entry as bytes; 0 and `out` unchanged without one.
BOOL readBytes(const Object& dict, const char* key, QByteArray* out)
{
    const Object value = dict.get(key);
    if (!value.isString() && !value.isName())
        return 0;
    if (out)
        *out = bytesOf(value);
    return 1;
}

// [red green blue] of a COLORREF, each byte divided by 255.
Object colorArray(const Document& document, COLORREF color)
{
    // Red comes from the low byte: 0x0000FF gives [1 0 0].
    Object c = Object::newArray(document, 3);
    for (int shift : {0, 8, 16})
        c.append(Object::real(((color >> shift) & 0xff) / 255.0));
    return c;
}

// The account's login name; empty when it cannot be had.
QString userLoginName()
{
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

}  // namespace

// ---- Lists ----

PDE_AnnotNode* InsertAnnotNode(
    PDE_AnnotNode** head, PDE_AnnotNode* anchor, int position, CPDE_Annot* annot)
{
    // Position 3 inserts behind the anchor, 4 at the end of the list, and other values before the
    // anchor. Without an anchor the head stands in, so a null anchor with position 0 makes the new
    // node the head. The node only points to the annotation and does not own it.
    if (!head || position > 4)
        return nullptr;
    auto* node = new PDE_AnnotNode {nullptr, nullptr, annot};
    // In an empty list the position no longer matters.
    if (!*head) {
        *head = node;
        return node;
    }
    if (!anchor)
        anchor = *head;
    // The end of the list is reached by walking to the last node and then inserting behind it as
    // for position 3.
    if (position == 4) {
        anchor = *head;
        while (anchor->next)
            anchor = anchor->next;
        position = 3;
    }
    if (position == 3) {
        node->prev = anchor;
        node->next = anchor->next;
        if (anchor->next)
            anchor->next->prev = node;
        anchor->next = node;
    } else {
        node->next = anchor;
        node->prev = anchor->prev;
        // Without a predecessor the anchor was the head, so the caller's head pointer has to move
        // to the new node.
        if (anchor->prev)
            anchor->prev->next = node;
        else
            *head = node;
        anchor->prev = node;
    }
    return node;
}

int CPDE_MarkupAnnot::countList(PDE_AnnotNode* head)
{
    int n = 0;
    for (; head; head = head->next)
        ++n;
    return n;
}

// Counts from 1; 0, negative numbers and numbers past the end give null.
CPDE_Annot* CPDE_MarkupAnnot::listAt(PDE_AnnotNode* head, int index)
{
    if (index < 1)
        return nullptr;
    for (int i = 1; head; head = head->next, ++i)
        if (i == index)
            return head->annot;
    return nullptr;
}

// Frees the nodes but not the annotations they point to. The successor is read before the node is
// deleted, and the head ends up null, so a second call does nothing.
void CPDE_MarkupAnnot::clearList(PDE_AnnotNode*& head)
{
    while (head) {
        PDE_AnnotNode* next = head->next;
        head->annot = nullptr;
        delete head;
        head = next;
    }
}

// Removes the first node that holds the annotation and repairs both neighbours, or the head when
// there is no predecessor. The annotation itself is not touched.
bool CPDE_MarkupAnnot::unlink(PDE_AnnotNode*& head, CPDE_Annot* annot)
{
    for (PDE_AnnotNode* n = head; n; n = n->next) {
        if (n->annot != annot)
            continue;
        if (n->prev)
            n->prev->next = n->next;
        else
            head = n->next;
        if (n->next)
            n->next->prev = n->prev;
        delete n;
        return true;
    }
    return false;
}

// ---- Free functions ----

QByteArray LineEndingToName(int style)
{
    return (style >= 1 && style <= 9) ? QByteArray(kLineEndings[style]) : QByteArray("None");
}

// The search starts at 1, so "None" and unknown names both end at 0.
int LineEndingFromName(const QByteArray& name)
{
    for (int i = 1; i <= 9; ++i)
        if (name == kLineEndings[i])
            return i;
    return 0;
}

// Returns the place of the dictionary in the page's "Annots" array, or -1 when the page or the
// entry is not found. The page is reached through the page tree, using "Count" to skip whole
// branches.
int FindAnnotIndexInPage(Document* document, int pageIndex, const Object& annotDict)
{
    if (!document || annotDict.isNull() || pageIndex < 0)
        return -1;
    const Object pages = qx::pdfcore::catalog(*document).get("Pages");
    // Walk the page tree to the page.
    Object node = pages;
    int remaining = pageIndex;
    // The bound ends the walk in a tree whose nodes refer back to themselves.
    for (int depth = 0; depth < 64 && node.isDictionary(); ++depth) {
        if (node.get("Type").isName("Page") || !node.get("Kids").isArray())
            break;
        const Object kids = node.get("Kids");
        Object next;
        for (int i = 0; i < kids.size(); ++i) {
            const Object kid = kids.at(i);
            // A node with "Kids" stands for "Count" pages, any other for one. For page index 5 and
            // branches of 3 and 4 pages, the first is skipped, leaving 2, and the second is
            // entered.
            const int count = kid.get("Kids").isArray() ? int(kid.get("Count").toInt()) : 1;
            if (remaining < count) {
                next = kid;
                break;
            }
            remaining -= count;
        }
        // When no branch holds the page, this is a null object, which ends the loop and leads to
        // -1.
        node = next;
    }
    // A remainder means the walk stopped at a page other than the one asked for.
    if (!node.isDictionary() || remaining != 0)
        return -1;
    const Object annots = node.get("Annots");
    return annots.isArray() ? qx::pdfcore::indexInArray(annots, annotDict) : -1;
}

BOOL IsMarkupSubtype(const QByteArray& subtype)
{
    const PDE_AnnotSubtypeInfo* info =
        FindAnnotSubtype(std::string_view(subtype.constData(), size_t(subtype.size())));
    return info && info->comment ? 1 : 0;
}

// Two conditions have to hold: the object is of the markup class, and the subtype in its
// dictionary is listed as a comment.
BOOL IsMarkupAnnot(CReader_Annot* annot)
{
    auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot);
    return markup ? IsMarkupSubtype(markup->GetCoreSubtype()) : 0;
}

// The kind decides how SetReviewState stores a state: 0 adds a link to a chain of states, 1 keeps
// one state that is updated. "Review" and "MigrationStatus" share kind 0, so GetLatestState does
// not tell them apart.
int GetStateModelKind(const QByteArray& model)
{
    if (model == "Review" || model == "MigrationStatus")
        return 0;
    if (model == "Marked")
        return 1;
    return 2;
}

void RebuildAnnotRelations(CPDE_MarkupAnnot* annot)
{
    if (!annot)
        return;
    // The annotation and its replies below it, depth first in page order, with a stack of our
    // own; replies nested deeper than the bound keep the relations they have.
    constexpr int kMaxReplyDepth = 64;
    // An annotation is queued once at most, so replies that refer to each other in a circle cannot
    // keep the loop going.
    std::unordered_set<CPDE_MarkupAnnot*> visited {annot};
    std::vector<std::pair<CPDE_MarkupAnnot*, int>> pending {{annot, 0}};
    std::vector<CPDE_MarkupAnnot*> children;
    while (!pending.empty()) {
        const auto [next, depth] = pending.back();
        pending.pop_back();
        children.clear();
        // Fills the lists of this annotation and hands back its children, which are the next to
        // visit. The vector is reused, so it is emptied first.
        next->RebuildRelations(children);
        // At the bound the annotation's own lists are still rebuilt; only its children are not
        // followed.
        if (depth >= kMaxReplyDepth)
            continue;
        // Pushed in reverse because the stack hands out the last entry first; the first child on
        // the page is thus visited first.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            if (visited.insert(*child).second)
                pending.emplace_back(*child, depth + 1);
    }
}

// ---- Construction ----

CPDE_MarkupAnnot::CPDE_MarkupAnnot(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page)
    : CPDE_Annot(coreAnnot, page)
    , m_pMarkupAnnot(coreAnnot)
{
    // A missing "Type" is filled in as soon as the object is made, so merely wrapping an
    // annotation can change its dictionary.
    Object dict = GetAnnotDict();
    if (dict.isDictionary() && !dict.contains("Type"))
        dict.set("Type", Object::name("Annot"));
    // Files the "IRT" found in the dictionary so that the parent can find this annotation through
    // IndexedReplies.
    qx::annot::FileReplyLink(this);
}

CPDE_MarkupAnnot::~CPDE_MarkupAnnot()
{
    // The link is withdrawn before the object goes, so the index is not left with a pointer to it.
    qx::annot::ForgetReplyLink(this);
    DestroyHoverHint();
    delete m_pPopup;  // the pop-up annotation stays in the document
    m_pPopup = nullptr;
    // The lists free their nodes only; replies, group members and states live on.
    ClearReplyList();
    ClearGroupList();
    ClearStateList();
}

int CPDE_MarkupAnnot::SetPage(IPDE_PEPage* page)
{
    const int result = CPDE_Annot::SetPage(page);
    // Filed after the base class has taken the new page, because replies are looked up by page.
    qx::annot::FileReplyLink(this);
    return result;
}

// Null while the annotation has no page or the page no document; setters that need new arrays or
// dictionaries then do nothing.
Document* CPDE_MarkupAnnot::pdfDocument()
{
    IPDE_PEPage* page = GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    return doc ? doc->GetPDFDocument() : nullptr;
}

CPDE_MarkupAnnot* CPDE_MarkupAnnot::findMarkup(const Object& dict)
{
    IPDE_PEPage* page = GetPage();
    if (!page || !dict.isDictionary())
        return nullptr;
    return dynamic_cast<CPDE_MarkupAnnot*>(qx::document::FindAnnotOfDict(page, dict));
}

// Meant for writing: a missing "BS" is created and stored. The getters read the key directly so
// that reading adds nothing. Once the dictionary exists, the getters for width, style and dashes
// look there before "Border". Without a document the result may be no dictionary, so callers check
// it.
Object CPDE_MarkupAnnot::bsDict()
{
    Object dict = GetAnnotDict();
    Object bs = dict.get("BS");
    if (!bs.isDictionary() && pdfDocument()) {
        bs = Object::newDictionary(*pdfDocument());
        dict.set("BS", bs);
    }
    return bs;
}

// Like bsDict, creates the entry on demand and is therefore used by the setters alone.
Object CPDE_MarkupAnnot::beDict()
{
    Object dict = GetAnnotDict();
    Object be = dict.get("BE");
    if (!be.isDictionary() && pdfDocument()) {
        be = Object::newDictionary(*pdfDocument());
        dict.set("BE", be);
    }
    return be;
}

QByteArray CPDE_MarkupAnnot::GetCoreSubtype()
{
    return QByteArray::fromStdString(GetAnnotDict().get("Subtype").toName());
}

BOOL CPDE_MarkupAnnot::IsSameGroup(CReader_Annot* other)
{
    auto* o = dynamic_cast<CPDE_MarkupAnnot*>(other);
    if (!IsInGroup() || !o || !IsMarkupAnnot(o) || !o->IsInGroup())
        return 0;
    return GetGroupHead() == o->GetGroupHead() ? 1 : 0;
}

void CPDE_MarkupAnnot::GetCenter(qx::pdfcore::Point* out)
{
    if (!out)
        return;
    const Rect r = GetRect();
    *out = qx::pdfcore::Point {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

// Text annotations that carry a state or are marked as replies get no pop-up of their own.
// UpdateReviewStateDisplay shows the state of a reply in the pop-up of the topmost parent instead.
BOOL CPDE_MarkupAnnot::CanHavePopup()
{
    const Object dict = GetAnnotDict();
    const QByteArray subtype = GetCoreSubtype();
    if (subtype == "FreeText" || subtype == "FileAttachment" || subtype == "Popup")
        return 0;
    if (subtype == "Text") {
        if (dict.contains("State"))
            return 0;
        if (dict.contains("IRT") && dict.contains("RT") && dict.get("RT").isName("R"))
            return 0;
    }
    return 1;
}

void CPDE_MarkupAnnot::OnLoaded()
{
    // The relation lists are in place before the pop-up is created. An existing pop-up is wrapped
    // whatever the subtype, since CreatePopup asks neither CanHavePopup nor the permission.
    RebuildAnnotRelations(this);
    const Object popup = GetAnnotDict().get("Popup");
    if (popup.isDictionary())
        CreatePopup(popup);
}

BOOL CPDE_MarkupAnnot::IsValid()
{
    return GetPage() && GetPDFAnnot() ? 1 : 0;
}

// ---- Opacity and borders ----

void CPDE_MarkupAnnot::SetOpacity(int percent)
{
    // Values outside 0 to 100 are limited first: 150 is stored as 1.
    GetAnnotDict().set("CA", Object::real(std::clamp(percent, 0, 100) / 100.0));
}

BOOL CPDE_MarkupAnnot::GetOpacity(int* percent)
{
    const Object ca = GetAnnotDict().get("CA");
    if (!ca.isNumber())
        return 0;
    // Adding one half before cutting restores the stored percentage: 0.29 * 100 is slightly below
    // 29 in floating point and would otherwise read as 28.
    if (percent)
        *percent = int(std::clamp(ca.toReal(), 0.0, 1.0) * 100 + 0.5);
    return 1;
}

void CPDE_MarkupAnnot::SetBorder(const Object& array)
{
    GetAnnotDict().set("Border", array);
}

// An entry that is no array is reported as a null object.
Object CPDE_MarkupAnnot::GetBorder()
{
    const Object border = GetAnnotDict().get("Border");
    return border.isArray() ? border : Object();
}

// The width goes to "BS" and, when a "Border" array exists, there too, so that readers of either
// key see the same value. No "Border" is created.
void CPDE_MarkupAnnot::SetBorderWidth(int width)
{
    width = std::clamp(width, 0, 12);
    Object bs = bsDict();
    if (bs.isDictionary())
        bs.set("W", Object::integer(width));
    Object border = GetAnnotDict().get("Border");
    if (border.isArray()) {
        if (border.size() > 2)
            border.set(2, Object::integer(width));
        else {
            // The width is the third element, behind the two corner radii, so a shorter array is
            // filled up with zeros: [5] becomes [5 0 width].
            while (border.size() < 2)
                border.append(Object::integer(0));
            border.append(Object::integer(width));
        }
    }
}

// The output is 1 whenever 0 is returned, so callers can use it without checking the result. A
// "BS" without "W" counts as no width, and "Border" is not asked then. A stored width loses its
// fraction and is limited to 12: 2.7 reads as 2, 20 as 12.
BOOL CPDE_MarkupAnnot::GetBorderWidth(int* out)
{
    int dummy = 0;
    if (!out)
        out = &dummy;
    *out = 1;
    const Object dict = GetAnnotDict();
    const Object bs = dict.get("BS");
    double width = 0;
    if (bs.isDictionary()) {
        if (!bs.contains("W"))
            return 0;
        width = bs.get("W").toReal();
    } else {
        const Object border = dict.get("Border");
        if (!border.isArray())
            return 0;
        width = border.at(2).toReal();
    }
    *out = std::clamp(int(width), 0, 12);
    return 1;
}

void CPDE_MarkupAnnot::SetBorderStyle(int style)
{
    // A text box may have a stored width of 0; choosing a style raises it to 1 so that the border
    // can be seen.
    if (GetCoreSubtype() == "FreeText" && style != 0) {
        int width = 0;
        GetBorderWidth(&width);
        if (width <= 0)
            SetBorderWidth(1);
    }
    Object bs = bsDict();
    // Style 0 and unknown numbers leave the stored style alone.
    if (bs.isDictionary() && style >= 1 && style <= 5)
        bs.set("S", Object::name(kBorderStyles[style - 1]));
}

// Yields 1 to 5 in the order of kBorderStyles, or 0 for an entry it cannot read as a border. "BS"
// is asked first, and a missing "S" there means solid. An unknown "S" falls through to "Border",
// where a filled dash array as fourth element means dashed: [0 0 1 [3 2]] gives 2. When 0 is
// returned the output is 1, solid.
BOOL CPDE_MarkupAnnot::GetBorderStyle(int* out)
{
    int dummy = 0;
    if (!out)
        out = &dummy;
    *out = 1;
    const Object dict = GetAnnotDict();
    const Object bs = dict.get("BS");
    if (bs.isDictionary()) {
        const Object s = bs.get("S");
        const std::string name = s.isName() ? s.toName() : std::string("S");
        for (int i = 0; i < 5; ++i) {
            if (name == kBorderStyles[i]) {
                *out = i + 1;
                return 1;
            }
        }
    }
    const Object border = dict.get("Border");
    if (border.isNull())
        return 0;
    if (!border.isArray()) {
        *out = 0;
        return 1;
    }
    if (border.size() < 4)
        return 0;
    const Object dash = border.at(3);
    if (!dash.isArray()) {
        *out = 0;
        return 1;
    }
    if (dash.size() == 0)
        return 0;
    *out = 2;
    return 1;
}

void CPDE_MarkupAnnot::SetBorderEffect(int effect)
{
    // As in SetBorderStyle, a text box without a visible border is given width 1 when the plain
    // effect is chosen.
    if (GetCoreSubtype() == "FreeText" && effect != 1) {
        int width = 0;
        GetBorderWidth(&width);
        if (width < 1)
            SetBorderWidth(1);
    }
    Object be = beDict();
    // Effect 1 is stored as "C" for cloudy and 0 as "S"; other numbers change nothing.
    if (be.isDictionary() && (effect == 0 || effect == 1))
        be.set("S", Object::name(effect == 1 ? "C" : "S"));
}

BOOL CPDE_MarkupAnnot::GetBorderEffect(int* out)
{
    if (out)
        *out = 0;
    const Object be = GetAnnotDict().get("BE");
    if (!be.isDictionary())
        return 0;
    const Object s = be.get("S");
    // A missing "S" means no effect, and each name other than "S" counts as cloudy.
    const std::string name = s.isName() ? s.toName() : std::string("S");
    if (out)
        *out = name != "S" ? 1 : 0;
    return 1;
}

void CPDE_MarkupAnnot::SetDashPattern(const CPDE_MarkupAnnotDashPattern& pattern)
{
    Document* doc = pdfDocument();
    if (!doc)
        return;
    // Builds a new array at each call, so "BS" and "Border" get one each and a later change to one
    // does not reach the other.
    auto makeArray = [&] {
        Object array = Object::newArray(*doc);
        for (int i = 0; pattern.m_pEntries && i < pattern.m_nCount; ++i) {
            array.append(Object::integer(pattern.m_pEntries[i].dash));
            array.append(Object::integer(pattern.m_pEntries[i].gap));
        }
        return array;
    };
    Object bs = bsDict();
    bs.set("D", makeArray());
    Object border = GetAnnotDict().get("Border");
    if (border.isArray()) {
        // The dash array has to be the fourth element. A shorter "Border" is first filled up to
        // radii 0 and 0 and width 1, so an empty array ends as [0 0 1 [...]].
        while (border.size() < 3)
            border.append(Object::integer(border.size() == 2 ? 1 : 0));
        if (border.size() > 3)
            border.set(3, makeArray());
        else
            border.append(makeArray());
    }
}

// Returns 1 in every case. The dashes come from "BS" when that is a dictionary, even if it has no
// "D", and from "Border" otherwise.
BOOL CPDE_MarkupAnnot::GetDashPattern(CPDE_MarkupAnnotDashPattern* out)
{
    if (!out)
        return 1;
    out->Clear();
    const Object dict = GetAnnotDict();
    const Object bs = dict.get("BS");
    Object dash;
    if (bs.isDictionary()) {
        dash = bs.get("D");
    } else {
        const Object border = dict.get("Border");
        if (border.isArray())
            dash = border.at(3);
    }
    // Without an array the pattern is three units on and three off, the PDF default for dashed
    // borders.
    if (!dash.isArray()) {
        out->SetCount(1);
        out->m_pEntries[0] = {3, 3};
        return 1;
    }
    const int n = dash.size();
    if (n == 0) {
        out->SetCount(1);
        return 1;
    }
    // Elements are paired as dash and gap, and an odd last one serves as its own gap: [4] gives
    // (4, 4), and [4 2 6] gives (4, 2) and (6, 6).
    out->SetCount((n + 1) / 2);
    for (int i = 0; i < out->m_nCount; ++i) {
        const int a = int(dash.at(2 * i).toInt());
        const int b = 2 * i + 1 < n ? int(dash.at(2 * i + 1).toInt()) : a;
        out->m_pEntries[i] = {a, b};
    }
    return 1;
}

void CPDE_MarkupAnnot::SetBorderEffectIntensity(float intensity)
{
    Object be = beDict();
    if (be.isDictionary())
        be.set("I", Object::real(intensity));
}

BOOL CPDE_MarkupAnnot::GetBorderEffectIntensity(int* out)
{
    if (out)
        *out = 0;
    const Object be = GetAnnotDict().get("BE");
    if (!be.isDictionary())
        return 0;
    if (out)
        *out = int(be.get("I").toInt(0));
    return 1;
}

// ---- Line endings ----

void CPDE_MarkupAnnot::SetLineEndingStart(int style)
{
    Object dict = GetAnnotDict();
    Object le = dict.get("LE");
    // Without a usable array both ends are written, the other one as "None".
    if (!le.isArray() || le.size() == 0) {
        SetLineEndings(style, 0);
        return;
    }
    // The array is changed in place, so it is not stored into the dictionary again.
    le.set(0, Object::name(LineEndingToName(style).toStdString()));
}

void CPDE_MarkupAnnot::SetLineEndingEnd(int style)
{
    Object dict = GetAnnotDict();
    Object le = dict.get("LE");
    if (!le.isArray() || le.size() == 0) {
        SetLineEndings(0, style);
        return;
    }
    const Object name = Object::name(LineEndingToName(style).toStdString());
    // An array with just the start gets the end appended, and the start keeps its style.
    if (le.size() > 1)
        le.set(1, name);
    else
        le.append(name);
}

void CPDE_MarkupAnnot::SetLineEndings(int start, int end)
{
    Document* doc = pdfDocument();
    if (!doc)
        return;
    Object le = Object::newArray(*doc, 2);
    le.append(Object::name(LineEndingToName(start).toStdString()));
    le.append(Object::name(LineEndingToName(end).toStdString()));
    GetAnnotDict().set("LE", le);
}

// Either output may be null, and both are set to 0 before the entry is read. A single name applies
// to both ends; in an array a missing second element leaves the end at 0. 0 is returned only when
// "LE" is absent.
BOOL CPDE_MarkupAnnot::GetLineEndings(int* start, int* end)
{
    if (start)
        *start = 0;
    if (end)
        *end = 0;
    const Object le = GetAnnotDict().get("LE");
    if (le.isNull())
        return 0;
    if (le.isArray()) {
        if (start && le.size() > 0)
            *start = LineEndingFromName(bytesOf(le.at(0)));
        if (end && le.size() > 1)
            *end = LineEndingFromName(bytesOf(le.at(1)));
    } else if (le.isName()) {
        const int style = LineEndingFromName(bytesOf(le));
        if (start)
            *start = style;
        if (end)
            *end = style;
    }
    return 1;
}

BOOL CPDE_MarkupAnnot::GetLineEndingStart(int* out)
{
    return GetLineEndings(out, nullptr);
}

BOOL CPDE_MarkupAnnot::GetLineEndingEnd(int* out)
{
    return GetLineEndings(nullptr, out);
}

// ---- Dates, texts, names ----

void CPDE_MarkupAnnot::SetCreationDate(const CPDE_DateTime& date)
{
    GetAnnotDict().set("CreationDate", Object::string(date.ToPDFDateString()));
}

BOOL CPDE_MarkupAnnot::GetCreationDate(CPDE_DateTime& out)
{
    const Object value = GetAnnotDict().get("CreationDate");
    if (!value.isString())
        return 0;
    out.FromPDFDateString(value.toBytes());
    return 1;
}

void CPDE_MarkupAnnot::SetModificationDate(const CPDE_DateTime& date)
{
    GetAnnotDict().set("M", Object::string(date.ToPDFDateString()));
}

BOOL CPDE_MarkupAnnot::GetModificationDate(CPDE_DateTime& out)
{
    const Object value = GetAnnotDict().get("M");
    if (!value.isString())
        return 0;
    // A date that names no day (zeros, as some producers write) is no date.
    CPDE_DateTime date = out;
    // Parsed into a copy, so the caller's date stays as it was when the entry turns out invalid.
    date.FromPDFDateString(value.toBytes());
    if (!date.IsValid())
        return 0;
    out = date;
    return 1;
}

void CPDE_MarkupAnnot::RemoveModificationDate()
{
    Object dict = GetAnnotDict();
    if (dict.contains("M"))
        dict.remove("M");
}

void CPDE_MarkupAnnot::SetSubject(const QString& subject)
{
    GetAnnotDict().set("Subj", Object::textString(subject));
}

BOOL CPDE_MarkupAnnot::GetSubject(QString* out)
{
    const Object value = GetAnnotDict().get("Subj");
    if (!value.isString())
        return 0;
    if (out)
        *out = value.toText();
    return 1;
}

void CPDE_MarkupAnnot::SetIntent(const QByteArray& intent)
{
    GetAnnotDict().set("IT", Object::name(intent.toStdString()));
}

QByteArray CPDE_MarkupAnnot::GetIntent()
{
    return bytesOf(GetAnnotDict().get("IT"));
}

void CPDE_MarkupAnnot::SetRotate(int degrees)
{
    // Brings negative angles into 0 to 359: for -90 the remainder is 89, giving 270; for -360 it
    // is 359, giving 0. Widening before the sign change keeps the smallest int from overflowing.
    // Angles of 360 and more are stored unchanged.
    if (degrees < 0)
        degrees = 359 - ((-(long long)degrees - 1) % 360);
    GetAnnotDict().set("Rotate", Object::integer(degrees));
}

BOOL CPDE_MarkupAnnot::GetRotate(int* out)
{
    if (out)
        *out = 0;
    const Object value = GetAnnotDict().get("Rotate");
    if (!value.isNumber())
        return 0;
    if (out)
        *out = int(value.toInt());
    return 1;
}

// With `remove` set the colour argument is ignored and the key disappears, which GetColor reports
// as 0.
void CPDE_MarkupAnnot::SetColor(COLORREF color, BOOL remove)
{
    Object dict = GetAnnotDict();
    if (remove) {
        dict.remove("C");
        return;
    }
    if (Document* doc = pdfDocument())
        dict.set("C", colorArray(*doc, color));
}

BOOL CPDE_MarkupAnnot::GetColor(COLORREF* out)
{
    if (out)
        *out = 0;
    const Object c = GetAnnotDict().get("C");
    if (!c.isArray())
        return 0;
    int r = 0;
    int g = 0;
    int b = 0;
    auto at = [&](int i) { return c.at(i).toReal(); };
    // The number of components selects the colour space: one is grey, three are RGB, four are
    // CMYK. Other lengths, such as an empty array, give black with the result 1.
    switch (c.size()) {
    case 1:
        r = g = b = toByte(at(0));
        break;
    case 3:
        r = toByte(at(0));
        g = toByte(at(1));
        b = toByte(at(2));
        break;
    case 4:
        // Black is added to each ink and the sum is capped at 1, so a component cannot fall below
        // 0: cyan 0.2 with black 0.5 gives 0.3, or 76.
        r = toByte(1 - std::min(1.0, at(0) + at(3)));
        g = toByte(1 - std::min(1.0, at(1) + at(3)));
        b = toByte(1 - std::min(1.0, at(2) + at(3)));
        break;
    default:
        break;
    }
    if (out)
        *out = MakeColorRef(r, g, b);
    return 1;
}

void CPDE_MarkupAnnot::SetInteriorColor(COLORREF color, int remove)
{
    Object dict = GetAnnotDict();
    if (remove == 1) {
        dict.remove("IC");
        return;
    }
    if (Document* doc = pdfDocument())
        dict.set("IC", colorArray(*doc, color));
}

// An absent entry sets `noFill`, returns 0 and leaves the colour at -1, which lets callers tell
// "no fill" from black.
BOOL CPDE_MarkupAnnot::GetInteriorColor(COLORREF* out, BOOL* noFill)
{
    if (out)
        *out = COLORREF(-1);
    if (noFill)
        *noFill = 0;
    const Object ic = GetAnnotDict().get("IC");
    if (ic.isNull()) {
        if (noFill)
            *noFill = 1;
        return 0;
    }
    if (!ic.isArray())
        return 1;
    int v[3] = {};
    // Rounded to the nearest byte, so 0.5 gives 128.
    for (int i = 0; i < 3; ++i)
        v[i] = i < ic.size() ? int(ic.at(i).toReal() * 255 + 0.5) : 0;
    if (out)
        *out = MakeColorRef(v[0], v[1], v[2]);
    return 1;
}

void CPDE_MarkupAnnot::SetDefaultAppearance(const CPDE_MarkupAnnotDefAppearance& da)
{
    Object dict = GetAnnotDict();
    // An empty text removes the key, so that no empty "DA" is left behind.
    if (da.GetString().isEmpty())
        dict.remove("DA");
    else
        dict.set("DA", Object::string(da.GetString()));
}

BOOL CPDE_MarkupAnnot::GetDefaultAppearance(CPDE_MarkupAnnotDefAppearance* out)
{
    const Object da = GetAnnotDict().get("DA");
    // The output is overwritten in both cases; without a string it becomes the empty appearance.
    if (out)
        out->SetString(da.isString() ? da.toBytes() : QByteArray());
    return da.isString() ? 1 : 0;
}

void CPDE_MarkupAnnot::SetName(const QByteArray& name)
{
    GetAnnotDict().set("NM", Object::string(name));
}

BOOL CPDE_MarkupAnnot::GetName(QByteArray* out)
{
    // Accepts a PDF name as well as a string, although SetName writes a string.
    return readBytes(GetAnnotDict(), "NM", out);
}

void CPDE_MarkupAnnot::SetState(const QByteArray& state)
{
    GetAnnotDict().set("State", Object::string(state));
}

BOOL CPDE_MarkupAnnot::GetState(QByteArray* out)
{
    return readBytes(GetAnnotDict(), "State", out);
}

void CPDE_MarkupAnnot::SetStateModel(const QByteArray& model)
{
    GetAnnotDict().set("StateModel", Object::string(model));
}

BOOL CPDE_MarkupAnnot::GetStateModel(QByteArray* out)
{
    return readBytes(GetAnnotDict(), "StateModel", out);
}

// ---- Pop-up, hover hint, shown flag ----

CPDE_MarkupAnnotPopup* CPDE_MarkupAnnot::CreatePopup(const Object& popupDict)
{
    // Replaces the wrapper object only. The old pop-up annotation is not deleted, in contrast to
    // DeletePopup.
    delete m_pPopup;
    m_pPopup = new CPDE_MarkupAnnotPopup(GetPage(), GetAnnotDict(), popupDict);
    m_pPopup->EnsurePopupAnnot();
    return m_pPopup;
}

// Returns the pop-up already held, whatever `create` says, and makes one only on request. Creation
// needs a page, a document and its permission; an annotation that may not have a pop-up gets null
// even if one is held.
CPDE_MarkupAnnotPopup* CPDE_MarkupAnnot::GetPopup(BOOL create)
{
    if (!CanHavePopup())
        return nullptr;
    if (m_pPopup || !create)
        return m_pPopup;
    IPDE_PEPage* page = GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc || !doc->CheckPermission(32))
        return nullptr;
    // A stored pop-up annotation is taken over; a second one would orphan it.
    const Object stored = GetAnnotDict().get("Popup");
    m_pPopup =
        new CPDE_MarkupAnnotPopup(page, GetAnnotDict(), stored.isDictionary() ? stored : Object());
    m_pPopup->EnsurePopupAnnot();
    const Rect r = m_pPopup->GetPopupRect();
    // An empty or inverted rectangle, as a new pop-up may have, is replaced by a default
    // placement.
    if (r.x0 >= r.x1 || r.y0 >= r.y1)
        m_pPopup->ResetRect();
    return m_pPopup;
}

void CPDE_MarkupAnnot::DeletePopup()
{
    if (!m_pPopup)
        return;
    // The annotation is deleted through the wrapper, so this has to come before the wrapper goes.
    m_pPopup->DeletePopupAnnot();
    delete m_pPopup;
    m_pPopup = nullptr;
}

// Asks without creating, so reading the dictionary does not add a pop-up to the document.
Object CPDE_MarkupAnnot::GetPopupDict()
{
    CPDE_MarkupAnnotPopup* popup = GetPopup(0);
    if (!popup)
        return {};
    popup->GetPopupAnnot();
    return popup->GetPopupDict();
}

BOOL CPDE_MarkupAnnot::IsShown()
{
    const int flags = GetFlags();
    // These two flags hide the annotation whatever else is set. NoView hides it too unless bit
    // 0x100 is set with it. Only when the flags allow it does the object's own shown state decide.
    if (flags & (kAnnotFlagInvisible | kAnnotFlagHidden))
        return 0;
    if ((flags & kAnnotFlagNoView) && !(flags & 0x100))
        return 0;
    return m_bShown;
}

// ---- Rich contents and the text style of "DA" ----

BOOL CPDE_MarkupAnnot::GetRichContents(QString* out)
{
    if (!m_pMarkupAnnot)
        return 1;
    // Without "RC" the rich text is made from the contents, and not written: a comment whose
    // text is not edited keeps its keys.
    const Object rc = m_pMarkupAnnot->dictionary().get("RC");
    QString text;
    // An "RC" that is present but neither stream nor string gives no text. The caller's string is
    // then left unchanged, although the result is still 1.
    if (!m_pMarkupAnnot->dictionary().contains("RC"))
        text = BuildRichContents();
    else if (rc.isStream())
        text = QString::fromUtf8(rc.readDecoded());
    else if (rc.isString())
        text = rc.toText();
    if (!text.isEmpty() && out)
        *out = text;
    return 1;
}

void CPDE_MarkupAnnot::SetRichContents(const QString& text)
{
    GetAnnotDict().set("RC", Object::textString(text));
}

// Replaces the stored rich text by one paragraph with one style made from the plain contents;
// formatting of single words in an older "RC" is lost.
void CPDE_MarkupAnnot::UpdateRichContents()
{
    if (m_pMarkupAnnot)
        SetRichContents(BuildRichContents());
}

// Makes an XHTML body with one paragraph and one span that holds the plain contents. Direction
// comes from the application settings, font and colour from the default appearance or the
// appearance stream.
QString CPDE_MarkupAnnot::BuildRichContents()
{
    if (!m_pMarkupAnnot)
        return {};
    pugi::xml_document xml;
    pugi::xml_node body = xml.append_child("body");
    body.append_attribute("xmlns") = "http://www.w3.org/1999/xhtml";
    body.append_attribute("xmlns:xfa") = "http://www.xfa.org/schema/xfa-data/1.0/";
    body.append_attribute("xfa:APIVersion") = "Acroform:2.7.0.0";
    body.append_attribute("xfa:spec") = "2.1";
    pugi::xml_node p = body.append_child("p");
    pugi::xml_node span = p.append_child("span");
    // Set as node text, so the library escapes characters such as '<' and '&' when saving.
    span.text() = GetContents().toUtf8().constData();

    IPDE_PEPage* page = GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (doc) {
        IPDE_App* app = doc->GetApp();
        int rtl = app && app->IsRightToLeftLanguage() ? 1 : 0;
        IReader_RegistryManager* store = app ? app->GetRegistryManager() : nullptr;
        const QString section = QStringLiteral("ContentEditor\\Editing");
        // The stored direction counts only while its switch is on. The application's language
        // direction is passed as the default to both lookups.
        if (store && store->GetProfileInt(section, QStringLiteral("MPDirectionEnabled"), rtl))
            rtl = store->GetProfileInt(section, QStringLiteral("MPDirection"), rtl);
        p.append_attribute("style") = rtl ? "text-align:right" : "text-align:left";
        // ShowHoverHint reads this attribute back to choose the direction of the hint.
        p.append_attribute("dir") = rtl ? "rtl" : "ltr";
    }

    QByteArray fontName;
    GetFontName(&fontName);
    if (fontName.isEmpty())
        fontName = "Helvetica";
    // A first guess from the name: "bold" may stand anywhere, while italic or oblique has to end
    // it. "Helvetica-BoldOblique" gives both.
    const QByteArray lower = fontName.toLower();
    BOOL bold = lower.contains("bold") ? 1 : 0;
    BOOL italic = lower.endsWith("italic") || lower.endsWith("oblique") ? 1 : 0;
    if (fontName.contains('#'))
        fontName = qx::pdfcore::decodePdfName(fontName);
    // When the appearance uses a substitute font, this replaces the name and both style flags;
    // otherwise the guess from the name stands.
    GetAppearanceFontStyle(&fontName, &bold, &italic);

    const COLORREF color = GetTextColor();
    // Six hexadecimal digits and the closing zero need seven bytes. Red is printed first although
    // it is the low byte of the colour.
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", unsigned(color & 0xff),
        unsigned((color >> 8) & 0xff), unsigned((color >> 16) & 0xff));
    // The sizes in their stored form, the font size following the leading; an automatic size
    // (0) is never written: it is left to the default appearance.
    std::string sizes;
    if (const float leading = GetTextLeading(); leading > 0) {
        sizes = "line-height:" + qx::pdfcore::formatG(leading) + "pt";
        if (const float size = GetTextFontSize(); size > 0)
            sizes += ",font-size:" + qx::pdfcore::formatG(size) + "pt";
    }
    const std::string style = (sizes.empty() ? std::string() : sizes + ";") +
        "font-style:" + (italic ? "italic" : "normal") +
        ";font-weight:" + (bold ? "bold" : "normal") + ";color:#" + rgb +
        ";font-family:" + QString::fromLocal8Bit(fontName).toStdString();
    span.append_attribute("style") = style.c_str();

    std::ostringstream text;
    // Raw output adds no line breaks or indents that could end up in the text. The library's own
    // declaration is suppressed because one is put in front below.
    xml.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QStringLiteral("<?xml version=\"1.0\"?>") + QString::fromStdString(text.str());
}

QByteArray* CPDE_MarkupAnnot::GetFontName(QByteArray* out)
{
    if (!out)
        return out;
    // Cleared first, so a missing or empty "DA" gives an empty name and not the caller's old one.
    out->clear();
    const Object da = m_pMarkupAnnot ? m_pMarkupAnnot->dictionary().get("DA") : Object();
    if (da.isString() && !da.toBytes().isEmpty())
        CPDE_MarkupAnnotDefAppearance(da.toBytes()).GetFont(out, nullptr);
    return out;
}

BOOL CPDE_MarkupAnnot::GetAppearanceFontStyle(QByteArray* fontName, BOOL* bold, BOOL* italic)
{
    if (!fontName)
        return 0;
    const Object fonts = GetAnnotDict().getPath("AP/N/Resources/Font");
    if (!fonts.isDictionary())
        return 0;
    Document* document = pdfDocument();
    if (!document)
        return 0;
    for (const std::string& key : fonts.keys()) {
        // The name is compared with the resource key, not with the font's base name, because the
        // default appearance refers to fonts by key.
        if (QByteArray::fromStdString(key) != *fontName)
            continue;
        const Object font = fonts.get(key);
        if (!font.isDictionary())
            continue;
        const auto loaded = qx::pdfcore::PdfFont::load(*document, font);
        // Only a font drawn with a substitute changes the outputs: bold and italic are then taken
        // from its base name and the family from the substitute. In other cases 0 is returned and
        // the outputs stay.
        if (!loaded || !loaded->program() || !loaded->program()->substitute())
            continue;
        const QByteArray base = QByteArray::fromStdString(loaded->baseFont());
        if (bold)
            *bold = IsBoldFontName(base);
        if (italic)
            *italic = IsItalicFontName(base);
        *fontName = QByteArray::fromStdString(loaded->program()->substitute()->family);
        return 1;
    }
    return 0;
}

// 0 stands for "none stored"; BuildRichContents then writes no line height.
float CPDE_MarkupAnnot::GetTextLeading()
{
    CPDE_MarkupAnnotDefAppearance da;
    float leading = 0;
    if (GetDefaultAppearance(&da))
        da.GetTextLeading(&leading);
    return leading;
}

namespace {

bool isPdfSpace(char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The size of the first "/key size Tf" of the data: 0 when the font is given up.
float fontSizeAfter(const QByteArray& data, const QByteArray& key)
{
    // For "/F1 12 Tf" with the key "F1" the scan skips the blanks, reads 12 and accepts it because
    // "Tf" follows. If another operator follows, the search goes on with the next use of the key.
    const QByteArray needle = '/' + key;
    const int n = int(data.size());
    for (int at = data.indexOf(needle); at >= 0; at = data.indexOf(needle, at + 1)) {
        int i = at + int(needle.size());
        if (i >= n || !isPdfSpace(data[i]))
            return 0;
        while (i < n && isPdfSpace(data[i]))
            ++i;
        const int start = i;
        while (i < n && ((data[i] >= '0' && data[i] <= '9') || data[i] == '.'))
            ++i;
        // When no digit or point stands here the text is empty, which converts to 0 and ends the
        // search.
        const float size = data.mid(start, i - start).toFloat();
        if (size == 0 || i >= n)
            return 0;
        if (!isPdfSpace(data[i]))
            return 0;
        while (i < n && isPdfSpace(data[i]))
            ++i;
        if (i + 1 < n - 1 && data[i] == 'T' && data[i + 1] == 'f')
            return size;
    }
    return 0;
}

}  // namespace

// A font named in "DA" settles the answer, even with size 0 for automatic. Without one, the normal
// appearance stream is searched for the first size used with one of its own fonts.
float CPDE_MarkupAnnot::GetTextFontSize()
{
    const Object daText = GetAnnotDict().get("DA");
    if (daText.isString() && !daText.toBytes().isEmpty()) {
        CPDE_MarkupAnnotDefAppearance da(daText.toBytes());
        QByteArray name;
        float size = 0;
        da.GetFont(&name, &size);
        if (!name.isEmpty())
            return size;
    }
    const Object normal = GetAnnotDict().getPath("AP/N");
    if (!normal.isStream())
        return 0;
    QByteArray data;
    // Decoding may throw on a damaged stream; the size then counts as unknown.
    try {
        data = normal.readDecoded();
    } catch (...) {
        return 0;
    }
    if (data.isEmpty())
        return 0;
    const Object fonts = normal.getPath("Resources/Font");
    if (!fonts.isDictionary())
        return 0;
    for (const std::string& key : fonts.keys()) {
        const Object font = fonts.get(key);
        // Direct font dictionaries and those without the type "Font" are passed over.
        if (!font.isIndirect() || !font.isDictionary() || !font.get("Type").isName("Font"))
            continue;
        if (const float size = fontSizeAfter(data, QByteArray::fromStdString(key)); size != 0)
            return size;
    }
    return 0;
}

namespace {

// The colour text of the first text object: up to its first "rg", cut to the operands before
// it by walking back over the blanks.
QByteArray textObjectColor(const QByteArray& data)
{
    // For "BT /F1 12 Tf 1 0 0 rg" the walk from the right meets the blanks before "rg", "0", "0"
    // and "1"; the fourth is where the operands begin, so " 1 0 0 rg" is returned.
    const int bt = data.indexOf("BT");
    const int et = data.indexOf("ET");
    if (bt < 0 || et < bt + 2)
        return {};
    const QByteArray inside = data.mid(bt + 2, et - bt - 2);
    if (inside.isEmpty())
        return {};
    const int rg = inside.indexOf("rg");
    const QByteArray color = rg >= 0 ? inside.left(rg + 2) : inside.left(1);
    QByteArray rest = color;
    int counted = 0;
    int examined = 0;
    int previous = -1;
    while (true) {
        const int blank = rest.lastIndexOf(' ');
        if (blank < 0)
            break;
        ++examined;
        // Neighbouring blanks count once, so double spaces between operands do not shift the cut.
        const bool counts = previous < 0 ? blank != 0 : blank + 1 != previous;
        if (counts && ++counted == 4)
            return color.mid(blank);
        previous = blank;
        rest = rest.left(blank);
        if (examined >= rest.size())
            break;
    }
    // Three blanks are enough when the colour comes first in the text object, as in "BT 1 0 0 rg";
    // the text then needs no cut.
    return counted == 3 ? color : QByteArray();
}

}  // namespace

// The colour drawn in the appearance stream comes first and "DA" is the fallback. With neither the
// result is 0, black.
COLORREF CPDE_MarkupAnnot::GetTextColor()
{
    const Object normal = GetAnnotDict().getPath("AP/N");
    if (normal.isStream()) {
        QByteArray data;
        try {
            data = normal.readDecoded();
        } catch (...) {
            // An unreadable stream is treated like one without text, so "DA" still gets its turn.
            data.clear();
        }
        const QByteArray text = textObjectColor(data);
        if (!text.isEmpty()) {
            CPDE_MarkupAnnotDefAppearance da(text);
            if (da.HasColor(0)) {
                COLORREF color = 0;
                int type = 0;
                da.GetColor(&color, &type, 0);
                return color;
            }
        }
    }
    CPDE_MarkupAnnotDefAppearance da;
    COLORREF color = 0;
    int type = 0;
    if (GetDefaultAppearance(&da))
        da.GetColor(&color, &type, 0);
    return color;
}

QByteArray CPDE_MarkupAnnot::CreateUniqueName()
{
    const QString uuid = CreateAnnotName();
    if (!uuid.isEmpty())
        return uuid.toLatin1();
    // Without random bytes: a name from the clock.
    auto part = [](unsigned long value) {
        // Ten bytes hold the underscore, eight hexadecimal digits and the closing zero; the mask
        // keeps a 64-bit long to those eight digits.
        char buffer[10];
        std::snprintf(buffer, sizeof buffer, "_%lX", value & 0xFFFFFFFFul);
        return QByteArray(buffer);
    };
    QByteArray name = "QelPDF_AnntFlag_";
    name += part(
        static_cast<unsigned long>(std::clock()) ^ static_cast<unsigned long>(std::time(nullptr)));
    std::srand(50);
    name += part(
        static_cast<unsigned long>(std::clock()) ^ static_cast<unsigned long>(std::time(nullptr)));
    // Reseeds the generator shared by the whole process, so other users of rand() are affected.
    std::srand(unsigned(std::clock()));
    int draw = 0;
    // Zero is drawn again because it would wipe out the clock value in the product below.
    while (draw == 0)
        draw = std::rand();
    name += part(static_cast<unsigned long>(std::clock()) * static_cast<unsigned long>(draw));
    return name;
}

// ---- Tool defaults ----

BOOL CPDE_MarkupAnnot::SaveToolDefaults(IReader_RegistryManager* store, const QString& flag)
{
    if (!store)
        return 0;
    // These are the values saved when the annotation has no such entry: black, fully opaque, no
    // author.
    COLORREF color = 0;
    GetColor(&color);
    int opacity = 100;
    GetOpacity(&opacity);
    QString author;
    GetAuthor(&author);
    QString prefix;
    const QByteArray subtype = GetCoreSubtype();
    // The flag "1" selects the "Replace" defaults whatever the subtype is. Otherwise the subtype
    // itself is the prefix, giving names such as "HighlightCommentsAPColor", and subtypes not
    // listed here save nothing.
    if (flag == QLatin1String("1"))
        prefix = QStringLiteral("Replace");
    else if (subtype == "Underline" || subtype == "Highlight" || subtype == "Squiggly" ||
        subtype == "StrikeOut" || subtype == "Caret")
        prefix = QString::fromLatin1(subtype);
    else
        return 0;
    // The names the comment module reads its defaults under.
    const QString section = QStringLiteral("Comments");
    store->WriteProfileInt(section, prefix + QStringLiteral("CommentsAPColor"), int(color));
    store->WriteProfileInt(section, prefix + QStringLiteral("CommentsAPOpacity"), opacity);
    store->WriteProfileString(section, prefix + QStringLiteral("_Author"), &author);
    return 0;
}

BOOL CPDE_MarkupAnnot::SaveThickness(IReader_RegistryManager* store, const QString& section)
{
    int width = 1;
    if (!GetBorderWidth(&width))
        width = 1;
    return store ? store->WriteProfileInt(section, QStringLiteral("Thickness"), width) : 0;
}

BOOL CPDE_MarkupAnnot::SaveBorderType(IReader_RegistryManager* store, const QString& section)
{
    if (!store)
        return 0;
    int effect = 0;
    GetBorderEffect(&effect);
    QString type = QStringLiteral("Solid");
    // A cloudy effect outranks the line style, which is then not saved.
    if (effect == 1) {
        type = QStringLiteral("Cloudy");
    } else {
        int style = 1;
        GetBorderStyle(&style);
        // Indexed by the style numbers of GetBorderStyle; 0 and 1 both read "Solid".
        static const char* const names[] = {
            "Solid", "Solid", "Dashed", "Beveled", "Inset", "Underline"};
        if (style >= 2 && style <= 5)
            type = QString::fromLatin1(names[style]);
    }
    return store->WriteProfileString(section, QStringLiteral("BorderType"), &type);
}

BOOL CPDE_MarkupAnnot::SaveDashPattern(IReader_RegistryManager* store, const QString& section)
{
    if (!store)
        return 0;
    CPDE_MarkupAnnotDashPattern pattern;
    GetDashPattern(&pattern);
    // The text is the phase followed by dash and gap pairs: phase 0 with (3, 2) and (1, 2) gives
    // "0 3 2 1 2".
    QString text = QString::number(pattern.m_nPhase);
    for (int i = 0; pattern.m_pEntries && i < pattern.m_nCount; ++i)
        text +=
            QStringLiteral(" %1 %2").arg(pattern.m_pEntries[i].dash).arg(pattern.m_pEntries[i].gap);
    return store->WriteProfileString(section, QStringLiteral("DashPattern"), &text);
}

BOOL CPDE_MarkupAnnot::SaveCloudyPattern(IReader_RegistryManager* store, const QString& section)
{
    int intensity = 0;
    GetBorderEffectIntensity(&intensity);
    return store ? store->WriteProfileInt(section, QStringLiteral("CloudyPattern"), intensity) : 0;
}

BOOL CPDE_MarkupAnnot::SaveColor(IReader_RegistryManager* store, const QString& section)
{
    COLORREF color = 0;
    GetColor(&color);
    return store ? store->WriteProfileInt(section, QStringLiteral("Color"), int(color)) : 0;
}

BOOL CPDE_MarkupAnnot::SaveFillColor(IReader_RegistryManager* store, const QString& section)
{
    if (!store)
        return 0;
    COLORREF color = 0;
    BOOL noFill = 0;
    if (GetInteriorColor(&color, &noFill) && !noFill) {
        store->WriteProfileInt(section, QStringLiteral("HasSetting"), 1);
        return store->WriteProfileInt(section, QStringLiteral("FillColor"), int(color));
    }
    // Without a fill only the switch is cleared; a fill colour saved earlier stays in the store.
    return store->WriteProfileInt(section, QStringLiteral("HasSetting"), 0);
}

BOOL CPDE_MarkupAnnot::SaveLineStarting(IReader_RegistryManager* store, const QString& section)
{
    int style = 0;
    GetLineEndingStart(&style);
    const QString name = QString::fromLatin1(LineEndingToName(style));
    return store ? store->WriteProfileString(section, QStringLiteral("LineStarting"), &name) : 0;
}

BOOL CPDE_MarkupAnnot::SaveLineEnding(IReader_RegistryManager* store, const QString& section)
{
    int style = 0;
    GetLineEndingEnd(&style);
    const QString name = QString::fromLatin1(LineEndingToName(style));
    return store ? store->WriteProfileString(section, QStringLiteral("LineEnding"), &name) : 0;
}

BOOL CPDE_MarkupAnnot::SaveOpacity(IReader_RegistryManager* store, const QString& section)
{
    int opacity = 100;
    if (!GetOpacity(&opacity))
        opacity = 100;
    return store ? store->WriteProfileInt(section, QStringLiteral("Opacity"), opacity) : 0;
}

BOOL CPDE_MarkupAnnot::SaveAuthor(IReader_RegistryManager* store, const QString& section)
{
    if (!store)
        return 0;
    QString author;
    GetAuthor(&author);
    IPDE_PEPage* page = GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    // In author mode 1 the name from the application's identity is saved in place of the
    // annotation's own author.
    if (doc && doc->GetAuthorMode() == 1 && doc->GetApp()) {
        PDE_IdentityInfo identity;
        doc->GetApp()->GetIdentity(identity);
        author = identity.name;
    }
    return store->WriteProfileString(section, QStringLiteral("Author"), &author);
}

BOOL CPDE_MarkupAnnot::SaveSubject(IReader_RegistryManager* store, const QString& section)
{
    QString subject;
    GetSubject(&subject);
    return store ? store->WriteProfileString(section, QStringLiteral("Subject"), &subject) : 0;
}

// ---- Replies, groups, review states ----

CPDE_Annot* CPDE_MarkupAnnot::GetInReplyToAnnot()
{
    // The parent is looked up on this annotation's page.
    const Object irt = GetAnnotDict().get("IRT");
    IPDE_PEPage* page = GetPage();
    if (!irt.isDictionary() || !page)
        return nullptr;
    return dynamic_cast<CPDE_Annot*>(qx::document::FindAnnotOfDict(page, irt));
}

// A state annotation also has "IRT", so the presence of "State" rules it out here.
BOOL CPDE_MarkupAnnot::IsReply()
{
    const Object dict = GetAnnotDict();
    return dict.contains("IRT") && !dict.contains("State") && replyType(dict) == "R" ? 1 : 0;
}

CPDE_Annot* CPDE_MarkupAnnot::GetReplyParent()
{
    return IsReply() ? GetInReplyToAnnot() : nullptr;
}

BOOL CPDE_MarkupAnnot::IsInGroup()
{
    return replyType(GetAnnotDict()) == "Group" || IsGroupHead() ? 1 : 0;
}

// A head has no mark of its own: it is recognised by another annotation on the page that names it
// in "IRT" with "RT" set to "Group". The answer therefore changes when members join or leave.
BOOL CPDE_MarkupAnnot::IsGroupHead()
{
    IPDE_PEPage* page = GetPage();
    const Object dict = GetAnnotDict();
    if (!page || dict.isNull())
        return 0;
    for (CPDE_Annot* child : qx::annot::IndexedReplies(page, dict))
        if (child->GetAnnotDict().get("RT").isName("Group"))
            return 1;
    return 0;
}

CPDE_Annot* CPDE_MarkupAnnot::GetGroupHead()
{
    // One look for members on the page (IsInGroup would take a second one).
    if (IsGroupHead())
        return this;
    return replyType(GetAnnotDict()) == "Group" ? GetInReplyToAnnot() : nullptr;
}

void CPDE_MarkupAnnot::JoinGroup(CPDE_Annot* head)
{
    if (!head)
        return;
    Object dict = GetAnnotDict();
    const Object headDict = head->GetAnnotDict();
    // "IRT" has to refer to the head, and that needs indirect objects on both sides; with a direct
    // dictionary nothing is changed.
    if (!dict.isIndirect() || !headDict.isIndirect())
        return;
    dict.set("RT", Object::name("Group"));
    dict.set("IRT", headDict);
    qx::annot::FileReplyLink(this);
}

BOOL CPDE_MarkupAnnot::RemoveFromGroup()
{
    // A head is refused because its membership is written in the members' dictionaries and not in
    // its own.
    if (!IsInGroup() || IsGroupHead())
        return 0;
    Object dict = GetAnnotDict();
    dict.remove("RT");
    dict.remove("IRT");
    qx::annot::FileReplyLink(this);
    return 1;
}

// "RT" is not written. When it is absent the annotation reads as a plain reply, as in the state
// annotations of SetReviewState.
void CPDE_MarkupAnnot::SetInReplyTo(CPDE_Annot* target)
{
    if (!target)
        return;
    GetAnnotDict().set("IRT", target->GetAnnotDict());
    qx::annot::FileReplyLink(this);
}

void CPDE_MarkupAnnot::AddStateAnnot(CPDE_Annot* annot)
{
    // Appended at the end, since GetLatestState takes the last entry as the newest.
    InsertAnnotNode(&m_pStateList, nullptr, 4, annot);
}

void CPDE_MarkupAnnot::RemoveStateAnnot(CPDE_Annot* annot)
{
    unlink(m_pStateList, annot);
}

CPDE_Annot* CPDE_MarkupAnnot::AddReplyFromDict(const Object& dict)
{
    IPDE_PEPage* page = GetPage();
    // The dictionary should already name this annotation in "IRT": the key is not written here,
    // and the next rebuild of the lists goes by it.
    auto* reply = page ? dynamic_cast<CPDE_Annot*>(page->AddAnnotDict(dict, -1)) : nullptr;
    if (!reply)
        return nullptr;
    InsertAnnotNode(&m_pReplyList, nullptr, 4, reply);
    reply->NotifyCommentsService();
    return reply;
}

CPDE_Annot* CPDE_MarkupAnnot::CreateReply()
{
    IPDE_PEPage* page = GetPage();
    auto* reply = page ? dynamic_cast<CPDE_Annot*>(page->CreateAnnot("Text", Rect {})) : nullptr;
    if (!reply)
        return nullptr;
    // The keys are written before the comments service is told, so it finds a complete reply.
    Object dict = reply->GetAnnotDict();
    dict.set("RT", Object::name("R"));
    dict.set("IRT", GetAnnotDict());
    if (auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(reply))
        qx::annot::FileReplyLink(markup);
    dict.set("NM", Object::string(CreateUniqueName()));
    // Taken once, so creation and modification date are equal.
    const QByteArray now = CPDE_DateTime().ToPDFDateString();
    dict.set("CreationDate", Object::string(now));
    dict.set("M", Object::string(now));
    InsertAnnotNode(&m_pReplyList, nullptr, 4, reply);
    reply->NotifyCommentsService();
    return reply;
}

// Adds an existing dictionary as a reply placed right behind `previousDict`, both in the page's
// annotation array and in the reply list. The two orders have to agree because RebuildRelations
// restores the list from page order.
CPDE_Annot* CPDE_MarkupAnnot::InsertReplyDict(const Object& dict, const Object& previousDict)
{
    IPDE_PEPage* page = GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!page || !doc)
        return nullptr;
    // -1 stands for "no predecessor" and turns into index 0 below, the front of the array; a
    // predecessor at 4 puts the reply at 5.
    const int at = previousDict.isDictionary()
        ? FindAnnotIndexInPage(doc->GetPDFDocument(), page->GetPageIndex(), previousDict)
        : -1;
    auto* reply = dynamic_cast<CPDE_Annot*>(page->AddAnnotDict(dict, at + 1));
    if (!reply)
        return nullptr;
    CPDE_Annot* previous = previousDict.isDictionary()
        ? dynamic_cast<CPDE_Annot*>(page->FindAnnotByDict(previousDict))
        : nullptr;
    reply->NotifyCommentsService();
    Object replyDict = reply->GetAnnotDict();
    replyDict.set("RT", Object::name("R"));
    replyDict.set("IRT", GetAnnotDict());
    if (auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(reply))
        qx::annot::FileReplyLink(markup);
    // An existing name is kept, since other data may refer to the annotation by it.
    if (!replyDict.contains("NM"))
        replyDict.set("NM", Object::string(CreateUniqueName()));
    if (!previous) {
        InsertAnnotNode(&m_pReplyList, nullptr, 0, reply);
    } else {
        PDE_AnnotNode* tail = m_pReplyList;
        while (tail && tail->next)
            tail = tail->next;
        // A predecessor that is on the page but not in this list leaves the list as it is.
        for (PDE_AnnotNode* n = tail; n; n = n->prev) {
            if (n->annot == previous) {
                InsertAnnotNode(&m_pReplyList, n, 3, reply);
                break;
            }
        }
    }
    return reply;
}

// The annotation is unlinked and hidden but not deleted, so the caller's pointer stays usable.
void CPDE_MarkupAnnot::RemoveReply(CPDE_Annot* reply)
{
    if (!reply)
        return;
    Object dict = reply->GetAnnotDict();
    dict.remove("IRT");
    dict.remove("RT");
    if (auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(reply))
        qx::annot::FileReplyLink(markup);
    reply->SetFlags(kAnnotFlagInvisible | kAnnotFlagHidden);
    unlink(m_pReplyList, reply);
}

void CPDE_MarkupAnnot::RebuildRelations(std::vector<CPDE_MarkupAnnot*>& children)
{
    // Emptied before the checks, so an annotation without a page ends with no relations and not
    // with old ones.
    ClearGroupList();
    ClearReplyList();
    ClearStateList();
    IPDE_PEPage* page = GetPage();
    const Object dict = GetAnnotDict();
    if (!page || dict.isNull())
        return;
    // The children: the page's annotations whose "IRT" names this one, in page order.
    for (CPDE_Annot* each : qx::annot::IndexedReplies(page, dict)) {
        auto* child = dynamic_cast<CPDE_MarkupAnnot*>(each);
        // An annotation whose "IRT" names itself must not become its own child.
        if (!child || child == this || !IsMarkupAnnot(child))
            continue;
        const Object childDict = child->GetAnnotDict();
        const std::string rt = replyType(childDict);
        if (rt == "Group") {
            InsertAnnotNode(&m_pGroupList, nullptr, 4, child);
        } else if (child->GetCoreSubtype() == "Text") {
            // A state is told by "State" or by an "RT" other than "R", and it enters the state
            // list only with both of its keys.
            if (rt != "R" || childDict.contains("State")) {
                if (childDict.contains("StateModel") && childDict.contains("State"))
                    InsertAnnotNode(&m_pStateList, nullptr, 4, child);
            } else {
                InsertAnnotNode(&m_pReplyList, nullptr, 4, child);
            }
        }
        // Handed back even when no list took it, such as a reply that is not a text annotation, so
        // that its own replies are rebuilt too.
        children.push_back(child);
    }
}

CPDE_MarkupAnnot* CPDE_MarkupAnnot::GetLatestState(
    const QByteArray& model, const QByteArray& stateFilter)
{
    // The list has no tail pointer, so the end is searched first; the newest state is the last
    // one.
    PDE_AnnotNode* tail = m_pStateList;
    while (tail && tail->next)
        tail = tail->next;
    const int kind = GetStateModelKind(model);
    for (PDE_AnnotNode* n = tail; n; n = n->prev) {
        auto* state = dynamic_cast<CPDE_MarkupAnnot*>(n->annot);
        QByteArray entryModel;
        // Compared by kind and not by name, so a "MigrationStatus" entry also answers a question
        // for "Review".
        if (!state || !state->GetStateModel(&entryModel) || GetStateModelKind(entryModel) != kind)
            continue;
        QByteArray entryState;
        state->GetState(&entryState);
        // The filter tests just the newest entry; if that differs, older ones are not searched.
        if (!stateFilter.isEmpty() && entryState != stateFilter)
            return nullptr;
        return state;
    }
    return nullptr;
}

// Follows states from one to the next: each state's own list holds the one set after it. Steps go
// by kind, but only entries of exactly this model are counted. The n-th one is returned, counted
// from the oldest; with n = 0 nothing matches, so the walk reaches the end and `count` gets the
// total.
CPDE_MarkupAnnot* CPDE_MarkupAnnot::walkStateChain(const QByteArray& model, int n, int* count)
{
    int found = 0;
    std::vector<CPDE_MarkupAnnot*> seen;
    for (CPDE_MarkupAnnot* s = GetLatestState(model, {}); s; s = s->GetLatestState(model, {})) {
        if (std::find(seen.begin(), seen.end(), s) != seen.end())
            break;  // a cycle of links
        seen.push_back(s);
        QByteArray m;
        if (s->GetStateModel(&m) && m == model && ++found == n)
            return s;
    }
    if (count)
        *count = found;
    return nullptr;
}

int CPDE_MarkupAnnot::CountStateChain(const QByteArray& model)
{
    int count = 0;
    walkStateChain(model, 0, &count);
    return count;
}

CPDE_MarkupAnnot* CPDE_MarkupAnnot::GetStateInChain(const QByteArray& model, int n)
{
    return n > 0 ? walkStateChain(model, n, nullptr) : nullptr;
}

// The last counted state is the current one, so the chain is walked once to count and once to
// fetch. Without a state the name is empty.
QByteArray CPDE_MarkupAnnot::GetCurrentStateName(const QByteArray& model)
{
    const int depth = CountStateChain(model);
    CPDE_MarkupAnnot* last = depth > 0 ? GetStateInChain(model, depth) : nullptr;
    QByteArray state;
    if (last)
        last->GetState(&state);
    return state;
}

// A model of kind 1 with a state already set is updated in place. Otherwise a hidden text
// annotation is created and, depending on the kind, hung on this comment or on the end of its
// chain.
CPDE_MarkupAnnot* CPDE_MarkupAnnot::SetReviewState(const QByteArray& model, const QByteArray& state)
{
    const int kind = GetStateModelKind(model);
    const int depth = CountStateChain(model);
    if (kind == 1 && depth > 0) {
        CPDE_MarkupAnnot* latest = GetLatestState(model, {});
        if (latest) {
            latest->SetState(state);
            // The date is refreshed with the state, as the same annotation now records a newer
            // decision.
            latest->SetModificationDate(CPDE_DateTime());
            return latest;
        }
    }
    IPDE_PEPage* page = GetPage();
    auto* annot =
        page ? dynamic_cast<CPDE_MarkupAnnot*>(page->CreateAnnot("Text", Rect {})) : nullptr;
    if (!annot)
        return nullptr;
    annot->SetFlags(kAnnotFlagHidden | kAnnotFlagPrint);
    annot->SetStateModel(model);
    annot->SetState(state);
    annot->SetModificationDate(CPDE_DateTime());
    annot->SetColor(MakeColorRef(0, 0, 0), 0);

    static const char* const words[] = {"Accepted", "Rejected", "Cancelled", "Completed"};
    QString word;
    for (const char* w : words)
        if (state == w)
            word = QString::fromLatin1(w);
    IPDE_PEDocument* doc = page->GetDocument();
    QString author;
    const QString login = userLoginName();
    // A mark is signed with the login name unless author mode 1 is on; all other states use the
    // default author.
    if (!login.isEmpty() && (!doc || doc->GetAuthorMode() != 1) && state == "Marked")
        author = login;
    else
        author = GetDefaultAuthor(doc ? doc->GetApp() : nullptr);
    annot->SetAuthor(author);
    annot->SetContents(QStringLiteral("%1 set by %2").arg(word, author));
    annot->SetFlags(kAnnotFlagHidden | kAnnotFlagPrint | kAnnotFlagNoZoom | kAnnotFlagNoRotate);
    annot->UpdateAppearance();
    annot->GetPopup(1);

    if (kind == 1) {
        AddStateAnnot(annot);
        annot->SetInReplyTo(this);
    } else if (kind == 0) {
        CPDE_MarkupAnnot* last = this;
        // Starting with this annotation stops the search if the chain leads back to it.
        std::vector<CPDE_MarkupAnnot*> seen {this};
        while (CPDE_MarkupAnnot* next = last->GetLatestState(model, {})) {
            if (std::find(seen.begin(), seen.end(), next) != seen.end())
                break;
            seen.push_back(next);
            last = next;
        }
        // The new state goes into the list of the last one and names it in "IRT", so a later
        // rebuild from the dictionaries gives the same chain.
        last->AddStateAnnot(annot);
        annot->SetInReplyTo(last);
    }
    return annot;
}

void CPDE_MarkupAnnot::UpdateReviewStateDisplay()
{
    Object dict = GetAnnotDict();
    // Climbs from a review state through earlier states to the comment they are about. The bound
    // ends the loop if the links form a circle.
    for (int guard = 0;
         guard < 1000 && dict.get("StateModel").toBytes() == "Review" && dict.contains("IRT");
         ++guard)
        dict = dict.get("IRT");
    CPDE_MarkupAnnot* reviewed = findMarkup(dict);
    if (!reviewed)
        return;
    const Object reviewedDict = reviewed->GetAnnotDict();
    const auto isReplyDict = [](const Object& d) {
        return d.contains("IRT") && d.get("RT").isName("R");
    };
    // A reply has no note window of its own, so its state is shown on its item in the note of the
    // topmost comment.
    if (isReplyDict(reviewedDict) && !reviewedDict.contains("State")) {
        CPDE_MarkupAnnot* top = reviewed;
        for (int guard = 0; guard < 1000 && isReplyDict(top->GetAnnotDict()); ++guard) {
            CPDE_MarkupAnnot* up = top->findMarkup(top->GetAnnotDict().get("IRT"));
            if (!up)
                break;
            // If a parent is not found, the climb stops and the highest annotation reached is
            // used.
            top = up;
        }
        CPDE_MarkupAnnotPopup* popup = top->GetPopup(0);
        IPDE_PEPage* page = GetPage();
        const int index = GetReviewStateIndex(reviewed->GetCurrentStateName("Review"));
        // Starts at -1, and so does nothing, without a page or pop-up. Each view of the page may
        // have its own note window, so all are updated.
        for (int i = page && popup ? page->CountPageViews() - 1 : -1; i >= 0; --i) {
            IPopup_Note* note = popup->FindNoteWindow(page->GetPageView(i));
            std::deque<IPWL_NoteItem*> queue;
            if (note && note->GetRootItem())
                queue.push_back(note->GetRootItem());
            // Searches the items level by level and stops at the first one for this reply; the
            // break ends the search for this view only.
            while (!queue.empty()) {
                IPWL_NoteItem* item = queue.front();
                queue.pop_front();
                if (item->GetAnnot() == reviewed) {
                    item->SetReviewState(index);
                    break;
                }
                for (int c = 0; c < item->CountChildren(); ++c)
                    if (IPWL_NoteItem* child = item->GetChild(c))
                        queue.push_back(child);
            }
        }
        return;
    }
    if (CPDE_MarkupAnnotPopup* popup = reviewed->GetPopup(0))
        popup->SetNoteState(reviewed->GetCurrentStateName("Review"), nullptr);
}

void CPDE_MarkupAnnot::MoveRelatedToPage(IPDE_PEPage* source, IPDE_PEPage* target)
{
    if (!source || !target)
        return;
    // The pointers are collected first, so changes to the lists while annotations move do not
    // disturb the loop.
    std::vector<CPDE_Annot*> related;
    for (PDE_AnnotNode* n = m_pReplyList; n; n = n->next)
        related.push_back(n->annot);
    for (PDE_AnnotNode* n = m_pStateList; n; n = n->next)
        related.push_back(n->annot);
    for (CPDE_Annot* annot : related) {
        source->MoveAnnotToPage(target, annot);
        // Replies to replies and states set on states follow through the recursion. Group members
        // are not moved.
        if (auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot))
            markup->MoveRelatedToPage(source, target);
        annot->NotifyCommentsService();
    }
    m_page = target;
}

void CPDE_MarkupAnnot::ShowHoverHint(QWidget* window, const QPoint& clientPoint)
{
    QString author;
    GetAuthor(&author);
    const QString contents = GetContents();
    if (author.isEmpty() && contents.isEmpty())
        return;
    QString rich;
    GetRichContents(&rich);
    bool rtl = false;
    pugi::xml_document xml;
    // Only the direction is taken from the rich text; the hint itself shows the plain contents.
    // Text that does not parse leaves it left to right.
    if (!rich.isEmpty() && xml.load_string(rich.toStdString().c_str())) {
        const pugi::xml_node p = xml.document_element().find_node(
            [](const pugi::xml_node& n) { return std::string_view(n.name()) == "p"; });
        rtl = std::string_view(p.attribute("dir").value()) == "rtl";
    }
    // A hint that is already up is kept, even if the pointer has moved.
    if (m_pHoverHint)
        return;
    IPDE_PEPage* page = GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    m_pHoverHint = CreatePopupHint(doc ? doc->GetApp() : nullptr, window);
    if (!m_pHoverHint)
        return;
    m_pHoverHint->SetTitle(author);
    m_pHoverHint->SetText(contents);
    // Set 20 pixels below the given point.
    m_pHoverHint->SetPosition(clientPoint + QPoint(0, 20));
    m_pHoverHint->SetRightToLeft(rtl);
    m_pHoverHint->Show(true);
}

void CPDE_MarkupAnnot::DestroyHoverHint()
{
    if (!m_pHoverHint)
        return;
    DestroyPopupHint(m_pHoverHint);
    // Cleared so that the next ShowHoverHint creates a new hint and the destructor does not
    // destroy this one again.
    m_pHoverHint = nullptr;
}

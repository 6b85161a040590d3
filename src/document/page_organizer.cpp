/*
 * Edits a document's page tree and copies pages between two documents, target_ and other_:
 * insertion and replacement copy from other_ into target_, extraction copies the opposite way.
 * Init names the second document, the page calls share one copier whose map remembers which object
 * became which, and ReleaseMap ends the run. Links and structure elements may refer to pages
 * copied later in the same run, so work on them is put off until the pages concerned have their
 * copies. Public calls catch PdfError and answer with 0 or a null object. Page labels are read
 * before a change to the tree and written back rearranged after it.
 */
#include "document/page_organizer.h"

#include <QDateTime>

#include <algorithm>

#include "document/page_organizer_copier.h"
#include "document/page_organizer_forms.h"
#include "document/page_structure.h"
#include "pdfcore/context.h"
#include "pdfcore/metadata.h"
#include "pdfcore/navigation.h"
#include "pdfcore/page.h"

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::PdfError;

namespace qx::document {

// Copies pages: other pages, page-tree nodes and widgets are left out, and signature
// dictionaries too while the pages come from a document signed with SigFlags 3.
class PageCopier : public ObjectCopier {
public:
    // Keeps a reference to the organizer's flag, not its value, so a later CheckSigFlags also
    // counts for a copier that already exists. The copier must therefore not outlive the organizer
    // that owns the flag.
    PageCopier(Document to, Document from, const int& skipSignatures)
        : ObjectCopier(std::move(to))
        , from_(std::move(from))
        , skipSignatures_(skipSignatures)
    {}
    const Document& from() const { return from_; }

protected:
    bool accepts(Object object) override
    {
        Object type = object.get("Type");
        // Copying follows references, and a link or a parent entry that leads to another page
        // would otherwise pull in that page and, through it, the whole source tree. Pages mapped
        // beforehand are the way to get such references to lead to a copy.
        if (type.isName("Pages") || type.isName("Page") || forms::isWidget(object))
            return false;
        return !(skipSignatures_ && type.isName("Sig"));
    }

private:
    Document from_;
    const int& skipSignatures_;
};

namespace {

constexpr const char* kProducerFormat = "QuorixPDF %1 - QuorixSoft";
constexpr const char* kVersion = "1.0.0";

// Makes a fresh reference from the object number, so that arrays and entries store a reference to
// the object and not the object itself.
Object ref(const Document& doc, Object indirect)
{
    return Object::reference(doc, indirect.objectNumber());
}

// Made indirect at once, because the copier's map and the Kids arrays need an object number before
// the page has any content.
Object newPageDict(const Document& doc)
{
    Object dict = Object::newDictionary(doc, 8);
    dict.set("Type", Object::name("Page"));
    return Object::addIndirect(doc, dict);
}

// Type and Parent stay so that the emptied dictionary is still a leaf at its place in the page
// tree.
void removeAllButTypeAndParent(Object dict)
{
    for (const std::string& key : dict.keys())
        if (key != "Type" && key != "Parent")
            dict.remove(key);
}

// Writes the inheritable attributes a page takes from its ancestors into its own dictionary.
void flattenInherited(const Document& doc, Object page)
{
    // These are the four page attributes that PDF lets a page inherit. A page that is about to get
    // another parent needs its own copy of each, or it would take on the size, resources or
    // rotation of its new ancestors.
    for (const char* key : {"MediaBox", "CropBox", "Resources", "Rotate"}) {
        if (page.contains(key))
            continue;
        Object v = pdfcore::inheritedPageAttribute(page, key);
        if (!v.isNull())
            page.set(key, cloneDirect(doc, v));
    }
}

int replaceKid(const Document& doc, Object kids, Object from, Object to)
{
    int replaced = 0;
    for (int i = 0; i < kids.size(); ++i) {
        if (kids.at(i).objectNumber() == from.objectNumber()) {
            kids.set(i, ref(doc, to));
            ++replaced;
        }
    }
    return replaced;
}

// Gives the copy `copy` of `source` (a link, an outline item) the destination or go-to
// action of the source as an explicit destination to the copy of its page; without a copy of
// that page the copy is left without a destination.
void keepDestination(
    ObjectCopier& copier, pdfcore::DestinationLookup& dests, const Object& source, Object copy)
{
    const Object action = source.get("A");
    // Dest is looked at first, and a go-to action counts only without one. Other actions, such as
    // a web link, return below with the copy left as the copier made it.
    const bool goTo = !source.contains("Dest") && action.get("S").isName("GoTo");
    if (!source.contains("Dest") && !goTo)
        return;
    // Named destinations are looked up here and become arrays, since the names belong to the
    // source document. If nothing is found there is no page in the first place, and the copy loses
    // its destination like one that leads to a page not copied.
    const Object target = dests.explicitArray(goTo ? action.get("D") : source.get("Dest"));
    const Object page = target.at(0);
    const int copied = page.isIndirect() ? copier.mapped(page.objectNumber()) : 0;
    if (!copied) {
        copy.remove(goTo ? "A" : "Dest");
        return;
    }
    const Document& to = copier.target();
    // Only the page reference changes; the view that follows it is copied. If source page object
    // 12 was copied as object 40, [12 0 R /Fit] becomes [40 0 R /Fit].
    Object explicitDest = Object::newArray(to, target.size());
    explicitDest.append(Object::reference(to, copied));
    for (int i = 1; i < target.size(); ++i)
        explicitDest.append(copier.copy(target.at(i)));
    if (goTo) {
        Object copiedAction = copy.get("A");
        if (copiedAction.isDictionary())
            copiedAction.set("D", explicitDest);
    } else {
        copy.set("Dest", explicitDest);
    }
}

// The links of the copied pages `sources` of `from` lead where they led, through explicit
// destinations to the copies of their pages; a link to a page not copied keeps no destination.
void keepLinks(ObjectCopier& copier, const Document& from, const std::vector<Object>& sources)
{
    pdfcore::DestinationLookup dests(from);
    for (const Object& source : sources) {
        const Object annots = source.get("Annots");
        for (int i = 0; i < annots.size(); ++i) {
            const Object annot = annots.at(i);
            // A direct annotation has no object number to look up in the copier's map, so only
            // indirect ones can be paired with their copies. Widgets have no copy here, as the
            // copier refuses them.
            if (!annot.isIndirect() || !annot.isDictionary() || forms::isWidget(annot))
                continue;
            const int copied = copier.mapped(annot.objectNumber());
            if (copied)
                keepDestination(copier, dests, annot, Object::reference(copier.target(), copied));
        }
    }
}

// The same for a copied outline: every item under `source` and its copy.
void keepOutlineDestinations(ObjectCopier& copier, pdfcore::DestinationLookup& dests,
    const Object& source, const Object& copy, int depth)
{
    Object s = source.get("First");
    Object c = copy.get("First");
    // Walks the source items and their copies side by side through First and Next, and stops when
    // either chain ends. The limits on siblings and depth make the walk end even if damaged links
    // form a circle; items nested below the depth limit keep what the copier gave them.
    for (int guard = 0; s.isDictionary() && c.isDictionary() && guard < 1000000; ++guard) {
        keepDestination(copier, dests, s, c);
        if (depth < 64)
            keepOutlineDestinations(copier, dests, s, c, depth + 1);
        s = s.get("Next");
        c = c.get("Next");
    }
}

// Page labels with the pages rearranged: page i of the result has the label of page
// pages[i] of the labels given.
std::vector<pdfcore::PageLabelRange> pickLabels(
    const std::vector<pdfcore::PageLabelRange>& labels, const std::vector<int>& pages)
{
    // The labels given must hold one entry for each page, as labelsOf returns them, not one for
    // each range. Pages {2, 0, 1} give the old labels 2, 0 and 1, in that order.
    std::vector<pdfcore::PageLabelRange> out;
    out.reserve(pages.size());
    for (int p : pages)
        out.push_back(labels[size_t(p)]);
    return out;
}

// Labels of every page of `doc`; empty when it has none.
std::vector<pdfcore::PageLabelRange> labelsOf(const Document& doc, int pageCount)
{
    const auto ranges = pdfcore::pageLabelRanges(doc);
    // The ranges are spread out to one entry per page, so that callers can erase, insert or swap
    // labels by page index. The empty result tells them to leave the labels alone.
    return ranges.empty() ? ranges : pdfcore::labelsOfPages(ranges, pageCount);
}

void relabel(const Document& doc, const std::vector<pdfcore::PageLabelRange>& labels)
{
    try {
        pdfcore::setPageLabelRanges(doc, pdfcore::joinPageLabels(labels));
    } catch (const PdfError&) {
        // The pages stay as they are; their labels are what the document says.
    }
}

}  // namespace

// Swaps the references in the Kids arrays and not the contents of the pages, so each page keeps
// its object number and whatever refers to it still finds the same page. All checks come before
// the first write, so false means that nothing was changed. The same page given twice is a success
// without any change.
bool exchangePageDicts(Object a, Object b)
{
    if (!a.isIndirect() || !b.isIndirect())
        return false;
    Object parentA = a.get("Parent");
    Object parentB = b.get("Parent");
    if (!parentA.isDictionary() || !parentB.isDictionary() || !parentA.isIndirect() ||
        !parentB.isIndirect())
        return false;
    Object kidsA = parentA.get("Kids");
    Object kidsB = parentB.get("Kids");
    if (!kidsA.isArray() || !kidsB.isArray())
        return false;
    if (a.objectNumber() == b.objectNumber())
        return true;
    const Document doc = a.document();
    if (parentA.objectNumber() == parentB.objectNumber()) {
        // One pass looks at each slot once, so a reference just written is not swapped back. Two
        // calls of replaceKid on the same array would turn [a b] into [b b] and then into [a a].
        for (int i = 0; i < kidsA.size(); ++i) {
            const int n = kidsA.at(i).objectNumber();
            if (n == a.objectNumber())
                kidsA.set(i, ref(doc, b));
            else if (n == b.objectNumber())
                kidsA.set(i, ref(doc, a));
        }
        return true;
    }
    flattenInherited(doc, a);
    flattenInherited(doc, b);
    // Both parents are noted before either page is changed, since setting the Parent of one page
    // overwrites what the other still needs. One leaf replaces another in each node, so the page
    // counts in the tree stay right.
    Object oldParentA = ref(doc, parentA);
    Object oldParentB = ref(doc, parentB);
    replaceKid(doc, kidsA, a, b);
    b.set("Parent", oldParentA);
    replaceKid(doc, kidsB, b, a);
    a.set("Parent", oldParentB);
    return true;
}

}  // namespace qx::document

using namespace qx::document;

CPE_PageOrganizerMgr::CPE_PageOrganizerMgr(Document target)
    : target_(std::move(target))
{}

CPE_PageOrganizerMgr::~CPE_PageOrganizerMgr()
{
    CarryStructure();
}

void CPE_PageOrganizerMgr::NoteCopied(const Object& source, const Object& copy)
{
    structPages_.push_back({source, copy});
}

// Settles the structure tree for the pages noted so far: first the elements of replaced pages let
// go, then those of the copied pages are brought over. It needs the copier's map and so must run
// before the copier is dropped. The lists are empty afterwards, so a second call, as from the
// destructor after ReleaseMap, does nothing.
void CPE_PageOrganizerMgr::CarryStructure()
{
    try {
        if (!structReplaced_.empty())
            forgetStructure(target_, structReplaced_);
        if (copier_ && !structPages_.empty())
            carryStructure(copier_->from(), *copier_, structPages_, structTargetPages_ > 0);
    } catch (const PdfError&) {
        // The copies keep what the copier gave them.
    }
    structPages_.clear();
    structReplaced_.clear();
    structTargetPages_ = -1;
}

int CPE_PageOrganizerMgr::Init(const Document& other, int newTarget)
{
    // Refused before anything is touched, so callers that change only the target may pass a null
    // document and ignore the 0.
    if (other.isNull())
        return 0;
    // Finishes the previous run first, as its pages can only be carried with the copier that the
    // next line drops.
    CarryStructure();
    copier_.reset();
    replacingPages_.clear();
    other_ = other;
    newTarget_ = newTarget;
    if (newTarget && !PrepareNewTarget())
        return 0;
    return 1;
}

void CPE_PageOrganizerMgr::ReleaseMap()
{
    // The links of replacing pages, once every page of the run is in place.
    if (copier_ && !replacingPages_.empty() && !(other_ == target_))
        try {
            keepLinks(*copier_, other_, replacingPages_);
        } catch (const PdfError&) {}
    replacingPages_.clear();
    CarryStructure();
    copier_.reset();
}

bool CPE_PageOrganizerMgr::ensureCopier(const Document& to, const Document& from)
{
    // While the two documents stay the same the copier lives on, so what one page brought over is
    // found in the map by the next. Another pair needs an empty map, and the pages noted under the
    // old one are settled first.
    if (!copier_ || copier_->target() != to || copier_->from() != from) {
        CarryStructure();
        copier_ = std::make_unique<PageCopier>(to, from, skipSignatures_);
    }
    // Counted once per run, before the first copy goes into the tree. CarryStructure uses it to
    // tell whether the receiving document had pages of its own; -1 means not counted yet.
    if (structTargetPages_ < 0)
        structTargetPages_ = to.pageCount();
    return true;
}

// Makes other_ a document ready to receive pages: producer, author and dates are set, and the page
// tree starts over with an empty Kids array and a count of 0. A catalog without a usable Pages
// entry gets a new indirect one.
int CPE_PageOrganizerMgr::PrepareNewTarget()
{
    try {
        Object cat = qx::pdfcore::catalog(other_);
        if (!cat.isDictionary())
            return 0;
        Object info = qx::pdfcore::infoDictionary(other_, true);
        if (!info.isDictionary())
            return 0;
        info.set("Producer",
            Object::string(
                QString::fromLatin1(kProducerFormat).arg(QLatin1String(kVersion)).toLatin1()));
        QString user = qEnvironmentVariable("USER");
        if (user.isEmpty())
            user = qEnvironmentVariable("LOGNAME");
        info.set("Author", Object::textString(user.left(260)));
        const QDateTime now = QDateTime::currentDateTime();
        // The quoted D: is literal text in Qt's format, and the rest is local time without a zone
        // offset. Both dates get the same value.
        const QByteArray date = now.toString(QStringLiteral("'D:'yyyyMMddHHmmss")).toLatin1();
        info.set("CreationDate", Object::string(date));
        info.set("ModDate", Object::string(date));
        cat.set("Type", Object::name("Catalog"));
        Object pages = cat.get("Pages");
        if (!pages.isDictionary() || !pages.isIndirect()) {
            pages = Object::addIndirect(other_, Object::newDictionary(other_));
            cat.set("Pages", ref(other_, pages));
        }
        pages.set("Type", Object::name("Pages"));
        pages.set("Kids", Object::addIndirect(other_, Object::newArray(other_)));
        pages.set("Count", Object::integer(0));
        return 1;
    } catch (const PdfError&) {
        return 0;
    }
}

void CPE_PageOrganizerMgr::CheckSigFlags(const Document& from)
{
    // Read once for each organizer; later calls return here. The value must be exactly 3, that is
    // both flag bits set, for signature dictionaries to be left out. With 1 they are copied.
    if (!sigFlagsUnchecked_)
        return;
    Object sigFlags = forms::acroForm(from).get("SigFlags");
    skipSignatures_ =
        sigFlags.type() == qx::pdfcore::ObjectType::Integer && sigFlags.toInt() == 3 ? 1 : 0;
    sigFlagsUnchecked_ = 0;
}

int CPE_PageOrganizerMgr::DeletePage(int index)
{
    try {
        if (target_.isNull() || index < 0 || index >= target_.pageCount())
            return 0;
        const Object page = qx::pdfcore::pageDictionary(target_, index);
        if (!forms::acroForm(target_).isNull())
            forms::removePageWidgets(target_, page, widgetRemoved_);
        // The structure keys are read while the page is still whole and in the tree. The inner try
        // below keeps trouble with the structure tree from reporting an already deleted page as a
        // failure.
        const std::vector<ReplacedPage> gone {{page, structureKeysOf(page)}};
        qx::pdfcore::deletePage(target_, index);
        try {
            forgetStructure(target_, gone);
        } catch (const PdfError&) {}
        return 1;
    } catch (const PdfError&) {
        return 0;
    }
}

int CPE_PageOrganizerMgr::DeletePages(int first, int count)
{
    try {
        if (target_.isNull() || first < 0 || count <= 0 || first + count > target_.pageCount())
            return 0;
        if (!forms::acroForm(target_).isNull()) {
            // The widgets are taken out while the pages can still be found by index, and
            // widgetRemoved_ tells the owner about each so that the live form can drop its
            // controls. Without an AcroForm the step is skipped.
            const std::vector<Object> pages = qx::pdfcore::pageDictionaries(target_);
            for (int i = first; i < first + count; ++i)
                if (!pages[size_t(i)].isNull())
                    forms::removePageWidgets(target_, pages[size_t(i)], widgetRemoved_);
        }
        // The structure elements of the pages stop claiming them.
        std::vector<ReplacedPage> gone;
        if (qx::pdfcore::catalog(target_).get("StructTreeRoot").isDictionary()) {
            const std::vector<Object> pages = qx::pdfcore::pageDictionaries(target_);
            for (int i = first; i < first + count; ++i)
                if (!pages[size_t(i)].isNull())
                    gone.push_back({pages[size_t(i)], structureKeysOf(pages[size_t(i)])});
        }
        std::vector<qx::pdfcore::PageLabelRange> labels = labelsOf(target_, target_.pageCount());
        qx::pdfcore::deletePages(target_, first, count);
        try {
            forgetStructure(target_, gone);
        } catch (const PdfError&) {}
        // Each remaining page keeps the label it had. With pages 1 and 2 deleted out of five,
        // entries 0, 3 and 4 remain, so the former page 3 still shows its old label as page 1.
        if (!labels.empty()) {
            labels.erase(labels.begin() + first, labels.begin() + first + count);
            relabel(target_, labels);
        }
        return 1;
    } catch (const PdfError&) {
        return 0;
    }
}

Object CPE_PageOrganizerMgr::InsertNewPage(int index, Object pageDict)
{
    try {
        if (target_.isNull() || index < 0 || index > target_.pageCount())
            return {};
        // The dictionary must already belong to the target, because its values are cloned without
        // a copier that could translate references from another document. An index equal to the
        // page count appends.
        if (!pageDict.isDictionary() || pageDict.document() != target_)
            return {};
        Object page = newPageDict(target_);
        for (const std::string& key : pageDict.keys())
            if (!key.empty() && key != "Type" && key != "Parent")
                page.set(key, qx::document::cloneDirect(target_, pageDict.get(key)));
        qx::pdfcore::insertPage(target_, index, page);
        return page;
    } catch (const PdfError&) {
        return {};
    }
}

int CPE_PageOrganizerMgr::CopyPage(Object source, Object destination)
{
    if (source.isNull() || destination.isNull() || !copier_)
        return 0;
    // Both attributes may come from an ancestor. A page without them is refused here, before
    // anything is mapped or written.
    Object mediaBox = qx::pdfcore::inheritedPageAttribute(source, "MediaBox");
    Object resources = qx::pdfcore::inheritedPageAttribute(source, "Resources");
    if (!mediaBox.isArray() || !resources.isDictionary())
        return 0;
    // Mapped first, so that references back to the page (an annotation's /P) lead to the copy.
    copier_->map(source.objectNumber(), destination.objectNumber());
    for (const std::string& key : source.keys()) {
        if (key.empty() || key == "Type" || key == "Parent")
            continue;
        // A value the copier does not accept comes back null, and its key is then left out of the
        // copy.
        Object value = copier_->copy(source.get(key));
        if (value.isNull())
            destination.remove(key);
        else
            destination.set(key, value);
    }
    // The copy stands under another parent, so what the source page inherited is written into it.
    // CropBox and Rotate are filled in even if the source has none, with the MediaBox and 0,
    // because otherwise they could be inherited from the target's tree.
    if (!destination.contains("MediaBox"))
        destination.set("MediaBox", copier_->copy(mediaBox));
    if (!destination.contains("Resources"))
        destination.set("Resources", copier_->copy(resources));
    if (!destination.contains("CropBox")) {
        Object crop = qx::pdfcore::inheritedPageAttribute(source, "CropBox");
        destination.set("CropBox", copier_->copy(crop.isArray() ? crop : mediaBox));
    }
    if (!destination.contains("Rotate")) {
        Object rotate = qx::pdfcore::inheritedPageAttribute(source, "Rotate");
        destination.set("Rotate", rotate.isNumber() ? copier_->copy(rotate) : Object::integer(0));
    }
    if (hasClashingFields_) {
        pageControls_.clear();
        pendingPage_ = destination;
        Object annots = source.get("Annots");
        for (int i = 0; i < annots.size(); ++i) {
            Object annot = annots.at(i);
            if (!forms::isWidget(annot))
                continue;
            // A widget belongs to a clashing field either as the field itself, when the two share
            // one dictionary, or as a child of it; hence both its own number and its parent's are
            // compared. The list holds the controls of the page copied last.
            for (Object field : clashingFields_)
                if (field.objectNumber() == annot.objectNumber() ||
                    field.objectNumber() == annot.get("Parent").objectNumber())
                    pageControls_.push_back(annot);
        }
    }
    return 1;
}

void CPE_PageOrganizerMgr::FixAnnots(Object page)
{
    Object annots = page.get("Annots");
    if (!page.contains("Annots"))
        return;
    // An Annots entry that is no array cannot be used and goes altogether.
    if (!annots.isArray()) {
        page.remove("Annots");
        return;
    }
    Object pageRef = ref(page.document(), page);
    // Goes from the back so that removing an entry does not shift those still to be looked at.
    // Entries that did not come over as dictionaries are dropped, and each annotation is tied to
    // the page it now stands on. An array left empty is removed as well.
    for (int i = annots.size() - 1; i >= 0; --i) {
        Object annot = annots.at(i);
        if (!annot.isDictionary())
            annots.removeAt(i);
        else if (annot.get("Type").isName("Annot") || annot.contains("Subtype"))
            annot.set("P", pageRef);
    }
    if (annots.size() == 0)
        page.remove("Annots");
}

Object CPE_PageOrganizerMgr::InsertPage(int targetIndex, int sourceIndex)
{
    if (target_.isNull() || other_.isNull())
        return {};
    // Kept outside the try so that the handler can undo the mapping. A number still mapped after a
    // failure would make later references lead to a copy that was never put into the tree.
    int sourceNumber = 0;
    try {
        if (sourceIndex < 0 || sourceIndex >= other_.pageCount() || targetIndex < 0 ||
            targetIndex > target_.pageCount())
            return {};
        Object source = qx::pdfcore::pageDictionary(other_, sourceIndex);
        if (!source.isDictionary())
            return {};
        sourceNumber = source.objectNumber();
        CheckSigFlags(other_);
        ensureCopier(target_, other_);
        Object page = newPageDict(target_);
        if (!CopyPage(source, page)) {
            copier_->unmap(sourceNumber);
            return {};
        }
        FixAnnots(page);
        qx::pdfcore::insertPage(target_, targetIndex, page);
        NoteCopied(source, page);
        carryOptionalContent(other_, *copier_);
        return page;
    } catch (const PdfError&) {
        if (copier_ && sourceNumber > 0)
            copier_->unmap(sourceNumber);
        return {};
    }
}

// Makes the copies without putting them into the page tree; the caller inserts them all at once.
// It stops at the first page that fails, so copies[i] always belongs to sources[i], and the
// callers count on that when they pick labels.
std::vector<Object> CPE_PageOrganizerMgr::CopyPages(
    const Document& to, const Document& from, const std::vector<Object>& sources)
{
    std::vector<Object> copies;
    copies.reserve(sources.size());
    CheckSigFlags(from);
    ensureCopier(to, from);
    for (const Object& source : sources) {
        if (!source.isDictionary())
            break;
        const int sourceNumber = source.objectNumber();
        try {
            Object page = newPageDict(to);
            if (!CopyPage(source, page)) {
                copier_->unmap(sourceNumber);
                break;
            }
            FixAnnots(page);
            NoteCopied(source, page);
            copies.push_back(page);
        } catch (const PdfError&) {
            if (sourceNumber > 0)
                copier_->unmap(sourceNumber);
            break;
        }
    }
    return copies;
}

namespace {

// The page dictionaries of the listed pages, up to the first not in the document (the page
// tree's index answers each look-up).
std::vector<Object> listedPages(const Document& doc, const std::vector<int>& pages)
{
    const int n = doc.pageCount();
    std::vector<Object> out;
    out.reserve(pages.size());
    for (int p : pages) {
        if (p < 0 || p >= n)
            break;
        out.push_back(qx::pdfcore::pageDictionary(doc, p));
    }
    return out;
}

// The page labels of the document pages are copied from: read once while a scope of it lives
// (the parts of a split), else for this copy.
std::shared_ptr<const std::vector<qx::pdfcore::PageLabelRange>> sourceLabels(const Document& doc)
{
    return qx::document::scopedTable<std::vector<qx::pdfcore::PageLabelRange>>(
        doc, "PageLabels", [&] {
            return std::make_shared<std::vector<qx::pdfcore::PageLabelRange>>(
                qx::pdfcore::pageLabelRanges(doc));
        });
}

// The labels of the first `count` listed pages of `doc` (empty labels when it has none).
std::vector<qx::pdfcore::PageLabelRange> listedLabels(
    const std::vector<qx::pdfcore::PageLabelRange>& ranges, const std::vector<int>& pages,
    size_t count)
{
    std::vector<qx::pdfcore::PageLabelRange> out;
    out.reserve(count);
    // Count is the number of copies made, which is never more than the number of listed pages that
    // exist, so the indexes hold.
    for (size_t i = 0; i < count; ++i)
        out.push_back(qx::pdfcore::labelOfPage(ranges, pages[i]));
    return out;
}

}  // namespace

int CPE_PageOrganizerMgr::InsertPages(int targetIndex, const std::vector<int>& sourcePages)
{
    if (target_.isNull() || other_.isNull() || sourcePages.empty())
        return 0;
    try {
        if (targetIndex < 0 || targetIndex > target_.pageCount())
            return 0;
        const std::vector<Object> sources = listedPages(other_, sourcePages);
        std::vector<Object> copies = CopyPages(target_, other_, sources);
        if (copies.empty())
            return 0;
        const int before = target_.pageCount();
        // Both label tables are read before the insertion. That matters most when the two
        // documents are the same, since the indexes in the list mean the pages as they stood
        // before. The shared pointer is held to the end, because sourceRanges refers into it.
        std::vector<qx::pdfcore::PageLabelRange> labels = labelsOf(target_, before);
        const auto sourceLabelsRead = sourceLabels(other_);
        const auto& sourceRanges = *sourceLabelsRead;
        qx::pdfcore::insertPages(target_, targetIndex, copies);
        // Runs only after all pages are copied, so a link on the first page to the last one
        // already finds that page's copy.
        if (!(other_ == target_))
            keepLinks(*copier_, other_, sources);
        carryOptionalContent(other_, *copier_);
        if (!labels.empty() || !sourceRanges.empty()) {
            // If only the source has labels, each page of the target gets an entry first, so that
            // the insertion below hits the right place. Two pages inserted at 3 into five
            // unlabelled ones make seven entries, with the source's labels at 3 and 4.
            if (labels.empty())
                labels = qx::pdfcore::labelsOfPages({}, before);
            const auto inserted = listedLabels(sourceRanges, sourcePages, copies.size());
            labels.insert(labels.begin() + targetIndex, inserted.begin(), inserted.end());
            relabel(target_, labels);
        }
        return int(copies.size());
    } catch (const PdfError&) {
        return 0;
    }
}

int CPE_PageOrganizerMgr::ExtractPages(const std::vector<int>& pageList)
{
    if (target_.isNull() || other_.isNull() || pageList.empty())
        return 0;
    try {
        // The roles are turned round compared with InsertPages: the pages are read from target_
        // and appended at the end of other_.
        const std::vector<Object> sources = listedPages(target_, pageList);
        std::vector<Object> copies = CopyPages(other_, target_, sources);
        if (copies.empty())
            return 0;
        const int before = other_.pageCount();
        std::vector<qx::pdfcore::PageLabelRange> labels = labelsOf(other_, before);
        const auto sourceLabelsRead = sourceLabels(target_);
        const auto& sourceRanges = *sourceLabelsRead;
        qx::pdfcore::insertPages(other_, before, copies);
        if (!(other_ == target_))
            keepLinks(*copier_, target_, sources);
        carryOptionalContent(target_, *copier_);
        if (!labels.empty() || !sourceRanges.empty()) {
            if (labels.empty())
                labels = qx::pdfcore::labelsOfPages({}, before);
            const auto extracted = listedLabels(sourceRanges, pageList, copies.size());
            labels.insert(labels.end(), extracted.begin(), extracted.end());
            relabel(other_, labels);
        }
        return int(copies.size());
    } catch (const PdfError&) {
        return 0;
    }
}

int CPE_PageOrganizerMgr::ExtractPage(int index)
{
    if (target_.isNull() || other_.isNull())
        return 0;
    int sourceNumber = 0;
    try {
        if (index < 0 || index >= target_.pageCount())
            return 0;
        Object source = qx::pdfcore::pageDictionary(target_, index);
        if (!source.isDictionary())
            return 0;
        sourceNumber = source.objectNumber();
        CheckSigFlags(target_);
        ensureCopier(other_, target_);
        Object page = newPageDict(other_);
        if (!CopyPage(source, page)) {
            copier_->unmap(sourceNumber);
            return 0;
        }
        FixAnnots(page);
        qx::pdfcore::insertPage(other_, other_.pageCount(), page);
        NoteCopied(source, page);
        carryOptionalContent(target_, *copier_);
        return 1;
    } catch (const PdfError&) {
        if (copier_ && sourceNumber > 0)
            copier_->unmap(sourceNumber);
        return 0;
    }
}

// Refills the target page's own dictionary and does not put in a new one, so the page keeps its
// object number and its place in the tree, and links to it still work.
Object CPE_PageOrganizerMgr::ReplacePage(int targetIndex, int sourceIndex)
{
    if (target_.isNull() || other_.isNull())
        return {};
    try {
        if (sourceIndex < 0 || sourceIndex >= other_.pageCount() || targetIndex < 0 ||
            targetIndex >= target_.pageCount())
            return {};
        Object source = qx::pdfcore::pageDictionary(other_, sourceIndex);
        Object page = qx::pdfcore::pageDictionary(target_, targetIndex);
        if (!source.isDictionary() || !page.isDictionary())
            return {};
        // The target page is emptied only once the copy can be made.
        if (!qx::pdfcore::inheritedPageAttribute(source, "MediaBox").isArray() ||
            !qx::pdfcore::inheritedPageAttribute(source, "Resources").isDictionary())
            return {};
        // The order of the next steps counts. The structure keys and the widgets are read from the
        // old page, so both come before the dictionary is emptied.
        ensureCopier(target_, other_);
        // Its structure elements stop claiming the page once every replacement is made.
        structReplaced_.push_back({page, structureKeysOf(page)});
        if (!forms::acroForm(target_).isNull())
            forms::removePageWidgets(target_, page, widgetRemoved_);
        removeAllButTypeAndParent(page);
        if (!CopyPage(source, page))
            return {};
        FixAnnots(page);
        NoteCopied(source, page);
        // The links wait for ReleaseMap, since they may lead to a page that a later call of the
        // same run replaces.
        replacingPages_.push_back(source);
        carryOptionalContent(other_, *copier_);
        return page;
    } catch (const PdfError&) {
        return {};
    }
}

int CPE_PageOrganizerMgr::ExchangePages(int a, int b)
{
    try {
        // A null target counts as having no pages, so the range check below turns down any index.
        const int n = target_.isNull() ? 0 : target_.pageCount();
        if (a < 0 || a >= n || b < 0 || b >= n)
            return 0;
        std::vector<qx::pdfcore::PageLabelRange> labels = labelsOf(target_, n);
        if (!qx::document::exchangePageDicts(
                qx::pdfcore::pageDictionary(target_, a), qx::pdfcore::pageDictionary(target_, b)))
            return 0;
        if (!labels.empty()) {
            // The labels go with their pages, as they do when pages are moved.
            std::swap(labels[size_t(a)], labels[size_t(b)]);
            relabel(target_, labels);
        }
        return 1;
    } catch (const PdfError&) {
        return 0;
    }
}

int CPE_PageOrganizerMgr::MovePages(int destination, const std::vector<int>& pages)
{
    try {
        const int n = target_.isNull() ? 0 : target_.pageCount();
        if (destination < 0 || destination > n || pages.empty())
            return 0;
        // The list must be strictly ascending, which also rules out duplicates; otherwise nothing
        // is moved.
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i] < 0 || pages[i] >= n || (i > 0 && pages[i] <= pages[i - 1]))
                return 0;
        // The pages before the destination that stay, the moved block, the rest.
        std::vector<char> moving(size_t(n), 0);
        for (int p : pages)
            moving[p] = 1;
        // Built as the old index for each new place, with the destination counted before the move.
        // Five pages, destination 3 and pages {0, 4} give 1 2 0 4 3: pages 1 and 2 stay ahead, the
        // moved block follows, then page 3.
        std::vector<int> order;
        order.reserve(size_t(n));
        for (int i = 0; i < destination; ++i)
            if (!moving[size_t(i)])
                order.push_back(i);
        order.insert(order.end(), pages.begin(), pages.end());
        for (int i = destination; i < n; ++i)
            if (!moving[size_t(i)])
                order.push_back(i);
        const std::vector<qx::pdfcore::PageLabelRange> labels = labelsOf(target_, n);
        try {
            qx::pdfcore::reorderPages(target_, order);
        } catch (const PdfError& e) {
            if (e.code() != qx::pdfcore::Status::Damaged)
                throw;
            // A tree numbered otherwise than it is laid out: MuPDF's moves, page by page.
            std::vector<int> now(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                now[size_t(i)] = i;
            // Before round i the first i places are already right, so the page wanted is found at
            // i or later and only ever moves forward. The list now is rotated the same way as the
            // tree. For 1 2 0 4 3 the moves are 1 to 0, 2 to 1 and 4 to 3.
            for (int i = 0; i < n; ++i) {
                const auto at = std::find(now.begin() + i, now.end(), order[size_t(i)]);
                const int from = int(at - now.begin());
                if (from == i)
                    continue;
                qx::pdfcore::movePage(target_, from, i);
                std::rotate(now.begin() + i, at, at + 1);
            }
        }
        if (!labels.empty())
            relabel(target_, pickLabels(labels, order));
        return 1;
    } catch (const PdfError&) {
        return 0;
    }
}

Object CPE_PageOrganizerMgr::SetBox(
    int index, const char* key, float left, float bottom, float right, float top)
{
    try {
        if (target_.isNull() || index < 0 || index >= target_.pageCount())
            return {};
        Object page = qx::pdfcore::pageDictionary(target_, index);
        Object own = page.get(key);
        const float values[4] = {left, bottom, right, top};
        // An array of the page's own is changed where it is. A page that inherits the box, or has
        // a short array, gets a new one, so the ancestor's box stays as it is for the other pages.
        // The numbers are written as given, without sorting the corners.
        if (own.isArray() && own.size() >= 4) {
            for (int i = 0; i < 4; ++i)
                own.set(i, Object::real(values[i]));
        } else {
            Object array = Object::newArray(target_, 4);
            for (float v : values)
                array.append(Object::real(v));
            page.set(key, array);
        }
        return page;
    } catch (const PdfError&) {
        return {};
    }
}

Object CPE_PageOrganizerMgr::SetMediaBox(
    int index, float left, float bottom, float right, float top)
{
    return SetBox(index, "MediaBox", left, bottom, right, top);
}

Object CPE_PageOrganizerMgr::SetCropBox(int index, float left, float bottom, float right, float top)
{
    return SetBox(index, "CropBox", left, bottom, right, top);
}

Object CPE_PageOrganizerMgr::SetRotate(int index, int quarterTurns)
{
    try {
        if (target_.isNull() || index < 0 || index >= target_.pageCount())
            return {};
        Object page = qx::pdfcore::pageDictionary(target_, index);
        // Sets the rotation outright and adds nothing to the present one. Five quarter turns give
        // 5 % 4 = 1 and so 90. A negative count would keep its sign, but RotatePage does not pass
        // one on.
        page.set("Rotate", Object::integer((quarterTurns % 4) * 90));
        return page;
    } catch (const PdfError&) {
        return {};
    }
}

void CPE_PageOrganizerMgr::AddSourceOutline(const Document& target, int insertIndex,
    const Document& source, const std::vector<int>& sourcePages, const QString& title)
{
    try {
        Object outlines = qx::pdfcore::catalog(source).get("Outlines");
        if (!outlines.isDictionary() || !outlines.get("First").isDictionary())
            return;
        // Uses the copier of the insertion before it if the documents are the same, and with it
        // the map that leads bookmarks to the inserted pages.
        ensureCopier(target, source);
        Object item = Object::addIndirect(target, Object::newDictionary(target));
        // The source's outline root is mapped to the new item, so the Parent entries of the copied
        // top-level bookmarks lead to that item and the source's root is not copied along.
        if (outlines.isIndirect())
            copier_->map(outlines.objectNumber(), item.objectNumber());
        // Source pages before the inserted ones are taken to stand before the insertion point.
        const int k = int(sourcePages.size());
        const int n = source.pageCount();
        if (k < n && insertIndex >= n - k) {
            // Pairs backwards from the insertion point. With five source pages, two inserted and
            // an insertion index of 3, source pages 2, 1 and 0 are paired with target pages 2, 1
            // and 0. A page that is already mapped keeps its real copy.
            for (int s = n - k - 1, t = insertIndex - 1; s >= 0 && t >= 0; --s, --t) {
                const int number = qx::pdfcore::pageDictionary(source, s).objectNumber();
                if (copier_->mapped(number) == 0)
                    copier_->map(number, qx::pdfcore::pageDictionary(target, t).objectNumber());
            }
        }
        for (const std::string& key : outlines.keys()) {
            if (key.empty() || key == "Type" || key == "Outlines" || key == "Parent")
                continue;
            Object value = copier_->copy(outlines.get(key));
            if (!value.isNull())
                item.set(key, value);
        }
        if (!(source == target)) {
            qx::pdfcore::DestinationLookup dests(source);
            keepOutlineDestinations(*copier_, dests, outlines, item, 0);
        }
        item.set("Title", Object::textString(title));
        // Linked into the target's outline last, so an error in the steps above leaves the visible
        // outline unchanged.
        qx::document::appendTopLevelOutline(target, item);
    } catch (const PdfError&) {}
}

void CPE_PageOrganizerMgr::PrepareFieldCopy(const Document& target, const Document& source)
{
    try {
        clashingFields_.clear();
        const std::vector<forms::Field> targetFields = forms::terminalFields(target);
        // A source field clashes if the target already has its full name, or if the name cannot
        // stand beside the target's fields for its type. CopyPage looks at the result, so this has
        // to run before the pages are copied; with no clash it skips the search through the
        // annotations.
        for (const forms::Field& f : forms::terminalFields(source))
            if (forms::hasField(targetFields, f.fullName) ||
                !forms::isValidFieldName(targetFields, f.fullName, f.type))
                clashingFields_.push_back(f.dictionary);
        hasClashingFields_ = clashingFields_.empty() ? 0 : 1;
    } catch (const PdfError&) {}
}

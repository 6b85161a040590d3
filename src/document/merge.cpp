/*
 * Joins PDF files one after the other into a new document. AddFile opens a source, renames form
 * fields that clash, copies the pages through a MergeCopier and then brings over bookmarks, form
 * fields, page labels, layers and tags, while named destinations and embedded files are gathered
 * in maps. FinishMerge comes after the last AddFile: it hangs the gathered page-tree nodes into
 * the catalog's page tree, writes the maps as name trees and fills in the document information.
 * The running page counter ties the steps together, since its value before a file is that file's
 * page offset.
 */
#include "document/merge.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QFileInfo>

#include "document/page_organizer_copier.h"
#include "document/page_organizer_forms.h"
#include "document/page_structure.h"
#include "pdfcore/context.h"
#include "pdfcore/metadata.h"
#include "pdfcore/page.h"
#include "pdfcore/text_string.h"

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::ObjectType;
using qx::pdfcore::PdfError;

namespace qx::document {

// Deep copy into the merged document; destinations are adjusted to the file's names and pages.
class MergeCopier : public ObjectCopier {
public:
    // pageOffset is the number of pages merged before this file; fileNumber makes the suffix that
    // keeps its names apart from those of other files.
    MergeCopier(Document target, int fileNumber, int pageOffset)
        : ObjectCopier(std::move(target))
        , fileNumber_(fileNumber)
        , pageOffset_(pageOffset)
    {}

    // The destination "chap1" of file 2 becomes "chap1.F2". The same suffix goes on the keys
    // gathered from the file's name tree and on the links that use them, so both must change
    // together.
    QByteArray suffix() const { return ".F" + QByteArray::number(fileNumber_); }

    // Named destinations get the file suffix; page numbers in place of page references the
    // file's page offset.
    Object adjustDestination(Object dest)
    {
        if (dest.type() == ObjectType::String)
            return Object::string(dest.toBytes() + suffix());
        if (dest.type() == ObjectType::Name)
            return Object::name(dest.toName() + suffix().toStdString());
        // With 10 pages merged before, [2 /Fit] becomes [12 /Fit]. An array that starts with a
        // page reference is left alone here, as the copier maps the page object itself.
        if (dest.isArray() && dest.size() > 0 && dest.at(0).isNumber())
            dest.set(0, Object::integer(dest.at(0).toInt() + pageOffset_));
        return dest;
    }

protected:
    Object copyEntry(Object dictionary, std::string_view key, Object value) override
    {
        if (key == "Dest")
            return adjustDestination(copy(value));
        if (key == "D") {
            // D is a destination only in the go-to actions; other dictionaries use the key for
            // other things. An action with an F entry points into another file, whose names and
            // pages the merge does not change.
            const Object s = dictionary.get("S");
            if ((s.isName("GoTo") || s.isName("GoToR") || s.isName("GoToE")) &&
                !dictionary.contains("F"))
                return adjustDestination(copy(value));
        }
        return copy(value);
    }

private:
    int fileNumber_;
    int pageOffset_;
};

}  // namespace qx::document

using namespace qx::document;

namespace {

// Bounds the recursion through page trees, name trees, outlines and label trees, so that a node
// that contains itself cannot recurse without end.
constexpr int kMaxDepth = 64;
constexpr int kLeafPairs = 50;
constexpr int kKidsPerNode = 100;

Object ref(const Document& doc, Object indirect)
{
    return Object::reference(doc, indirect.objectNumber());
}

Object newIndirectDict(const Document& doc)
{
    return Object::addIndirect(doc, Object::newDictionary(doc));
}

Object limits(const Document& doc, const Object& low, const Object& high)
{
    Object a = Object::newArray(doc, 2);
    a.append(low);
    a.append(high);
    return a;
}

// "report.pdf" of file 1 becomes "report.F1.pdf"; a name without such a dot gets the suffix.
QByteArray embeddedFileKey(const QString& name, const QByteArray& suffix)
{
    // The first dot counts, not the last: "a.b.pdf" of file 2 becomes "a.F2.b.pdf". A name that
    // starts with the dot, such as ".profile", takes the suffix at its end.
    const int dot = name.indexOf(QLatin1Char('.'));
    QString key = name;
    if (dot > 0)
        key.insert(dot, QString::fromLatin1(suffix));
    else
        key += QString::fromLatin1(suffix);
    return qx::pdfcore::encodeTextString(key);
}

}  // namespace

CPE_DocMerger::CPE_DocMerger() = default;

CPE_DocMerger::~CPE_DocMerger() = default;

// Answers 1 when the file was added and 0 when it was skipped; the path of a skipped file is put
// on skipped_. A PdfError thrown on the way counts as a skip and does not leave this method.
int CPE_DocMerger::AddFile(const QString& path, const QByteArray& password, const QString& title)
{
    currentTitle_ = QFileInfo(path).completeBaseName().left(259);
    givenTitle_ = title;
    qx::pdfcore::OpenResult opened = Document::open(path, QString::fromUtf8(password));
    if (!opened.ok()) {
        skipped_ << path;
        return 0;
    }
    const Document source = opened.document;
    int result = 0;
    try {
        if (target_.isNull()) {
            target_ = Document::createBlank();
            qx::pdfcore::infoDictionary(target_, true);
            // The holder gathers one page-tree node for each file and is not linked from the
            // catalog. FinishMerge moves its kids into the real page tree.
            Object holder = Object::newDictionary(target_);
            holder.set("Type", Object::name("Pages"));
            holder.set("Kids", Object::newArray(target_));
            holder_ = Object::addIndirect(target_, holder);
        }
        // Renaming changes the opened source document in memory and has to come before
        // AddDocument, so that the field dictionaries are copied with their new names.
        if (FieldsClash(source))
            RenameClashingFields(source);
        result = AddDocument(source, path);
    } catch (const PdfError&) {
        result = 0;
    }
    if (result) {
        // The number goes up only for a file that was added, so a skipped one takes no suffix of
        // its own from the sequence.
        ++fileNumber_;
        added_ = 1;
    } else {
        skipped_ << path;
    }
    return result;
}

// A clash is either the same full name on both sides or a target name that isValidFieldName
// refuses beside the source's fields. One is enough, and RenameClashingFields then looks at each
// source field by itself.
bool CPE_DocMerger::FieldsClash(const Document& source) const
{
    const std::vector<forms::Field> sourceFields = forms::terminalFields(source);
    if (sourceFields.empty())
        return false;
    for (const forms::Field& f : forms::terminalFields(target_))
        if (forms::hasField(sourceFields, f.fullName) ||
            !forms::isValidFieldName(sourceFields, f.fullName, f.type))
            return true;
    return false;
}

void CPE_DocMerger::RenameClashingFields(const Document& source)
{
    const std::vector<forms::Field> targetFields = forms::terminalFields(target_);
    std::vector<forms::Field> sourceFields = forms::terminalFields(source);
    std::vector<QString> newNames;
    for (size_t i = 0; i < sourceFields.size(); ++i) {
        const forms::Field& f = sourceFields[i];
        QString name = f.fullName;
        // A new name must also be free among the file's own fields.
        auto takenInSource = [&](const QString& n) {
            // Fields before position newNames.size() already have a new name and count with it;
            // the later ones count with the name they still have.
            for (size_t j = 0; j < sourceFields.size(); ++j)
                if (j != i && (j < newNames.size() ? newNames[j] : sourceFields[j].fullName) == n)
                    return true;
            return false;
        };
        // The counter runs on until a name is free on both sides. If the target has "Name", the
        // source has "Name" and "Field1" and the counter stands at 1, "Field1" is refused because
        // the source uses it, and "Name" becomes "Field2". A field that keeps its name is not
        // tested against its own file.
        while (forms::hasField(targetFields, name) ||
            !forms::isValidFieldName(targetFields, name, f.type) ||
            (name != f.fullName && takenInSource(name)))
            name = QStringLiteral("Field%1").arg(fieldCounter_++);
        newNames.push_back(name);
    }
    // The dictionaries are written only after all names are chosen, and fields whose name did not
    // change are left untouched.
    for (size_t i = 0; i < sourceFields.size(); ++i)
        if (newNames[i] != sourceFields[i].fullName)
            sourceFields[i].dictionary.set("T", Object::textString(newNames[i]));
}

int CPE_DocMerger::AddDocument(const Document& source, const QString& path)
{
    const int count = source.pageCount();
    if (count <= 0)
        return 0;
    const int offset = pageCounter_;
    pageCounterStart_ = offset;
    copier_ = std::make_unique<MergeCopier>(target_, fileNumber_, offset);
    std::vector<Object> pages;
    pages.reserve(size_t(count));
    // An empty page is made and mapped for each source page before any content is copied. A link
    // or annotation that refers to a later page then finds the new page's number already in the
    // copier's map.
    for (int i = 0; i < count; ++i) {
        const Object sourcePage = qx::pdfcore::pageDictionary(source, i);
        if (!sourcePage.isDictionary())
            return 0;
        Object page = Object::newDictionary(target_);
        page.set("Type", Object::name("Page"));
        page = Object::addIndirect(target_, page);
        copier_->map(sourcePage.objectNumber(), page.objectNumber());
        pages.push_back(page);
    }
    // The file's page-tree node; it joins the holder only once the copy succeeded, so a failed
    // file leaves only unreachable objects behind.
    Object node = Object::newDictionary(target_);
    node.set("Kids", Object::newArray(target_));
    node = Object::addIndirect(target_, node);
    // The node's Parent is the catalog's Pages object from the start, not the holder, so
    // FinishMerge can move it without touching it again.
    const Object rootPages = qx::pdfcore::catalog(target_).get("Pages");
    const int before = pageCounter_;
    // The copy counts only when the tree walk met exactly the number of pages the source reported.
    // On failure the counter goes back, as the next file takes its offset from it.
    if (!CopyPageTree(qx::pdfcore::catalog(source).get("Pages"), node, rootPages, pages, 0) ||
        pageCounter_ - before != count) {
        pageCounter_ = before;
        return 0;
    }
    holder_.get("Kids").append(ref(target_, node));
    // Both lists must grow before MergeCatalog runs: MergePageLabels reads this file's offset from
    // the back of pageOffsets_, and the outline step stores its bookmark in the last entry of
    // files_.
    pageOffsets_.push_back(offset);
    files_.push_back({path, 0, givenTitle_});
    // The layers the file's pages use, with their default states and order.
    carryOptionalContent(source, *copier_);
    MergeCatalog(source, files_.back());
    // Its tags, renumbered into the merged structure tree.
    try {
        // Pairs each source page with its copy for the tags. A PdfError in this step is swallowed,
        // so the file stays merged and the answer is still 1.
        std::vector<CopiedPage> copied;
        copied.reserve(pages.size());
        for (int i = 0; i < count; ++i)
            copied.push_back({qx::pdfcore::pageDictionary(source, i), pages[size_t(i)]});
        carryStructure(source, *copier_, copied, offset > 0);
    } catch (const PdfError&) {}
    return 1;
}

// Rebuilds the source's tree level by level instead of flattening it, so that attributes pages
// inherit from a node, such as Resources or MediaBox, stay on that node's copy. Answers false for
// a node under which no page was copied; the caller then leaves it out.
bool CPE_DocMerger::CopyPageTree(
    Object source, Object node, const Object& parent, const std::vector<Object>& pages, int depth)
{
    if (depth > kMaxDepth || !source.isDictionary())
        return false;
    for (const std::string& key : source.keys()) {
        if (key.empty() || key == "Parent" || key == "Kids")
            continue;
        const Object value = copier_->copy(source.get(key));
        if (!value.isNull())
            node.set(key, value);
    }
    const int fileStart = pageCounterStart_;
    const Object kids = source.get("Kids");
    Object targetKids = node.get("Kids");
    // The counter also runs on in nested calls, so its growth from here covers the whole subtree:
    // two direct pages and a child node with three give a Count of 5.
    const int start = pageCounter_;
    int copied = 0;
    for (int i = 0; i < kids.size(); ++i) {
        const Object kid = kids.at(i);
        if (!kid.isDictionary())
            continue;
        const Object type = kid.get("Type");
        // Nodes without /Type are told apart by their /Kids, as readers do.
        if (type.isName("Pages") || (!type.isName("Page") && kid.contains("Kids"))) {
            Object child = Object::newDictionary(target_);
            child.set("Kids", Object::newArray(target_));
            child = Object::addIndirect(target_, child);
            if (!CopyPageTree(kid, child, node, pages, depth + 1))
                continue;
            targetKids.append(ref(target_, child));
            ++copied;
        } else {
            // The pages made in advance are used up in tree order. For a file that starts at 10, a
            // counter of 12 picks pages[2]. Leaves beyond the prepared pages are passed over.
            const size_t index = size_t(pageCounter_ - fileStart);
            if (index >= pages.size())
                continue;
            Object page = pages[index];
            ++pageCounter_;
            for (const std::string& key : kid.keys()) {
                // Type was set when the page was made, and Parent must point to the new node, not
                // to a copy of the old tree.
                if (key.empty() || key == "Parent" || key == "Type")
                    continue;
                const Object value = copier_->copy(kid.get(key));
                if (!value.isNull())
                    page.set(key, value);
            }
            page.set("Parent", ref(target_, node));
            targetKids.append(ref(target_, page));
            ++copied;
        }
    }
    if (copied == 0)
        return false;
    node.set("Type", Object::name("Pages"));
    // The count of what was really copied, whatever the file claimed.
    node.set("Count", Object::integer(pageCounter_ - start));
    node.set("Parent", ref(target_, parent));
    return true;
}

void CPE_DocMerger::MergeCatalog(const Document& source, AddedFile& file)
{
    const Object sourceCatalog = qx::pdfcore::catalog(source);
    Object targetCatalog = qx::pdfcore::catalog(target_);
    if (!sourceCatalog.isDictionary() || !targetCatalog.isDictionary())
        return;
    // Named destinations and embedded files.
    const Object names = sourceCatalog.get("Names");
    if (names.isDictionary()) {
        // The names are only gathered here. A name tree must be sorted over all files, so it is
        // written once, in FinishMerge.
        CollectDests(names.get("Dests"), 0);
        CollectEmbeddedFiles(names.get("EmbeddedFiles"), 0);
    }
    // Destinations of the older kind: a dictionary from names to destinations.
    const Object oldDests = sourceCatalog.get("Dests");
    if (oldDests.isDictionary()) {
        for (const std::string& key : oldDests.keys()) {
            Object value = oldDests.get(key);
            // A destination may be wrapped in a dictionary with the real one under D. It is
            // unwrapped, and a dictionary without D is dropped.
            if (value.isDictionary()) {
                value = value.get("D");
                if (value.isNull())
                    continue;
            }
            dests_[QByteArray::fromStdString(key) + copier_->suffix()] = copier_->copy(value);
        }
    }

    // Outlines.
    Object outlines = targetCatalog.get("Outlines");
    if (!outlines.isDictionary()) {
        Object dict = Object::newDictionary(target_);
        dict.set("Type", Object::name("Outlines"));
        outlines = Object::addIndirect(target_, dict);
        targetCatalog.set("Outlines", outlines);
    }
    // The old count is read first because appending the bookmark changes it. With 4 visible items
    // before and a file with 3 top-level bookmarks, the new count is 4 + 1 + 3 = 8.
    const int64_t visible = outlines.get("Count").toInt(0);
    const int copied = AddDocumentOutline(source, file);
    // The file's bookmark and its (open) top-level children are visible.
    outlines.set("Count", Object::integer(visible + 1 + copied));

    // Form fields.
    const Object sourceForm = sourceCatalog.get("AcroForm");
    if (sourceForm.isDictionary()) {
        Object targetForm = targetCatalog.get("AcroForm");
        if (!targetForm.isDictionary()) {
            targetCatalog.set("AcroForm", Object::newDictionary(target_));
            targetForm = targetCatalog.get("AcroForm");
        }
        Object fields = targetForm.get("Fields");
        if (!fields.isArray()) {
            targetForm.set("Fields", Object::newArray(target_));
            fields = targetForm.get("Fields");
        }
        const Object sourceFields = sourceForm.get("Fields");
        for (int i = 0; i < sourceFields.size(); ++i) {
            const Object field = sourceFields.at(i);
            // The merged Fields array refers to fields by object number, so direct objects are
            // passed over.
            if (!field.isIndirect() || !field.isDictionary())
                continue;
            const int number = copier_->copyIndirect(field);
            if (number > 0)
                fields.append(Object::reference(target_, number));
        }
    }

    MergePageLabels(source);
}

// Walks a name tree down to its leaves. A node with Kids is taken as an inner node and its Names
// are not read; in a leaf, keys and values alternate, and a last key without a value is ignored.
void CPE_DocMerger::CollectDests(Object node, int depth)
{
    if (depth > kMaxDepth || !node.isDictionary())
        return;
    const Object kids = node.get("Kids");
    if (kids.isArray()) {
        for (int i = 0; i < kids.size(); ++i)
            CollectDests(kids.at(i), depth + 1);
        return;
    }
    const Object pairs = node.get("Names");
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        const Object key = pairs.at(i);
        if (!key.isString())
            continue;
        Object value = pairs.at(i + 1);
        if (value.isDictionary()) {
            value = value.get("D");
            if (value.isNull())
                continue;
        }
        dests_[key.toBytes() + copier_->suffix()] = copier_->copy(value);
    }
}

void CPE_DocMerger::CollectEmbeddedFiles(Object node, int depth)
{
    if (depth > kMaxDepth || !node.isDictionary())
        return;
    const Object kids = node.get("Kids");
    if (kids.isArray()) {
        for (int i = 0; i < kids.size(); ++i)
            CollectEmbeddedFiles(kids.at(i), depth + 1);
        return;
    }
    const Object pairs = node.get("Names");
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        const Object key = pairs.at(i);
        if (!key.isString())
            continue;
        // The suffix keeps apart attachments of the same name from different files, which would
        // otherwise overwrite each other in the map.
        embeddedFiles_[embeddedFileKey(key.toText(), copier_->suffix())] =
            copier_->copy(pairs.at(i + 1));
    }
}

int CPE_DocMerger::AddDocumentOutline(const Document& source, AddedFile& file)
{
    Object bookmark = newIndirectDict(target_);
    bookmark.set("Title", Object::textString(currentTitle_));
    appendTopLevelOutline(target_, bookmark);
    // appendTopLevelOutline counted the bookmark; the caller sets the root's count.
    file.bookmark = bookmark.objectNumber();
    Object action = Object::newDictionary(target_);
    action.set("S", Object::name("GoTo"));
    Object dest = Object::newArray(target_, 3);
    // The first page was mapped in AddDocument, so its new number is known here.
    const Object page = Object::reference(
        target_, copier_->mapped(qx::pdfcore::pageDictionary(source, 0).objectNumber()));
    dest.append(page);
    dest.append(Object::name("FitH"));
    const Object media = page.get("MediaBox");
    // FitH takes the top edge to show, which is the fourth number of the box: 792 for [0 0 612
    // 792].
    dest.append(Object::real(media.isArray() && media.size() >= 4 ? media.at(3).toReal() : 0));
    action.set("D", dest);
    bookmark.set("A", Object::addIndirect(target_, action));

    const Object outlines = qx::pdfcore::catalog(source).get("Outlines");
    if (!outlines.isDictionary())
        return 0;
    const int copied = CopyOutlineItems(outlines, bookmark, 0);
    if (copied > 0)
        bookmark.set("Count", Object::integer(copied));
    return copied;
}

// Walks the source's First and Next chain and builds a new chain with Parent, Prev, Next, First
// and Last, going into each item's children before its next sibling. Answers the number of items
// made on this level.
int CPE_DocMerger::CopyOutlineItems(Object sourceParent, Object targetParent, int depth)
{
    if (depth > kMaxDepth)
        return 0;
    std::set<int> seen;
    Object previous;
    int count = 0;
    const Object parentRef = ref(target_, targetParent);
    for (Object child = sourceParent.get("First"); child.isDictionary();
         child = child.get("Next")) {
        // A Next chain that leads back to an item already seen on this level ends here instead of
        // looping forever.
        if (child.isIndirect() && !seen.insert(child.objectNumber()).second)
            break;
        Object item = newIndirectDict(target_);
        const Object title = child.get("Title");
        if (title.isString())
            item.set("Title", Object::string(title.toBytes()));
        Object color = Object::newArray(target_, 3);
        const Object c = child.get("C");
        for (int i = 0; i < 3; ++i) {
            // Colour parts are clamped to 0 to 1 and rounded to steps of 1/255: 0.5 gives 127.5,
            // rounds to 128 and is stored as about 0.502. Without an array of three parts the item
            // gets black.
            const double v = c.isArray() && c.size() == 3 ? c.at(i).toReal() : 0.0;
            color.append(Object::real(std::round(std::clamp(v, 0.0, 1.0) * 255.0) / 255.0));
        }
        item.set("C", color);
        const Object action = child.get("A");
        // An action wins over a Dest. Destinations inside the action are adjusted by copyEntry
        // while it is copied; a Dest copied by itself does not pass through there and is adjusted
        // here.
        if (action.isDictionary()) {
            item.set("A", copier_->copy(action));
        } else if (!child.get("Dest").isNull()) {
            item.set("Dest", copier_->adjustDestination(copier_->copy(child.get("Dest"))));
        }
        item.set("Parent", parentRef);
        const Object itemRef = ref(target_, item);
        if (previous.isNull()) {
            targetParent.set("First", itemRef);
        } else {
            previous.set("Next", itemRef);
            item.set("Prev", ref(target_, previous));
        }
        targetParent.set("Last", itemRef);
        ++count;
        const int children = CopyOutlineItems(child, item, depth + 1);
        if (children > 0)
            item.set("Count", Object::integer(children));
        previous = item;
    }
    return count;
}

// One label range in plain decimal style for pages low to high. As it sets no start value,
// numbering begins at 1: pages 5 to 7 are labelled 1, 2 and 3.
Object CPE_DocMerger::PlainLabelNode(int low, int high)
{
    Object nums = Object::newArray(target_, 2);
    nums.append(Object::integer(low));
    Object style = Object::newDictionary(target_);
    style.set("S", Object::name("D"));
    nums.append(style);
    Object node = Object::newDictionary(target_);
    node.set("Nums", nums);
    node.set("Limits", limits(target_, Object::integer(low), Object::integer(high)));
    return Object::addIndirect(target_, node);
}

void CPE_DocMerger::MergePageLabels(const Document& source)
{
    const Object labels = qx::pdfcore::catalog(source).get("PageLabels");
    const int offset = pageOffsets_.back();
    // The counter already includes this file, so a file of 4 pages at offset 10 covers pages 10 to
    // 13.
    const int high = pageCounter_ - 1;
    // As long as no file has brought labels, no label tree is made. Once there is one, each later
    // file needs a node, or its pages would go on with the numbering of the file before.
    if (!labels.isDictionary() && !labelsStarted_)
        return;
    Object catalog = qx::pdfcore::catalog(target_);
    Object root = catalog.get("PageLabels");
    if (!root.isDictionary()) {
        Object dict = Object::newDictionary(target_);
        dict.set("Kids", Object::newArray(target_));
        root = Object::addIndirect(target_, dict);
        catalog.set("PageLabels", root);
        // Files merged before keep their plain numbering: the tree must start at page 0.
        for (size_t i = 0; i + 1 < pageOffsets_.size(); ++i)
            root.get("Kids").append(PlainLabelNode(pageOffsets_[i], pageOffsets_[i + 1] - 1));
    }
    labelsStarted_ = true;
    if (!labels.isDictionary()) {
        root.get("Kids").append(PlainLabelNode(offset, high));
        return;
    }
    Object node = Object::newDictionary(target_);
    CopyLabelNode(labels, node, offset, offset, high, 0);
    root.get("Kids").append(Object::addIndirect(target_, node));
}

// Copies a number tree with its page indexes moved by offset. low and high are already target page
// numbers and become the node's Limits.
void CPE_DocMerger::CopyLabelNode(
    Object source, Object node, int offset, int low, int high, int depth)
{
    if (depth > kMaxDepth)
        return;
    const Object kids = source.get("Kids");
    if (kids.isArray()) {
        Object newKids = Object::newArray(target_, kids.size());
        for (int i = 0; i < kids.size(); ++i) {
            const Object kid = kids.at(i);
            if (!kid.isDictionary())
                continue;
            const Object l = kid.get("Limits");
            // A kid without usable Limits takes its parent's range. Otherwise its own range is
            // moved: [0 4] at offset 10 becomes 10 to 14.
            int kidLow = low, kidHigh = high;
            if (l.isArray() && l.size() >= 2) {
                kidLow = int(l.at(0).toInt()) + offset;
                kidHigh = int(l.at(1).toInt()) + offset;
            }
            Object child = Object::newDictionary(target_);
            CopyLabelNode(kid, child, offset, kidLow, kidHigh, depth + 1);
            newKids.append(Object::addIndirect(target_, child));
        }
        node.set("Kids", newKids);
    }
    const Object nums = source.get("Nums");
    if (nums.isArray()) {
        Object newNums = Object::newArray(target_, nums.size());
        for (int i = 0; i + 1 < nums.size(); i += 2) {
            newNums.append(Object::integer(nums.at(i).toInt() + offset));
            newNums.append(copier_->copy(nums.at(i + 1)));
        }
        node.set("Nums", newNums);
    }
    // The source's root becomes a kid in the merged tree, so it needs Limits too, which a root
    // does not carry by itself.
    node.set("Limits", limits(target_, Object::integer(low), Object::integer(high)));
}

// Builds the tree from the leaves up and answers false, with root unchanged, for an empty map. The
// map hands out its keys in sorted order, which a name tree needs for lookups. 120 entries give
// leaves of 50, 50 and 20, and root takes all three directly.
bool CPE_DocMerger::WriteNameTree(
    const Document& doc, const std::map<QByteArray, Object>& map, Object root)
{
    if (map.empty())
        return false;
    struct Node {
        Object ref;
        QByteArray first, last;
    };
    std::vector<Node> level;
    for (auto it = map.begin(); it != map.end();) {
        Object pairs = Object::newArray(doc, 2 * kLeafPairs);
        Node node;
        node.first = it->first;
        for (int n = 0; n < kLeafPairs && it != map.end(); ++n, ++it) {
            pairs.append(Object::string(it->first));
            pairs.append(it->second);
            node.last = it->first;
        }
        Object leaf = Object::newDictionary(doc);
        leaf.set("Names", pairs);
        leaf.set("Limits", limits(doc, Object::string(node.first), Object::string(node.last)));
        node.ref = Object::addIndirect(doc, leaf);
        level.push_back(node);
    }
    // Intermediate nodes of at most 100 kids, level by level, until the root can hold them.
    while (level.size() > size_t(kKidsPerNode)) {
        std::vector<Node> upper;
        for (size_t i = 0; i < level.size(); i += kKidsPerNode) {
            Object kids = Object::newArray(doc, kKidsPerNode);
            Node node;
            node.first = level[i].first;
            for (size_t j = i; j < level.size() && j < i + kKidsPerNode; ++j) {
                kids.append(level[j].ref);
                node.last = level[j].last;
            }
            Object inner = Object::newDictionary(doc);
            inner.set("Kids", kids);
            inner.set("Limits", limits(doc, Object::string(node.first), Object::string(node.last)));
            node.ref = Object::addIndirect(doc, inner);
            upper.push_back(node);
        }
        level = std::move(upper);
    }
    Object kids = Object::newArray(doc, int(level.size()));
    for (const Node& n : level)
        kids.append(n.ref);
    root.set("Kids", kids);
    return true;
}

// Answers 0 when no file was added or a PdfError was thrown, and 1 otherwise.
int CPE_DocMerger::FinishMerge(
    const QString& reserved, const QStringList& paths, const CPE_MergeDocInfo& info)
{
    (void)reserved;
    (void)paths;
    if (target_.isNull() || !added_)
        return 0;
    try {
        Object catalog = qx::pdfcore::catalog(target_);
        Object pages = catalog.get("Pages");
        // The files' nodes already name this Pages object as their Parent, so only Kids and Count
        // are missing. The holder gives up its Kids afterwards, so that the nodes hang in one tree
        // only.
        pages.set("Kids", qx::document::cloneDirect(target_, holder_.get("Kids")));
        pages.set("Count", Object::integer(pageCounter_));
        holder_.remove("Kids");

        if (!dests_.empty()) {
            Object names = catalog.get("Names");
            if (!names.isDictionary()) {
                names = newIndirectDict(target_);
                catalog.set("Names", names);
            }
            Object dests = names.get("Dests");
            // A Dests tree that is already there is reused, and its Kids are replaced by the
            // gathered names.
            if (!dests.isDictionary()) {
                dests = newIndirectDict(target_);
                names.set("Dests", dests);
            }
            WriteNameTree(target_, dests_, dests);
            dests.set("Limits",
                limits(target_, Object::string(dests_.begin()->first),
                    Object::string(dests_.rbegin()->first)));
        }
        if (!embeddedFiles_.empty()) {
            Object names = catalog.get("Names");
            if (!names.isDictionary()) {
                names = newIndirectDict(target_);
                catalog.set("Names", names);
            }
            Object root = newIndirectDict(target_);
            WriteNameTree(target_, embeddedFiles_, root);
            names.set("EmbeddedFiles", root);
        }
        Object infoDict = qx::pdfcore::infoDictionary(target_, true);
        infoDict.set("Producer", Object::textString(info.producer));
        infoDict.set("Author", Object::textString(info.author));
        infoDict.set("Creator", Object::textString(info.creator));
        infoDict.set("Keywords", Object::textString(info.keywords));
        infoDict.set("Subject", Object::textString(info.subject));
        infoDict.set("Title", Object::textString(info.title));

        // Each file's bookmark is titled with the title it was given, else the file's name.
        for (const AddedFile& file : files_) {
            // The bookmark is found again by the number stored in AddDocumentOutline. Its title
            // until now was the base name: for report.pdf without a given title, "report" becomes
            // "report.pdf".
            Object bookmark = qx::pdfcore::objectByNumber(target_, file.bookmark);
            if (bookmark.isDictionary())
                bookmark.set("Title",
                    Object::textString(
                        file.title.isEmpty() ? QFileInfo(file.path).fileName() : file.title));
        }
        return 1;
    } catch (const PdfError&) {
        return 0;
    }
}

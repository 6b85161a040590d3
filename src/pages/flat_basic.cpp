/*
 * Flattens pages: the content of a page becomes one form XObject, the appearances of its visible
 * annotations go into a second one drawn over it, and the page just paints the two. The public
 * methods first take a PE_FlatPageEntry snapshot of the pages, then RunPages hands these one by
 * one to FlattenPage, which works in place or appends to a target document. Copies into a target
 * go through DeepCopyObject and its helpers. These share the process-wide PE_ObjectNumberMap of
 * finished copies and m_inProgress for unfinished ones; RunPages empties the map when it ends.
 */
#include "pages/flat_basic.h"

#include "document/page_organizer_copier.h"
#include "pages/po_preview.h"
#include "pdfcore/number_format.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "pdfcore/stream_codec.h"
#include "ui/progress.h"

#include <algorithm>
#include <cctype>
#include <exception>

using qx::pdfcore::Document;
using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::ObjectType;
using qx::pdfcore::PdfError;
using qx::pdfcore::Rect;
using qx::pdfcore::StreamEncoding;

namespace {

// Both the starting size of the number tables and the step by which they grow.
constexpr int kMapRoom = 1000;
constexpr const char* kPageFormName = "F";

// A missing, short or non-numeric array gives the identity, which is also the PDF default for a
// form's /Matrix.
Matrix readMatrix(const Object& value)
{
    if (!value.isArray() || value.size() < 6)
        return Matrix::identity();
    float v[6];
    for (int i = 0; i < 6; ++i) {
        const Object n = value.at(i);
        if (!n.isNumber())
            return Matrix::identity();
        v[i] = float(n.toReal());
    }
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// A page box as a direct array of `doc`, references inside resolved.
Object copyBox(const Document& doc, const Object& box)
{
    // The null object returned here is how callers learn that there was no box; they test its type
    // before setting a key.
    if (!box.isArray())
        return {};
    Object out = Object::newArray(doc, box.size());
    for (int i = 0; i < box.size(); ++i)
        out.append(qx::pdfcore::copyScalar(box.at(i)));
    return out;
}

Object boxArray(const Document& doc, const Rect& r)
{
    Object out = Object::newArray(doc, 4);
    for (float v : {r.x0, r.y0, r.x1, r.y1})
        out.append(Object::real(v));
    return out;
}

// A new stream of the same document with a clone of the dictionary and the same stored data.
Object cloneStream(const Document& doc, const Object& stream)
{
    Object copy = Object::newStream(doc, {}, StreamEncoding::None);
    for (const std::string& key : stream.keys()) {
        // The data is copied as stored, so the filter entries must come along unchanged; /Length
        // is left to the raw write below.
        if (key != "Length")
            copy.set(key, qx::document::cloneDirect(doc, stream.get(key)));
    }
    copy.writeRawStream(stream.readRaw());
    return copy;
}

// The Flate or ASCII85 filter a name stands for; empty for any other filter.
std::string generalFilter(const std::string& name)
{
    if (name == "FlateDecode" || name == "Fl")
        return "FlateDecode";
    if (name == "ASCII85Decode" || name == "A85")
        return "ASCII85Decode";
    return {};
}

bool isNumberChar(char c)
{
    // The cast is needed because std::isdigit is undefined for negative char values, which binary
    // stream bytes can be.
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+';
}

bool isDelimiter(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '[' || c == ']' ||
        c == '<' || c == '>' || c == '(' || c == ')' || c == '%';
}

// Rewrites the stroke colour a caret appearance sets first ("r g b RG") and the same numbers
// as fill colour to `colour` (three numbers), wherever they occur as an operand list.
QByteArray recolourCaret(const QByteArray& content, const double colour[3])
{
    qsizetype op = -1;
    // Looks for RG as an operator of its own: white space must precede it and a delimiter or the
    // end must follow, so "/RGB" does not count.
    for (qsizetype at = content.indexOf("RG"); at >= 0; at = content.indexOf("RG", at + 1)) {
        const bool before = at > 0 && std::isspace(static_cast<unsigned char>(content[at - 1]));
        const bool after = at + 2 >= content.size() || isDelimiter(content[at + 2]);
        if (before && after) {
            op = at;
            break;
        }
    }
    if (op < 0)
        return content;
    // Walks back over digits, dots and spaces: in "q 1 0 0 RG" it stops at the q and leaves "1 0
    // 0". A line break or a minus sign also ends the walk, and if nothing was collected the
    // content is returned unchanged.
    qsizetype start = op;
    while (start > 0) {
        const char c = content[start - 1];
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == ' '))
            break;
        --start;
    }
    const QByteArray numbers = content.mid(start, op - start).trimmed();
    if (numbers.isEmpty())
        return content;
    QByteArray written;
    for (int i = 0; i < 3; ++i) {
        if (i)
            written += ' ';
        written += QByteArray::fromStdString(qx::pdfcore::formatF(colour[i], 4));
    }
    QByteArray out = content;
    for (const char* opName : {" RG", " rg"}) {
        const QByteArray from = numbers + opName;
        const QByteArray to = written + opName;
        qsizetype at = 0;
        while ((at = out.indexOf(from, at)) >= 0) {
            const qsizetype end = at + from.size();
            // Without the token test "1 0 0 rg" would also match the tail of "11 0 0 rg" and
            // corrupt that colour.
            const bool startsToken = at == 0 || !isNumberChar(out[at - 1]);
            const bool endsToken = end >= out.size() || isDelimiter(out[end]);
            if (startsToken && endsToken) {
                out.replace(at, from.size(), to);
                // Continues behind the new text. If old and new colour are equal, searching again
                // from the same place would never end.
                at += to.size();
            } else {
                at = end;
            }
        }
    }
    return out;
}

// The 1-based range first..last of the document's pages, in order; 0 in either takes every page.
// False for a document without pages or a number outside it.
bool pageRange(const Document& document, int& first, int& last)
{
    const int count = document.pageCount();
    // Limits are tested before a 0 widens the range, so with 3 pages 0 and 5 fail while 0 and 2
    // give 1..3. Reversed limits are swapped: 3 and 1 also give 1..3.
    if (count <= 0 || first < 0 || last < 0 || first > count || last > count)
        return false;
    if (first == 0 || last == 0) {
        first = 1;
        last = count;
    }
    if (first > last)
        std::swap(first, last);
    return true;
}

// Marks a source object as being copied for as long as it lives.
class InProgress {
public:
    // The destructor pops the last entry, so markers must end in reverse order of their making; as
    // local variables they do, even when an exception passes. A target of 0 means that the copy
    // has no object number to refer to.
    InProgress(std::vector<std::pair<int, int>>& list, int source, int target)
        : m_list(list)
    {
        m_list.emplace_back(source, target);
    }
    ~InProgress() { m_list.pop_back(); }
    InProgress(const InProgress&) = delete;
    InProgress& operator=(const InProgress&) = delete;

private:
    std::vector<std::pair<int, int>>& m_list;
};

}  // namespace

// ---- PE_ObjectNumberMap ----

PE_ObjectNumberMap::PE_ObjectNumberMap()
    : m_source(kMapRoom)
    , m_target(kMapRoom)
{}

// One map serves all CPE_FlatBasic objects. Its numbers hold for one pair of documents, so it must
// be empty before another pair is copied.
PE_ObjectNumberMap& PE_ObjectNumberMap::instance()
{
    static PE_ObjectNumberMap map;
    return map;
}

// A source number added twice keeps its latest target. CopyArray depends on this when it copies a
// referenced stream anew.
void PE_ObjectNumberMap::add(int source, int target)
{
    for (int i = 0; i < m_count; ++i) {
        if (m_source[size_t(i)] == source) {
            m_target[size_t(i)] = target;
            return;
        }
    }
    m_source[size_t(m_count)] = source;
    m_target[size_t(m_count)] = target;
    ++m_count;
    // Grows after storing, so the next call finds a free slot: with 999 of 1000 slots used, the
    // tables go to 2000.
    if (capacity() - m_count <= 1) {
        m_source.resize(m_source.size() + kMapRoom);
        m_target.resize(m_target.size() + kMapRoom);
    }
}

// 0 means not found, which is unambiguous because PDF reserves object number 0 for the free list.
int PE_ObjectNumberMap::find(int source) const
{
    for (int i = 0; i < m_count; ++i) {
        if (m_source[size_t(i)] == source)
            return m_target[size_t(i)];
    }
    return 0;
}

void PE_ObjectNumberMap::clear()
{
    m_count = 0;
    // Back to the starting size, so that one large run does not keep its memory for good.
    m_source.assign(kMapRoom, 0);
    m_target.assign(kMapRoom, 0);
    m_source.shrink_to_fit();
    m_target.shrink_to_fit();
}

// ---- CPE_FlatBasic ----

CPE_FlatBasic::~CPE_FlatBasic() = default;

// A null target flattens the source in place; otherwise the new pages are appended to the target.
// The limits are 1-based here and 0-based from PreparePageEntry on: 2..4 becomes entries for 1, 2
// and 3.
BOOL CPE_FlatBasic::FlattenPages(Document* source, Document* target, int n, int first, int last)
{
    if (!source || !source->isOpen())
        return 0;
    try {
        if (!pageRange(*source, first, last))
            return 0;
        m_entries.clear();
        // All snapshots are taken before the first page is changed.
        for (int page = first; page <= last; ++page)
            PreparePageEntry(*source, page - 1, n);
        return RunPages(first - 1, last - 1, target);
    } catch (const std::exception&) {
        // An exception skips the clearing at the end of RunPages; numbers left in the map would be
        // taken for objects of the next document.
        PE_ObjectNumberMap::instance().clear();
        return 0;
    }
}

BOOL CPE_FlatBasic::FlattenPagesToFile(
    Document* source, const QString& path, int n, int first, int last)
{
    if (!source || !source->isOpen())
        return 0;
    try {
        if (!pageRange(*source, first, last))
            return 0;
        Document output = Document::createBlank();
        const Object metadata = qx::pdfcore::catalog(*source).get("Metadata");
        if (metadata.isStream()) {
            // Copied before the pages but in the same run, so an object reached again from a page
            // is reused through the map.
            const Object copy = DeepCopyObject(metadata, output);
            if (copy.type() != ObjectType::Null)
                qx::pdfcore::catalog(output).set("Metadata", copy);
        }
        m_entries.clear();
        for (int page = first; page <= last; ++page)
            PreparePageEntry(*source, page - 1, n);
        BOOL result = RunPages(first - 1, last - 1, &output);
        // A cancelled run returns 0 and writes no file. With an empty path the pages are still
        // processed and the result returned, but nothing is saved.
        if (result && !path.isEmpty()) {
            qx::pdfcore::SaveOptions options;
            options.objectStreams = true;
            qx::pdfcore::saveToFile(output, path, options);
        }
        output.close();
        return result;
    } catch (const std::exception&) {
        // A file that could not be written is a failure, not a flattened file.
        PE_ObjectNumberMap::instance().clear();
        return 0;
    }
}

// Takes a 0-based index, unlike the ranges above. A closed source or an index outside the document
// adds no entry, so RunPages has nothing to do and returns 1.
BOOL CPE_FlatBasic::FlattenOnePage(int pageIndex, Document* source, Document* target)
{
    m_entries.clear();
    try {
        if (source && source->isOpen() && pageIndex >= 0 && pageIndex < source->pageCount())
            PreparePageEntry(*source, pageIndex, 0);
        return RunPages(pageIndex, pageIndex, target);
    } catch (const std::exception&) {
        PE_ObjectNumberMap::instance().clear();
        return 0;
    }
}

// Holds for one run: RunPages drops both when it finishes or is cancelled, so they must be set
// again before the next one.
void CPE_FlatBasic::SetFlattenProgress(
    PE_FlattenProgressProc callback, IReader_UIProgress* progress)
{
    m_progressProc = std::move(callback);
    m_progress = progress;
}

void CPE_FlatBasic::PreparePageEntry(const Document& source, int pageIndex, int n)
{
    const Object page = qx::pdfcore::pageDictionary(source, pageIndex);
    auto entry = std::make_unique<PE_FlatPageEntry>();
    entry->pageIndex = pageIndex;
    entry->passThrough = n;
    entry->document = source;
    // FlattenPage overwrites /Contents, /Resources and the boxes of the live page when it works in
    // place, so it reads the old values from this clone.
    entry->pageDict = Object::newDictionary(source, page.size());
    for (const std::string& key : page.keys())
        entry->pageDict.set(key, qx::document::cloneDirect(source, page.get(key)));
    m_entries.push_back(std::move(entry));
}

BOOL CPE_FlatBasic::RunPages(int first, int last, const Document* target)
{
    PE_ObjectNumberMap& map = PE_ObjectNumberMap::instance();
    const int entries = int(m_entries.size());
    for (int i = 0; i < entries; ++i) {
        if (first + i > last)
            break;
        if (m_progress) {
            m_progress->PumpMessages();
            // Polled before a page is started. Pages finished by then stay flattened; the map and
            // the progress are reset as at a normal end.
            if (m_progress->IsCancelled()) {
                map.clear();
                m_progressProc = {};
                m_progress = nullptr;
                return 0;
            }
        }
        try {
            FlattenPage(*m_entries[size_t(i)], target);
        } catch (const PdfError&) {
            // A page the core cannot read is left as far as it got.
        }
        if (m_progressProc) {
            // Three pages report 33, 66 and 100. The last value is set outright because truncation
            // could leave it below 100.
            const int percent =
                i == entries - 1 ? 100 : std::min(100, int(100.0 / entries * (i + 1)));
            m_progressProc(percent, m_progress, percent);
        }
    }
    m_progressProc = {};
    m_progress = nullptr;
    map.clear();
    return 1;
}

void CPE_FlatBasic::CollectAnnots(PE_FlatPageEntry& entry)
{
    entry.annots.clear();
    const Object annots = entry.pageDict.get("Annots");
    if (!annots.isArray())
        return;
    for (int i = 0; i < annots.size(); ++i) {
        const Object annot = annots.at(i);
        if (!annot.isDictionary() || annot.get("Subtype").isName("Popup"))
            continue;
        // Without /F the value is 4, the Print flag alone, so the annotation is kept. Bits 1
        // (Invisible), 2 (Hidden) and 32 (NoView) keep it off the screen and thus out of the
        // result: 4 passes, 36 does not.
        const int64_t flags = annot.get("F").toInt(4);
        if (flags & (1 | 2 | 32))
            continue;
        entry.annots.push_back(annot);
    }
}

void CPE_FlatBasic::BuildTargetPage(PE_FlatPageEntry& entry, Object& page)
{
    const Document doc = page.document();
    CollectAnnots(entry);
    for (const char* key : {"CropBox", "BleedBox", "TrimBox", "ArtBox", "MediaBox"}) {
        const Object box = copyBox(doc, entry.pageDict.get(key));
        if (box.type() != ObjectType::Null)
            page.set(key, box);
    }
    // The snapshot holds the page's own keys. If they give no MediaBox, the one at the root of the
    // page tree is used, and failing that 612 by 792 points, US Letter.
    if (!page.contains("MediaBox")) {
        const Object rootBox = qx::pdfcore::catalog(entry.document).getPath("Pages/MediaBox");
        Rect r;
        page.set("MediaBox",
            ReadBoxArray(rootBox, r) ? copyBox(doc, rootBox)
                                     : boxArray(doc, Rect {0, 0, 612, 792}));
    }
    page.set("Rotate", Object::integer(entry.pageDict.get("Rotate").toInt(0)));
}

// Within one document object numbers stay valid, so a clone is enough. Another document needs
// copies of whatever the object refers to.
Object CPE_FlatBasic::CopyFor(const Object& object, const Document& doc, bool inPlace)
{
    if (!inPlace)
        return DeepCopyObject(object, doc);
    return qx::document::cloneDirect(doc, object);
}

void CPE_FlatBasic::FlattenPage(PE_FlatPageEntry& entry, const Document* target)
{
    const bool inPlace = target == nullptr;
    const Document doc = inPlace ? entry.document : *target;
    // Must be read before /Resources is replaced below, which in place would change what the page
    // itself yields.
    const Object inherited = qx::pdfcore::pageResources(entry.document, entry.pageIndex);

    Object page;
    if (inPlace) {
        page = qx::pdfcore::pageDictionary(entry.document, entry.pageIndex);
    } else {
        Object dict = Object::newDictionary(doc);
        dict.set("Type", Object::name("Page"));
        page = Object::addIndirect(doc, dict);
        // Added at the end before it has any content, so target pages follow the order of the
        // entries, and a page that fails midway remains in the document.
        qx::pdfcore::insertPage(doc, doc.pageCount(), page);
    }
    BuildTargetPage(entry, page);

    QByteArray pageContent = "q\n/" + QByteArray(kPageFormName) + " Do \nQ";
    Object contents = Object::newStream(doc, pageContent, StreamEncoding::None);
    page.set("Contents", contents);
    // Fresh resources hold just the forms, so the name F cannot clash with an F used by the old
    // content, whose resources move into its form. The dictionaries are attached first and filled
    // later, which counts on Object being a handle to shared data.
    Object resources = Object::newDictionary(doc);
    Object xobjects = Object::newDictionary(doc);
    resources.set("XObject", xobjects);
    page.set("Resources", resources);

    // The page content as one form.
    Object sourceResources = entry.pageDict.get("Resources");
    if (sourceResources.isNull())
        sourceResources = inherited;
    Object formResources =
        sourceResources.isDictionary() ? CopyFor(sourceResources, doc, inPlace) : Object();
    if (!formResources.isDictionary())
        formResources = Object::newDictionary(doc);
    // The annotation part below looks names up in this dictionary, so it has to exist.
    if (!formResources.get("XObject").isDictionary())
        formResources.set("XObject", Object::newDictionary(doc));

    const Object vp = entry.pageDict.get("VP");
    if (!vp.isNull()) {
        const Object copy = CopyFor(vp, doc, inPlace);
        if (copy.type() != ObjectType::Null)
            page.set("VP", copy);
    }

    QByteArray content;
    const Object sourceContents = entry.pageDict.get("Contents");
    // A stream that cannot be decoded adds nothing, and the rest of the page is kept.
    auto appendContent = [&content](const Object& stream) {
        try {
            const QByteArray data = stream.readDecoded();
            if (!content.isEmpty())
                content += '\n';  // keeps the last token of one stream apart from the next
            content += data;
        } catch (const PdfError&) {}
    };
    if (sourceContents.isStream()) {
        appendContent(sourceContents);
    } else if (sourceContents.isArray()) {
        for (int i = 0; i < sourceContents.size(); ++i) {
            const Object part = sourceContents.at(i);
            if (part.isIndirect() && part.isStream())
                appendContent(part);
        }
    }
    Object form = Object::newStream(doc, content, StreamEncoding::None);
    // The form has no /Matrix, so its coordinates are those of the page and the MediaBox serves as
    // its clip.
    form.set("BBox", copyBox(doc, page.get("MediaBox")));
    form.set("Type", Object::name("XObject"));
    form.set("Subtype", Object::name("Form"));
    form.set("FormType", Object::integer(1));
    form.set("Resources", formResources);
    xobjects.set(kPageFormName, form);

    if (!entry.annots.empty()) {
        const Object used = formResources.get("XObject");
        int number = 0;
        // Takes the first number not used by the page's own XObjects: if FFT0 exists there, the
        // form becomes FFT1.
        while (used.contains("FFT" + std::to_string(number)))
            ++number;
        const std::string formName = "FFT" + std::to_string(number);

        Object annotForm = Object::newStream(doc, {}, StreamEncoding::None);
        annotForm.set("Resources", Object::newDictionary(doc));
        annotForm.set("Type", Object::name("XObject"));
        annotForm.set("Subtype", Object::name("Form"));
        annotForm.set("FormType", Object::integer(1));
        annotForm.set("Name", Object::name("FRM"));
        Rect crop;
        const Object cropBox = page.get("CropBox");
        // A missing, malformed or empty CropBox would clip all annotations away, so the MediaBox
        // steps in.
        const bool hasCrop = ReadBoxArray(cropBox, crop) && !crop.isEmpty();
        annotForm.set("BBox", copyBox(doc, hasCrop ? cropBox : page.get("MediaBox")));
        xobjects.set(formName, annotForm);

        const Object colorSpace = entry.pageDict.get("ColorSpace");
        if (!colorSpace.isNull()) {
            Object copy = CopyFor(colorSpace, doc, inPlace);
            if (copy.type() != ObjectType::Null) {
                if (!copy.isIndirect())
                    copy = Object::addIndirect(doc, copy);
                page.set("ColorSpace", copy);
            }
        }
        // Painted after the page form, so annotations lie on top of the content as they did
        // before. The stream written earlier is then replaced by the longer text.
        pageContent += "\nq 1 0 0 1 0 0 cm /" + QByteArray::fromStdString(formName) + " Do Q";
        contents.writeStream(pageContent, StreamEncoding::None);

        QByteArray annotContent;
        for (size_t i = 0; i < entry.annots.size(); ++i) {
            try {
                FlattenAnnot(entry.annots[i], int(i), doc, inPlace, annotForm, annotContent);
            } catch (const PdfError&) {
                // An appearance the core cannot read is left out.
            }
        }
        // Written once, after the loop has collected the drawing commands of all annotations.
        annotForm.writeStream(annotContent, StreamEncoding::None);
    }

    // The annotations are now part of the content; left in place they would be drawn twice. Those
    // that CollectAnnots skipped go as well.
    if (inPlace)
        page.remove("Annots");
}

void CPE_FlatBasic::FlattenAnnot(const Object& annot, int position, const Document& doc,
    bool inPlace, Object& annotForm, QByteArray& annotContent)
{
    Rect rect;
    if (!ReadBoxArray(annot.get("Rect"), rect))
        return;
    const std::string state = annot.get("AS").toName();
    const Object normal = annot.get("AP").get("N");
    Object appearance;
    if (normal.isStream()) {
        appearance = normal;
    } else if (normal.isDictionary()) {
        Object candidate;
        // /N may map state names to streams, as for check boxes. /AS picks one, and a state
        // without a stream draws nothing; without /AS the first key is taken.
        if (!state.empty()) {
            candidate = normal.get(state);
        } else {
            const std::vector<std::string> states = normal.keys();
            if (!states.empty())
                candidate = normal.get(states.front());
        }
        if (candidate.isStream())
            appearance = candidate;
    }
    if (appearance.isNull())
        return;

    const Matrix matrix = readMatrix(appearance.get("Matrix"));
    Rect box;
    if (!ReadBoxArray(appearance.get("Rect"), box) && !ReadBoxArray(appearance.get("BBox"), box))
        return;
    if (box.isEmpty())
        return;

    // Works on a copy because an appearance can be shared: recolouring below must not touch other
    // annotations that use it.
    Object copy = inPlace ? cloneStream(doc, appearance) : CopyStream(appearance, doc);
    copy.set("Type", Object::name("XObject"));
    copy.set("Subtype", Object::name("Form"));

    const Object colour = annot.get("C");
    if (annot.get("Subtype").isName("Caret") && colour.isArray() && colour.size() == 3) {
        double rgb[3];
        bool numbers = true;
        for (int i = 0; i < 3; ++i) {
            numbers = numbers && colour.at(i).isNumber();
            rgb[i] = colour.at(i).toReal();
        }
        if (numbers) {
            const QByteArray data = copy.readDecoded();
            const QByteArray recoloured = recolourCaret(data, rgb);
            // Rewritten only if a colour changed; otherwise the data stays as it was copied.
            if (recoloured != data)
                copy.writeStream(recoloured, StreamEncoding::None);
        }
    }

    // Named by list position, so an annotation that is skipped leaves a gap and does not shift the
    // others.
    const std::string name = "F" + std::to_string(position);
    Object formResources = annotForm.get("Resources");
    Object xobjects = formResources.get("XObject");
    if (!xobjects.isDictionary()) {
        xobjects = Object::newDictionary(doc);
        formResources.set("XObject", xobjects);
    }
    xobjects.set(name, copy);

    // The appearance box under its matrix is fitted to the annotation rectangle.
    const Rect mapped = matrix.map(box);
    // A box without area would make the scales below divide by zero.
    if (mapped.isEmpty())
        return;
    // Box 10 10 30 20 with an identity matrix and a /Rect of 100 200 140 220 gives sx = 40/20 = 2,
    // sy = 20/10 = 2, tx = 100 - 20 = 80 and ty = 200 - 20 = 180. The left edge lands on 2*10 + 80
    // = 100 and the right one on 140.
    const double sx = double(rect.width()) / mapped.width();
    const double sy = double(rect.height()) / mapped.height();
    const double tx = rect.x0 - sx * mapped.x0;
    const double ty = rect.y0 - sy * mapped.y0;
    using qx::pdfcore::formatF;
    // Do applies the form's own /Matrix, so cm carries just the fit. q and Q keep it from reaching
    // the next annotation.
    annotContent += QByteArray::fromStdString("q " + formatF(sx) + " 0 0 " + formatF(sy) + " " +
        formatF(tx) + " " + formatF(ty) + " cm /" + name + " Do Q\n");
}

// ---- Deep copy ----

Object CPE_FlatBasic::DeepCopyObject(const Object& object, const Document& target)
{
    if (target.isNull())
        return {};
    // type() reports a reference as such, while resolvedType() in the helpers looks at the object
    // behind it.
    switch (object.type()) {
    case ObjectType::Null:
        return {};
    case ObjectType::Reference:
        return CopyReference(object, target);
    case ObjectType::Array:
        return CopyArray(object, target);
    case ObjectType::Dictionary: {
        Object dict = Object::newDictionary(target, object.size());
        CopyDictionaryInto(object, dict, target, false);
        return dict;
    }
    case ObjectType::Stream:
        return CopyStream(object, target);
    default:
        return qx::pdfcore::copyScalar(object);
    }
}

// Copies an object once and refers to it afterwards. Finished copies are found in the map and
// unfinished ones in m_inProgress, which ends cycles: if 5 refers to 6 and 6 back to 5, the inner
// reference gets the number already reserved for 5 instead of recursing.
Object CPE_FlatBasic::CopyReference(const Object& ref, const Document& target)
{
    const int number = ref.objectNumber();
    PE_ObjectNumberMap& map = PE_ObjectNumberMap::instance();
    if (const int mapped = map.find(number))
        return Object::reference(target, mapped);
    for (const auto& [source, reserved] : m_inProgress) {
        if (source == number)
            return reserved ? Object::reference(target, reserved) : Object();
    }
    Object copy;
    switch (ref.resolvedType()) {
    case ObjectType::Null:
        return {};
    case ObjectType::Stream: {
        copy = Object::newStream(target, {}, StreamEncoding::None);
        InProgress mark(m_inProgress, number, copy.objectNumber());
        CopyStream(ref, target, copy);
        break;
    }
    case ObjectType::Dictionary: {
        // The target object is made empty first, because its number must be known before its
        // contents are copied.
        copy = Object::addIndirect(target, Object::newDictionary(target, ref.size()));
        InProgress mark(m_inProgress, number, copy.objectNumber());
        CopyDictionaryInto(ref, copy, target, false);
        break;
    }
    case ObjectType::Array: {
        copy = Object::addIndirect(target, Object::newArray(target, ref.size()));
        InProgress mark(m_inProgress, number, copy.objectNumber());
        const Object elements = CopyArray(ref, target);
        for (int i = 0; i < elements.size(); ++i)
            copy.append(elements.at(i));
        break;
    }
    default:
        copy = Object::addIndirect(target, qx::pdfcore::copyScalar(ref));
        break;
    }
    // Entered only once the copy is complete; if an exception interrupts it, the map does not
    // point to a half-filled object.
    map.add(number, copy.objectNumber());
    return copy;
}

Object CPE_FlatBasic::CopyArray(const Object& array, const Document& target)
{
    const int n = array.size();
    Object out = Object::newArray(target, n);
    PE_ObjectNumberMap& map = PE_ObjectNumberMap::instance();
    for (int i = 0; i < n; ++i) {
        const Object element = array.at(i);
        if (element.type() != ObjectType::Reference) {
            out.append(DeepCopyObject(element, target));
            continue;
        }
        // Referenced elements are copied anew, whatever the map holds.
        const int number = element.objectNumber();
        // The check for cycles is still needed, since the map is not consulted here. A source
        // marked with 0 has no target number, so a null takes its place and later elements keep
        // their index.
        const auto cycle = std::find_if(m_inProgress.begin(), m_inProgress.end(),
            [number](const auto& p) { return p.first == number; });
        if (cycle != m_inProgress.end()) {
            out.append(cycle->second ? Object::reference(target, cycle->second) : Object());
            continue;
        }
        switch (element.resolvedType()) {
        case ObjectType::Stream: {
            // PDF requires streams to be indirect objects, so a stream keeps a number of its own,
            // while referenced dictionaries, arrays and scalars are written directly into the
            // array.
            Object stream = Object::newStream(target, {}, StreamEncoding::None);
            {
                InProgress mark(m_inProgress, number, stream.objectNumber());
                CopyStream(element, target, stream);
            }
            map.add(number, stream.objectNumber());
            out.append(stream);
            break;
        }
        case ObjectType::Dictionary: {
            // Marked with 0 because the inline copy has no number: a reference back to it from
            // inside cannot be expressed and becomes null.
            InProgress mark(m_inProgress, number, 0);
            Object dict = Object::newDictionary(target, element.size());
            CopyDictionaryInto(element, dict, target, false);
            out.append(dict);
            break;
        }
        case ObjectType::Array: {
            InProgress mark(m_inProgress, number, 0);
            out.append(CopyArray(element, target));
            break;
        }
        default:
            out.append(qx::pdfcore::copyScalar(element));
            break;
        }
    }
    return out;
}

void CPE_FlatBasic::CopyDictionaryInto(
    const Object& source, Object& destination, const Document& target, bool streamDictionary)
{
    PE_ObjectNumberMap& map = PE_ObjectNumberMap::instance();
    for (const std::string& key : source.keys()) {
        // Following /Parent would climb the page tree and pull in the other pages. /Length is left
        // out for streams alone, where it is set with the data; in a plain dictionary it is an
        // ordinary key.
        if (key == "Parent" || (streamDictionary && key == "Length"))
            continue;
        const Object value = source.get(key);
        Object copy;
        if (value.type() == ObjectType::Reference) {
            if (const int mapped = map.find(value.objectNumber()))
                copy = Object::reference(target, mapped);
        }
        if (copy.type() == ObjectType::Null)
            copy = DeepCopyObject(value, target);
        // In PDF a null value means the same as a missing key, so such keys are left out.
        if (copy.type() != ObjectType::Null)
            destination.set(key, copy);
    }
}

Object CPE_FlatBasic::CopyStream(const Object& stream, const Document& target, Object into)
{
    // CopyReference and CopyArray pass in a stream whose number is already reserved; other callers
    // get a new one.
    if (into.type() == ObjectType::Null)
        into = Object::newStream(target, {}, StreamEncoding::None);
    // The dictionary comes first, as the branches below correct or rely on the copied filter
    // entries.
    CopyDictionaryInto(stream, into, target, true);
    qx::pdfcore::PartlyDecodedStream data;
    try {
        data = qx::pdfcore::readStreamUpToImageFilter(stream);
    } catch (const PdfError&) {
        // Data the core cannot decode travels as stored, under its own filters.
        into.writeRawStream(stream.readRaw());
        return into;
    }
    if (data.imageFilter.empty()) {
        into.writeStream(data.data, StreamEncoding::None);
        return into;
    }
    const Object filter = stream.get("Filter");
    // With an image filter alone, such as /DCTDecode, no other filter was undone, so the copied
    // dictionary still describes the data.
    if (!filter.isArray() || filter.size() <= 1) {
        into.writeRawStream(data.data);  // the image filter stays in effect, as copied
        return into;
    }
    // The data now carries the image filter, re-encoded with the first general filter found.
    std::string general;
    // [/ASCII85Decode /FlateDecode /DCTDecode] becomes [/ASCII85Decode /DCTDecode], with the image
    // data encoded once. With [/LZWDecode /DCTDecode] no general filter is found, and /DCTDecode
    // remains alone.
    for (int i = 0; i < filter.size() && general.empty(); ++i)
        general = generalFilter(filter.at(i).toName());
    QByteArray encoded = data.data;
    if (general == "FlateDecode")
        encoded = qx::pdfcore::encodeFlate(data.data);
    else if (general == "ASCII85Decode")
        encoded = qx::pdfcore::encodeAscii85(data.data);
    // /Filter and /DecodeParms name exactly the filters the data carries.
    Object filters = Object::newArray(target, 2);
    if (!general.empty())
        filters.append(Object::name(general));
    filters.append(Object::name(data.imageFilter));
    const Object parms = into.get("DecodeParms");
    // The image filter ends the chain, so its parameters are the last array entry. Those of the
    // general filter are dropped, because the data was encoded again without them.
    const Object imageParms = parms.isArray() ? parms.at(parms.size() - 1) : Object();
    into.set("Filter", filters);
    if (imageParms.isDictionary()) {
        Object newParms = Object::newArray(target, 2);
        // The null holds the general filter's place, as /DecodeParms is matched to /Filter by
        // position.
        if (!general.empty())
            newParms.append(Object::null());
        newParms.append(imageParms);
        into.set("DecodeParms", newParms);
    } else {
        into.remove("DecodeParms");
    }
    // Stored raw because the bytes are already encoded as the /Filter set above says.
    into.writeRawStream(encoded);
    return into;
}

/*
 * Searches text held outside the page content: annotation entries, annotation appearances and
 * bookmark titles, and runs such jobs on a thread. Annotation entries all pass through
 * CollectFieldMatches(), which fills parallel lists of snippets and ids. The appearance finder
 * opens one annotation at a time as a text page and steps through its matches before moving on to
 * the next. The bookmark finder works in two stages: CollectBookmarks() has to gather the titles
 * before Find() can filter them. Long loops poll a stop flag and keep what they have found so far.
 */
#include "viewer/finder.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

#include "host/annot_subtypes.h"
#include "pdfcore/appearance.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/textpage.h"
#include "viewer/text_page.h"

using qx::pdfcore::Object;

namespace {

bool isAnnotDictionary(const Object& annot)
{
    // /Type is optional for annotations; a dictionary without it still counts.
    const Object type = annot.get("Type");
    return annot.isDictionary() && (type.isNull() || type.isName("Annot"));
}

int annotId(const Object& annot)
{
    return annot.objectNumber();
}

// Runs of the space character shrink to one and white space at both ends goes, so "  a   b "
// becomes "a b". Tabs and line breaks inside the text stay.
QString normaliseBlanks(QString s)
{
    static const QRegularExpression blanks(QStringLiteral(" +"));
    return s.replace(blanks, QStringLiteral(" ")).trimmed();
}

}  // namespace

bool IsMarkupSubtype(const std::string& subtype)
{
    const PDE_AnnotSubtypeInfo* info = FindAnnotSubtype(subtype);
    return info && info->markup;
}

// Appends one snippet to texts and one id to ids for each accepted match, so entries added by a
// call correspond by position, and returns how many were added. An empty request or field adds
// nothing. Snippets are cut from the case-folded copy, so without case matching they come out in
// lower case.
int CollectFieldMatches(const PDE_FindRequest& request, const QString& field, int annotId,
    QStringList& texts, std::vector<int>& ids, const QString& tag)
{
    if (request.text.isEmpty() || field.isEmpty())
        return 0;
    QString text = request.text;
    QString f = field;
    const bool stamp = tag == QLatin1String("Stamp");
    if (!request.matchCase()) {
        text = text.toLower();
        // With case matching, a stamp's text is compared in upper case: "DRAFT" finds a stamp
        // reading "Draft", while "draft" does not.
        f = f.toLower();
    } else if (stamp) {
        f = f.toUpper();
    }
    // Words are split at blanks alone, so a CR LF pair has to become one. This precedes the word
    // scan because it shifts positions.
    f.replace(QLatin1String("\r\n"), QLatin1String(" "));

    // Words and where they start, in full-width positions.
    std::vector<qsizetype> starts;
    QStringList words;
    // "ab  cd" gives starts {0, 4} and the words "ab" and "cd"; repeated blanks create no empty
    // words.
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (f[i] == QLatin1Char(' '))
            continue;
        if (i == 0 || f[i - 1] == QLatin1Char(' ')) {
            qsizetype e = i;
            while (e < f.size() && f[e] != QLatin1Char(' '))
                ++e;
            starts.push_back(i);
            words << f.mid(i, e - i);
        }
    }
    auto wordEnd = [&](std::size_t w) { return starts[w] + words[qsizetype(w)].size(); };

    int accepted = 0;
    qsizetype pos = f.indexOf(text, 0);
    while (pos >= 0) {
        // The last word starting at or before the occurrence.
        auto it = std::upper_bound(starts.begin(), starts.end(), pos);
        if (it == starts.begin()) {
            pos = f.indexOf(text, pos + 1);  // before the first word: not attached to a word
            continue;
        }
        const std::size_t w = std::size_t(it - starts.begin()) - 1;
        if (request.wholeWords()) {
            const qsizetype after = pos + text.size();
            // A whole word has to begin at a word start and be followed by a blank or the end.
            // Punctuation belongs to the word, so "cat" is refused in "cat," as well as in
            // "concat".
            if (pos != starts[w] || (after < f.size() && f[after] != QLatin1Char(' '))) {
                pos = f.indexOf(text, std::max(wordEnd(w), pos + 1));
                continue;
            }
        }
        ids.push_back(annotId);
        QString snippet = words[qsizetype(w)];
        // The previous word is added as context unless it contains the text itself.
        if (w > 0 && !words[qsizetype(w) - 1].contains(text))
            snippet = words[qsizetype(w) - 1] + QLatin1Char(' ') + snippet;
        std::size_t last = w;
        // Following words are added until the snippet has 15 characters, at most four of them. For
        // "cat" in "a cat sat on the mat", "a cat" grows to "a cat sat on the", which is 16 long,
        // and stops.
        for (int more = 0; snippet.size() < 15 && more < 4 && last + 1 < starts.size(); ++more)
            snippet += QLatin1Char(' ') + words[qsizetype(++last)];
        if (stamp)
            snippet = snippet.toUpper();
        texts << snippet;
        ++accepted;
        // The search resumes behind the last word of the snippet, so "cat sat cat" yields one
        // entry although "cat" occurs twice. The pos + 1 guarantees progress, which ends the loop.
        pos = f.indexOf(text, std::max(wordEnd(last), pos + 1));
    }
    return accepted;
}

IReader_AnnotText* CreateAnnotText()
{
    return new CPDE_AnnotTextImpl;
}

int CPDE_AnnotTextImpl::SearchComments(
    const Object& page, const PDE_FindRequest& request, QStringList& texts, std::vector<int>& ids)
{
    int found = 0;
    const Object annots = page.get("Annots");
    for (int i = 0; i < annots.size(); ++i) {
        const Object annot = annots.at(i);
        if (!isAnnotDictionary(annot))
            continue;
        const std::string subtype = annot.get("Subtype").toName();
        if (!IsMarkupSubtype(subtype))
            continue;
        // The three fields share one id, so an annotation with several matches puts equal ids next
        // to each other. CountCommentMatches() relies on that.
        const int id = annotId(annot);
        found += CollectFieldMatches(request, annot.get("T").toText(), id, texts, ids, QString());
        // The subject alone carries the subtype as tag, which brings in the upper-case handling of
        // stamps.
        found += CollectFieldMatches(
            request, annot.get("Subj").toText(), id, texts, ids, QString::fromStdString(subtype));
        found +=
            CollectFieldMatches(request, annot.get("Contents").toText(), id, texts, ids, QString());
    }
    return found;
}

// Markup annotations are searched by their Contents, and only if their appearance draws text; form
// widgets are searched by the entry that suits their field type. Other subtypes are passed over.
int CPDE_AnnotTextImpl::SearchFieldTexts(
    const Object& page, const PDE_FindRequest& request, QStringList& texts, std::vector<int>& ids)
{
    int found = 0;
    const Object annots = page.get("Annots");
    for (int i = 0; i < annots.size(); ++i) {
        const Object annot = annots.at(i);
        if (!isAnnotDictionary(annot))
            continue;
        const std::string subtype = annot.get("Subtype").toName();
        if (subtype.empty())
            continue;
        const int id = annotId(annot);
        auto search = [&](const QString& field) {
            found += CollectFieldMatches(request, field, id, texts, ids, QString());
        };
        if (IsMarkupSubtype(subtype)) {
            const QString contents = annot.get("Contents").toText();
            const Object normal = annot.getPath("AP/N");
            // The normal appearance has to be a stream itself; a dictionary of appearance states
            // is skipped.
            if (contents.isEmpty() || !normal.isStream())
                continue;
            QByteArray content;
            try {
                content = normal.readDecoded();
            } catch (const qx::pdfcore::PdfError&) {
                // An appearance that cannot be decoded drops this annotation and leaves the rest
                // of the page searchable.
                continue;
            }
            // BT opens a text object in PDF content, so Contents is searched only if these two
            // bytes occur in the stream.
            if (content.contains("BT"))
                search(contents);
        } else if (subtype == "Widget") {
            const std::string ft = annot.get("FT").toName();
            const Object value = annot.get("V");
            if (ft == "Btn") {
                search(annot.getPath("MK/CA").toText());
            } else if (ft == "Tx") {
                // A text field may keep its value as a string or, for long texts, as a stream,
                // whose bytes are read as Latin-1 here.
                if (value.isString()) {
                    search(value.toText());
                } else if (value.isStream()) {
                    try {
                        search(QString::fromLatin1(value.readDecoded()));
                    } catch (const qx::pdfcore::PdfError&) {}
                }
            } else if (ft == "Ch") {
                // Bit 18 of Ff marks a combo box in PDF. With it the chosen value is searched,
                // without it every option of the list.
                if (annot.get("Ff").toInt() & 131072) {
                    if (value.isString())
                        search(value.toText());
                } else {
                    const Object options = annot.get("Opt");
                    for (int k = 0; k < options.size(); ++k) {
                        const Object option = options.at(k);
                        if (option.isString())
                            search(option.toText());
                        else if (option.isArray() && option.at(1).isString())
                            search(option.at(1).toText());
                    }
                }
            }
        }
    }
    return found;
}

int CPDE_AnnotTextImpl::CountCommentMatches(const Object& page, const PDE_FindRequest& request)
{
    QStringList texts;
    std::vector<int> ids;
    SearchComments(page, request, texts, ids);
    // std::unique drops equal neighbours only, which suffices because each annotation's ids are
    // adjacent: {7, 7, 9} becomes {7, 9}. The result therefore counts annotations, not matches.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    m_ids = std::move(ids);
    m_current = -1;
    return int(m_ids.size());
}

// With ids {7, 9} successive calls give 7, 9, -1, 7: the end is reported once, then the walk
// starts over.
int CPDE_AnnotTextImpl::Next()
{
    if (m_ids.empty())
        return -1;
    if (++m_current >= int(m_ids.size())) {
        m_current = -1;
        return -1;
    }
    return m_ids[std::size_t(m_current)];
}

int CPDE_AnnotTextImpl::Prev()
{
    if (m_ids.empty())
        return -1;
    // From -1 the step goes to the last entry, so {7, 9} gives 9, 7, -1, 9.
    m_current = m_current == -1 ? int(m_ids.size()) - 1 : m_current - 1;
    return m_current < 0 ? -1 : m_ids[std::size_t(m_current)];
}

int CPDE_AnnotTextImpl::Current()
{
    return m_current >= 0 && m_current < int(m_ids.size()) ? m_ids[std::size_t(m_current)] : -1;
}

// Appearance texts.

namespace {

// A PDF rectangle may name any two opposite corners, so [100 50 20 10] becomes x 20 to 100 and y
// 10 to 50. The comparisons in acceptRects() need this order.
qx::pdfcore::Rect normalisedRect(const Object& rect)
{
    const float x0 = float(rect.at(0).toReal()), y0 = float(rect.at(1).toReal());
    const float x1 = float(rect.at(2).toReal()), y1 = float(rect.at(3).toReal());
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

}  // namespace

// The caller owns the finder. A PdfError while the constructor reads the page turns into null, so
// the result has to be checked.
IReader_AnnotApperanceTextFind* CreateAnnotFinder(
    const qx::pdfcore::Document& document, int pageIndex, const std::string& subtype)
{
    try {
        auto* finder = new CPDE_AnnotFinder(document, pageIndex, subtype);
        finder->SetRectTest(true);
        return finder;
    } catch (const qx::pdfcore::PdfError&) {
        return nullptr;
    }
}

CPDE_AnnotFinder::CPDE_AnnotFinder(
    qx::pdfcore::Document document, int pageIndex, std::string subtype)
    : m_document(std::move(document))
    , m_pageIndex(pageIndex)
    , m_subtype(std::move(subtype))
{
    const Object page = qx::pdfcore::pageDictionary(m_document, pageIndex);
    // This is the top edge of the crop box, not its extent: a box from y 100 to 900 gives 900.
    m_pageHeight = qx::pdfcore::pageBox(m_document, pageIndex, qx::pdfcore::PageBox::Crop).y1;
    m_rotation = qx::pdfcore::pageRotation(m_document, pageIndex);
    const Object annots = page.get("Annots");
    // The annotations are copied once, so an index keeps meaning the same annotation for the
    // finder's whole life.
    for (int i = 0; i < annots.size(); ++i)
        m_annots.push_back(annots.at(i));
}

CPDE_AnnotFinder::~CPDE_AnnotFinder() = default;

// Only records the request and forgets the position; loading and searching begin with the first
// FindNext() or FindPrev().
int CPDE_AnnotFinder::StartFind(const QString& text, int flags)
{
    m_text = text;
    m_flags = flags;
    m_textPage.reset();
    m_current = -1;
    return 1;
}

bool CPDE_AnnotFinder::passesFilter(int index) const
{
    return m_subtype.empty() || m_annots[std::size_t(index)].get("Subtype").toName() == m_subtype;
}

// Null stands for every reason there is no text: no normal appearance, a Rect with fewer than four
// numbers, or a PDF error. Callers just go on to the next annotation.
std::unique_ptr<CPDE_TextPageImpl> CPDE_AnnotFinder::loadText(int index) const
{
    try {
        const Object& annot = m_annots[std::size_t(index)];
        const Object form =
            qx::pdfcore::appearanceStream(annot, qx::pdfcore::AppearanceMode::Normal);
        if (form.isNull())
            return nullptr;
        const Object rect = annot.get("Rect");
        if (rect.size() < 4)
            return nullptr;
        // The matrix takes the form's coordinates to the page, so match rectangles can be compared
        // with the annotation's Rect.
        const qx::pdfcore::Matrix toPage =
            qx::pdfcore::appearanceToPage(form, normalisedRect(rect));
        return std::make_unique<CPDE_TextPageImpl>(
            qx::pdfcore::TextPage::loadForm(m_document, form, toPage), m_pageHeight, m_rotation);
    } catch (const qx::pdfcore::PdfError&) {
        return nullptr;
    }
}

bool CPDE_AnnotFinder::open(int index)
{
    m_textPage.reset();
    if (index < 0 || index >= int(m_annots.size()))
        return false;
    // The position moves even if loading fails below; an index out of range leaves it alone.
    m_current = index;
    m_textPage = loadText(index);
    return m_textPage != nullptr;
}

bool CPDE_AnnotFinder::openNext(bool forward)
{
    const int n = int(m_annots.size());
    // With three annotations and no position, forward starts at 0 and backward at 2. Otherwise the
    // search starts beside the current one.
    int i = forward ? m_current + 1 : (m_current < 0 ? n : m_current) - 1;
    for (; i >= 0 && i < n && !stopped(); i += forward ? 1 : -1)
        if (passesFilter(i) && open(i))
            return true;
    m_textPage.reset();
    return false;
}

bool CPDE_AnnotFinder::acceptRects(int index, const std::vector<qx::pdfcore::Rect>& rects) const
{
    const qx::pdfcore::Rect r = normalisedRect(m_annots[std::size_t(index)].get("Rect"));
    auto inside = [&](float x, float y) {
        return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
    };
    // One corner of one match rectangle is enough, and the edges of Rect count as inside.
    return std::any_of(rects.begin(), rects.end(), [&](const qx::pdfcore::Rect& m) {
        return inside(m.x0, m.y0) || inside(m.x1, m.y0) || inside(m.x0, m.y1) || inside(m.x1, m.y1);
    });
}

bool CPDE_AnnotFinder::FindNext()
{
    // An open text page remembers its last match, so its remaining matches come before the next
    // annotation is opened.
    if (m_current >= 0 && m_textPage) {
        while (m_textPage->FindNext()) {
            std::vector<qx::pdfcore::Rect> rects;
            GetMatchRects(rects);
            if (!m_rectTest || acceptRects(m_current, rects))
                return true;
        }
    }
    while (openNext(true)) {
        if (m_textPage->FindFirst(0, m_text, m_flags, 0))
            return true;
    }
    // The position is cleared when nothing is left, so the next call starts over from the first
    // annotation, or from the last with FindPrev().
    m_current = -1;
    return false;
}

bool CPDE_AnnotFinder::FindPrev()
{
    if (m_current >= 0 && m_textPage) {
        while (m_textPage->FindPrev()) {
            std::vector<qx::pdfcore::Rect> rects;
            GetMatchRects(rects);
            if (!m_rectTest || acceptRects(m_current, rects))
                return true;
        }
    }
    while (openNext(false)) {
        // From the end: the forward start finds nothing, the backward step the last match.
        m_textPage->FindFirst(0, m_text, m_flags, m_textPage->CountChars());
        if (m_textPage->FindPrev())
            return true;
    }
    m_current = -1;
    return false;
}

void CPDE_AnnotFinder::GetMatchRects(std::vector<qx::pdfcore::Rect>& rects)
{
    if (m_textPage)
        m_textPage->GetMatchRects(rects);
}

int CPDE_AnnotFinder::GetMatchText(QString& text)
{
    if (!m_textPage)
        return -1;
    // The text is that of the whole annotation; the return value tells where the match starts in
    // it. With no annotation open the result is -1 and text stays unchanged.
    text = m_textPage->GetText(0, m_textPage->CountChars());
    return m_textPage->GetMatchStart();
}

void CPDE_AnnotFinder::FindAll(const QString& pattern, std::vector<const PDE_AnnotTextMatch*>& out)
{
    for (int i = 0; i < int(m_annots.size()) && !stopped(); ++i) {
        if (!passesFilter(i))
            continue;
        // A local text page is used, so this search leaves the position of FindNext() and
        // FindPrev() untouched.
        const std::unique_ptr<CPDE_TextPageImpl> page = loadText(i);
        if (!page)
            continue;
        const QString whole = page->GetText(0, page->CountChars());
        page->FindFirst(1, pattern, 1, 0);
        while (!stopped() && page->FindNext()) {
            std::vector<qx::pdfcore::Rect> rects;
            page->GetMatchRects(rects);
            if (!m_rectTest || !acceptRects(i, rects))
                continue;
            auto match = std::make_unique<PDE_AnnotTextMatch>();
            match->text = whole;
            match->first = page->GetMatchStart();
            // The last index is inclusive: a match of length 3 at 4 ends at 6.
            match->last = match->first + page->GetMatchLength() - 1;
            match->rects = std::move(rects);
            // The caller gets a plain pointer while m_results keeps ownership, so entries in out
            // must not be used after the finder is gone. The pointer is taken before the move
            // empties match.
            out.push_back(match.get());
            m_results.push_back(std::move(match));
        }
    }
}

// Bookmark titles.

IReader_BMTextFind* CreateBookmarkTitleFinder(const qx::pdfcore::Document& document)
{
    return new CPDE_BookmarkTitleFinder(document);
}

void CPDE_BookmarkTitleFinder::CollectBookmarks(std::vector<Object>& out, const Object& parent)
{
    // The old titles go even if nothing can be read. The caller's list is not cleared, so its
    // indexes agree with m_titles only if it was empty.
    m_visited.clear();
    m_titles.clear();
    if (m_document.isNull())
        return;
    try {
        walk(out, parent.isNull() ? qx::pdfcore::catalog(m_document).get("Outlines") : parent);
    } catch (const qx::pdfcore::PdfError&) {
        // A closed or damaged document ends the walk with what was collected.
    }
}

// Walks depth first with its own stack, so deep nesting costs no call depth. For A with child A1
// and sibling B the order is A, A1, B.
void CPDE_BookmarkTitleFinder::walk(std::vector<Object>& out, const Object& parent)
{
    std::set<int> visited;
    std::vector<Object> pending;  // next siblings of the bookmarks whose children are being walked
    Object item = parent.get("First");
    for (;;) {
        if (m_stop.load())
            return;
        const int number = item.objectNumber();
        // Damaged links may lead back to an earlier bookmark, and the set of object numbers stops
        // such loops. Number 0 identifies nothing, so those items are taken without the check.
        const bool fresh = item.isDictionary() && (number == 0 || visited.insert(number).second);
        if (fresh) {
            if (number)
                m_visited.push_back(number);
            out.push_back(item);
            m_titles << item.get("Title").toText();
            // The sibling is saved before item moves to the child. A missing sibling is pushed as
            // well and fails the test above once popped.
            pending.push_back(item.get("Next"));
            item = item.get("First");
            continue;
        }
        if (pending.empty())
            return;
        item = pending.back();
        pending.pop_back();
    }
}

bool CPDE_BookmarkTitleFinder::TitleMatches(const QString& title, const QString& text, int flags)
{
    if (text.isEmpty())
        return false;
    QString t = title;
    QString s = text;
    if (!(flags & 1)) {
        t = t.toLower();
        s = s.toLower();
    }
    t = normaliseBlanks(t);
    s = normaliseBlanks(s);
    // A text of blanks alone is empty by now and would otherwise be found in every title.
    if (s.isEmpty())
        return false;
    const qsizetype at = t.indexOf(s);
    if (at < 0)
        return false;
    if (flags & 2) {
        const qsizetype after = at + s.size();
        // The end test comes first so that t[after] is not read beyond the title.
        return after == t.size() || t[after] == QLatin1Char(' ');
    }
    return true;
}

void CPDE_BookmarkTitleFinder::Find(const QString& text, int flags)
{
    m_matches.clear();
    m_matchIndexes.clear();
    m_current = -1;
    for (qsizetype i = 0; i < m_titles.size() && !m_stop.load(); ++i) {
        if (TitleMatches(m_titles[i], text, flags)) {
            // Both lists grow together: entry i holds a title and its index in m_titles. A stop
            // leaves the matches found so far.
            m_matches << m_titles[i];
            m_matchIndexes.push_back(int(i));
        }
    }
}

int CPDE_BookmarkTitleFinder::Next()
{
    const int count = GetCount();
    if (count == 0)
        return m_current;
    // The position runs from -1 to count, both ends outside the matches. With two matches the
    // calls give 0, 1, 2, 0, and GetResult() refuses the 2.
    m_current = m_current >= count ? 0 : m_current + 1;
    return m_current;
}

int CPDE_BookmarkTitleFinder::Prev()
{
    const int count = GetCount();
    if (count == 0)
        return m_current;
    // The mirror of Next(): two matches give 1, 0, -1, 1.
    m_current = m_current <= -1 ? count - 1 : m_current - 1;
    return m_current;
}

bool CPDE_BookmarkTitleFinder::GetResult(int index, QString& title, int& titleIndex)
{
    if (index < 0 || index >= GetCount())
        return false;
    title = m_matches[index];
    titleIndex = m_matchIndexes[std::size_t(index)];
    return true;
}

// Search thread.

CPDE_FinderThread::~CPDE_FinderThread()
{
    // Destroying a std::thread that is still joinable terminates the program, and the job uses
    // m_stop of this object, so it has to end first.
    Stop();
    Wait();
}

void CPDE_FinderThread::Start(Job job)
{
    Stop();
    // The old job must be joined before the flag is cleared, or it could miss the stop and run on.
    // Assigning over a joinable std::thread would also terminate the program.
    Wait();
    m_stop.store(false);
    // The job receives the flag itself, not a copy, and has to poll it; one that never looks makes
    // Wait() block until it finishes.
    m_thread = std::thread([this, job = std::move(job)] { job(m_stop); });
}

void CPDE_FinderThread::Wait()
{
    // A thread never started or already joined is not joinable, so repeated calls return at once.
    // The job must not call this, since a thread cannot join itself.
    if (m_thread.joinable())
        m_thread.join();
}

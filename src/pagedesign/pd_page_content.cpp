/*
 * Holds the object list of one page and writes changes back, either by rewriting the whole content
 * or by stamping: adding streams before and after the page's own ones. A page is opened with
 * Parse, which reads its objects, or with OpenForAppend, which puts one empty form object in their
 * place to avoid the reading. The list is then edited, and Regenerate tries the stamp first and
 * falls back to the full rewrite. m_read and m_readContents record what the page looked like when
 * opened, and the stamp relies on them to prove that the page's own part is untouched. The
 * functions at the end find, detach and attach objects and refresh the viewer afterwards.
 */
#include "pagedesign/pd_page_content.h"

#include "contentedit/ce_module.h"
#include "host/app.h"
#include "host/doc_view.h"
#include "host/page_view.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "viewer/text_page.h"

#include <QWidget>

#include <algorithm>
#include <array>
#include <set>

CPDE_PDPageContent::CPDE_PDPageContent(const qx::pdfcore::Document& document, int pageIndex)
    : m_document(document)
    , m_index(pageIndex)
{}

// Reads the page's objects, also when it was opened for appending only. A failed read returns
// false and leaves the current list as it was.
bool CPDE_PDPageContent::Parse()
{
    if (m_parsed && !m_unread)
        return true;
    qx::pdfcore::PageObjectList read;
    try {
        read = qx::pdfcore::readPageObjects(m_document, m_index);
    } catch (...) {
        return false;
    }
    // A page read without resources keeps the dictionary found earlier by OpenForAppend.
    if (read.resources.isNull())
        read.resources = m_objects.resources;
    // Noted before the added objects are merged in, so that m_read names the page's own objects
    // only.
    std::vector<const qx::pdfcore::PageObject*> readObjects;
    for (const auto& object : read.objects())
        readObjects.push_back(object.get());
    // The read objects take the stand-in's place.
    const int at = UnreadIndex();
    if (m_unread && at < 0) {
        for (auto& added : m_objects.objects())
            read.objects().push_back(std::move(added));
    } else if (at >= 0) {
        auto& added = m_objects.objects();
        auto& into = read.objects();
        into.insert(into.begin(), std::make_move_iterator(added.begin()),
            std::make_move_iterator(added.begin() + at));
        into.insert(into.end(), std::make_move_iterator(added.begin() + at + 1),
            std::make_move_iterator(added.end()));
    }
    m_objects = std::move(read);
    m_parsed = true;
    m_unread = false;
    // Called for the Contents entry it records; the m_read list it builds also has the added
    // objects and is replaced on the next line.
    rememberRead();
    m_read = std::move(readObjects);
    return true;
}

// Prepares a page for added objects without reading its content. A page already parsed, or already
// opened this way, is left alone, so earlier additions are not lost.
void CPDE_PDPageContent::OpenForAppend()
{
    if (m_parsed)
        return;
    m_objects = qx::pdfcore::PageObjectList();
    const qx::pdfcore::Object dict = Dictionary();
    if (dict.isDictionary())
        m_objects.resources = qx::pdfcore::inheritedPageAttribute(dict, "Resources");
    m_objects.objects().push_back(std::make_unique<qx::pdfcore::FormObject>());
    m_parsed = true;
    m_unread = true;
    m_read = {m_objects.objects().front().get()};
    m_readContents = dict.isDictionary() ? dict.get("Contents") : qx::pdfcore::Object();
}

int CPDE_PDPageContent::UnreadIndex() const
{
    if (!m_unread || m_read.size() != 1)
        return -1;
    const auto& objects = m_objects.objects();
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get() == m_read[0])
            return int(i);
    return -1;
}

// Sets the state that writeStamp later compares with: the addresses of the current objects and the
// page's present Contents entry.
void CPDE_PDPageContent::rememberRead()
{
    m_read.clear();
    for (const auto& object : m_objects.objects())
        m_read.push_back(object.get());
    const qx::pdfcore::Object dict = Dictionary();
    m_readContents = dict.isDictionary() ? dict.get("Contents") : qx::pdfcore::Object();
}

qx::pdfcore::Object CPDE_PDPageContent::Dictionary() const
{
    // Looked up once: the lookup walks the page tree.
    if (m_dictionary.isDictionary())
        return m_dictionary;
    // A failed lookup gives a null object and is not remembered, so the next call tries again.
    try {
        m_dictionary = qx::pdfcore::pageDictionary(m_document, m_index);
    } catch (...) {
        return {};
    }
    return m_dictionary;
}

// Writes the list back to the page and clears both change flags. On false the flags stay set.
bool CPDE_PDPageContent::Regenerate()
{
    if (!m_parsed)
        return false;
    bool stamped = false;
    // The stamp compares object addresses and cannot see an object altered in place, so
    // `rewritten` sends such a page to the full rewrite. An exception during the stamp leads there
    // too.
    if (stamp && !rewritten) {
        try {
            stamped = writeStamp();
        } catch (...) {
            stamped = false;
        }
    }
    if (stamped && m_unread) {
        // The page is read again when something needs its objects.
        m_objects = qx::pdfcore::PageObjectList();
        m_read.clear();
        m_parsed = false;
        m_unread = false;
        rewritten = false;
        changed = false;
        return true;
    }
    if (!stamped && m_unread && !Parse())
        return false;
    try {
        if (!stamped)
            qx::pdfcore::writePageObjects(m_document, m_index, m_objects);
    } catch (...) {
        return false;
    }
    rememberRead();
    rewritten = false;
    changed = false;
    return true;
}

// Adds the new objects as separate streams around the existing ones and leaves those unchanged.
// False means that the conditions do not hold and a full rewrite is needed; Contents is replaced
// only at the very end.
bool CPDE_PDPageContent::writeStamp()
{
    using qx::pdfcore::Object;
    auto& objects = m_objects.objects();
    const size_t read = m_read.size();
    if (!stamp || objects.size() < read || m_objects.resources.isNull())
        return false;
    // The read objects must still be there, in their order, as one run.
    size_t head = 0;
    if (read > 0) {
        // If the first read object is gone, `head` reaches the end of the list and the size check
        // below refuses the stamp.
        while (head < objects.size() && objects[head].get() != m_read[0])
            ++head;
        if (head + read > objects.size())
            return false;
        for (size_t k = 0; k < read; ++k)
            if (objects[head + k].get() != m_read[k])
                return false;
    }
    const size_t tail = head + read;
    // Nothing was added on either side, so the present Contents already fits.
    if (head == 0 && tail == objects.size())
        return true;
    Object page = Dictionary();
    if (!page.isDictionary())
        return false;
    const Object contents = page.get("Contents");
    // Contents has been replaced since it was recorded, so the objects in the list no longer stand
    // for it. Two missing entries count as equal.
    if (!(contents == m_readContents) && !(contents.isNull() && m_readContents.isNull()))
        return false;
    std::vector<Object> parts;
    if (contents.isArray()) {
        for (int i = 0; i < contents.size(); ++i)
            parts.push_back(contents.at(i));
    } else if (contents.isStream()) {
        parts.push_back(contents);
    } else if (!contents.isNull()) {
        return false;
    }
    QByteArray content;
    for (const Object& part : parts)
        if (part.isStream())
            content += part.readDecoded() + '\n';
    int restores = 0;
    const int open = qx::pagedesign::OpenSaveLevels(content, &restores);

    // The content of each object of [from, to) on its own, its resources added to the page's.
    auto generate = [&](size_t from, size_t to) {
        std::vector<QByteArray> out;
        for (size_t i = from; i < to; ++i) {
            qx::pdfcore::PageObjectList part;
            part.resources = m_objects.resources;
            // The object is lent to a temporary list for generating and put back afterwards, also
            // on an exception, because the full rewrite that follows still needs every object.
            part.objects().push_back(std::move(objects[i]));
            try {
                out.push_back(qx::pdfcore::generateContent(part, m_document));
            } catch (...) {
                objects[i] = std::move(part.objects().front());
                throw;
            }
            objects[i] = std::move(part.objects().front());
        }
        return out;
    };
    // Equal bytes give the same stream object across pages that use one stamp. Content of 512
    // bytes or more is compressed with Flate; shorter content is stored plain.
    auto streamOf = [&](const QByteArray& bytes) {
        auto it = stamp->streams.find(bytes);
        if (it != stamp->streams.end() && it->second.isValid())
            return it->second;
        const Object stream = Object::newStream(m_document, bytes,
            bytes.size() < 512 ? qx::pdfcore::StreamEncoding::None
                               : qx::pdfcore::StreamEncoding::Flate);
        stamp->streams[bytes] = stream;
        return stream;
    };
    Object array = Object::newArray(m_document, int(parts.size()) + 2);
    // The objects' content between `prefix` and `suffix`: runs of objects drawn alike on an
    // earlier page go to streams the pages share, the others to one stream of this page.
    auto append = [&](const std::vector<QByteArray>& drawn, const QByteArray& prefix,
                      const QByteArray& suffix) {
        QByteArray run = prefix;
        bool runShared = false;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const bool shared = stamp->drawn.count(drawn[i]) > 0;
            // A new stream starts where shared and unshared objects meet. If A and B were drawn on
            // an earlier page and C was not, A and B form one stream and C the next.
            if (i > 0 && shared != runShared) {
                array.append(streamOf(run));
                run.clear();
            }
            runShared = shared;
            run += drawn[i];
        }
        array.append(streamOf(run + suffix));
        // Added only after the loop, so two equal objects in the same call do not make each other
        // count as shared.
        stamp->drawn.insert(drawn.begin(), drawn.end());
    };
    // Before: the objects put first, then the state saved for the page's own content; after:
    // that state restored and the objects put last.
    append(generate(0, head), {}, QByteArray("q\n").repeated(1 + restores));
    for (const Object& part : parts)
        array.append(part);
    append(generate(tail, objects.size()), QByteArray("Q\n").repeated(1 + open), {});
    page.set("Contents", array);
    return true;
}

namespace qx::pagedesign {

// Counts the q and Q operators by splitting the content into tokens, so that these letters inside
// strings, comments, names or image data do not count. The result is the number of saves still
// open at the end; "q q Q Q Q q" gives 1, with one unmatched restore.
int OpenSaveLevels(const QByteArray& content, int* unmatchedRestores)
{
    // 1 white space, 2 delimiter.
    static const std::array<unsigned char, 256> kinds = [] {
        std::array<unsigned char, 256> k {};
        for (unsigned char c : {' ', '\n', '\r', '\t', '\f', '\0'})
            k[c] = 1;
        for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
            k[c] = 2;
        return k;
    }();
    auto space = [](char c) { return kinds[static_cast<unsigned char>(c)] == 1; };
    auto delimiter = [](char c) { return kinds[static_cast<unsigned char>(c)] == 2; };
    const char* p = content.constData();
    const char* const end = p + content.size();
    int depth = 0;
    int unmatched = 0;
    while (p < end) {
        const char c = *p;
        if (space(c) || c == '>' || c == '[' || c == ']' || c == '{' || c == '}') {
            ++p;
        } else if (c == '%') {
            while (p < end && *p != '\n' && *p != '\r')
                ++p;
        } else if (c == '(') {
            // Strings may hold balanced parentheses, and a backslash takes the next character out
            // of the count.
            int nesting = 1;
            for (++p; p < end && nesting; ++p) {
                if (*p == '\\')
                    ++p;
                else if (*p == '(')
                    ++nesting;
                else if (*p == ')')
                    --nesting;
            }
        } else if (c == '<') {
            // Only the opening mark of a dictionary is skipped, so its keys and values pass
            // through as normal tokens; a hex string is skipped as a whole.
            if (p + 1 < end && p[1] == '<') {
                p += 2;
            } else {
                while (p < end && *p != '>')
                    ++p;
                ++p;
            }
        } else {
            const char* start = p;
            // The slash stays part of the token, so a name such as "/q" has length 2 and is not
            // taken for the operator.
            if (c == '/')
                ++p;
            while (p < end && !space(*p) && !delimiter(*p))
                ++p;
            const qsizetype length = p - start;
            if (length == 1 && *start == 'q') {
                ++depth;
            } else if (length == 1 && *start == 'Q') {
                if (depth > 0)
                    --depth;
                else
                    ++unmatched;
            } else if (length == 2 && start[0] == 'I' && start[1] == 'D') {
                // Inline image data runs to "EI" between white space.
                ++p;
                // The data is binary and can contain any letters, so "EI" ends it only with white
                // space before it and white space or the end of the content after it.
                while (p + 1 < end &&
                    !(p[0] == 'E' && p[1] == 'I' && space(p[-1]) && (p + 2 == end || space(p[2]))))
                    ++p;
                p = p + 1 < end ? p + 2 : end;
            }
        }
    }
    if (unmatchedRestores)
        *unmatchedRestores = unmatched;
    return depth;
}

// Writes the page and then brings the viewer's derived data up to date. If the writing fails,
// nothing is refreshed. A null document is allowed and means there is only the page to write.
bool FinishOpenPage(IPDE_PEDocument* document, CPDE_PDPageContent& content, bool views)
{
    if (!content.Regenerate())
        return false;
    if (!document)
        return true;
    if (IReader_TextPage* text = document->GetTextPage(content.Index()))
        text->Reparse();
    IPDE_App* app = document->GetApp();
    // Paragraphs that the content editor holds for this page came from the old content, so they
    // are dropped. The cast gives null when that module is not loaded.
    if (auto* touchup = dynamic_cast<ITouchup*>(
            app ? app->GetModuleByName(QByteArrayLiteral("EditContent")) : nullptr))
        touchup->DropPageParagraphs(document, std::set<int> {content.Index()}, 1);
    // With `views` false the loop does not run, and repainting is left to the caller.
    for (int i = 0; views && i < document->CountDocViews(); ++i) {
        IPDE_DocView* view = document->GetDocView(i);
        if (!view)
            continue;
        view->Invalidate();
        if (IPDE_PageView* pageView = view->GetPageView(content.Index()))
            if (QWidget* window = pageView->GetWindow())
                window->update();
    }
    return true;
}

// Compares addresses, so an equal clone is not found.
int IndexOfObject(const qx::pdfcore::PageObjectList& list, const qx::pdfcore::PageObject* object)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.at(i) == object)
            return i;
    return -1;
}

std::unique_ptr<qx::pdfcore::PageObject> CloneWithArtifactMark(
    const qx::pdfcore::PageObject& object)
{
    // The clone keeps every mark with its property list, the Artifact mark included.
    return object.clone();
}

std::unique_ptr<qx::pdfcore::PageObject> DetachFormObject(CPDE_PDPageContent& content, int index)
{
    if (!content.Parse())
        return nullptr;
    auto& objects = content.Objects().objects();
    if (index < 0 || index >= int(objects.size()))
        return nullptr;
    auto* form = dynamic_cast<qx::pdfcore::FormObject*>(objects[size_t(index)].get());
    if (!form || !form->form.isStream())
        return nullptr;
    std::unique_ptr<qx::pdfcore::PageObject> clone = CloneWithArtifactMark(*form);
    // The erase destroys the original, so the clone has to be made first and `form` must not be
    // used after this.
    objects.erase(objects.begin() + index);
    // The resource name stays: the page's content writer drops what the page no longer draws
    // unless other pages share the dictionary (they may still draw the same form).
    content.changed = true;
    return clone;
}

// Takes ownership of the object; if the page cannot be read, the object is destroyed and the list
// stays as it was. The page changes only once Regenerate runs.
void AttachObject(
    CPDE_PDPageContent& content, int index, std::unique_ptr<qx::pdfcore::PageObject> object)
{
    if (!object || !content.Parse())
        return;
    auto& objects = content.Objects().objects();
    // An index outside the list moves to the nearest end: with three objects, 9 becomes 3 (last)
    // and -1 becomes 0 (first).
    const int at = std::clamp(index, 0, int(objects.size()));
    objects.insert(objects.begin() + at, std::move(object));
    content.changed = true;
}

}  // namespace qx::pagedesign

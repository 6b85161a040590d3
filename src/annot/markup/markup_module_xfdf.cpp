// The comments service's XFDF exchange: the file's frame, the exported comments, the tag table of
// the import, matching by "name" and the order of replies.
#include "annot/markup/markup_module.h"

#include "annot/markup/markup_annot.h"
#include "host/annot_subtypes.h"
#include "host/pe_document.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

using qx::pdfcore::Rect;

namespace {

// A bit mask for CheckPermission: 1 << 5 = 32, the PDF permission bit for adding or changing
// annotations.
constexpr std::uint32_t kPermissionAnnots = 32;

// Returns a page that is ready for its annotations to be counted. A null document or an index
// outside 0 to GetPageCount() - 1 gives null, which callers test for.
IPDE_PEPage* loadedPageOf(IPDE_PEDocument* doc, int index)
{
    IPDE_PEPage* page =
        doc && index >= 0 && index < doc->GetPageCount() ? doc->GetPage(index) : nullptr;
    // The result is not used; the call is made for its effect on the page, and before the page is
    // asked whether it is parsed.
    if (page)
        page->GetPDFPage();
    if (page && !page->IsParsed())
        page->ParsePage();
    return page;
}

// The subtype an element's tag creates; empty for a tag not in the table.
QByteArray subtypeOfTag(const char* tag)
{
    // Every markup subtype, by its name in lower case.
    for (const PDE_AnnotSubtypeInfo& info : kAnnotSubtypes)
        if (info.markup && QByteArray(info.name).toLower() == tag)
            return info.name;
    // An empty result makes the import skip the element, so unknown tags do no harm to the rest of
    // the file.
    return {};
}

// Linear search, used when one element is imported outside a whole-file import. With duplicate
// names the first annotation wins, and XfdfNames keeps the same rule so that both ways match
// alike.
CPDE_Annot* findByName(IPDE_PEPage* page, const QString& name)
{
    for (int i = 0; page && i < page->CountAnnots(); ++i) {
        auto* annot = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i));
        QString unique;
        if (annot)
            annot->GetUniqueName(&unique);
        if (annot && unique == name)
            return annot;
    }
    return nullptr;
}

// Sets the notify flag for one element and back to 1 when it is done.
class NotifyScope {
public:
    // Scopes must not be nested: the inner one would set the flag to 1 while the outer one still
    // wants its own value. ImportXfdf opens its scope for links only after those of
    // ImportAnnotXfdf have ended.
    NotifyScope(CPDE_MarkupAnnotModule* module, int notify)
        : m_module(module)
    {
        m_module->SetNotifyEnabled(notify);
    }
    ~NotifyScope() { m_module->SetNotifyEnabled(1); }
    NotifyScope(const NotifyScope&) = delete;
    NotifyScope& operator=(const NotifyScope&) = delete;

private:
    CPDE_MarkupAnnotModule* m_module;
};

}  // namespace

// Each page's annotations by name, read once a page is first met: matching every element of a
// file by scanning its page would cost the square of the page's annotations.
struct CPDE_MarkupAnnotModule::XfdfNames {
    // Keys and values are borrowed pointers, valid for one import, during which this code deletes
    // neither pages nor annotations.
    std::unordered_map<IPDE_PEPage*, QHash<QString, CPDE_Annot*>> pages;

    QHash<QString, CPDE_Annot*>& of(IPDE_PEPage* page)
    {
        // One lookup both finds and inserts. A page without annotations gets an empty table, so it
        // is not scanned again either.
        auto [it, added] = pages.try_emplace(page);
        if (added) {
            for (int i = 0; i < page->CountAnnots(); ++i) {
                auto* annot = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i));
                QString unique;
                if (annot)
                    annot->GetUniqueName(&unique);
                // The first annotation with a name keeps it. Those without a name share the empty
                // key, which is not looked up because the import tests for an empty name
                // beforehand.
                if (annot && !it->second.contains(unique))
                    it->second.insert(unique, annot);
            }
        }
        // References into an unordered_map survive later insertions, so the caller may hold this
        // one while other pages are added.
        return it->second;
    }
};

// Builds the whole text in memory and writes it in one step at the end. Returns 0 for a missing
// document or path, or when the file could not be replaced.
BOOL CPDE_MarkupAnnotModule::ExportXfdf(IPDE_PEDocument* document, const QString& path)
{
    if (!document || path.isEmpty())
        return 0;
    pugi::xml_document xml;
    pugi::xml_node root = xml.append_child("xfdf");
    root.append_attribute("xmlns") = "http://ns.adobe.com/xfdf/";
    // Tells XML readers that white space in the comments is content and has to be kept.
    root.append_attribute("xml:space") = "preserve";
    pugi::xml_node annots = root.append_child("annots");
    for (int p = 0; p < document->GetPageCount(); ++p) {
        IPDE_PEPage* page = loadedPageOf(document, p);
        for (int i = 0; page && i < page->CountAnnots(); ++i) {
            auto* annot = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i));
            if (!annot || annot->GetAnnotDict().isNull())
                continue;
            const QByteArray subtype =
                QByteArray::fromStdString(annot->GetAnnotDict().get("Subtype").toName());
            if (!IsMarkupSubtype(subtype))
                continue;
            // The element is attached before it is filled, because ExportAnnotXfdf writes into a
            // node of the tree. If that fails it is taken out again, so no half-written comment
            // remains.
            pugi::xml_node element = annots.append_child("annot");
            if (!ExportAnnotXfdf(annot, element))
                annots.remove_child(element);
        }
    }
    // Just the file name goes into the link, without its folders; a document without a path gets
    // no such element.
    const QString filePath = document->GetFilePath(1, 1);
    if (!filePath.isEmpty())
        root.append_child("f").append_attribute("href") =
            QFileInfo(filePath).fileName().toUtf8().constData();

    std::ostringstream text;
    // Raw format adds no indentation, which would count as content under xml:space. The
    // declaration is left out here because it is put in front by hand below.
    xml.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    // A raw carriage return would reach every XML reader as a line feed; its reference stays.
    const QByteArray bytes = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
        QByteArray::fromStdString(text.str()).replace("\r", "&#13;");
    return qx::platform::replaceFileAtomically(path, bytes) ? 1 : 0;
}

// Runs in two passes: the elements are imported with answered comments moved ahead where possible,
// then replies still without a link are linked. A readable file without annotations still returns
// 1.
BOOL CPDE_MarkupAnnotModule::ImportXfdf(IPDE_PEDocument* document, const QString& path, int notify)
{
    // Comments are changed only with the annotation permission.
    if (!document || !document->CheckPermission(kPermissionAnnots))
        return 0;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    file.close();
    pugi::xml_document xml;
    if (!xml.load_buffer(bytes.constData(), size_t(bytes.size())))
        return 0;
    pugi::xml_node annots = xml.document_element().child("annots");
    std::vector<pugi::xml_node> list;
    // Text and comment nodes between the elements are passed over.
    for (pugi::xml_node child = annots.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            list.push_back(child);
    std::vector<std::pair<pugi::xml_node, CPDE_Annot*>> imported;
    XfdfNames names;
    m_xfdfNames = &names;
    // Clears the member on each way out, an exception included, so that it cannot be left pointing
    // at the dead local table.
    std::unique_ptr<XfdfNames*, void (*)(XfdfNames**)> unset(
        &m_xfdfNames, [](XfdfNames** names) { *names = nullptr; });
    for (size_t k = 0; k < list.size(); ++k) {
        // pugixml gives an empty string for a missing attribute, so one test covers both missing
        // and empty.
        const char* answered = list[k].attribute("inreplyto").value();
        if (*answered) {
            for (size_t j = 0; j < list.size(); ++j) {
                if (std::strcmp(list[j].attribute("name").value(), answered) != 0)
                    continue;
                // Brings the answered comment forward if it stands later. From C (answers B), B
                // (answers A), A, step 0 swaps to B, C, A: B is ready for C, but B itself is
                // imported before A and gets its link in the second pass.
                if (k < j)
                    std::swap(list[k], list[j]);
                break;
            }
        }
        if (CPDE_Annot* annot = ImportAnnotXfdf(document, list[k], notify))
            imported.emplace_back(list[k], annot);
    }
    unset.reset();
    // Once for the whole file: each call redraws the document tabs.
    if (!imported.empty())
        document->SetModified();
    // Replies read before the comment they answer are linked now.
    for (const auto& [element, annot] : imported) {
        auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot);
        // Skips annotations that are not markup, elements that are not replies, and replies whose
        // dictionary already has IRT, the entry that names the answered comment.
        if (!markup || !*element.attribute("inreplyto").value() ||
            markup->GetAnnotDict().contains("IRT"))
            continue;
        NotifyScope scope(this, notify);
        markup->LinkXfdfReply(element);
    }
    m_notifyEnabled = 1;
    return 1;
}

// Matches the element to an annotation of the same name on its page, or creates one, and then
// reads the element into it. It does not mark the document modified; ImportXfdf does that once.
CPDE_Annot* CPDE_MarkupAnnotModule::ImportAnnotXfdf(
    IPDE_PEDocument* document, pugi::xml_node element, int notify)
{
    if (!document || !element || !document->CheckPermission(kPermissionAnnots))
        return nullptr;
    pugi::xml_attribute pageAttribute = element.attribute("page");
    if (!pageAttribute)
        return nullptr;
    bool ok = false;
    // The page number counts from 0. Text that is not a number leaves ok false and the element is
    // refused, so it does not land on page 0.
    const int pageIndex = QByteArray(pageAttribute.value()).trimmed().toInt(&ok);
    IPDE_PEPage* page = ok ? loadedPageOf(document, pageIndex) : nullptr;
    if (!page)
        return nullptr;
    NotifyScope scope(this, notify);

    const QString name = QString::fromUtf8(element.attribute("name").value());
    // QHash::value gives a null pointer for an unknown name, the same answer as findByName.
    CPDE_Annot* existing = name.isEmpty() ? nullptr
        : m_xfdfNames                     ? m_xfdfNames->of(page).value(name)
                                          : findByName(page, name);
    CPDE_Annot* annot = existing;
    if (existing) {
        if (document->GetAuthorMode() == 1) {
            QString author;
            existing->GetAuthor(&author);
            const QString title = QString::fromUtf8(element.attribute("title").value());
            // Another user's comment stays as it is.
            if ((!title.isEmpty() && !title.contains(author)) || !existing->CanEdit())
                return existing;
        }
    } else {
        const QByteArray subtype = subtypeOfTag(element.name());
        if (subtype.isEmpty())
            return nullptr;
        // The 10 by 10 rectangle is a starting value, since the annotation has to exist before the
        // element can be read into it.
        annot = dynamic_cast<CPDE_Annot*>(page->CreateAnnot(subtype, Rect {0, 0, 10, 10}));
        if (!annot)
            return nullptr;
    }
    annot->ImportFromXfdf(element);
    // Lets a later element with the same name update this annotation, so no second one is made. If
    // the page is first met here, of() has already picked the annotation up in its scan, and the
    // contains() test keeps the entry single.
    if (!existing && m_xfdfNames) {
        QString unique;
        annot->GetUniqueName(&unique);
        QHash<QString, CPDE_Annot*>& named = m_xfdfNames->of(page);
        if (!named.contains(unique))
            named.insert(unique, annot);
    }
    // Stamps take their appearance from another routine than the remaining subtypes. Either one
    // runs after the import, so that it works from the imported values.
    if (std::strcmp(element.name(), "stamp") != 0)
        annot->UpdateAppearance();
    else
        annot->WriteNamedStampAppearance();
    if (existing && m_notifyEnabled)
        annot->NotifyCommentsService();
    auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot);
    // A reply with the state model "Review" carries a review state, so the display of that state
    // is brought up to date as well.
    if (markup && markup->GetAnnotDict().get("StateModel").toBytes() == "Review")
        markup->UpdateReviewStateDisplay();
    return annot;
}

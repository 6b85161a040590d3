/*
 * Imports the comments of an FDF file into an open document in two phases. First the dictionaries
 * are copied: each accepted comment goes to the page it names, together with its popup and the
 * replies that name it by text, and one map from source objects to copies keeps shared objects
 * single and ends cycles. Textual reply links are then turned into references. Only after that are
 * annotations created from the copies, a comment before its replies, because creation follows
 * those references. Fonts named in default appearances are matched to page resources during the
 * copying.
 */
#include "annot/markup/fdf_import.h"

#include "annot/markup/def_appearance.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_utils.h"
#include "editing/format_tools.h"
#include "host/annot_subtypes.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/content_words.h"
#include "pdfcore/font.h"
#include "pdfcore/form_data.h"
#include "pdfcore/object_identity.h"
#include "pdfcore/page.h"

#include <QFile>

#include <algorithm>
#include <optional>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

constexpr std::uint32_t kPermissionAnnots = 32;

QByteArray subtypeOf(const Object& dict)
{
    return QByteArray::fromStdString(dict.get("Subtype").toName());
}

// Replies are refused here because CopyAnnotDict brings them in with the comment they answer; the
// subtype table decides which other kinds are imported.
bool isTopLevelComment(const Object& dict)
{
    if (!dict.isDictionary() || dict.contains("IRT"))
        return false;
    const QByteArray subtype = subtypeOf(dict);
    const PDE_AnnotSubtypeInfo* info =
        FindAnnotSubtype(std::string_view(subtype.constData(), size_t(subtype.size())));
    return info && info->fdfImport;
}

// An empty result means the annotation has no usable name; CopyAnnotDict then skips both the
// duplicate check and the search for replies.
QString nameOf(const Object& dict)
{
    const Object nm = dict.get("NM");
    return nm.isString() ? nm.toText() : QString();
}

QString squeezed(QString name)
{
    // "Times New Roman" and "Times-New-Roman" both become "TimesNewRoman".
    name.remove(QLatin1Char(' '));
    name.remove(QLatin1Char('-'));
    return name;
}

// An installed face for `name`: one whose face or English name equals it, blanks and hyphens
// ignored; failing that, one of which the shorter name is a prefix of the other.
QString findInstalledFace(IPDE_App* app, const QString& name)
{
    std::vector<std::pair<QString, QString>> faces;
    IPDE_Toolbar* toolbar = GetToolbarInterface(app);
    if (IPDE_SysFont* fonts = toolbar ? toolbar->GetSysFont() : nullptr) {
        for (int i = 0; i < fonts->GetCount(); ++i) {
            QString face, english;
            fonts->GetAt(i, face, english);
            faces.emplace_back(face, english);
        }
    } else {
        // Without a toolbar font list the system records are used. A family can occur in several
        // records, so it is added only once, and it serves as both names.
        for (const qx::pdfcore::SystemFontRecord& record : qx::pdfcore::listSystemFonts({})) {
            const QString family = QString::fromStdString(record.family);
            if (std::none_of(
                    faces.begin(), faces.end(), [&](const auto& f) { return f.first == family; }))
                faces.emplace_back(family, family);
        }
    }
    const QString wanted = squeezed(name);
    // An empty name is a prefix of every face, so without this check the second pass would answer
    // the first face in the list.
    if (wanted.isEmpty())
        return {};
    // The exact pass covers the whole list before any prefix is tried; otherwise "Arial" could end
    // as an "Arial Black" listed earlier. It is case-sensitive, the prefix pass is not.
    for (const auto& [face, english] : faces)
        if (squeezed(face) == wanted || squeezed(english) == wanted)
            return face;
    auto prefixes = [&](const QString& other) {
        const QString o = squeezed(other);
        if (o.isEmpty())
            return false;
        return o.size() < wanted.size() ? wanted.startsWith(o, Qt::CaseInsensitive)
                                        : o.startsWith(wanted, Qt::CaseInsensitive);
    };
    for (const auto& [face, english] : faces)
        if (prefixes(face) || prefixes(english))
            return face;
    return {};
}

IPDE_PEPage* loadedPage(IPDE_PEDocument* doc, int index)
{
    // An index outside the document, such as the -1 used for a missing /Page, gives null.
    // GetPDFPage is called before the parse state is asked for, and its result is not needed here.
    IPDE_PEPage* page =
        doc && index >= 0 && index < doc->GetPageCount() ? doc->GetPage(index) : nullptr;
    if (page)
        page->GetPDFPage();
    if (page && !page->IsParsed())
        page->ParsePage();
    return page;
}

}  // namespace

// Expands a short font name by its first two letters and adds a style by its last two: "HeBo"
// gives "Helvetica-Bold", "TiRo" gives "Times Roman". `standard` is set only for the four plain
// names compared at the end. Styled names and ZapfDingbats report 0, which sends
// ResolveAppearanceFont to the installed faces.
QByteArray ExpandBase14FontName(const QByteArray& name, BOOL* standard)
{
    QByteArray out = name;
    const QByteArray first = name.left(2);
    if (first == "Co" || name == "Cour")
        out = "Courier";
    else if (first == "He" || name == "Helv")
        out = "Helvetica";
    else if (first == "Ti" || name == "TiRo")
        out = "Times Roman";
    else if (name == "Symb")
        out = "Symbol";
    else if (name == "ZaDb")
        out = "ZapfDingbats";
    const QByteArray last = name.size() >= 2 ? name.right(2) : QByteArray();
    if (last == "Bo")
        out += "-Bold";
    else if (last == "Ob")
        out += "-Oblique";
    else if (last == "It")
        out += "-Italic";
    else if (last == "BO")
        out += "-BoldOblique";
    else if (last == "BI")
        out += "-BoldItalic";
    if (standard)
        *standard =
            out == "Courier" || out == "Helvetica" || out == "Symbol" || out == "Times Roman";
    return out;
}

// Answers 1 once the file has a readable annotation array, even if nothing is copied from it.
// `result` tells more: -1 for an empty array, 1 as soon as CopyAnnotDict makes a copy, and
// otherwise the caller's value stays.
BOOL CPDE_MarkupAnnotFDFMgr::ImportComments(
    IPDE_PEDocument* document, const QString& path, int* result)
{
    if (!document || path.isEmpty() || !document->GetPDFDocument())
        return 0;
    // Comments are changed only with the annotation permission.
    if (!document->CheckPermission(kPermissionAnnots))
        return 0;
    m_document = document;
    std::optional<Document> fdf;
    // Opening and parsing are tried at most twice; the first success ends the loop.
    for (int attempt = 0; attempt < 2 && !fdf; ++attempt) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        fdf = qx::pdfcore::parseFdf(file.readAll());
    }
    if (!fdf)
        return 0;
    const Object annots = qx::pdfcore::catalog(*fdf).get("FDF").get("Annots");
    if (!annots.isArray())
        return 0;
    if (annots.size() == 0 && result)
        *result = -1;

    // Both collections last for the whole import. The map is keyed by source object, so a
    // dictionary reached by two paths is copied once; `copied` lists the new annotation
    // dictionaries that the later steps go through.
    PDE_FdfCopyMap map;
    std::vector<Object> copied;
    for (int i = 0; i < annots.size(); ++i) {
        const Object dict = annots.at(i);
        if (!isTopLevelComment(dict))
            continue;
        IPDE_PEPage* page = loadedPage(document, int(dict.get("Page").toInt(-1)));
        if (page)
            CopyAnnotDict(document, annots, map, dict, copied, page, result);
    }
    // Replies that named their comment by text now refer to its copy.
    for (Object& copy : copied) {
        const Object irt = copy.get("IRT");
        if (!irt.isString())
            continue;
        const QString wanted = irt.toText();
        // This search needs the full list, since a reply can be copied before or after other
        // comments; that is why it runs after the copy loop.
        const auto parent = std::find_if(copied.begin(), copied.end(),
            [&](const Object& other) { return nameOf(other) == wanted; });
        if (parent != copied.end())
            copy.set("IRT", *parent);
    }
    std::vector<std::pair<int, std::uintptr_t>> done;
    // Popups and replies are no starting points: createAnnots adds a popup with its comment and
    // reaches replies through their IRT reference.
    for (const Object& copy : copied)
        if (!copy.get("Subtype").isName("Popup") && !copy.contains("IRT"))
            createAnnots(document, copy, copied, done);
    return 1;
}

// Copies one annotation dictionary and, recursively, what is linked to it. Answers the earlier
// copy if there is one, the page's own annotation if it already has that name, and null for
// unusable input. Each new copy is also appended to `copied`, so this must not be called while
// that vector is being iterated.
Object CPDE_MarkupAnnotFDFMgr::CopyAnnotDict(IPDE_PEDocument* document, const Object& sourceAnnots,
    PDE_FdfCopyMap& map, const Object& dict, std::vector<Object>& copied, IPDE_PEPage* page,
    int* result)
{
    Document* target = document ? document->GetPDFDocument() : nullptr;
    const Object pageDict = PageDictOf(page);
    if (!target || !sourceAnnots.isArray() || !dict.isDictionary() || !pageDict.isDictionary())
        return {};
    if (const auto it = map.find(qx::pdfcore::identityKey(dict)); it != map.end())
        return it->second;
    const QString name = nameOf(dict);
    const Object pageAnnots = pageDict.get("Annots");
    // A named comment found on the page returns before the map, `copied` and `result` are touched,
    // so importing the same file again creates no second annotation for it. Popups are left out of
    // this comparison.
    if (pageAnnots.isArray() && !dict.get("Subtype").isName("Popup") && !name.isEmpty()) {
        for (int i = 0; i < pageAnnots.size(); ++i)
            if (pageAnnots.at(i).isDictionary() && nameOf(pageAnnots.at(i)) == name)
                return pageAnnots.at(i);  // the comment is in the document already
    }
    if (result)
        *result = 1;
    Object copy = Object::addIndirect(*target, Object::newDictionary(*target));
    // The copy is registered before its entries are filled in. A comment and its popup refer to
    // each other through Popup and Parent, and the recursion would not end if the map learned of
    // the copy only afterwards.
    map[qx::pdfcore::identityKey(dict)] = copy;
    copied.push_back(copy);
    if (!pageAnnots.isArray())
        Object(pageDict).set("Annots", Object::newArray(*target));

    // Brings in the replies whose IRT is this comment's name as text. They are placed on the same
    // `page` as the comment, and the recursion finds replies to replies in the same way.
    if (!name.isEmpty()) {
        for (int i = 0; i < sourceAnnots.size(); ++i) {
            const Object reply = sourceAnnots.at(i);
            if (reply.isDictionary() && reply != dict && reply.get("IRT").isString() &&
                reply.get("IRT").toText() == name)
                CopyAnnotDict(document, sourceAnnots, map, reply, copied, page, result);
        }
    }

    const int sourcePage = int(dict.get("Page").toInt(-1));
    for (const std::string& key : dict.keys()) {
        const Object value = dict.get(key);
        // An empty name (`/ 1`) cannot be a key of the copy: dropped.
        if (key == "AP" || key.empty())
            continue;
        // The font name in the source means nothing to the target page, so it is replaced by a
        // resource name there. If no font can be resolved, the empty name makes
        // SetDefaultAppearanceFont leave the string as it was.
        if (key == "DA") {
            const QByteArray text = value.toBytes();
            if (text.isEmpty())
                continue;
            CPDE_MarkupAnnotDefAppearance da(text);
            QByteArray font;
            float size = 0;
            da.GetFont(&font, &size);
            const QByteArray resource =
                ResolveAppearanceFont(qx::pdfcore::decodePdfName(font), sourcePage);
            SetDefaultAppearanceFont(&da, resource, size);
            copy.set("DA", Object::string(da.GetString()));
        } else if (key == "Page") {
            // FDF gives the page as a number; in a PDF annotation /P refers to the page
            // dictionary.
            copy.set("P", pageDict);
        } else if (key == "Popup" || key == "Parent" || key == "IRT") {
            // Linked dictionaries are annotations themselves and go through CopyAnnotDict, so that
            // they get the same treatment and are listed in `copied`. A textual link is kept as
            // text until ImportComments resolves it.
            if (value.isDictionary()) {
                const Object linked =
                    CopyAnnotDict(document, sourceAnnots, map, value, copied, page, result);
                if (!linked.isNull())
                    copy.set(key, linked);
            } else if (value.isString()) {
                copy.set(key, qx::pdfcore::copyScalar(value));
            }
        } else {
            copy.set(key, CopyObject(value, *target, map));
        }
    }

    const QByteArray subtype = subtypeOf(dict);
    if (subtype == "Stamp" || subtype == "FreeText") {
        const Object ap = dict.get("AP");
        if (ap.isDictionary()) {
            // The appearance gets a map of its own, so its objects are copied anew instead of
            // being shared with those copied for the other entries.
            PDE_FdfCopyMap fresh;
            Object apCopy = CopyObject(ap, *target, fresh);
            if (!apCopy.isIndirect())
                apCopy = Object::addIndirect(*target, apCopy);
            copy.set("AP", apCopy);
        }
        // For these two subtypes the source text of DA replaces the one rewritten in the loop.
        const Object da = dict.get("DA");
        if (da.isString() && !da.toBytes().isEmpty())
            copy.set("DA", Object::string(da.toBytes()));
    }
    document->SetModified();
    return copy;
}

// Deep copy of any object into the target document. Indirect sources become indirect copies and
// direct ones stay direct; an object already in `map` is answered from there, which keeps sharing
// intact.
Object CPDE_MarkupAnnotFDFMgr::CopyObject(
    const Object& source, const Document& target, PDE_FdfCopyMap& map)
{
    const auto key = qx::pdfcore::identityKey(source);
    // A default key stands for no identity. Such objects must not be looked up, or unrelated ones
    // would be answered with the same copy.
    if (const auto it = map.find(key); key != std::pair<int, std::uintptr_t> {} && it != map.end())
        return it->second;
    if (source.isNull())
        return Object::null();
    Object copy;
    if (source.isIndirect()) {
        // The copy is mapped before its contents, so that cycles end at it.
        if (source.isStream()) {
            Object streamDict = Object::newDictionary(target);
            copy = Object::newStream(
                target, QByteArray(), qx::pdfcore::StreamEncoding::None, streamDict);
            map[key] = copy;
            // The filter entries are copied along and the data is moved in its raw, still encoded
            // form, so the two have to stay together. Length belongs to the source stream and is
            // not carried over.
            for (const std::string& k : source.keys())
                if (k != "Length")
                    copy.set(k, CopyObject(source.get(k), target, map));
            copy.writeRawStream(source.readRaw());
            return copy;
        }
        const Object value = source.resolved();
        if (value.isArray())
            copy = Object::addIndirect(target, Object::newArray(target, value.size()));
        else if (value.isDictionary())
            copy = Object::addIndirect(target, Object::newDictionary(target, value.size()));
        else
            copy = Object::addIndirect(target, qx::pdfcore::copyScalar(value));
        map[key] = copy;
        if (value.isArray())
            for (int i = 0; i < value.size(); ++i)
                copy.append(CopyObject(value.at(i), target, map));
        else if (value.isDictionary())
            for (const std::string& k : value.keys())
                if (!k.empty())
                    copy.set(k, CopyObject(value.get(k), target, map));
        return copy;
    }
    if (source.isArray()) {
        copy = Object::newArray(target, source.size());
        map[key] = copy;
        for (int i = 0; i < source.size(); ++i)
            copy.append(CopyObject(source.at(i), target, map));
    } else if (source.isDictionary()) {
        copy = Object::newDictionary(target, source.size());
        map[key] = copy;
        for (const std::string& k : source.keys())
            if (!k.empty())
                copy.set(k, CopyObject(source.get(k), target, map));
    } else {
        copy = qx::pdfcore::copyScalar(source);
    }
    return copy;
}

// Finds or creates the page font for a short or full font name and answers its resource name, or
// an empty string if there is no page or no matching face. "Helv" becomes the standard Helvetica.
// "HeBo" becomes "Helvetica-Bold", which is not counted as standard and is searched among the
// installed faces, where a face named "Helvetica" would match as a prefix.
QByteArray CPDE_MarkupAnnotFDFMgr::ResolveAppearanceFont(const QByteArray& name, int pageIndex)
{
    IPDE_PEDocument* document =
        m_document ? m_document : (m_app ? m_app->GetActiveDocument() : nullptr);
    Document* pdf = document ? document->GetPDFDocument() : nullptr;
    IPDE_PEPage* page = pdf ? loadedPage(document, pageIndex) : nullptr;
    Object pageDict = PageDictOf(page);
    if (!pageDict.isDictionary())
        return {};
    BOOL standard = 0;
    QByteArray face = ExpandBase14FontName(name, &standard);
    if (!standard) {
        face = findInstalledFace(m_app, QString::fromLatin1(face)).toLocal8Bit();
        if (face.isEmpty())
            return {};
    }
    QByteArray resource;
    // A font resource already tagged for this face is reused, so several comments with the same
    // font do not each add one.
    if (FindTaggedFontResource(pageDict, QString::fromLocal8Bit(face), nullptr, &resource))
        return resource;
    // The standard font's own base name ("Times Roman" is Times-Roman).
    const Object font = standard
        ? CreateStandardFont(*pdf, face == "Times Roman" ? QByteArray("Times-Roman") : face)
        : CreateSystemFont(*pdf, QString::fromLocal8Bit(face), 255);
    if (!font.isDictionary())
        return {};
    AddFontResource(pageDict, font, &resource);
    return resource;
}

// Creates the annotation for one copied dictionary, then its popup and its replies, depth first.
// `copied` must not grow in here, because every level of the recursion is iterating over it.
void CPDE_MarkupAnnotFDFMgr::createAnnots(IPDE_PEDocument* document, const Object& dict,
    std::vector<Object>& copied, std::vector<std::pair<int, std::uintptr_t>>& done)
{
    const auto key = qx::pdfcore::identityKey(dict);
    // Ends the recursion when replies refer to each other in a circle, and keeps a dictionary from
    // being added twice.
    if (std::find(done.begin(), done.end(), key) != done.end())
        return;
    done.push_back(key);
    CPDE_MarkupAnnotModule* module = GetMarkupModule(m_app);
    // The state is read before it is changed and restored at the end. A nested call for a reply
    // reads what its caller has set and restores just that, so the original state returns only
    // with the outermost call.
    const int notify = module ? module->IsNotifyEnabled() : 1;
    if (module) {
        if (document->GetAuthorMode() != 1)
            module->SetNotifyEnabled(0);
        module->SetCopying(1);
    }
    const int pageIndex = qx::pdfcore::pageIndexOf(*document->GetPDFDocument(), dict.get("P"));
    IPDE_PEPage* page = loadedPage(document, pageIndex);
    auto* annot = page ? dynamic_cast<CPDE_Annot*>(page->AddAnnotDict(dict, -1)) : nullptr;
    if (annot) {
        const Object rt = dict.get("RT");
        // A missing RT means the same as "R", an ordinary reply, which gets no appearance of its
        // own. Other relations, such as "Group", do have theirs generated.
        const bool plainReply = dict.contains("IRT") && (!rt.isName() || rt.isName("R"));
        // Stamps and free texts keep the appearance that came with them.
        const QByteArray subtype = subtypeOf(dict);
        const bool keepsAppearance =
            (subtype == "Stamp" || subtype == "FreeText") && dict.get("AP").isDictionary();
        if (!plainReply && !keepsAppearance) {
            annot->UpdateAppearance();
            annot->ClearCachedAppearance();
        }
        const Object popup = dict.get("Popup");
        // The popup may be on the page already, so it is looked up first to avoid a second entry.
        if (popup.isDictionary() && !page->FindAnnotByDict(popup))
            page->AddAnnotDict(popup, -1);
        page->InvalidateAnnotInOtherViews(nullptr, annot);
    }
    for (const Object& other : copied)
        if (other != dict && other.get("IRT") == dict)
            createAnnots(document, other, copied, done);
    // Runs after the recursion, when the replies have been added too, and before notifications are
    // restored. A failed creation leaves `annot` null, and the cast then gives null as well.
    if (auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot))
        markup->OnLoaded();
    if (module) {
        module->SetNotifyEnabled(notify);
        module->SetCopying(0);
    }
}

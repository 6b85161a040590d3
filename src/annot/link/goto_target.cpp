/*
 * Finds how a go-to action reaches an embedded document and writes that route into the action's
 * "T" and "F" entries. ResolveGoToETarget scans the open documents for embedded files, in the name
 * tree and in file attachment annotations, and records them as candidate steps. If the action's
 * document is not embedded, the first file with the wanted name ends the scan; otherwise all
 * candidates are gathered first. BuildGoToETarget then walks from holder to holder through the
 * list and nests one target level per step. Action and target are passed by value but are handles,
 * so what is set on them reaches the caller's dictionaries.
 */
#include "annot/link/goto_target.h"

#include "annot/annot_module.h"
#include "annot/link/action_chain.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

bool isEmbedded(IPDE_PEDocument* doc)
{
    // Having an opener is the whole test: a document opened from another one counts as embedded.
    return doc && doc->GetOpenerDocument();
}

// The action's "F": a new indirect file specification of the path relative to `from`.
void pointActionAt(
    IPDE_PEDocument* actionDoc, Object action, const QString& from, const QString& to)
{
    Document* pdf = actionDoc ? actionDoc->GetPDFDocument() : nullptr;
    if (!pdf)
        return;
    // Stays the full path when the annotation interface is not available, so the specification
    // still names the file.
    QString relative = to;
    if (IPDE_Annot* annots = GetBaseAnnotInterface(actionDoc->GetApp()))
        annots->MakeRelativePath(&relative, from, to);
    Object spec = Object::newDictionary(*pdf, 3);
    spec.set("F", Object::textString(relative));
    spec.set("Type", Object::name("Filespec"));
    spec.set("UF", Object::textString(relative));
    // Stored as an indirect object, so the action holds a reference to the specification. An
    // earlier "F" is replaced.
    action.set("F", Object::addIndirect(*pdf, spec));
}

// Writes either "N" or the pair "P" and "A", never both. Both indexes start at 0, and "A" counts
// every annotation of the page: for a link followed by an attachment on the first page it writes P
// 0 and A 1.
void putStep(Object dict, const STRGOTOE& step)
{
    if (step.nameBased) {
        dict.set("N", Object::textString(step.name));
    } else {
        dict.set("P", Object::integer(step.pageIndex));
        dict.set("A", Object::integer(step.annotIndex));
    }
}

void attachNested(Object dict, const Object& nested)
{
    // A level without "T" is the end of a route, so an empty `nested` must not be written.
    if (!nested.isNull())
        dict.set("T", nested);
}

QString embeddedName(const Object& spec)
{
    return spec.isDictionary() ? spec.get("UF").toText() : QString();
}

}  // namespace

QString GoToEComparisonPath(IPDE_PEDocument* document)
{
    if (!document)
        return {};
    // The reduced form matters for the walk in BuildGoToETarget: the path of an embedded holder is
    // its bare file name, which can be looked up among the recorded embedded file names.
    QString path = document->GetFilePath(1, 1);
    ReducePathToFileName(document, path);
    return path;
}

void ReleaseTargetList(GoToETargetList& list)
{
    // The list owns its steps as raw pointers. Clearing it afterwards keeps a second call
    // harmless.
    for (STRGOTOE* step : list)
        delete step;
    list.clear();
}

// Route from a.pdf, holding b.pdf, to c.pdf inside b.pdf: looking for c.pdf finds holder b.pdf,
// which gives the level {R C, N c.pdf}; looking for b.pdf finds the action's document, so `target`
// gets N b.pdf with that level as its "T". From c.pdf up to a.pdf each holder adds an R P level
// instead.
BOOL BuildGoToETarget(IPDE_PEDocument* actionDoc, const QString& name, IPDE_PEDocument* targetDoc,
    Object action, Object target, GoToETargetList& list, Object nested)
{
    Document* pdf = actionDoc ? actionDoc->GetPDFDocument() : nullptr;
    if (!pdf)
        return 0;
    const QString actionPath = GoToEComparisonPath(actionDoc);
    const QString targetPath = GoToEComparisonPath(targetDoc);
    QString looking = name;
    // Each level moves one document outwards; the list bounds the walk.
    for (std::size_t guard = 0; guard <= list.size(); ++guard) {
        const STRGOTOE* step = nullptr;
        // Searched from the back, so of several entries with the same name the one recorded last
        // is taken.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if ((*it)->name == looking) {
                step = *it;
                break;
            }
        // No holder is known for this name. `target` has not been written yet, and levels built so
        // far are dropped.
        if (!step)
            return 1;
        const bool embedded = isEmbedded(step->document);
        if (step->document == actionDoc) {
            putStep(target, *step);
            attachNested(target, nested);
            return 1;
        }
        // Downward route: this holder is embedded too, so the step becomes an inner level and the
        // search goes on for the holder itself.
        if (embedded && !step->firstLevel) {
            Object level = Object::newDictionary(*pdf, 4);
            level.set("R", Object::name("C"));
            putStep(level, *step);
            attachNested(level, nested);
            nested = level;
            looking = step->path;
            continue;
        }
        if (embedded) {
            // Upward route: the holder is not yet the wanted document, so go up one more level
            // from it.
            if (step->path != targetPath) {
                Object level = Object::newDictionary(*pdf, 2);
                level.set("R", Object::name("P"));
                attachNested(level, nested);
                nested = level;
                looking = step->path;
                continue;
            }
            target.set("R", Object::name("P"));
            attachNested(target, nested);
            return 1;
        }
        // The route starts in another file on disk: "F" leads to that file, and the step is
        // counted from there.
        if (!step->firstLevel) {
            pointActionAt(
                actionDoc, action, actionDoc->GetFilePath(1, 1), step->document->GetFilePath(1, 1));
            putStep(target, *step);
            attachNested(target, nested);
            return 1;
        }
        if (step->path != targetPath) {
            pointActionAt(actionDoc, action, step->document->GetFilePath(1, 1),
                targetDoc ? targetDoc->GetFilePath(1, 1) : QString());
            // "F" alone reaches the target file, so the caller is told not to attach `target`.
            return 0;
        }
        target.set("R", Object::name("P"));
        attachNested(target, nested);
        return 1;
    }
    (void)actionPath;
    return 1;
}

BOOL ResolveGoToETarget(IPDE_PEDocument* actionDoc, IPDE_PEDocument* targetDoc,
    const QString& targetFileName, Object action, Object target)
{
    IPDE_App* app = actionDoc ? actionDoc->GetApp() : nullptr;
    if (!app)
        return 1;
    const bool embeddedSource = isEmbedded(actionDoc);
    const QString actionPath = GoToEComparisonPath(actionDoc);
    GoToETargetList list;
    // Steps are allocated here and freed by finish(), so from now on each return has to go through
    // finish().
    auto record = [&](IPDE_PEDocument* doc, int page, int annot, const QString& name,
                      const QString& path) {
        auto* step = new STRGOTOE;
        step->document = doc;
        step->pageIndex = page;
        step->annotIndex = annot;
        step->name = name;
        step->nameBased = page < 0 ? 1 : 0;
        step->child = isEmbedded(doc) ? 1 : 0;
        step->path = path;
        step->firstLevel = embeddedSource ? 1 : 0;
        list.push_back(step);
    };
    auto finish = [&](BOOL result) {
        ReleaseTargetList(list);
        return result;
    };

    for (int d = 0; d < app->CountDocuments(); ++d) {
        IPDE_PEDocument* doc = app->GetDocument(d);
        Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
        if (!pdf)
            continue;
        const QString path = GoToEComparisonPath(doc);
        // Files held by the action's own document lie below it and are no help on the way
        // outwards.
        if (embeddedSource && path == actionPath)
            continue;
        const bool embedded = isEmbedded(doc);
        const Object names = qx::pdfcore::catalog(*pdf).getPath("Names/EmbeddedFiles/Names");
        // The array alternates key and file specification, so the values sit at the odd positions.
        for (int i = 1; i < names.size(); i += 2) {
            const QString name = embeddedName(names.at(i));
            if (name == targetFileName && !embeddedSource) {
                if (embedded) {
                    // Recorded before the walk, because the walk begins by looking up
                    // targetFileName in the list.
                    record(doc, -1, -1, name, path);
                    list.back()->firstLevel = 0;
                    return finish(BuildGoToETarget(
                        actionDoc, targetFileName, targetDoc, action, target, list, Object()));
                }
                if (doc != actionDoc)
                    pointActionAt(
                        actionDoc, action, actionDoc->GetFilePath(1, 1), doc->GetFilePath(1, 1));
                target.set("N", Object::textString(name));
                return finish(1);
            }
            record(doc, -1, -1, name, path);
        }
        for (int p = 0; p < pdf->pageCount(); ++p) {
            const Object annots = qx::pdfcore::pageDictionary(*pdf, p).get("Annots");
            for (int a = 0; a < annots.size(); ++a) {
                const Object annot = annots.at(a);
                if (!annot.get("Subtype").isName("FileAttachment"))
                    continue;
                const QString name = embeddedName(annot.get("FS"));
                if (name == targetFileName && !embeddedSource) {
                    if (path == actionPath) {
                        target.set("P", Object::integer(p));
                        target.set("A", Object::integer(a));
                        return finish(1);
                    }
                    if (embedded) {
                        record(doc, p, a, name, path);
                        return finish(BuildGoToETarget(
                            actionDoc, targetFileName, targetDoc, action, target, list, Object()));
                    }
                    pointActionAt(
                        actionDoc, action, actionDoc->GetFilePath(1, 1), doc->GetFilePath(1, 1));
                    target.set("P", Object::integer(p));
                    target.set("A", Object::integer(a));
                    return finish(1);
                }
                record(doc, p, a, name, path);
            }
        }
    }
    // Starts from the action document's own name, not the target's: the first question is which
    // document holds it.
    if (embeddedSource && !list.empty())
        return finish(
            BuildGoToETarget(actionDoc, actionPath, targetDoc, action, target, list, Object()));
    return finish(1);
}

bool IsRoutelessGoToE(IPDE_PEDocument* actionDoc, IPDE_PEDocument* targetDoc, const Object& action,
    const Object& target)
{
    if (!target.isDictionary())
        return true;
    for (const char* key : {"N", "P", "A", "T"})
        if (target.contains(key))
            return false;
    if (action.contains("F"))
        return false;
    // "R" alone means the direct parent, a real route only if the target opened the action's
    // document.
    return !(actionDoc && targetDoc && actionDoc->GetOpenerDocument() == targetDoc);
}

/*
 * Applies a colour or opacity picked in the property tools to the selected text-markup comments,
 * giving each a new modification date and an undo item. When no comment was changed, the value
 * goes to the module instead, provided the current tool is a comment tool. While opacity is being
 * tracked, changes show at once but record nothing; the values saved when tracking begins are
 * compared with the final ones when it ends, and the differences become the undo step.
 */
#include "annot/markup/comment_notify.h"

#include "annot/markup/comment_annot_handler.h"
#include "annot/markup/comment_module.h"
#include "annot/markup/comment_undo.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "editing/undo.h"
#include "host/annot_subtypes.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/tool.h"

using qx::pdfcore::Object;

namespace {

// Goes by the module the subtype table names, not by the C++ class, so other markup annotations in
// a mixed selection are passed over. A null annotation, an unknown subtype or one without a module
// gives false.
bool isTextMarkup(CPDE_MarkupAnnot* annot)
{
    if (!annot)
        return false;
    // The subtypes of the text-markup comments' module.
    const QByteArray subtype = annot->GetSubtype();
    const PDE_AnnotSubtypeInfo* info =
        FindAnnotSubtype(std::string_view(subtype.constData(), size_t(subtype.size())));
    return info && info->module && std::string_view(info->module) == "CommentAnnot";
}

// Collects the comments before the caller edits them, so the caller's loop does not depend on the
// selection staying as it was. A null document gives an empty list.
std::vector<CPDE_MarkupAnnot*> selectedComments(IPDE_PEDocument* doc)
{
    std::vector<CPDE_MarkupAnnot*> out;
    for (int i = 0; doc && i < doc->CountSelectedAnnots(); ++i) {
        auto* annot = dynamic_cast<CPDE_MarkupAnnot*>(doc->GetSelectedAnnot(i));
        if (isTextMarkup(annot))
            out.push_back(annot);
    }
    return out;
}

bool currentToolIsComment(IPDE_App* app)
{
    IPDE_Tool* tool = app ? app->GetCurrentTool() : nullptr;
    return tool && IsCommentKind(tool->GetName());
}

int opacityOf(CPDE_MarkupAnnot* annot)
{
    int percent = 100;
    if (!annot->GetOpacity(&percent))
        percent = 100;
    return percent;
}

// Notes the old date (now when there is none), then stamps now; the new date.
CPDE_DateTime stampDate(CPDE_MarkupAnnot* annot, CPDE_DateTime& oldDate, bool& hadDate)
{
    // The old date has to be read before the new one is stamped. hadDate tells the undo item
    // whether oldDate came from the annotation or is the filler set here.
    hadDate = annot->GetModificationDate(oldDate) != 0;
    if (!hadDate)
        oldDate.SetCurrentTime();
    CPDE_DateTime now;
    now.SetCurrentTime();
    annot->SetModificationDate(now);
    return now;
}

// Call this once the new value is set: the cached appearance is dropped before the update, or the
// old look could be reused.
void showChange(CPDE_MarkupAnnot* annot)
{
    annot->ClearCachedAppearance();
    annot->UpdateAppearance();
    if (IPDE_PEPage* page = annot->GetPage())
        page->InvalidateAnnotInOtherViews(nullptr, annot);
    annot->NotifyCommentsService();
}

QString groupName(const char* what)
{
    return QStringLiteral("Change '%1' %2")
        .arg(QStringLiteral("Annotions"), QString::fromLatin1(what));
}

}  // namespace

void CPDE_CommentAnnotPropertyTools_Notify::OnColorChanged(COLORREF color)
{
    IPDE_Undo* undo = GetUndoInterface(m_app);
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    bool changed = false;
    if (undo && doc) {
        undo->BeginGroup(doc, groupName("Color"), 0);
        for (CPDE_MarkupAnnot* annot : selectedComments(doc)) {
            CPDE_DateTime oldDate;
            bool hadDate = false;
            const CPDE_DateTime newDate = stampDate(annot, oldDate, hadDate);
            // White serves as the old colour when the annotation has none to report.
            COLORREF old = 0xFFFFFF;
            if (!annot->GetColor(&old))
                old = 0xFFFFFF;
            annot->SetColor(color, 0);
            showChange(annot);
            // The popup note is recoloured with its comment, otherwise the two would show
            // different colours.
            if (CPDE_MarkupAnnotPopup* popup = annot->GetPopup(0)) {
                popup->SetNoteColor(color, 0, nullptr);
                popup->RefreshNote(nullptr);
            }
            auto* item = new CPDE_CommentAnnotUndoItem(annot->GetPage(), annot->GetAnnotDict());
            item->SetColorChange(old, color);
            item->SetDates(oldDate, hadDate, newDate);
            undo->AddItem(doc, item, kUndoDocumentStack);
            changed = true;
        }
        undo->EndGroup(doc, kUndoDocumentStack);
    }
    // A pick that reached a selected comment leaves the tool's own colour unchanged.
    if (changed)
        return;
    if (currentToolIsComment(m_app))
        if (CPDE_CommentAnnotModule* module = GetCommentAnnotModule(m_app))
            module->SetCurrentColor(color);
}

void CPDE_CommentAnnotPropertyTools_Notify::OnOpacityChanged(int percent)
{
    IPDE_Undo* undo = GetUndoInterface(m_app);
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    bool changed = false;
    if (undo && doc) {
        // During tracking neither a group nor an item is made, because OnTrackingEnd records the
        // whole drag: going from 100 through 80 to 60 gives one step from 100 to 60. Otherwise the
        // group joins the items of several annotations.
        const bool grouped = !m_tracking && doc->CountSelectedAnnots() > 1;
        if (grouped)
            undo->BeginGroup(doc, groupName("Opacity"), 0);
        for (CPDE_MarkupAnnot* annot : selectedComments(doc)) {
            CPDE_DateTime oldDate;
            bool hadDate = false;
            const CPDE_DateTime newDate = stampDate(annot, oldDate, hadDate);
            const int old = opacityOf(annot);
            annot->SetOpacity(percent);
            showChange(annot);
            if (!m_tracking) {
                auto* item = new CPDE_CommentAnnotUndoItem(annot->GetPage(), annot->GetAnnotDict());
                item->SetOpacityChange(old, percent);
                item->SetDates(oldDate, hadDate, newDate);
                undo->AddItem(doc, item, kUndoDocumentStack);
            }
            changed = true;
        }
        if (grouped)
            undo->EndGroup(doc, kUndoDocumentStack);
    }
    if (changed)
        return;
    if (currentToolIsComment(m_app))
        if (CPDE_CommentAnnotModule* module = GetCommentAnnotModule(m_app))
            module->SetCurrentOpacity(percent);
}

void CPDE_CommentAnnotPropertyTools_Notify::OnTrackingBegin()
{
    m_records.clear();
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    for (CPDE_MarkupAnnot* annot : selectedComments(doc)) {
        Record record;
        record.page = annot->GetPage();
        record.dict = annot->GetAnnotDict();
        record.opacity = opacityOf(annot);
        // Saved now, because the first change of the drag already stamps a new date.
        record.hadDate = annot->GetModificationDate(record.date) != 0;
        m_records.push_back(record);
    }
    // Kept so that OnTrackingEnd records into this document even if another one is active by then.
    m_document = doc;
    m_tracking = true;
}

void CPDE_CommentAnnotPropertyTools_Notify::OnTrackingEnd()
{
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (undo && m_document) {
        const bool grouped = m_records.size() > 1;
        if (grouped)
            undo->BeginGroup(m_document, groupName("Opacity"), 0);
        for (const Record& record : m_records) {
            CPDE_MarkupAnnot* annot = FindMarkupAnnotOnPage(record.page, record.dict);
            if (!annot)
                continue;  // deleted while tracking
            CPDE_DateTime date;
            const bool hasDate = annot->GetModificationDate(date) != 0;
            const int opacity = opacityOf(annot);
            // A drag that returns to its start can still need an item: from 100 to 80 and back
            // leaves the opacity equal, but the date was stamped on the way and undo has to
            // restore it.
            const bool dateChanged = hasDate != record.hadDate ||
                (hasDate && date.ToPDFDateString() != record.date.ToPDFDateString());
            if (opacity == record.opacity && !dateChanged)
                continue;
            auto* item = new CPDE_CommentAnnotUndoItem(record.page, record.dict);
            item->SetOpacityChange(record.opacity, opacity);
            item->SetDates(record.date, record.hadDate, date);
            undo->AddItem(m_document, item, kUndoDocumentStack);
        }
        if (grouped)
            undo->EndGroup(m_document, kUndoDocumentStack);
    }
    // Reset even when nothing could be recorded, so that later opacity picks make their own undo
    // items again.
    m_records.clear();
    m_document = nullptr;
    m_tracking = false;
}

/*
 * Undo and redo for signature fields that were created, deleted, moved, resized or renamed. The
 * create and delete items share one pair of operations, removeField and addField, and hand the
 * field object back and forth with the collection, with m_owned telling which side must delete it.
 * The move and rename items keep the widget dictionary and look the annotation up on its page at
 * each step, so they hold no annotation pointer between calls. Each change to a field ends with a
 * redraw of the places it touched.
 */
#include "security/signature/sig_undo_items.h"

#include "annot/annot.h"
#include "document/core_annot.h"
#include "forms/widget.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/string_table.h"
#include "security/signature/sig_annot_handler.h"
#include "security/signature/sig_designer.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_signatures.h"

#include <memory>

using qx::pdfcore::Object;
using qx::pdfcore::Rect;

// The text comes from the application's string section first and from the resource strings when
// that gives nothing. Each "%s" is replaced, so a text "Move %s" with the field "Form.Sig1"
// becomes "Move Form.Sig1"; a text without "%s" stays as it is.
QString SignatureItemName(CSG_Module* module, int id, const QString& fieldName)
{
    QString text;
    if (IPDE_App* app = module ? module->GetApp() : nullptr)
        app->LoadString(text, nullptr, "QelPDF", id);
    if (text.isEmpty())
        text = qx::host::LoadResourceString(unsigned(id));
    return text.replace(QStringLiteral("%s"), fieldName);
}

namespace {

IPDE_App* appOf(CSG_Module* module)
{
    return module ? module->GetApp() : nullptr;
}

// The field's full name from its widget dictionary.
QString fullNameOf(const Object& widget)
{
    return CSG_SignatureF(widget, nullptr).GetFullName();
}

}  // namespace

// ---- Create and remove ----

CSG_CreateUndoRedoItem::CSG_CreateUndoRedoItem(
    CSG_SignatureF* field, CSG_Signatures* collection, CSG_Module* module)
    : CSG_CreateUndoRedoItem(field, collection, module, 0, kTextCreateSignature)
{}

// The full name is copied now because GetName may be called after the field object is gone;
// addField can set m_field to null.
CSG_CreateUndoRedoItem::CSG_CreateUndoRedoItem(
    CSG_SignatureF* field, CSG_Signatures* collection, CSG_Module* module, BOOL owned, int nameId)
    : m_field(field)
    , m_collection(collection)
    , m_owned(owned)
    , m_name(field ? field->GetFullName() : QString())
    , m_module(module)
    , m_nameId(nameId)
{}

// While m_owned is set the field belongs to no collection, so this item is the one that must
// delete it.
CSG_CreateUndoRedoItem::~CSG_CreateUndoRedoItem()
{
    if (m_owned)
        delete m_field;
}

QString& CSG_CreateUndoRedoItem::GetName(QString& out)
{
    out = SignatureItemName(m_module, m_nameId, m_name);
    return out;
}

// Does nothing when the item already owns the field, so a second call cannot take it off twice.
// When the field has no annotation at hand, it is searched on the page by its widget dictionary.
void CSG_CreateUndoRedoItem::removeField()
{
    if (!m_field || !m_collection || m_owned)
        return;
    CPDE_Annot* annot = m_field->GetAnnot();
    IPDE_PEPage* page = m_field->GetPage();
    if (!annot && page)
        annot = dynamic_cast<CPDE_Annot*>(page->FindAnnotByDict(m_field->GetWidgetDict()));
    if (!annot)
        return;
    NotifyFieldWillChange(appOf(m_module), annot);
    // Rectangle and page are read before the field leaves the page, since they are needed for the
    // redraw afterwards.
    const Rect rect = annot->GetRect();
    page = annot->GetPage();
    if (!TakeFieldOffPage(m_collection, m_field))
        return;
    // Ownership passes to the item once the removal has succeeded; setting it earlier would make
    // the destructor delete a field the collection still holds.
    m_owned = 1;
    CSG_SignatureF::InvalidatePageRect(rect, page, nullptr, 1);
}

// The reverse of removeField, and it needs m_owned to be set. If the widget is found in the
// collection again, the item keeps its own field object and deletes it in the destructor.
void CSG_CreateUndoRedoItem::addField()
{
    if (!m_field || !m_collection || !m_owned)
        return;
    // A widget that is on a page again (a cut field pasted back) is not added twice.
    if (m_collection->FindField(m_field->GetWidgetDict()))
        return;
    // Cleared before the call because the unique_ptr takes the object over whether or not it can
    // be placed; leaving it set would lead to a second delete.
    m_owned = 0;
    CSG_SignatureF* field = m_field;
    CPDE_Annot* annot =
        m_collection->AddField(std::unique_ptr<CSG_SignatureF>(field), nullptr, 0, 0);
    // With m_field null, later Undo and Redo calls return at their first test.
    if (!annot) {
        // The collection deleted the field object it could not place.
        m_field = nullptr;
        return;
    }
    // Unsigned, the field's look is rebuilt at its rectangle.
    if (!m_field->IsSigned())
        ResetFieldAppearance(annot);
    CSG_SignatureF::InvalidatePageRect(annot->GetRect(), annot->GetPage(), nullptr, 1);
    NotifyFieldChanged(appOf(m_module), annot);
}

// Passes owned as 1, so the field must already be off its page and out of the collection when this
// item is made. If the deletion is never undone, the item deletes the field object.
CSG_RemoveUndoRedoItem::CSG_RemoveUndoRedoItem(
    CSG_SignatureF* field, CSG_Signatures* collection, CSG_Module* module)
    : CSG_CreateUndoRedoItem(field, collection, module, 1, kTextDeleteSignature)
{}

// ---- Move ----

CSG_MoveUndoRedItem::CSG_MoveUndoRedItem(CPDE_Annot* annot, CSG_Module* module)
    : m_widget(annot ? annot->GetAnnotDict() : Object())
    , m_sourcePage(annot ? annot->GetPage() : nullptr)
    , m_module(module)
{}

// The widget may lie on either page, depending on whether the move is currently done or undone, so
// both are searched, the source page first.
CPDE_Annot* CSG_MoveUndoRedItem::findAnnot() const
{
    CPDE_Annot* annot =
        m_sourcePage ? dynamic_cast<CPDE_Annot*>(m_sourcePage->FindAnnotByDict(m_widget)) : nullptr;
    if (!annot && m_targetPage)
        annot = dynamic_cast<CPDE_Annot*>(m_targetPage->FindAnnotByDict(m_widget));
    return annot;
}

// The name is read from the live widget, so a later rename shows up here. With no annotation
// found, the field name in the text is empty.
QString& CSG_MoveUndoRedItem::GetName(QString& out)
{
    CPDE_Annot* annot = findAnnot();
    out = SignatureItemName(
        m_module, kTextMoveSignature, annot ? fullNameOf(annot->GetAnnotDict()) : QString());
    return out;
}

// Two different pages mean a real move between pages; otherwise the rectangle changes in place.
// For a plain resize m_targetPage may be null: Redo then passes (source, null) and Undo (null,
// source), and both end up on the source page.
void CSG_MoveUndoRedItem::apply(const Rect& rect, IPDE_PEPage* from, IPDE_PEPage* to)
{
    IPDE_App* app = appOf(m_module);
    if (from && to && from != to) {
        auto* annot = dynamic_cast<CPDE_Annot*>(from->FindAnnotByDict(m_widget));
        IPDE_PEDocument* document = from->GetDocument();
        if (!annot || !document)
            return;
        NotifyFieldWillChange(app, annot);
        // The old rectangle and rotation are taken while the annotation still lies on the old
        // page.
        const Rect left = annot->GetRect();
        const int before = CSG_SignatureF(annot).GetRotation();
        from->MoveAnnotToPage(to, annot);
        // Keeps the field's turn relative to the page it is shown on. A field at 90 going from a
        // page turned by 270 to one turned by 0 gives 90 + 0 - 270 = -180; the remainder keeps the
        // sign in C++, so 360 is added and the result is 180.
        int rotation = (before + PageRotation(to) - PageRotation(from)) % 360;
        if (rotation < 0)
            rotation += 360;
        if (auto* widget = dynamic_cast<CBF_Widget*>(annot))
            widget->SetRotation(rotation);
        annot->SetRect(rect);
        // The appearance is rebuilt after rotation and rectangle are set, as it is made for the
        // field's current shape.
        ResetFieldAppearance(annot);
        CSG_SignatureF::InvalidatePageRect(rect, to, nullptr, 1);
        CSG_SignatureF::InvalidatePageRect(left, from, nullptr, 1);
        document->SetModified();
        if (CSG_SignatureF* field = m_module ? m_module->FindSignature(annot) : nullptr)
            if (CSG_Signatures* collection = field->GetCollection())
                collection->OnFieldSigned(field);
        NotifyFieldChanged(app, annot);
        return;
    }
    IPDE_PEPage* page = from ? from : to;
    auto* annot = page ? dynamic_cast<CPDE_Annot*>(page->FindAnnotByDict(m_widget)) : nullptr;
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    if (!annot || !document)
        return;
    // Kept so that the area the field leaves is redrawn too, here and in the other views.
    const Rect left = annot->GetRect();
    annot->SetRect(rect);
    ResetFieldAppearance(annot);
    page->InvalidateAnnotInOtherViews(nullptr, annot);
    CSG_SignatureF::InvalidatePageRect(rect, page, nullptr, 1);
    page->InvalidateRectsInOtherViews(nullptr, {left});
    CSG_SignatureF::InvalidatePageRect(left, page, nullptr, 1);
    document->SetModified();
}

// ---- Rename ----

CSG_RenameUndRdoItem::CSG_RenameUndRdoItem(CPDE_Annot* annot, CSG_Module* module)
    : m_widget(annot ? annot->GetAnnotDict() : Object())
    , m_name(annot ? fullNameOf(annot->GetAnnotDict()) : QString())
    , m_page(annot ? annot->GetPage() : nullptr)
    , m_module(module)
{}

// m_name holds the name not in use. If the field was "A" when the item was made and is "B" now,
// Undo writes "A" and stores "B", and Redo does the reverse. The item must therefore be made
// before the rename. If the annotation is not found, nothing is swapped.
void CSG_RenameUndRdoItem::swapName()
{
    CReader_Annot* annot = m_page ? m_page->FindAnnotByDict(m_widget) : nullptr;
    if (!annot)
        return;
    const QString current = fullNameOf(m_widget);
    SetFieldFullName(m_widget, m_name);
    m_name = current;
    m_page->InvalidateAnnotInOtherViews(nullptr, annot);
}

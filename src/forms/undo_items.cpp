#include "forms/undo_items.h"

#include "forms/field_filler.h"
#include "forms/form_filler.h"
#include "forms/widget.h"
#include "host/pe_document.h"
#include "widgets/edit_ctrl.h"

// ---- Typing runs ----

CFFL_EditUndoItem::CFFL_EditUndoItem(CPWL_EditCtrl* edit, const QString& name)
    : m_edit(edit)
    , m_name(name)
{}

void CFFL_EditUndoItem::Undo()
{
    if (m_edit)
        m_edit->Undo();
}

void CFFL_EditUndoItem::Redo()
{
    if (m_edit)
        m_edit->Redo();
}

QString& CFFL_EditUndoItem::GetName(QString& out)
{
    out = m_name.isEmpty() ? QStringLiteral("Input") : m_name;
    return out;
}

// ---- Field values ----

QString FieldChangeName(const QString& fullName)
{
    const QString name = fullName.size() <= 10
        ? fullName
        : fullName.left(1) + QStringLiteral("...") + fullName.right(9);
    return QStringLiteral("Change value of %1").arg(name);
}

CFFL_UndoItem::CFFL_UndoItem(IPDE_App* app, IPDE_PEPage* page, const qx::pdfcore::Object& dict)
    : m_app(app)
    , m_page(page)
    , m_dict(dict)
{}

CBF_Widget* CFFL_UndoItem::findWidget()
{
    return m_page ? dynamic_cast<CBF_Widget*>(m_page->FindAnnotByDict(m_dict)) : nullptr;
}

QString& CFFL_UndoItem::GetName(QString& out)
{
    out.clear();
    CBF_Widget* widget = findWidget();
    if (!widget || !widget->GetFormField())
        return out;
    QString full;
    widget->GetFieldFullName(&full);
    out = FieldChangeName(full);
    return out;
}

void CFFL_UndoItem::finish(CBF_Widget* widget, bool undo)
{
    if (IPDE_PEDocument* doc = m_page->GetDocument())
        doc->SetModified();
    if (!undo)
        return;
    if (CFFL_IFormFiller* dispatcher = GetFormFillerInterface(m_app))
        if (CFFL_FormFiller* filler = dispatcher->GetFormFiller(widget, false))
            filler->DestroyWindows();
}

CFFL_UndoItem_TextField::CFFL_UndoItem_TextField(IPDE_App* app, IPDE_PEPage* page,
    const qx::pdfcore::Object& dict, const QString& oldValue, const QString& newValue,
    const QString& oldRich, const QString& newRich)
    : CFFL_UndoItem(app, page, dict)
    , m_old(oldValue)
    , m_new(newValue)
    , m_oldRich(oldRich)
    , m_newRich(newRich)
{}

void CFFL_UndoItem_TextField::apply(const QString& value, const QString& rich, bool undo)
{
    CBF_Widget* widget = findWidget();
    if (!widget)
        return;
    widget->SetFieldValue(value, true, rich.toUtf8());
    finish(widget, undo);
}

CFFL_UndoItem_CheckRadio::CFFL_UndoItem_CheckRadio(IPDE_App* app, IPDE_PEPage* page,
    const qx::pdfcore::Object& dict, bool oldChecked, const qx::pdfcore::Object& sibling,
    bool newChecked)
    : CFFL_UndoItem(app, page, dict)
    , m_oldChecked(oldChecked)
    , m_sibling(sibling)
    , m_newChecked(newChecked)
{}

void CFFL_UndoItem_CheckRadio::Undo()
{
    CBF_Widget* widget = findWidget();
    if (!widget)
        return;
    if (m_oldChecked) {
        widget->CheckControl(true, true);
    } else if (CPDF_FormField* field = widget->GetFormField()) {
        CPDF_FormControl* sibling = nullptr;
        if (!m_sibling.isNull())
            for (int i = 0; i < field->countControls(); ++i)
                if (field->control(i)->widget() == m_sibling)
                    sibling = field->control(i);
        if (sibling) {
            field->checkControl(field->controlIndex(sibling), true, true);
        } else {
            for (int i = 0; i < field->countControls(); ++i)
                field->checkControl(i, false, true);
        }
    }
    widget->InvalidateFieldWidgets();
    finish(widget, true);
}

void CFFL_UndoItem_CheckRadio::Redo()
{
    CBF_Widget* widget = findWidget();
    if (!widget)
        return;
    widget->CheckControl(m_newChecked, true);
    widget->InvalidateFieldWidgets();
    finish(widget, false);
}

CFFL_UndoItem_ComboBox::CFFL_UndoItem_ComboBox(IPDE_App* app, IPDE_PEPage* page,
    const qx::pdfcore::Object& dict, bool custom, const QString& oldText, const QString& newText,
    int oldIndex, int newIndex)
    : CFFL_UndoItem(app, page, dict)
    , m_custom(custom)
    , m_oldText(oldText)
    , m_newText(newText)
    , m_oldIndex(oldIndex)
    , m_newIndex(newIndex)
{}

void CFFL_UndoItem_ComboBox::apply(const QString& text, int index, bool undo)
{
    CBF_Widget* widget = findWidget();
    if (!widget)
        return;
    if (m_custom)
        widget->SetFieldValue(text, true);
    else
        widget->SetOptionSelection(index, true, true);
    finish(widget, undo);
}

CFFL_UndoItem_ListBox::CFFL_UndoItem_ListBox(IPDE_App* app, IPDE_PEPage* page,
    const qx::pdfcore::Object& dict, std::vector<int> oldSelection, int oldTop,
    std::vector<int> newSelection, int newTop)
    : CFFL_UndoItem(app, page, dict)
    , m_oldSelection(std::move(oldSelection))
    , m_newSelection(std::move(newSelection))
    , m_oldTop(oldTop)
    , m_newTop(newTop)
{}

void CFFL_UndoItem_ListBox::apply(const std::vector<int>& selection, int top, bool undo)
{
    CBF_Widget* widget = findWidget();
    if (!widget)
        return;
    widget->SetTopVisibleIndex(top);
    if (selection.empty()) {
        widget->ClearSelection(true);
    } else {
        widget->ClearSelection(false);
        for (size_t i = 0; i < selection.size(); ++i)
            widget->SetOptionSelection(selection[i], true, i + 1 == selection.size());
    }
    finish(widget, undo);
}

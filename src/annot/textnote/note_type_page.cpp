/*
 * Shows the icon shared by the selected notes in a list widget and writes a picked icon back to
 * those notes. Refresh carries data from the document's selection to the widget; OnIconSelected
 * carries a pick the other way, to the notes, their pop-ups, the undo stack and sometimes the
 * stored default. Both read the selection of the active document afresh, so the page keeps no note
 * pointers between calls.
 */
#include "annot/textnote/note_type_page.h"

#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_utils.h"
#include "annot/textnote/note_icons.h"
#include "annot/textnote/note_tool.h"
#include "annot/textnote/note_type_list.h"
#include "annot/textnote/text_annot.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"

#include <QWidget>

#include <vector>

namespace {

// Selected annotations of other types are skipped, and a null document gives an empty list. The
// pointers are borrowed from the document.
std::vector<CPDE_TextAnnot*> selectedNotes(IPDE_PEDocument* doc)
{
    std::vector<CPDE_TextAnnot*> out;
    if (!doc)
        return out;
    for (int i = 0; i < doc->CountSelectedAnnots(); ++i)
        if (auto* note = dynamic_cast<CPDE_TextAnnot*>(doc->GetSelectedAnnot(i)))
            out.push_back(note);
    return out;
}

}  // namespace

CPDE_TextAnnotPageTextType::~CPDE_TextAnnotPageTextType()
{
    // The parent window may have destroyed the widget already; m_list is null then and the delete
    // does nothing.
    delete m_list;
}

int CPDE_TextAnnotPageTextType::AppliesTo(int type, IRP_PropertySource* source)
{
    if (type != 0 || !source)
        return 0;
    // Exactly one key is accepted: "Text Note" splits to "Text" and gives 1, while an empty list
    // or two keys give 0.
    QList<QByteArray> kinds;
    source->GetKinds(kinds);
    // The source lists "Subtype Kind" keys: a note's is "Text" and its kind name.
    return kinds.size() == 1 && kinds.front().split(' ').front() == "Text" ? 1 : 0;
}

QWidget* CPDE_TextAnnotPageTextType::GetWindow()
{
    return m_list;
}

void CPDE_TextAnnotPageTextType::CreatePageWindow(QWidget* parent)
{
    if (m_list)
        return;
    m_list = new CPDE_TextAnnotTextTypeList(m_app, this, parent);
    // Qt deletes the widget together with its parent. Clearing the pointer here prevents a second
    // delete in the destructor and lets CreatePageWindow build a new widget later.
    QObject::connect(m_list, &QObject::destroyed, m_list, [this] { m_list = nullptr; });
}

void CPDE_TextAnnotPageTextType::Refresh()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!m_list || !doc)
        return;
    // The widget is written with its notifications off, so a refresh never changes a note.
    m_list->EnableNotify(false);
    const int common = GetCommonIconType();
    m_list->SetSelect(common);
    m_list->SetTopItem(common);
    m_list->SetIconFillColor(GetCommonColor());
    m_list->EnableList(common != -1);
    m_list->EnableNotify(true);
}

int CPDE_TextAnnotPageTextType::GetCommonIconType()
{
    const std::vector<CPDE_TextAnnot*> notes =
        selectedNotes(m_app ? m_app->GetActiveDocument() : nullptr);
    if (notes.empty())
        return -1;
    // Comparing with the first note is enough: icons 2, 2, 5 stop at the third note and give -1.
    const int first = notes.front()->GetIconType();
    for (CPDE_TextAnnot* note : notes)
        if (note->GetIconType() != first)
            return -1;
    return first;
}

COLORREF CPDE_TextAnnotPageTextType::GetCommonColor()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return 0xFFFFFF;
    COLORREF common = 0;
    bool first = true;
    for (CPDE_TextAnnot* note : selectedNotes(doc)) {
        COLORREF color = 0;
        note->GetColor(&color);
        if (first)
            common = color;
        else if (color != common)
            return 0;
        first = false;
    }
    return common;
}

void CPDE_TextAnnotPageTextType::OnIconSelected(int index)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    const QString name = QStringLiteral("Change Note Properties");
    if (undo)
        undo->BeginGroup(doc, name, 1);
    bool first = true;
    for (CPDE_TextAnnot* note : selectedNotes(doc)) {
        // The old icon and date are read before the setters below overwrite them, because the undo
        // item needs both.
        const int oldIcon = note->GetIconType();
        CPDE_DateTime oldDate;
        if (!note->GetModificationDate(oldDate))
            oldDate.SetCurrentTime();
        CPDE_DateTime now;
        now.SetCurrentTime();
        note->SetModificationDate(now);
        note->SetIconByIndex(index);
        note->UpdateAppearance();
        // With notes on icons 2 and 5 and a pick of 5, only the first gets an undo item. None is
        // added during an undo or redo.
        if (index != oldIcon && undo && !undo->IsUndoRedoRunning(doc)) {
            auto* item =
                new CPDE_TextAnnotUndoItem(note->GetPage(), note, CPDE_TextAnnotUndoItem::kIcon);
            item->SetName(name);
            item->SetIcons(oldIcon, index);
            item->SetDates(oldDate, now);
            undo->AddItem(doc, item, kUndoDocumentStack);
        }
        if (CPDE_MarkupAnnotPopup* popup = note->GetPopup(1))
            popup->SetNoteIcon(index, nullptr);
        RefreshPropertyBox(m_app);
        note->GetPage()->InvalidateAnnotInOtherViews(nullptr, note);
        doc->SetModified();
        // The box is looked up for the first note only, so a locked box stores the new default
        // once per pick.
        IPropertyBox* box = first ? GetPropertyBox(m_app) : nullptr;
        if (box && box->IsLocked())
            note->WriteDefaultIcon(m_app->GetRegistryManager(), kNoteDefaultsSection);
        first = false;
    }
    if (undo)
        undo->EndGroup(doc, kUndoDocumentStack);
}

// The edit-text tool as the document's selection handler: the application's Copy, Cut, Paste,
// Delete, Select All and Deselect All act on the text of the open content edit; the context
// menu on the right button offers spelling suggestions, Undo, Redo and the same commands.
#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_settings.h"

#include "contentedit/ce_image_tool.h"
#include "contentedit/ce_para_rich_edit.h"
#include "editing/undo.h"
#include "editing/undo_impl.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "viewer/platform_handler.h"
#include "widgets/spell_check.h"

#include <QGuiApplication>
#include <QWidget>

#include <utility>
#include <vector>

using qx::pdfcore::Point;

namespace {

// These ids are what TrackPopupMenu returns for a chosen item and what the switch in OnRButtonUp
// tests. A new command must stay clear of the suggestion range.
constexpr int kCmdUndo = 32751;
constexpr int kCmdRedo = 32752;
constexpr int kCmdCut = 32753;
constexpr int kCmdCopy = 32754;
constexpr int kCmdPaste = 32755;
constexpr int kCmdDelete = 32756;
constexpr int kCmdSelectAll = 32757;
// Suggestion number i has the id kCmdSuggestion + i, so the id leads straight back to the index in
// the list.
constexpr int kCmdSuggestion = 32760;
constexpr int kSuggestionsActed = 5;  // 32760 to 32764

QString menuText(IPDE_App* app, int id)
{
    QString out;
    // Without an application the label is empty, but the menu item is still added.
    if (app)
        app->LoadString(out, nullptr, "QelPDF", id);
    return out;
}

}  // namespace

bool CPDE_CE_EditToolHandler::HasContentEdit() const
{
    // The combination is the chain of edits being worked on; the commands below use it without a
    // further null test once this has returned true.
    return m_richEdit && m_richEdit->GetCombination();
}

QString CPDE_CE_EditToolHandler::SelectedText() const
{
    QString text;
    IFX_EditCombiation* chain = m_richEdit ? m_richEdit->GetCombination() : nullptr;
    // Selected parts are joined in chain order with nothing between them: "ab" in one edit and
    // "cd" in the next give "abcd".
    for (int i = 0; chain && i < chain->CountEdits(); ++i)
        text += chain->GetEdit(unsigned(i))->GetSelText();
    return text;
}

// ---- clipboard commands

void CPDE_CE_EditToolHandler::CopyText()
{
    if (!m_pageView || !HasContentEdit())
        return;
    QString text = SelectedText();
    // No-break spaces go to the clipboard as ordinary spaces; the text in the edits isn't touched.
    text.replace(QChar(0x00A0), QChar(0x20));
    if (IPDE_PlatformHandler* platform = GetSystemHandler(m_app))
        platform->SetClipboardText(m_pageView->GetWindow(), text);
}

void CPDE_CE_EditToolHandler::CutText()
{
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::CutText"));
    if (!m_pageView || !HasContentEdit())
        return;
    // Held in a local so that the clipboard call and the refresh use the view the cut began in,
    // whatever the steps between do to the member.
    IPDE_PageView* pv = m_pageView;
    BeginEditGroups(true);
    std::vector<std::pair<int, bool>> fonts;
    // Fonts and text must be read before Clear: it removes the selection, and an edit left empty
    // has no characters to take a font from.
    m_richEdit->CollectCaretFonts(fonts);
    const QString text = SelectedText();
    m_richEdit->GetCombination()->Clear(true);
    // Runs before the groups close, so the restored fonts belong to the same groups as the
    // deletion.
    m_richEdit->RestoreEmptyEditFonts(fonts, false, -1);
    EndEditGroups(true);
    if (IPDE_PlatformHandler* platform = GetSystemHandler(m_app))
        platform->SetClipboardText(pv->GetWindow(), text);
    SyncParagraphFrames(true);
    RefreshPageView(pv, true);
    MarkDocumentModified();
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::CutText [Exit]"));
}

void CPDE_CE_EditToolHandler::PasteText()
{
    if (!m_pageView || !HasContentEdit())
        return;
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::PasteText"));
    IPDE_PageView* pv = m_pageView;
    IPDE_PlatformHandler* platform = GetSystemHandler(m_app);
    // Without a platform handler the text is empty and the paste inserts nothing.
    const QString text = platform ? platform->GetClipboardText(pv->GetWindow()) : QString();
    if (!text.isEmpty()) {
        m_typingSettings = qx::contentedit::ReadTypingSettings(m_app);
        IPDE_DocView* view = pv->GetDocView();
        IPDE_PEDocument* doc = view ? view->GetDocument() : nullptr;
        IPDE_Undo* undo = doc ? GetUndoInterface(m_app) : nullptr;
        // A group is opened only when both a document and an undo interface exist, and
        // BeginGroup's result may be null; the insertion happens in each case.
        CPDE_GroupUndoItem* group = undo ? undo->BeginGroup(doc, m_editGroupName, 1) : nullptr;
        // The insertion works with a local copy, so m_format itself isn't handed over.
        FormatInfo format = m_format;
        m_richEdit->InsertFormattedText(text, format, false, 0, 0);
        if (undo) {
            // An empty group is freed when it closes.
            const bool kept = group && group->CountItems() > 0;
            // The item count had to be taken before this call. Afterwards group may point to freed
            // memory, so only kept decides whether it is remembered in m_undoGroups.
            undo->EndGroup(doc, 0);
            if (kept)
                m_undoGroups.push_back(group);
        }
        // Reached only when there was text, so pasting from an empty clipboard doesn't mark the
        // document; the frames and the view are refreshed either way.
        MarkDocumentModified();
    }
    SyncParagraphFrames(true);
    RefreshPageView(pv, true);
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::PasteText [Exit]"));
}

// ---- selection handler

BOOL CPDE_CE_EditToolHandler::CanCopy(IPDE_PEDocument*, void*)
{
    // Depends on an open content edit alone, not on a selection. The delete, cut, paste and
    // select-all queries all come here, so a change affects them too.
    return HasContentEdit() ? 1 : 0;
}

void CPDE_CE_EditToolHandler::DoCopy(IPDE_PEDocument*, void*)
{
    CopyText();
}

BOOL CPDE_CE_EditToolHandler::CanDelete(IPDE_PEDocument* doc, void* selection)
{
    return CanCopy(doc, selection);
}

void CPDE_CE_EditToolHandler::DoDelete(IPDE_PEDocument*, void*)
{
    if (!HasContentEdit() || !m_pageView)
        return;
    IPDE_PageView* pv = m_pageView;
    // Clear runs between the opening and closing calls, as in CutText, but the clipboard is left
    // as it was.
    BeginEditGroups(true);
    m_richEdit->GetCombination()->Clear(true);
    EndEditGroups(true);
    SyncParagraphFrames(true);
    RefreshPageView(pv, true);
    MarkDocumentModified();
}

BOOL CPDE_CE_EditToolHandler::CanCut(IPDE_PEDocument* doc, void* selection)
{
    return CanCopy(doc, selection);
}

void CPDE_CE_EditToolHandler::DoCut(IPDE_PEDocument*, void*)
{
    CutText();
}

BOOL CPDE_CE_EditToolHandler::CanPaste(IPDE_PEDocument* doc)
{
    // The clipboard isn't looked at here; PasteText copes with empty text itself.
    return CanCopy(doc, nullptr);
}

void CPDE_CE_EditToolHandler::DoPaste(IPDE_PEDocument*)
{
    PasteText();
}

void CPDE_CE_EditToolHandler::DoDeselectAll(IPDE_PEDocument*, void*)
{
    if (!HasContentEdit() || !m_pageView)
        return;
    IFX_EditCombiation* chain = m_richEdit->GetCombination();
    for (int i = 0; i < chain->CountEdits(); ++i) {
        IFX_Edit* edit = chain->GetEdit(unsigned(i));
        // The caret is read before the selection is dropped and set again afterwards, so it stays
        // where it was in each edit.
        const int caret = edit->GetCaret();
        edit->SetSel(-1, -1);
        edit->SetCaret(caret);
    }
    // Commands that change only the selection pass false here and to the refresh; those that
    // change text pass true.
    SyncParagraphFrames(false);
    RefreshPageView(m_pageView, false);
}

BOOL CPDE_CE_EditToolHandler::CanSelectAll(IPDE_PEDocument* doc, void* selection)
{
    return CanCopy(doc, selection);
}

void CPDE_CE_EditToolHandler::DoSelectAll(IPDE_PEDocument*, void*)
{
    if (!HasContentEdit())
        return;
    IFX_EditCombiation* chain = m_richEdit->GetCombination();
    // Each edit of the chain selects its own text, so a following copy collects the whole chain.
    for (int i = 0; i < chain->CountEdits(); ++i)
        chain->GetEdit(unsigned(i))->SelectAll();
    SyncParagraphFrames(false);
    // The view is needed only for repainting, so the selection is made even without one.
    if (m_pageView)
        RefreshPageView(m_pageView, false);
}

void CPDE_CE_EditToolHandler::OnDeselect(IPDE_PEDocument*, void*, BOOL flag)
{
    if (IFX_Edit* edit = m_richEdit ? m_richEdit->GetFocusedEdit() : nullptr) {
        int start = 0;
        int end = 0;
        edit->GetSel(&start, &end);
        // Collapses the selection of the focused edit to its end: a selection from 3 to 8 becomes
        // a caret position at 8. Other edits of the chain keep theirs.
        edit->SetSel(end, end);
    }
    // Ending the edit comes last, because the focused edit is still used above.
    if (flag)
        FinishContentEdit(0);
}

// ---- context menu

BOOL CPDE_CE_EditToolHandler::OnRButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::OnRButtonUp "));
    // Open text under the pointer wins over an image and drops the image delegate. Otherwise a
    // picked object's delegate gets the click first, and the text menu follows only if it
    // declines.
    if (TextOpenAt(pv, pt))
        m_imageDelegate = nullptr;
    else if (PickObjectAtPoint(pv, flags, pt, false) && m_imageDelegate &&
        static_cast<IPDE_Tool*>(m_imageDelegate)->OnRButtonUp(pv, flags, pt))
        return 1;
    if (!m_richEdit || !pv)
        return 0;
    IFX_Edit* edit = m_richEdit->EditAtDevicePoint(pv, pt);
    if (!edit || !m_pageView)
        return 0;
    Point p;
    pv->DevicePointToPage(pt.x(), pt.y(), &p.x, &p.y);
    // The word under the pointer is fixed now and kept through the menu, since a chosen suggestion
    // replaces exactly this range.
    const CFVT_WordPlace place = edit->SearchWordPlace(p);
    const CFVT_WordRange word = GetWordRangeAtPlaceEx(edit, place, true, false);
    const QString wordText = edit->GetRangeText(word);
    IPDE_PlatformHandler* platform = GetSystemHandler(m_app);
    PDE_HMENU menu = platform ? platform->CreatePopupMenu() : nullptr;
    // From here on the menu exists, so each way out has to destroy it.
    if (!menu)
        return 0;
    QWidget* window = m_pageView->GetWindow();
    if (window)
        window->setFocus();

    std::vector<QString> suggestions;
    // With no word under the pointer the checker isn't asked and the menu starts with the ordinary
    // commands.
    IPWL_SpellCheck* checker = wordText.isEmpty() ? nullptr : m_richEdit->GetSpellCheck();
    const QByteArray bytes = wordText.toUtf8();
    if (checker && !checker->CheckWord(bytes)) {
        std::vector<QByteArray> found;
        checker->SuggestWords(bytes, found);
        // Only the first five can be chosen: no more are listed.
        for (size_t i = 0; i < found.size() && i < size_t(kSuggestionsActed); ++i)
            suggestions.push_back(QString::fromUtf8(found[i]));
        for (size_t i = 0; i < suggestions.size(); ++i)
            platform->AppendMenuItem(menu, kCmdSuggestion + int(i), suggestions[i]);
        // The separator is added only after listed suggestions, so a misspelled word without any
        // leaves no stray line on top.
        if (!suggestions.empty())
            platform->AppendMenuItem(menu, 0, QString());
    }
    const bool canUndo = m_richEdit->CanUndoText();
    const bool canRedo = m_richEdit->CanRedoText();
    if (canUndo)
        platform->AppendMenuItem(menu, kCmdUndo, menuText(m_app, 19745));
    if (canRedo)
        platform->AppendMenuItem(menu, kCmdRedo, menuText(m_app, 19746));
    if (canUndo || canRedo)
        platform->AppendMenuItem(menu, 0, QString());
    platform->AppendMenuItem(menu, kCmdCut, menuText(m_app, 19747));
    platform->AppendMenuItem(menu, kCmdCopy, menuText(m_app, 19748));
    platform->AppendMenuItem(menu, kCmdPaste, menuText(m_app, 19749));
    platform->AppendMenuItem(menu, kCmdDelete, menuText(m_app, 19750));
    platform->AppendMenuItem(menu, 0, QString());
    platform->AppendMenuItem(menu, kCmdSelectAll, menuText(m_app, 19792));
    // Commands without anything to act on stay in the menu but are disabled, so its layout doesn't
    // depend on the selection.
    if (!m_richEdit->HasSelection()) {
        platform->EnableMenuItem(menu, kCmdCut, 0);
        platform->EnableMenuItem(menu, kCmdCopy, 0);
        platform->EnableMenuItem(menu, kCmdDelete, 0);
    }
    if (platform->GetClipboardText(window).isEmpty())
        platform->EnableMenuItem(menu, kCmdPaste, 0);
    if (edit->GetTotalWords() == 0)
        platform->EnableMenuItem(menu, kCmdSelectAll, 0);

    // The menu opens at the clicked point. When suggestions are listed it opens at the end of the
    // word instead.
    Point at = p;
    if (!suggestions.empty()) {
        if (IFX_Edit* focus = m_richEdit->GetFocusedEdit()) {
            at = GetWordPlacePoint(focus, word.EndPos);
        }
    }
    int x = 0;
    int y = 0;
    // The point goes from page to device coordinates and then to the screen, which is what the
    // menu is opened with.
    pv->PagePointToDevice(at.x, at.y, &x, &y);
    platform->ClientToScreen(pv->GetWindow(), x, y);
    platform->SetCursor(0);
    const int command = platform->TrackPopupMenu(menu, x, y, pv->GetWindow());

    // The edit may have ended while the menu was up, so the member and the edit under the point
    // are looked up again. The edit pointer from before the menu isn't used past this point.
    if (!m_richEdit) {
        platform->DestroyMenu(menu);
        return 1;
    }
    if (!m_richEdit->EditAtDevicePoint(pv, pt)) {
        platform->DestroyMenu(menu);
        return 0;
    }
    IFX_EditCombiation* chain = m_richEdit->GetCombination();
    IPDE_PEDocument* active = m_app ? m_app->GetActiveDocument() : nullptr;
    IPDE_Undo* undo = active ? GetUndoInterface(m_app) : nullptr;
    bool acted = true;
    switch (command) {
    case kCmdUndo:
        // The document's undo is preferred; the chain's own undo serves only when there is no
        // active document or undo interface.
        if (undo)
            undo->Undo(active);
        else
            chain->Undo();
        break;
    case kCmdRedo:
        if (undo)
            undo->Redo(active);
        else
            chain->Redo();
        break;
    case kCmdCut:
        CutText();
        break;
    case kCmdCopy:
        CopyText();
        break;
    case kCmdPaste:
        PasteText();
        break;
    case kCmdDelete: {
        BeginEditGroups(true);
        // The same steps as in CutText, without the clipboard: fonts are collected before Clear
        // and put back before the groups close.
        std::vector<std::pair<int, bool>> fonts;
        m_richEdit->CollectCaretFonts(fonts);
        chain->Clear(true);
        m_richEdit->RestoreEmptyEditFonts(fonts, false, -1);
        EndEditGroups(true);
        break;
    }
    case kCmdSelectAll:
        DoSelectAll(active, nullptr);
        break;
    default:
        // Closing the menu without a choice also lands here. With two suggestions listed, 32761 is
        // index 1 and is acted on, while 32762 would be index 2 and is refused, as is an id
        // outside the range.
        acted = command >= kCmdSuggestion && command < kCmdSuggestion + kSuggestionsActed &&
            size_t(command - kCmdSuggestion) < suggestions.size();
        if (acted) {
            // The misspelled word is replaced by the suggestion as one typing step.
            chain->OnMouseDown(p, false, false);
            // The mouse press above moves the focus to the clicked place, so the focused edit is
            // the one the word range belongs to. The range is turned into word indices, which the
            // insertion uses as the span to replace.
            if (IFX_Edit* target = m_richEdit->GetFocusedEdit()) {
                const int begin = target->WordPlaceToWordIndex(word.BeginPos);
                const int end = target->WordPlaceToWordIndex(word.EndPos);
                CFVT_WordPlace reached;
                m_richEdit->InsertTextAtPlace(
                    reached, suggestions[size_t(command - kCmdSuggestion)], begin, end, nullptr);
            }
        }
        break;
    }
    // The command may have closed the edit, so m_richEdit is tested again here and below.
    if (acted && m_richEdit) {
        SyncParagraphFrames(true);
        // Falls back to the clicked view if the command left the tool without one.
        RefreshPageView(m_pageView ? m_pageView : pv, true);
        MarkDocumentModified();
    }
    if (m_richEdit && m_richEdit->GetCombination())
        SetCurrentParagraph(m_richEdit->GetCombination()->GetFocusIndex());
    platform->DestroyMenu(menu);
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::OnRButtonUp [Exit]"));
    return 1;
}

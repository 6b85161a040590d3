/*
 * Runs the in-place editing of free text annotations through a single live editor, m_edit, which
 * is open for one annotation in one page view at a time. BeginEdit opens it, mouse, key and
 * clipboard calls are passed on while it is open, and EndEdit stores the text or CancelEdit drops
 * the editor without storing it. Format calls change both the module's current format and the live
 * editor; opacity, border and fill turn to the selected annotations when no editor is open. Undo
 * has two levels: editor steps go on the context stack, changes to the annotation itself on the
 * document stack. The free functions at the end fill the toolbar and draw what is shown during an
 * edit.
 */
#include "annot/freetext/freetext_base_handler.h"

#include "annot/annot_module.h"
#include "annot/draw.h"
#include "annot/freetext/callout_geometry.h"
#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_device.h"
#include "annot/freetext/freetext_edit.h"
#include "annot/freetext/freetext_module.h"
#include "annot/freetext/freetext_notify.h"
#include "annot/freetext/freetext_undo.h"
#include "annot/markup/appearance_paths.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "editing/format_tools.h"
#include "host/app.h"
#include "host/data_collector.h"
#include "host/pe_document.h"
#include "richtext/edit.h"
#include "view/doc_view_facade.h"
#include "view/page_view.h"
#include "widgets/edit.h"
#include "widgets/edit_keys.h"
#include "widgets/widget_color.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

using qx::pdfcore::IntRect;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

using namespace qx::freetext;

namespace {

// Null when the annotation is null or sits on no page, so callers test the result instead of the
// steps to it.
IPDE_PEDocument* documentOf(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

bool ctrlHeld()
{
    // Asks for the keyboard's state at this moment, not the state recorded with the last event Qt
    // delivered.
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}

// These are category names for the usage report. Their spelling differs from the intent names
// "TextBox", "TypeWriter" and "CallOut", so the two sets can't be swapped.
QString kindCategory(CPDE_FreeTextAnnot* annot)
{
    switch (annot->GetKind()) {
    case FreeTextKind::Typewriter:
        return QStringLiteral("Typewriter");
    case FreeTextKind::Callout:
        return QStringLiteral("Callout");
    default:
        return QStringLiteral("Textbox");
    }
}

// Singles out the kinds with a border. The comparison is case-sensitive and relies on the exact
// spelling GetIntentName returns.
bool isBoxOrCallout(CPDE_FreeTextAnnot* annot)
{
    const QByteArray name = annot->GetIntentName();
    return name == "TextBox" || name == "CallOut";
}

// Copies the selection into a list of its own, so the loops that rebuild annotations don't walk
// the document's live selection. Annotations of other types are skipped, and a null document gives
// an empty list.
std::vector<CPDE_FreeTextAnnot*> selectedFreeTexts(IPDE_PEDocument* doc)
{
    std::vector<CPDE_FreeTextAnnot*> out;
    for (int i = 0; doc && i < doc->CountSelectedAnnots(); ++i)
        if (auto* a = dynamic_cast<CPDE_FreeTextAnnot*>(doc->GetSelectedAnnot(i)))
            out.push_back(a);
    return out;
}

// Takes over the item: it goes to the document stack when undo is recording and is released
// otherwise. Callers must not use it afterwards.
void addUndo(IPDE_App* app, CPDE_FreeTextAnnot* annot, IPDE_UndoItem* item)
{
    IPDE_Undo* undo = GetRecordingUndo(app, annot);
    if (undo)
        undo->AddItem(documentOf(annot), item, kUndoDocumentStack);
    else
        item->Release();
}

CPDE_DateTime now()
{
    CPDE_DateTime date;
    date.SetCurrentTime();
    return date;
}

}  // namespace

// ---- Inner undo ----

void CPDE_FreeTextAnnotEdit_Undo::Undo()
{
    if (m_edit)
        m_edit->Undo();
}

void CPDE_FreeTextAnnotEdit_Undo::Redo()
{
    if (m_edit)
        m_edit->Redo();
}

// ---- Construction ----

CPDE_FreeTextAnnotBaseAnnotHandler::CPDE_FreeTextAnnotBaseAnnotHandler(
    IPDE_App* app, CPDE_FreeTextAnnotModule* module)
    : m_app(app)
    , m_module(module)
{
    // Either tools pointer may still be null here; BeginEdit looks both up again.
    m_formatTools = GetFormatTools(app);
    m_propertyTools = GetPropertyTools(app);
    m_formatNotify = std::make_unique<CPDE_FreeTextAnnotFormatToolsNotify>(m_formatTools, this);
    m_propertyNotify = std::make_unique<CPDE_FreeTextAnnotPropertyTools_Notify>(app, this);
}

CPDE_FreeTextAnnotBaseAnnotHandler::~CPDE_FreeTextAnnotBaseAnnotHandler()
{
    // The format tools may be gone already at shutdown: they are not touched here.
    delete m_edit;
    m_edit = nullptr;
}

CPDE_FreeTextAnnotEdit* CPDE_FreeTextAnnotBaseAnnotHandler::GetEditFor(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot)
{
    // View and annotation must both match. The same annotation shown in a second view gets no
    // editor there, so that view's mouse events are not fed to the wrong one.
    if (!m_edit || m_edit->GetPageView() != pageView || m_edit->GetAnnot() != annot)
        return nullptr;
    return m_edit;
}

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::IsEditing(CPDE_Annot* annot)
{
    // Asks only about the annotation, whichever view the editor is open in.
    return m_edit && annot && static_cast<CPDE_Annot*>(m_edit->GetAnnot()) == annot ? 1 : 0;
}

IPDE_PEDocument* CPDE_FreeTextAnnotBaseAnnotHandler::editDocument()
{
    return m_edit ? m_edit->GetDocument() : nullptr;
}

void CPDE_FreeTextAnnotBaseAnnotHandler::invalidateDevice(
    IPDE_PageView* pageView, const IntRect& rect)
{
    // A QRect made from two points includes both of them, so {10, 10, 20, 20} repaints 11 by 11
    // pixels. The call only schedules the paint; nothing is drawn before control returns to the
    // event loop.
    if (QWidget* window = pageView ? pageView->GetWindow() : nullptr)
        window->update(QRect(QPoint(rect.x0, rect.y0), QPoint(rect.x1, rect.y1)));
}

// ---- Selection handler ----

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::CanCopy(IPDE_PEDocument*, void*)
{
    // The clipboard commands of this group act on the text inside the editor, not on the
    // annotation as an object. With no editor open the queries answer 0 and the actions do
    // nothing.
    return m_edit && m_edit->GetWidget()->CanCopy() ? 1 : 0;
}

void CPDE_FreeTextAnnotBaseAnnotHandler::DoCopy(IPDE_PEDocument*, void*)
{
    if (m_edit)
        m_edit->GetWidget()->CopyText();
}

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::CanDelete(IPDE_PEDocument*, void*)
{
    return m_edit && m_edit->GetWidget()->CanClear() ? 1 : 0;
}

void CPDE_FreeTextAnnotBaseAnnotHandler::DoDelete(IPDE_PEDocument*, void*)
{
    if (m_edit)
        m_edit->GetWidget()->Clear();
}

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::CanCut(IPDE_PEDocument*, void*)
{
    return m_edit && m_edit->GetWidget()->CanCut() ? 1 : 0;
}

void CPDE_FreeTextAnnotBaseAnnotHandler::DoCut(IPDE_PEDocument*, void*)
{
    if (m_edit)
        m_edit->GetWidget()->CutText();
}

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::CanPaste(IPDE_PEDocument*)
{
    return m_edit && m_edit->GetWidget()->CanPaste() ? 1 : 0;
}

void CPDE_FreeTextAnnotBaseAnnotHandler::DoPaste(IPDE_PEDocument*)
{
    if (!m_edit)
        return;
    IFX_Edit* engine = m_edit->GetWidget()->GetEdit();
    // An empty text first takes the current alignment, and the plate is applied for it before the
    // pasted text arrives. A text that already has words keeps the alignment it has.
    if (engine && engine->GetTotalWords() == 0 && m_module) {
        engine->SetRichTextAlignment(m_module->GetCurrentFormat()->alignment);
        m_edit->ApplyPlate();
    }
    m_edit->Paste();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::DoDeselectAll(IPDE_PEDocument*, void*)
{
    if (m_edit)
        m_edit->GetWidget()->SetSel(-1, -1);
}

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::CanSelectAll(IPDE_PEDocument*, void*)
{
    return m_edit && m_edit->GetWidget()->CanSelectAll() ? 1 : 0;
}

void CPDE_FreeTextAnnotBaseAnnotHandler::DoSelectAll(IPDE_PEDocument*, void*)
{
    if (m_edit)
        m_edit->GetWidget()->SelectAll();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::OnDeselect(IPDE_PEDocument*, void*, BOOL flag)
{
    if (!m_edit)
        return;
    // The flag decides the fate of the typed text: set, EndEdit stores it; clear, the editor is
    // closed without storing it.
    if (flag)
        EndEdit(m_edit->GetPageView(), m_edit->GetAnnot(), 1);
    else
        CancelEdit();
}

// A key takes one of three ways: clipboard and undo shortcuts are refused, keys that stand for a
// control character go to OnChar, and the rest reach the widget if it has a code for them. With an
// open editor, 0 means the key is left to the window.
BOOL CPDE_FreeTextAnnotBaseAnnotHandler::OnKeyDown(
    IPDE_PEDocument* doc, void* obj, unsigned key, unsigned flags)
{
    if (!m_edit)
        return 0;
    if (ctrlHeld()) {
        switch (key) {
        case Qt::Key_A:
        case Qt::Key_C:
        case Qt::Key_X:
        case Qt::Key_V:
        case Qt::Key_Z:
        case Qt::Key_Y:
            return 0;  // the window's Edit commands reach this handler or the undo service
        default:
            break;
        }
    }
    // A negative result means the key has no control character; 0 and above go on as typed input,
    // and the result of OnChar becomes the result here.
    const int ch = PWL_ControlCharFromQt(key, ctrlHeld());
    if (ch >= 0)
        return OnChar(doc, obj, unsigned(ch), flags);
    // Other Qt key codes would read as the widget's own codes ("." is Delete there): their
    // characters arrive through OnChar.
    if (PWL_WidgetKeyFromQt(key) != key)
        m_edit->GetWidget()->OnKeyDown(PWL_WidgetKeyFromQt(key));
    // The key is the edit's: no page navigation or shortcut of the window acts on it.
    return 1;
}

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::OnKeyUp(IPDE_PEDocument*, void*, unsigned key, unsigned)
{
    if (!m_edit)
        return 0;
    // A key that comes back unchanged has no widget code and is dropped, but it still counts as
    // handled so that the release matches its key press.
    if (PWL_WidgetKeyFromQt(key) != key)
        m_edit->OnKeyUp(PWL_WidgetKeyFromQt(key));
    return 1;
}

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::OnChar(
    IPDE_PEDocument* doc, void* obj, unsigned ch, unsigned flags)
{
    (void)obj;
    (void)flags;
    if (!m_edit)
        return 0;
    // Escape, or Ctrl with Enter (character 10), leaves the text and selects the annotation as an
    // object instead.
    if (ch == 27 || (ch == 10 && ctrlHeld())) {
        // Both pointers are fetched before the selection is cleared: if that leads to OnDeselect,
        // the editor is deleted and m_edit can no longer be asked.
        CPDE_FreeTextAnnot* annot = m_edit->GetAnnot();
        IPDE_PEDocument* document = doc ? doc : editDocument();
        if (document)
            document->ClearSelection(1);
        if (IPDE_Annot* base = GetBaseAnnotInterface(m_app); base && document)
            base->AddToSelection(document, annot);
        if (document)
            document->SetFocusAnnot(annot, 0);
        return 1;
    }
    m_edit->OnChar(ch);
    return 1;
}

// ---- Mouse input ----

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::OnEditLButtonDown(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned, const QPoint& point)
{
    CPDE_FreeTextAnnotEdit* edit = GetEditFor(pageView, annot);
    if (!edit)
        return 0;
    float x = 0, y = 0;
    pageView->DevicePointToPage(point.x(), point.y(), &x, &y);
    // The hit test uses the live content rectangle, since the stored one lags behind the typing.
    // The edges don't count: at x equal to x0 the result is 0, and the caller may treat the press
    // as one on the annotation.
    const Rect live = edit->GetContentPageRect();
    if (!(live.x0 < x && x < live.x1 && live.y0 < y && y < live.y1))
        return 0;
    return edit->OnLButtonDown({x, y}) ? 1 : 0;
}

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::OnEditLButtonUp(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned, const QPoint& point)
{
    CPDE_FreeTextAnnotEdit* edit = GetEditFor(pageView, annot);
    // A release without a matching editor counts as handled, while a press does not. There is no
    // hit test either, so a drag that started in the text can end outside it.
    if (!edit)
        return 1;
    float x = 0, y = 0;
    pageView->DevicePointToPage(point.x(), point.y(), &x, &y);
    return edit->OnLButtonUp({x, y}) ? 1 : 0;
}

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::OnEditLButtonDblClk(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned, const QPoint& point)
{
    CPDE_FreeTextAnnotEdit* edit = GetEditFor(pageView, annot);
    if (!edit)
        return 0;
    float x = 0, y = 0;
    pageView->DevicePointToPage(point.x(), point.y(), &x, &y);
    // The same strict test as for a single press, so a double click on the frame stays with the
    // caller.
    const Rect live = edit->GetContentPageRect();
    if (!(live.x0 < x && x < live.x1 && live.y0 < y && y < live.y1))
        return 0;
    return edit->OnLButtonDblClk({x, y}) ? 1 : 0;
}

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::OnEditMouseMove(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned, const QPoint& point)
{
    CPDE_FreeTextAnnotEdit* edit = GetEditFor(pageView, annot);
    if (!edit)
        return 0;
    float x = 0, y = 0;
    pageView->DevicePointToPage(point.x(), point.y(), &x, &y);
    const Rect live = edit->GetContentPageRect();
    CPWL_InputControl* control = edit->GetWidget()->GetInputControl();
    // While the editor has captured the mouse, moves are passed on from outside the text too;
    // otherwise a drag selection would stop at the edge.
    const bool captured = control && control->GetCapturedWindow();
    if (!captured && !(live.x0 < x && x < live.x1 && live.y0 < y && y < live.y1))
        return 0;
    return edit->OnMouseMove({x, y}) ? 1 : 0;
}

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::OnEditMouseWheel(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned, short delta, const QPoint& point)
{
    CPDE_FreeTextAnnotEdit* edit = GetEditFor(pageView, annot);
    // As with a button release, no matching editor means handled, and the position is passed on
    // without a hit test.
    if (!edit)
        return 1;
    float x = 0, y = 0;
    pageView->DevicePointToPage(point.x(), point.y(), &x, &y);
    return edit->OnMouseWheel(delta, {x, y}) ? 1 : 0;
}

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::OnEditRButtonDown(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned, const QPoint& point)
{
    CPDE_FreeTextAnnotEdit* edit = GetEditFor(pageView, annot);
    if (!edit)
        return 0;
    float x = 0, y = 0;
    pageView->DevicePointToPage(point.x(), point.y(), &x, &y);
    const Rect live = edit->GetContentPageRect();
    if (!(live.x0 < x && x < live.x1 && live.y0 < y && y < live.y1))
        return 0;
    // The editor's answer is not used: a right press inside the text is reported as handled
    // whatever it returns.
    edit->OnRButtonDown({x, y});
    return 1;
}

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::OnEditRButtonUp(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned, const QPoint& point)
{
    CPDE_FreeTextAnnotEdit* edit = GetEditFor(pageView, annot);
    if (!edit)
        return 1;
    float x = 0, y = 0;
    pageView->DevicePointToPage(point.x(), point.y(), &x, &y);
    return edit->OnRButtonUp({x, y}) ? 1 : 0;
}

BOOL CPDE_FreeTextAnnotBaseAnnotHandler::OnEditRButtonDblClk(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned, const QPoint& point)
{
    CPDE_FreeTextAnnotEdit* edit = GetEditFor(pageView, annot);
    if (!edit)
        return 0;
    float x = 0, y = 0;
    pageView->DevicePointToPage(point.x(), point.y(), &x, &y);
    const Rect live = edit->GetContentPageRect();
    if (!(live.x0 < x && x < live.x1 && live.y0 < y && y < live.y1))
        return 0;
    // This call goes straight to the widget, which works in edit space, so the page point must be
    // mapped here. The other mouse methods hand the page point to the edit object.
    const Point at = edit->GetEditMatrix().inverted().map(Point {x, y});
    return edit->GetWidget()->OnRButtonDblClk(at) ? 1 : 0;
}

// ---- Opening and closing ----

void CPDE_FreeTextAnnotBaseAnnotHandler::BeginEditAndInvalidate(IPDE_PageView* pageView,
    CPDE_FreeTextAnnot* annot, BOOL setup, BOOL visible, const IntRect& rect)
{
    // The repaint follows even when BeginEdit refuses to open an editor.
    BeginEdit(pageView, annot, setup, visible);
    invalidateDevice(pageView, rect);
}

void CPDE_FreeTextAnnotBaseAnnotHandler::InstallFormatNotify()
{
    if (!m_formatNotify)
        m_formatNotify = std::make_unique<CPDE_FreeTextAnnotFormatToolsNotify>(m_formatTools, this);
    if (m_formatTools)
        m_formatTools->SetNotify(m_formatNotify.get());
}

void CPDE_FreeTextAnnotBaseAnnotHandler::BeginEdit(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, BOOL setup, BOOL visible)
{
    // An editor that is already open is not replaced: the call does nothing, and the caller has to
    // end the running edit first.
    if (!pageView || !annot || m_edit)
        return;
    // One of the two flags is enough to keep the text from being edited.
    if (annot->GetFlags() & (kAnnotFlagReadOnly | kAnnotFlagLocked))
        return;
    // The toolbar module may load after this one.
    if (!m_propertyTools)
        m_propertyTools = GetPropertyTools(m_app);
    if (!m_formatTools) {
        m_formatTools = GetFormatTools(m_app);
        if (m_formatTools)
            m_formatNotify =
                std::make_unique<CPDE_FreeTextAnnotFormatToolsNotify>(m_formatTools, this);
    }
    FreeTextFormat* format = m_module ? m_module->GetCurrentFormat() : nullptr;
    // Copied before anything else uses it: the toolbar, the smart fill differences and later
    // alignment changes all start from the format, and a value left by the previous annotation
    // would be wrong here.
    if (format)
        format->alignment = annot->GetAlignment();
    if (setup && m_formatTools) {
        if (!m_formatNotify)
            m_formatNotify =
                std::make_unique<CPDE_FreeTextAnnotFormatToolsNotify>(m_formatTools, this);
        m_formatTools->EnableAllFeatures(1);
        // The receiver is taken off while the toolbar is filled. Otherwise loading a font or
        // colour could come back as a format change made by the user.
        m_formatTools->SetNotify(nullptr);
        LoadFreeTextFormatTools(m_app, annot, m_formatTools);
        m_formatTools->SetNotify(m_formatNotify.get());
        m_formatTools->ShowFormatToolbar(1, 0);
    }
    const bool smartFill = annot->IsSmartFill();
    // A smart-fill annotation gets its differences written before the editor is built, so that the
    // editor starts from them. An unsupported rotation or alignment leaves them as they were.
    if (smartFill) {
        Rect t;
        annot->GetTextRect(&t);
        Rect rd;
        if (FreeTextSmartFillRD(
                annot->GetRotate(), format ? format->alignment : 0, t.x1 - t.x0, t.y1 - t.y0, &rd))
            annot->SetRD(rd);
    }
    m_edit = new CPDE_FreeTextAnnotEdit(pageView, annot, !smartFill);
    CPDE_FreeTextAnnotEditEx* widget = m_edit->GetWidget();
    // An edit object without its widget is useless to the methods above, which call GetWidget
    // unchecked. It is dropped at once, so an open m_edit starts out with a widget.
    if (!widget) {
        delete m_edit;
        m_edit = nullptr;
        return;
    }
    widget->SetVisible(visible != 0);
    // From here on the editor reports to OnContentChange and OnAddUndo. m_edit is already set,
    // which both of them need.
    widget->SetEditNotify(this);
    widget->SetFocus();
    installPropertyNotify();
    if (IPDE_PEDocument* doc = documentOf(annot)) {
        doc->SetSelection(GetName(), static_cast<CReader_Annot*>(annot));
        doc->AddSelectedAnnot(annot);
        doc->SetActiveAnnot(annot);
    }
    // The margin grows with the zoom: 3 pixels at zoom 1, 6 at zoom 4; fractions are cut off, so
    // 1.5 still gives 3.
    const int pad = int(pageView->GetZoom() - 1 + 3);
    invalidateDevice(pageView, grown(GetDeviceRect(pageView, annot), pad));
    // Remembers the area the live editor covers, as the starting point for the repaints in
    // OnContentChange and at the end. A callout's line is not placed again here.
    annot->RectFromTextRect(&m_lastBox, m_edit->GetContentPageRect(), 0);
    // Hover hints stay off for the length of the edit; EndEdit and CancelEdit must both turn them
    // on again.
    if (IPDE_Markup* markup = GetMarkupInterface(m_app))
        markup->EnableHoverHints(0);
}

void CPDE_FreeTextAnnotBaseAnnotHandler::installPropertyNotify()
{
    if (!m_propertyTools || !m_propertyNotify)
        return;
    IPDE_PropertyToolsNotify* current = m_propertyTools->GetNotify();
    // Without this test a second call would remember our own receiver as the previous one, and
    // restorePropertyNotify would then put it back instead of removing it.
    if (current == m_propertyNotify.get())
        return;
    m_previousPropertyNotify = current;
    m_propertyTools->SetNotify(m_propertyNotify.get());
}

void CPDE_FreeTextAnnotBaseAnnotHandler::restorePropertyNotify()
{
    // A receiver installed by someone else during the edit stays.
    if (m_propertyTools && m_propertyTools->GetNotify() == m_propertyNotify.get())
        m_propertyTools->SetNotify(m_previousPropertyNotify);
    m_previousPropertyNotify = nullptr;
}

void CPDE_FreeTextAnnotBaseAnnotHandler::EndEditForDocument(IPDE_PEDocument* doc, BOOL commit)
{
    // Other documents are left alone: closing one must not end an edit that runs in another.
    if (m_edit && m_edit->GetDocument() == doc)
        EndEdit(m_edit->GetPageView(), m_edit->GetAnnot(), commit);
}

// Changed text is stored whatever `refresh` says; the flag governs the toolbar's state and,
// together with m_nudgeExit, the pop-up and property box. The order matters: focus off, text read,
// annotation written and rebuilt, editor deleted, selection cleared.
void CPDE_FreeTextAnnotBaseAnnotHandler::EndEdit(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, BOOL refresh)
{
    if (!m_edit || m_edit->GetAnnot() != annot)
        return;
    CPDE_FreeTextAnnotEditEx* widget = m_edit->GetWidget();
    // Only the kind of use is reported, never the text typed.
    if (IReader_DataCollector* collector = GetDataCollector())
        collector->ReportEvent(kindCategory(annot), QStringLiteral("Edit"), QString());
    if (refresh && m_formatTools && m_module) {
        // These are the names LoadFreeTextFormatTools added to the toolbar's font list. They are
        // removed there before the list is emptied, since afterwards nobody knows them.
        QStringList& added = m_module->AddedFonts();
        if (!added.isEmpty())
            m_formatTools->RemoveFontNames(added);
        added.clear();
        m_formatTools->EnableAllFeatures(0);
    }
    widget->KillFocus();
    QString oldRich;
    annot->GetRichContents(&oldRich);
    const QString newRich = m_edit->GetRichText();
    // Smart fill keeps its rectangle, so the rebuild must not fit it to the text. The other
    // annotations take the size of what was typed.
    const BOOL fit = annot->IsSmartFill() ? 0 : 1;
    IPDE_PEPage* page = annot->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    // Only a difference in the rich text counts as a change. Opening and closing the editor
    // without one leaves no undo item, no new date and no modified document.
    if (oldRich != newRich) {
        // Must be read before the texts are written and the appearance is rebuilt, because the
        // rebuild may move the rectangle, and undo needs the earlier geometry.
        const PDE_FreeTextGeometry before = PDE_FreeTextGeometry::Read(annot);
        const QString oldPlain = annot->GetContents();
        const QString newPlain = m_edit->GetPlainText();
        annot->SetRichContents(newRich);
        annot->SetContentsText(newPlain);
        annot->SetModificationDate(now());
        // The live editor supplies the layout, so this has to happen before it is deleted below.
        annot->RegenerateAppearance(fit, m_edit);
        const PDE_FreeTextGeometry after = PDE_FreeTextGeometry::Read(annot);
        // Old and new rectangle are repainted together: after text was removed, the new one alone
        // would leave remains of the old drawing.
        invalidateDevice(pageView, grown(deviceOf(pageView, unite(before.rect, after.rect)), 4));
        if (!m_nudgeExit && doc)
            doc->InvalidateOtherViews(pageView ? pageView->GetDocView() : nullptr);
        if (doc)
            doc->SetModified();
        // The plain text is read back from the annotation instead of using newPlain:
        // SetContentsText turns CR LF into CR, and the undo item should hold what was really
        // stored.
        addUndo(m_app, annot,
            new CPDE_FreeTextAnnotUndo_Contents(page, annot->GetAnnotDict(), before, after, oldRich,
                newRich, oldPlain, annot->GetContents()));
        if (refresh && !m_nudgeExit)
            RefreshPopupAndProperties(annot);
    } else {
        annot->RegenerateAppearance(fit, m_edit);
        // Without a text change the live box may still have been larger than the final rectangle,
        // so both areas are repainted.
        invalidateDevice(
            pageView, grown(deviceOf(pageView, unite(m_lastBox, annot->GetRect())), 4));
    }
    // The pointer is cleared before the selection is. An OnDeselect that comes back from there
    // then finds no editor and returns, instead of ending the same edit twice.
    delete m_edit;
    m_edit = nullptr;
    restorePropertyNotify();
    if (doc) {
        doc->KillFocusAnnot();
        doc->ClearSelectedAnnots();
        doc->ClearSelection(1);
    }
    if (IPDE_Markup* markup = GetMarkupInterface(m_app))
        markup->EnableHoverHints(1);
}

void CPDE_FreeTextAnnotBaseAnnotHandler::CancelEdit()
{
    if (!m_edit)
        return;
    // View, box and annotation are copied first, since the repaint at the end needs them after the
    // editor is gone. Unlike EndEdit, this leaves the document's selection as it is.
    IPDE_PageView* pageView = m_edit->GetPageView();
    const Rect box = m_lastBox;
    CPDE_FreeTextAnnot* annot = m_edit->GetAnnot();
    m_edit->GetWidget()->KillFocus();
    delete m_edit;
    m_edit = nullptr;
    restorePropertyNotify();
    if (m_formatTools)
        m_formatTools->EnableAllFeatures(0);
    if (IPDE_Markup* markup = GetMarkupInterface(m_app))
        markup->EnableHoverHints(1);
    invalidateDevice(pageView, grown(deviceOf(pageView, unite(box, annot->GetRect())), 4));
}

// ---- Live box and inner undo ----

void CPDE_FreeTextAnnotBaseAnnotHandler::OnContentChange(const PWL_FloatRect& content)
{
    (void)content;
    if (!m_edit)
        return;
    IPDE_PageView* pageView = m_edit->GetPageView();
    // The old box is converted before m_lastBox is overwritten. Both boxes are repainted, because
    // a text that got shorter leaves its old frame outside the new one.
    const IntRect old = grown(deviceOf(pageView, m_lastBox), 4);
    Rect box;
    // The last argument places a callout's knee and end again, so the live line follows the
    // growing box. The content rectangle comes from the editor, in page space, not from the
    // parameter.
    m_edit->GetAnnot()->RectFromTextRect(&box, m_edit->GetContentPageRect(), 1);
    invalidateDevice(pageView, grown(deviceOf(pageView, box), 4));
    invalidateDevice(pageView, old);
    m_lastBox = box;
}

void CPDE_FreeTextAnnotBaseAnnotHandler::OnAddUndo(CPWL_EditCtrl* edit)
{
    if (!m_edit)
        return;
    m_edit->m_bModified = 1;
    IPDE_PEDocument* doc = m_edit->GetDocument();
    // The item holds the control, not the annotation, and undoing it steps back inside the editor.
    // It goes to the context stack, apart from the annotation's own changes on the document stack.
    if (IPDE_Undo* undo = GetUndoInterface(m_app); undo && doc)
        undo->AddItem(doc, new CPDE_FreeTextAnnotEdit_Undo(edit), kUndoContextStack);
    if (doc)
        doc->SetModified();
}

// ---- Format changes ----

void CPDE_FreeTextAnnotBaseAnnotHandler::richTextStep()
{
    // Callers must have checked m_edit. Most format setters run this before their change: an
    // annotation that has no rich text yet gets the editor's present text and a fitting rectangle,
    // so the format change starts from a stored state. With rich text in place it does nothing.
    CPDE_FreeTextAnnot* annot = m_edit->GetAnnot();
    QString rich;
    annot->GetRichContents(&rich);
    if (rich.isEmpty()) {
        annot->SetRichContents(m_edit->GetRichText());
        m_edit->FitAnnotRect();
    }
}

void CPDE_FreeTextAnnotBaseAnnotHandler::finishFormatChange()
{
    if (IPDE_PEDocument* doc = editDocument())
        doc->SetModified();
    RefreshPopupAndProperties(m_edit->GetAnnot());
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetFontName(const QByteArray& name)
{
    if (!m_edit)
        return;
    FreeTextFormat* f = m_module->GetCurrentFormat();
    // The name arrives in the system's 8-bit encoding, so a font name outside ASCII is read
    // correctly only through this conversion.
    f->fontName = QString::fromLocal8Bit(name);
    const QString face = f->fontName;
    m_edit->GetWidget()->GetEdit()->SetRichFontIndex(&face, -1);
    finishFormatChange();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetFontSize(float size)
{
    if (!m_edit)
        return;
    // Runs before the new size is set, so the text stored for the first time still has the old
    // size.
    richTextStep();
    m_module->GetCurrentFormat()->fontSize = size;
    m_edit->GetWidget()->GetEdit()->SetRichFontSize(size);
    finishFormatChange();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetTextColor(COLORREF color)
{
    if (!m_edit)
        return;
    richTextStep();
    m_module->GetCurrentFormat()->textColor = color;
    m_edit->GetWidget()->GetEdit()->SetRichTextColor(std::int32_t(color));
    finishFormatChange();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetBold(int bold)
{
    if (!m_edit)
        return;
    m_module->GetCurrentFormat()->bold = bold;
    m_edit->GetWidget()->GetEdit()->SetRichTextBold(bold != 0, 0);
    finishFormatChange();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetItalic(int italic)
{
    if (!m_edit)
        return;
    m_module->GetCurrentFormat()->italic = italic;
    m_edit->GetWidget()->GetEdit()->SetRichTextItalic(italic != 0);
    finishFormatChange();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetUnderline(int on)
{
    if (!m_edit)
        return;
    richTextStep();
    m_module->GetCurrentFormat()->underline = on;
    m_edit->GetWidget()->GetEdit()->SetRichTextUnderline(on != 0);
    finishFormatChange();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetStrikeOut(int on)
{
    if (!m_edit)
        return;
    richTextStep();
    m_module->GetCurrentFormat()->strikeOut = on;
    m_edit->GetWidget()->GetEdit()->SetRichTextCrossout(on != 0);
    finishFormatChange();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetScriptType(int type)
{
    if (!m_edit)
        return;
    richTextStep();
    m_module->GetCurrentFormat()->scriptType = type;
    m_edit->GetWidget()->GetEdit()->SetRichTextScript(type);
    finishFormatChange();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetCharSpacing(float spacing)
{
    if (!m_edit)
        return;
    richTextStep();
    m_module->GetCurrentFormat()->charSpace = spacing;
    m_edit->GetWidget()->GetEdit()->SetRichTextCharSpace(spacing);
    finishFormatChange();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetHorzScale(int percent)
{
    if (!m_edit)
        return;
    richTextStep();
    m_module->GetCurrentFormat()->horzScale = percent;
    m_edit->GetWidget()->GetEdit()->SetRichTextHorzScale(float(percent));
    // This setter also rebuilds the appearance at once, with a fit, because a new scale changes
    // the width of the text.
    m_edit->GetAnnot()->RegenerateAppearance(1, m_edit);
    finishFormatChange();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetLineLeading(float leading)
{
    if (!m_edit)
        return;
    richTextStep();
    m_module->GetCurrentFormat()->lineLeading = leading;
    m_edit->GetWidget()->GetEdit()->SetRichTextLineLeading(leading);
    finishFormatChange();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetAlignment(int alignment)
{
    if (!m_edit)
        return;
    CPDE_FreeTextAnnotEditEx* widget = m_edit->GetWidget();
    IFX_Edit* engine = widget->GetEdit();
    CPDE_FreeTextAnnot* annot = m_edit->GetAnnot();
    const bool typewriter = annot->GetKind() == FreeTextKind::Typewriter;
    // Groups the alignment and, for a typewriter, the plate, so that one undo takes both back. The
    // group must be closed on the way out, so no early return belongs between here and the end.
    engine->BeginGroupUndo(QStringLiteral("Change Text Align"));
    // Taken before the fit and the move below change the plate; the undo item needs the starting
    // value.
    const Rect oldPlate = engine->GetPlateRect();
    FreeTextFormat* f = m_module->GetCurrentFormat();
    const int oldAlignment = f->alignment;
    f->alignment = alignment;
    richTextStep();
    const int caret = widget->GetCaret();
    std::int32_t start = 0, end = 0;
    widget->GetSel(start, end);
    if (typewriter) {
        // The old alignment is put back just for the fit, so that the rectangle is measured for
        // the text as it still stands; then the new one returns. The whole text is selected, so a
        // typewriter is aligned as one, while the other kinds keep the user's selection.
        f->alignment = oldAlignment;
        m_edit->FitAnnotRect();
        f->alignment = alignment;
        widget->SelectAll();
    }
    engine->SetRichTextAlignment(alignment);
    // The plate is asked for after the alignment was set, as it may depend on it. The clip is one
    // unit larger on each side: {0, 0, 100, 20} is clipped to {-1, -1, 101, 21}.
    Rect plate = m_edit->GetPlateRect(true);
    widget->Move(plate, true, true);
    widget->SetClipRect({plate.x0 - 1, plate.y0 - 1, plate.x1 + 1, plate.y1 + 1});
    if (typewriter) {
        engine->SetPlateRect(plate, true, 0);
        annot->SetAlignment(alignment);
        // Read back from the engine, so the undo item holds the plate really in use, together with
        // both alignments.
        const Rect newPlate = engine->GetPlateRect();
        engine->AddUndoItem(new CPDE_FreeTextAnnotUndo_PlateRect(
            m_edit, m_module, oldPlate, newPlate, oldAlignment, alignment));
    }
    if (IPDE_PEDocument* doc = editDocument())
        doc->SetModified();
    widget->SetVisible(true);
    // Brings back the user's selection after the SelectAll above. An empty selection has no text
    // to mark the place, so the caret is set separately.
    widget->SetSel(start, end);
    if (start == end)
        widget->SetCaret(caret);
    m_edit->m_bModified = 1;
    RefreshPopupAndProperties(annot);
    if (IPDE_PEDocument* doc = editDocument())
        doc->InvalidateOtherViews(nullptr);
    engine->EndGroupUndo();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetWritingDirection(int direction)
{
    if (!m_edit)
        return;
    IFX_Edit* engine = m_edit->GetWidget()->GetEdit();
    // The direction change and the first storing of the rich text form one undo group, which the
    // last line closes.
    engine->BeginGroupUndo(QStringLiteral("Change Writting Direction"));
    m_module->GetCurrentFormat()->direction = direction;
    richTextStep();
    const bool typewriter = m_edit->GetAnnot()->GetKind() == FreeTextKind::Typewriter;
    m_edit->GetWidget()->SetTextDirection(direction == 1, typewriter);
    finishFormatChange();
    engine->EndGroupUndo();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetOpacity(int percent)
{
    if (!m_edit) {
        // With no editor open the toolbar means the selected annotations.
        ApplyOpacityToSelection(percent);
        return;
    }
    CPDE_FreeTextAnnot* annot = m_edit->GetAnnot();
    // An annotation without an opacity entry counts as 100, so choosing 100 for it changes nothing
    // and leaves no undo item.
    int old = 100;
    if (!annot->GetOpacity(&old))
        old = 100;
    if (old == percent)
        return;
    const PDE_FreeTextGeometry before = PDE_FreeTextGeometry::Read(annot);
    // The stored appearance is not rebuilt here; EndEdit does that when the editor closes.
    annot->SetOpacity(percent);
    RefreshPopupAndProperties(annot);
    invalidateDevice(m_edit->GetPageView(), GetDeviceRect(m_edit->GetPageView(), annot));
    annot->SetModificationDate(now());
    if (IPDE_PEDocument* doc = editDocument())
        doc->SetModified();
    const PDE_FreeTextGeometry after = PDE_FreeTextGeometry::Read(annot);
    addUndo(m_app, annot,
        new CPDE_FreeTextAnnotUndo_Opacity(
            annot->GetPage(), annot->GetAnnotDict(), before, after, old, percent));
}

void CPDE_FreeTextAnnotBaseAnnotHandler::ApplyOpacityToSelection(int percent)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (!doc)
        return;
    const std::vector<CPDE_FreeTextAnnot*> selected = selectedFreeTexts(doc);
    // One group makes a single undo restore the whole selection. It is opened only after the null
    // check on the document, so the return above can't leave it open.
    if (undo)
        undo->BeginGroup(doc, QStringLiteral("Change Opacity"), 1);
    for (CPDE_FreeTextAnnot* annot : selected) {
        IPDE_PEPage* page = annot->GetPage();
        IPDE_PageView* pageView = page ? page->GetPageView(0) : nullptr;
        int old = 100;
        if (!annot->GetOpacity(&old))
            old = 100;
        const PDE_FreeTextGeometry before = PDE_FreeTextGeometry::Read(annot);
        annot->SetOpacity(percent);
        annot->SetModificationDate(now());
        // Without a live editor the rebuild lays the text out in a temporary one and fits the box
        // to it, so the geometry is read before and after.
        annot->RegenerateAppearance(1, nullptr);
        doc->SetModified();
        const PDE_FreeTextGeometry after = PDE_FreeTextGeometry::Read(annot);
        addUndo(m_app, annot,
            new CPDE_FreeTextAnnotUndo_Opacity(
                page, annot->GetAnnotDict(), before, after, old, percent));
        RefreshPopupAndProperties(annot);
        if (pageView)
            invalidateDevice(pageView, GetDeviceRect(pageView, annot));
    }
    if (undo)
        undo->EndGroup(doc, 0);
    if (!selected.empty())
        doc->InvalidateOtherViews(nullptr);
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetBorderColor(COLORREF color)
{
    if (!m_edit) {
        ApplyBorderColorToSelection(color);
        return;
    }
    CPDE_FreeTextAnnot* annot = m_edit->GetAnnot();
    const COLORREF old = annot->GetBorderColor();
    // The format is set before the comparison: the colour becomes the current one even when this
    // annotation already has it.
    m_module->GetCurrentFormat()->borderColor = color;
    richTextStep();
    // An equal colour ends here, before the date changes or an undo item is made.
    if (old == color)
        return;
    // The rebuild below fits the box to the text, so a mere colour change can move the rectangle.
    // That is why the undo item carries the geometry as well as the colours.
    const PDE_FreeTextGeometry before = PDE_FreeTextGeometry::Read(annot);
    annot->SetModificationDate(now());
    annot->SetBorderColor(color);
    annot->RegenerateAppearance(1, m_edit);
    if (IPDE_PEDocument* doc = editDocument())
        doc->SetModified();
    RefreshPopupAndProperties(annot);
    invalidateDevice(m_edit->GetPageView(), GetDeviceRect(m_edit->GetPageView(), annot));
    const PDE_FreeTextGeometry after = PDE_FreeTextGeometry::Read(annot);
    addUndo(m_app, annot,
        new CPDE_FreeTextAnnotUndo_BorderColor(
            annot->GetPage(), annot->GetAnnotDict(), before, after, old, color));
}

void CPDE_FreeTextAnnotBaseAnnotHandler::ApplyBorderColorToSelection(COLORREF color)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return;
    for (CPDE_FreeTextAnnot* annot : selectedFreeTexts(doc)) {
        if (!isBoxOrCallout(annot))
            continue;  // typewriters have no border
        m_module->GetCurrentFormat()->borderColor = color;
        // An annotation that already has the colour is skipped without an undo item. The others
        // get one item apiece, with no group around them.
        const COLORREF old = annot->GetBorderColor();
        if (old == color)
            continue;
        const PDE_FreeTextGeometry before = PDE_FreeTextGeometry::Read(annot);
        annot->SetModificationDate(now());
        annot->SetBorderColor(color);
        annot->RegenerateAppearance(1, nullptr);
        doc->SetModified();
        RefreshPopupAndProperties(annot);
        IPDE_PageView* pageView = annot->GetPage() ? annot->GetPage()->GetPageView(0) : nullptr;
        if (pageView)
            invalidateDevice(pageView, GetDeviceRect(pageView, annot));
        const PDE_FreeTextGeometry after = PDE_FreeTextGeometry::Read(annot);
        addUndo(m_app, annot,
            new CPDE_FreeTextAnnotUndo_BorderColor(
                annot->GetPage(), annot->GetAnnotDict(), before, after, old, color));
    }
    doc->InvalidateOtherViews(nullptr);
}

void CPDE_FreeTextAnnotBaseAnnotHandler::SetFillColor(COLORREF color, int noFill)
{
    if (!m_edit) {
        ApplyFillColorToSelection(color, noFill);
        return;
    }
    CPDE_FreeTextAnnot* annot = m_edit->GetAnnot();
    COLORREF old = 0;
    const BOOL hadFill = annot->GetFillColor(&old);
    FreeTextFormat* f = m_module->GetCurrentFormat();
    f->noFill = noFill;
    f->fillColor = color;
    // Two cases change nothing: no fill before and none wanted, or the same colour again. With a
    // white fill, choosing white returns here, while choosing "no fill" goes on and removes it.
    if ((!hadFill && noFill) || (hadFill && !noFill && old == color))
        return;
    const PDE_FreeTextGeometry before = PDE_FreeTextGeometry::Read(annot);
    annot->SetModificationDate(now());
    if (noFill)
        annot->RemoveFillColor();
    else
        annot->SetInteriorColor(color, 0);
    annot->RegenerateAppearance(1, m_edit);
    if (IPDE_PEDocument* doc = editDocument())
        doc->SetModified();
    RefreshPopupAndProperties(annot);
    invalidateDevice(m_edit->GetPageView(), GetDeviceRect(m_edit->GetPageView(), annot));
    const PDE_FreeTextGeometry after = PDE_FreeTextGeometry::Read(annot);
    // Whether a fill existed is stored beside the colours, as `old` means something only when
    // hadFill is set. Undo can then remove a fill instead of painting one in black.
    addUndo(m_app, annot,
        new CPDE_FreeTextAnnotUndo_FillColor(annot->GetPage(), annot->GetAnnotDict(), before, after,
            hadFill, noFill ? 0 : 1, old, color));
}

void CPDE_FreeTextAnnotBaseAnnotHandler::ApplyFillColorToSelection(COLORREF color, int noFill)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return;
    for (CPDE_FreeTextAnnot* annot : selectedFreeTexts(doc)) {
        if (!isBoxOrCallout(annot))
            continue;
        // Unlike SetFillColor, this does not test for an unchanged colour: the chosen boxes and
        // callouts are rebuilt and get an undo item even if they already had this fill.
        COLORREF old = 0;
        const BOOL hadFill = annot->GetFillColor(&old);
        FreeTextFormat* f = m_module->GetCurrentFormat();
        f->noFill = noFill;
        f->fillColor = color;
        const PDE_FreeTextGeometry before = PDE_FreeTextGeometry::Read(annot);
        annot->SetModificationDate(now());
        if (noFill)
            annot->RemoveFillColor();
        else
            annot->SetInteriorColor(color, 0);
        annot->RegenerateAppearance(1, nullptr);
        doc->SetModified();
        RefreshPopupAndProperties(annot);
        IPDE_PageView* pageView = annot->GetPage() ? annot->GetPage()->GetPageView(0) : nullptr;
        if (pageView)
            invalidateDevice(pageView, GetDeviceRect(pageView, annot));
        const PDE_FreeTextGeometry after = PDE_FreeTextGeometry::Read(annot);
        addUndo(m_app, annot,
            new CPDE_FreeTextAnnotUndo_FillColor(annot->GetPage(), annot->GetAnnotDict(), before,
                after, hadFill, noFill ? 0 : 1, old, color));
    }
    doc->InvalidateOtherViews(nullptr);
}

void CPDE_FreeTextAnnotBaseAnnotHandler::ReturnFocusToPage()
{
    // Works only during an edit. It is meant for the moment after a toolbar control took the
    // keyboard focus, so that typing goes on in the page.
    IPDE_PageView* pageView = m_edit ? m_edit->GetPageView() : nullptr;
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    if (!page)
        return;
    IPDE_PEDocument* doc = page->GetDocument();
    // The document is activated before its window gets the focus, so that the focus is not moved
    // into a document in the background.
    if (m_app && doc)
        m_app->ActivateDocument(doc);
    if (QWidget* window = pageView->GetWindow())
        window->setFocus();
}

void CPDE_FreeTextAnnotBaseAnnotHandler::RefreshPopupAndProperties(CPDE_FreeTextAnnot* annot)
{
    // The pop-up's note is placed from the annotation's centre, so this also has to run after
    // changes that moved the box. A null annotation or one without a pop-up skips this part, but
    // the property box is refreshed either way.
    if (CPDE_MarkupAnnotPopup* popup = annot ? annot->GetPopup(0) : nullptr) {
        popup->UpdateNote(nullptr);
        Point anchor;
        annot->GetCenter(&anchor);
        popup->UpdateNoteRect(anchor.x, anchor.y, nullptr);
    }
    RefreshPropertyBox(m_app);
}

// ---- Shared helpers ----

void LoadFreeTextFormatTools(IPDE_App* app, CPDE_FreeTextAnnot* annot, IPDE_FormatTools* tools)
{
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(app);
    if (!tools || !annot || !module)
        return;
    const bool typewriter = annot->GetKind() == FreeTextKind::Typewriter;
    // Two toolbar features are switched off for a typewriter and on for text boxes and callouts.
    // Both values are written, since the toolbar keeps its state from the previous edit.
    tools->EnableFeature(4, typewriter ? 0 : 1);
    tools->EnableFeature(5, typewriter ? 0 : 1);
    FreeTextFormat* f = module->GetCurrentFormat();
    const QString name = f->fontName.isEmpty() ? QStringLiteral("Helvetica") : f->fontName;
    // SetFontName below needs an entry to choose, so a font missing from the list is added. It is
    // noted in AddedFonts, from which EndEdit takes the names to remove.
    if (tools->FindFontName(name) < 0) {
        module->AddedFonts().append(name);
        tools->AddFontNames(module->AddedFonts());
    }
    tools->SetFontName(name);
    tools->SetFontSize(f->fontSize);
    tools->SetFontNameFlag(1);
    tools->SetFontSizeFlag(1);
    tools->SetBold(f->bold, 1);
    tools->SetItalic(f->italic, 1);
    tools->SetTextColor(f->textColor);
    // Border and fill come from the annotation itself; font, size, styles and spacing come from
    // the module's current format, which must be up to date before this call.
    tools->SetBorderColor(annot->GetBorderColor(), 0);
    tools->SetCharSpacing(f->charSpace);
    tools->SetHorzScale(f->horzScale);
    tools->SetLineLeading(f->lineLeading);
    COLORREF fill = 0xFFFFFF;
    const BOOL hasFill = annot->GetFillColor(&fill);
    // Without a fill the toolbar shows white and gets the "no fill" flag; the flag, not the white,
    // says that nothing is painted.
    tools->SetFillColor(hasFill ? fill : 0xFFFFFF, hasFill ? 0 : 1);
}

void UpdateFreeTextPopup(CPDE_FreeTextAnnot* annot, IPDE_PageView* pageView)
{
    CPDE_MarkupAnnotPopup* popup = annot ? annot->GetPopup(0) : nullptr;
    if (!popup)
        return;
    popup->UpdateNote(nullptr);
    Point anchor;
    annot->GetCenter(&anchor);
    popup->UpdateNoteRect(anchor.x, anchor.y, nullptr);
    IPDE_PEDocument* doc = documentOf(annot);
    // The rope belongs to the head of a group, or to an ungrouped annotation while it has the
    // focus. Other members of a group don't get one, even when focused.
    bool qualifies = false;
    if (annot->IsGroupHead())
        qualifies = true;
    else if (!annot->IsInGroup())
        qualifies = doc && doc->GetFocusAnnot() == annot;
    // Also calls for hiding: if the note is not visible in this view, or the annotation doesn't
    // qualify, 0 is passed.
    popup->ShowNoteRope(qualifies && popup->IsNoteVisible(pageView) ? 1 : 0, pageView);
}

void DrawDeviceLine(QPainter* dc, const QPoint& from, const QPoint& to, COLORREF color, int width)
{
    if (!dc)
        return;
    // Pen and brush are put back at the end, so the caller's painter is left as it was.
    dc->save();
    QPen pen(QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)));
    pen.setWidth(width);
    dc->setPen(pen);
    dc->setBrush(Qt::NoBrush);
    dc->drawLine(from, to);
    dc->restore();
}

void DrawDeviceRect(QPainter* dc, const IntRect& rect, COLORREF color, BOOL fill, int width)
{
    if (!dc)
        return;
    const QColor c(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    dc->save();
    if (fill) {
        // The far edges are exclusive, while a QRect includes its second point; hence the minus
        // one. {10, 10, 20, 20} fills 10 by 10 pixels.
        dc->fillRect(QRect(QPoint(rect.x0, rect.y0), QPoint(rect.x1 - 1, rect.y1 - 1)), c);
    } else {
        QPen pen(c);
        pen.setWidth(width);
        dc->setPen(pen);
        dc->setBrush(Qt::NoBrush);
        dc->drawRect(QRect(QPoint(rect.x0, rect.y0), QPoint(rect.x1 - 1, rect.y1 - 1)));
    }
    dc->restore();
}

namespace {

// `fill` chooses between the colour operator for filling and the one for stroking; the path that
// follows must be painted to match.
QByteArray liveColor(COLORREF c, bool fill)
{
    return GetColorAppStream(CPWL_WidgetColor(COLORTYPE_RGB, float(c & 0xff) / 255,
                                 float((c >> 8) & 0xff) / 255, float((c >> 16) & 0xff) / 255),
        fill);
}

}  // namespace

// Draws the cloud around the text as it is now, not around the stored rectangle, so the border
// follows the typing. Only fill and border are returned; the text is not part of the content.
QByteArray LiveCloudContent(CPDE_FreeTextAnnot* annot, const Rect& live, Rect* bounds)
{
    int intensity = 0;
    annot->GetBorderEffectIntensity(&intensity);
    int count = CloudArcCount(live, intensity);
    QByteArray path;
    Rect cloud;
    BuildCloudyBorderPath(cloud, path, live, count, 0);
    int w = 1;
    if (!annot->GetBorderWidth(&w))
        w = 1;
    // Half the stroke lies outside the path, so a margin of the full width is enough to keep the
    // line from being cut off at the bounds.
    if (bounds)
        *bounds = GrowFloatRect(cloud, float(w));
    QByteArray out;
    COLORREF fill = 0;
    if (annot->GetFillColor(&fill))
        out += "q\n" + liveColor(fill, true) + path + "f\nQ\n";
    out += "q\n" + liveColor(annot->GetBorderColor(), false) + QByteArray::number(w) + " w\n" +
        path + "S\nQ\n";
    return out;
}

void DrawLiveContent(const PDE_AnnotDrawArgs& args, CPDE_FreeTextAnnot* annot,
    const QByteArray& content, const Rect& bounds)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    // Draws nothing without a device or a PDF document, so a null annotation or one that has no
    // page is accepted.
    if (args.device && pdf)
        qx::annot::DrawAnnotContent(*args.device, *pdf, content, bounds, args.matrix);
}

// Describes the text as a box around an origin on its upper edge: the box starts there, is centred
// on it or ends there, for alignment 0, 1 and 2. Turned by 90 with alignment 1, width 100 and
// height 40 give {-20, -100, 20, 0}. On false `out` is not written.
bool FreeTextSmartFillRD(int rotate, int alignment, float w, float h, Rect* out)
{
    // The added 360 brings negative angles into range, as % keeps the sign: -90 becomes 270.
    rotate = ((rotate % 360) + 360) % 360;
    if (rotate % 90 != 0 || alignment < 0 || alignment > 2)
        return false;
    // A quarter turn swaps the sides: the length along the lines of text is then the height of the
    // page rectangle.
    const bool across = rotate == 90 || rotate == 270;
    const float a = across ? h : w, b = across ? w : h;
    const float lefts[3] = {0, -a / 2, -a};
    const float rights[3] = {a, a / 2, 0};
    *out = {lefts[alignment], -b, rights[alignment], 0};
    return true;
}

// Adds eight grips to the list without clearing it, so a caller that reuses a vector must empty it
// first.
void BuildGripRects(const IntRect& r, std::vector<IntRect>* out)
{
    if (!out)
        return;
    const int xm = (r.x0 + r.x1) / 2, ym = (r.y0 + r.y1) / 2;
    // The order goes once around the rectangle from the (x0, y0) corner: even places are corners,
    // odd ones the middles of edges. Code that picks a grip by its index depends on it.
    const QPoint centres[8] = {{r.x0, r.y0}, {xm, r.y0}, {r.x1, r.y0}, {r.x1, ym}, {r.x1, r.y1},
        {xm, r.y1}, {r.x0, r.y1}, {r.x0, ym}};
    // The grips reach 3 pixels to each side of their centre: one at (50, 20) becomes {47, 17, 53,
    // 23}.
    for (const QPoint& c : centres)
        out->push_back({c.x() - 3, c.y() - 3, c.x() + 3, c.y() + 3});
}

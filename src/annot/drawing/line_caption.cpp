// The in-place editor of line captions: a page-space edit widget over the middle of the line,
// fed the line's events, the document's keys (selection "Line") and clicks anywhere on the page
// (capture "Line"); its typing steps live in a nested undo context until the edit ends.
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/line_annot.h"
#include "annot/drawing/line_handler.h"
#include "annot/drawing/line_undo.h"

#include "annot/annot_module.h"
#include "annot/edit_input.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/spell_check.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/input_method.h"
#include "host/pe_document.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "widgets/edit.h"
#include "widgets/edit_keys.h"
#include "widgets/font_map.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

using qx::pdfcore::IntRect;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// The nested undo context ends the edit once its steps are used up: the focus leaves the line.
void clearFocusAnnot(std::uintptr_t value)
{
    // The value is the document pointer that startCaptionEdit hands to PushUndoContext; the two
    // casts have to stay in step.
    if (auto* doc = reinterpret_cast<IPDE_PEDocument*>(value))
        doc->SetFocusAnnot(nullptr, 0);
}

// Points on the edges count as inside. The corners must be in order: with y0 = 50 and y1 = 20 no
// point passes, which is why callers sort their rectangles first.
bool contains(const IntRect& r, const QPoint& p)
{
    return p.x() >= r.x0 && p.x() <= r.x1 && p.y() >= r.y0 && p.y() <= r.y1;
}

}  // namespace

// Keys and clipboard commands while the document's selection belongs to the editor.
class CPDE_DrawingAnnotLineAnnotHandler::SelectionPart : public IPDE_SelectionHandler {
public:
    explicit SelectionPart(CPDE_DrawingAnnotLineAnnotHandler* owner)
        : m_owner(owner)
    {}
    QByteArray GetName() override { return QByteArrayLiteral("Line"); }
    // A deselect that also ends the edit passes 1 so that EndCaptionEdit leaves the selection
    // alone; with 0 it would clear, from inside this call, the selection that is already going.
    void OnDeselect(IPDE_PEDocument* doc, void* obj, BOOL flag) override
    {
        (void)doc;
        (void)obj;
        collapse();
        if (flag)
            m_owner->EndCaptionEdit(1);
    }
    BOOL OnChar(IPDE_PEDocument*, void*, unsigned ch, unsigned) override
    {
        return edit() ? (edit()->OnChar(ch), 1) : 0;
    }
    // Keys whose character the window keeps go in as characters, the edit's own keys under
    // its codes; every key is the editor's while it is open.
    BOOL OnKeyDown(IPDE_PEDocument*, void*, unsigned key, unsigned) override
    {
        // The part lives on while the edit comes and goes, so the methods that use the edit look
        // it up afresh and turn the call down when there is none.
        if (!edit())
            return 0;
        const bool ctrl = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
        if (ctrl &&
            (key == Qt::Key_Z || key == Qt::Key_Y || key == Qt::Key_A || key == Qt::Key_C ||
                key == Qt::Key_X || key == Qt::Key_V))
            return 0;  // the window's Edit commands
        // A result of 0 or more goes in as a character. Otherwise the key is forwarded only if the
        // widget has a different code for it; a key whose code comes back unchanged is dropped,
        // yet still reported as handled.
        const int ch = PWL_ControlCharFromQt(key, ctrl);
        if (ch >= 0)
            edit()->OnChar(unsigned(ch));
        else if (PWL_WidgetKeyFromQt(key) != key)
            edit()->OnKeyDown(PWL_WidgetKeyFromQt(key));
        return 1;
    }
    BOOL CanCopy(IPDE_PEDocument*, void*) override { return edit() && edit()->CanCopy(); }
    BOOL CanCut(IPDE_PEDocument*, void*) override { return edit() && edit()->CanCut(); }
    BOOL CanDelete(IPDE_PEDocument*, void*) override { return edit() && edit()->CanClear(); }
    BOOL CanPaste(IPDE_PEDocument*) override { return edit() && edit()->CanPaste(); }
    BOOL CanSelectAll(IPDE_PEDocument*, void*) override { return edit() && edit()->CanSelectAll(); }
    void DoCopy(IPDE_PEDocument*, void*) override
    {
        if (edit())
            edit()->CopyText();
    }
    void DoCut(IPDE_PEDocument*, void*) override
    {
        if (edit())
            edit()->CutText();
    }
    void DoPaste(IPDE_PEDocument*) override
    {
        if (edit())
            edit()->PasteText();
    }
    void DoDelete(IPDE_PEDocument*, void*) override
    {
        if (edit())
            edit()->Clear();
    }
    void DoSelectAll(IPDE_PEDocument*, void*) override
    {
        if (edit())
            edit()->SelectAll();
    }
    void DoDeselectAll(IPDE_PEDocument*, void*) override { collapse(); }

private:
    CPWL_Edit* edit() const { return m_owner->m_edit.get(); }
    void collapse()
    {
        if (!edit())
            return;
        // Drops the selection but keeps the caret at its end: a selection of 2 to 5 becomes 5 to
        // 5.
        std::int32_t start = 0, end = 0;
        edit()->GetSel(start, end);
        edit()->SetSel(end, end);
    }
    CPDE_DrawingAnnotLineAnnotHandler* m_owner;
};

// Clicks anywhere on the page while the editor holds the document's capture.
class CPDE_DrawingAnnotLineAnnotHandler::CapturePart : public IReader_CaptureHandler {
public:
    explicit CapturePart(CPDE_DrawingAnnotLineAnnotHandler* owner)
        : m_owner(owner)
    {}
    QByteArray GetName() override { return QByteArrayLiteral("Line"); }
    // A press on the editor or its line goes to the widget here: the dispatcher would take the
    // document's capture for its own drag and the release would not come back. A press elsewhere
    // ends the edit and goes on as usual.
    BOOL OnLButtonDown(IPDE_PageView* pv, void*, unsigned, const QPoint& pt) override
    {
        CPWL_Edit* edit = m_owner->m_edit.get();
        if (!edit || !m_owner->m_editedLine || !pv)
            return 0;
        if (contains(m_owner->editArea(pv), pt)) {
            const QPointF p = m_owner->toPage(pv, pt);
            edit->OnLButtonDown(Point {float(p.x()), float(p.y())});
            return 1;
        }
        // The area is read before the edit ends, because afterwards m_editedLine is null and
        // editArea returns a default rectangle; the repaint would then miss the old text.
        const IntRect area = m_owner->editArea(pv);
        m_owner->EndCaptionEdit(0);
        RepaintDeviceRect(pv, area);
        return 0;
    }
    BOOL OnLButtonUp(IPDE_PageView* pv, void*, unsigned, const QPoint& pt) override
    {
        return route(pv, pt, false);
    }
    BOOL OnLButtonDblClk(IPDE_PageView* pv, void*, unsigned, const QPoint& pt) override
    {
        return route(pv, pt, true);
    }

private:
    // Hands a release or double click to the widget in page coordinates if it falls in the line's
    // device box, and ends the edit otherwise. Both outcomes return 1, so the event stops here.
    BOOL route(IPDE_PageView* pv, const QPoint& pt, bool doubleClick)
    {
        CPDE_DrawingAnnotLine* line = m_owner->m_editedLine;
        CPWL_Edit* edit = m_owner->m_edit.get();
        if (edit && line && pv) {
            IntRect box;
            line->GetDeviceRect(pv, line->GetRect(), &box);
            // The corners are sorted because contains finds nothing in a flipped box.
            if (box.x0 > box.x1)
                std::swap(box.x0, box.x1);
            if (box.y0 > box.y1)
                std::swap(box.y0, box.y1);
            if (contains(box, pt)) {
                const QPointF p = m_owner->toPage(pv, pt);
                const Point at {float(p.x()), float(p.y())};
                if (doubleClick)
                    edit->OnLButtonDblClk(at);
                else
                    edit->OnLButtonUp(at);
                return 1;
            }
        }
        m_owner->EndCaptionEdit(0);
        return 1;
    }
    CPDE_DrawingAnnotLineAnnotHandler* m_owner;
};

CPDE_DrawingAnnotLineAnnotHandler::CPDE_DrawingAnnotLineAnnotHandler(IPDE_App* app)
    : CPDE_MarkupAnnotHandler(app)
    , m_selection(std::make_unique<SelectionPart>(this))
    , m_capture(std::make_unique<CapturePart>(this))
{}

QPointF CPDE_DrawingAnnotLineAnnotHandler::toPage(IPDE_PageView* pageView, const QPoint& point)
{
    float x = 0, y = 0;
    if (pageView)
        pageView->DevicePointToPage(point.x(), point.y(), &x, &y);
    return {x, y};
}

// Looks the view up afresh through the line's page and the document's current view, so it gives
// the view in use now, not the one the edit began in; it is null when a step is missing.
IPDE_PageView* CPDE_DrawingAnnotLineAnnotHandler::editPageView()
{
    IPDE_PEPage* page = m_editedLine ? m_editedLine->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    return view ? view->GetPageView(page->GetPageIndex()) : nullptr;
}

// Device box of the line united with that of the text, which may reach past the line's rectangle.
// It depends on m_editedLine and m_edit, so callers that end the edit must take it beforehand. The
// corners come back in order for the callers' inclusive tests.
IntRect CPDE_DrawingAnnotLineAnnotHandler::editArea(IPDE_PageView* pageView)
{
    IntRect area;
    if (!m_editedLine || !pageView)
        return area;
    m_editedLine->GetDeviceRect(pageView, m_editedLine->GetRect(), &area);
    if (m_edit) {
        IntRect content;
        m_editedLine->GetDeviceRect(pageView, m_edit->GetContentRect(), &content);
        area = UnitedDeviceRect(area, content);
    }
    if (area.x0 > area.x1)
        std::swap(area.x0, area.x1);
    if (area.y0 > area.y1)
        std::swap(area.y0, area.y1);
    return area;
}

// The widget works in page coordinates, so its window matrix is the page's display matrix, found
// through the edited line. A default matrix stands in when the page has no view.
PWL_Matrix CPDE_DrawingAnnotLineAnnotHandler::GetWindowMatrix(void* attachedData)
{
    (void)attachedData;
    PWL_Matrix display;
    IPDE_PageView* pageView = editPageView();
    if (pageView && pageView->GetDisplayMatrix(display))
        return display;
    return PWL_Matrix();
}

QString CPDE_DrawingAnnotLineAnnotHandler::LoadPopupMenuString(CPWL_Wnd* edit, std::int32_t index)
{
    (void)edit;
    return m_editedLine ? LoadPopupMenuText(m_app, index) : QString();
}

// Typing steps go to the context stack that startCaptionEdit pushed, not to the document's. They
// are built on the edit pointer, so EndCaptionEdit pops the context before destroying the edit and
// records the whole edit as one document step.
void CPDE_DrawingAnnotLineAnnotHandler::OnAddUndo(CPWL_EditCtrl* edit)
{
    IPDE_PEPage* page = m_editedLine ? m_editedLine->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (!doc || !undo || !edit)
        return;
    undo->AddItem(doc, new CPDE_DrawingAnnotEditUndoItem(edit, QStringLiteral("Edit Line")),
        kUndoContextStack);
    doc->SetModified();
}

BOOL CPDE_DrawingAnnotLineAnnotHandler::OnLButtonDblClk(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(annot);
    // While an edit is open, a double click on its line belongs to the widget, and one on another
    // annotation goes to the base class without opening a second edit.
    if (m_edit) {
        if (line && line == m_editedLine && pageView) {
            const QPointF p = toPage(pageView, point);
            m_edit->OnLButtonDblClk(Point {float(p.x()), float(p.y())});
            return 1;
        }
        return CPDE_MarkupAnnotHandler::OnLButtonDblClk(pageView, annot, nFlags, point);
    }
    BOOL caption = 0;
    if (!line || !pageView || !line->GetCaption(&caption) || line->IsLocked())
        return CPDE_MarkupAnnotHandler::OnLButtonDblClk(pageView, annot, nFlags, point);
    return startCaptionEdit(pageView, line) ? 1 : 0;
}

// Opens the edit over the line's centre. m_editedLine is set before Create, because the widget's
// provider is this object and its matrix is found through that line.
bool CPDE_DrawingAnnotLineAnnotHandler::startCaptionEdit(
    IPDE_PageView* pageView, CPDE_DrawingAnnotLine* line)
{
    IPDE_PEPage* page = line->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc)
        return false;
    // From here until EndCaptionEdit, CanApplyFormatTool refuses every tool.
    m_editing = 1;
    const Rect r = line->GetRect();
    const Point centre {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
    COLORREF color = 0;
    line->GetColor(&color);
    // The page window offers keys only to a selection with an object: the edited line.
    doc->SetSelection("Line", line);

    m_edit = std::make_unique<CPWL_Edit>();
    m_editedLine = line;
    m_inputMethod = pageView->GetInputMethod();
    doc->SetCapture("Line", line);
    // The input handler is given the raw edit pointer, so EndCaptionEdit detaches and drops it
    // before the edit is destroyed.
    m_inputHandler = std::make_unique<CPDE_AnnotEditInputMethod>(m_edit.get());
    if (m_inputMethod) {
        m_inputMethod->SetHandler(m_inputHandler.get());
        m_inputMethod->Activate();
    }
    m_edit->SetEditNotify(this);
    // The context is pushed before the text is set, so that steps the widget reports already have
    // a stack of their own.
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->PushUndoContext(doc, &clearFocusAnnot, reinterpret_cast<std::uintptr_t>(doc));
    if (!m_spellCheck)
        m_spellCheck = std::make_unique<CPDE_AnnotSpellCheck>(m_app, QStringLiteral("ANNOT"));

    m_fontMap = m_app ? m_app->GetFontMap(doc->GetPDFDocument()) : nullptr;
    int fontIndex = m_fontMap ? m_fontMap->GetFontIndex("Helvetica", 1, 0, 1, 0, 0) : 0;
    if (fontIndex < 0)
        fontIndex = 0;
    // Turns one byte of the line's colour into a text channel from 0 to 1: a byte of 0 gives 1 -
    // 165 / 255, about 0.35, and 255 gives 1 - 90 / 255, about 0.65. The result cannot equal the
    // byte's own share of 255, so the text differs from the line in each channel.
    auto channel = [&](int shift) { return 1.0f - float(((color >> shift) & 0xFF) ^ 0xA5) / 255; };
    PWL_CREATEPARAM cp;
    // The window is a single point, both corners at the centre: a line rectangle from (100, 50) to
    // (300, 150) puts it at (200, 100). PES_TEXTOVERFLOW lets the text run beyond it.
    cp.rcRectWnd = Rect {centre.x, centre.y, centre.x, centre.y};
    SetCaptionEditSystemHandler(cp, m_app);
    cp.pFontMap = m_fontMap;
    cp.nFontIndex = fontIndex;
    cp.pProvider = this;
    cp.dwFlags = PWL_STYLE_VISIBLE | PES_MULTILINE | PES_UNDO | PES_SPELLCHECK | PES_TEXTOVERFLOW;
    cp.hAttachedWnd = pageView->GetWindow();
    cp.pSpellCheck = m_spellCheck.get();
    cp.dwBorderWidth = 0;
    cp.nTransparency = 255;
    cp.fFontSize = 14;
    m_edit->Create(cp);
    m_edit->SetTextColor(CPWL_WidgetColor(COLORTYPE_RGB, channel(0), channel(8), channel(16)));
    m_edit->SetAlignFormatH(1, false);
    m_edit->SetAlignFormatV(1, false);

    // Kept for EndCaptionEdit, which compares the final text with it and stores it as the undo
    // text.
    m_textAtStart = line->GetContentsText();
    m_edit->SetText(m_textAtStart);
    m_edit->SetCaret(m_edit->GetTotalWords());
    m_edit->SetFocus();

    // The line's own caption is hidden and its appearance rebuilt, or it would show beneath the
    // text being typed.
    line->SetCaptionHidden(1);
    line->UpdateAppearance();
    RepaintDeviceRect(pageView, editArea(pageView));

    doc->ClearSelectedAnnots();
    doc->SetFocusAnnot(line, 0);
    doc->SetActiveAnnot(line);
    return true;
}

BOOL CPDE_DrawingAnnotLineAnnotHandler::OnSetFocus(CPDE_Annot* annot)
{
    // While an edit is open, the keys stay with the edited line even when the focus call names
    // another annotation.
    if (m_edit)
        if (IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr)
            doc->SetSelection("Line", m_editedLine);
    return CPDE_MarkupAnnotHandler::OnSetFocus(annot);
}

BOOL CPDE_DrawingAnnotLineAnnotHandler::OnKillFocus(CPDE_Annot* annot)
{
    if (annot && annot == m_editedLine) {
        IPDE_PageView* pageView = editPageView();
        const IntRect area = editArea(pageView);
        EndCaptionEdit(0);
        RepaintDeviceRect(pageView, area);
        return 1;
    }
    return CPDE_MarkupAnnotHandler::OnKillFocus(annot);
}

// Writes the text back to the line, records one undo step and takes the editor down. m_ending
// stops a second run when clearing the selection leads back here; by the time the focus is cleared
// at the end, m_edit and m_editedLine are null and stop it instead.
void CPDE_DrawingAnnotLineAnnotHandler::EndCaptionEdit(BOOL keepSelection)
{
    if (!m_edit || !m_editedLine || m_ending)
        return;
    m_ending = true;
    CPDE_DrawingAnnotLine* line = m_editedLine;
    IPDE_PEPage* page = line->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    IPDE_PageView* pageView = editPageView();
    CPDE_DateTime oldDate;
    if (!line->GetModificationDate(oldDate))
        oldDate.SetCurrentTime();
    CPDE_DateTime now;
    now.SetCurrentTime();

    const QString text = m_edit->GetText();
    line->SetContentsText(text);
    line->SetModificationDate(now);
    line->SetCaptionHidden(0);
    line->UpdateAppearance();
    // Measured while the edit still exists, so it covers the typed text too; 24 pixels are added
    // on each side.
    IntRect area = editArea(pageView);
    area = {area.x0 - 24, area.y0 - 24, area.x1 + 24, area.y1 + 24};
    if (page && pageView) {
        Rect pageArea;
        pageView->DeviceRectToPage(area.x0, area.y0, area.x1, area.y1, pageArea);
        page->InvalidateRectsInOtherViews(nullptr, {pageArea});
    }
    IPDE_Undo* undo = GetUndoInterface(m_app);
    // An unchanged text leaves no undo step, and nothing is recorded while undo or redo is itself
    // running.
    if (doc && undo && text != m_textAtStart && !undo->IsUndoRedoRunning(doc)) {
        undo->BeginGroup(doc, QStringLiteral("Edit Line"), 1);
        auto* item =
            new CPDE_DrawingAnnotUndoShowTextInLine(page, line->GetAnnotDict(), m_textAtStart);
        item->SetDates(oldDate, now);
        undo->AddItem(doc, item, kUndoDocumentStack);
        undo->EndGroup(doc, kUndoDocumentStack);
    }
    if (CPDE_MarkupAnnotPopup* popup = line->GetPopup(1))
        popup->SetNoteContents(text, nullptr);
    if (IPDE_Markup* markup = GetMarkupInterface(m_app))
        markup->RefreshPropertyBox();
    if (!keepSelection && doc)
        doc->ClearSelection(1);
    if (m_inputMethod)
        m_inputMethod->ClearHandler();
    m_inputMethod = nullptr;
    m_inputHandler.reset();
    // The typing steps were built on the edit, so their context goes before the edit does.
    if (doc && undo)
        undo->PopUndoContext(doc);

    // Moving the edit out first leaves m_edit null, so callbacks during KillFocus and Destroy find
    // no edit; with the notify cleared they add no undo steps either.
    std::unique_ptr<CPWL_Edit> edit = std::move(m_edit);
    edit->SetEditNotify(nullptr);
    edit->KillFocus();
    edit->Destroy();
    edit.reset();
    m_fontMap = nullptr;
    m_editedLine = nullptr;
    m_editing = 0;
    m_ending = false;
    if (doc) {
        doc->SetFocusAnnot(nullptr, 0);
        doc->SetActiveAnnot(nullptr);
        doc->ReleaseCapture();
    }
    RepaintDeviceRect(pageView, area);
}

/*
 * Edits page text in place: a press finds the paragraphs under the pointer, opens them as a chain
 * of text edits, and mouse moves, keys and characters then go to that chain until the edit is
 * finished. A picture, or text whose matrix is turned or skewed, is handed to the image tool
 * through m_imageDelegate, which then receives the input instead. m_paragraphs and the chain's
 * edits match by index, and m_currentBox points into m_paragraphs, so these have to be filled and
 * cleared together. Typing records undo groups in both the chain and the document, and
 * FinishContentEdit takes the document's ones back before it destroys the edit. Input handlers and
 * Draw first check that the edited document is still open.
 */
#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_settings.h"

#include "contentedit/ce_image_tool.h"

#include "contentedit/ce_format_notify.h"
#include "contentedit/ce_module.h"
#include "contentedit/ce_para_rich_edit.h"
#include "contentedit/ce_utils.h"
#include "document/core_annot.h"
#include "editing/format_tools.h"
#include "editing/undo.h"
#include "editing/undo_impl.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/page_objects.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "ui/ui_manager.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "viewer/platform_handler.h"
#include "viewer/text_page.h"
#include "widgets/font_map.h"
#include "widgets/spell_check.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <cmath>

using qx::pdfcore::IntRect;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// A bit mask, not a level: KeepOnDocumentSwitch ANDs it with the result of CheckPermission, so 12
// (binary 1100) grants the permission and 4 (binary 0100) does not.
constexpr std::uint32_t kPermissionModify = 8;
constexpr int kCursorArrow = 0;
constexpr int kCursorBeam = 3;

// The edit key codes the tool acts on, as PWL_WidgetKeyFromQt gives them.
constexpr unsigned kVkEnd = 35;
constexpr unsigned kVkHome = 36;
// The four arrow codes run from 37 to 40 without a gap. OnKeyDown relies on this when it tests the
// range from kVkLeft to kVkDown to recognise an arrow.
constexpr unsigned kVkLeft = 37;
constexpr unsigned kVkUp = 38;
constexpr unsigned kVkRight = 39;
constexpr unsigned kVkDown = 40;
constexpr unsigned kVkDelete = 46;

// The modifiers come from Qt's application state, not from the flags passed to the handlers, which
// the text paths here leave unread.
bool shiftHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}

bool ctrlHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
}

bool altHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::AltModifier;
}

// QRect's four-number constructor takes a width and a height. Passing x1 and y1 instead would give
// too large a rectangle anywhere away from the origin.
QRect toQRect(const IntRect& r)
{
    return QRect(r.x0, r.y0, r.width(), r.height());
}

// Orders the edges so that x0 <= x1 and y0 <= y1, which width and contains tests need: {50, 700,
// 10, 680} becomes {10, 680, 50, 700}.
Rect normalized(Rect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

// QWidget::update queues the paint rather than painting at once, so several calls for one event
// are merged by Qt. A null view or a view without a window is ignored.
void repaint(IPDE_PageView* view, const QRect& rect)
{
    if (QWidget* window = view ? view->GetWindow() : nullptr)
        window->update(rect);
}

void repaintPage(IPDE_PageView* view)
{
    if (!view)
        return;
    IntRect r;
    view->GetPageRect(r);
    repaint(view, toQRect(r));
}

}  // namespace

CPDE_CE_EditToolHandler::CPDE_CE_EditToolHandler(IPDE_App* app)
    : CPDE_CE_ToolBase(app, "EditTextAndImages", "Edit Touchup")
{}

CPDE_CE_EditToolHandler::CPDE_CE_EditToolHandler(
    IPDE_App* app, QByteArray toolName, QByteArray selectionName)
    : CPDE_CE_ToolBase(app, std::move(toolName), std::move(selectionName))
{}

CPDE_CE_EditToolHandler::~CPDE_CE_EditToolHandler() = default;

void CPDE_CE_EditToolHandler::OnRegister(IPDE_App* app)
{
    CPDE_CE_ToolBase::OnRegister(app);
}

// Looked up on first use and then kept. A failed lookup, or a module of another type under that
// name, leaves null and is tried again at the next call, so callers test the result.
CPDE_CE_Module* CPDE_CE_EditToolHandler::Module()
{
    if (!m_module && m_app)
        m_module = dynamic_cast<CPDE_CE_Module*>(m_app->GetModuleByName("EditContent"));
    return m_module;
}

// Falls back to the tool itself when no handler is registered under the selection name, so the
// result is never null.
IPDE_SelectionHandler* CPDE_CE_EditToolHandler::GetSelectionHandler()
{
    IPDE_SelectionHandler* handler =
        m_app ? m_app->GetSelectionHandlerByName(SelectionName()) : nullptr;
    return handler ? handler : this;
}

// Refuses when there is no active document, when its XFA type is 1, or when the document's
// permissions lack the modify bit.
BOOL CPDE_CE_EditToolHandler::KeepOnDocumentSwitch()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc || doc->GetXFAType() == 1)
        return 0;
    return (doc->CheckPermission(kPermissionModify) & kPermissionModify) ? 1 : 0;
}

// ---- shared steps

void CPDE_CE_EditToolHandler::BeginEditGroups(bool documentGroup)
{
    // Opens undo groups on two levels, the document's first and the chain's inside it. Each call
    // needs a matching EndEditGroups with the same flag, with the text changes in between. Without
    // a page view or an open edit nothing is opened.
    if (!m_pageView || !m_richEdit)
        return;
    if (documentGroup) {
        IPDE_DocView* view = m_pageView->GetDocView();
        IPDE_PEDocument* doc = view ? view->GetDocument() : nullptr;
        // The group is also remembered in m_undoGroups, because JoinTypingGroup merges the last
        // two entries and FinishContentEdit removes the remaining ones from the document's undo
        // stack.
        if (IPDE_Undo* undo = doc ? GetUndoInterface(m_app) : nullptr) {
            if (CPDE_GroupUndoItem* group = undo->BeginGroup(doc, m_editGroupName, 1))
                m_undoGroups.push_back(group);
        }
    }
    if (IFX_EditCombiation* chain = m_richEdit->GetCombination()) {
        chain->BeginGroupUndo(QString());
        // Focusing the edit again sets its caret, which drops the selections: they are kept.
        std::vector<std::pair<int, int>> selections;
        m_richEdit->CollectSelections(selections);
        chain->SetFocusEdit(chain->GetFocusIndex(),
            chain->GetEdit(unsigned(chain->GetFocusIndex()))
                ? chain->GetEdit(unsigned(chain->GetFocusIndex()))->GetCaret()
                : 0);
        m_richEdit->RestoreSelections(selections);
    }
}

// Closes in the reverse order of BeginEditGroups: the chain's group first, then the document's, so
// that the inner group ends while the outer one is still open.
void CPDE_CE_EditToolHandler::EndEditGroups(bool documentGroup)
{
    if (!m_pageView)
        return;
    if (!m_richEdit || !m_richEdit->GetCombination())
        return;
    m_richEdit->GetCombination()->EndGroupUndo();
    if (!documentGroup)
        return;
    IPDE_DocView* view = m_pageView->GetDocView();
    IPDE_PEDocument* doc = view ? view->GetDocument() : nullptr;
    IPDE_Undo* undo = doc ? GetUndoInterface(m_app) : nullptr;
    if (!undo)
        return;
    // An empty group is freed by the service: it is no longer ours to remove.
    if (!m_undoGroups.empty()) {
        // The count has to be read before EndGroup. An empty group no longer exists after that
        // call, and a pointer left in m_undoGroups would dangle.
        auto* group = static_cast<CPDE_GroupUndoItem*>(m_undoGroups.back());
        if (group->CountItems() == 0)
            m_undoGroups.pop_back();
    }
    undo->EndGroup(doc, 0);
}

// Gives the index of the focused edit and the caret in it, or {-1, -1} when no edit has the focus.
// JoinTypingGroup refuses a negative index, so two "no caret" values never count as the same
// place.
std::pair<int, int> CPDE_CE_EditToolHandler::TypingCaret() const
{
    IFX_EditCombiation* chain = m_richEdit ? m_richEdit->GetCombination() : nullptr;
    IFX_Edit* edit = chain ? chain->GetEdit(unsigned(chain->GetFocusIndex())) : nullptr;
    return edit ? std::pair<int, int> {chain->GetFocusIndex(), edit->GetCaret()}
                : std::pair<int, int> {-1, -1};
}

// Merges the letters of a word into one undo step. Typing "cat" in the first edit: "c" leaves its
// group G1 as the typing group with the caret at {0, 1}. "a" arrives with its own group G2
// directly above G1 and the caret still at {0, 1}, so G2's items move into G1 and G2 is dropped;
// "t" does the same. A click elsewhere changes the caret, and the next letter starts a new group.
void CPDE_CE_EditToolHandler::JoinTypingGroup(
    bool letter, const std::pair<int, int>& caretBefore, IPDE_PEDocument* doc, IPDE_Undo* undo)
{
    IPDE_UndoItem* last = m_undoGroups.empty() ? nullptr : m_undoGroups.back();
    const bool continues = letter && last && m_typingGroup && undo && doc &&
        m_undoGroups.size() >= 2 && m_undoGroups[m_undoGroups.size() - 2] == m_typingGroup &&
        caretBefore == m_typingCaret && caretBefore.first >= 0;
    if (continues) {
        // The letter's steps join the word's group; its own group leaves the undo stack.
        auto* group = static_cast<CPDE_GroupUndoItem*>(last);
        auto* word = static_cast<CPDE_GroupUndoItem*>(m_typingGroup);
        // The items move before the group is taken off the undo stack, so the word's group holds
        // them, in typing order, when the emptied one goes.
        for (IPDE_UndoItem* item : group->TakeItems())
            word->AddItem(item);
        m_undoGroups.pop_back();
        undo->RemoveItem(doc, group);
    } else {
        // A letter that continues nothing starts a new word with its own group. Anything else
        // clears the typing group: in "cat dog" the space stands alone and "d" starts the second
        // word.
        m_typingGroup = letter ? last : nullptr;
    }
    // The caret is read after the insertion, since it is compared with the caret found before the
    // next character.
    m_typingCaret = m_typingGroup ? TypingCaret() : std::pair<int, int> {-1, -1};
}

void CPDE_CE_EditToolHandler::SetCurrentParagraph(int index)
{
    // An index outside m_paragraphs is ignored and the current paragraph stays as it was.
    if (index < 0 || size_t(index) >= m_paragraphs.size())
        return;
    CPDE_CE_ParaHit& hit = m_paragraphs[size_t(index)];
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    m_pageView = view && hit.page ? view->GetPageView(hit.page->GetPageIndex()) : nullptr;
    m_pdfPage = hit.page ? hit.page->GetPDFPage() : nullptr;
    // Points into an element of m_paragraphs. It dangles once that vector is cleared or
    // reassigned, so ResetCurrentParagraph belongs before such a change.
    m_currentBox = &hit.currentRect;
    m_currentParagraphId = hit.paragraph.id;
}

// Makes the paragraph under the point current. If a single paragraph is open on this page, it is
// taken even when the point lies outside its box. When nothing matches, the earlier choice stays,
// which is why OnLButtonDown nulls m_pageView first to detect a miss.
void CPDE_CE_EditToolHandler::SelectParagraphAtPoint(IPDE_PageView* pageView, Point point)
{
    if (!pageView)
        return;
    IPDE_PEPage* page = pageView->GetPage();
    for (CPDE_CE_ParaHit& hit : m_paragraphs) {
        if (hit.page != page)
            continue;
        if (m_paragraphs.size() <= 1 || normalized(hit.currentRect).contains(point)) {
            m_pageView = pageView;
            m_currentBox = &hit.currentRect;
            m_currentParagraphId = hit.paragraph.id;
            return;
        }
    }
}

// This drops the page view as well as the paragraph. Callers that go on working with a view have
// to set m_pageView again afterwards.
void CPDE_CE_EditToolHandler::ResetCurrentParagraph()
{
    m_currentBox = nullptr;
    m_currentParagraphId = -1;
    m_pageView = nullptr;
}

void CPDE_CE_EditToolHandler::SyncParagraphFrames(bool reanchor)
{
    // Copies each edit's content box into its paragraph and keeps the box from before in
    // startRect. RefreshPageView reads startRect to repaint the area the text has left, so this
    // has to run before it.
    if (!m_richEdit || !m_richEdit->GetCombination() || m_paragraphs.empty())
        return;
    IFX_EditCombiation* chain = m_richEdit->GetCombination();
    for (size_t i = 0; i < m_paragraphs.size() && int(i) < chain->CountEdits(); ++i) {
        CPDE_CE_ParaHit& hit = m_paragraphs[i];
        IFX_Edit* edit = chain->GetEdit(unsigned(i));
        hit.startRect = hit.currentRect;
        Rect box = edit->GetContentRect();
        // While m_boxHandle is 9 the box does not become narrower than it was: content 80 wide in
        // a box 120 wide keeps x1 at x0 + 120.
        if (m_boxHandle == 9 && box.width() < hit.startRect.width())
            box.x1 = box.x0 + hit.startRect.width();
        // The lower edge is held at the bottom of the page's coordinates, however far the text
        // runs below it.
        if (box.y0 < 0)
            box.y0 = 0;
        hit.currentRect = box;
        // The text keeps the edge it is aligned to: its left, centre or right.
        float dx = hit.startRect.x0 - box.x0;
        if (IFX_Edit_Iterator* it = edit->GetIterator()) {
            const CFVT_WordPlace saved = it->GetAt();
            // The place (0, 0, -1) lies before the first character of the first section, so that
            // section's alignment decides for the whole paragraph. The iterator belongs to the
            // edit, so its position is put back afterwards.
            it->SetAt(CFVT_WordPlace(0, 0, -1));
            CFVT_SectionData section;
            // Moves the new box so that its centre falls on the old one. Old edges 100 and 200
            // with new edges 90 and 230 give dx = (300 - 320) / 2 = -10, so the text spans 80 to
            // 220 and stays centred on 150.
            if (it->GetSection(section) && section.SecProps.nAlignment == 1)
                dx = (hit.startRect.x0 + hit.startRect.x1 - box.x0 - box.x1) / 2;
            else if (section.SecProps.nAlignment == 2)
                dx = hit.startRect.x1 - box.x1;
            it->SetAt(saved);
        }
        // The top edge y1 is held too, so added lines extend the text downwards. The tolerance
        // keeps the plate untouched when rounding is the sole difference.
        if (reanchor && (std::abs(dx) >= 1e-6f || std::abs(hit.startRect.y1 - box.y1) >= 1e-6f)) {
            const float dy = hit.startRect.y1 - box.y1;
            Rect plate = edit->GetPlateRect();
            plate = {plate.x0 + dx, plate.y0 + dy, plate.x1 + dx, plate.y1 + dy};
            edit->SetPlateRect(plate, true, 0);
            m_richEdit->SetParagraphPlate(hit.paragraph.id, plate);
            // Moving the plate moves the content with it, so the box is read again; the one taken
            // above is out of date by dx and dy.
            hit.currentRect = edit->GetContentRect();
        }
        m_richEdit->SetParagraphRect(hit.paragraph.id, hit.currentRect);
    }
    // Runs after the loop, when the new paragraph rectangles have been stored.
    m_richEdit->PushBlocksWhileEditing();
}

void CPDE_CE_EditToolHandler::RefreshPageView(IPDE_PageView* pageView, bool includePrevious)
{
    // Repaints the open paragraphs lying on this view's page. With includePrevious the old and new
    // boxes are joined: a paragraph that shrank from 100..200 to 100..150 still gets 150..200
    // repainted, so no old text remains there.
    if (!pageView)
        return;
    IPDE_PEPage* page = pageView->GetPage();
    auto grown = [](Rect r) {
        r = normalized(r);
        // A box without width or height, such as that of an emptied paragraph, would give nothing
        // to repaint. Three units on each side keep its caret's surroundings in the update.
        if (r.width() <= 0 || r.height() <= 0)
            r = {r.x0 - 3, r.y0 - 3, r.x1 + 3, r.y1 + 3};
        return r;
    };
    for (const CPDE_CE_ParaHit& hit : m_paragraphs) {
        if (hit.page != page)
            continue;
        Rect r = grown(hit.currentRect);
        if (includePrevious) {
            const Rect p = grown(hit.startRect);
            r = {std::min(r.x0, p.x0), std::min(r.y0, p.y0), std::max(r.x1, p.x1),
                std::max(r.y1, p.y1)};
        }
        IntRect d;
        if (!pageView->PageRectToDevice(r, &d))
            continue;
        QRect q = toQRect(d);
        if (q.isEmpty())
            q.adjust(-3, -3, 3, 3);
        // The margin of 10 device pixels also refreshes what is drawn just outside the box.
        repaint(pageView, q.adjusted(-10, -10, 10, 10));
    }
}

void CPDE_CE_EditToolHandler::MarkDocumentModified()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (doc && !doc->IsModified())
        doc->SetModified();
}

IFX_Edit* CPDE_CE_EditToolHandler::TextOpenAt(IPDE_PageView* pageView, const QPoint& point) const
{
    // Gives null when no edit or no current page view exists. The release, double-click and
    // right-click handlers ask this before PickObjectAtPoint, so open text takes precedence over
    // an object drawn under it.
    return m_richEdit && m_pageView && pageView ? m_richEdit->EditAtDevicePoint(pageView, point)
                                                : nullptr;
}

void CPDE_CE_EditToolHandler::LetGoOfPictures()
{
    // While m_imageDelegate is set, OnKeyDown and HandleChar send their input to the image tool.
    // It has to be cleared when text takes over, or typing would not reach the text.
    m_imageDelegate = nullptr;
    if (CPDE_CE_Module* module = Module(); module && module->m_imageTool)
        module->m_imageTool->DropSelection();
}

bool CPDE_CE_EditToolHandler::PickObjectAtPoint(
    IPDE_PageView* pageView, unsigned flags, const QPoint& point, bool force)
{
    (void)flags;
    // An existing delegate is kept without looking at the point, so a gesture begun on a picture
    // stays with the image tool. Passing force makes the object under the point be looked up
    // again.
    if (m_imageDelegate && !force)
        return true;
    CPDE_CE_Module* module = Module();
    IntRect pageRect;
    if (pageView)
        pageView->GetPageRect(pageRect);
    if (module && module->m_imageTool && pageView && toQRect(pageRect).contains(point)) {
        Point p;
        pageView->DevicePointToPage(point.x(), point.y(), &p.x, &p.y);
        const qx::pdfcore::PageObject* object =
            CPDE_CE_ImageEditToolHandler::FindPageObjectAt(pageView, p, -1);
        // Anything but text goes to the image tool, including paths and shadings as well as
        // images.
        bool delegate = object && object->type() != qx::pdfcore::PageObjectType::Text;
        if (object && !delegate) {
            const auto* text = static_cast<const qx::pdfcore::TextObject*>(object);
            // Text goes to the image tool as well when its combined matrix has a b or c part. A
            // plain scale (12 0 0 12) stays with the text editor, while a quarter turn (0 12 -12
            // 0) is delegated.
            const qx::pdfcore::Matrix m = qx::pdfcore::Matrix::concat(text->textMatrix, text->ctm);
            delegate = m.b != 0 || m.c != 0;
        }
        if (delegate) {
            m_imageDelegate = module->m_imageTool;
            m_imageDelegate->SetImageOnly(0);
            return true;
        }
    }
    // With a delegate still set, this point is reached when force was given and nothing here suits
    // the image tool. The old delegate is then reset before it is dropped.
    if (m_imageDelegate) {
        m_imageDelegate->ResetToolState();
        if (QWidget* window = pageView ? pageView->GetWindow() : nullptr)
            window->update();
    }
    m_imageDelegate = nullptr;
    return false;
}

// Asks the page's extracted text rather than the paragraph store, so it can find characters that
// belong to no editable paragraph. A negative index means no character at the point. Once a
// character is found the result is true, even if there is no UI manager to show the message.
bool CPDE_CE_EditToolHandler::TellTextNotEditableAt(IPDE_PageView* pageView, Point point)
{
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    IReader_TextPage* text = doc ? doc->GetTextPage(page->GetPageIndex()) : nullptr;
    if (!text || text->GetIndexAtPos(point.x, point.y, 0, 0) < 0)
        return false;
    if (IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr)
        ui->MessageBox(QStringLiteral("This text cannot be edited: it is drawn by a form or "
                                      "pattern whose content cannot be written back."),
            16, QString(), nullptr, 0, nullptr);
    return true;
}

// ---- content edit

bool CPDE_CE_EditToolHandler::BeginContentEdit(const std::vector<CPDE_CE_ParaHit>& paragraphs,
    IPDE_PageView* pageView, Point point, bool extend)
{
    // Drops an earlier edit without FinishEdit, so its changes are not written by this call.
    // OnLButtonDown calls FinishContentEdit first when an edit is open.
    m_richEdit.reset();
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::BeginContentEdit "));
    m_paragraphs = paragraphs;
    IPDE_PEDocument* doc = nullptr;
    // The document is looked up from the stored PDF document first, with the page view's own
    // document as the fallback.
    if (m_app && m_pdfDocument)
        doc = m_app->GetDocumentByPDFDoc(m_pdfDocument);
    if (!doc && pageView && pageView->GetPage())
        doc = pageView->GetPage()->GetDocument();
    m_fontMap = m_app && doc ? m_app->GetFontMap(doc->GetPDFDocument()) : nullptr;
    if (!m_platformHandler)
        m_platformHandler = GetSystemHandler(m_app);
    if (!m_systemFonts) {
        if (IPDE_Toolbar* toolbar = GetToolbarInterface(m_app))
            m_systemFonts = toolbar->GetSysFont();
    }
    std::vector<CPDE_CE_ParaEditSetup> setups;
    qx::contentedit::BuildParaEditSetups(
        m_app, doc, m_platformHandler, m_systemFonts, 0, m_paragraphs, setups);
    m_richEdit = std::make_unique<CPDE_CE_ParaRichEdit>(m_app, m_fontMap);
    // The document and window are remembered apart from m_pageView, which changes with the current
    // paragraph, so that EditDocumentAlive can still judge the edit later.
    m_editDocument = doc;
    m_editWindow = pageView ? pageView->GetWindow() : nullptr;
    // Without setups BeginEdit is not tried. Both that case and a failed BeginEdit take the branch
    // that cleans up and returns false.
    if (!setups.empty() && m_richEdit->BeginEdit(setups, pageView, point, extend)) {
        const QByteArray handler = SelectionName();
        if (doc && doc->GetSelectionHandlerName() != handler)
            doc->SetSelection(handler, nullptr);
        if (!m_formatTools)
            m_formatTools = GetFormatTools(m_app);
        // The document's fonts join the format tools' list for the length of the edit;
        // FinishContentEdit takes the same names out again.
        if (m_formatTools && !m_richEdit->m_documentFontNames.isEmpty())
            m_formatTools->AddFontNames(m_richEdit->m_documentFontNames);
        // Content boxes at the opening, one for each edit in chain order. FinishContentEdit
        // compares against them to decide whether the box really changed.
        m_startBoxes.clear();
        if (IFX_EditCombiation* chain = m_richEdit->GetCombination()) {
            for (int i = 0; i < chain->CountEdits(); ++i)
                m_startBoxes.push_back(chain->GetEdit(unsigned(i))->GetContentRect());
        }
        // Passing false reads the boxes without moving any plate, so opening a paragraph does not
        // shift its text.
        SyncParagraphFrames(false);
        RefreshPageView(pageView, false);
        m_bStartEditing = 1;
    } else {
        // Also used to clean up after a failure: it copes with a rich edit that never got going
        // and empties the paragraph list filled above.
        FinishContentEdit(0);
        ResetCurrentParagraph();
        m_bStartEditing = 0;
    }
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::BeginContentEdit [Exit]"));
    return m_bStartEditing != 0;
}

// A closed document takes its pages and views with it, so handlers ask this before they reach
// through those pointers. It is also false for an edit begun without a page view, since
// m_editWindow is then null.
bool CPDE_CE_EditToolHandler::EditDocumentAlive() const
{
    return m_app && m_editDocument && m_editWindow && m_app->IsDocumentOpen(m_editDocument);
}

// Ends the edit by one of two routes. If the document is gone, the edit is abandoned and nothing
// reaches through its pages. Otherwise undo entries are removed, FinishEdit runs with the flag,
// and the view is repainted. It may be called with nothing open and returns 1 either way.
int CPDE_CE_EditToolHandler::FinishContentEdit(int flag)
{
    if (m_richEdit && !EditDocumentAlive()) {
        // Its document was closed: its pages and views are gone with it.
        m_richEdit->Abandon();
        m_richEdit.reset();
        // These lists are just emptied here. The undo service is not called, as the document the
        // entries were recorded for no longer exists.
        m_undoItems.clear();
        m_undoGroups.clear();
        m_typingGroup = nullptr;
        m_currentBox = nullptr;
        m_currentParagraphId = -1;
        m_pageView = nullptr;
        m_pdfDocument = nullptr;
        m_paragraphs.clear();
        m_startBoxes.clear();
        m_bStartEditing = 0;
        m_editDocument = nullptr;
        return 1;
    }
    // The document comes from m_pageView, so this has to happen before ResetCurrentParagraph. With
    // a null page view no undo entries are removed.
    IPDE_PEDocument* doc =
        m_pageView && m_pageView->GetPage() ? m_pageView->GetPage()->GetDocument() : nullptr;
    if (IPDE_Undo* undo = doc ? GetUndoInterface(m_app) : nullptr) {
        // The steps recorded during the edit leave the document's undo stack before the rich edit
        // is destroyed further down.
        for (IPDE_UndoItem* item : m_undoItems)
            undo->RemoveItem(doc, item);
        for (IPDE_UndoItem* group : m_undoGroups)
            undo->RemoveItem(doc, group);
    }
    m_undoItems.clear();
    m_undoGroups.clear();
    m_typingGroup = nullptr;
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::FinishContentEdit"));
    if (m_richEdit) {
        if (m_formatTools && !m_richEdit->m_documentFontNames.isEmpty())
            m_formatTools->RemoveFontNames(m_richEdit->m_documentFontNames);
        if (m_formatTools)
            m_formatTools->EnableAllFeatures(0);
        IFX_EditCombiation* chain = m_richEdit->GetCombination();
        // m_boxChanged may have been set for a box that ended where it began. It is therefore
        // worked out again: a box counts as changed when at least one edge moved by a full page
        // unit. An x1 going from 300 to 300.6 does not count, while 301.2 does.
        if (chain && size_t(chain->CountEdits()) == m_paragraphs.size() && m_boxChanged) {
            m_boxChanged = 0;
            for (int i = 0; i < chain->CountEdits() && size_t(i) < m_startBoxes.size(); ++i) {
                const Rect a = chain->GetEdit(unsigned(i))->GetContentRect();
                const Rect& b = m_startBoxes[size_t(i)];
                if (std::abs(a.x0 - b.x0) >= 1 || std::abs(a.x1 - b.x1) >= 1 ||
                    std::abs(a.y0 - b.y0) >= 1 || std::abs(a.y1 - b.y1) >= 1) {
                    m_boxChanged = 1;
                    break;
                }
            }
        }
        // Handed over before FinishEdit, so that the value is in place when the edit is finished.
        m_richEdit->m_boxChanged = m_boxChanged != 0;
        m_richEdit->FinishEdit(flag != 0);
        m_boxChanged = 0;
        m_richEdit->m_caretSuppressed = false;
    }
    IPDE_PEDocument* active = m_app ? m_app->GetActiveDocument() : nullptr;
    IPDE_DocView* view = active ? active->GetCurrentDocView() : nullptr;
    if (view) {
        view->Invalidate();
        repaintPage(view->GetCurrentPageView());
    }
    m_richEdit.reset();
    // Comes before m_paragraphs.clear(), because m_currentBox points into that vector.
    ResetCurrentParagraph();
    m_paragraphs.clear();
    m_startBoxes.clear();
    m_bStartEditing = 0;
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::FinishContentEdit [Exit]"));
    return 1;
}

// Page and id are compared together. DrawParagraphFrames uses this to leave out the stored frame
// of a paragraph that is being edited, whose box may differ by now.
bool CPDE_CE_EditToolHandler::IsEditingParagraph(IPDE_PEPage* page, int paragraphId) const
{
    for (const CPDE_CE_ParaHit& hit : m_paragraphs) {
        if (hit.page == page && hit.paragraph.id == paragraphId)
            return true;
    }
    return false;
}

// Finds the paragraph by its edit's position in the chain, stores the box both here and in the
// rich edit, and makes that paragraph current. An edit that is not in the chain changes nothing.
void CPDE_CE_EditToolHandler::SetParagraphContentRect(IFX_Edit* edit, const Rect& rect)
{
    IFX_EditCombiation* chain = m_richEdit ? m_richEdit->GetCombination() : nullptr;
    if (!chain)
        return;
    for (int i = 0; i < chain->CountEdits(); ++i) {
        if (chain->GetEdit(unsigned(i)) != edit)
            continue;
        if (size_t(i) >= m_paragraphs.size())
            return;
        m_paragraphs[size_t(i)].currentRect = rect;
        m_richEdit->SetParagraphRect(m_paragraphs[size_t(i)].paragraph.id, rect);
        SetCurrentParagraph(i);
        return;
    }
}

void CPDE_CE_EditToolHandler::FocusParagraph(int editIndex, int caretIndex)
{
    IFX_EditCombiation* chain = m_richEdit ? m_richEdit->GetCombination() : nullptr;
    if (IFX_Edit* edit = chain ? chain->GetEdit(unsigned(editIndex)) : nullptr)
        edit->SetCaret(caretIndex);
}

void CPDE_CE_EditToolHandler::ReleaseDocument(IPDE_PEDocument* doc)
{
    IPDE_PEPage* page = m_pageView ? m_pageView->GetPage() : nullptr;
    // A null document means "release whatever is open". With a document given, nothing happens
    // unless the current page view shows that very document.
    if (doc && !(page && page->GetDocument() == doc))
        return;
    FinishContentEdit(0);
    m_pageView = nullptr;
    m_pdfDocument = nullptr;
    m_imageDelegate = nullptr;
}

void CPDE_CE_EditToolHandler::ActivateForDocument(IPDE_PEDocument* doc)
{
    if (!doc)
        return;
    doc->SetSelection(SelectionName(), nullptr);
    m_imageDelegate = nullptr;
    if (IPDE_DocView* view = doc->GetCurrentDocView()) {
        view->Invalidate();
        repaintPage(view->GetCurrentPageView());
    }
}

// ---- activation

void CPDE_CE_EditToolHandler::OnActivate(int parameter)
{
    (void)parameter;
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::OnActivate "));
    m_imageDelegate = nullptr;
    if (!m_platformHandler)
        m_platformHandler = GetSystemHandler(m_app);
    if (m_platformHandler)
        m_platformHandler->SetCursor(kCursorBeam);
    if (!m_formatTools)
        m_formatTools = GetFormatTools(m_app);
    // Routes the format tools' notifications to the module's notifier, which needs both the module
    // and the tools to exist. It happens before the document check, so it is also set up when no
    // document is open.
    if (CPDE_CE_Module* module = Module(); module && module->m_formatNotify && m_formatTools)
        m_formatTools->SetNotify(module->m_formatNotify);
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return;
    doc->SetSelection(SelectionName(), nullptr);
    if (IPDE_DocView* view = doc->GetCurrentDocView()) {
        view->Invalidate();
        repaintPage(view->GetCurrentPageView());
    }
}

void CPDE_CE_EditToolHandler::OnDeactivate()
{
    m_imageDelegate = nullptr;
    m_returnTool = nullptr;
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (doc)
        doc->SetSelection(SelectionName(), nullptr);
    // Finishes an edit that is in progress, and also one whose document has been closed, so that
    // the tool keeps no pointers into it.
    if (m_richEdit && m_richEdit->m_editing)
        FinishContentEdit(0);
    else if (m_richEdit && !EditDocumentAlive())
        FinishContentEdit(0);
    // FinishContentEdit repaints by itself and nulls m_pageView, so this part runs when no edit
    // was finished above.
    if (m_pageView && doc) {
        if (IPDE_DocView* view = doc->GetCurrentDocView())
            view->Invalidate();
        repaintPage(m_pageView);
    }
    ResetCurrentParagraph();
    m_pdfDocument = nullptr;
    m_tracking = 0;
}

// ---- mouse

BOOL CPDE_CE_EditToolHandler::OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    // The press is tried in a fixed order: a box handle, a paragraph already open, a stored
    // paragraph that can be opened, text that cannot be edited, and last an object for the image
    // tool. A press outside the page returns 0 and changes nothing.
    if (!pv)
        return 0;
    IntRect pageRect;
    pv->GetPageRect(pageRect);
    if (!toQRect(pageRect).contains(pt))
        return 0;
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::OnLButtonDown "));
    Point p;
    pv->DevicePointToPage(pt.x(), pt.y(), &p.x, &p.y);
    // Cleared at each press and set again below if the message about uneditable text was shown.
    // The release and the double-click that follow read it, so they do not pick the object under
    // that text.
    m_untouchableText = false;
    if (m_richEdit && m_currentParagraphId != -1)
        m_richEdit->m_caretSuppressed = false;
    if (m_richEdit && !EditDocumentAlive())
        FinishContentEdit(0);
    if (pv != m_pageView) {
        // The edit on the previous view is finished while m_pageView still points there, since
        // FinishContentEdit takes the document for its undo clean-up from it.
        if (m_bStartEditing)
            FinishContentEdit(0);
        ResetCurrentParagraph();
        m_pageView = pv;
        IPDE_PEPage* page = pv->GetPage();
        m_pdfPage = page ? page->GetPDFPage() : nullptr;
        IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
        m_pdfDocument = doc ? doc->GetPDFDocument() : nullptr;
    }
    // Stays set until the release. OnKeyDown and HandleChar accept no text input while it is set,
    // so the text cannot change in the middle of a mouse drag.
    m_tracking = 1;
    m_colorChosen = 0;
    m_boxDragging = 0;
    m_dragRect = IntRect();
    m_dragParagraphId = -1;

    // A press on a box handle starts dragging that box.
    if (m_richEdit && m_richEdit->GetCombination() && pv->GetPage()) {
        int id = -1;
        // Sets m_boxHandle as well as the id. A non-zero m_boxHandle turns the press into a box
        // drag, and the caret is hidden for it.
        HitTestBoxHandles(p, pv->GetPage()->GetPageIndex(), &id);
        m_dragParagraphId = id;
        if (m_boxHandle) {
            m_boxDragging = 1;
            m_richEdit->m_caretSuppressed = true;
            m_dragStart = pt;
            LetGoOfPictures();
            return 1;
        }
        m_dragParagraphId = -1;
    }

    const bool shift = shiftHeld();
    const bool ctrl = ctrlHeld();
    // The object under the pointer wins: a picture beside the text takes the press even where
    // a paragraph's box reaches over it (an open edit's box, a line's box run to the page's
    // edge).
    const bool picture = CPDE_CE_ImageEditToolHandler::PictureClearOfTextAt(pv, p);
    int found = -1;
    if (!picture && m_richEdit && m_richEdit->GetCombination()) {
        for (size_t i = 0; i < m_paragraphs.size(); ++i) {
            // The test is made in device pixels against the box as it is now, not as it was at the
            // opening, so text added during the edit belongs to the hit area.
            const CPDE_CE_ParaHit& hit = m_paragraphs[i];
            if (hit.page != pv->GetPage())
                continue;
            IntRect d;
            if (!pv->PageRectToDevice(normalized(hit.currentRect), &d) || !toQRect(d).contains(pt))
                continue;
            // Where open boxes overlap, the current paragraph wins as soon as the loop reaches it.
            if (hit.paragraph.id == m_currentParagraphId) {
                found = int(i);
                break;
            }
            // Another paragraph has to be made current first, because the check that an edit
            // exists for it goes by m_currentParagraphId.
            SelectParagraphAtPoint(pv, p);
            if (m_richEdit->EditOfParagraph(pv, m_currentParagraphId)) {
                found = int(i);
                break;
            }
        }
    }
    if (found >= 0) {
        // The chain moves its caret and focus first; the current paragraph is set afterwards to
        // the one that was hit.
        m_richEdit->GetCombination()->OnMouseDown(p, shift, ctrl);
        if (QWidget* window = pv->GetWindow())
            window->setFocus();
        SetCurrentParagraph(found);
        LetGoOfPictures();
        return 1;
    }

    // Remembered here because FinishContentEdit sets m_bStartEditing to 0, and the branch for an
    // empty spot still needs to know.
    const bool wasOpen = m_bStartEditing != 0;
    if (wasOpen)
        FinishContentEdit(0);
    ResetCurrentParagraph();
    m_paragraphs.clear();
    m_pageView = pv;
    std::vector<CPDE_CE_ParaHit> hits;
    IPDE_PEPage* page = pv->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    // The lookup follows FinishContentEdit, so the hits describe the page as the finished edit
    // left it.
    if (CPDE_CE_Module* module = Module(); module && module->m_paraStore && doc)
        module->m_paraStore->CollectParagraphsAtPoint(doc, page, true, p, hits);
    if (picture)
        hits.clear();
    if (!hits.empty()) {
        if (!BeginContentEdit(hits, pv, p, false)) {
            ResetCurrentParagraph();
            m_paragraphs.clear();
            return 1;
        }
        // Nulled to serve as a test: SelectParagraphAtPoint sets it on a match. If it is still
        // null afterwards, the paragraph of the focused edit becomes current instead.
        m_pageView = nullptr;
        SelectParagraphAtPoint(pv, p);
        if (!m_pageView)
            SetCurrentParagraph(
                m_richEdit->GetCombination() ? m_richEdit->GetCombination()->GetFocusIndex() : 0);
        if (m_richEdit->EditOfParagraph(pv, m_currentParagraphId)) {
            m_richEdit->GetCombination()->OnMouseDown(p, shift, ctrl);
            LetGoOfPictures();
        }
    } else {
        // When text was being added, a press where no paragraph can be opened ends that mode and
        // goes back to the tool noted in m_returnTool.
        if (wasOpen && m_addTextKind && m_returnTool && m_app)
            m_app->SetCurrentTool(m_returnTool, 0, 0);
        if (TellTextNotEditableAt(pv, p)) {
            LetGoOfPictures();
            m_untouchableText = true;
        } else if (PickObjectAtPoint(pv, flags, pt, false) && m_imageDelegate &&
            !static_cast<IPDE_Tool*>(m_imageDelegate)->OnLButtonDown(pv, flags, pt))
            m_imageDelegate = nullptr;
    }
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::OnLButtonDown [Exit]"));
    return 1;
}

BOOL CPDE_CE_EditToolHandler::OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::OnLButtonUp "));
    // A release with an open edit ends a box drag or a text selection. Without one it goes to the
    // image tool, unless the press landed on text that cannot be edited.
    if (m_tracking && m_richEdit) {
        if (m_pageView && m_boxDragging) {
            Rect box;
            // The drag was followed in device pixels. Device y runs down and page y runs up, so
            // the converted box can have its edges swapped and is put in order before use.
            m_pageView->DeviceRectToPage(
                m_dragRect.x0, m_dragRect.y0, m_dragRect.x1, m_dragRect.y1, box);
            ResizeParagraphBox(normalized(box));
        }
        if (IFX_EditCombiation* chain = m_richEdit->GetCombination())
            SetFormatInfoFormTexts(chain->GetFocusIndex());
    } else if (!m_untouchableText && !TextOpenAt(pv, pt) &&
        PickObjectAtPoint(pv, flags, pt, false) && m_imageDelegate) {
        // The release of a double-click on text open for editing stays with the text.
        m_tracking = 0;
        return static_cast<IPDE_Tool*>(m_imageDelegate)->OnLButtonUp(pv, flags, pt);
    }
    m_tracking = 0;
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::OnLButtonUp [Exit]"));
    return 1;
}

BOOL CPDE_CE_EditToolHandler::OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    if (m_richEdit && !EditDocumentAlive())
        FinishContentEdit(0);
    // With no text open, the move goes to the image tool if a delegate is set or an object for it
    // lies under the pointer.
    if (!m_richEdit || !m_richEdit->GetCombination() || !m_pageView) {
        if (m_platformHandler)
            m_platformHandler->SetCursor(kCursorArrow);
        if (PickObjectAtPoint(pv, flags, pt, false) && m_imageDelegate)
            static_cast<IPDE_Tool*>(m_imageDelegate)->OnMouseMove(pv, flags, pt);
        return 1;
    }
    if (m_platformHandler)
        m_platformHandler->SetCursor(kCursorBeam);
    if (!m_tracking && pv && pv->GetPage()) {
        Point p;
        pv->DevicePointToPage(pt.x(), pt.y(), &p.x, &p.y);
        // While no button is held this just updates which handle the pointer is over; the null
        // argument says that the paragraph's id is not wanted.
        HitTestBoxHandles(p, pv->GetPage()->GetPageIndex(), nullptr);
    } else if (m_tracking && m_boxDragging) {
        DragBoxHandle(pt);
    }
    // A drag inside the text extends the selection. The whole box is repainted, as the selection
    // can grow or shrink on several lines in one move.
    if (m_tracking && !m_boxDragging && m_currentBox && !normalized(*m_currentBox).isEmpty() &&
        pv) {
        Point p;
        pv->DevicePointToPage(pt.x(), pt.y(), &p.x, &p.y);
        m_richEdit->GetCombination()->OnMouseMove(p, shiftHeld(), ctrlHeld());
        IntRect d;
        if (pv->PageRectToDevice(normalized(*m_currentBox), &d))
            repaint(pv, toQRect(d).adjusted(-2, -2, 2, 2));
    }
    return 1;
}

namespace {

// The range without the punctuation at its ends ("reader," gives "reader"); a range of
// punctuation only stays as it is.
void TrimPunctuation(IFX_Edit* edit, CFVT_WordRange& range)
{
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it)
        return;
    const CFVT_WordPlace saved = it->GetAt();
    auto punctuation = [&](const CFVT_WordPlace& place) {
        it->SetAt(place);
        CFVT_WordData word;
        if (!it->GetWord(word))
            return false;
        // Symbols count as well as punctuation, so "$5" is trimmed to "5".
        const QChar c(word.Word);
        return c.isPunct() || c.isSymbol();
    };
    // BeginPos is the place before the first character and EndPos the place of the last one. For
    // "(reader," that is -1 to 7: the comma moves EndPos to 6, the bracket moves BeginPos to 0,
    // and characters 1 to 6 remain, "reader".
    CFVT_WordRange trimmed = range;
    // The lambda leaves the iterator at the place it tested, and PrevWord steps back from there.
    // Testing a place without moving the iterator would break this loop.
    while (trimmed.EndPos.WordCmp(trimmed.BeginPos) > 0 && punctuation(trimmed.EndPos) &&
        it->PrevWord())
        trimmed.EndPos = it->GetAt();
    for (;;) {
        it->SetAt(trimmed.BeginPos);
        if (!it->NextWord() || it->GetAt().WordCmp(trimmed.EndPos) > 0)
            break;
        const CFVT_WordPlace first = it->GetAt();
        if (!punctuation(first))
            break;
        trimmed.BeginPos = first;
    }
    // For "..." the first loop brings EndPos back to BeginPos. The trimmed range is then empty,
    // and the given range stays unchanged.
    if (trimmed.EndPos.WordCmp(trimmed.BeginPos) > 0)
        range = trimmed;
    it->SetAt(saved);
}

// The range kept to the run of the character at `place` (or the range's first one): characters
// of another size or baseline (a footnote mark or a superscript after the word) are left out.
void KeepToRun(IFX_Edit* edit, CFVT_WordRange& range, const CFVT_WordPlace& place)
{
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it || range.EndPos.WordCmp(range.BeginPos) <= 0)
        return;
    const CFVT_WordPlace saved = it->GetAt();
    CFVT_WordPlace reference = place;
    // BeginPos itself lies before the first character, so a place there has no character of the
    // range to compare with. The first character of the range then serves as the reference.
    if (reference.WordCmp(range.BeginPos) <= 0 || reference.WordCmp(range.EndPos) > 0) {
        it->SetAt(range.BeginPos);
        it->NextWord();
        reference = it->GetAt();
    }
    CFVT_WordData ref;
    it->SetAt(reference);
    if (!it->GetWord(ref)) {
        it->SetAt(saved);
        return;
    }
    auto differs = [&](const CFVT_WordData& w) {
        // The small tolerances absorb rounding in sizes and positions. A 7 point mark after a 12
        // point word differs in size, and a raised character of the same size differs in its
        // baseline.
        return std::fabs(w.fFontSize - ref.fFontSize) > 0.01f ||
            std::fabs(w.ptWord.y - ref.ptWord.y) > 0.5f ||
            w.WordProps.nScriptType != ref.WordProps.nScriptType;
    };
    // The run begins as the part from the range's start to the reference. The first loop then
    // extends the end forwards, and the second cuts the start if a differing character turns up
    // before the reference.
    CFVT_WordRange run {range.BeginPos, reference};
    while (it->NextWord()) {
        const CFVT_WordPlace next = it->GetAt();
        CFVT_WordData w;
        if (next.WordCmp(range.EndPos) > 0 || !it->GetWord(w) || differs(w))
            break;
        run.EndPos = next;
    }
    it->SetAt(reference);
    while (it->PrevWord()) {
        const CFVT_WordPlace previous = it->GetAt();
        CFVT_WordData w;
        if (previous.WordCmp(range.BeginPos) <= 0 || !it->GetWord(w))
            break;
        if (differs(w)) {
            // BeginPos is exclusive, so the differing character itself becomes the new start. With
            // a raised mark at 0 and a word at 1 to 4, BeginPos is 0 and the run covers 1 to 4.
            run.BeginPos = previous;
            break;
        }
    }
    range = run;
    it->SetAt(saved);
}

}  // namespace

BOOL CPDE_CE_EditToolHandler::OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::OnLButtonDblClk "));
    // Text open for editing at the point takes the double-click, as it takes a single click,
    // before the object drawn under it (an OCR page's scan under its invisible text).
    IFX_Edit* edit = TextOpenAt(pv, pt);
    // The press has already shown the message for this text, so the double-click ends here and
    // does not reach the object underneath.
    if (!edit && m_untouchableText)
        return 1;
    if (!edit && PickObjectAtPoint(pv, flags, pt, false) && m_imageDelegate)
        return static_cast<IPDE_Tool*>(m_imageDelegate)->OnLButtonDblClk(pv, flags, pt);
    if (edit) {
        LetGoOfPictures();
        Point p;
        pv->DevicePointToPage(pt.x(), pt.y(), &p.x, &p.y);
        const CFVT_WordPlace place = edit->SearchWordPlace(p);
        CFVT_WordRange range = GetWordRangeAtPlace(edit, place, true, false);
        if (range.BeginPos == range.EndPos) {
            // At the end of a word (or of the text): the word before.
            CFVT_WordPlace before = range.BeginPos;
            before.nWordIndex -= 1;
            range = GetWordRangeAtPlace(edit, before, true, false);
        }
        // The order matters. For "reader," followed by a raised "1", KeepToRun drops the mark
        // first, which brings the comma to the end where TrimPunctuation can remove it. The other
        // way round the comma would stay.
        KeepToRun(edit, range, place);
        TrimPunctuation(edit, range);
        // SetSel takes character indexes, not places, so both ends are converted.
        edit->SetSel(
            edit->WordPlaceToWordIndex(range.BeginPos), edit->WordPlaceToWordIndex(range.EndPos));
        if (IFX_EditCombiation* chain = m_richEdit->GetCombination())
            SetFormatInfoFormTexts(chain->GetFocusIndex());
        if (m_currentBox)
            qx::contentedit::InvalidateRectPair(pv, *m_currentBox, *m_currentBox);
        if (IFX_EditCombiation* chain = m_richEdit->GetCombination())
            SetCurrentParagraph(chain->GetFocusIndex());
    }
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::OnLButtonDblClk [Exit]"));
    return 1;
}

BOOL CPDE_CE_EditToolHandler::OnRButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    // Text open for editing at the point keeps the right-click for its own menu, as it keeps a
    // double-click, before the object drawn under it.
    if (TextOpenAt(pv, pt)) {
        m_imageDelegate = nullptr;
        return 0;
    }
    if (PickObjectAtPoint(pv, flags, pt, false) && m_imageDelegate)
        return static_cast<IPDE_Tool*>(m_imageDelegate)->OnRButtonDown(pv, flags, pt);
    return 0;
}

// ---- keys

BOOL CPDE_CE_EditToolHandler::OnKeyUp(unsigned key, unsigned flags)
{
    (void)key;
    (void)flags;
    return 1;
}

BOOL CPDE_CE_EditToolHandler::OnKeyDown(unsigned key, unsigned flags)
{
    if (m_richEdit && !EditDocumentAlive())
        FinishContentEdit(0);
    if (m_imageDelegate)
        return static_cast<IPDE_Tool*>(m_imageDelegate)->OnKeyDown(key, flags);
    const bool shift = shiftHeld();
    const bool ctrl = ctrlHeld();
    // The page window passes only printable characters on: the others come as keys.
    const qx::contentedit::EditKey edit = qx::contentedit::EditKeyFromQt(key, ctrl);
    // Keys that stand for a character, as EditKeyFromQt maps them, share the path of typed text,
    // so both get the same undo grouping and font handling.
    if (edit.character >= 0)
        return HandleChar(unsigned(edit.character), shift, ctrl, altHeld());
    if (m_tracking || !m_pageView || !m_richEdit || !m_richEdit->GetCombination())
        return 0;
    IFX_EditCombiation* chain = m_richEdit->GetCombination();
    const unsigned vk = edit.code;
    // Reached with the mouse button up, so the box last taken by a handle is still chosen. Arrows
    // move that box rather than the caret, and other keys are taken without effect.
    if (m_boxDragging) {
        if (vk >= kVkLeft && vk <= kVkDown)
            MoveBoxByArrow(vk, shift);
        SetCurrentParagraph(chain->GetFocusIndex());
        return 1;
    }
    std::vector<std::pair<int, bool>> fonts;
    bool showFormat = true;
    switch (vk) {
    case kVkDelete:
        if (m_richEdit->HasSelection()) {
            // Shift+Delete on a selection removes nothing here; the frames and the format display
            // are still refreshed below.
            if (shift)
                break;
            BeginEditGroups(true);
            // The fonts at the caret are collected before the deletion, as an emptied edit has no
            // character left to take them from. Restoring them inside the same groups makes
            // deletion and restoration one undo step.
            m_richEdit->CollectCaretFonts(fonts);
            chain->Clear(true);
            m_richEdit->RestoreEmptyEditFonts(fonts, false, -1);
            EndEditGroups(true);
        } else {
            BeginEditGroups(true);
            m_richEdit->CollectCaretFonts(fonts);
            chain->Delete();
            m_richEdit->RestoreEmptyEditFonts(fonts, false, -1);
            EndEditGroups(true);
        }
        break;
    case kVkEnd:
        chain->OnVK_End(shift, ctrl);
        break;
    case kVkHome:
        chain->OnVK_Home(shift, ctrl);
        break;
    case kVkLeft:
        chain->OnVK_Left(shift, ctrl);
        break;
    case kVkUp:
        chain->OnVK_Up(shift, ctrl);
        break;
    case kVkRight:
        chain->OnVK_Right(shift, ctrl);
        break;
    case kVkDown:
        chain->OnVK_Down(shift, ctrl);
        break;
    default:
        // A key without a case leaves the format display alone but still returns 1, so it counts
        // as handled.
        showFormat = false;
        break;
    }
    if (showFormat)
        SetFormatInfoFormTexts(chain->GetFocusIndex());
    // The frames come first: this call saves the old boxes that RefreshPageView then joins with
    // the new ones.
    SyncParagraphFrames(true);
    RefreshPageView(m_pageView, true);
    SetCurrentParagraph(chain->GetFocusIndex());
    if (vk == kVkDelete && m_richEdit->IsModified())
        MarkDocumentModified();
    return 1;
}

BOOL CPDE_CE_EditToolHandler::OnChar(unsigned key, unsigned flags)
{
    (void)flags;
    return HandleChar(key, shiftHeld(), ctrlHeld(), altHeld());
}

BOOL CPDE_CE_EditToolHandler::HandleChar(unsigned ch, bool shift, bool ctrl, bool alt)
{
    if (m_richEdit && !EditDocumentAlive())
        FinishContentEdit(0);
    if (m_imageDelegate)
        return static_cast<IPDE_Tool*>(m_imageDelegate)->OnChar(ch, 0);
    if (m_tracking)
        return 0;
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    IFX_EditCombiation* chain = m_richEdit ? m_richEdit->GetCombination() : nullptr;
    if (!chain) {
        // Character 26 is what Ctrl+Z produces. With no text open it goes straight to the
        // document's undo stack, and Shift turns it into a redo.
        if (ch == 26 && ctrl && !alt) {
            if (!undo || !doc)
                return 0;
            if (shift)
                undo->Redo(doc);
            else
                undo->Undo(doc);
            return 1;
        }
        return 0;
    }
    // Tab, line feed and Escape are not typed into the text, and 0 reports them as not handled.
    // Enter arrives as 13 and is dealt with below.
    if (ch == 9 || ch == 10 || ch == 27)
        return 0;
    // Ctrl together with Alt counts as typing, because AltGr on Windows keyboards is reported as
    // that pair. The settings are read for each character, so a change applies from the next one
    // typed.
    if (!ctrl || alt)
        m_typingSettings = qx::contentedit::ReadTypingSettings(m_app);
    if (ctrl && !alt) {
        if (ch != 26)
            return 0;
        if (shift) {
            // The rich edit is asked first, so while text is open the key does nothing once the
            // text has no step left. The document's stack is preferred, and the chain's own is
            // used when there is none.
            if (m_richEdit->CanRedoText()) {
                if (undo && doc)
                    undo->Redo(doc);
                else
                    chain->Redo();
            }
        } else if (m_richEdit->CanUndoText()) {
            if (undo && doc)
                undo->Undo(doc);
            else
                chain->Undo();
        }
    } else {
        // Whether a selection exists and where the caret is have to be read before Clear, which
        // changes both.
        const bool selected = m_richEdit->HasSelection();
        const std::pair<int, int> caretBefore = TypingCaret();
        bool wordLetter = false;
        std::vector<std::pair<int, bool>> fonts;
        m_richEdit->CollectCaretFonts(fonts);
        PrepareTypingFormat(char16_t(ch));
        BeginEditGroups(true);
        if (ch != 13 && ch != 0)
            BeginInvisibleRun(ch == 8);
        // The result tells whether a selection was removed. Backspace then does not delete a
        // further character, so one press on a selected word leaves the character before it in
        // place.
        const bool deleted = chain->Clear(ch == 8 && selected);
        if (ch == 8) {
            IFX_Edit* focus = m_richEdit->GetFocusedEdit();
            const CFVT_WordPlace place = focus ? focus->GetCaretWordPlace() : CFVT_WordPlace();
            if (!deleted)
                chain->Backspace();
            if (focus && place.nLineIndex == 0 && place.nWordIndex == -1)
                focus->SetRichTextSectionAttr(0);
            m_richEdit->RestoreEmptyEditFonts(fonts, false, -1);
        } else if (ch == 13) {
            const CFVT_WordProps props = TypingWordProps(true);
            CFVT_SectionProps section;
            // The new paragraph section takes over the leading, indent and alignment of the
            // current format.
            section.fLineLeading = m_format.lineLeading;
            section.fLineIndent = m_format.lineIndent;
            section.nAlignment = m_format.alignment;
            chain->InsertReturn(&section, &props, true);
            m_richEdit->RestoreEmptyEditFonts(fonts, true, chain->GetFocusIndex());
        } else if (ch != 0) {
            // Overtyping deletes and inserts as one step of the chain.
            const bool overtype = m_platformHandler && m_platformHandler->IsInsertKeyToggled();
            // Replacing a selection, overtyping, and characters other than letters and digits do
            // not join a word, so each keeps an undo step of its own.
            wordLetter = !selected && !overtype && QChar(char16_t(ch)).isLetterOrNumber();
            if (overtype) {
                chain->BeginBatch(3);
                chain->Delete();
            }
            m_richEdit->SkipLeadingSpace(chain->GetFocusIndex());
            CFVT_WordProps props = TypingWordProps(false);
            m_richEdit->MarkStandInMetrics(props, char16_t(ch));
            int charset = m_format.charset;
            if (m_spaceStandIn >= 0) {
                props.nFontIndex = m_spaceStandIn;
                props.nWordStyle |= kVT_StyleNoMetrics;
                charset = m_spaceStandInCharset;
            }
            chain->InsertWord(char16_t(ch), charset, &props, true, 1);
            if (overtype)
                chain->EndBatch();
        }
        // The fitting is done before the groups close, so its changes belong to the same undo step
        // as the character.
        FitInvisibleRun();
        m_richEdit->FitCells();
        SetFormatInfoFormTexts(chain->GetFocusIndex());
        EndEditGroups(true);
        // Comes after EndEditGroups, when the group is complete and an empty one has already been
        // dropped from m_undoGroups.
        JoinTypingGroup(wordLetter, caretBefore, doc, undo);
    }
    // An undo or redo ends the word. The next letter starts a new group instead of joining one
    // that may just have been undone.
    if (ctrl && !alt)
        m_typingGroup = nullptr;
    SyncParagraphFrames(true);
    RefreshPageView(m_pageView, true);
    SetCurrentParagraph(chain->GetFocusIndex());
    if (m_richEdit && m_richEdit->IsModified())
        MarkDocumentModified();
    return 1;
}

// ---- drawing

void CPDE_CE_EditToolHandler::DrawParagraphFrames(IPDE_PageView* pageView, QPainter* dc)
{
    CPDE_CE_Module* module = Module();
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!module || !module->m_paraStore || !doc || !dc)
        return;
    const QColor gray(0xCA, 0xCA, 0xCA);
    auto frame = [&](const Rect& r, const QColor& color) {
        IntRect d;
        if (pageView->PageRectToDevice(normalized(r), &d))
            qx::contentedit::DrawSelectionFrame(dc, color, toQRect(d), false);
    };
    CPDE_CE_ParaList* list = module->m_paraStore->GetPageParagraphs(doc, page);
    if (list) {
        for (const CPDE_CE_ParaRecord& r : *list) {
            // Paragraphs being edited are left out, and so are those at most 2 page units wide,
            // whose frame would be little more than a line.
            if (IsEditingParagraph(page, r.id) || normalized(r.rect).width() <= 2)
                continue;
            frame(r.rect, gray);
        }
    }
    if (const qx::pdfcore::PageObjectList* objects = module->m_paraStore->PageObjects(doc, page)) {
        for (const auto& object : objects->objects()) {
            if (object->type() == qx::pdfcore::PageObjectType::Image)
                frame(object->bounds(), gray);
        }
    }
    if (!m_paragraphs.empty() && list) {
        CPDE_CE_ParaLinks links;
        module->m_paraStore->LoadParagraphLinks(doc, page, links, false);
        std::vector<CPDE_CE_ParaLinkEntry> chain;
        for (const CPDE_CE_ParaHit& hit : m_paragraphs) {
            // The link chain is looked up at the centre of the stored paragraph rectangle, not of
            // the box as edited: {100, 600, 300, 700} gives the point (200, 650). The search stops
            // at the first open paragraph that belongs to a chain.
            if (hit.page == page &&
                module->m_paraStore->FindLinkChainAtPoint(doc, page,
                    Point {(hit.paragraph.rect.x0 + hit.paragraph.rect.x1) / 2,
                        (hit.paragraph.rect.y0 + hit.paragraph.rect.y1) / 2},
                    chain))
                break;
        }
        for (const CPDE_CE_ParaLinkEntry& e : chain)
            frame(e.rect, QColor(0xBE, 0xBF, 0x88));
    }
}

void CPDE_CE_EditToolHandler::Draw(IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved)
{
    (void)reserved;
    // A repaint can come before any other event after the document was closed, so the check is
    // needed here too.
    if (m_richEdit && !EditDocumentAlive())
        FinishContentEdit(0);
    DrawParagraphFrames(pv, dc);
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    // The tool may be asked to draw views of other documents. The open text is painted just for
    // the one it belongs to, on top of the frames, and the image tool draws last.
    if (m_pageView && m_richEdit && page && page->GetDocument() == m_editDocument)
        m_richEdit->Draw(dc, device, QColor(0xAA, 0xAA, 0xAA));
    if (m_imageDelegate)
        static_cast<IPDE_Tool*>(m_imageDelegate)->Draw(pv, dc, device, reserved);
}

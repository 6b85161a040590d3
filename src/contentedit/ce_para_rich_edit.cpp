#include "contentedit/ce_para_rich_edit.h"

#include "annot/spell_check.h"
#include "contentedit/ce_module.h"
#include "contentedit/ce_text_reparse.h"
#include "contentedit/ce_undo_items.h"
#include "document/core_annot.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "platform/render_device.h"
#include "richtext/factories.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "viewer/platform_handler.h"
#include "widgets/caret.h"
#include "widgets/font_map.h"

#include <QPainter>
#include <QWidget>

using qx::pdfcore::Matrix;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;
using qx::pdfcore::TextObject;

namespace {

constexpr std::uint32_t kCaretStyle = 0x80200000;

Rect normalized(Rect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

Rect inflated(const Rect& r, float dx, float dy)
{
    return {r.x0 - dx, r.y0 - dy, r.x1 + dx, r.y1 + dy};
}

}  // namespace

ParaRichEditArrs::~ParaRichEditArrs()
{
    if (caret) {
        caret->Destroy();
        delete caret;
    }
}

CPDE_CE_ParaRichEdit::CPDE_CE_ParaRichEdit(IPDE_App* app, IPWL_FontMap* fontMap)
    : m_app(app)
    , m_fontMap(fontMap)
{
    m_blanks.insert(u' ');
    m_blanks.insert(u'\t');
}

CPDE_CE_ParaRichEdit::~CPDE_CE_ParaRichEdit()
{
    RemoveUndoItems();
    if (m_combination) {
        // An edit still open: the page shows its old text again.
        RestorePageText();
        DeleteEditCombination(m_combination);
        m_combination = nullptr;
    }
    ReleaseParagraphs();
}

IPDE_PEPage* CPDE_CE_ParaRichEdit::PageOf(const CPDE_CE_ParaEditSetup& setup) const
{
    if (!setup.document || !setup.page)
        return nullptr;
    return setup.document->GetPage(setup.page->index());
}

int CPDE_CE_ParaRichEdit::HelveticaIndex()
{
    return m_fontMap ? m_fontMap->GetFontIndex("Helvetica", 1, 0, 1, 0, 0) : -1;
}

bool CPDE_CE_ParaRichEdit::BeginEdit(const std::vector<CPDE_CE_ParaEditSetup>& setups,
    IPDE_PageView* pageView, Point point, bool extend)
{
    m_caretSuppressed = false;
    m_boxChanged = false;
    m_paragraphs = setups;
    if (!LoadParagraphs())
        return false;
    CreateEdits(extend);
    WriteHiddenText();
    m_editing = true;
    // Only a point in a paragraph gives a caret.
    m_focusedCaret = nullptr;
    int index = -1;
    if (EditAtPoint(pageView, point, &index) && index >= 0 && size_t(index) < m_arrays.size())
        m_focusedCaret = m_arrays[size_t(index)]->caret;
    return true;
}

void CPDE_CE_ParaRichEdit::CreateEdits(bool extend)
{
    if (m_combination)
        DeleteEditCombination(m_combination);
    m_combination = CreateEditCombination();
    if (!m_combination)
        return;
    m_combination->SetOprNotify(this);
    const size_t count = std::min(m_paragraphs.size(), m_arrays.size());
    for (size_t i = 0; i < count; ++i) {
        CPDE_CE_ParaEditSetup& setup = m_paragraphs[i];
        ParaRichEditArrs& arrs = *m_arrays[i];
        if (arrs.objects.empty()) {
            arrs.paraRect = setup.paragraph.rect;
            arrs.plateRect = setup.paragraph.rect;
        }
        arrs.plateRect = arrs.paraRect;
        arrs.plateRect.x1 += 1;
        if (i + 1 == count)
            arrs.plateRect.y0 = setup.pageBox.y0;

        IFX_Edit* edit = IFX_Edit::CreateEdit();
        if (!edit)
            continue;
        edit->SetNotify(this);
        edit->SetFontMap(m_fontMap, std::max(0, HelveticaIndex()));
        Rect plate = arrs.plateRect;
        if (extend)
            plate.x1 = setup.pageBox.x1;
        edit->SetPlateRect(plate, false, 0);
        edit->SetAlignmentH(0, false);
        edit->SetAlignmentV(0, false);
        edit->SetMultiLine(true, false);
        edit->SetOprNotify(this);
        edit->EnableOprNotify(true);
        edit->SetAutoReturn(true, false);
        edit->SetRichText(true, false);
        edit->Initialize();
        arrs.plateRect = plate;

        PWL_CREATEPARAM cp;
        cp.rcRectWnd = arrs.paraRect;
        cp.pSystemHandler = GetSystemHandler(m_app);
        cp.pProvider = this;
        cp.dwFlags = kCaretStyle;
        cp.hAttachedWnd = setup.window;
        arrs.caret = new CPWL_Caret;
        arrs.caret->Create(cp);

        m_combination->AddEdit(edit);
        LoadParagraphText(setup, arrs, edit);
    }
    m_combination->SetFocusEdit(0, 0);
}

void CPDE_CE_ParaRichEdit::WriteHiddenText()
{
    CPDE_CE_Module* module = GetContentEditModule(m_app);
    m_module = module;
    for (const CPDE_CE_ParaEditSetup& setup : m_paragraphs) {
        IPDE_PEPage* page = PageOf(setup);
        if (!page || !setup.document || !setup.document->GetPDFDocument())
            continue;
        const bool known = std::any_of(m_hiddenPages.begin(), m_hiddenPages.end(),
            [&](const HiddenPage& h) { return h.page == page; });
        if (known)
            continue;
        qx::pdfcore::PageObjectList* list = module && module->m_paraStore
            ? module->m_paraStore->PageObjects(setup.document, page)
            : nullptr;
        if (!list)
            continue;
        qx::pdfcore::Document& pdf = *setup.document->GetPDFDocument();
        HiddenPage hidden;
        hidden.document = setup.document;
        hidden.page = page;
        hidden.index = setup.page->index();
        try {
            hidden.contents = qx::pdfcore::pageDictionary(pdf, hidden.index).get("Contents");
            qx::pdfcore::writePageObjects(pdf, hidden.index, *list);
        } catch (...) {
            continue;
        }
        m_hiddenPages.push_back(hidden);
        if (setup.textPage)
            qx::contentedit::ReparseTextPage(setup.textPage);
    }
    for (const HiddenPage& h : m_hiddenPages) {
        if (IPDE_DocView* view = h.document->GetCurrentDocView())
            view->Invalidate();
    }
}

void CPDE_CE_ParaRichEdit::Abandon()
{
    // The document went: nothing of it is touched any more.
    m_hiddenPages.clear();
    m_undoItems.clear();
    m_editing = false;
    m_focusedCaret = nullptr;
    if (m_combination) {
        DeleteEditCombination(m_combination);
        m_combination = nullptr;
    }
    for (ParaRichEditArrs* arrs : m_arrays)
        arrs->savedModes.clear();
    ReleaseParagraphs();
}

void CPDE_CE_ParaRichEdit::RestorePageText()
{
    for (ParaRichEditArrs* arrs : m_arrays) {
        for (const auto& [object, mode] : arrs->savedModes)
            object->text.renderMode = mode;
    }
    for (const HiddenPage& h : m_hiddenPages) {
        if (m_app && !m_app->IsDocumentOpen(h.document))
            continue;
        qx::pdfcore::Document* pdf = h.document->GetPDFDocument();
        if (!pdf)
            continue;
        try {
            qx::pdfcore::Object dict = qx::pdfcore::pageDictionary(*pdf, h.index);
            // The content as it was: nothing of the page changes when no text changed.
            dict.set("Contents", h.contents);
        } catch (...) {
            continue;
        }
        qx::contentedit::ReparseTextPage(h.document->GetTextPage(h.index));
        if (IPDE_DocView* view = h.document->GetCurrentDocView())
            view->Invalidate();
    }
    m_hiddenPages.clear();
}

void CPDE_CE_ParaRichEdit::FinishEdit(bool cancel)
{
    (void)cancel;
    RemoveUndoItems();
    RestorePageText();
    m_editing = false;
    m_focusedCaret = nullptr;
    if (m_combination) {
        DeleteEditCombination(m_combination);
        m_combination = nullptr;
    }
    ReleaseParagraphs();
    m_caretSuppressed = false;
    m_boxChanged = false;
}

void CPDE_CE_ParaRichEdit::RemoveUndoItems()
{
    IPDE_PEDocument* doc = m_paragraphs.empty() ? nullptr : m_paragraphs.front().document;
    IPDE_Undo* undo =
        doc && m_app && m_app->IsDocumentOpen(doc) ? GetUndoInterface(m_app) : nullptr;
    if (undo) {
        for (IPDE_UndoItem* item : m_undoItems)
            undo->RemoveItem(doc, item);
    }
    m_undoItems.clear();
}

void CPDE_CE_ParaRichEdit::ReleaseParagraphs()
{
    for (ParaRichEditArrs* arrs : m_arrays)
        delete arrs;
    m_arrays.clear();
    m_paragraphs.clear();
    m_objectFonts.clear();
    m_focusedCaret = nullptr;
}

IFX_Edit* CPDE_CE_ParaRichEdit::GetFocusedEdit() const
{
    return m_combination ? m_combination->GetEdit(unsigned(m_combination->GetFocusIndex()))
                         : nullptr;
}

IFX_Edit* CPDE_CE_ParaRichEdit::EditAtPoint(IPDE_PageView* pageView, Point point, int* index)
{
    if (!m_combination || !pageView)
        return nullptr;
    IPDE_PEPage* page = pageView->GetPage();
    for (size_t i = 0; i < m_paragraphs.size() && i < m_arrays.size(); ++i) {
        const CPDE_CE_ParaEditSetup& setup = m_paragraphs[i];
        if (!setup.pageView || setup.pageView->GetPage() != page)
            continue;
        const Rect r = inflated(normalized(m_arrays[i]->paraRect), 1, 1);
        if (point.x >= r.x0 && point.x <= r.x1 && point.y >= r.y0 && point.y <= r.y1) {
            if (index)
                *index = int(i);
            return m_combination->GetEdit(unsigned(i));
        }
    }
    return nullptr;
}

IFX_Edit* CPDE_CE_ParaRichEdit::EditAtDevicePoint(IPDE_PageView* pageView, const QPoint& point)
{
    if (!pageView)
        return nullptr;
    Point p;
    pageView->DevicePointToPage(point.x(), point.y(), &p.x, &p.y);
    return EditAtPoint(pageView, p);
}

IFX_Edit* CPDE_CE_ParaRichEdit::EditOfParagraph(IPDE_PageView* pageView, int paragraphId)
{
    if (!m_combination || !pageView)
        return nullptr;
    IPDE_PEPage* page = pageView->GetPage();
    for (size_t i = 0; i < m_paragraphs.size(); ++i) {
        const CPDE_CE_ParaEditSetup& setup = m_paragraphs[i];
        if (setup.paragraph.id == paragraphId && PageOf(setup) == page)
            return m_combination->GetEdit(unsigned(i));
    }
    return nullptr;
}

bool CPDE_CE_ParaRichEdit::IsModified() const
{
    if (!m_combination)
        return false;
    for (int i = 0; i < m_combination->CountEdits(); ++i) {
        if (m_combination->GetEdit(unsigned(i))->IsModified())
            return true;
    }
    return false;
}

bool CPDE_CE_ParaRichEdit::HasSelection() const
{
    if (!m_combination)
        return false;
    for (int i = 0; i < m_combination->CountEdits(); ++i) {
        if (m_combination->GetEdit(unsigned(i))->IsSelected())
            return true;
    }
    return false;
}

bool CPDE_CE_ParaRichEdit::CanUndoText() const
{
    return m_combination && m_combination->CanUndo();
}

bool CPDE_CE_ParaRichEdit::CanRedoText() const
{
    return m_combination && m_combination->CanRedo();
}

int CPDE_CE_ParaRichEdit::IndexOfParagraph(int paragraphId) const
{
    for (size_t i = 0; i < m_paragraphs.size() && i < m_arrays.size(); ++i) {
        if (m_paragraphs[i].paragraph.id == paragraphId)
            return int(i);
    }
    return -1;
}

Rect CPDE_CE_ParaRichEdit::GetParagraphPlate(int paragraphId) const
{
    const int i = IndexOfParagraph(paragraphId);
    return i < 0 ? Rect {} : m_arrays[size_t(i)]->plateRect;
}

void CPDE_CE_ParaRichEdit::SetParagraphPlate(int paragraphId, const Rect& rect)
{
    const int i = IndexOfParagraph(paragraphId);
    if (i < 0)
        return;
    ParaRichEditArrs& arrs = *m_arrays[size_t(i)];
    arrs.plateRect = rect.intersected(m_paragraphs[size_t(i)].pageBox);
    if (arrs.caret)
        arrs.caret->SetClipRect(arrs.plateRect);
}

void CPDE_CE_ParaRichEdit::SetParagraphRect(int paragraphId, const Rect& rect)
{
    const int i = IndexOfParagraph(paragraphId);
    if (i >= 0)
        m_arrays[size_t(i)]->paraRect = rect;
}

void CPDE_CE_ParaRichEdit::UpdateParagraphRects()
{
    if (!m_combination)
        return;
    for (size_t i = 0; i < m_arrays.size() && int(i) < m_combination->CountEdits(); ++i)
        m_arrays[i]->paraRect = m_combination->GetEdit(unsigned(i))->GetContentRect();
}

void CPDE_CE_ParaRichEdit::CollectEditRects(
    std::vector<Rect>& content, std::vector<Rect>& plates) const
{
    if (!m_combination)
        return;
    for (int i = 0; i < m_combination->CountEdits(); ++i) {
        IFX_Edit* edit = m_combination->GetEdit(unsigned(i));
        content.push_back(edit->GetContentRect());
        plates.push_back(edit->GetPlateRect());
    }
}

void CPDE_CE_ParaRichEdit::CollectSelections(std::vector<std::pair<int, int>>& out) const
{
    if (!m_combination)
        return;
    for (int i = 0; i < m_combination->CountEdits(); ++i) {
        int start = 0;
        int end = 0;
        m_combination->GetEdit(unsigned(i))->GetSel(&start, &end);
        out.emplace_back(start, end);
    }
}

void CPDE_CE_ParaRichEdit::RestoreSelections(const std::vector<std::pair<int, int>>& pairs)
{
    if (!m_combination)
        return;
    for (int i = 0; i < m_combination->CountEdits() && size_t(i) < pairs.size(); ++i) {
        if (pairs[size_t(i)].first != pairs[size_t(i)].second)
            m_combination->GetEdit(unsigned(i))
                ->SetSel(pairs[size_t(i)].first, pairs[size_t(i)].second);
    }
}

void CPDE_CE_ParaRichEdit::SelectAllText()
{
    if (!m_combination)
        return;
    for (int i = 0; i < m_combination->CountEdits(); ++i)
        m_combination->GetEdit(unsigned(i))->SetSel(0, -1);
}

void CPDE_CE_ParaRichEdit::ResetAllUndo()
{
    if (!m_combination)
        return;
    for (int i = 0; i < m_combination->CountEdits(); ++i)
        m_combination->GetEdit(unsigned(i))->ResetUndo();
}

bool CPDE_CE_ParaRichEdit::Draw(QPainter* dc, QPainter* device, const QColor& frameColor)
{
    if (m_paragraphs.empty())
        return false;
    for (size_t i = 0; i < m_paragraphs.size() && i < m_arrays.size(); ++i) {
        ParaRichEditArrs& arrs = *m_arrays[i];
        Rect r = arrs.paraRect;
        if (r.height() > 1 && r.width() < 1)
            r.x1 = r.x0 + 2;
        IPDE_PageView* view = m_paragraphs[i].pageView;
        if (!view || (r.width() <= 0 && r.height() <= 0 && m_paragraphs.size() <= 1))
            continue;
        if (r.height() == 0)
            r = inflated(r, 0, 5);
        if (r.width() == 0)
            r = inflated(r, 3, 0);
        qx::pdfcore::IntRect d;
        if (!view->PageRectToDevice(normalized(r), &d))
            continue;
        qx::pdfcore::IntRect pageRect;
        view->GetPageRect(pageRect);
        QRect frame = QRect(d.x0, d.y0, d.width(), d.height()).adjusted(-1, -1, 1, 1);
        frame =
            frame.intersected(QRect(pageRect.x0, pageRect.y0, pageRect.width(), pageRect.height()));
        qx::contentedit::DrawSelectionFrame(dc, frameColor, frame, true);
    }
    Matrix display;
    IPDE_PageView* first = m_paragraphs.front().pageView;
    if (first)
        first->GetDisplayMatrix(display);
    if (!m_combination || !device)
        return true;
    std::vector<Rect> clips;
    for (const CPDE_CE_ParaEditSetup& setup : m_paragraphs)
        clips.push_back(setup.pageBox);
    qx::platform::RenderDevice render(device);
    m_combination->Draw(&render, &display, clips);
    if (IPWL_SpellCheck* checker = GetSpellCheck())
        for (int i = 0; i < m_combination->CountEdits() && i < int(clips.size()); ++i)
            DrawSpellCheckMarks(&render, &display, m_combination->GetEdit(unsigned(i)),
                clips[size_t(i)], {0, 0}, nullptr, checker);
    if (!m_caretSuppressed && m_focusedCaret)
        m_focusedCaret->DrawAppearance(&render, &display);
    return true;
}

IPWL_SpellCheck* CPDE_CE_ParaRichEdit::GetSpellCheck()
{
    if (!m_spellCheck && m_app)
        m_spellCheck = std::make_unique<CPDE_AnnotSpellCheck>(m_app, QStringLiteral("TOUCHUP"));
    return m_spellCheck.get();
}

PWL_Matrix CPDE_CE_ParaRichEdit::GetWindowMatrix(void* attachedData)
{
    (void)attachedData;
    Matrix m;
    if (!m_paragraphs.empty() && m_paragraphs.front().pageView)
        m_paragraphs.front().pageView->GetDisplayMatrix(m);
    return m;
}

QString CPDE_CE_ParaRichEdit::LoadPopupMenuString(CPWL_Wnd* edit, std::int32_t index)
{
    (void)edit;
    QString out;
    if (GetFocusedEdit() && m_editing)
        qx::contentedit::GetEditMenuText(m_app, index, out);
    return out;
}

bool CPDE_CE_ParaRichEdit::CanUndo(CPWL_Wnd* edit)
{
    (void)edit;
    return m_combination != nullptr;
}

bool CPDE_CE_ParaRichEdit::CanRedo(CPWL_Wnd* edit)
{
    (void)edit;
    return m_combination != nullptr;
}

void CPDE_CE_ParaRichEdit::Undo(CPWL_Wnd* edit)
{
    (void)edit;
    if (m_combination)
        m_combination->Undo();
}

void CPDE_CE_ParaRichEdit::Redo(CPWL_Wnd* edit)
{
    (void)edit;
    if (m_combination)
        m_combination->Redo();
}

void CPDE_CE_ParaRichEdit::OnSetCaret(bool visible, const CFX_FloatPoint& head,
    const CFX_FloatPoint& foot, const CFVT_WordPlace& place)
{
    if (!m_app || !m_app->GetActiveDocument() || !m_combination)
        return;
    const int focus = m_combination->GetFocusIndex();
    const int active = m_combination->GetWorkingIndex();
    IFX_Edit* activeEdit = m_combination->GetEdit(unsigned(active));
    if (!activeEdit || focus < 0 || size_t(focus) >= m_arrays.size())
        return;
    m_focusedCaret = m_arrays[size_t(focus)]->caret;
    if (!m_focusedCaret)
        return;
    if (size_t(active) < m_arrays.size()) {
        Rect content = activeEdit->GetContentRect();
        if (content.width() > 1 || content.height() > 1) {
            if (content.width() < 1)
                content.x1 = content.x0 + 2;
            m_arrays[size_t(active)]->paraRect = content;
        }
    }
    if (activeEdit != GetFocusedEdit())
        return;
    CFX_FloatPoint f = foot;
    if (head.y == foot.y) {
        // A caret on an empty line: as high as the line.
        if (IFX_Edit_Iterator* it = activeEdit->GetIterator()) {
            const CFVT_WordPlace old = it->GetAt();
            it->SetAt(place);
            CFVT_LineData line;
            if (it->GetLine(line))
                f.y += line.fLineAscent - line.fLineDescent;
            it->SetAt(old);
        }
    }
    ParaRichEditArrs& arrs = *m_arrays[size_t(focus)];
    arrs.caret->SetClipRect(arrs.paraRect);
    arrs.caret->SetCaret(visible && !activeEdit->IsSelected(), head, f);
}

void CPDE_CE_ParaRichEdit::OnAddUndo(IFX_Edit_UndoItem* item)
{
    (void)item;
    if (!m_combination || !m_editing || m_paragraphs.empty())
        return;
    IFX_Edit* edit = m_combination->GetEdit(unsigned(m_combination->GetWorkingIndex()));
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (!edit || !undo)
        return;
    auto* undoItem =
        new CPDE_CE_ParaUndoItem(m_app, edit, m_undoName, m_paragraphs.front().pageView);
    undo->AddItem(m_paragraphs.front().document, undoItem, 0);
    m_undoItems.push_back(undoItem);
}

void CPDE_CE_ParaRichEdit::OnAddUndo()
{
    if (!m_combination || !m_editing || m_paragraphs.empty())
        return;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (!undo)
        return;
    auto* undoItem = new CPDE_CE_ParaCombinationUndoItem(m_app, m_undoName);
    undoItem->SetChain(m_combination, m_combination->GetFocusIndex());
    undo->AddItem(m_paragraphs.front().document, undoItem, 0);
    m_undoItems.push_back(undoItem);
}

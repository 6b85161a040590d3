/*
 * Turns a text selection or a dragged rectangle into text-markup comments. The base handler feeds
 * the mouse to the document's text-select engine and, on release, reads the selection back:
 * CreateFromSelection takes it page by page to CreateOnPage or CreateReplace, while a caret goes
 * through CreateCaretAtSelection to CreateCaret. These paths share startComment, which makes the
 * annotation, and finishComment, which records it for undo. The area tool does without the engine
 * and builds a quadrilateral per page from its own drag. m_kind decides names and branches, and
 * m_tracking marks a press that still waits for its release.
 */
#include "annot/markup/comment_tools.h"

#include "annot/annot_module.h"
#include "annot/markup/comment_annot.h"
#include "annot/markup/comment_module.h"
#include "annot/markup/comment_undo.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_module.h"
#include "editing/format_tools.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/data_collector.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_view_facade.h"
#include "viewer/text_select.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

constexpr unsigned kLeftButton = 0x1;
constexpr unsigned kShift = 0x4;
constexpr unsigned kControl = 0x8;
constexpr std::uint32_t kPermissionAnnots = 32;

IPDE_PEDocument* documentOf(IPDE_PageView* pv)
{
    IPDE_DocView* view = pv ? pv->GetDocView() : nullptr;
    return view ? view->GetDocument() : nullptr;
}

IPDE_PageView* pageViewOf(IPDE_PEDocument* doc, int page)
{
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    return view ? view->GetPageView(page) : nullptr;
}

// The strings have separate uses: subject goes into the annotation's Subj entry, noun into the
// undo caption and usage to the data collector. They are not interchangeable; "Highlight" has the
// subject "Hilight" but the usage "Highlight".
struct KindNames {
    const char* kind;
    const char* subject;
    const char* noun;
    const char* usage;
};

constexpr KindNames kNames[] = {
    {"Underline", "Underline", "Underline", "Underline"},
    {"Highlight", "Hilight", "Hilight", "Highlight"},
    {"Squiggly", "Squiggly", "Squiggly", "SquigglyUnderline"},
    {"StrikeOut", "Strikethrough", "Strikethrogh", "Strikeout"},
    {"Caret", "Caret", "Caret", "InsertText"},
    {"Replace", "Replace", "Replace", "ReplaceText"},
};

// Gives null for a kind outside the table. GetSubjectText and GetUndoNoun then yield an empty
// string, and reportUsage sends nothing.
const KindNames* namesOf(const QByteArray& kind)
{
    for (const KindNames& n : kNames)
        if (kind == n.kind)
            return &n;
    return nullptr;
}

// Swaps the tool's kind for the time of one creation.
struct KindSwitch {
    KindSwitch(QByteArray& kind, const QByteArray& temporary)
        : m_kind(kind)
        , m_saved(kind)
    {
        // m_kind is a reference, so this changes the tool itself; m_saved already holds the old
        // value. The destructor restores it on early returns too.
        kind = temporary;
    }
    ~KindSwitch() { m_kind = m_saved; }
    QByteArray& m_kind;
    QByteArray m_saved;
};

// The usage event of the kind, with the selected text, when a collector exists.
void reportUsage(const QByteArray& kind, IReader_TextSelectTool* engine)
{
    IReader_DataCollector* collector = GetDataCollector();
    const KindNames* names = namesOf(kind);
    if (collector && names && engine)
        collector->ReportEvent(
            QStringLiteral("Edit"), QString::fromLatin1(names->usage), engine->GetSelectedText());
}

// Takes over the item: it goes to the undo stack or is released here, so the caller must not use
// it afterwards. Nothing is recorded while an undo or redo runs, since a new step would then land
// in the middle of the replay.
void addUndo(IPDE_App* app, IPDE_PEPage* page, IPDE_UndoItem* item)
{
    IPDE_Undo* undo = GetUndoInterface(app);
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (undo && doc && !undo->IsUndoRedoRunning(doc))
        undo->AddItem(doc, item, kUndoDocumentStack);
    else
        item->Release();
}

}  // namespace

CPDE_CommentAnnotToolHandler::CPDE_CommentAnnotToolHandler(IPDE_App* app, const QByteArray& kind)
    : m_app(app)
    , m_cursor(Qt::IBeamCursor)
    , m_kind(kind)
{}

CPDE_CommentAnnotModule* CPDE_CommentAnnotToolHandler::module()
{
    return GetCommentAnnotModule(m_app);
}

// Looks up the engine of the view's document for the current event and keeps it in m_textSelect,
// which OnKeyDown and caretMatrix read later. A view without a document resets it to null.
IReader_TextSelectTool* CPDE_CommentAnnotToolHandler::textSelectTool(IPDE_PageView* pv)
{
    IPDE_PEDocument* doc = documentOf(pv);
    m_textSelect = doc ? doc->GetTextSelectTool() : nullptr;
    return m_textSelect;
}

void CPDE_CommentAnnotToolHandler::setCursor(IPDE_PageView* pv)
{
    if (QWidget* window = pv ? pv->GetWindow() : nullptr)
        window->setCursor(m_cursor);
}

void CPDE_CommentAnnotToolHandler::OnActivate(int)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (doc) {
        // With no annotation selected, a colour or opacity picked next goes to the tool instead of
        // to a comment chosen earlier.
        doc->ClearSelectedAnnots();
        if (IPDE_DocView* view = doc->GetCurrentDocView())
            if (QWidget* window = view->GetHwnd())
                window->setCursor(m_cursor);
    }
    // The argument of ConnectPropertyTools means disconnect, so 0 connects here and the 1 in
    // OnDeactivate disconnects.
    if (CPDE_CommentAnnotModule* m = module()) {
        m->UpdatePropertyTools();
        m->ConnectPropertyTools(0);
    }
}

void CPDE_CommentAnnotToolHandler::OnDeactivate()
{
    if (IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr)
        doc->ClearSelectedAnnots();
    // The engine came from a document that may be gone before the tool is used again.
    m_textSelect = nullptr;
    if (IPDE_PropertyTools* tools = GetPropertyTools(m_app))
        tools->SetEnabled(0);
    if (CPDE_CommentAnnotModule* m = module())
        m->ConnectPropertyTools(1);
}

BOOL CPDE_CommentAnnotToolHandler::OnKeyDown(unsigned key, unsigned flags)
{
    if (!m_tracking || !m_textSelect)
        return 0;
    return m_textSelect->OnKeyDown(int(key), flags, true);
}

BOOL CPDE_CommentAnnotToolHandler::OnChar(unsigned key, unsigned flags)
{
    const bool alt = QGuiApplication::keyboardModifiers() & Qt::AltModifier;
    // The undo shortcut, with Shift for redo. Alt must be up, so that AltGr, which can report
    // Control and Alt together, does not trigger it. The key counts as handled even when there is
    // no document to undo in.
    if (key != 26 || !(flags & kControl) || alt)
        return 0;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (undo && doc) {
        if (flags & kShift)
            undo->Redo(doc);
        else
            undo->Undo(doc);
    }
    return 1;
}

BOOL CPDE_CommentAnnotToolHandler::KeepOnDocumentSwitch()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    return doc && doc->GetXFAType() != 1 && doc->CheckPermission(kPermissionAnnots) ? 1 : 0;
}

BOOL CPDE_CommentAnnotToolHandler::OnLButtonDown(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (!pv)
        return 0;
    IReader_TextSelectTool* engine = textSelectTool(pv);
    // A press on an annotation of the tool's own kind starts no drag: the method leaves with 0
    // before it clears the selection or sets m_tracking.
    if (CReader_Annot* hit = pv->GetAnnotAtPoint(pt.x(), pt.y(), nullptr)) {
        auto* annot = dynamic_cast<CPDE_Annot*>(hit);
        if (annot && annot->GetSubtype() == m_kind)
            return 0;
    }
    IPDE_PEDocument* doc = documentOf(pv);
    if (doc) {
        doc->KillFocusAnnot();
        doc->ClearSelectedAnnots();
    }
    if (engine)
        engine->OnLButtonDown(TextSelectViewOf(pv), pt.x(), pt.y(), false);
    setCursor(pv);
    m_tracking = 1;
    return 1;
}

BOOL CPDE_CommentAnnotToolHandler::OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    IReader_TextSelectTool* engine = pv ? textSelectTool(pv) : nullptr;
    if (!engine)
        return 0;
    if (m_tracking) {
        ITextSelectPageView* view = TextSelectViewOf(pv);
        // The left button is up although a drag is still marked, so its release was missed. The
        // drag is closed and its selection dropped without making a comment.
        if (!(flags & kLeftButton)) {
            engine->OnLButtonUp(view, pt.x(), pt.y());
            engine->ClearSelection();
            if (IPDE_PEDocument* doc = documentOf(pv))
                doc->SetSelection("Annotation", nullptr);
            m_tracking = 0;
        }
        engine->OnMouseMove(view, pt.x(), pt.y());
    }
    setCursor(pv);
    return 1;
}

// Puts "Annotation" back in charge of the selection after the text engine has been at work.
// "PopupSelect" is left as it is.
void CPDE_CommentAnnotToolHandler::fixSelectionKind(IPDE_PEDocument* doc)
{
    if (!doc)
        return;
    const QByteArray kind = doc->GetSelectionHandlerName();
    if (kind != "Annotation" && kind != "PopupSelect")
        doc->SetSelection("Annotation", nullptr);
}

void CPDE_CommentAnnotToolHandler::applyKeepTool()
{
    // The tool stays selected when the setting is 1, which is also the value used when the setting
    // or the registry manager is absent. A value other than 1 can only come from the manager, so
    // m_app is known to be non-null in the branch below.
    IReader_RegistryManager* settings = m_app ? m_app->GetRegistryManager() : nullptr;
    const int keep = settings ? settings->GetProfileInt(QStringLiteral("Keep Tool"),
                                    QStringLiteral("Keep Tool Selected"), 1)
                              : 1;
    if (keep != 1)
        if (IPDE_Tool* annotTool = m_app->GetToolByName("Annot"))
            m_app->SetCurrentTool(annotTool, 0, 0);
}

BOOL CPDE_CommentAnnotToolHandler::OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    if (!pv)
        return 0;
    IPDE_PEDocument* doc = documentOf(pv);
    IReader_TextSelectTool* engine = textSelectTool(pv);
    // Remembered because m_tracking is cleared before the tool may change. A release without a
    // press then does not switch tools.
    const BOOL tracked = m_tracking;
    if (m_tracking && engine) {
        // The engine has to finish the selection before a comment is made from it, and
        // ClearSelection has to wait until afterwards, because the creation methods read the
        // selection from the engine.
        engine->OnLButtonUp(TextSelectViewOf(pv), pt.x(), pt.y());
        const BOOL made =
            m_kind == "Caret" ? CreateCaretAtSelection(pv, flags, pt) : CreateFromSelection(doc);
        if (made && doc)
            doc->SetModified();
    }
    if (engine)
        engine->ClearSelection();
    fixSelectionKind(doc);
    m_tracking = 0;
    if (tracked)
        applyKeepTool();
    return 1;
}

// Handles press, selection and creation in one event: the engine selects from the double click and
// the comment is made at once, with no release needed. m_tracking is set just for that time.
// Unlike OnLButtonUp, this does not apply the keep-tool setting.
BOOL CPDE_CommentAnnotToolHandler::OnLButtonDblClk(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    IReader_TextSelectTool* engine = pv ? textSelectTool(pv) : nullptr;
    if (!engine)
        return 0;
    IPDE_PEDocument* doc = documentOf(pv);
    m_tracking = 1;
    engine->OnLButtonDblClk(TextSelectViewOf(pv), pt.x(), pt.y());
    const BOOL made =
        m_kind == "Caret" ? CreateCaretAtSelection(pv, flags, pt) : CreateFromSelection(doc);
    if (made && doc)
        doc->SetModified();
    engine->ClearSelection();
    m_tracking = 0;
    fixSelectionKind(doc);
    setCursor(pv);
    return 0;
}

BOOL CPDE_CommentAnnotToolHandler::OnMouseWheel(IPDE_PageView* pv, unsigned, short, const QPoint&)
{
    IReader_TextSelectTool* engine = pv ? textSelectTool(pv) : nullptr;
    return engine ? engine->IsRectSelecting() : 1;
}

IPDE_SelectionHandler* CPDE_CommentAnnotToolHandler::GetSelectionHandler()
{
    return m_app ? m_app->GetSelectionHandlerByName("Annotation") : nullptr;
}

IReader_MousePtHandler* CPDE_CommentAnnotToolHandler::GetMousePtHandler()
{
    return m_app ? m_app->GetMousePtHandlerByName("Annotation") : nullptr;
}

// Makes comments from the engine's current selection, inside one undo group, so that a selection
// over several pages is undone in one step. A null document means the active one. It gives 0 when
// there is no engine, no selected page range or no comment made.
BOOL CPDE_CommentAnnotToolHandler::CreateFromSelection(IPDE_PEDocument* document)
{
    IPDE_PEDocument* doc = document ? document : (m_app ? m_app->GetActiveDocument() : nullptr);
    IReader_TextSelectTool* engine = doc ? doc->GetTextSelectTool() : nullptr;
    m_textSelect = engine;
    if (!engine)
        return 0;
    int first = -1, last = -1;
    engine->GetSelectedPageRange(first, last);
    if (first < 0 || last < 0)
        return 0;
    reportUsage(m_kind, engine);
    // The range keeps the direction of the selection. From page 4 back to page 2, count is 3 and
    // step is -1, so the loop visits 4, 3 and 2.
    const int count = std::abs(last - first) + 1;
    const int step = last < first ? -1 : 1;
    m_pageCount = count;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (undo)
        undo->BeginGroup(doc, QStringLiteral("Add %1").arg(GetUndoNoun()), 0);
    // A return after BeginGroup has to pass through here first, or later edits would fall into the
    // group left open.
    auto endGroup = [&] {
        if (undo)
            undo->EndGroup(doc, kUndoDocumentStack);
    };
    // The tool's own mouse handlers send a caret straight to CreateCaretAtSelection, so this
    // branch serves callers that arrive with a finished selection. The outcome is kept in
    // m_result; the return value is 1 either way.
    if (m_kind == "Caret") {
        m_result = CreateCaretAtSelection(pageViewOf(doc, last), 0, {});
        endGroup();
        return 1;
    }
    std::vector<CPDE_Annot*> made;
    // The author is looked up once for all pages. While m_batch is set, startComment writes this
    // value and applyToolAuthor does nothing.
    m_batchAuthor = newCommentAuthor();
    m_batch = true;
    // Clears m_batch on whichever return is taken. If it stayed set, comments made later would get
    // this batch's author.
    struct BatchEnd {
        bool& batch;
        ~BatchEnd() { batch = false; }
    } batchEnd {m_batch};
    for (int i = 0, page = first; i < count; ++i, page += step) {
        CFX_QuadArray quads;
        engine->GetPageSelectionCharRects(page, quads);
        if (quads.empty())
            continue;
        IPDE_PageView* view = pageViewOf(doc, page);
        if (!view)
            continue;
        CPDE_Annot* annot = nullptr;
        // A replacement has one caret, on the first page visited. Text on the further pages is
        // just struck out, with the kind switched so that those comments take the strikeout's
        // subtype and subject. By the test after the loop m_kind is "Replace" again.
        if (m_kind == "Replace" && page == first) {
            CreateReplace(view, &annot, quads);
        } else if (m_kind == "Replace") {
            KindSwitch swap(m_kind, "StrikeOut");
            CreateOnPage(view, &annot, quads);
        } else {
            CreateOnPage(view, &annot, quads);
        }
        if (annot)
            made.push_back(annot);
    }
    if (made.empty()) {
        endGroup();
        return 0;
    }
    // CreateReplace hands out the caret, not the strikeout, so the popup opened here is the one
    // for the replacement text. The current view is passed on if it shows the comment's page.
    if (m_kind == "Replace") {
        if (auto* comment = dynamic_cast<CPDE_CommentAnnot*>(made.front())) {
            IPDE_DocView* docView = doc->GetCurrentDocView();
            IPDE_PageView* current = docView ? docView->GetCurrentPageView() : nullptr;
            const bool here = current && current->GetPage() == comment->GetPage();
            comment->ShowPopup(1, here ? current : nullptr, here ? 1 : 0);
        }
    } else {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (auto* comment = dynamic_cast<CPDE_CommentAnnot*>(*it))
                comment->ShowPopup(0, nullptr, 0);
    }
    endGroup();
    return 1;
}

// Joins neighbouring quadrilaterals on one line into a single one and widens bounds to cover them.
// The caller must seed bounds with a point of the first quadrilateral, because it is only ever
// widened. A null numbers collects bounds alone; an empty list changes nothing.
void CPDE_CommentAnnotToolHandler::MergeQuads(
    Rect& bounds, const CFX_QuadArray& quads, Object* numbers)
{
    if (quads.empty())
        return;
    std::vector<double> values;
    auto emitLine = [&](const CFX_Quad& q) {
        const Point &a = q[0], &b = q[1], &c = q[2], &d = q[3];
        // Corners arrive in order around the shape but are written in two rows. An upright box
        // with a (10,20), b (50,20), c (50,40), d (10,40) gives 10 40 50 40 10 20 50 20: upper
        // left, upper right, lower left, lower right.
        if (numbers)
            values.insert(values.end(), {a.x, d.y, b.x, c.y, d.x, a.y, c.x, b.y});
        for (const Point& p : q) {
            bounds.x0 = std::min(bounds.x0, p.x);
            bounds.y0 = std::min(bounds.y0, p.y);
            bounds.x1 = std::max(bounds.x1, p.x);
            bounds.y1 = std::max(bounds.y1, p.y);
        }
    };
    CFX_Quad line = quads.front();
    for (size_t i = 1; i < quads.size(); ++i) {
        const CFX_Quad& q = quads[i];
        // Both edges must have exactly equal heights, and the next piece must touch, overlap or
        // start within 0.5 of the line's end. If the line ends at x 50, a piece starting at 50.3
        // extends it, while one starting at 52 begins a new quadrilateral.
        const bool sameLine = q[0].y == line[0].y && q[2].y == line[2].y &&
            (line[1].x >= q[0].x || std::fabs(line[1].x - q[0].x) <= 0.5f);
        if (sameLine) {
            line[1].x = q[1].x;
            line[2].x = q[2].x;
        } else {
            emitLine(line);
            line = q;
        }
    }
    // The loop writes a line when the next one begins, so the last is still waiting here.
    emitLine(line);
    if (numbers)
        numbers->appendReals(values.data(), int(values.size()));
}

void CPDE_CommentAnnotToolHandler::SetDefaultBorder(CPDE_Annot* annot)
{
    auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot);
    if (!markup)
        return;
    const Object dict = markup->GetAnnotDict();
    Object border = Object::newArray(dict.document(), 3);
    border.append(Object::integer(0));
    border.append(Object::integer(0));
    border.append(Object::integer(1));
    markup->SetBorder(border);
}

void CPDE_CommentAnnotToolHandler::GetSubjectText(QString& out)
{
    const KindNames* names = namesOf(m_kind);
    out = names ? QString::fromLatin1(names->subject) : QString();
}

QString CPDE_CommentAnnotToolHandler::GetUndoNoun() const
{
    const KindNames* names = namesOf(m_kind);
    return names ? QString::fromLatin1(names->noun) : QString();
}

float CPDE_CommentAnnotToolHandler::Truncate(float value, int decimals)
{
    long long power = 1;
    for (int i = 0; i < decimals; ++i)
        power *= 10;
    return float(static_cast<long long>(value * float(power))) / float(power);
}

CPDE_CommentAnnot* CPDE_CommentAnnotToolHandler::startComment(
    IPDE_PEPage* page, const QByteArray& subtype)
{
    auto* annot = dynamic_cast<CPDE_CommentAnnot*>(page->CreateAnnot(subtype, Rect {}));
    if (!annot)
        return nullptr;
    Object dict = annot->GetAnnotDict();
    // Made now: the modification date the page gave it on taking it is its creation date too.
    if (const Object made = dict.get("M"); made.isString()) {
        dict.set("CreationDate", made);
    } else {
        CPDE_DateTime now;
        now.SetCurrentTime();
        annot->SetCreationDate(now);
        annot->SetModificationDate(now);
    }
    // The subject follows m_kind, not the subtype passed in. The caret of a replacement is
    // therefore a "Caret" annotation whose Subj is "Replace".
    QString subject;
    GetSubjectText(subject);
    dict.set("Subj", Object::textString(subject));
    // Within a batch a missing author leaves the T entry unset. Otherwise the general default is
    // written first, and applyToolAuthor later replaces it when there is a current tool.
    if (m_batch) {
        if (m_batchAuthor)
            dict.set("T", Object::textString(*m_batchAuthor));
    } else if (IPDE_Markup* markup = GetMarkupInterface(m_app)) {
        dict.set("T", Object::textString(markup->GetDefaultAuthor()));
    }
    return annot;
}

// Prefers the default author of the current tool, then the general one. nullopt means that neither
// source exists, which startComment treats differently from an empty name.
std::optional<QString> CPDE_CommentAnnotToolHandler::newCommentAuthor()
{
    CPDE_CommentAnnotModule* m = module();
    if (IPDE_Tool* current = m && m_app ? m_app->GetCurrentTool() : nullptr)
        return m->GetToolDefaultAuthor(current->GetName());
    if (IPDE_Markup* markup = GetMarkupInterface(m_app))
        return markup->GetDefaultAuthor();
    return std::nullopt;
}

void CPDE_CommentAnnotToolHandler::applyToolAuthor(CPDE_Annot* annot)
{
    if (m_batch)
        return;  // startComment gave it the batch's author
    CPDE_CommentAnnotModule* m = module();
    if (IPDE_Tool* current = m && m_app ? m_app->GetCurrentTool() : nullptr)
        annot->SetAuthor(m->GetToolDefaultAuthor(current->GetName()));
}

// The last step for a new comment, after its properties are set. The undo item marks it as added
// and passes to addUndo, which then owns it.
void CPDE_CommentAnnotToolHandler::finishComment(IPDE_PEPage* page, CPDE_Annot* annot)
{
    page->InvalidateAnnotInOtherViews(nullptr, annot);
    if (IPDE_Markup* markup = GetMarkupInterface(m_app))
        markup->RegisterKnownAnnot(annot);
    auto* item = new CPDE_CommentAnnotUndoItem(page, annot->GetAnnotDict());
    item->SetAdded();
    addUndo(m_app, page, item);
}

// Makes one comment of the current kind from all quadrilaterals of a page, using the module's
// colour and opacity or the initial green and 100 without a module. out is set to null first, so
// after a failure the caller never reads an old pointer.
BOOL CPDE_CommentAnnotToolHandler::CreateOnPage(
    IPDE_PageView* view, CPDE_Annot** out, const CFX_QuadArray& quads)
{
    if (out)
        *out = nullptr;
    IPDE_PEPage* page = view ? view->GetPage() : nullptr;
    if (quads.empty() || !page)
        return 0;
    CPDE_CommentAnnot* annot = startComment(page, m_kind);
    if (!annot)
        return 0;
    if (out)
        *out = annot;
    Object dict = annot->GetAnnotDict();
    // Seeded with a corner of the text; starting from an empty rectangle at the origin would
    // stretch the comment to (0,0).
    Rect bounds {quads[0][0].x, quads[0][0].y, quads[0][0].x, quads[0][0].y};
    // Eight numbers per quadrilateral is the upper limit; after merging, fewer may be filled in.
    Object numbers = Object::newArray(dict.document(), int(quads.size()) * 8);
    MergeQuads(bounds, quads, &numbers);
    annot->SetQuadPoints(numbers);
    annot->SetRect(bounds);
    CPDE_CommentAnnotModule* m = module();
    annot->SetColor(m ? m->GetCurrentColor() : CPDE_CommentAnnotModule::kInitialColor, 0);
    annot->SetOpacity(m ? m->GetCurrentOpacity() : 100);
    applyToolAuthor(annot);
    annot->SetFlags(4);
    SetDefaultBorder(annot);
    annot->UpdateAppearance();
    finishComment(page, annot);
    return 1;
}

Matrix CPDE_CommentAnnotToolHandler::caretMatrix(const CPDE_TextCaret& caret, int page)
{
    // The direction of the caret's text run; a vertical run turns three quarters further.
    ITextSelectDocument* source = m_textSelect ? m_textSelect->GetDocument() : nullptr;
    IReader_TextPage* text = source ? source->GetTextPage(page) : nullptr;
    const PDE_TextObjectStyle* style =
        text && caret.textObject >= 0 ? text->GetTextObjectStyle(caret.textObject) : nullptr;
    Matrix m;
    if (style) {
        // The run's direction serves as cosine and sine of a rotation: (1,0) gives {1,0,0,1} and
        // (0,1) gives {0,1,-1,0}. Without a style the default matrix stays.
        m = {style->direction.x, style->direction.y, -style->direction.y, style->direction.x, 0, 0};
        if (style->vertical) {
            constexpr float kTurn = 4.712389f;
            // Each entry is turned through its own angle by three quarters of a circle. The clamps
            // keep acos and asin from returning NaN when rounding puts a value slightly outside -1
            // to 1. For {1,0,0,1} the result is {0,-1,1,0}, which CreateCaret takes as running
            // down.
            const float a = std::cos(std::acos(std::clamp(m.a, -1.0f, 1.0f)) + kTurn);
            const float b = std::sin(std::asin(std::clamp(m.b, -1.0f, 1.0f)) + kTurn);
            const float c = -std::sin(std::asin(std::clamp(-m.c, -1.0f, 1.0f)) + kTurn);
            const float d = std::cos(std::acos(std::clamp(m.d, -1.0f, 1.0f)) + kTurn);
            m = {a, b, c, d, 0, 0};
        }
    }
    return {Truncate(m.a, 4), Truncate(m.b, 4), Truncate(m.c, 4), Truncate(m.d, 4), 0, 0};
}

// Places a caret comment at the engine's focus caret, and gives 0 when there is none. m_start
// receives the caret's position and text object.
BOOL CPDE_CommentAnnotToolHandler::CreateCaretAtSelection(
    IPDE_PageView* view, unsigned, const QPoint&)
{
    IReader_TextSelectTool* engine = view ? textSelectTool(view) : nullptr;
    if (!engine)
        return 0;
    int page = view->GetPage() ? view->GetPage()->GetPageIndex() : -1;
    if (!engine->GetFocusCaret(page, m_start) || m_start.index == -1)
        return 0;
    reportUsage(m_kind, engine);
    // The view is looked up again from the page number that went through GetFocusCaret, so the
    // comment goes to that page; the view passed in is the fallback.
    IPDE_PageView* target = pageViewOf(documentOf(view), page);
    if (!target)
        target = view;
    const Matrix m = caretMatrix(m_start, page);
    CPDE_CommentAnnotModule* mod = module();
    return CreateCaret(target, m_start.left, m_start.right, m_start.bottom, m_start.top,
        mod ? mod->GetCurrentColor() : CPDE_CommentAnnotModule::kInitialColor,
        mod ? mod->GetCurrentOpacity() : 100, &m, nullptr, 0);
}

// Makes a caret comment beside the text edge given by L, R, B and T in page coordinates. The
// matrix tells how the text runs, and null means the default one. objectNumber, if given, receives
// the number by which CreateReplace finds the annotation again. A non-zero noPopup leaves opening
// the popup to the caller.
BOOL CPDE_CommentAnnotToolHandler::CreateCaret(IPDE_PageView* view, float L, float R, float B,
    float T, COLORREF color, int opacity, const Matrix* textMatrix, int* objectNumber, BOOL noPopup)
{
    IPDE_PEPage* page = view ? view->GetPage() : nullptr;
    if (!page)
        return 0;
    const Matrix m = textMatrix ? *textMatrix : Matrix {};
    constexpr float kTolerance = 0.7753982f;
    constexpr float kQuarter = 1.5707964f;
    // The sines b and c tell the text's direction. Both must lie within about 44 degrees of a
    // quarter turn, with opposite signs, to count as up or down; all other text, upside-down text
    // included, takes the horizontal branch.
    const float sb = std::asin(std::clamp(m.b, -1.0f, 1.0f));
    const float sc = std::asin(std::clamp(m.c, -1.0f, 1.0f));
    const bool down = IsNear(sb, -kQuarter, kTolerance) && IsNear(sc, kQuarter, kTolerance);
    const bool up = !down && IsNear(sb, kQuarter, kTolerance) && IsNear(sc, -kQuarter, kTolerance);
    CPDE_CommentAnnot* annot = startComment(page, "Caret");
    if (!annot)
        return 0;
    IPDE_DocView* docView = view->GetDocView();
    // The view's rotation and the page's own Rotate entry add up: a view turned by one quarter on
    // a page with Rotate 90 gives 180, the value tested below.
    int rotation = (docView ? docView->GetRotation() : 0) * 90;
    if (qx::pdfcore::Document* pdf = page->GetDocument()->GetPDFDocument())
        rotation +=
            int(qx::pdfcore::pageDictionary(*pdf, page->GetPageIndex()).get("Rotate").toInt());
    annot->SetIntentName(m_kind == "Replace" ? "Replace" : "Caret");
    if (objectNumber)
        *objectNumber = annot->GetAnnotDict().objectNumber();
    applyToolAuthor(annot);
    annot->SetColor(color, 0);
    annot->SetOpacity(opacity);
    annot->SetFlags(4);
    Rect r;
    float fringe = 0;
    if (up || down) {
        // For sideways text the symbol lies across the line, with its size taken from the
        // whole-number parts of the edges. Running up with L 100, R 112, B 200 and T 200, s is 12,
        // x goes from 107.5 to 116.5, y from 196.94 to 203.06, and the fringe is about 1.02.
        const float s = std::max(
            std::fabs(std::trunc(R) - std::trunc(L)), std::fabs(std::trunc(T) - std::trunc(B)));
        r.x0 = up ? L + 0.625f * s : L - 0.375f * s;
        r.x1 = up ? R + 0.375f * s : R - 0.625f * s;
        r.y0 = B - 0.255f * s;
        r.y1 = B + 0.255f * s;
        fringe = std::floor((r.y1 - r.y0) * 1000) / 6000;
    } else {
        // The size follows the text height. With L and R 100, B 700 and T 712, s is 12, x goes
        // from 96.7 to 103.3, y from 694.6 to 704.5, and the fringe is about 1.32. At a rotation
        // of 180 the offset is taken from B, giving y from 692.5 to 702.4.
        const float s = std::fabs(std::trunc(T) - std::trunc(B));
        r.x0 = L >= R ? R - 0.275f * s : L;
        r.x1 = L <= R ? R + 0.275f * s : L;
        if (rotation == 180) {
            r.y0 = B - 0.625f * s;
            r.y1 = r.y0 + 0.825f * s;
        } else {
            r.y1 = T - 0.625f * s;
            r.y0 = r.y1 - 0.825f * s;
        }
        fringe = std::floor((r.x1 - r.x0) * 1000) / 5000;
    }
    annot->SetRect(r);
    annot->SetFringe({fringe, fringe, fringe, fringe});
    annot->SetCaretMatrix(m.a, m.b, m.c, m.d, 0, 0);
    // The selection handler is set before the popup opens. CreateReplace skips this part, because
    // its caret has yet to be joined to the strikeout.
    if (!noPopup) {
        if (IPDE_PEDocument* doc = page->GetDocument())
            doc->SetSelection("Annotation", nullptr);
        annot->ShowPopup(1, nullptr, 1);
    }
    annot->UpdateAppearance();
    annot->ClearCachedAppearance();
    finishComment(page, annot);
    return 1;
}

// A replacement is two annotations: a strikeout over the old text and a caret that carries the new
// text. The strikeout is made first, then the caret, then the strikeout joins the caret's group.
// out receives the caret.
BOOL CPDE_CommentAnnotToolHandler::CreateReplace(
    IPDE_PageView* view, CPDE_Annot** out, const CFX_QuadArray& quads)
{
    if (out)
        *out = nullptr;
    IReader_TextSelectTool* engine = view ? textSelectTool(view) : nullptr;
    IPDE_PEPage* page = view ? view->GetPage() : nullptr;
    if (!engine || !page || quads.empty())
        return 0;
    CPDE_Annot* strike = nullptr;
    {
        // The block ends the switch before CreateCaret runs, since that method needs m_kind to be
        // "Replace" again for its intent and subject.
        KindSwitch swap(m_kind, "StrikeOut");
        if (!CreateOnPage(view, &strike, quads) || !strike)
            return 0;
    }
    auto* strikeOut = dynamic_cast<CPDE_CommentAnnot*>(strike);
    Object strikeDict = strike->GetAnnotDict();
    strikeDict.set("Subj", Object::textString(QStringLiteral("Replace")));
    strikeOut->SetIntentName("StrikeOutTextEdit");
    // The caret sits at the start of the first quadrilateral, turned as its text runs.
    const CFX_Quad& q = quads.front();
    const Point &a = q[0], &b = q[1], &c = q[2], &d = q[3];
    Matrix m;
    // The direction is read from the order of the corners. With a (112,200), b (112,260) and d
    // (100,200), the first test fails, as b is not right of a; the second holds and gives
    // {0,1,-1,0}, text running up. If no case fits, the default matrix stays.
    if (b.x > a.x && c.y > b.y)
        m = {};
    else if (a.x > d.x && b.y > a.y)
        m = {0, 1, -1, 0, 0, 0};
    else if (c.x < d.x && a.y > d.y)
        m = {-1, 0, 0, -1, 0, 0};
    else if (c.x > b.x && d.y > c.y)
        m = {0, -1, 1, 0, 0, 0};
    m = {Truncate(m.a, 4), Truncate(m.b, 4), Truncate(m.c, 4), Truncate(m.d, 4), 0, 0};
    int focusPage = page->GetPageIndex();
    engine->GetFocusCaret(focusPage, m_end);
    engine->GetFocusCaret(focusPage, m_start);
    // The text object's own direction is more exact than the four right-angled cases, so it wins
    // when the caret belongs to one.
    if (m_start.textObject >= 0)
        m = caretMatrix(m_start, focusPage);
    CPDE_CommentAnnotModule* mod = module();
    int number = 0;
    // Corners d and a bound the edge where the text begins. For upright text their x is equal, so
    // L equals R and the caret is centred on that edge.
    if (!CreateCaret(view, d.x, a.x, a.y, d.y,
            mod ? mod->GetCurrentColor() : CPDE_CommentAnnotModule::kInitialColor,
            mod ? mod->GetCurrentOpacity() : 100, &m, &number, 1))
        return 0;
    CPDE_CommentAnnot* caret = nullptr;
    if (qx::pdfcore::Document* pdf = page->GetDocument()->GetPDFDocument()) {
        // CreateCaret reports success but no pointer, so the annotation is found again by its
        // object number.
        const Object ref = Object::reference(*pdf, number);
        caret = dynamic_cast<CPDE_CommentAnnot*>(page->FindAnnotByDict(ref));
    }
    if (!caret)
        return 0;
    caret->SetIntentName("Replace");
    applyToolAuthor(strikeOut);
    // The caret leads the group and the strikeout is its member; the relations are rebuilt after
    // the join so that they reflect it.
    strikeOut->JoinGroup(caret);
    RebuildAnnotRelations(caret);
    if (out)
        *out = caret;
    // Added after the items of the strikeout and the caret, so that undo, going backwards, undoes
    // the grouping before it removes either comment.
    auto* group = new CPDE_CommentUndoItemGroup(caret);
    group->SetMember(strikeOut);
    addUndo(m_app, page, group);
    return 1;
}

// ---- Area highlight ----

CPDE_CommentAnnotHilightAreaToolHandler::CPDE_CommentAnnotHilightAreaToolHandler(IPDE_App* app)
    : CPDE_CommentAnnotToolHandler(app, "Highlight")
{
    // The base class's I-beam stays when no such cursor is available.
    if (IPDE_Annot* base = GetBaseAnnotInterface(app))
        if (const QCursor* cursor = base->GetCursor(2))
            m_cursor = *cursor;
}

// Begins a rectangle without the text engine. The start is kept in device and in page coordinates;
// from the page point Draw can place the corner again after scrolling.
BOOL CPDE_CommentAnnotHilightAreaToolHandler::OnLButtonDown(
    IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (!pv)
        return 0;
    if (IPDE_PEDocument* doc = documentOf(pv)) {
        doc->KillFocusAnnot();
        doc->ClearSelectedAnnots();
    }
    m_tracking = 1;
    m_deviceStart = m_deviceEnd = pt;
    m_rect = {};
    m_view = m_startView = pv;
    m_startPage = m_endPage = pv->GetPage() ? pv->GetPage()->GetPageIndex() : -1;
    pv->DevicePointToPage(pt.x(), pt.y(), &m_pageStart.x, &m_pageStart.y);
    m_pageEnd = m_pageStart;
    return 1;
}

BOOL CPDE_CommentAnnotHilightAreaToolHandler::OnMouseMove(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    setCursor(pv);
    if (!m_tracking || !m_view)
        return 1;
    IPDE_DocView* docView = m_view->GetDocView();
    if (QWidget* window = m_view->GetWindow()) {
        const QRect client = window->rect();
        // A pointer outside the window scrolls the document by 20 towards it on each move, so a
        // drag can reach text that was out of sight.
        const int dx = pt.x() > client.right() ? 20 : (pt.x() < client.left() ? -20 : 0);
        const int dy = pt.y() > client.bottom() ? 20 : (pt.y() < client.top() ? -20 : 0);
        if ((dx || dy) && docView) {
            QPoint moved;
            docView->ScrollBy(moved, dx, dy);
        }
    }
    if (pv && pv != m_view) {
        m_view = pv;
        m_endPage = pv->GetPage() ? pv->GetPage()->GetPageIndex() : m_endPage;
    }
    if (pt == m_deviceEnd)
        return 0;
    m_deviceEnd = pt;
    int w = m_deviceEnd.x() - m_deviceStart.x();
    int h = m_deviceEnd.y() - m_deviceStart.y();
    // Shift makes a square from the shorter side but keeps the direction of the drag: -60 by 40
    // becomes -40 by 40.
    if (flags & kShift) {
        const int side = std::min(std::abs(w), std::abs(h));
        w = w < 0 ? -side : side;
        h = h < 0 ? -side : side;
    }
    const QRect previous = m_rect;
    m_rect = QRect(m_deviceStart, QPoint(m_deviceStart.x() + w, m_deviceStart.y() + h));
    // Takes the end after the Shift rule, so that Draw and OnLButtonUp use the square too. For a
    // drag up or to the left, m_rect is not normalised and this is still the moving corner.
    m_deviceEnd = m_rect.bottomRight();
    m_startView->DevicePointToPage(
        m_deviceStart.x(), m_deviceStart.y(), &m_pageStart.x, &m_pageStart.y);
    m_view->DevicePointToPage(m_deviceEnd.x(), m_deviceEnd.y(), &m_pageEnd.x, &m_pageEnd.y);
    // Covers the old and the new rectangle, so that a shrinking drag leaves no trace; the margin
    // takes in the edges.
    if (QWidget* window = m_view->GetWindow())
        window->update(previous.normalized().united(m_rect.normalized()).adjusted(-1, -1, 2, 2));
    return 1;
}

// Turning the wheel can bring another page under the pointer without a mouse move, so the end page
// is updated here as well.
BOOL CPDE_CommentAnnotHilightAreaToolHandler::OnMouseWheel(
    IPDE_PageView* pv, unsigned, short, const QPoint&)
{
    if (pv && pv != m_view) {
        m_view = pv;
        m_endPage = pv->GetPage() ? pv->GetPage()->GetPageIndex() : m_endPage;
    }
    if (pv)
        if (QWidget* window = pv->GetWindow())
            window->update();
    return 0;
}

// Paints the translucent drag rectangle. It also writes m_deviceStart, recomputed from the page
// point, so the corner stays on its place in the page when the view scrolls.
void CPDE_CommentAnnotHilightAreaToolHandler::Draw(IPDE_PageView*, QPainter* dc, QPainter*, int)
{
    if (!m_tracking || !dc || !m_startView)
        return;
    int x = 0, y = 0;
    m_startView->PagePointToDevice(m_pageStart.x, m_pageStart.y, &x, &y);
    m_deviceStart = {x, y};
    const QRect rect = QRect(m_deviceStart, m_deviceEnd).normalized();
    dc->save();
    dc->fillRect(rect, QColor(0, 0, 125, 127));
    dc->restore();
}

// Splits the drag by page: each page's rectangle is cut with the dragged one, and a remaining part
// becomes a highlight of its own on that page.
BOOL CPDE_CommentAnnotHilightAreaToolHandler::OnLButtonUp(
    IPDE_PageView* pv, unsigned, const QPoint&)
{
    IPDE_PEDocument* doc = documentOf(m_view ? m_view : pv);
    const QRect drag = QRect(m_deviceStart, m_deviceEnd).normalized();
    // Sorted so that a drag from a later page to an earlier one works too. A page number of -1
    // makes the loop end at once.
    const int from = std::min(m_startPage, m_endPage);
    const int to = std::max(m_startPage, m_endPage);
    for (int index = from; doc && index >= 0 && index <= to; ++index) {
        IPDE_PageView* view = pageViewOf(doc, index);
        if (!view)
            continue;
        qx::pdfcore::IntRect pageRect;
        view->GetPageRect(pageRect);
        const QRect device =
            QRect(QPoint(pageRect.x0, pageRect.y0), QPoint(pageRect.x1, pageRect.y1))
                .normalized()
                .intersected(drag);
        if (device.isEmpty())
            continue;
        Rect r;
        // right() and bottom() of a QRect name the last pixel inside: from 10 to 49 it is 40 wide,
        // so adding 1 gives the outer edge 50.
        view->DeviceRectToPage(
            device.left(), device.top(), device.right() + 1, device.bottom() + 1, r);
        const float width = std::fabs(r.x1 - r.x0), height = std::fabs(r.y1 - r.y0);
        // Treated as a click, not a drag. Both sides have to be small: 30 by 1 still makes a
        // highlight.
        if (width < 2 && height <= 2) {
            m_tracking = 0;
            return 1;
        }
        // Device y grows downwards and page y usually upwards, so the converted corners may be
        // swapped. The order below, around the box from its lowest x and y, is the one MergeQuads
        // expects.
        const float x0 = std::min(r.x0, r.x1), x1 = std::max(r.x0, r.x1);
        const float y0 = std::min(r.y0, r.y1), y1 = std::max(r.y0, r.y1);
        const CFX_QuadArray quads {
            {Point {x0, y0}, Point {x1, y0}, Point {x1, y1}, Point {x0, y1}}};
        CPDE_Annot* annot = nullptr;
        CreateOnPage(view, &annot, quads);
        if (annot) {
            // The entry sets this comment apart from a text highlight. CreateOnPage has already
            // built the appearance, so it is updated again with the entry in place.
            annot->GetAnnotDict().set("AreaHi", Object::textString(QStringLiteral("AreaHi")));
            annot->UpdateAppearance();
        }
        if (QWidget* window = view->GetWindow())
            window->update(drag.adjusted(-1, -1, 2, 2));
    }
    if (doc)
        doc->SetModified();
    // The drag's views and pages are dropped before applyKeepTool may hand over to another tool.
    m_view = m_startView = nullptr;
    m_startPage = m_endPage = -1;
    m_rect = {};
    applyKeepTool();
    m_tracking = 0;
    return 1;
}

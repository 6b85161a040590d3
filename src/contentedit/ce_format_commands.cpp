// The text format commands of the edit tool: font, size, colour, styles, scripts, spacing, scale,
// leading, alignment and indent applied to the chain of edits with their undo steps, and the
// format of the caret shown in the format toolbar.
#include "contentedit/ce_edit_tool.h"

#include "contentedit/ce_para_rich_edit.h"
#include "contentedit/ce_settings.h"
#include "contentedit/ce_utils.h"
#include "editing/format_tools.h"
#include "editing/undo.h"
#include "editing/undo_impl.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "widgets/font_map.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Values that differ by less than this are the same for the size, spacing and leading commands.
constexpr float kFormatEpsilon = 0.001f;

// The comparison is strict: 12 and 12.0005 are the same, 12 and 12.002 are not.
bool sameValue(float a, float b)
{
    return std::abs(a - b) < kFormatEpsilon;
}

// The bracket a command writes into the trace.
class Trace {
public:
    // Writes the entry line, and the destructor writes the matching exit line, so a command that
    // returns early still closes its bracket. It has to be a named local: a temporary would write
    // both lines at once. The suffix appears in the entry line only.
    Trace(IPDE_App* app, const char* name, const char* entrySuffix = "")
        : m_app(app)
        , m_name(QStringLiteral("EditTool::") + QLatin1String(name))
    {
        if (m_app)
            m_app->WriteLog(m_name + QLatin1String(entrySuffix));
    }
    ~Trace()
    {
        if (m_app)
            m_app->WriteLog(m_name + QStringLiteral(" [Exit]"));
    }
    // A copy would write a second exit line when it is destroyed.
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

private:
    IPDE_App* m_app;
    QString m_name;
};

// A pair with equal ends is a bare caret: {4, 4} does not count, {2, 5} does. An empty list has no
// selection.
bool anySelected(const std::vector<std::pair<int, int>>& selections)
{
    for (const auto& s : selections)
        if (s.first != s.second)
            return true;
    return false;
}

// Text drawn in render mode 3: seen on no device, read by find and copy.
constexpr std::int32_t kInvisibleMode = 3;

// The words [begin, end) of an edit: their width, their width at 100 % scaling, and whether
// they are all invisible text of one line.
struct RunMeasure {
    float width = 0;
    // FitInvisibleRun divides by this to get the scaling that gives a run its former width.
    float natural = 0;
    bool invisible = false;
};

// An invalid range, a missing iterator or an unreadable word gives an empty measure, whose
// invisible flag is false. Callers that go on to rescale test that flag first.
RunMeasure measureRun(IFX_Edit* edit, int begin, int end)
{
    RunMeasure m;
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it || end <= begin)
        return m;
    // The iterator is set before the first word and NextWord steps onto it, so a word's place has
    // an index one above the word's own. For begin 2 and end 5 the places 3, 4 and 5 are measured
    // and 6 ends the loop.
    it->SetAt(edit->WordIndexToWordPlace(begin));
    int count = 0;
    bool invisible = true;
    CFVT_WordPlace first;
    while (invisible && it->NextWord()) {
        const CFVT_WordPlace place = it->GetAt();
        if (edit->WordPlaceToWordIndex(place) > end)
            break;
        CFVT_WordData w;
        if (!it->GetWord(w))
            return {};
        if (count == 0)
            first = place;
        const float scale = w.WordProps.fHorzScale;
        // One visible word, a scaling of zero or less, or a word in another section or line than
        // the first ends the walk and rules the run out.
        invisible = w.WordProps.nProperty14 == kInvisibleMode && scale > 0 &&
            place.nSecIndex == first.nSecIndex && place.nLineIndex == first.nLineIndex;
        m.width += w.fWidth;
        // A word 4.5 wide at 90 % counts as 5. The floor keeps the division finite for a scaling
        // of zero, because the word that fails the test above is still added before the loop
        // stops.
        m.natural += w.fWidth * 100 / std::max(scale, 0.01f);
        ++count;
    }
    // The count must be complete: a walk that ran out of words early does not pass. A natural
    // width above zero lets FitInvisibleRun divide by it.
    m.invisible = invisible && count == end - begin && m.natural > 0;
    return m;
}

// The word of index k is a letter or digit of invisible text.
bool invisibleLetterAt(IFX_Edit* edit, int k)
{
    // An index outside the text answers false, which is what ends the two scans in
    // BeginInvisibleRun at the ends of the text.
    IFX_Edit_Iterator* it = edit->GetIterator();
    if (!it || k < 0 || k >= edit->GetTotalWords())
        return false;
    it->SetAt(edit->WordIndexToWordPlace(k));
    CFVT_WordData w;
    // The step from place k must land on k + 1, as in measureRun; any other index means the word
    // reached is not word k.
    return it->NextWord() && edit->WordPlaceToWordIndex(it->GetAt()) == k + 1 && it->GetWord(w) &&
        w.WordProps.nProperty14 == kInvisibleMode && QChar(w.Word).isLetterOrNumber();
}

}  // namespace

// Records the invisible run at the caret or selection, with its width and the word total, before
// the text changes. FitInvisibleRun takes the record afterwards and stretches or squeezes the
// changed run to that width. Invisible text often lies over a scanned image, where its width has
// to go on matching the picture.
void CPDE_CE_EditToolHandler::BeginInvisibleRun(bool backspace)
{
    // Cleared first, so that each early return below leaves FitInvisibleRun nothing to do.
    m_keystrokeRun = {};
    IFX_Edit* edit = m_richEdit ? m_richEdit->GetFocusedEdit() : nullptr;
    // A selection that lies in the chain but not in the focused edit rules the run out, since only
    // the focused edit is measured.
    if (!edit || m_format.renderMode != kInvisibleMode ||
        (m_richEdit->HasSelection() && !edit->IsSelected()))
        return;
    InvisibleRun run;
    run.edit = edit;
    const int caret = edit->GetCaret();
    const int total = edit->GetTotalWords();
    if (edit->IsSelected()) {
        // The remembered run is continued only if nothing seems to have happened since: same edit,
        // same word total, the caret at its end and its width within 0.05 of the old one.
        // Otherwise its indexes could point at other words.
        edit->GetSel(&run.begin, &run.end);
    } else if (m_invisibleRun.edit == edit && m_invisibleRun.total == total &&
        m_invisibleRun.end == caret && m_invisibleRun.begin < caret &&
        std::abs(measureRun(edit, m_invisibleRun.begin, caret).width - m_invisibleRun.width) <
            0.05f) {
        // The run typed so far (perhaps with a space in it) goes on.
        run = m_invisibleRun;
    } else {
        // Grows from the caret to both sides over letters and digits. With the caret at 5 inside
        // the letters 3 to 7, begin moves down to 3 and end up to 8, one past the last letter.
        run.begin = run.end = caret;
        while (invisibleLetterAt(edit, run.begin - 1))
            --run.begin;
        while (invisibleLetterAt(edit, run.end))
            ++run.end;
    }
    // A backspace at the start of the run removes the word before it, which is not part of the
    // run.
    if (run.begin >= run.end || (backspace && !edit->IsSelected() && caret <= run.begin))
        return;
    const RunMeasure m = measureRun(edit, run.begin, run.end);
    if (!m.invisible)
        return;
    run.width = m.width;
    // The growth or shrinkage of the run is later worked out from this total.
    run.total = total;
    m_keystrokeRun = run;
}

void CPDE_CE_EditToolHandler::FitInvisibleRun()
{
    // The record is moved out and both members are cleared, so it serves one change only. The run
    // is remembered again just when the fit reaches the end of this method.
    InvisibleRun run = m_keystrokeRun;
    m_keystrokeRun = {};
    m_invisibleRun = {};
    IFX_Edit* edit = m_richEdit ? m_richEdit->GetFocusedEdit() : nullptr;
    if (!run.edit || edit != run.edit)
        return;
    const int total = edit->GetTotalWords();
    // The whole change in the word total is put down to the run. For a run of 3 to 8, a typed
    // letter that takes the total from 40 to 41 moves the end to 9; a letter replacing all five
    // words takes it to 36 and the end to 4.
    run.end += total - run.total;
    const int caret = edit->GetCaret();
    // An emptied run has nothing to scale, and a caret outside the run means that the edit went on
    // elsewhere.
    if (run.end <= run.begin || caret < run.begin || caret > run.end)
        return;
    const RunMeasure m = measureRun(edit, run.begin, run.end);
    if (!m.invisible)
        return;
    // A run that was 40 wide and now measures 50 at full scaling gets 80 %.
    const float scale = 100 * run.width / m.natural;
    if (std::abs(m.width - run.width) > 0.01f) {
        // The scaling applies to a selection, so the run is selected for the call and the caret is
        // then put back, which also drops the selection.
        edit->SetSel(run.begin, run.end);
        edit->SetRichTextHorzScale(scale);
        edit->SetCaret(caret);
    }
    run.total = edit->GetTotalWords();
    // Remembering the run lets BeginInvisibleRun continue it past a typed space, where its scan
    // over letters would stop.
    m_invisibleRun = run;
}

// The format commands test this first and then use the rich edit, its chain and the page view
// without further null checks.
bool CPDE_CE_EditToolHandler::CanFormat()
{
    return m_richEdit && m_richEdit->GetCombination() && m_pageView;
}

// Moves the keyboard focus to the page. Commands call it before they compare values, so the focus
// moves even when the chosen value is already set.
void CPDE_CE_EditToolHandler::FocusPageWindow()
{
    if (QWidget* window = m_pageView ? m_pageView->GetWindow() : nullptr)
        window->setFocus();
}

// The paragraph rectangles are updated first, so that the frames and the repaint work from the new
// layout. The document is marked as modified without a look at whether anything changed; that
// decision lies with the callers.
void CPDE_CE_EditToolHandler::RefreshAfterFormat(bool includePrevious, bool setCurrent)
{
    if (!m_richEdit || !m_richEdit->GetCombination())
        return;
    m_richEdit->UpdateParagraphRects();
    if (setCurrent)
        SetCurrentParagraph(m_richEdit->GetCombination()->GetFocusIndex());
    SyncParagraphFrames(true);
    RefreshPageView(m_pageView, includePrevious);
    MarkDocumentModified();
}

// The saved pairs stand in chain order, one per edit. With a chain of several edits only the
// applied pairs are put back, or nothing when none are given; a single edit, or always, gets its
// saved state.
void CPDE_CE_EditToolHandler::RestoreFormatSelections(const std::vector<std::pair<int, int>>& saved,
    bool always, const std::vector<std::pair<int, int>>* applied)
{
    IFX_EditCombiation* chain = m_richEdit ? m_richEdit->GetCombination() : nullptr;
    if (!chain)
        return;
    if (!always && chain->CountEdits() > 1) {
        // The chain's reflow drops the selections: the ones the change reached come back.
        if (applied)
            m_richEdit->RestoreSelections(*applied);
        return;
    }
    // The selections as they were, an empty one as its caret.
    for (int i = 0; i < chain->CountEdits() && size_t(i) < saved.size(); ++i) {
        IFX_Edit* edit = chain->GetEdit(unsigned(i));
        const auto& s = saved[size_t(i)];
        // The caret is set only where the edit is still selected. A saved {4, 4} after
        // SelectAllText becomes the caret at 4 again, while an edit that has no selection keeps
        // the caret it has.
        if (s.first != s.second)
            edit->SetSel(s.first, s.second);
        else if (edit->IsSelected())
            edit->SetCaret(s.first);
    }
}

void CPDE_CE_EditToolHandler::ChangFont(const QString& name, const QString& secondName)
{
    (void)secondName;
    Trace trace(m_app, "ChangFont");
    if (!CanFormat())
        return;
    FocusPageWindow();
    if (name == m_format.fontName)
        return;
    IFX_EditCombiation* chain = m_richEdit->GetCombination();
    IFX_Edit* focus = m_richEdit->GetFocusedEdit();
    // Read before the change, to be put back after it when a single edit has no selection.
    const int caret = focus ? focus->GetCaret() : 0;
    std::vector<std::pair<int, int>> saved;
    m_richEdit->CollectSelections(saved);
    const QByteArray bytes = name.toLocal8Bit();
    if (m_formatTools)
        m_formatTools->EnableFeature(7, qx::contentedit::HasNoEmbeddedMark(bytes) ? 1 : 0);
    BeginEditGroups(true);
    const QString face = QString::fromLocal8Bit(bytes);
    chain->SetRichFontIndex(&face, -1);
    // The three names move together. The first is also what the test above compares, so choosing
    // the same font again does nothing.
    m_format.fontName = name;
    m_format.displayName = name;
    m_format.chosenName = name;
    EndEditGroups(true);
    m_richEdit->UpdateParagraphRects();
    RestoreFormatSelections(saved, false);
    if (chain->CountEdits() <= 1 && focus && !anySelected(saved))
        focus->SetCaret(caret);
    RefreshAfterFormat(true, true);
}

void CPDE_CE_EditToolHandler::ChangFontSize(float size)
{
    Trace trace(m_app, "ChangFontSize");
    if (!CanFormat())
        return;
    FocusPageWindow();
    // An unchanged size still refreshes the page view, but does not make the current paragraph
    // anew and opens no edit groups.
    if (sameValue(size, m_format.fontSize)) {
        RefreshAfterFormat(true, false);
        return;
    }
    std::vector<std::pair<int, int>> saved;
    m_richEdit->CollectSelections(saved);
    BeginEditGroups(true);
    m_richEdit->GetCombination()->SetRichFontSize(size);
    m_format.fontSize = size;
    EndEditGroups(true);
    RestoreFormatSelections(saved, false);
    RefreshAfterFormat(true, true);
}

void CPDE_CE_EditToolHandler::ChangFontClr(std::uint32_t color)
{
    Trace trace(m_app, "ChangFontClr");
    if (!CanFormat())
        return;
    FocusPageWindow();
    // Only the fill colour is compared, though the change below sets the stroke colour as well.
    if (color == m_format.color)
        return;
    std::vector<std::pair<int, int>> saved;
    m_richEdit->CollectSelections(saved);
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    IPDE_Undo* undo = doc ? GetUndoInterface(m_app) : nullptr;
    CPDE_GroupUndoItem* group = undo ? undo->BeginGroup(doc, m_editGroupName, 1) : nullptr;
    IFX_EditCombiation* chain = m_richEdit->GetCombination();
    chain->SetRichTextColor(std::int32_t(color));
    chain->SetRichTextAttrB(std::int32_t(color));  // the stroke colour
    m_format.color = color;
    m_format.strokeColor = color;
    if (undo) {
        // An empty group is freed when it closes.
        const bool kept = group && group->CountItems() > 0;
        undo->EndGroup(doc, 0);
        if (kept)
            m_undoGroups.push_back(group);
    }
    // From now on PrepareTypingFormat takes the toolbar's colour for typed text instead of the
    // colour at the caret.
    m_colorChosen = 1;
    RestoreFormatSelections(saved, false);
    RefreshAfterFormat(false, true);
}

// A which of 1 changes bold and leaves italic alone; any other value changes italic and ignores
// bold.
void CPDE_CE_EditToolHandler::ChangFontStyle(const QString& name, bool bold, bool italic, int which)
{
    (void)name;
    Trace trace(m_app, "ChangFontStyle");
    if (!CanFormat())
        return;
    FocusPageWindow();
    if (which == 1 ? (bold == (m_format.bold != 0)) : (italic == (m_format.italic != 0)))
        return;
    IFX_EditCombiation* chain = m_richEdit->GetCombination();
    std::vector<std::pair<int, int>> saved;
    m_richEdit->CollectSelections(saved);
    const bool selected = anySelected(saved);
    if (which == 1) {
        // The batch encloses the edit groups, so the groups must close before the batch ends.
        chain->BeginBatch(3);
        BeginEditGroups(true);
        chain->SetRichTextBold(bold, 1);
        // The style is held twice, as a number and as a flag. Both have to change: this method
        // compares the number, while the toolbar and typed text are set from the flag.
        m_format.bold = bold ? 1 : 0;
        if (bold)
            m_format.styleFlags |= FormatInfo::kBold;
        else
            m_format.styleFlags &= ~FormatInfo::kBold;
        EndEditGroups(true);
        chain->EndBatch();
        RestoreFormatSelections(saved, false);
    } else {
        IPDE_DocView* view = m_pageView->GetDocView();
        IPDE_PEDocument* doc = view ? view->GetDocument() : nullptr;
        IPDE_Undo* undo = doc ? GetUndoInterface(m_app) : nullptr;
        // This group encloses the edit groups and takes its document from the page's view. It
        // closes only after they have ended and the selections are back.
        CPDE_GroupUndoItem* group = undo ? undo->BeginGroup(doc, m_editGroupName, 1) : nullptr;
        BeginEditGroups(false);
        chain->SetRichTextItalic(italic);
        m_format.italic = italic ? 1 : 0;
        if (italic)
            m_format.styleFlags |= FormatInfo::kItalic;
        else
            m_format.styleFlags &= ~FormatInfo::kItalic;
        EndEditGroups(false);
        RestoreFormatSelections(saved, false);
        if (undo) {
            // The count has to be read before EndGroup, which frees an empty group; only a group
            // with items may be kept in the list.
            const bool kept = group && group->CountItems() > 0;
            undo->EndGroup(doc, 0);
            if (kept)
                m_undoGroups.push_back(group);
        }
    }
    RefreshAfterFormat(true, true);
    // With a selection the toolbar is filled again from the text itself, as the font found there
    // can differ from the one last shown.
    if (selected)
        SetFormatInfoFormTexts(chain->GetFocusIndex());
}

void CPDE_CE_EditToolHandler::ChangTextHScale(int percent)
{
    Trace trace(m_app, "ChangTextHScale");
    if (!CanFormat())
        return;
    FocusPageWindow();
    if (percent == m_format.horzScale)
        return;
    std::vector<std::pair<int, int>> saved;
    m_richEdit->CollectSelections(saved);
    // With only a caret the scaling goes to the whole text, so that it is selected for the call.
    if (!anySelected(saved))
        m_richEdit->SelectAllText();
    // Two lists are needed. In a single edit the saved one brings back the caret the user had; in
    // a longer chain the applied one brings back the ranges that were changed, select-all
    // included.
    std::vector<std::pair<int, int>> applied;
    m_richEdit->CollectSelections(applied);
    BeginEditGroups(true);
    m_richEdit->GetCombination()->SetRichTextHorzScale(float(percent));
    m_format.horzScale = percent;
    EndEditGroups(true);
    RestoreFormatSelections(saved, false, &applied);
    RefreshAfterFormat(true, true);
}

void CPDE_CE_EditToolHandler::ChangCharSpace(float space)
{
    Trace trace(m_app, "ChangCharSpace");
    if (!CanFormat())
        return;
    FocusPageWindow();
    if (sameValue(space, m_format.charSpace))
        return;
    std::vector<std::pair<int, int>> saved;
    m_richEdit->CollectSelections(saved);
    // As with the scaling, a bare caret means the whole text, and the applied list records what
    // that selected.
    if (!anySelected(saved))
        m_richEdit->SelectAllText();
    std::vector<std::pair<int, int>> applied;
    m_richEdit->CollectSelections(applied);
    BeginEditGroups(true);
    m_richEdit->GetCombination()->SetRichTextCharSpace(space);
    m_format.charSpace = space;
    EndEditGroups(true);
    RestoreFormatSelections(saved, false, &applied);
    RefreshAfterFormat(true, true);
}

void CPDE_CE_EditToolHandler::ChangLineLeading(float leading)
{
    Trace trace(m_app, "ChangLineLeading", " ");
    if (!CanFormat())
        return;
    FocusPageWindow();
    if (sameValue(leading, m_format.lineLeading))
        return;
    std::vector<std::pair<int, int>> saved;
    m_richEdit->CollectSelections(saved);
    if (!anySelected(saved))
        m_richEdit->SelectAllText();
    std::vector<std::pair<int, int>> applied;
    m_richEdit->CollectSelections(applied);
    m_richEdit->GetCombination()->SetRichTextLineLeading(leading);
    m_format.lineLeading = leading;
    // The selection made above for a bare caret is undone here in a single edit; in a longer chain
    // the applied ranges are selected again.
    RestoreFormatSelections(saved, false, &applied);
    RefreshAfterFormat(true, true);
}

void CPDE_CE_EditToolHandler::ChangAlign(int alignment)
{
    Trace trace(m_app, "ChangAlign");
    if (!CanFormat())
        return;
    FocusPageWindow();
    if (alignment == m_format.alignment)
        return;
    std::vector<std::pair<int, int>> saved;
    m_richEdit->CollectSelections(saved);
    if (!anySelected(saved))
        m_richEdit->SelectAllText();
    m_richEdit->GetCombination()->SetRichTextAlignment(alignment);
    m_format.alignment = alignment;
    // Restores the saved state for a chain of any length, so no list of applied ranges is
    // collected.
    RestoreFormatSelections(saved, true);
    RefreshAfterFormat(true, true);
}

void CPDE_CE_EditToolHandler::UseSubScript(bool on)
{
    Trace trace(m_app, "UseSubScript");
    // Scripts are one value: 0 for none, 1 for superscript, 2 for subscript. Turning subscript on
    // therefore replaces superscript, and turning either off goes back to 0.
    ChangeScript(on ? 2 : 0);
}

void CPDE_CE_EditToolHandler::UseSuperScript(bool on)
{
    Trace trace(m_app, "UseSuperScript");
    ChangeScript(on ? 1 : 0);
}

void CPDE_CE_EditToolHandler::ChangeScript(int script)
{
    if (!CanFormat())
        return;
    FocusPageWindow();
    if (script == m_format.script)
        return;
    std::vector<std::pair<int, int>> saved;
    m_richEdit->CollectSelections(saved);
    BeginEditGroups(true);
    m_richEdit->GetCombination()->SetRichTextScript(script);
    m_format.script = script;
    EndEditGroups(true);
    RestoreFormatSelections(saved, false);
    RefreshAfterFormat(true, true);
}

void CPDE_CE_EditToolHandler::UseUnderLine(bool on)
{
    Trace trace(m_app, "UseUnderLine");
    UseLineStyle(FormatInfo::kUnderline, on, &IFX_EditCombiation::SetRichTextUnderline);
}

void CPDE_CE_EditToolHandler::UseStrikeOut(bool on)
{
    UseLineStyle(FormatInfo::kStrikeOut, on, &IFX_EditCombiation::SetRichTextCrossout);
}

// The flag and the chain's method must stand for the same style: the flag tells whether there is
// anything to do and records the result, the method changes the text.
void CPDE_CE_EditToolHandler::UseLineStyle(
    int flag, bool on, bool (IFX_EditCombiation::*apply)(bool))
{
    if (!CanFormat())
        return;
    FocusPageWindow();
    if (on == ((m_format.styleFlags & flag) != 0))
        return;
    std::vector<std::pair<int, int>> saved;
    m_richEdit->CollectSelections(saved);
    (m_richEdit->GetCombination()->*apply)(on);
    if (on)
        m_format.styleFlags |= flag;
    else
        m_format.styleFlags &= ~flag;
    // Puts back the saved selections for any chain length.
    RestoreFormatSelections(saved, true);
    // With bare carets no refresh follows, so this method does not mark the document as modified
    // then.
    if (anySelected(saved))
        RefreshAfterFormat(false, true);
}

void CPDE_CE_EditToolHandler::IncreaseIndent()
{
    ChangeIndent(true);
}

void CPDE_CE_EditToolHandler::DecreaseIndent()
{
    ChangeIndent(false);
}

// Takes the indent of the caret's section in the focused edit, adds or subtracts one step and
// gives that one value to the whole selection. Selected paragraphs with different indents thus end
// up with the same one.
void CPDE_CE_EditToolHandler::ChangeIndent(bool increase)
{
    if (!CanFormat())
        return;
    FocusPageWindow();
    IFX_EditCombiation* chain = m_richEdit->GetCombination();
    std::vector<std::pair<int, int>> saved;
    m_richEdit->CollectSelections(saved);
    if (!anySelected(saved))
        m_richEdit->SelectAllText();
    std::vector<std::pair<int, int>> applied;
    m_richEdit->CollectSelections(applied);
    IFX_Edit* focus = m_richEdit->GetFocusedEdit();
    IFX_Edit_Iterator* it = focus ? focus->GetIterator() : nullptr;
    if (!it)
        return;
    const CFVT_WordPlace caret = focus->GetCaretWordPlace();
    it->SetAt(caret);
    CFVT_SectionData section;
    it->GetSection(section);
    const float step = qx::contentedit::IndentStepPoints(m_app);
    const float indent = section.SecProps.fLineIndent + (increase ? step : -step);
    // Results between -1 and 0 still pass, since trunc turns them into zero. With a step of 12 an
    // indent of 11.5 goes to -0.5 and is applied, while 11 goes to -1 and is refused.
    if (std::trunc(indent) <= -1) {
        // A refused step still has to put back the iterator and the selections, because
        // SelectAllText may have replaced them.
        it->SetAt(caret);
        RestoreFormatSelections(saved, false, &applied);
        return;
    }
    BeginEditGroups(true);
    chain->SetRichTextLineIndent(indent);
    m_format.lineIndent = indent;
    EndEditGroups(true);
    it->SetAt(caret);
    RestoreFormatSelections(saved, false, &applied);
    RefreshAfterFormat(true, true);
}

// Reads the format at the caret of the given edit, makes it the current format and then shows it
// in the toolbar. The format commands compare with this state, so a stale one would make them skip
// a real change.
void CPDE_CE_EditToolHandler::SetFormatInfoFormTexts(int editIndex)
{
    if (!m_richEdit || !m_richEdit->GetCombination())
        return;
    if (m_app)
        m_app->WriteLog(QStringLiteral("EditTool::SetFormatInfoFormTexts "));
    CFVT_WordProps word;
    CFVT_SectionProps section;
    CFVT_WordData data;
    const bool found = m_richEdit->GetCaretWordProps(editIndex, word, section, data, true);
    // Starts from an empty format, so nothing from the previous caret position is carried over.
    FormatInfo format;
    m_richEdit->GetFormatInfo(format, word, data, found, false);
    format.alignment = section.nAlignment;
    format.lineLeading = section.fLineLeading;
    format.lineIndent = section.fLineIndent;
    format.charset = data.nCharset;
    m_format = format;

    if (!m_formatTools)
        m_formatTools = GetFormatTools(m_app);
    QString display;
    qx::contentedit::NormalizeFontFaceName(m_format.fontName, display, m_systemFonts,
        (m_format.styleFlags & FormatInfo::kBold) != 0,
        (m_format.styleFlags & FormatInfo::kItalic) != 0);
    if (m_formatTools) {
        // The normalized name is tried first, then the name as the text has it. If the toolbar
        // knows neither, the name joins the document's font names, once, and that list is given to
        // the toolbar before SetFontName below asks for it.
        if (m_formatTools->FindFontName(display) == -1)
            display = m_format.fontName;
        if (m_formatTools->FindFontName(display) == -1 && !display.isEmpty()) {
            if (!m_richEdit->m_documentFontNames.contains(display))
                m_richEdit->m_documentFontNames.append(display);
            m_formatTools->AddFontNames(m_richEdit->m_documentFontNames);
        }
    }
    m_format.displayName = display;
    if (m_formatTools) {
        IPDE_FormatTools* t = m_formatTools;
        // The toolbar's controls work while a content edit is open.
        t->EnableAllFeatures(1);
        t->SetFontSize(m_format.fontSize);
        t->SetFontName(display);
        // The toolbar's font and size boxes show the new values.
        t->SetFontSizeFlag(1);
        t->SetFontNameFlag(1);
        t->SetTextColor(m_format.color);
        t->SetCharSpacing(m_format.charSpace);
        t->SetHorzScale(m_format.horzScale);
        // The single script value is split into two switches, at most one of them on.
        t->SetSubscript(m_format.script == 2 ? 1 : 0);
        t->SetSuperscript(m_format.script == 1 ? 1 : 0);
        const bool italic = (m_format.styleFlags & FormatInfo::kItalic) != 0;
        t->EnableFeature(7, italic || !display.contains(QLatin1String("(Embedded)")) ? 1 : 0);
        t->EnableFeature(6, 1);
        // Bold is also shown for text whose weight comes from the render mode and not from a style
        // flag.
        t->SetBold(((m_format.styleFlags & FormatInfo::kBold) ||
                       word.nProperty14 == FormatInfo::kSyntheticBold)
                ? 1
                : 0,
            1);
        t->SetItalic(italic ? 1 : 0, 1);
        t->SetStrikeOut((m_format.styleFlags & FormatInfo::kStrikeOut) ? 1 : 0);
        t->SetUnderline((m_format.styleFlags & FormatInfo::kUnderline) ? 1 : 0);
        t->SetAlignment(section.nAlignment);
        t->SetLineLeading(section.fLineLeading);
    }
    if (m_app) {
        // Sent after the format and the toolbar hold the new values, so that a listener reading
        // them does not get the old ones.
        m_app->NotifyTextFormatChanged();
        m_app->WriteLog(QStringLiteral("EditTool::SetFormatInfoFormTexts [Exit]"));
    }
}

// Builds the format for a character about to be typed in three layers: the format at the caret,
// the toolbar's choices over it, and last a font picked for the character itself.
void CPDE_CE_EditToolHandler::PrepareTypingFormat(char16_t ch)
{
    if (!m_richEdit || !m_richEdit->GetCombination())
        return;
    CFVT_WordProps word;
    CFVT_SectionProps section;
    CFVT_WordData data;
    const bool found = m_richEdit->GetCaretWordProps(
        m_richEdit->GetCombination()->GetFocusIndex(), word, section, data, true);
    m_richEdit->GetFormatInfo(m_format, word, data, found, false);
    m_format.charset = data.nCharset;
    // The scaling is kept with its fraction for TypingWordProps, as the format holds whole
    // percents only.
    m_caretHorzScale = (found ? word : data.WordProps).fHorzScale;
    // Taken before the toolbar's switches change the flags, so the font choice is given both the
    // old and the new style.
    const int previousStyle = m_format.styleFlags;
    if (!m_formatTools)
        m_formatTools = GetFormatTools(m_app);
    if (IPDE_FormatTools* t = m_formatTools) {
        QString name;
        t->GetFontName(name);
        // An empty toolbar name falls back to Helvetica; a size of zero or less leaves the caret's
        // size in place.
        m_format.fontName = name.isEmpty() ? QStringLiteral("Helvetica") : name;
        if (t->GetFontSize() > 0)
            m_format.fontSize = t->GetFontSize();
        auto setBit = [this](int bit, bool on) {
            if (on)
                m_format.styleFlags |= bit;
            else
                m_format.styleFlags &= ~bit;
        };
        setBit(FormatInfo::kStrikeOut, t->IsStrikeOut() != 0);
        setBit(FormatInfo::kUnderline, t->IsUnderline() != 0);
        // Subscript wins if the toolbar reports both.
        m_format.script = t->IsSubscript() ? 2 : (t->IsSuperscript() ? 1 : 0);
        // The toolbar's known-colour answer is always 0: the colour chosen here decides.
        COLORREF color = 0;
        t->GetTextColor(&color);
        // Until a colour has been chosen, the text's own colour at the caret is kept, whatever the
        // toolbar holds.
        if (m_colorChosen) {
            m_format.color = color;
            m_format.strokeColor = color;
        }
        setBit(FormatInfo::kBold, t->IsBold() != 0);
        setBit(FormatInfo::kItalic, t->IsItalic() != 0);
        m_format.bold = t->IsBold() ? 1 : 0;
        m_format.italic = t->IsItalic() ? 1 : 0;
    }
    const FormatInfo chosen =
        m_richEdit->ChooseFontForChar(m_format, ch, m_fontMap, m_systemFonts, previousStyle);
    // A space the text's font cannot show gets a stand-in of its own, as loading gives one, and
    // leaves the format (and the next letters' font) as it was.
    m_spaceStandIn = -1;
    if (VT_IsSpaceWord(ch) && m_format.fontIndex >= 0 && chosen.fontIndex >= 0 &&
        chosen.fontIndex != m_format.fontIndex) {
        m_spaceStandIn = chosen.fontIndex;
        m_spaceStandInCharset = chosen.charset;
    } else {
        m_format = chosen;
    }
}

// Turns the current format into word properties. PrepareTypingFormat has to run first, since the
// font index, the colours and the caret's scaling come from there.
CFVT_WordProps CPDE_CE_EditToolHandler::TypingWordProps(bool sectionBreak) const
{
    CFVT_WordProps p;
    p.nFontIndex = m_format.fontIndex;
    // A format without a usable size types at 9 points.
    p.fFontSize = m_format.fontSize > 0 ? m_format.fontSize : 9.0f;
    p.dwWordColor = std::int32_t(m_format.color);
    p.nScriptType = m_format.script;
    p.nWordStyle = m_format.styleFlags;
    p.fCharSpace = m_format.charSpace;
    p.fVertOffset = m_format.rise;
    // A section break gets full scaling and the format's word value as extra space; the stroke
    // colour, render mode and stroke width are set for ordinary words only.
    if (sectionBreak) {
        p.fExtraSpace = m_format.wordValue;
        p.fHorzScale = 100;
    } else {
        p.dwStrokeColor = std::int32_t(m_format.strokeColor);
        // A percent of 1 or less counts as unset and gives 100. With 90.898 at the caret and 91 in
        // the format the exact 90.898 is used; if 80 was chosen, the two no longer agree and 80
        // stands.
        p.fHorzScale = m_format.horzScale > 1 ? float(m_format.horzScale) : 100.0f;
        // The caret's own scaling, not its whole percent (an OCR word's 90.898 %), unless
        // another was chosen.
        if (m_format.horzScale > 1 && std::lround(m_caretHorzScale) == m_format.horzScale)
            p.fHorzScale = m_caretHorzScale;
        p.nProperty14 = m_format.renderMode;
        p.fCarriedValue = m_format.strokeWidth;
    }
    p.nCarriedIndex = -1;
    p.nCharCode = -1;
    p.wAlpha = 255;
    p.nMarkGroup = m_format.markGroup;
    return p;
}

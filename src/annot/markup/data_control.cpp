/*
 * Gathers the selected comments of a document, reduces their properties to common values and
 * writes new values to all of them. CountAnnots() fills m_annots from the selection and reuses it
 * until m_stale is set again; markups() builds on that list and feeds the reads and writes. Reads
 * mostly go through commonValue() or commonDate(), which return a value and whether the comments
 * agree. A write changes the comment, stamps its modification date, notifies the comments service
 * and hands old and new values to addUndo(). CollectOriginals() can run before a series of
 * SetOpacity() calls, so that one undo step spans the whole series.
 */
#include "annot/markup/data_control.h"

#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_handler.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"

#include <QTreeWidget>

#include <algorithm>

namespace {

CPDE_MarkupAnnot* asMarkup(CPDE_Annot* annot)
{
    return dynamic_cast<CPDE_MarkupAnnot*>(annot);
}

// One property read from every comment: the first comment's value is the common one; `ownAnswer`
// makes the first comment's answer the reference, else every comment must have the property.
template <typename T, typename Read>
BOOL commonValue(
    const std::vector<CPDE_MarkupAnnot*>& list, T* out, const T& differ, bool ownAnswer, Read read)
{
    // An empty list leaves `out` untouched, so callers that need a defined value there set it
    // themselves beforehand.
    if (list.empty())
        return 0;
    T common {};
    const BOOL reference = read(list[0], &common);
    const BOOL wanted = ownAnswer ? reference : 1;
    for (size_t i = 1; i < list.size(); ++i) {
        T value {};
        const BOOL answer = read(list[i], &value);
        // The first mismatch ends the search: for the colours red, red, blue the third comment
        // sets `out` to `differ` and 0 is returned. With `ownAnswer`, comments that all lack the
        // property still count as agreeing.
        if (answer != wanted || !(value == common)) {
            if (out)
                *out = differ;
            return 0;
        }
    }
    if (out)
        *out = common;
    return 1;
}

// The earliest of the dates; 0 when they differ or a comment answers otherwise than the first.
template <typename Read>
BOOL commonDate(const std::vector<CPDE_MarkupAnnot*>& list, CPDE_DateTime* out, Read read)
{
    if (list.empty()) {
        if (out)
            *out = CPDE_DateTime();
        return 0;
    }
    CPDE_DateTime earliest;
    const BOOL reference = read(list[0], earliest);
    BOOL result = 1;
    // Unlike commonValue(), the loop runs on after a mismatch, because the earliest date is wanted
    // even then: 3 May, 1 May and 2 May give 1 May in `out` and a result of 0.
    for (size_t i = 1; i < list.size(); ++i) {
        CPDE_DateTime date;
        const BOOL answer = read(list[i], date);
        // Two dates count as equal when neither is after the other.
        if (answer != reference || date.IsAfter(earliest) || earliest.IsAfter(date)) {
            result = 0;
            if (earliest.IsAfter(date))
                earliest = date;
        }
    }
    if (out)
        *out = earliest;
    return result;
}

int opacityOf(CPDE_MarkupAnnot* annot)
{
    int percent = 100;
    // A comment without an opacity entry counts as fully opaque; percent is set again in case the
    // failed call changed it.
    if (!annot->GetOpacity(&percent))
        percent = 100;
    return percent;
}

QString stateText(const QByteArray& model, const QByteArray& state)
{
    if (model == "MigrationStatus") {
        if (state == "MigrationNone")
            return QStringLiteral("None");
        if (state == "MigrationPending")
            return QStringLiteral("Pending");
        if (state == "MigrationConfirmed")
            return QStringLiteral("Confirmed");
    }
    // The review states are shown by their own names; others as stored.
    return QString::fromLocal8Bit(state);
}

}  // namespace

// A null document is allowed: the application is then null too and the selection counts as empty.
CPDE_MarkupAnnotDataControl::CPDE_MarkupAnnotDataControl(IPDE_PEDocument* document)
    : m_app(document ? document->GetApp() : nullptr)
    , m_document(document)
{}

// Rebuilds the list only while m_stale is set. The pointers are kept between calls, so a changed
// selection or a deleted annotation shows up here only after m_stale has been set again.
unsigned CPDE_MarkupAnnotDataControl::CountAnnots()
{
    if (m_stale) {
        m_annots.clear();
        const int count = m_document ? m_document->CountSelectedAnnots() : 0;
        for (int i = 0; i < count; ++i) {
            // Selected objects that are not annotations, or not markup annotations, are dropped,
            // so the result can be smaller than the document's selection count.
            auto* annot = dynamic_cast<CPDE_Annot*>(m_document->GetSelectedAnnot(i));
            if (annot && IsMarkupAnnot(annot))
                m_annots.push_back(annot);
        }
        m_stale = 0;
    }
    return unsigned(m_annots.size());
}

CPDE_Annot* CPDE_MarkupAnnotDataControl::GetAnnot(int index)
{
    // CountAnnots() runs before m_annots is indexed, so the list is up to date; an index outside
    // it gives null.
    return index >= 0 && unsigned(index) < CountAnnots() ? m_annots[size_t(index)] : nullptr;
}

// Returns a new vector, so a loop over it is not upset if m_annots is rebuilt meanwhile. Entries
// that are not CPDE_MarkupAnnot objects are left out, and it may therefore be shorter than
// CountAnnots() says.
std::vector<CPDE_MarkupAnnot*> CPDE_MarkupAnnotDataControl::markups()
{
    CountAnnots();
    std::vector<CPDE_MarkupAnnot*> out;
    for (CPDE_Annot* annot : m_annots)
        if (CPDE_MarkupAnnot* markup = asMarkup(annot))
            out.push_back(markup);
    return out;
}

int CPDE_MarkupAnnotDataControl::CountPages()
{
    CountAnnots();
    for (CPDE_Annot* annot : m_annots) {
        IPDE_PEPage* page = annot->GetPage();
        if (std::find(m_pages.begin(), m_pages.end(), page) == m_pages.end())
            m_pages.push_back(page);
    }
    return int(m_pages.size());
}

// True for two or more comments on a single page that all belong to one group. A comment outside
// any group, or one without a head, makes it 0.
BOOL CPDE_MarkupAnnotDataControl::IsOneGroup()
{
    const std::vector<CPDE_MarkupAnnot*> list = markups();
    if (list.size() < 2 || CountPages() != 1)
        return 0;
    CPDE_Annot* head = nullptr;
    for (CPDE_MarkupAnnot* annot : list) {
        if (!annot->IsInGroup())
            return 0;
        CPDE_Annot* each = annot->GetGroupHead();
        if (!each)
            return 0;
        // Heads are compared by dictionary, not by pointer, so two annotation objects for the same
        // dictionary count as one head.
        if (head && head->GetAnnotDict() != each->GetAnnotDict())
            return 0;
        head = each;
    }
    return 1;
}

// Sets a bit when at least one comment lacks that property. With the masks 0x3FFF and 0x3FFE the
// result is 0x0001; an empty selection gives 0.
int CPDE_MarkupAnnotDataControl::GetMissingAppearanceBits()
{
    int bits = 0;
    for (CPDE_MarkupAnnot* annot : markups())
        bits |= ~annot->GetAppearancePropertyMask() & 0x3FFF;
    return bits;
}

int CPDE_MarkupAnnotDataControl::GetMissingGeneralBits()
{
    int bits = 0;
    // Keeps bits 0 to 2 and 4 to 6 and inverts them, so a mask of 0x75 yields 0x02. Bit 3 is never
    // reported.
    for (CPDE_MarkupAnnot* annot : markups())
        bits |= (annot->GetGeneralPropertyMask() & 0x77) ^ 0x77;
    return bits;
}

int CPDE_MarkupAnnotDataControl::GetMissingHistoryBit()
{
    int bit = 0;
    for (CPDE_MarkupAnnot* annot : markups())
        bit |= annot->CanShowHistory() ? 0 : 1;
    return bit;
}

// One comment that cannot save its defaults is enough for 0; an empty selection gives 1.
BOOL CPDE_MarkupAnnotDataControl::CanAllSaveDefaults()
{
    for (CPDE_MarkupAnnot* annot : markups())
        if (!annot->CanSaveToolDefaults())
            return 0;
    return 1;
}

// ---- Common values ----

BOOL CPDE_MarkupAnnotDataControl::GetCommonAuthor(QString* out)
{
    // commonValue() does not write to `out` for an empty list, hence the clearing here.
    const auto list = markups();
    if (list.empty() && out)
        out->clear();
    return commonValue(list, out, QString(), true,
        [](CPDE_MarkupAnnot* a, QString* v) { return a->GetAuthor(v); });
}

BOOL CPDE_MarkupAnnotDataControl::GetCommonSubject(QString* out)
{
    const auto list = markups();
    if (list.empty() && out)
        out->clear();
    return commonValue(list, out, QString(), true,
        [](CPDE_MarkupAnnot* a, QString* v) { return a->GetSubject(v); });
}

BOOL CPDE_MarkupAnnotDataControl::GetCommonColor(COLORREF* out)
{
    const auto list = markups();
    if (list.empty() && out)
        *out = 0;
    return commonValue(list, out, COLORREF(0), false,
        [](CPDE_MarkupAnnot* a, COLORREF* v) { return a->GetColor(v); });
}

BOOL CPDE_MarkupAnnotDataControl::GetCommonFillColor(COLORREF* out, BOOL* none)
{
    const auto list = markups();
    if (list.empty() && out)
        *out = 0;
    return commonValue(list, out, COLORREF(0), false, [none](CPDE_MarkupAnnot* a, COLORREF* v) {
        BOOL noFill = 0;
        const BOOL answer = a->GetInteriorColor(v, &noFill);
        if (none)
            *none = a->GetAnnotDict().contains("IC") ? noFill : 1;
        return answer;
    });
}

// Here `out` tells two failures apart: it stays 100 when no comment has an opacity and becomes 0
// when the values differ. For 50, 50 and 70 it is 0 and the result 0.
BOOL CPDE_MarkupAnnotDataControl::GetCommonOpacity(int* out)
{
    const auto list = markups();
    if (out)
        *out = 100;
    bool found = false;
    int common = 100;
    for (CPDE_MarkupAnnot* annot : list) {
        int percent = 100;
        const BOOL has = annot->GetOpacity(&percent);
        if (!found) {
            if (has) {
                found = true;
                common = percent;
            }
            continue;
        }
        if (!has || percent != common) {
            if (out)
                *out = 0;
            return 0;
        }
    }
    if (!found)
        return 0;
    if (out)
        *out = common;
    return 1;
}

BOOL CPDE_MarkupAnnotDataControl::GetCommonBorderWidth(int* out)
{
    return commonValue(
        markups(), out, 0, false, [](CPDE_MarkupAnnot* a, int* v) { return a->GetBorderWidth(v); });
}

// The value for differing styles is 1, which SetBorderStyle() also assumes for a comment without a
// style. Callers must go by the return value to recognise a mixed selection.
BOOL CPDE_MarkupAnnotDataControl::GetCommonBorderStyle(int* out)
{
    return commonValue(
        markups(), out, 1, false, [](CPDE_MarkupAnnot* a, int* v) { return a->GetBorderStyle(v); });
}

BOOL CPDE_MarkupAnnotDataControl::GetCommonBorderEffect(int* out)
{
    return commonValue(
        markups(), out, 0, true, [](CPDE_MarkupAnnot* a, int* v) { return a->GetBorderEffect(v); });
}

BOOL CPDE_MarkupAnnotDataControl::GetCommonCloudIntensity(int* out)
{
    return commonValue(markups(), out, 0, false,
        [](CPDE_MarkupAnnot* a, int* v) { return a->GetBorderEffectIntensity(v); });
}

BOOL CPDE_MarkupAnnotDataControl::GetCommonDashPattern(CPDE_MarkupAnnotDashPattern* out)
{
    return commonValue(markups(), out, CPDE_MarkupAnnotDashPattern(), false,
        [](CPDE_MarkupAnnot* a, CPDE_MarkupAnnotDashPattern* v) { return a->GetDashPattern(v); });
}

BOOL CPDE_MarkupAnnotDataControl::GetCommonLineStart(int* out)
{
    return commonValue(markups(), out, 0, false,
        [](CPDE_MarkupAnnot* a, int* v) { return a->GetLineEndingStart(v); });
}

BOOL CPDE_MarkupAnnotDataControl::GetCommonLineEnd(int* out)
{
    return commonValue(markups(), out, 0, false,
        [](CPDE_MarkupAnnot* a, int* v) { return a->GetLineEndingEnd(v); });
}

BOOL CPDE_MarkupAnnotDataControl::GetCommonCaption(BOOL* out)
{
    return commonValue(markups(), out, BOOL(0), false, [](CPDE_MarkupAnnot* a, BOOL* v) {
        a->GetCaption(v);
        return BOOL(1);  // every comment answers; a non-line comment shows no caption
    });
}

BOOL CPDE_MarkupAnnotDataControl::GetCommonCreationDate(CPDE_DateTime* out)
{
    return commonDate(markups(), out, [](CPDE_MarkupAnnot* a, CPDE_DateTime& date) {
        // A comment without a creation date takes part with its modification date instead.
        return a->GetCreationDate(date) ? BOOL(1) : a->GetModificationDate(date);
    });
}

BOOL CPDE_MarkupAnnotDataControl::GetCommonModifiedDate(CPDE_DateTime* out)
{
    return commonDate(markups(), out,
        [](CPDE_MarkupAnnot* a, CPDE_DateTime& date) { return a->GetModificationDate(date); });
}

// ---- Writes ----

void CPDE_MarkupAnnotDataControl::addUndo(CPDE_MarkupAnnot* annot, const Change& change,
    const CPDE_DateTime& oldDate, const CPDE_DateTime& newDate,
    const CPDE_MarkupAnnotDashPattern* oldPattern, const CPDE_MarkupAnnotDashPattern* newPattern)
{
    // While an undo or redo is running, nothing is recorded; otherwise replaying a step would add
    // new steps to the history.
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (!undo || undo->IsUndoRedoRunning(m_document))
        return;
    auto* item = new CPDE_MarkupAnnotProPageUndoItem(annot);
    item->SetValues(change.kind, change.oldValue, change.oldFlag, change.newValue, change.newFlag);
    // Dash patterns do not fit the integer fields of Change, so they travel separately, and only
    // as a pair of old and new.
    if (oldPattern && newPattern)
        item->SetDashPatterns(*oldPattern, *newPattern);
    item->SetDates(oldDate, newDate);
    undo->AddItem(m_document, item, 0);
}

// The shared course of a property write. `apply` must read the old value before setting the new
// one and return both as a Change. `repaintBefore` is for changes that may alter the area covered:
// the other views are invalidated once with the old look and, with `regenerate`, again with the
// new one.
template <typename Apply>
void CPDE_MarkupAnnotDataControl::write(
    CPDE_MarkupAnnot* annot, bool repaintBefore, bool regenerate, Apply apply)
{
    if (repaintBefore)
        annot->InvalidateOtherViews();
    // The old date has to be read before SetModificationDate() below overwrites it, as undo needs
    // it.
    CPDE_DateTime oldDate;
    annot->GetModificationDate(oldDate);
    const Change change = apply(annot);
    if (regenerate) {
        annot->UpdateAppearance();
        annot->InvalidateOtherViews();
    }
    // The same value goes to the comment and to the undo item, so redo restores exactly the date
    // written here.
    const CPDE_DateTime now;
    annot->SetModificationDate(now);
    annot->NotifyCommentsService();
    addUndo(annot, change, oldDate, now);
}

// `originals` holds the values from before a series of changes. Intermediate calls pass recordUndo
// as 0; the last one passes 1 and records a single step from the original value and date.
BOOL CPDE_MarkupAnnotDataControl::SetOpacity(
    int percent, BOOL recordUndo, const PDE_MarkupOriginals* originals)
{
    for (CPDE_MarkupAnnot* annot : markups()) {
        const int current = opacityOf(annot);
        int earlier = current;
        CPDE_DateTime earlierDate;
        annot->GetModificationDate(earlierDate);
        if (originals) {
            if (const auto it = originals->find(annot); it != originals->end()) {
                earlier = it->second.opacity;
                earlierDate = it->second.date;
            }
        }
        // Without originals, `earlier` is the current opacity, so setting the same value again
        // neither touches the comment nor records a step.
        if (percent == earlier)
            continue;
        // The last call of a series may find the value already in place. With an original of 100
        // and a current and requested 60, nothing is written here, but the step from 100 to 60 is
        // still recorded below.
        if (percent != current) {
            annot->SetOpacity(percent);
            annot->UpdateAppearance();
            annot->InvalidateOtherViews();
            annot->SetModificationDate(CPDE_DateTime());
            annot->NotifyCommentsService();
        }
        if (recordUndo) {
            // Read back from the comment, because the date may come from an earlier call of the
            // series and not from this one.
            CPDE_DateTime date;
            annot->GetModificationDate(date);
            addUndo(annot, {kCommentPropOpacity, earlier, 0, percent, 0}, earlierDate, date);
        }
    }
    return 1;
}

BOOL CPDE_MarkupAnnotDataControl::SetColor(COLORREF color, BOOL hasColor)
{
    for (CPDE_MarkupAnnot* annot : markups()) {
        write(annot, false, true, [&](CPDE_MarkupAnnot* a) {
            COLORREF old = 0;
            const BOOL had = a->GetColor(&old);
            if (hasColor)
                a->SetColor(color, 0);
            else
                a->RemoveColor();
            // The flags mean "has a colour" here, the reverse of SetFillColor(), where 1 means "no
            // fill".
            return Change {kCommentPropColor, int(old), had ? 1 : 0, int(color), hasColor ? 1 : 0};
        });
        // The border's outside and the note take the colour too.
        int width = 1;
        annot->GetBorderWidth(&width);
        qx::pdfcore::Rect rect = annot->GetRect();
        // With a border width of 1, also the fallback when none is read, the repainted area grows
        // by 6 on each side.
        const float grow = float(width + 5);
        rect = {rect.x0 - grow, rect.y0 - grow, rect.x1 + grow, rect.y1 + grow};
        if (IPDE_PEPage* page = annot->GetPage())
            page->InvalidateRectsInOtherViews(nullptr, {rect});
        if (CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1)) {
            popup->SetNoteColor(color, hasColor ? 0 : 1, nullptr);
            popup->RefreshNote(nullptr);
        }
    }
    return 1;
}

BOOL CPDE_MarkupAnnotDataControl::SetFillColor(COLORREF color, BOOL none)
{
    for (CPDE_MarkupAnnot* annot : markups())
        write(annot, false, true, [&](CPDE_MarkupAnnot* a) {
            COLORREF old = 0;
            BOOL oldNone = 0;
            // A comment without an interior colour is recorded as having no fill, so undo does not
            // give it colour 0.
            if (!a->GetInteriorColor(&old, &oldNone))
                oldNone = 1;
            a->SetInteriorColor(color, none);
            return Change {kCommentPropFillColor, int(old), oldNone, int(color), none};
        });
    return 1;
}

BOOL CPDE_MarkupAnnotDataControl::SetBorderWidth(int width)
{
    for (CPDE_MarkupAnnot* annot : markups())
        write(annot, true, true, [&](CPDE_MarkupAnnot* a) {
            int old = 0;
            a->GetBorderWidth(&old);
            a->SetBorderWidth(width);
            return Change {kCommentPropBorderWidth, old, 0, width, 0};
        });
    return 1;
}

// `repaint` governs both the invalidation before the change and the rebuilding of the appearance
// after it. With 0, the value, date, notification and undo item are still written, but the caller
// has to refresh the look.
BOOL CPDE_MarkupAnnotDataControl::SetBorderEffect(int cloudy, BOOL repaint)
{
    for (CPDE_MarkupAnnot* annot : markups())
        write(annot, repaint != 0, repaint != 0, [&](CPDE_MarkupAnnot* a) {
            int old = 0;
            a->GetBorderEffect(&old);
            a->SetBorderEffect(cloudy);
            return Change {kCommentPropBorderEffect, old, 0, cloudy, 0};
        });
    return 1;
}

BOOL CPDE_MarkupAnnotDataControl::SetBorderStyle(int style)
{
    for (CPDE_MarkupAnnot* annot : markups())
        write(annot, true, true, [&](CPDE_MarkupAnnot* a) {
            // Stays 1 when the comment has no style to read, and is then what undo gets as the old
            // value.
            int old = 1;
            a->GetBorderStyle(&old);
            a->SetBorderStyle(style);
            return Change {kCommentPropBorderStyle, old, 0, style, 0};
        });
    return 1;
}

// Follows the order of write() step by step, but stands alone because addUndo() also needs both
// patterns. The Change itself carries just their preset numbers.
BOOL CPDE_MarkupAnnotDataControl::SetDashPattern(const CPDE_MarkupAnnotDashPattern& pattern)
{
    for (CPDE_MarkupAnnot* annot : markups()) {
        annot->InvalidateOtherViews();
        CPDE_DateTime oldDate;
        annot->GetModificationDate(oldDate);
        CPDE_MarkupAnnotDashPattern old;
        annot->GetDashPattern(&old);
        annot->SetDashPattern(pattern);
        annot->UpdateAppearance();
        annot->InvalidateOtherViews();
        const CPDE_DateTime now;
        annot->SetModificationDate(now);
        annot->NotifyCommentsService();
        addUndo(annot,
            {kCommentPropDashPattern, GetDashPresetNumber(old), 0, GetDashPresetNumber(pattern), 0},
            oldDate, now, &old, &pattern);
    }
    return 1;
}

BOOL CPDE_MarkupAnnotDataControl::SetCloudIntensity(int intensity)
{
    for (CPDE_MarkupAnnot* annot : markups())
        write(annot, true, true, [&](CPDE_MarkupAnnot* a) {
            int old = 0;
            a->GetBorderEffectIntensity(&old);
            // The setter takes a float, while the old and new values kept for undo are whole
            // numbers.
            a->SetBorderEffectIntensity(float(intensity));
            return Change {kCommentPropCloudIntensity, old, 0, intensity, 0};
        });
    return 1;
}

BOOL CPDE_MarkupAnnotDataControl::SetLineStart(int style)
{
    for (CPDE_MarkupAnnot* annot : markups())
        write(annot, true, true, [&](CPDE_MarkupAnnot* a) {
            int old = 0;
            a->GetLineEndingStart(&old);
            a->SetLineEndingStart(style);
            return Change {kCommentPropLineStart, old, 0, style, 0};
        });
    return 1;
}

BOOL CPDE_MarkupAnnotDataControl::SetLineEnd(int style)
{
    for (CPDE_MarkupAnnot* annot : markups())
        write(annot, true, true, [&](CPDE_MarkupAnnot* a) {
            int old = 0;
            a->GetLineEndingEnd(&old);
            a->SetLineEndingEnd(style);
            return Change {kCommentPropLineEnd, old, 0, style, 0};
        });
    return 1;
}

// ---- Other operations ----

void CPDE_MarkupAnnotDataControl::CollectOriginals(PDE_MarkupOriginals& out)
{
    for (CPDE_MarkupAnnot* annot : markups()) {
        PDE_MarkupOriginal original;
        original.opacity = opacityOf(annot);
        if (!annot->GetModificationDate(original.date))
            original.date = CPDE_DateTime();
        // Overwrites an earlier entry for the same comment; entries of comments no longer selected
        // stay in the map.
        out[annot] = original;
    }
}

BOOL CPDE_MarkupAnnotDataControl::SaveAsDefaults()
{
    IReader_RegistryManager* store = m_app ? m_app->GetRegistryManager() : nullptr;
    if (!store)
        return 0;
    const std::vector<CPDE_MarkupAnnot*> list = markups();
    // A replacement pair is saved once, through the first comment and with the name "1", instead
    // of once per comment.
    if (list.size() == 2 && IsReplacementPair(list[0], list[1])) {
        list[0]->SaveToolDefaults(store, QStringLiteral("1"));
        return 1;
    }
    for (CPDE_MarkupAnnot* annot : list)
        annot->SaveToolDefaults(store, QString());
    return 1;
}

// Lists the state chain of the first selected comment only. Lines go under `parent` when it is
// given, else to the top level of `tree`; the result is 1 once at least one line has been added.
BOOL CPDE_MarkupAnnotDataControl::FillHistory(
    const QByteArray& model, QTreeWidget* tree, QTreeWidgetItem* parent)
{
    const std::vector<CPDE_MarkupAnnot*> list = markups();
    if (list.empty() || (!tree && !parent))
        return 0;
    CPDE_MarkupAnnot* first = list[0];
    const int count = first->CountStateChain(model);
    BOOL written = 0;
    CPDE_DateTime previous;
    // The chain is numbered from 1 to count, and a number without a state is skipped.
    for (int n = 1; n <= count; ++n) {
        CPDE_MarkupAnnot* state = first->GetStateInChain(model, n);
        if (!state)
            continue;
        CPDE_DateTime date;
        // The modification date comes first, then the creation date, then the date of the state
        // listed before it.
        if (!state->GetModificationDate(date) && !state->GetCreationDate(date))
            date = previous;
        previous = date;
        const QString dateText = FormatDateTime(m_app, date, 1, 0);
        QString author;
        state->GetAuthor(&author);
        QString line;
        // These two models give the author, the state and the date, as in "Ann: Confirmed, "
        // followed by the date; other models show the state's contents in place of author and
        // state.
        if (model == "Review" || model == "MigrationStatus") {
            QByteArray name;
            state->GetState(&name);
            line = author + QStringLiteral(": ") + stateText(model, name) + QStringLiteral(", ") +
                dateText;
        } else {
            line = state->GetContents() + QStringLiteral(", ") + dateText;
        }
        // The new item belongs to the parent or tree passed to its constructor, which deletes it,
        // so it is not freed here.
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, line);
        written = 1;
    }
    return written;
}

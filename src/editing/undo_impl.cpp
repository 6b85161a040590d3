/*
 * Keeps undoable steps per document and replays them backwards or forwards. AddItem puts a step
 * into the open group, if it belongs to the group's document, or else straight onto a stack; the
 * last EndGroup then pushes the group as one step. Undo and Redo both go through runStep, which
 * chooses between the context stack and the document stack, tells the listeners before and after,
 * and repaints when the step does not do so itself. Records and stacks are created on first use
 * and live until ReleaseDocument or the destructor. The group and the transient mode are single
 * states shared by all documents.
 */
#include "editing/undo_impl.h"
#include "host/doc_view.h"

#include "host/app.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kUndoTextId = 19745;  // "Undo"
constexpr int kRedoTextId = 19746;  // "Redo"
const QByteArray kTextSection = QByteArrayLiteral("QelPDF");

}  // namespace

// ---------------------------------------------------------------------------------------------
// CPDE_GroupUndoItem

void CPDE_GroupUndoItem::Undo()
{
    // Later steps may build on earlier ones, so they are taken back newest first: steps A, B, C
    // are undone as C, B, A and redone as A, B, C.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        (*it)->Undo();
}

void CPDE_GroupUndoItem::Redo()
{
    for (IPDE_UndoItem* item : m_items)
        item->Redo();
}

// One child that does not mark its areas makes the whole group answer false, which leads to a full
// repaint. An empty group would answer true, but EndGroup does not record one.
bool CPDE_GroupUndoItem::MarksItsOwnAreas(bool undo) const
{
    for (const IPDE_UndoItem* item : m_items)
        if (!item->MarksItsOwnAreas(undo))
            return false;
    return true;
}

QString& CPDE_GroupUndoItem::GetName(QString& out)
{
    out = m_name;
    return out;
}

CPDE_GroupUndoItem::~CPDE_GroupUndoItem()
{
    ReleaseItems();
}

void CPDE_GroupUndoItem::AddItem(IPDE_UndoItem* item)
{
    m_items.push_back(item);
    // A group opened without a name takes the name of its first child that has one; a name that is
    // already set is kept.
    if (m_name.isEmpty()) {
        QString childName;
        m_name = item->GetName(childName);
    }
}

// Hands the items and their ownership to the caller. The group is left empty, so its destructor no
// longer releases them.
std::vector<IPDE_UndoItem*> CPDE_GroupUndoItem::TakeItems()
{
    std::vector<IPDE_UndoItem*> items;
    items.swap(m_items);
    return items;
}

void CPDE_GroupUndoItem::ReleaseItems()
{
    // The list is emptied before the first Release, so code reached from an item's Release does
    // not find pointers to items already gone.
    std::vector<IPDE_UndoItem*> items = TakeItems();
    for (IPDE_UndoItem* item : items)
        item->Release();
}

// ---------------------------------------------------------------------------------------------
// CPDE_DocUndo

CPDE_DocUndo::~CPDE_DocUndo()
{
    // Both lists are released, whichever one is current at this moment.
    releaseAll(m_mainItems);
    releaseAll(m_transientItems);
}

void CPDE_DocUndo::releaseAll(std::vector<IPDE_UndoItem*>& items)
{
    std::vector<IPDE_UndoItem*> dropped;
    dropped.swap(items);
    for (IPDE_UndoItem* item : dropped)
        item->Release();
}

void CPDE_DocUndo::Push(IPDE_UndoItem* item)
{
    std::vector<IPDE_UndoItem*>& items = list();
    // The position counts the applied steps: items below it can be undone, items from it upwards
    // can be redone. With five items and position 3, items 0 to 2 are undoable and 3 and 4
    // redoable.
    int& position = pos();
    // The steps that were undone can no longer be redone; the newest goes first.
    while (static_cast<int>(items.size()) > position) {
        IPDE_UndoItem* redo = items.back();
        items.pop_back();
        redo->Release();
    }
    // Checked after the redoable steps are gone, so only applied steps count. With a limit of 3
    // and three applied steps, the oldest is released and the new one makes three again. The empty
    // test protects front() when the limit is 0; the stack then still holds the newest step.
    if (static_cast<int>(items.size()) >= m_limit && !items.empty()) {
        IPDE_UndoItem* oldest = items.front();
        items.erase(items.begin());
        oldest->Release();
    }
    items.push_back(item);
    position = static_cast<int>(items.size());
}

bool CPDE_DocUndo::NextStepMarksItsOwnAreas(bool undo) const
{
    // Undo looks at the item just below the position, redo at the item on it: at position 3 that
    // is item 2 or item 3. At position 0 undo gives -1, and the range test turns that into false.
    const int at = undo ? position() - 1 : position();
    return at >= 0 && at < count() && itemAt(at)->MarksItsOwnAreas(undo);
}

void CPDE_DocUndo::Undo()
{
    // Set while the item runs, so that IsUndoRedoRunning can tell a change made by the step from a
    // new one.
    m_running = 1;
    int& position = pos();
    if (position > 0) {
        list()[static_cast<std::size_t>(position - 1)]->Undo();
        // Moves only after the item's Undo has returned; code called from inside it still sees the
        // old position.
        --position;
    }
    m_running = 0;
}

void CPDE_DocUndo::Redo()
{
    m_running = 1;
    int& position = pos();
    if (position < count()) {
        list()[static_cast<std::size_t>(position)]->Redo();
        ++position;
    }
    m_running = 0;
}

// An item that is not in the current list is neither removed nor released.
void CPDE_DocUndo::RemoveItem(IPDE_UndoItem* item)
{
    std::vector<IPDE_UndoItem*>& items = list();
    auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end())
        return;
    const int index = static_cast<int>(std::distance(items.begin(), it));
    // Taken out of the list before Release destroys it, so the stack does not hold a dead pointer
    // meanwhile.
    items.erase(it);
    item->Release();
    // Only an applied step moves the boundary; the redoable steps stay redoable.
    int& position = pos();
    // At position 3, removing item 1 gives position 2, while removing item 4 leaves it at 3.
    if (index < position)
        --position;
}

void CPDE_DocUndo::Clear()
{
    releaseAll(list());
    pos() = 0;
}

// ---------------------------------------------------------------------------------------------
// The per-document record

void ReleaseDocUndoData(void* data)
{
    // The pointer must be null or a CPDE_DocUndoData. Either stack may still be null, which delete
    // accepts.
    auto* record = static_cast<CPDE_DocUndoData*>(data);
    if (!record)
        return;
    delete record->contextStack;
    delete record->documentStack;
    delete record;
}

// ---------------------------------------------------------------------------------------------
// CPDE_UndoImpl

CPDE_UndoImpl::~CPDE_UndoImpl()
{
    // A group still open has not reached a stack, so no stack would release it or its items.
    if (m_group)
        m_group->Release();
    std::unordered_map<IPDE_PEDocument*, CPDE_DocUndoData*> records;
    records.swap(m_records);
    for (auto& [doc, record] : records)
        ReleaseDocUndoData(record);
}

// A plain lookup that does not create a record; null means that nothing was recorded and no
// context was pushed for the document.
CPDE_DocUndoData* CPDE_UndoImpl::GetDocData(IPDE_PEDocument* doc) const
{
    auto it = m_records.find(doc);
    return it == m_records.end() ? nullptr : it->second;
}

CPDE_DocUndoData* CPDE_UndoImpl::findOrCreateData(IPDE_PEDocument* doc)
{
    // A reference to the map slot: an unknown document gets a null entry here, and the assignment
    // below fills it in place.
    CPDE_DocUndoData*& record = m_records[doc];
    if (!record)
        record = new CPDE_DocUndoData;
    return record;
}

CPDE_DocUndo* CPDE_UndoImpl::findOrCreateStack(IPDE_PEDocument* doc, int stackKind)
{
    CPDE_DocUndo*& stack = findOrCreateData(doc)->stack(stackKind);
    if (!stack) {
        stack = new CPDE_DocUndo(CPDE_DocUndo::kDefaultLimit);
        // A stack created while transient mode is on starts out transient, so the mode also holds
        // when it was set before the document's first step.
        if (m_transientMode)
            stack->SetTransient(1);
    }
    return stack;
}

void CPDE_UndoImpl::ReleaseDocument(IPDE_PEDocument* doc)
{
    // Only the items go. The group and its depth stay, so that the EndGroup calls still to come
    // match their BeginGroup calls, and the next item added decides the group's new document.
    if (m_group && m_groupDocument == doc) {
        m_group->ReleaseItems();
        m_groupDocument = nullptr;
    }
    auto it = m_records.find(doc);
    if (it == m_records.end())
        return;
    CPDE_DocUndoData* record = it->second;
    // Out of the map before it is destroyed, so a lookup made from an item's Release finds no
    // record instead of a dying one.
    m_records.erase(it);
    ReleaseDocUndoData(record);
}

void CPDE_UndoImpl::AddItem(IPDE_PEDocument* doc, IPDE_UndoItem* item, int stackKind)
{
    if (!item)
        return;
    if (m_group) {
        // The group has no document if BeginGroup was given null or ReleaseDocument dropped it;
        // the first step added then sets it.
        if (!m_groupDocument)
            m_groupDocument = doc;
        if (doc == m_groupDocument) {
            m_group->AddItem(item);
            return;
        }
        // A step of another document is recorded there, outside the group.
    }
    findOrCreateStack(doc, stackKind)->Push(item);
}

void CPDE_UndoImpl::RegisterUndoEventHandler(IPDE_UndoEventHandler* handler)
{
    m_listeners.push_back(handler);
}

BOOL CPDE_UndoImpl::HasUndoContext(IPDE_PEDocument* doc)
{
    CPDE_DocUndoData* record = GetDocData(doc);
    return record ? record->contextActive : 0;
}

void CPDE_UndoImpl::PushUndoContext(
    IPDE_PEDocument* doc, UndoContextCallback callback, std::uintptr_t value)
{
    CPDE_DocUndoData* record = GetDocData(doc);
    if (!record) {
        record = findOrCreateData(doc);
        record->contextActive = 1;
        record->contextCallback = callback;
        record->callbackValue = value;
        return;
    }
    if (record->contextActive)
        return;  // contexts do not nest; the first callback stays
    record->contextCallback = callback;
    record->callbackValue = value;
    record->contextActive = 1;
    // Steps left from an earlier use are dropped, so the new context starts with nothing to undo.
    if (record->contextStack)
        record->contextStack->Clear();
}

void CPDE_UndoImpl::PopUndoContext(IPDE_PEDocument* doc)
{
    CPDE_DocUndoData* record = GetDocData(doc);
    if (!record)
        return;
    // The stack object is emptied but kept for the next context. The stored callback also stays,
    // but runStep calls it only while a context is active.
    record->contextActive = 0;
    if (record->contextStack)
        record->contextStack->Clear();
}

BOOL CPDE_UndoImpl::IsUndoRedoRunning(IPDE_PEDocument* doc)
{
    CPDE_DocUndoData* record = GetDocData(doc);
    CPDE_DocUndo* stack = record ? record->current() : nullptr;
    return stack ? stack->IsRunning() : 0;
}

void CPDE_UndoImpl::ClearUndo(IPDE_PEDocument* doc)
{
    CPDE_DocUndoData* record = GetDocData(doc);
    if (CPDE_DocUndo* stack = record ? record->current() : nullptr)
        stack->Clear();
}

CPDE_GroupUndoItem* CPDE_UndoImpl::BeginGroup(IPDE_PEDocument* doc, QString name, BOOL keepGroup)
{
    // Only the outermost call sets name, keepGroup and document; nested calls just raise the
    // depth, and their arguments are ignored.
    if (m_groupDepth == 0) {
        m_group = new CPDE_GroupUndoItem(std::move(name));
        m_keepGroup = keepGroup;
        m_groupDocument = doc;
    }
    ++m_groupDepth;
    return m_group;
}

void CPDE_UndoImpl::EndGroup(IPDE_PEDocument* doc, int stackKind)
{
    if (m_groupDepth <= 0 || !m_group)
        return;  // no group open
    if (--m_groupDepth != 0)
        return;
    CPDE_GroupUndoItem* group = m_group;
    IPDE_PEDocument* target = m_groupDocument ? m_groupDocument : doc;
    // The group is closed before anything is pushed. Push may release old steps, and a step added
    // from there must not land in the finished group.
    m_group = nullptr;
    m_groupDocument = nullptr;
    if (group->CountItems() == 0) {
        group->Release();
        return;
    }
    CPDE_DocUndo* stack = findOrCreateStack(target, stackKind);
    // A lone step is recorded without its wrapper and so shows its own name, unless the group was
    // opened with keepGroup. It has to be taken out before the group is released, or it would be
    // released along with it.
    if (group->CountItems() == 1 && !m_keepGroup) {
        IPDE_UndoItem* single = group->TakeItems().front();
        group->Release();
        stack->Push(single);
        return;
    }
    stack->Push(group);
}

BOOL CPDE_UndoImpl::CanUndo(IPDE_PEDocument* doc)
{
    CPDE_DocUndoData* record = GetDocData(doc);
    if (!m_enabled || !record)
        return 0;
    // An open context with nothing to undo does not block: the answer then comes from the document
    // stack, the same order that runStep follows.
    if (record->contextActive && record->contextStack && record->contextStack->CanUndo())
        return 1;
    return record->documentStack && record->documentStack->CanUndo() ? 1 : 0;
}

BOOL CPDE_UndoImpl::CanRedo(IPDE_PEDocument* doc)
{
    CPDE_DocUndoData* record = GetDocData(doc);
    if (!m_enabled || !record)
        return 0;
    if (record->contextActive && record->contextStack && record->contextStack->CanRedo())
        return 1;
    return record->documentStack && record->documentStack->CanRedo() ? 1 : 0;
}

QString CPDE_UndoImpl::NextStepName(IPDE_PEDocument* doc, bool redo) const
{
    CPDE_DocUndoData* record = GetDocData(doc);
    if (!m_enabled || !record)
        return {};
    auto can = [redo](const CPDE_DocUndo* stack) {
        return stack && (redo ? stack->CanRedo() : stack->CanUndo());
    };
    // Chosen as in runStep, so the name belongs to the step that would really run next.
    const CPDE_DocUndo* stack = record->contextActive && can(record->contextStack)
        ? record->contextStack
        : record->documentStack;
    if (!can(stack))
        return {};
    QString name;
    if (IPDE_UndoItem* item = stack->itemAt(redo ? stack->position() : stack->position() - 1))
        item->GetName(name);
    return name;
}

void CPDE_UndoImpl::notify(IPDE_PEDocument* doc, Notice notice)
{
    // By index: a listener may register another one while it is told.
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        (m_listeners[i]->*notice)(doc);
}

// Shared body of Undo and Redo; `can` and `step` must be for the same direction. The record is
// looked up again after each call that may release it, since the old pointer would then dangle.
void CPDE_UndoImpl::runStep(IPDE_PEDocument* doc, BOOL (CPDE_DocUndo::*can)() const,
    void (CPDE_DocUndo::*step)(), Notice before, Notice after)
{
    CPDE_DocUndoData* record = GetDocData(doc);
    if (!record)
        return;
    const bool undo = step == &CPDE_DocUndo::Undo;
    // A step may move, add or remove what is drawn anywhere on the pages: repaint them at once,
    // unless its items mark what they change themselves.
    bool marked = false;
    // Captures by reference, so it sees the value `marked` has when it is called, not the false it
    // starts with.
    auto repaint = [&] {
        // Only an open document of the host is touched (the stacks never read the document).
        if (!marked && m_app && m_app->IsDocumentOpen(doc) && GetDocData(doc))
            for (int i = 0, n = doc->CountDocViews(); i < n; ++i)
                if (IPDE_DocView* view = doc->GetDocView(i))
                    view->RepaintWindow();
    };
    if (record->contextActive && record->contextStack && (record->contextStack->*can)()) {
        notify(doc, before);
        // The listeners may have closed the document.
        if ((record = GetDocData(doc)) && record->contextStack) {
            // Asked before the step runs, because the step moves the position and the question
            // would then be about a different item.
            marked = record->contextStack->NextStepMarksItsOwnAreas(undo);
            (record->contextStack->*step)();
        }
        notify(doc, after);
        repaint();
        return;
    }
    if (!record->documentStack || !(record->documentStack->*can)())
        return;
    // The context is open but has no step of its own in this direction, so it is ended before the
    // document changes beneath it. If the callback records a step, Undo takes back that one, while
    // Redo finds its redoable steps dropped and does nothing.
    if (record->contextActive && record->contextCallback) {
        record->contextCallback(record->callbackValue);
        if (!(record = GetDocData(doc)) || !record->documentStack)
            return;
    }
    notify(doc, before);
    if ((record = GetDocData(doc)) && record->documentStack) {
        marked = record->documentStack->NextStepMarksItsOwnAreas(undo);
        (record->documentStack->*step)();
    }
    notify(doc, after);
    repaint();
}

void CPDE_UndoImpl::Undo(IPDE_PEDocument* doc)
{
    runStep(doc, &CPDE_DocUndo::CanUndo, &CPDE_DocUndo::Undo, &IPDE_UndoEventHandler::OnBeforeUndo,
        &IPDE_UndoEventHandler::OnAfterUndo);
}

void CPDE_UndoImpl::Redo(IPDE_PEDocument* doc)
{
    runStep(doc, &CPDE_DocUndo::CanRedo, &CPDE_DocUndo::Redo, &IPDE_UndoEventHandler::OnBeforeRedo,
        &IPDE_UndoEventHandler::OnAfterRedo);
}

QString& CPDE_UndoImpl::GetUndoText(QString& out)
{
    // Cleared first, so that without a host the caller gets an empty string and not its old text.
    out.clear();
    if (m_app)
        m_app->LoadString(out, nullptr, kTextSection, kUndoTextId);
    return out;
}

QString& CPDE_UndoImpl::GetRedoText(QString& out)
{
    out.clear();
    if (m_app)
        m_app->LoadString(out, nullptr, kTextSection, kRedoTextId);
    return out;
}

QString& CPDE_UndoImpl::GetUndoTextFor(QString& out, IPDE_PEDocument* doc)
{
    (void)doc;
    return GetUndoText(out);
}

QString& CPDE_UndoImpl::GetRedoTextFor(QString& out, IPDE_PEDocument* doc)
{
    (void)doc;
    return GetRedoText(out);
}

// Searches the document stack only; steps of an open context are not found here.
void CPDE_UndoImpl::RemoveItem(IPDE_PEDocument* doc, IPDE_UndoItem* item)
{
    CPDE_DocUndoData* record = GetDocData(doc);
    if (record && record->documentStack)
        record->documentStack->RemoveItem(item);
}

void CPDE_UndoImpl::SetTransientMode(IPDE_PEDocument* doc, BOOL on)
{
    CPDE_DocUndoData* record = GetDocData(doc);
    if (CPDE_DocUndo* stack = record ? record->current() : nullptr) {
        // Cleared while the stack is still transient, so that the transient steps go and not the
        // main ones; switching first would empty the wrong list.
        if (m_transientMode && stack->IsTransient())
            stack->Clear();
        stack->SetTransient(on);
    }
    m_transientMode = on ? 1 : 0;
}

void CPDE_UndoImpl::EndTransientMode(IPDE_PEDocument* doc)
{
    if (m_transientMode) {
        CPDE_DocUndoData* record = GetDocData(doc);
        CPDE_DocUndo* stack = record ? record->current() : nullptr;
        // A stack that is not transient is left alone, so its ordinary steps survive the call.
        if (stack && stack->IsTransient()) {
            stack->Clear();
            stack->SetTransient(0);
        }
    }
    m_transientMode = 0;
}

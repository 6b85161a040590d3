// The undo service: groups, per-document stacks and the service object of the module "Undo".
#pragma once

#include "editing/undo.h"

#include <QString>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

// A multi-step edit recorded as one step. Owns its children.
class CPDE_GroupUndoItem : public IPDE_UndoItem {
public:
    explicit CPDE_GroupUndoItem(QString name)
        : m_name(std::move(name))
    {}

    // Children last to first.
    void Undo() override;
    // Children first to last.
    void Redo() override;
    QString& GetName(QString& out) override;
    void Release() override { delete this; }
    // When every child does.
    bool MarksItsOwnAreas(bool undo) const override;
    virtual ~CPDE_GroupUndoItem();

    // Appends the child; an unnamed group takes the name of its first named child.
    void AddItem(IPDE_UndoItem* item);
    int CountItems() const { return static_cast<int>(m_items.size()); }
    IPDE_UndoItem* GetItem(int index) const { return m_items.at(static_cast<std::size_t>(index)); }
    // Hands the children over to the caller; the group no longer releases them.
    std::vector<IPDE_UndoItem*> TakeItems();
    // Releases every child (first to last) and forgets them.
    void ReleaseItems();

private:
    QString m_name;
    std::vector<IPDE_UndoItem*> m_items;
};

// One undo stack: a main list and a transient list, each with its position (the number of
// applied items; those below it can be undone, the newest first, those from it up redone).
class CPDE_DocUndo {
public:
    static constexpr int kDefaultLimit = 10000;

    explicit CPDE_DocUndo(int limit = kDefaultLimit)
        : m_limit(limit)
    {}
    ~CPDE_DocUndo();
    CPDE_DocUndo(const CPDE_DocUndo&) = delete;
    CPDE_DocUndo& operator=(const CPDE_DocUndo&) = delete;

    // Every operation below works on the list in use: the transient list while the transient
    // flag is set, else the main list.
    void Push(IPDE_UndoItem* item);
    void Undo();
    void Redo();
    BOOL CanUndo() const { return position() > 0; }
    BOOL CanRedo() const { return position() < count(); }
    // Whether the item the next Undo (`undo`) or Redo runs marks its own areas for repaint.
    bool NextStepMarksItsOwnAreas(bool undo) const;
    void RemoveItem(IPDE_UndoItem* item);
    void Clear();
    BOOL IsRunning() const { return m_running; }

    BOOL IsTransient() const { return m_transient; }
    void SetTransient(BOOL on) { m_transient = on ? 1 : 0; }
    int GetLimit() const { return m_limit; }

    // The list in use.
    int count() const { return static_cast<int>(list().size()); }
    int position() const { return m_transient ? m_transientPosition : m_mainPosition; }
    IPDE_UndoItem* itemAt(int index) const { return list().at(static_cast<std::size_t>(index)); }

private:
    std::vector<IPDE_UndoItem*>& list() { return m_transient ? m_transientItems : m_mainItems; }
    const std::vector<IPDE_UndoItem*>& list() const
    {
        return m_transient ? m_transientItems : m_mainItems;
    }
    int& pos() { return m_transient ? m_transientPosition : m_mainPosition; }
    static void releaseAll(std::vector<IPDE_UndoItem*>& items);

    std::vector<IPDE_UndoItem*> m_mainItems;
    int m_mainPosition = 0;
    int m_limit;
    BOOL m_running = 0;
    std::vector<IPDE_UndoItem*> m_transientItems;
    int m_transientPosition = 0;
    BOOL m_transient = 0;
};

// The undo record of one document.
struct CPDE_DocUndoData {
    BOOL contextActive = 0;
    UndoContextCallback contextCallback = nullptr;
    std::uintptr_t callbackValue = 0;
    CPDE_DocUndo* documentStack = nullptr;
    CPDE_DocUndo* contextStack = nullptr;

    // The context stack while the context is active, else the document stack.
    CPDE_DocUndo* current() const { return contextActive ? contextStack : documentStack; }
    CPDE_DocUndo*& stack(int kind)
    {
        return kind == kUndoDocumentStack ? documentStack : contextStack;
    }
};

// Release function of a document's record: the context stack, the document stack, the record.
void ReleaseDocUndoData(void* data);

class CPDE_UndoImpl : public IPDE_Undo {
public:
    explicit CPDE_UndoImpl(IPDE_App* app)
        : m_app(app)
    {}

    void AddItem(IPDE_PEDocument* doc, IPDE_UndoItem* item, int stackKind) override;
    void RegisterUndoEventHandler(IPDE_UndoEventHandler* handler) override;
    BOOL HasUndoContext(IPDE_PEDocument* doc) override;
    void PushUndoContext(
        IPDE_PEDocument* doc, UndoContextCallback callback, std::uintptr_t value) override;
    void PopUndoContext(IPDE_PEDocument* doc) override;
    BOOL IsUndoRedoRunning(IPDE_PEDocument* doc) override;
    void ClearUndo(IPDE_PEDocument* doc) override;
    CPDE_GroupUndoItem* BeginGroup(IPDE_PEDocument* doc, QString name, BOOL keepGroup) override;
    void EndGroup(IPDE_PEDocument* doc, int stackKind) override;
    BOOL CanUndo(IPDE_PEDocument* doc) override;
    BOOL CanRedo(IPDE_PEDocument* doc) override;
    // The name of the step Undo (or Redo) would take next, from the stack it would act on;
    // empty when there is none or it has no name.
    QString NextStepName(IPDE_PEDocument* doc, bool redo) const;
    void Undo(IPDE_PEDocument* doc) override;
    void Redo(IPDE_PEDocument* doc) override;
    QString& GetUndoText(QString& out) override;
    QString& GetRedoText(QString& out) override;
    QString& GetUndoTextFor(QString& out, IPDE_PEDocument* doc) override;
    QString& GetRedoTextFor(QString& out, IPDE_PEDocument* doc) override;
    void SetEnabled(BOOL enabled) override { m_enabled = enabled ? 1 : 0; }
    BOOL IsEnabled() override { return m_enabled; }
    void RemoveItem(IPDE_PEDocument* doc, IPDE_UndoItem* item) override;
    void SetTransientMode(IPDE_PEDocument* doc, BOOL on) override;
    void EndTransientMode(IPDE_PEDocument* doc) override;

    // Releases whatever records are still held.
    virtual ~CPDE_UndoImpl();

    // The document has closed: its record goes, with every item it still holds; a group open
    // for it loses its items.
    void ReleaseDocument(IPDE_PEDocument* doc);

    // The record of the document, or null.
    CPDE_DocUndoData* GetDocData(IPDE_PEDocument* doc) const;
    int GetGroupDepth() const { return m_groupDepth; }
    BOOL IsTransientMode() const { return m_transientMode; }

private:
    CPDE_DocUndoData* findOrCreateData(IPDE_PEDocument* doc);
    CPDE_DocUndo* findOrCreateStack(IPDE_PEDocument* doc, int stackKind);
    using Notice = void (IPDE_UndoEventHandler::*)(IPDE_PEDocument*);
    void runStep(IPDE_PEDocument* doc, BOOL (CPDE_DocUndo::*can)() const,
        void (CPDE_DocUndo::*step)(), Notice before, Notice after);
    void notify(IPDE_PEDocument* doc, Notice notice);

    IPDE_App* m_app;
    std::vector<IPDE_UndoEventHandler*> m_listeners;
    CPDE_GroupUndoItem* m_group = nullptr;
    BOOL m_keepGroup = 1;
    BOOL m_enabled = 1;
    int m_groupDepth = 0;
    BOOL m_transientMode = 0;
    // The document the open group records into; null until the group has one.
    IPDE_PEDocument* m_groupDocument = nullptr;
    // Each document's record; dropped when the document closes.
    std::unordered_map<IPDE_PEDocument*, CPDE_DocUndoData*> m_records;
};

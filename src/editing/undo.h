// The undo service as the editing modules see it: undo items, undo listeners and IPDE_Undo,
// reached through GetUndoInterface (the module "Undo").
#pragma once

#include "host/host_types.h"

#include <QString>

#include <cstdint>

class IPDE_App;
class IPDE_PEDocument;
class CPDE_GroupUndoItem;

// One recorded step. Created by the recording feature; owned by the service from
// IPDE_Undo::AddItem on, which calls Release exactly once when it drops the item.
class IPDE_UndoItem {
public:
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // The step's display name.
    virtual QString& GetName(QString& out) = 0;
    // Destroys the item.
    virtual void Release() = 0;
    // True when undoing (`undo`) or redoing the item marks for repaint all it changes on the
    // pages; else the service repaints every window after the step.
    virtual bool MarksItsOwnAreas(bool undo) const
    {
        (void)undo;
        return false;
    }

protected:
    ~IPDE_UndoItem() = default;
};

// Told before and after a step of the document is undone or redone (in-place editors commit or
// close their edit). Not owned by the service.
class IPDE_UndoEventHandler {
public:
    virtual void OnBeforeUndo(IPDE_PEDocument* doc) = 0;
    virtual void OnBeforeRedo(IPDE_PEDocument* doc) = 0;
    virtual void OnAfterUndo(IPDE_PEDocument* doc) = 0;
    virtual void OnAfterRedo(IPDE_PEDocument* doc) = 0;

protected:
    ~IPDE_UndoEventHandler() = default;
};

// Called with its user value when a document step is about to be undone or redone while an
// undo context is open, so that the in-place editor can end its context first.
using UndoContextCallback = void (*)(std::uintptr_t value);

// Stack kinds of AddItem and EndGroup.
inline constexpr int kUndoDocumentStack = 0;
inline constexpr int kUndoContextStack = 1;  // any non-zero value

class IPDE_Undo {
public:
    // Records a step: into the open group, else onto the document's stack of that kind.
    virtual void AddItem(IPDE_PEDocument* doc, IPDE_UndoItem* item, int stackKind) = 0;
    // Appends a listener; there is no removal.
    virtual void RegisterUndoEventHandler(IPDE_UndoEventHandler* handler) = 0;
    virtual BOOL HasUndoContext(IPDE_PEDocument* doc) = 0;
    virtual void PushUndoContext(
        IPDE_PEDocument* doc, UndoContextCallback callback, std::uintptr_t value) = 0;
    virtual void PopUndoContext(IPDE_PEDocument* doc) = 0;
    // True while a step of the document's current stack is being undone or redone.
    virtual BOOL IsUndoRedoRunning(IPDE_PEDocument* doc) = 0;
    // Drops every step (undoable and redoable) of the document's current stack.
    virtual void ClearUndo(IPDE_PEDocument* doc) = 0;
    // Opens a group, or nests one more level into the open group; returns the open group.
    virtual CPDE_GroupUndoItem* BeginGroup(IPDE_PEDocument* doc, QString name, BOOL keepGroup) = 0;
    // Closes one level; the last one records the group.
    virtual void EndGroup(IPDE_PEDocument* doc, int stackKind) = 0;
    virtual BOOL CanUndo(IPDE_PEDocument* doc) = 0;
    virtual BOOL CanRedo(IPDE_PEDocument* doc) = 0;
    virtual void Undo(IPDE_PEDocument* doc) = 0;
    virtual void Redo(IPDE_PEDocument* doc) = 0;
    virtual QString& GetUndoText(QString& out) = 0;
    virtual QString& GetRedoText(QString& out) = 0;
    virtual QString& GetUndoTextFor(QString& out, IPDE_PEDocument* doc) = 0;
    virtual QString& GetRedoTextFor(QString& out, IPDE_PEDocument* doc) = 0;
    // While disabled, CanUndo and CanRedo answer 0; Undo and Redo still work.
    virtual void SetEnabled(BOOL enabled) = 0;
    virtual BOOL IsEnabled() = 0;
    // Removes and releases the item from the document stack.
    virtual void RemoveItem(IPDE_PEDocument* doc, IPDE_UndoItem* item) = 0;
    virtual void SetTransientMode(IPDE_PEDocument* doc, BOOL on) = 0;
    virtual void EndTransientMode(IPDE_PEDocument* doc) = 0;

protected:
    ~IPDE_Undo() = default;
};

// The service of the loaded module "Undo", or null when it is not loaded. Ask at each use.
IPDE_Undo* GetUndoInterface(IPDE_App* app);

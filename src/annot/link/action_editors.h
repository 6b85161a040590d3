// The action editors of the Actions page: annotations (links, screen annotations, form widgets),
// bookmarks and pages. They read an owner's chains into entries, run the type's dialog, write
// through the action layer and record each change for undo.
#pragma once

#include "annot/link/action_chain.h"
#include "annot/link/action_page.h"

#include <vector>

class CPDE_Annot;
class IGlobalWnd;
class IPDE_UndoItem;

// For the property box's bookmark (1) and page (2) types, a source's GetAt answers a
// qx::pdfcore::Object* of the selected outline item or page dictionary.
inline constexpr int kPropertyTypeAnnot = 0;
inline constexpr int kPropertyTypeBookmark = 1;
inline constexpr int kPropertyTypePage = 2;

// The dialog values of one action type, before or after an edit.
struct ActionEditValues {
    QString text;  // launch or import path, URL, script
    int show = 1;
    qx::pdfcore::Object field;
    qx::pdfcore::Object target;  // a hide action's former "T" and "H"
    qx::pdfcore::Object hide;
    QByteArray name;
    SubmitFormValues submit;
    BOOL allFields = 1;
    QList<qx::pdfcore::Object> fields;
};

// Reads one owner's actions: an "AA" entry's chain per key, then "A" with its chain; an action
// already met in a chain is not listed again.
struct CollectedAction {
    qx::pdfcore::Object action;
    int trigger = -1;
    qx::pdfcore::Object parent;
};
void CollectOwnerActions(
    const qx::pdfcore::Object& owner, std::vector<CollectedAction>& out, bool withA);

class CPDE_PageAct_HandlerBase : public IPDE_AnnotActPageHandler {
public:
    CPDE_PageAct_HandlerBase(IPDE_App* app, int objectType)
        : m_app(app)
        , m_type(objectType)
    {}
    void Init(IPropertyBox* box) override { m_box = box; }
    BOOL IsActionTypeSupported(int actionType) override
    {
        return actionType >= 1 && actionType <= 9 ? 1 : 0;
    }
    BOOL AddAction(ActionEntry* request) override;
    BOOL EditAction(ActionEntry* entry) override;
    void MoveUp(ActionEntry* upper, ActionEntry* lower) override { move(upper, lower, 1); }
    void MoveDown(ActionEntry* upper, ActionEntry* lower) override { move(upper, lower, 0); }
    void OnPageViewChosen(BOOL chosen, void* userData, IPDE_PEDocument* doc,
        IPDE_PageView* pageView, const PDE_ViewDest& dest) override;

    // Adds (entry without action) or edits the entry's action through its type's dialog.
    BOOL EditActionOfType(const ActionEntry& entry);

protected:
    IPDE_PEDocument* document() const;
    IRP_PropertySource* source() const;
    IGlobalWnd* dialogs() const;
    QWidget* boxWindow() const;
    // The dictionaries the change applies to, in selection order.
    virtual std::vector<qx::pdfcore::Object> owners() = 0;
    virtual bool annotationKeys() const { return false; }
    // The annotation editor groups the items of one change; the others push one item.
    virtual bool grouped() const { return false; }
    // Turns a destination the owner still holds into its "A" before the first change.
    virtual void convertDestination(IPDE_PEDocument* doc, qx::pdfcore::Object owner) = 0;
    // The page view the go-to dialog opens on.
    virtual IPDE_PageView* startPageView(IPDE_PEDocument* doc);
    virtual bool embeddedGoTo() const { return false; }
    // The launch file, chosen in the editor's dialog.
    virtual bool chooseLaunchFile(QString* path);
    int aaType(int trigger) const { return GetAATypeForTrigger(trigger, annotationKeys() ? 1 : 0); }
    QByteArray aaKey(int trigger) const
    {
        return GetAAKeyForTrigger(trigger, annotationKeys() ? 1 : 0);
    }
    void beginChange(IPDE_PEDocument* doc, const QString& name);
    void record(IPDE_PEDocument* doc, IPDE_UndoItem* item);
    void endChange(IPDE_PEDocument* doc);
    void deleteEntry(IPDE_PEDocument* doc, qx::pdfcore::Object owner, const ActionEntry& entry);
    void deleteWithUndo(IPDE_PEDocument* doc, const ActionEntry& entry);
    // The entries of one owner, without merging.
    void appendOwnerEntries(IPDE_PEDocument* doc, const qx::pdfcore::Object& owner,
        std::vector<ActionEntry*>& entries, bool withA);
    // An entry for an owner's "Dest" (no action yet).
    ActionEntry* destinationEntry(IPDE_PEDocument* doc, const qx::pdfcore::Object& dest);

    IPDE_App* m_app;
    IPropertyBox* m_box = nullptr;
    int m_type;

private:
    void move(ActionEntry* upper, ActionEntry* lower, int up);
    bool promptValues(IPDE_PEDocument* doc, int type, const qx::pdfcore::Object& action,
        ActionEditValues& before, ActionEditValues& after, bool* asAdd);
    void writeValues(IPDE_PEDocument* doc, int type, const ActionWriteTarget& target,
        const ActionEditValues& values);
    IPDE_UndoItem* editItem(IPDE_PEDocument* doc, int type, const qx::pdfcore::Object& owner,
        int aaType, const qx::pdfcore::Object& action, const ActionEditValues& before,
        const ActionEditValues& after);
};

class CPDE_PageAct_AnnotHandler : public CPDE_PageAct_HandlerBase {
public:
    explicit CPDE_PageAct_AnnotHandler(IPDE_App* app)
        : CPDE_PageAct_HandlerBase(app, kPropertyTypeAnnot)
    {}
    BOOL IsTriggerSupported(int trigger) override;
    void GetActions(std::vector<ActionEntry*>& entries) override;
    void DeleteAction(ActionEntry* entry) override;

    std::vector<CPDE_Annot*> SelectedAnnots() const;

protected:
    std::vector<qx::pdfcore::Object> owners() override;
    bool annotationKeys() const override { return true; }
    bool grouped() const override { return true; }
    void convertDestination(IPDE_PEDocument* doc, qx::pdfcore::Object owner) override;
    IPDE_PageView* startPageView(IPDE_PEDocument* doc) override;
    bool embeddedGoTo() const override { return true; }
};

class CPDE_PageAct_BmkHandler : public CPDE_PageAct_HandlerBase {
public:
    explicit CPDE_PageAct_BmkHandler(IPDE_App* app)
        : CPDE_PageAct_HandlerBase(app, kPropertyTypeBookmark)
    {}
    BOOL IsTriggerSupported(int trigger) override { return trigger == 0 ? 1 : 0; }
    void GetActions(std::vector<ActionEntry*>& entries) override;
    void DeleteAction(ActionEntry* entry) override;

protected:
    std::vector<qx::pdfcore::Object> owners() override;
    void convertDestination(IPDE_PEDocument* doc, qx::pdfcore::Object owner) override;
};

// Pages list every trigger their "AA" holds but offer only page open and page close: the
// visible and invisible keys of a page never run.
class CPDE_PageAct_PageHandler : public CPDE_PageAct_HandlerBase {
public:
    explicit CPDE_PageAct_PageHandler(IPDE_App* app)
        : CPDE_PageAct_HandlerBase(app, kPropertyTypePage)
    {}
    BOOL IsTriggerSupported(int trigger) override { return trigger >= 4 && trigger <= 7; }
    BOOL IsTriggerOffered(int trigger) override { return trigger == 6 || trigger == 7; }
    void GetActions(std::vector<ActionEntry*>& entries) override;
    void DeleteAction(ActionEntry* entry) override;

protected:
    std::vector<qx::pdfcore::Object> owners() override;
    void convertDestination(IPDE_PEDocument*, qx::pdfcore::Object) override {}
    bool chooseLaunchFile(QString* path) override;
};

// Turns a bookmark's "Dest" into an indirect GoTo under "A"; null when it has none.
qx::pdfcore::Object ConvertBookmarkDest(IPDE_PEDocument* document, qx::pdfcore::Object bookmark);

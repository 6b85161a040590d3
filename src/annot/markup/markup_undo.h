// The undo items of comments. Each item keeps the annotation's dictionary and its page, never the
// annotation object (objects are made again when pages reload or annotations are restored), and
// finds the object again with IPDE_PEPage::FindAnnotByDict at every step; a step whose
// annotation is gone does nothing for it.
#pragma once

#include "annot/annot.h"
#include "annot/date_time.h"
#include "annot/markup/dash_pattern.h"
#include "editing/undo.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QString>

#include <vector>

class CPDE_Annot;
class CPDE_MarkupAnnot;
class IPDE_App;
class IPDE_PEPage;

// The comment of `dict` while it is on the page, else null.
CPDE_MarkupAnnot* FindMarkupAnnotOnPage(IPDE_PEPage* page, const qx::pdfcore::Object& dict);

// The annotations of the page whose "IRT" names `annot`, in page order.
std::vector<CPDE_MarkupAnnot*> GetReplyChildren(CPDE_Annot* annot);

// Groups (kind 0, "Group") or ungroups (kind 1, "Ungroup") the recorded members with their head.
class CPDE_MarkupAnnotGroupAnnotUndoItem : public IPDE_UndoItem {
public:
    CPDE_MarkupAnnotGroupAnnotUndoItem(
        CPDE_Annot* head, const std::vector<CPDE_Annot*>& members, int kind);
    void Undo() override { Apply(1); }
    void Redo() override { Apply(0); }
    QString& GetName(QString& out) override;
    void Release() override;
    virtual ~CPDE_MarkupAnnotGroupAnnotUndoItem() = default;
    virtual void Apply(int undo);

private:
    IPDE_App* m_app = nullptr;
    IPDE_PEPage* m_page = nullptr;
    qx::pdfcore::Object m_headDict;
    std::vector<qx::pdfcore::Object> m_members;
    int m_kind = 0;
};

// One annotation of a thread with everything that answers it (kind 0 added, 1 deleted):
// children are restored after and removed before their parent.
class CPDE_MarkupAnnotIRTUndoItem : public IPDE_UndoItem {
public:
    CPDE_MarkupAnnotIRTUndoItem(CPDE_Annot* annot, int kind);
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override
    {
        out.clear();
        return out;
    }
    void Release() override;
    // Restoring a reply (and the replies below it) marks its area, as the comment's own does.
    bool MarksItsOwnAreas(bool undo) const override;
    virtual ~CPDE_MarkupAnnotIRTUndoItem();

private:
    void restore(bool undo);
    void remove(bool undo);

    IPDE_PEPage* m_page = nullptr;
    qx::pdfcore::Object m_annotDict;
    CPDE_DateTime m_date;
    bool m_hasDate = false;
    int m_kind = 0;
    std::vector<CPDE_MarkupAnnotIRTUndoItem*> m_children;  // owned
};

// A change of the "Marked" status ("Set Status").
class CPDE_MarkupAnnotMarkUndoItem : public IPDE_UndoItem {
public:
    CPDE_MarkupAnnotMarkUndoItem(
        const qx::pdfcore::Object& annotDict, IPDE_PEPage* page, BOOL marked)
        : m_page(page)
        , m_annotDict(annotDict)
        , m_marked(marked)
    {}
    void Undo() override { apply(!m_marked); }
    void Redo() override { apply(m_marked); }
    QString& GetName(QString& out) override;
    void Release() override { delete this; }
    virtual ~CPDE_MarkupAnnotMarkUndoItem() = default;

private:
    void apply(BOOL marked);

    IPDE_PEPage* m_page;
    qx::pdfcore::Object m_annotDict;
    BOOL m_marked;
};

// Property kinds of CPDE_MarkupAnnotProPageUndoItem.
enum PDE_CommentPropertyKind {
    kCommentPropOpacity = 0,
    kCommentPropColor = 1,
    kCommentPropFillColor = 2,
    kCommentPropBorderWidth = 3,
    kCommentPropBorderEffect = 5,
    kCommentPropBorderStyle = 6,
    kCommentPropDashPattern = 7,
    kCommentPropCloudIntensity = 8,
    kCommentPropLineStart = 9,
    kCommentPropLineEnd = 10,
};

// One property of one comment ("Change '%s' Property").
class CPDE_MarkupAnnotProPageUndoItem : public IPDE_UndoItem {
public:
    explicit CPDE_MarkupAnnotProPageUndoItem(CPDE_Annot* annot);
    void Undo() override { apply(true); }
    void Redo() override { apply(false); }
    QString& GetName(QString& out) override;
    void Release() override { delete this; }
    virtual ~CPDE_MarkupAnnotProPageUndoItem() = default;

    void SetValues(int kind, int oldValue, int oldFlag, int newValue, int newFlag);
    // The whole patterns of a dash change, so that one that is no preset comes back as it was.
    void SetDashPatterns(const CPDE_MarkupAnnotDashPattern& oldPattern,
        const CPDE_MarkupAnnotDashPattern& newPattern);
    void SetDates(const CPDE_DateTime& oldDate, const CPDE_DateTime& newDate);

private:
    void apply(bool undo);

    int m_kind = -1;
    qx::pdfcore::Object m_annotDict;
    IPDE_PEPage* m_page = nullptr;
    int m_oldValue = 0, m_oldFlag = 0;
    int m_newValue = 0, m_newFlag = 0;
    CPDE_DateTime m_oldDate, m_newDate;
    int m_hasDates = 0;
    bool m_hasPatterns = false;
    CPDE_MarkupAnnotDashPattern m_oldPattern, m_newPattern;
};

// A comment's rectangle changed ("Move %s").
class CPDE_MarkupAnnotPositionUndoItem : public IPDE_UndoItem {
public:
    explicit CPDE_MarkupAnnotPositionUndoItem(CPDE_Annot* annot);
    void Undo() override { apply(true); }
    void Redo() override { apply(false); }
    QString& GetName(QString& out) override;
    void Release() override { delete this; }
    virtual ~CPDE_MarkupAnnotPositionUndoItem() = default;

    void SetRects(const qx::pdfcore::Rect& oldRect, const qx::pdfcore::Rect& newRect);
    void SetDates(const CPDE_DateTime& oldDate, const CPDE_DateTime& newDate);
    // The comment's own geometry (quads, vertices) went with the rectangle.
    void SetMovesGeometry(bool moves) { m_movesGeometry = moves; }

private:
    void apply(bool undo);

    qx::pdfcore::Object m_annotDict;
    IPDE_PEPage* m_page = nullptr;
    qx::pdfcore::Rect m_oldRect, m_newRect;
    CPDE_DateTime m_oldDate, m_newDate;
    bool m_hasDates = false;
    bool m_movesGeometry = false;
    QString m_subject;
};

// A comment added (kind 0, "Create %s") or deleted (kind 1, "Delete %s") with its pop-up and the
// thread below it.
class CPDE_MarkupAnnotUndoItem : public IPDE_UndoItem {
public:
    CPDE_MarkupAnnotUndoItem(CPDE_Annot* annot, int kind);
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override;
    void Release() override;
    // Restore marks the comment's area and that of each reply it brings back.
    bool MarksItsOwnAreas(bool undo) const override;
    virtual ~CPDE_MarkupAnnotUndoItem();

    // Puts the annotation back; 0 when the page cannot load it.
    virtual BOOL Restore(BOOL undo);
    // Takes it out; 0 when it is not on the page.
    virtual BOOL Remove(BOOL undo);

private:
    void refreshReviewState();

    IPDE_App* m_app = nullptr;
    IPDE_PEPage* m_page = nullptr;
    qx::pdfcore::Object m_annotDict;
    qx::pdfcore::Object m_popupDict;
    CPDE_DateTime m_date;
    bool m_hasDate = false;
    int m_kind = 0;
    QString m_typeName;
    std::vector<CPDE_MarkupAnnotIRTUndoItem*> m_replyItems;  // owned
};

// An edit made in a note window: a reply deleted (type 1, "Delete Reply"), the contents of the
// comment or a reply changed (type 2, "Edit Popup", "Edit Reply"), a colour changed (type 3,
// "Reset reply color"); type 0 records a created reply.
class CPDE_MarkupAnnotPopupReplyUndoItem : public IPDE_UndoItem {
public:
    // Records the annotation's place in its thread: the annotation it answers, the one before
    // it among that one's replies, and every reply below it.
    explicit CPDE_MarkupAnnotPopupReplyUndoItem(CPDE_Annot* annot);
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override;
    void Release() override { delete this; }
    virtual ~CPDE_MarkupAnnotPopupReplyUndoItem() = default;

    virtual void SetCreate() { m_type = 0; }
    virtual void SetDelete() { m_type = 1; }
    virtual void SetColors(COLORREF oldColor, COLORREF newColor);
    virtual void SetTexts(const QString& oldText, const QString& newText);
    virtual void SetRichTexts(const QString& oldText, const QString& newText);
    virtual void SetDates(const CPDE_DateTime& oldDate, const CPDE_DateTime& newDate);
    // The top of the thread `dict` belongs to: up through "IRT" while "RT" is /R and there is no
    // "State".
    virtual CPDE_MarkupAnnot* FindThreadAnnot(const qx::pdfcore::Object& dict);
    virtual void DeleteReply();
    virtual void RestoreReply();
    virtual void Apply(BOOL undo);

private:
    struct Record {
        qx::pdfcore::Object dict;
        std::vector<Record> children;
    };
    static void recordChildren(Record& record, CPDE_MarkupAnnot* annot);
    void rebuildSubtree(CPDE_MarkupAnnot* annot, const Record& record);
    // Refills the notes of the thread's top on every view of the page.
    void refreshThread(CPDE_MarkupAnnot* top);

    int m_type = -1;
    qx::pdfcore::Object m_annotDict;
    IPDE_PEPage* m_page = nullptr;
    qx::pdfcore::Object m_parentDict;  // null for the comment itself
    Record m_record;                   // the annotation and every reply below it
    qx::pdfcore::Object m_previousSibling;
    int m_flags = 0;
    COLORREF m_oldColor = 0, m_newColor = 0;
    QString m_oldRichText, m_newRichText;
    QString m_oldText, m_newText;
    int m_hasDates = 0;
    CPDE_DateTime m_oldDate, m_newDate;
};

// The undo service of the annotation's document when it may record: present and not itself
// undoing or redoing for that document.
IPDE_Undo* GetRecordingUndo(IPDE_App* app, CPDE_Annot* annot);

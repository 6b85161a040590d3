// CPDE_MarkupAnnot: the editor object of one comment (markup) annotation and the base of every
// comment kind. Each property is read and written directly in the annotation dictionary; the
// object keeps only the relation lists (replies, group members, review states), the pop-up, the
// hover hint and the shown flag.
#pragma once

#include "annot/annot.h"
#include "annot/markup/dash_pattern.h"
#include "annot/markup/def_appearance.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <vector>

class CPDE_DateTime;
class CPDE_MarkupAnnotPopup;
class CPopup_Hint;
class IReader_RegistryManager;
class QWidget;

// One node of a relation list; the list owns its nodes, never the annotations.
struct PDE_AnnotNode {
    PDE_AnnotNode* prev = nullptr;
    PDE_AnnotNode* next = nullptr;
    CPDE_Annot* annot = nullptr;
};

// Inserts a node for `annot`: into an empty list simply; else relative to `anchor` (the head when
// null): positions 0 to 2 before it, 3 after it, 4 at the tail. Null for a position above 4.
PDE_AnnotNode* InsertAnnotNode(
    PDE_AnnotNode** head, PDE_AnnotNode* anchor, int position, CPDE_Annot* annot);

// Line-ending styles 0 "None" to 9 "Slash".
QByteArray LineEndingToName(int style);
int LineEndingFromName(const QByteArray& name);

// The position of `annotDict` in the page's /Annots, -1 when missing.
int FindAnnotIndexInPage(
    qx::pdfcore::Document* document, int pageIndex, const qx::pdfcore::Object& annotDict);

class CPDE_MarkupAnnot : public CPDE_Annot {
public:
    CPDE_MarkupAnnot(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page);
    ~CPDE_MarkupAnnot() override;

    QByteArray GetSubtype() override { return QByteArrayLiteral("Markup"); }
    // Files the annotation's reply link under its new page.
    int SetPage(IPDE_PEPage* page) override;
    BOOL IsSameGroup(CReader_Annot* other) override;
    // The comment attributes after the common ones of every annotation.
    void ExportToXfdf(pugi::xml_node element) override;
    void ImportFromXfdf(pugi::xml_node element) override;
    // Answers the page's annotation named by the element's "inreplyto" ("replyType" "group"
    // makes it a group member); 0 when none is there.
    BOOL LinkXfdfReply(pugi::xml_node element);

    virtual QString GetMarkupTypeName() { return QStringLiteral("Markup"); }
    virtual int GetAppearancePropertyMask() { return 0x3FFF; }
    virtual int GetGeneralPropertyMask() { return 0x77; }
    virtual BOOL CanShowHistory() { return 1; }
    virtual void GetCenter(qx::pdfcore::Point* out);
    virtual BOOL CanSaveToolDefaults() { return 1; }
    virtual BOOL IsEditableMarkup() { return CanEdit() ? 1 : 0; }
    virtual BOOL CanHavePopup();
    virtual BOOL GetReservedFlag() { return 1; }
    virtual void OnRectChanged(const Matrix& matrix, const Rect& oldRect, const Rect& newRect)
    {
        (void)matrix;
        (void)oldRect;
        (void)newRect;
    }
    virtual void OnLoaded();
    virtual BOOL IsValid();
    virtual void SetContentsListener(void* holder) { m_pContentsListener = holder; }
    virtual void* GetContentsListener() { return m_pContentsListener; }
    virtual void SetOpacity(int percent);
    virtual BOOL GetOpacity(int* percent);
    virtual void SetCaption(BOOL caption) { (void)caption; }
    virtual BOOL GetCaption(BOOL* out)
    {
        (void)out;
        return 0;
    }
    virtual void SetBorder(const Object& array);
    virtual Object GetBorder();
    virtual void SetBorderWidth(int width);
    virtual BOOL GetBorderWidth(int* out);
    virtual void SetBorderStyle(int style);
    virtual BOOL GetBorderStyle(int* out);
    virtual void SetBorderEffect(int effect);
    virtual BOOL GetBorderEffect(int* out);
    virtual void SetDashPattern(const CPDE_MarkupAnnotDashPattern& pattern);
    virtual BOOL GetDashPattern(CPDE_MarkupAnnotDashPattern* out);
    virtual void SetBorderEffectIntensity(float intensity);
    virtual BOOL GetBorderEffectIntensity(int* out);
    virtual void SetLineEndingStart(int style);
    virtual BOOL GetLineEndingStart(int* out);
    virtual void SetLineEndingEnd(int style);
    virtual BOOL GetLineEndingEnd(int* out);
    virtual void SetLineEndings(int start, int end);
    virtual BOOL GetLineEndings(int* start, int* end);
    virtual void SetCreationDate(const CPDE_DateTime& date);
    virtual BOOL GetCreationDate(CPDE_DateTime& out);
    virtual void SetModificationDate(const CPDE_DateTime& date);
    virtual BOOL GetModificationDate(CPDE_DateTime& out);
    virtual void RemoveModificationDate();
    virtual void SetSubject(const QString& subject);
    virtual BOOL GetSubject(QString* out);
    virtual void SetIntent(const QByteArray& intent);
    virtual QByteArray GetIntent();
    virtual void SetRotate(int degrees);
    virtual BOOL GetRotate(int* out);
    virtual void SetColor(COLORREF color, BOOL remove);
    virtual BOOL GetColor(COLORREF* out);
    virtual void SetInteriorColor(COLORREF color, int remove);
    virtual BOOL GetInteriorColor(COLORREF* out, BOOL* noFill);
    virtual void SetDefaultAppearance(const CPDE_MarkupAnnotDefAppearance& da);
    virtual BOOL GetDefaultAppearance(CPDE_MarkupAnnotDefAppearance* out);
    virtual void SetName(const QByteArray& name);
    virtual BOOL GetName(QByteArray* out);
    virtual void SetState(const QByteArray& state);
    virtual BOOL GetState(QByteArray* out);
    virtual void SetStateModel(const QByteArray& model);
    virtual BOOL GetStateModel(QByteArray* out);
    virtual BOOL IsLocked() { return (GetFlags() & kAnnotFlagLocked) ? 1 : 0; }

    // ---- Groups, replies and review states ----
    virtual BOOL IsInGroup();
    virtual BOOL IsGroupHead();
    virtual CPDE_Annot* GetGroupHead();
    virtual void JoinGroup(CPDE_Annot* head);
    virtual BOOL RemoveFromGroup();
    virtual int CountGroupMembers() { return countList(m_pGroupList); }
    virtual CPDE_Annot* GetGroupMember(int index) { return listAt(m_pGroupList, index); }
    virtual BOOL IsReply();
    virtual CPDE_Annot* GetReplyParent();
    virtual CPDE_Annot* AddReplyFromDict(const Object& dict);
    virtual CPDE_Annot* CreateReply();
    virtual CPDE_Annot* InsertReplyDict(const Object& dict, const Object& previousDict);
    virtual void RemoveReply(CPDE_Annot* reply);
    virtual void OnReplyChanged(void* argument) { (void)argument; }
    virtual int CountReplies() { return countList(m_pReplyList); }
    virtual CPDE_Annot* GetReply(int index) { return listAt(m_pReplyList, index); }

    // ---- Pop-up, hover hint, shown flag ----
    // Replaces the pop-up object by one for `popupDict` (null: a new pop-up annotation).
    virtual CPDE_MarkupAnnotPopup* CreatePopup(const Object& popupDict);
    // The existing pop-up; with `create`, one made (with its pop-up annotation) when missing and
    // comments may be changed. Null whenever the annotation cannot have a pop-up.
    virtual CPDE_MarkupAnnotPopup* GetPopup(BOOL create);
    virtual void DeletePopup();
    virtual void ShowHoverHint(QWidget* window, const QPoint& clientPoint);
    virtual void DestroyHoverHint();
    virtual void SetShown(BOOL shown) { m_bShown = shown; }
    virtual BOOL IsShown();

    // ---- Rich contents and the text style of "DA" ----
    virtual BOOL GetRichContents(QString* out);
    virtual void SetRichContents(const QString& text);
    virtual void UpdateRichContents();
    // The rich text of the contents in the comment's text style (what UpdateRichContents
    // writes as "RC").
    QString BuildRichContents();
    virtual QByteArray* GetFontName(QByteArray* out);
    virtual BOOL GetAppearanceFontStyle(QByteArray* fontName, BOOL* bold, BOOL* italic);
    virtual float GetTextLeading();
    virtual float GetTextFontSize();
    virtual COLORREF GetTextColor();
    virtual QByteArray CreateUniqueName();
    virtual int GetIconType() { return -1; }

    // ---- Tool defaults ----
    virtual BOOL SaveToolDefaults(IReader_RegistryManager* store, const QString& flag);
    virtual BOOL SaveThickness(IReader_RegistryManager* store, const QString& section);
    virtual BOOL SaveBorderType(IReader_RegistryManager* store, const QString& section);
    virtual BOOL SaveDashPattern(IReader_RegistryManager* store, const QString& section);
    virtual BOOL SaveCloudyPattern(IReader_RegistryManager* store, const QString& section);
    virtual BOOL SaveColor(IReader_RegistryManager* store, const QString& section);
    virtual BOOL SaveFillColor(IReader_RegistryManager* store, const QString& section);
    virtual BOOL SaveLineStarting(IReader_RegistryManager* store, const QString& section);
    virtual BOOL SaveLineEnding(IReader_RegistryManager* store, const QString& section);
    virtual BOOL SaveOpacity(IReader_RegistryManager* store, const QString& section);
    virtual BOOL SaveAuthor(IReader_RegistryManager* store, const QString& section);
    virtual BOOL SaveSubject(IReader_RegistryManager* store, const QString& section);

    virtual void MoveRelatedToPage(IPDE_PEPage* source, IPDE_PEPage* target);

    // ---- Non-virtual ----
    CPDE_Annot* GetInReplyToAnnot();
    QByteArray GetCoreSubtype();
    void RemoveStateAnnot(CPDE_Annot* annot);
    void SetInReplyTo(CPDE_Annot* target);
    void AddStateAnnot(CPDE_Annot* annot);
    // Rebuilds this annotation's own lists from the page; `children` gets its markup replies
    // (RebuildAnnotRelations walks them).
    void RebuildRelations(std::vector<CPDE_MarkupAnnot*>& children);
    void ClearGroupList() { clearList(m_pGroupList); }
    void ClearReplyList() { clearList(m_pReplyList); }
    void ClearStateList() { clearList(m_pStateList); }
    CPDE_MarkupAnnot* GetLatestState(const QByteArray& model, const QByteArray& stateFilter);
    int CountStateChain(const QByteArray& model);
    CPDE_MarkupAnnot* GetStateInChain(const QByteArray& model, int n);
    QByteArray GetCurrentStateName(const QByteArray& model);
    CPDE_MarkupAnnot* SetReviewState(const QByteArray& model, const QByteArray& state);
    // On a state annotation: shows the reviewed annotation's current "Review" state in its notes.
    void UpdateReviewStateDisplay();
    // The pop-up annotation's dictionary (loaded onto the page first); null without a pop-up.
    Object GetPopupDict();
    CPopup_Hint* GetHoverHint() const { return m_pHoverHint; }

    CPDE_MarkupAnnotPopup* m_pPopup = nullptr;
    CPopup_Hint* m_pHoverHint = nullptr;
    PDE_AnnotNode* m_pGroupList = nullptr;
    PDE_AnnotNode* m_pReplyList = nullptr;
    PDE_AnnotNode* m_pStateList = nullptr;
    void* m_pContentsListener = nullptr;
    int m_bShown = 1;
    CPE_CoreAnnot* m_pMarkupAnnot = nullptr;

protected:
    qx::pdfcore::Document* pdfDocument();
    Object bsDict();  // "BS", created when missing
    Object beDict();  // "BE", created when missing
    CPDE_MarkupAnnot* findMarkup(const Object& dict);

private:
    // The n-th state of the model's chain (null past its end, the length in `count`).
    CPDE_MarkupAnnot* walkStateChain(const QByteArray& model, int n, int* count);
    static int countList(PDE_AnnotNode* head);
    static CPDE_Annot* listAt(PDE_AnnotNode* head, int index);
    static void clearList(PDE_AnnotNode*& head);
    static bool unlink(PDE_AnnotNode*& head, CPDE_Annot* annot);
    bool hasEntry(const char* key) { return GetAnnotDict().contains(key); }
};

// The comment test of the comment layer: a markup annotation object whose subtype is one of
// Text, FreeText, Line, Square, Circle, Polygon, PolyLine, Highlight, Underline, Squiggly,
// StrikeOut, Caret and Ink.
BOOL IsMarkupAnnot(CReader_Annot* annot);
// The subtype test of IsMarkupAnnot, for objects of any class.
BOOL IsMarkupSubtype(const QByteArray& subtype);

// Review-state model kinds: "Review" and "MigrationStatus" 0, "Marked" 1, any other 2.
int GetStateModelKind(const QByteArray& model);

// Rebuilds the relation lists of `annot` and of every annotation reached through them.
void RebuildAnnotRelations(CPDE_MarkupAnnot* annot);

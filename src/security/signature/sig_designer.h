// CSG_Designer: what a signature field does while the form's layout is edited (the "Annot" tool):
// its labelled box with grips, hit test and cursors, moving and resizing (also onto another
// page), deleting, copying and pasting, the "Designer" menu commands, the defaults that new
// signature fields take, and the plan of the multiple-copies command. Also the font functions
// that resolve the default font of a new signature field.
#pragma once

#include "forms/base_form.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QString>

#include <pugixml.hpp>

#include <vector>

class CSG_AnnotHandler;
class CSG_Module;
class CSG_SignatureF;
class CSG_Signatures;
class IPDE_UndoItem;
class QMenu;

// Commands of the popup "Designer" of menu 20112.
inline constexpr int kSigDesignerMenu = 20112;
inline constexpr int kCmdCreateMultipleCopies = 20317;
inline constexpr int kCmdSetTabOrder = 20318;
inline constexpr int kCmdDuplicate = 20319;
inline constexpr int kCmdUseAsDefaults = 20320;
inline constexpr int kTextSignatureProperties = 20082;
inline constexpr int kTextCreateCopies = 20084;

// The copies of one field that the multiple-copies dialog plans: the first rectangle is the
// source field's own.
struct SG_FieldCopies {
    CPDE_Annot* annot = nullptr;
    int columns = 1;
    std::vector<qx::pdfcore::Rect> rects;
};

// The multiple-copies dialog's report of its current plan.
class IFieldMulCopiesNotify {
public:
    virtual ~IFieldMulCopiesNotify() = default;
    virtual void OnCopiesChanged(
        const std::vector<SG_FieldCopies>& fields, BOOL namesUnchanged, int value) = 0;
};

// Told of changes that the form designer makes to fields.
class IPDE_FormDesignerNotify {
public:
    virtual ~IPDE_FormDesignerNotify() = default;
    virtual void OnAnnotChanged(CPDE_Annot* annot) = 0;
    virtual void OnAnnotsChanged(IPDE_PEPage* page) = 0;
    virtual void OnUseAsDefaults(IPDE_PageView* pageView) = 0;
    virtual void OnCreateCopies(IPDE_PageView* pageView) = 0;
    virtual void OnAnnotWillChange(CPDE_Annot* annot) = 0;
    virtual void OnAnnotsWillChange(IPDE_PEPage* page) = 0;
    virtual void OnDesignEnd(IPDE_PEDocument* document) = 0;
};

class CSG_Designer : public IPDE_AnnotDesigner,
                     public IFieldMulCopiesNotify,
                     public IPDE_FormDesignerNotify {
public:
    CSG_Designer(CSG_AnnotHandler* handler, CSG_Module* module);
    ~CSG_Designer() override;

    // ---- IPDE_AnnotDesigner ----
    // The device rectangle inflated by 5 pixels.
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    // The tint of an editable field; under the "Annot" and "Signature" tools also its outline,
    // its labelled name and, selected, its grips.
    void OnDraw(const PDE_AnnotDrawArgs& args) override;
    void OnAnnotAdded(CPDE_Annot* annot) override { (void)annot; }
    void OnAnnotLoaded(CPDE_Annot* annot) override { (void)annot; }
    void OnBeforeDelete(CPDE_Annot* annot) override { (void)annot; }
    void OnReleaseAnnot(CPDE_Annot* annot) override;
    // Deletes the field (undoably).
    void DeleteAnnot(CPDE_Annot* annot) override;
    void OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    BOOL OnLButtonDown(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 1; }
    BOOL OnLButtonUp(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 1; }
    // The field alone selected and the property box shown; 0 without an annotation.
    BOOL OnLButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    // Sets the cursor of the grip under the point; 1.
    BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnMouseWheel(IPDE_PageView*, CPDE_Annot*, unsigned, short, const QPoint&) override
    {
        return 0;
    }
    BOOL OnRButtonDown(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 1; }
    BOOL OnRButtonUp(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 1; }
    BOOL OnRButtonDblClk(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override
    {
        return 0;
    }
    // Selection remembers the annotation and its page view of the current document view, and
    // repaints it.
    void OnDeselected(CPDE_Annot* annot) override;
    void OnSelected(CPDE_Annot* annot) override;
    BOOL OnSetFocus(CPDE_Annot* annot) override;
    BOOL OnKillFocus(CPDE_Annot* annot) override;
    BOOL IsInteractive(CPDE_Annot* annot) override;
    BOOL AcceptsTool(const QByteArray& kind) override
    {
        (void)kind;
        return 1;
    }
    BOOL CanUseFormatTools(const QByteArray& kind) override
    {
        (void)kind;
        return 1;
    }
    // 0 off the field or on a signed one, 2 + grip index on a grip, 1 elsewhere on it.
    int GetDragHandleAt(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    // Resize feedback for grip codes 2 to 9.
    void OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& previous, const QPoint& current, BOOL first) override;
    // Move end: the new device rectangle applied.
    void OnDragEnd(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect,
        const IntRect& newRect) override;
    // Resize end.
    void OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& release) override;
    void MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target, CPDE_Annot* annot,
        const IntRect& oldRect, const IntRect& newRect) override;
    // Move to a page rectangle.
    void SetAnnotRect(
        IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation) override;
    BOOL CanApplyFormatTool(int toolKind) override
    {
        (void)toolKind;
        return 1;
    }
    void OnCommand(CPDE_Annot* annot, int commandId) override;
    // 0 while a selected signature field is signed or prepared for signing.
    BOOL CanCopyAnnot(const QByteArray& kind) override;
    BOOL CanCutAnnot(const QByteArray& kind) override { return CanCopyAnnot(kind); }
    // Some clipboard item is a signature-field copy that may be pasted into the active document.
    BOOL QuerySelectionCapability(const QByteArray& kind) override;
    // The record of an unsigned field not prepared for signing; null otherwise.
    pugi::xml_node CopyToClipboard(CPDE_Annot* annot) override;
    CPDE_Annot* PasteFromClipboard(
        pugi::xml_node item, IPDE_PEPage* target, const Rect& targetRect) override;
    QString* GetPropertiesTitle(QString* out, const QByteArray& kind) override;

    // ---- IFieldMulCopiesNotify ----
    void OnCopiesChanged(
        const std::vector<SG_FieldCopies>& fields, BOOL namesUnchanged, int value) override;

    // ---- IPDE_FormDesignerNotify ----
    void OnAnnotChanged(CPDE_Annot* annot) override { (void)annot; }
    void OnAnnotsChanged(IPDE_PEPage* page) override { (void)page; }
    void OnUseAsDefaults(IPDE_PageView* pageView) override;
    void OnCreateCopies(IPDE_PageView* pageView) override;
    void OnAnnotWillChange(CPDE_Annot* annot) override { (void)annot; }
    void OnAnnotsWillChange(IPDE_PEPage* page) override { (void)page; }
    void OnDesignEnd(IPDE_PEDocument* document) override { (void)document; }

    // The commands of the "Designer" popup (ids minus 20320 for others).
    int OnCommand(IPDE_PageView* pageView, int commandId);
    // Adds the "Designer" entries, enabled as the active document allows, to the menu.
    void AddContextMenuItems(QMenu* menu, IPDE_PageView* pageView);
    // The field's CanModify: an unsigned field.
    BOOL CanModify(CPDE_Annot* annot);
    // Whether a copies plan exists whose last reported value is nonzero.
    BOOL HasActiveCopiesPlan() const;
    // Starts a plan for the page view (the multiple-copies dialog then reports into it).
    void BeginCopiesPlan(IPDE_PageView* pageView);
    // Creates the planned copies (one undo group) and frees the plan.
    void ApplyCopies();
    CPDE_Annot* GetSelectedAnnot() const { return m_selected; }
    IPDE_PageView* GetSelectedPageView() const { return m_selectedView; }

    // The grip (0 to 7) under the point, -1 when none.
    static int GripAt(const IntRect& rect, const QPoint& point);
    static IntRect GripRect(const IntRect& rect, int grip);
    // The cursor kind of a hit-test answer (grips 2..9, body 1).
    static int CursorKind(int hit);
    // The name of copy k of a field named `name` in a plan of `columns` columns.
    static QString CopyName(const QString& name, int k, int columns);
    // The device rectangle a resize from `press` to `current` gives for the grip code, the
    // edges the grip controls moved, normalised and clamped to the page rectangle.
    static IntRect ResizedRect(const IntRect& rect, int handle, const QPoint& press,
        const QPoint& current, const IntRect& page);
    // The point snapped to the nearest page edge or grid line on each axis.
    static QPoint SnapPoint(const QPoint& point, const IntRect& page, const std::vector<int>& xs,
        const std::vector<int>& ys);
    // The label face: "Tahoma" when the font list has it, else the first family, else empty.
    static QString LabelFace();

private:
    IPDE_App* app() const;
    IPDE_PageView* pageViewOf(CPDE_Annot* annot) const;
    CSG_SignatureF* fieldOf(CPDE_Annot* annot) const;
    void addUndo(IPDE_PEDocument* document, IPDE_UndoItem* item);
    // The resize rectangle for a point, snapped when grid snapping is on.
    IntRect resizeRect(
        IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press, QPoint point);
    void applyDeviceRect(
        IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect);
    BOOL anySelectedLocked(IPDE_PEDocument* document);

    CSG_AnnotHandler* m_handler;
    CSG_Module* m_module;
    CPDE_Annot* m_selected = nullptr;
    IPDE_PageView* m_selectedView = nullptr;
    // The copies plan while the dialog is open.
    bool m_planOpen = false;
    IPDE_PageView* m_planView = nullptr;
    std::vector<SG_FieldCopies> m_plan;
    BOOL m_namesUnchanged = 0;
    int m_planValue = 0;
    // Records of copies until the clipboard takes them.
    pugi::xml_document m_items;
};

// Repaints the form designer's listeners when the host has a form-designer service (none in this
// program), before and after a field changes.
void NotifyFieldWillChange(IPDE_App* app, CPDE_Annot* annot);
void NotifyFieldChanged(IPDE_App* app, CPDE_Annot* annot);
// The tab order of the page re-sorted by the form-designer service for /Tabs R or C.
void RefreshTabOrder(IPDE_App* app, IPDE_PEPage* page);

// Takes the field off its page: out of its collection, out of the form's field tree and its
// widget off the page; the field object is the caller's. Null when it cannot.
CSG_SignatureF* TakeFieldOffPage(CSG_Signatures* collection, CSG_SignatureF* field);
// The dictionary is a node of the document's /AcroForm /Fields tree.
bool IsInFieldTree(const qx::pdfcore::Document& document, const qx::pdfcore::Object& dict);
// The /Rotate of a page as 0, 90, 180 or 270.
int PageRotation(IPDE_PEPage* page);
// Gives the field of the widget the full name: its /T becomes the name less the parents' full
// name (the whole name when it does not start with it).
void SetFieldFullName(const qx::pdfcore::Object& widget, const QString& fullName);
// Rebuilds the widget's appearance at its rectangle (an empty value) and drops its cache.
void ResetFieldAppearance(CPDE_Annot* annot);

// ---- Font functions of new signature fields ----
// The host's UI font name, replaced by the face the format tools' list finds for it; the
// answer is the size, 9.
int SG_GetDefaultFont(IPDE_App* app, QString& face);
// The wanted character set when some face offers it, else 1 (default) when some face does,
// else 0 (ANSI) when some face does, else the first face's first set.
int SG_ChooseCharset(IPDE_App* app, int wanted);
// The resource name of a form font of that face in the document's form (added to /DR /Font when
// missing); an empty face takes the default font. Empty when no font could be made.
QByteArray SG_GetFormFont(IPDE_App* app, QString face, IPDE_PEDocument* document);

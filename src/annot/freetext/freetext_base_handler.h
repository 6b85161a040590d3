// CPDE_FreeTextAnnotBaseAnnotHandler: what the typewriter, text-box and callout handlers share
// about typing in place. It opens one edit host over an annotation, is the document's selection
// handler while the edit is open (clipboard, keys), forwards mouse input that falls in the live
// box to the widget, repaints the box as it grows, keeps the inner "Typing" steps, applies the
// format toolbar's changes to the edit (or to the selection) and writes the text back with one
// undo step when the edit ends.
#pragma once

#include "annot/annot_handler.h"
#include "editing/undo.h"
#include "host/handlers.h"
#include "pdfcore/geometry.h"
#include "widgets/edit_ctrl.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

using COLORREF = std::uint32_t;

class CPDE_Annot;
class CPDE_FreeTextAnnot;
class CPDE_FreeTextAnnotEdit;
class CPDE_FreeTextAnnotFormatToolsNotify;
class CPDE_FreeTextAnnotModule;
class CPDE_FreeTextAnnotPropertyTools_Notify;
class IPDE_App;
class IPDE_FormatTools;
class IPDE_PageView;
class IPDE_PropertyTools;
class IPDE_PropertyToolsNotify;
class QPainter;

// One engine undo group of an open edit on the document's in-place stack.
class CPDE_FreeTextAnnotEdit_Undo : public IPDE_UndoItem {
public:
    explicit CPDE_FreeTextAnnotEdit_Undo(CPWL_EditCtrl* edit)
        : m_edit(edit)
    {}
    virtual ~CPDE_FreeTextAnnotEdit_Undo() = default;
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override { return out = m_name; }
    void Release() override { delete this; }

private:
    CPWL_EditCtrl* m_edit;
    QString m_name = QStringLiteral("Typing");
};

class CPDE_FreeTextAnnotBaseAnnotHandler : public IPDE_SelectionHandler, public IPWL_Edit_Notify {
public:
    using IntRect = qx::pdfcore::IntRect;
    using Rect = qx::pdfcore::Rect;

    CPDE_FreeTextAnnotBaseAnnotHandler(IPDE_App* app, CPDE_FreeTextAnnotModule* module);
    ~CPDE_FreeTextAnnotBaseAnnotHandler() override;
    CPDE_FreeTextAnnotBaseAnnotHandler(const CPDE_FreeTextAnnotBaseAnnotHandler&) = delete;
    CPDE_FreeTextAnnotBaseAnnotHandler& operator=(
        const CPDE_FreeTextAnnotBaseAnnotHandler&) = delete;

    // ---- IPDE_SelectionHandler: the open edit's widget ----
    QByteArray GetName() override = 0;
    BOOL CanCopy(IPDE_PEDocument* doc, void* obj) override;
    void DoCopy(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanDelete(IPDE_PEDocument* doc, void* obj) override;
    void DoDelete(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanCut(IPDE_PEDocument* doc, void* obj) override;
    void DoCut(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanPaste(IPDE_PEDocument* doc) override;
    void DoPaste(IPDE_PEDocument* doc) override;
    BOOL RefusePaste(IPDE_PEDocument*) override { return 0; }
    void DoDeselectAll(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanSelectAll(IPDE_PEDocument* doc, void* obj) override;
    void DoSelectAll(IPDE_PEDocument* doc, void* obj) override;
    // Flag 1 commits the edit, 0 drops it.
    void OnDeselect(IPDE_PEDocument* doc, void* obj, BOOL flag) override;
    void* OnSelectionObjectReleased(IPDE_PEDocument*, void*, void*) override { return nullptr; }
    void* OnSelectionObjectChanged(IPDE_PEDocument*, void*, void*) override { return nullptr; }
    // Qt keys: Backspace, Tab, Enter, Esc and Ctrl+Enter become their characters; the
    // window's own Ctrl shortcuts (undo, clipboard) stay with the host.
    BOOL OnKeyDown(IPDE_PEDocument* doc, void* obj, unsigned key, unsigned flags) override;
    BOOL OnKeyUp(IPDE_PEDocument* doc, void* obj, unsigned key, unsigned flags) override;
    // Esc and Ctrl+Enter (line feed) commit; every other character is typed.
    BOOL OnChar(IPDE_PEDocument* doc, void* obj, unsigned ch, unsigned flags) override;

    // ---- The kind's own parts ----
    // The annotation's rectangle in window pixels (the live box while it is edited here).
    virtual IntRect GetDeviceRect(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot) = 0;
    virtual void Draw(const PDE_AnnotDrawArgs& args) = 0;
    virtual void OnEditMouseEnter(IPDE_PageView*, CPDE_FreeTextAnnot*) {}
    virtual void OnEditMouseLeave(IPDE_PageView*, CPDE_FreeTextAnnot*) {}
    virtual BOOL OnEditLButtonDown(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned flags, const QPoint& point);
    virtual BOOL OnEditLButtonUp(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned flags, const QPoint& point);
    virtual BOOL OnEditLButtonDblClk(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned flags, const QPoint& point);
    virtual BOOL OnEditMouseMove(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned flags, const QPoint& point);
    virtual BOOL OnEditMouseWheel(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot,
        unsigned flags, short delta, const QPoint& point);
    virtual BOOL OnEditRButtonDown(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned flags, const QPoint& point);
    virtual BOOL OnEditRButtonUp(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned flags, const QPoint& point);
    virtual BOOL OnEditRButtonDblClk(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, unsigned flags, const QPoint& point);
    virtual void UpdateCursor(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, const QPoint& point) = 0;
    virtual void BeginEditAndInvalidate(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot,
        BOOL setup, BOOL visible, const IntRect& rect);
    virtual void BeginEdit(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, BOOL setup, BOOL visible);
    virtual void EndEditForDocument(IPDE_PEDocument* doc, BOOL commit);
    virtual void EndEdit(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, BOOL refresh);
    virtual void CancelEdit();
    virtual void InstallFormatNotify();

    // ---- IPWL_Edit_Notify ----
    void OnContentChange(const PWL_FloatRect& content) override;
    void OnAddUndo(CPWL_EditCtrl* edit) override;

    CPDE_FreeTextAnnotEdit* GetEditFor(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot);
    CPDE_FreeTextAnnotEdit* GetEdit() const { return m_edit; }
    BOOL IsEditing(CPDE_Annot* annot);
    BOOL HasEdit() const { return m_edit != nullptr; }
    BOOL CanBeginEdit(CPDE_Annot*) { return 1; }
    const Rect& GetLastBoxRect() const { return m_lastBox; }
    IPDE_App* GetApp() const { return m_app; }
    CPDE_FreeTextAnnotModule* GetModule() const { return m_module; }
    CPDE_FreeTextAnnotFormatToolsNotify* GetFormatNotify() const { return m_formatNotify.get(); }
    CPDE_FreeTextAnnotPropertyTools_Notify* GetPropertyNotify() const
    {
        return m_propertyNotify.get();
    }

    // ---- Format changes (nothing without an edit unless named) ----
    void SetFontName(const QByteArray& name);
    void SetFontSize(float size);
    void SetTextColor(COLORREF color);
    void SetBold(int bold);
    void SetItalic(int italic);
    void SetUnderline(int on);
    void SetStrikeOut(int on);
    void SetScriptType(int type);
    void SetCharSpacing(float spacing);
    void SetHorzScale(int percent);
    void SetLineLeading(float leading);
    void SetAlignment(int alignment);
    void SetWritingDirection(int direction);
    // Without an edit these three apply to the selected annotations.
    void SetOpacity(int percent);
    void SetBorderColor(COLORREF color);
    void SetFillColor(COLORREF color, int noFill);
    void ApplyOpacityToSelection(int percent);
    void ApplyBorderColorToSelection(COLORREF color);
    void ApplyFillColorToSelection(COLORREF color, int noFill);
    void ReturnFocusToPage();
    void RefreshPopupAndProperties(CPDE_FreeTextAnnot* annot);

    // Set by the typewriter while an arrow key ends its edit to nudge it.
    int m_nudgeExit = 0;

protected:
    // RC := the widget's text and "Rect" fitted to it when RC is empty.
    void richTextStep();
    void invalidateDevice(IPDE_PageView* pageView, const IntRect& rect);
    void finishFormatChange();
    IPDE_PEDocument* editDocument();
    // While an edit is open the property tools report to this handler; the receiver they had
    // before gets them back when it ends.
    void installPropertyNotify();
    void restorePropertyNotify();

    IPDE_App* m_app;
    CPDE_FreeTextAnnotModule* m_module;
    CPDE_FreeTextAnnotEdit* m_edit = nullptr;
    Rect m_lastBox;
    IPDE_FormatTools* m_formatTools = nullptr;
    IPDE_PropertyTools* m_propertyTools = nullptr;
    std::unique_ptr<CPDE_FreeTextAnnotFormatToolsNotify> m_formatNotify;
    std::unique_ptr<CPDE_FreeTextAnnotPropertyTools_Notify> m_propertyNotify;
    IPDE_PropertyToolsNotify* m_previousPropertyNotify = nullptr;
};

// The format toolbar set up from the current text format and the annotation.
void LoadFreeTextFormatTools(IPDE_App* app, CPDE_FreeTextAnnot* annot, IPDE_FormatTools* tools);
// After a move: the pop-up note refreshed and its connector shown where it qualifies.
void UpdateFreeTextPopup(CPDE_FreeTextAnnot* annot, IPDE_PageView* pageView);
void DrawDeviceLine(QPainter* dc, const QPoint& from, const QPoint& to, COLORREF color, int width);
void DrawDeviceRect(
    QPainter* dc, const qx::pdfcore::IntRect& rect, COLORREF color, BOOL fill, int width);
// The cloud of a live box `live` (page space) as content: filled when the annotation has a fill,
// then stroked in its border colour and width; `bounds` is where it draws.
QByteArray LiveCloudContent(
    CPDE_FreeTextAnnot* annot, const qx::pdfcore::Rect& live, qx::pdfcore::Rect* bounds);
// Runs page-space content onto the draw's render device as content of the annotation's document.
void DrawLiveContent(const PDE_AnnotDrawArgs& args, CPDE_FreeTextAnnot* annot,
    const QByteArray& content, const qx::pdfcore::Rect& bounds);
// The "RD" a "SmartFill" box gets at the start of an edit from its text rectangle's width and
// height, "Rotate" and alignment: left, bottom, right, top relative to its anchor (false for
// other rotations or alignments).
bool FreeTextSmartFillRD(int rotate, int alignment, float w, float h, qx::pdfcore::Rect* out);
// Appends the eight grip squares of a device rectangle: top-left, top, top-right, right,
// bottom-right, bottom, bottom-left, left (grip codes 2 to 9).
void BuildGripRects(const qx::pdfcore::IntRect& rect, std::vector<qx::pdfcore::IntRect>* out);

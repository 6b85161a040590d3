// CPDE_DrawingAnnotLineAnnotHandler: the handler of line comments ("Line"): a hit test along the
// line, two end-point handles, move and end-point drags with drag-mark feedback, each commit one
// undo step, moves to other pages and by the format tools, the "Flip" command of the context
// menu, and the in-place editor of the caption (line_caption.cpp).
#pragma once

#include "annot/markup/markup_annot_handler.h"
#include "widgets/edit_ctrl.h"
#include "widgets/wnd.h"

#include <QString>

#include <map>
#include <memory>

class CPDE_AnnotEditInputMethod;
class CPDE_DateTime;
class CPDE_AnnotSpellCheck;
class CPDE_DrawingAnnotLine;
class CPWL_Edit;
class CPWL_FontMap;
class IPDE_InputMethod;
class QMenu;

// The command number of the flip.
inline constexpr int kLineFlipCommand = 24079;

class CPDE_DrawingAnnotLineAnnotHandler : public CPDE_MarkupAnnotHandler,
                                          public IPWL_Provider,
                                          public IPWL_Edit_Notify {
public:
    explicit CPDE_DrawingAnnotLineAnnotHandler(IPDE_App* app);
    ~CPDE_DrawingAnnotLineAnnotHandler() override;

    QByteArray GetName() override { return QByteArrayLiteral("LineAnnotHandler"); }
    QByteArray GetSubtype() override { return QByteArrayLiteral("Line"); }
    BOOL IsInteractive(CPDE_Annot* annot) override;
    BOOL IsToolSupported(const QByteArray& kind) override;
    BOOL CanResize(const QByteArray&) override { return 1; }
    BOOL CanMove(const QByteArray&) override { return 1; }
    // The class by the current tool: "Arrow" arrows, "Distance" distance lines, else lines.
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) override;
    void ReleaseAnnotObject(CPDE_Annot* annot) override;
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    // On the segments S-E, DS-DE and TS-TE within (w + 10) * 18 / dpi points.
    BOOL HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    void DrawInCurrentView(const PDE_AnnotDrawArgs& args) override;
    BOOL OnLButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnLButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnLButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnRButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnRButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    void OnSelected(CPDE_Annot* annot) override;
    void OnDeselected(CPDE_Annot* annot) override;
    BOOL OnSetFocus(CPDE_Annot* annot) override;
    BOOL OnKillFocus(CPDE_Annot* annot) override;
    int GetDragHandleAt(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    BOOL OnMoveFeedback(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& previous,
        const IntRect& next, BOOL first) override;
    BOOL OnDrawDragFeedback(
        IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&, BOOL) override
    {
        return 1;
    }
    // End-point feedback of the handles 3 (start) and 4 (end); Shift snaps to 45 degrees.
    void OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& previous, const QPoint& current, BOOL first) override;
    void OnDragEnd(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect,
        const IntRect& newRect) override;
    void OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& release) override;
    void OnDragRelease(IPDE_PageView*, CPDE_Annot*, int, const QPoint&, const QPoint&) override {}
    void OnDragFinish(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& rect,
        const IntRect& offsetRect) override;
    void MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target, CPDE_Annot* annot,
        const IntRect& oldRect, const IntRect& newRect) override;
    // Moves the line by the change of the rectangle's left and top; its size is not applied.
    void SetAnnotRect(
        IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation) override;
    BOOL CanApplyFormatTool(int toolKind, void* argument) override;
    BOOL QueryFormatToolState(int) override { return 0; }
    // Command kLineFlipCommand: swaps the end points of the active document's selected lines.
    void FlipAnnot(CPDE_Annot* annot, int command) override;
    BOOL CanModify(IPDE_PEDocument* document, const QByteArray& kind) override;
    QString* GetPropertiesTitle(QString* out, const QByteArray& kind) override;
    // Pasted lines move by the offset between their box and the target box.
    void OnAnnotPasted(CPDE_Annot* annot, const Rect& targetRect) override;

    // The selection and capture interfaces "Line" that serve the caption editor.
    IPDE_SelectionHandler* GetSelectionInterface() { return m_selection.get(); }
    IReader_CaptureHandler* GetCaptureInterface() { return m_capture.get(); }

    // ---- The caption editor's widget ----
    PWL_Matrix GetWindowMatrix(void* attachedData) override;
    QString LoadPopupMenuString(CPWL_Wnd* edit, std::int32_t index) override;
    bool HasExtraMenuItems() override { return true; }
    void OnAddUndo(CPWL_EditCtrl* edit) override;

    // Ends the caption edit: the text into "Contents", the caption back in the appearance and
    // one "Edit Line" step when it changed. Nothing without an edit.
    void EndCaptionEdit(BOOL keepSelection);
    CPWL_Edit* GetCaptionEdit() const { return m_edit.get(); }
    CPDE_DrawingAnnotLine* GetEditedLine() const { return m_editedLine; }
    BOOL IsEditing() const { return m_editing; }

    // 0 none, 1 the start point, 2 the end point.
    int GetHoveredHandle() const { return m_hovered; }
    qx::pdfcore::Point GetDragStart() const { return m_startPoint; }
    qx::pdfcore::Point GetDragEnd() const { return m_endPoint; }

    // The end of a drag from the fixed device point `fixed` to `p`, its direction snapped to a
    // multiple of 45 degrees at the same length (each coordinate truncated); `p` when the two are
    // at most 1 px apart.
    static QPoint SnapTo45(const QPoint& fixed, const QPoint& p);
    // The handle (0 none, 1 start, 2 end) of the device end points under the point (17 x 17 px).
    static int HandleAt(const QPoint& start, const QPoint& end, const QPoint& point);

private:
    class SelectionPart;
    class CapturePart;
    friend class SelectionPart;
    friend class CapturePart;

    struct MoveRecord {
        IntRect start;
        IntRect moved;
        IntRect feedback;
    };
    // Records "Move Line", "Change Line" or "Flip" with the line's current geometry.
    void recordResize(CPDE_DrawingAnnotLine* line, const QString& name,
        const CPDE_DateTime& oldDate, const CPDE_DateTime& newDate);
    // Appearance, date, pop-up note and repaints after a geometry change.
    void commit(IPDE_PageView* pageView, CPDE_DrawingAnnotLine* line, const Rect& oldRect,
        const CPDE_DateTime& date, bool noteText);
    qx::pdfcore::Point pageOffset(IPDE_PageView* pageView, const IntRect& from, const IntRect& to);
    bool startCaptionEdit(IPDE_PageView* pageView, CPDE_DrawingAnnotLine* line);
    // "Rect" and the edit's content rectangle in device space.
    IntRect editArea(IPDE_PageView* pageView);
    // A press (or a right release) on the edited line: to the widget inside the editor's area,
    // else the edit ends.
    void editClick(IPDE_PageView* pageView, const QPoint& point, bool rightButton);
    IPDE_PageView* editPageView();
    QPointF toPage(IPDE_PageView* pageView, const QPoint& point);

    int m_hovered = 0;
    qx::pdfcore::Point m_startPoint;
    qx::pdfcore::Point m_endPoint;
    int m_shift = 0;
    std::map<CPDE_Annot*, MoveRecord> m_moves;

    std::unique_ptr<CPWL_Edit> m_edit;
    CPDE_DrawingAnnotLine* m_editedLine = nullptr;
    CPWL_FontMap* m_fontMap = nullptr;
    BOOL m_editing = 0;
    bool m_ending = false;  // EndCaptionEdit is running (clearing the selection calls back)
    QString m_textAtStart;
    IPDE_InputMethod* m_inputMethod = nullptr;
    std::unique_ptr<CPDE_AnnotEditInputMethod> m_inputHandler;
    std::unique_ptr<CPDE_AnnotSpellCheck> m_spellCheck;
    std::unique_ptr<IPDE_SelectionHandler> m_selection;
    std::unique_ptr<IReader_CaptureHandler> m_capture;
};

// Gives the caption editor's widget the host's platform handler.
void SetCaptionEditSystemHandler(PWL_CREATEPARAM& cp, IPDE_App* app);

// Adds "Flip" to the annotation context menu while the active document has selected lines.
void AddLineFlipMenuItem(void* handler, QMenu* menu, const QByteArray& context);

// The tool "ContentEditImageObj": places image files on a page and selects the images (or, as
// the edit-text tool's delegate, every object but upright text) of a page to move, resize,
// rotate, crop, flip, restack, delete, copy and paste them. Each change is one named undo step.
#pragma once

#include "contentedit/ce_tools.h"
#include "pdfcore/geometry.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

class IPDE_PageView;
class IPDE_PEDocument;
class IPDE_PEPage;
class IPDE_PlatformHandler;
class QPainter;

namespace qx::pdfcore {
class PageObject;
class PageObjectList;
}  // namespace qx::pdfcore

// One selected or added object.
struct OBJ_SEL_NODE {
    IPDE_PageView* pageView = nullptr;
    qx::pdfcore::PageObject* object = nullptr;
    int cropped = 0;
    IPDE_PEDocument* doc = nullptr;  // the page view's, to tell whether the view still exists
};

// One object taking part in a drag, with its state when the drag began.
struct OBJ_DRAG_NODE {
    qx::pdfcore::PageObject* object = nullptr;
    std::unique_ptr<qx::pdfcore::PageObject> snapshot;
};

// A resize or crop drag (device rectangles: x0 left, y0 top, x1 right, y1 bottom).
struct OBJ_DRAG_INFO {
    std::vector<std::unique_ptr<OBJ_DRAG_NODE>> nodes;
    int direction = -1;
    QPoint handle {-1, -1};
    QPoint opposite {-1, -1};
    qx::pdfcore::IntRect startFrame;
    qx::pdfcore::IntRect frame;
};

// A rotation drag.
struct OBJ_ROTATE_INFO {
    std::vector<std::unique_ptr<OBJ_DRAG_NODE>> nodes;
    int zone = -1;
    QPoint grab {-1, -1};
    qx::pdfcore::IntRect startFrame;
    qx::pdfcore::Point corners[4];  // left-top, left-bottom, right-bottom, right-top
    int sense = 0;                  // -1 clockwise, +1 counter-clockwise
};

class CPDE_CE_ImageEditToolHandler : public CPDE_CE_ToolBase {
public:
    explicit CPDE_CE_ImageEditToolHandler(IPDE_App* app);
    ~CPDE_CE_ImageEditToolHandler() override;

    // Tool.
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL OnKeyDown(unsigned key, unsigned flags) override;
    BOOL OnKeyUp(unsigned, unsigned) override { return 1; }
    BOOL OnChar(unsigned key, unsigned flags) override;
    BOOL KeepOnDocumentSwitch() override;
    BOOL IsTracking() override { return m_pressed; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 1; }
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonUp(IPDE_PageView*, unsigned, const QPoint&) override { return 1; }
    BOOL OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnMouseWheel(IPDE_PageView*, unsigned, short, const QPoint&) override { return 0; }
    BOOL OnHover(IPDE_PageView*, const QPoint&) override { return 0; }
    void Draw(IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved) override;

    // Selection handler.
    BOOL CanCopy(IPDE_PEDocument* doc, void* selection) override;
    BOOL CanCut(IPDE_PEDocument* doc, void* selection) override;
    BOOL CanPaste(IPDE_PEDocument*) override { return 1; }
    BOOL CanDelete(IPDE_PEDocument* doc, void* selection) override;
    BOOL CanSelectAll(IPDE_PEDocument* doc, void* selection) override;
    BOOL CanDeselectAll(IPDE_PEDocument* doc, void* selection) override;
    void DoCopy(IPDE_PEDocument* doc, void* selection) override;
    void DoCut(IPDE_PEDocument* doc, void* selection) override;
    void DoPaste(IPDE_PEDocument* doc) override;
    void DoDelete(IPDE_PEDocument* doc, void* selection) override;
    void DoSelectAll(IPDE_PEDocument* doc, void* selection) override;
    void DoDeselectAll(IPDE_PEDocument* doc, void* selection) override;
    void OnDeselect(IPDE_PEDocument* doc, void* selection, BOOL flag) override;
    BOOL RefusePaste(IPDE_PEDocument*) override { return 0; }

    void ActivateForDocument(IPDE_PEDocument* doc);
    void ResetToolState();

    // Image insertion and replacement.
    void GetImageSource();
    void GetThumbail();
    void AddImageToPos(IPDE_PageView* pv, float x, float y, int width, int height);
    void DoRepalceImage(IPDE_PageView* pv);

    // Edit operations.
    void DoMove(const QPoint& point);
    BOOL StartDragScaleOrCrop(IPDE_PageView* pv, const QPoint& point);
    BOOL DoDragScale(IPDE_PageView* pv, const QPoint& point);
    BOOL EndDragScale(IPDE_PageView* pv, const QPoint& point);
    BOOL StartRotateObjs(IPDE_PageView* pv, const QPoint& point);
    BOOL DoRotatePageObjs(IPDE_PageView* pv, const QPoint& point);
    BOOL EndRotatePageObjs(IPDE_PageView* pv, const QPoint& point);
    void RotatePageObjs(IPDE_PageView* pv, float degrees);
    BOOL StartCrop(IPDE_PageView* pv, const QPoint& point);
    BOOL DoCroping(IPDE_PageView* pv, const QPoint& point);
    BOOL EndCrop(IPDE_PageView* pv, const QPoint& point);
    void RemoveCrop(IPDE_PageView* pv);
    void FlipPageObjs(IPDE_PageView* pv, int vertical);
    void BringToFront(IPDE_PageView* pv, int mode);
    void SendToBack(IPDE_PageView* pv, int mode);
    BOOL HasSelection() const { return m_touched.empty() ? 0 : 1; }
    // Lets go of the selected objects of every page view, their frames and handles redrawn
    // without them (a click went into text).
    void DropSelection();
    void ReleaseDocument(IPDE_PEDocument* doc);

    // The first object under the page point whose kind the filter lets through (3 images,
    // -1 every kind), top-most first, that draws there; white fills of the paper drawn before
    // everything else are passed over.
    static qx::pdfcore::PageObject* FindPageObjectAt(
        IPDE_PageView* pv, qx::pdfcore::Point point, int filter);
    // Whether the top-most object under the point is a picture no text of the page lies over
    // or under (a picture beside the text, not a scan or background behind it).
    static bool PictureClearOfTextAt(IPDE_PageView* pv, qx::pdfcore::Point point);
    // Whether the object can draw at the point: not clipped away there, not a clip-only path,
    // invisible text or fully transparent.
    static bool DrawsAt(const qx::pdfcore::PageObject& object, qx::pdfcore::Point point);
    // Whether the object is a white filled path (its bounds given) covering at least half the
    // page: drawn before anything else, it is the paper.
    static bool IsWhiteFill(const qx::pdfcore::PageObject& object, const qx::pdfcore::Rect& bounds,
        const qx::pdfcore::Rect& page);

    // State, read by the tests and the edit-text tool.
    const std::vector<OBJ_SEL_NODE*>& Selection() const { return m_selection; }
    std::vector<qx::pdfcore::PageObject*> SelectedObjects(IPDE_PageView* pv);
    bool HasThumbnail() const { return !m_thumbnail.isNull(); }
    const QImage& Thumbnail() const { return m_thumbnail; }
    const QString& ImagePath() const { return m_imagePath; }
    IPDE_PageView* CurrentPageView() const { return m_pageView; }
    int CropMode() const { return m_cropMode; }
    int ImageOnly() const { return m_imageOnly; }
    void SetImageOnly(int imageOnly) { m_imageOnly = imageOnly; }
    void SetCropMode(int on) { m_cropMode = on; }
    // The selection frame of the page view's selected objects (device); empty when none.
    qx::pdfcore::IntRect SelectionFrame(IPDE_PageView* pv);
    // Makes the objects the page view's selection.
    void SelectObjects(IPDE_PageView* pv, const std::vector<qx::pdfcore::PageObject*>& objects);
    int ResizeHandleAt(const qx::pdfcore::IntRect& frame, const QPoint& point) const;
    int RotationZoneAt(const qx::pdfcore::IntRect& frame, const QPoint& point) const;
    int CropHandleAt(const qx::pdfcore::IntRect& frame, const QPoint& point) const;
    // The menu's command, run as the context menu runs it.
    void RunMenuCommand(IPDE_PageView* pv, int command);

private:
    void Log(const QString& text);
    OBJ_SEL_NODE* NewNode(IPDE_PageView* pv, qx::pdfcore::PageObject* object);
    void SetPageView(IPDE_PageView* pv);
    // The page view still shows a page of an open document (it is not dereferenced).
    bool PageViewAlive(IPDE_PageView* pv, IPDE_PEDocument* doc) const;
    // Drops nodes whose object left its page; true when the node list changed.
    void DropStaleNodes();
    void DropNodesOf(IPDE_PageView* pv);
    void ClearNodes(std::vector<OBJ_SEL_NODE*>& nodes);
    bool IsSelected(IPDE_PageView* pv, const qx::pdfcore::PageObject* object) const;
    bool Hittable(const qx::pdfcore::PageObject* object) const;
    qx::pdfcore::PageObject* HitTest(IPDE_PageView* pv, const QPoint& point, bool press) const;
    IPDE_PageView* PageViewForDocument(IPDE_PEDocument* doc);
    void Touch(IPDE_PageView* pv);
    void Finish(IPDE_PageView* pv, const qx::pdfcore::IntRect& rect, bool commit, bool text);
    void SetWindowCursor(IPDE_PageView* pv, int direction);
    void Restack(IPDE_PageView* pv, bool toFront);
    std::vector<std::unique_ptr<OBJ_DRAG_NODE>> DragNodes(IPDE_PageView* pv);
    // The resize and crop drag geometry: the new page rectangle for the pointer.
    qx::pdfcore::Rect DragRect(
        IPDE_PageView* pv, const OBJ_DRAG_INFO& info, const QPoint& point, QPoint* handle) const;
    int UpdateRotationSense(IPDE_PageView* pv, OBJ_ROTATE_INFO& info, const QPoint& point) const;
    float RotationAngle(IPDE_PageView* pv, OBJ_ROTATE_INFO& info, const QPoint& point) const;
    // Reads an image file into a new image object, or null; reports an unreadable file.
    std::unique_ptr<qx::pdfcore::PageObject> BuildImage(
        IPDE_PEDocument* doc, const QString& path, int* width, int* height, bool report);
    bool ChooseImageFile(QString& path);

    IPDE_PlatformHandler* m_platform = nullptr;
    QString m_imagePath;
    QImage m_thumbnail;
    IPDE_PageView* m_pageView = nullptr;
    IPDE_PEDocument* m_pageDoc = nullptr;
    std::vector<OBJ_SEL_NODE*> m_selection;
    std::vector<OBJ_SEL_NODE*> m_added;
    int m_pressed = 0;
    QPoint m_pressPoint {-1, -1};
    qx::pdfcore::PageObject* m_pressedObject = nullptr;
    int m_moving = 0;
    qx::pdfcore::PageObject* m_hovered = nullptr;
    qx::pdfcore::IntRect m_movingFrame;
    qx::pdfcore::IntRect m_movingStart;
    std::unique_ptr<OBJ_DRAG_INFO> m_scale;
    QPoint m_tracking {-1, -1};
    // The page views whose pages this tool changed, with their document and page (the view may
    // be gone when the touched pages are committed).
    struct Touched {
        IPDE_PageView* pageView;
        IPDE_PEDocument* doc;
        int pageIndex;
    };
    std::vector<Touched> m_touched;
    int m_imageOnly = 0;
    std::unique_ptr<OBJ_DRAG_INFO> m_crop;
    std::unique_ptr<OBJ_ROTATE_INFO> m_rotate;
    int m_cropMode = 0;
};

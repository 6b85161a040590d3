// CPDE_CommentAnnotHandler: the handler of the text-markup comments of one subtype ("Underline",
// "Highlight", "StrikeOut", "Caret", "Replace"): hit test by the line quadrilaterals, the
// selection overlay that inverts the text, and no moving, resizing, copying or pasting.
#pragma once

#include "annot/markup/markup_annot_handler.h"

#include <QByteArray>

class CPDE_CommentAnnotHandler : public CPDE_MarkupAnnotHandler {
public:
    CPDE_CommentAnnotHandler(IPDE_App* app, const QByteArray& subtype, const QByteArray& name);

    BOOL IsInteractive(CPDE_Annot* annot) override;
    BOOL IsToolSupported(const QByteArray&) override { return 1; }
    BOOL CanResize(const QByteArray&) override { return 0; }
    BOOL CanMove(const QByteArray&) override { return 0; }
    BOOL SnapsToGrid(const QByteArray&) override { return 0; }
    QByteArray GetSubtype() override { return m_subtype; }
    QByteArray GetName() override { return m_name; }
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) override;
    void ReleaseAnnotObject(CPDE_Annot* annot) override { delete annot; }
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    BOOL HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    void DrawInCurrentView(const PDE_AnnotDrawArgs& args) override;
    void OnBeforeDelete(CPDE_Annot*) override {}
    void OnReleaseAnnot(CPDE_Annot*) override {}
    BOOL OnLButtonUp(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 1; }
    BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnSetFocus(CPDE_Annot* annot) override;
    BOOL OnKillFocus(CPDE_Annot* annot) override;
    BOOL CanApplyFormatTool(int toolKind, void* argument) override;
    BOOL CanCopyAnnot(const QByteArray&) override { return 0; }
    BOOL CanCutAnnot(const QByteArray&) override { return 0; }
    BOOL CanPasteAnnot(const QByteArray&) override { return 0; }
    BOOL CanDelete(CPDE_Annot*) override { return 1; }
    QString* GetPropertiesTitle(QString* out, const QByteArray& kind) override;
    BOOL RefusePaste(IPDE_PEDocument*) override { return 0; }

    // A solid one-pixel polygon outline.
    virtual void DrawOutline(QPainter* dc, COLORREF color, const QPoint* points, int count);

    // Even-odd test of the point against the polygon.
    static bool PointInPolygon(const qx::pdfcore::Point* polygon, int count, float x, float y);

private:
    QByteArray m_subtype;
    QByteArray m_name;
};

// The text-markup comment kinds a tool or an annotation may have.
bool IsCommentKind(const QByteArray& name);

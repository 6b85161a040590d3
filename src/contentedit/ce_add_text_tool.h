// The tool "ContentAddTextObj": a click on an empty place of the page opens a content edit of a
// new, empty paragraph there; the typed text becomes page content when the edit ends. A click on
// existing text edits it as the edit-text tool does.
#pragma once

#include "contentedit/ce_edit_tool.h"

class CPDE_CE_AddTextToolHandler : public CPDE_CE_EditToolHandler {
public:
    explicit CPDE_CE_AddTextToolHandler(IPDE_App* app);

    void OnActivate(int parameter) override;
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    void Draw(IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved) override;

    // The new paragraph's rectangle for a click at the page point.
    static qx::pdfcore::Rect NewParagraphRect(qx::pdfcore::Point point);
};

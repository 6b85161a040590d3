// CPDE_TextAnnotAnnotHandler: the handler the dispatcher calls for Text annotations: sticky notes
// move but keep their fixed size, a double-click opens or closes the pop-up, and a note without
// an appearance (or with a degenerate rectangle) gets its own before it is drawn.
#pragma once

#include "annot/markup/markup_annot_handler.h"

class CPDE_TextAnnotAnnotHandler : public CPDE_MarkupAnnotHandler {
public:
    explicit CPDE_TextAnnotAnnotHandler(IPDE_App* app);

    QByteArray GetSubtype() override { return QByteArrayLiteral("Text"); }
    QByteArray GetName() override { return QByteArrayLiteral("TextAnnotHandler"); }
    BOOL IsInteractive(CPDE_Annot* annot) override;
    BOOL IsToolSupported(const QByteArray&) override { return 1; }
    BOOL CanResize(const QByteArray&) override { return 0; }
    BOOL CanMove(const QByteArray&) override { return 1; }
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) override;
    void ReleaseAnnotObject(CPDE_Annot* annot) override { delete annot; }
    void DrawInCurrentView(const PDE_AnnotDrawArgs& args) override;
    // Moves the note so that its top-left corner follows the frame's; the size stays.
    void OnDragEnd(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect,
        const IntRect& newRect) override;
    // The markup move, then a fresh date and appearance and one "Move Note" step.
    void MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target, CPDE_Annot* annot,
        const IntRect& oldRect, const IntRect& newRect) override;
    void OnShowPopup(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    BOOL CanApplyFormatTool(int toolKind, void*) override { return toolKind != 8; }
    QString* GetPropertiesTitle(QString* out, const QByteArray&) override
    {
        *out = QStringLiteral("Note Properties");
        return out;
    }
};

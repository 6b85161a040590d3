// CPDE_FreeTextAnnotHandler: the handler the dispatcher calls for FreeText annotations. It makes
// the free-text annotation objects; drawing, selection and the markup behaviour are the markup
// handler's.
#pragma once

#include "annot/markup/markup_annot_handler.h"

class CPDE_FreeTextAnnotHandler : public CPDE_MarkupAnnotHandler {
public:
    explicit CPDE_FreeTextAnnotHandler(IPDE_App* app);

    QByteArray GetSubtype() override { return QByteArrayLiteral("FreeText"); }
    QByteArray GetName() override { return QByteArrayLiteral("FreeTextAnnotHandler"); }
    // With the hand, the annotation tool or one of the free-text tools current.
    BOOL IsInteractive(CPDE_Annot* annot) override;
    BOOL IsToolSupported(const QByteArray&) override { return 1; }
    BOOL CanResize(const QByteArray&) override { return 1; }
    BOOL CanMove(const QByteArray&) override { return 1; }
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) override;
    void ReleaseAnnotObject(CPDE_Annot* annot) override { delete annot; }
    QString* GetPropertiesTitle(QString* out, const QByteArray&) override
    {
        *out = QStringLiteral("Free Text Properties");
        return out;
    }
};

// CPDE_CommentAnnot: the text-markup comments Highlight (area highlights too), Underline,
// StrikeOut, Squiggly and Caret: their quadrilaterals, the caret's fringe and matrix, the
// appearance built from them and their XFDF attributes.
#pragma once

#include "annot/markup/markup_annot.h"

class IPDE_PageView;

class CPDE_CommentAnnot : public CPDE_MarkupAnnot {
public:
    CPDE_CommentAnnot(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page);
    ~CPDE_CommentAnnot() override;

    QByteArray GetSubtype() override;
    void ExportToXfdf(pugi::xml_node element) override;
    void ImportFromXfdf(pugi::xml_node element) override;
    void UpdateAppearance() override;
    int GetAppearancePropertyMask() override { return 0x880; }
    int GetGeneralPropertyMask() override { return 0x43; }
    BOOL CanShowHistory() override { return 1; }
    BOOL CanSaveToolDefaults() override { return 1; }
    BOOL IsEditableMarkup() override { return 0; }
    BOOL SaveToolDefaults(IReader_RegistryManager* store, const QString& flag) override;

    // Makes sure the comment has a note pop-up, then opens or closes it; `activate` gives an open
    // note the focus (in `view`, all views when null).
    virtual void ShowPopup(int open, IPDE_PageView* view, BOOL activate);
    virtual void SetQuadPoints(const Object& numbers);
    virtual void SetIntentName(const QByteArray& name);
    // "RD" as [left bottom right top].
    virtual void SetFringe(const Rect& fringe);
    virtual void GetFringe(Rect* out);  // zero when absent
    // The caret's matrix: the signs of a..d, then RD right and RD top; e and f are not used.
    virtual void SetCaretMatrix(float a, float b, float c, float d, float e, float f);
    // Makes the normal appearance a transparency group drawn with the blend mode.
    virtual void SetBlendMode(const QByteArray& mode);
    virtual BOOL BuildContent(QByteArray& content);
    virtual BOOL AppendQuadPath(QByteArray& content, const Object& quadPoints, int index);
    virtual BOOL AppendQuadPaths(QByteArray& content);
    virtual void AppendSquigglyPath(const float xs[4], const float ys[4], QByteArray& content);

    const Matrix& GetCaretMatrix() const { return m_caretMatrix; }

private:
    // The path of one quadrilateral (x1 y1 .. x4 y4) for a comment of this subtype.
    BOOL appendQuad(QByteArray& content, const QByteArray& subtype, const float v[8]);

    Matrix m_caretMatrix;
};

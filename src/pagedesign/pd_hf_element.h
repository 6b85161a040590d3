// The header/footer page element: up to six text boxes laid out by the rich-text engine into
// element forms (private name "Header"), placed by the margins in the page's display
// orientation, either as Artifact page content or as print-fixed "HeaderFooter" annotations,
// under the optional-content group "Headers/Footers". The Bates numbering element is the same
// drawing with its forms marked "BatesN".
#pragma once

#include "pagedesign/pd_element.h"
#include "pagedesign/pd_hf_settings.h"

#include "pdfcore/geometry.h"

#include <array>
#include <map>
#include <memory>

class CPWL_FontMap;
class IFX_Edit;
class IFX_Edit_FontMap;
class CPDE_PDPageContent;
class CPDE_PDUpdateUndoLisener;

class CPDE_PDHeaderFooterElement : public CPDE_PDArtElement {
public:
    CPDE_PDHeaderFooterElement(const qx::pdfcore::Document& coreDocument, CPDE_PD_UIMgr* owner);
    CPDE_PDHeaderFooterElement(IPDE_PEDocument* document, CPDE_PD_UIMgr* owner);
    ~CPDE_PDHeaderFooterElement() override;

    bool IsOwnAnnot(CReader_Annot* annot) override;
    bool IsOwnPageObject(const qx::pdfcore::PageObject* object) override;
    int GetKind() override { return qx::pagedesign::kKindHeaderFooter; }
    void EndSession() override;
    void BeginAdd() override;
    int AddToCorePage(CPDE_PDPageContent* page, int pageIndex, CPE_CoreAnnotList* annots) override;
    bool AppendsOnly() override { return !m_hfSettings.shrink; }
    int AddToPage(IPDE_PEPage* page) override;
    // The in-place update: kept forms and reuse decided once, each page's boxes reused, moved
    // or replaced, the kept forms refreshed at the end.
    void BeginUpdate() override;
    int UpdatePage(IPDE_PEPage* page) override;
    bool EndUpdate(int arg) override;
    bool FontChanged();
    int RemoveStalePageObjects(CPDE_PDPageContent* page, CPDE_PDUpdateUndoLisener* record);
    int RemoveStaleAnnots(IPDE_PEPage* page);
    bool UpdateAnnotGeometry(CReader_Annot*& annot, int box, IPDE_PEPage* page, int& index);
    bool IsRebuilding() const { return m_rebuild != 0; }
    bool HoldsBoxForm(int box) const
    {
        return box >= 0 && box < qx::pagedesign::kHFBoxCount && m_boxForms[size_t(box)];
    }
    int RemoveFromPage(IPDE_PEPage* page) override;
    int FindOnPage(IPDE_PEPage* page, int* foundKind, void** found) override;
    void OnFoundAnnot(
        CReader_Annot* annot, int position, IPDE_PEPage* page, void* context) override;
    void OnFoundPageObject(qx::pdfcore::PageObject* object, int position, CPDE_PDPageContent* page,
        void* context) override;
    // One print-fixed annotation for one box on an open page; its index.
    virtual int AddBoxAnnot(const QString& text, int box, IPDE_PEPage* page, CReader_Annot** out,
        std::unique_ptr<qx::pdfcore::FormObject>& slot);
    virtual int FillBoxAnnot(qx::pdfcore::Object annot, const QString& text, int box, int pageIndex,
        CPDE_PDPageContent* page, std::unique_ptr<qx::pdfcore::FormObject>& slot);
    virtual int AddBoxPageObject(const QString& text, int box, CPDE_PDPageContent* page,
        int pageIndex, qx::pdfcore::PageObject** out,
        std::unique_ptr<qx::pdfcore::FormObject>& slot);

    _tagPDE_PD_HAFSETTINGS& Settings() { return m_hfSettings; }

    // Lays the expanded text out into the form (its objects, BBox and stream); the text box.
    qx::pdfcore::Rect BuildBoxForm(const QString& text, qx::pdfcore::FormObject& form);
    qx::pdfcore::Rect MeasureBox(const QString& text);
    IFX_Edit_FontMap* GetFontMap();
    // An edit holding the text in the settings' font and size (Helvetica for a font the map
    // cannot give); null without a font map. The caller deletes it.
    static IFX_Edit* CreateBoxEdit(IFX_Edit_FontMap* fontMap,
        const _tagPDE_PD_HAFSETTINGS& settings, const QString& text, bool embed);

    // Placement: boxes are (x0 left, y0 bottom, x1 right, y1 top).
    static qx::pdfcore::Matrix GetBoxMatrix(const _tagPDE_PD_HAFSETTINGS& settings,
        const qx::pdfcore::Rect& textBox, const qx::pdfcore::Object& page, int box);
    static qx::pdfcore::Matrix GetShrinkMatrix(
        const _tagPDE_PD_HAFSETTINGS& settings, const qx::pdfcore::Object& page);
    static qx::pdfcore::Rect GetFixedPrintRect(const _tagPDE_PD_HAFSETTINGS& settings,
        const qx::pdfcore::Rect& textBox, const qx::pdfcore::Object& page, int box);
    static qx::pdfcore::Rect GetAppearanceBox(const qx::pdfcore::Rect& textBox,
        const qx::pdfcore::Object& page, qx::pdfcore::Matrix& matrix);
    static qx::pdfcore::Matrix GetPlacementMatrix(
        const qx::pdfcore::Rect& textBox, const qx::pdfcore::Object& page);
    // The content of a box annotation's appearance: the form XObject `name` placed by `placement`.
    static QByteArray BoxAppearanceContent(
        const qx::pdfcore::Matrix& placement, const std::string& name);

    qx::pdfcore::Object CreateHeaderFooterOCG();
    bool IsOCGRegistered(const qx::pdfcore::Object& group);

protected:
    // The box's form object and its text box: the shared one of the slot, a page's own one, or
    // a new shared one stored in the slot.
    std::unique_ptr<qx::pdfcore::FormObject> makeBoxForm(const QString& text, int pageIndex,
        int pageCount, bool withOC, std::unique_ptr<qx::pdfcore::FormObject>& slot,
        qx::pdfcore::Rect& textBox, QString& expanded);
    void shrinkContent(CPDE_PDPageContent* page);
    // Makes the per-page form's PieceInfo the one shared by the forms of `privateName`, made
    // from the form's own on first use.
    void sharePieceInfo(qx::pdfcore::FormObject& form, const QByteArray& privateName);
    void registerGroup(const qx::pdfcore::Object& group);
    void adoptFound();
    int updatePageContent(IPDE_PEPage* page);
    int updateFixedPrint(IPDE_PEPage* page);
    // Scales the page's other objects from the found shrink to the new one; whether it did.
    bool reshrinkContent(CPDE_PDPageContent* page);

    _tagPDE_PD_HAFSETTINGS m_hfSettings;
    IFX_Edit_FontMap* m_fontMap = nullptr;
    CPWL_FontMap* m_ownFontMap = nullptr;  // for a document not open in the program
    std::int32_t m_rebuild = 0;
    std::array<std::unique_ptr<qx::pdfcore::FormObject>, qx::pagedesign::kHFBoxCount> m_boxForms;
    // What the forms made per page (their text differs) share: one resource dictionary with the
    // font, one settings stream and one group, made in `m_sharedIn`.
    qx::pdfcore::Object m_pageResources;
    qx::pdfcore::Object m_pageGroup;
    qx::pdfcore::Object m_pageSettings;
    // The PieceInfo of those forms, one per private name ("Header", "BatesN").
    std::map<QByteArray, qx::pdfcore::Object> m_pagePieceInfo;
    // The dates and boxes of those forms, one indirect object for each value.
    std::map<QByteArray, qx::pdfcore::Object> m_pageValues;
    const qx::pdfcore::Document* m_sharedIn = nullptr;
    // The found forms that the update keeps (their dictionaries are refreshed at its end).
    std::array<bool, qx::pagedesign::kHFBoxCount> m_keptForms {};
};

class CPDE_PDBatesNumberingElement : public CPDE_PDHeaderFooterElement {
public:
    using CPDE_PDHeaderFooterElement::CPDE_PDHeaderFooterElement;

    bool IsOwnAnnot(CReader_Annot* annot) override;
    bool IsOwnPageObject(const qx::pdfcore::PageObject* object) override;
    int GetKind() override { return qx::pagedesign::kKindBates; }
    int RemoveFromPage(IPDE_PEPage* page) override;
    int AddBoxPageObject(const QString& text, int box, CPDE_PDPageContent* page, int pageIndex,
        qx::pdfcore::PageObject** out, std::unique_ptr<qx::pdfcore::FormObject>& slot) override;

    // Takes over the numbering of the previous file's element; 0 when it is no Bates element.
    int ContinueNumbering(CPDE_PDArtElement* previous);
    // The first and last numbers used, zero-padded and joined; empty without a counter.
    QString GetBatesRangeText(const QString& separator);
};

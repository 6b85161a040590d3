// The watermark page element: one element form (private name "Watermark") shared by every page of
// a flow, made from a text laid out by the rich-text engine or from a source file's page or
// image, placed as Artifact page content over or under the page or as a print-fixed "Watermark"
// annotation, under the optional-content group "Watermark"; and its overlay in the live preview
// of the watermark dialog.
#pragma once

#include "pagedesign/pd_element.h"
#include "pagedesign/pd_module.h"
#include "pagedesign/pd_wm_settings.h"

#include "pdfcore/geometry.h"

#include <memory>

class CPDE_PDPageContent;
class CPDE_PDSourceFile;
class IFX_Edit;
class IFX_Edit_FontMap;

namespace qx::pagedesign {

// An edit holding `text` in the named font (the map's "Helvetica" when it cannot give that face)
// on a plate, multi-line without wrapping, in an embedded font when `embed`; null without a
// font map. The caller frees it.
IFX_Edit* CreateTextEdit(IFX_Edit_FontMap* fontMap, const QString& fontName, float fontSize,
    const QString& text, const qx::pdfcore::Rect& plate, bool embed = false);
// 0xAARRGGBB of a Windows colour and an alpha.
std::uint32_t ArgbOf(std::uint32_t bgr, int alpha = 255);

}  // namespace qx::pagedesign

class CPDE_PDWatermarkElement : public CPDE_PDArtElement {
public:
    CPDE_PDWatermarkElement(IPDE_PEDocument* document, CPDE_PD_UIMgr* owner);
    ~CPDE_PDWatermarkElement() override;

    bool IsOwnAnnot(CReader_Annot* annot) override;
    bool IsOwnPageObject(const qx::pdfcore::PageObject* object) override;
    int GetKind() override { return qx::pagedesign::kKindWatermark; }
    void EndSession() override;
    void BeginAdd() override;
    void BeginUpdate() override;
    // Watermarks go only into documents open in the program.
    int AddToCorePage(CPDE_PDPageContent* page, int pageIndex, CPE_CoreAnnotList* annots) override;
    bool AppendsOnly() override { return true; }
    int AddToPage(IPDE_PEPage* page) override;
    int UpdatePage(IPDE_PEPage* page) override;
    int RemoveFromPage(IPDE_PEPage* page) override;
    bool EndUpdate(int arg) override;
    int FindOnPage(IPDE_PEPage* page, int* foundKind, void** found) override;
    void OnFoundAnnot(
        CReader_Annot* annot, int position, IPDE_PEPage* page, void* context) override;
    void OnFoundPageObject(qx::pdfcore::PageObject* object, int position, CPDE_PDPageContent* page,
        void* context) override;

    PDE_WARTEMARK_SETTINS& Settings() { return m_wmSettings; }
    const qx::pdfcore::FormObject* GetKeptForm() const { return m_keptForm.get(); }

    // Whether the found watermark's drawing differs from the settings' (a new form is needed).
    bool ContentChanged();
    // Lays the text out into the form's objects, BBox and stream; the content box.
    qx::pdfcore::Rect BuildTextContent(qx::pdfcore::FormObject& form);
    // A new "GS<n>" ExtGState of the opacity in the resource dictionary; its name.
    QByteArray AddOpacityGState(qx::pdfcore::Object resources);
    // The print-fixed annotation of the page; the new annotation's index, -1 on failure.
    int AddFixedPrintWatermark(CReader_Annot** out, IPDE_PEPage* page);
    // Puts a placed clone of the kept form into the page's list; its position, -1 on failure.
    int InsertWatermarkObject(qx::pdfcore::PageObject** out, CPDE_PDPageContent* page);
    bool IsSameElementObject(const qx::pdfcore::PageObject* object);
    int UpdatePageContent(IPDE_PEPage* page);
    int UpdateFixedPrintAnnot(IPDE_PEPage* page);
    void RemoveObjectAndResource(CPDE_PDPageContent* page, int position);

private:
    // The kept form, made on the first need of a flow; null when it cannot be made.
    qx::pdfcore::FormObject* keptForm();
    qx::pdfcore::Object ocGroup() const;
    IFX_Edit_FontMap* fontMap();

    PDE_WARTEMARK_SETTINS m_wmSettings;
    std::unique_ptr<qx::pdfcore::FormObject> m_keptForm;
    std::int32_t m_updating = 0;
    // The ExtGState of the flow's opacity, shared by its page objects.
    qx::pdfcore::Object m_opacityState;
    float m_opacityOfState = -1;
};

// The watermark drawn over or under the previewed page from the settings alone.
class CPDE_PDWatermarkView : public IPDE_PD_PostDraw,
                             public IPDE_PDPreDraw,
                             public IPDE_PDFoundNotify {
public:
    CPDE_PDWatermarkView(PDE_WARTEMARK_SETTINS* settings, CPDE_PageDesignModule* module);
    ~CPDE_PDWatermarkView() override;

    void PostDraw(QWidget* preview, QPainter* device) override;
    void PreDraw(QWidget* preview, QPainter* device) override;
    void OnFoundImage(const qx::pdfcore::Bitmap& bitmap) override;
    bool LoadSource(CPDE_PageDesignModule* module, QWidget* parent = nullptr);
    void SetSourcePage(int pageIndex);
    CPDE_PDSourceFile* GetSourceLoader() const { return m_loader.get(); }
    int GetSourcePageCount() const;

    void DrawPreview(QWidget* preview, QPainter* device);
    void DrawTextPreview(QWidget* preview, QPainter* device);
    void DrawSourcePreview(QWidget* preview, QPainter* device);

private:
    std::unique_ptr<CPDE_PDSourceFile> m_loader;
    PDE_WARTEMARK_SETTINS* m_wmSettings;
    CPDE_PageDesignModule* m_context;
};

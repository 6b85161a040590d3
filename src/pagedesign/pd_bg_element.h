// The background page element: a solid colour, an image or a PDF page laid under (or over) the
// content of the pages of a range as Artifact form objects under the optional-content group
// "Background", sharing one form XObject per file or per page size; and the overlay that paints
// the background being edited on the live preview.
#pragma once

#include "pagedesign/pd_bg_settings.h"
#include "pagedesign/pd_element.h"
#include "pagedesign/pd_module.h"
#include "pagedesign/pd_source_file.h"

#include "pdfcore/geometry.h"
#include "pdfcore/page_objects.h"

#include <QByteArray>

#include <map>
#include <memory>

namespace qx::pagedesign {
// The form's objects drawn inside its box on a page of a scratch document; null on failure.
qx::pdfcore::Bitmap RenderObjectsToBitmap(const qx::pdfcore::FormObject& form);
}  // namespace qx::pagedesign

class CPDE_PD_BackgroundElement : public CPDE_PDArtElement {
public:
    CPDE_PD_BackgroundElement(IPDE_PEDocument* document, CPDE_PD_UIMgr* owner);
    ~CPDE_PD_BackgroundElement() override;

    bool IsOwnPageObject(const qx::pdfcore::PageObject* object) override;
    int GetKind() override { return qx::pagedesign::kKindBackground; }
    void EndSession() override;
    void BeginAdd() override;
    void BeginUpdate() override;
    // Backgrounds are not put on documents of a batch run.
    int AddToCorePage(CPDE_PDPageContent* page, int pageIndex, CPE_CoreAnnotList* annots) override;
    int AddToPage(IPDE_PEPage* page) override;
    int UpdatePage(IPDE_PEPage* page) override;
    bool EndUpdate(int arg) override;
    void OnFoundPageObject(qx::pdfcore::PageObject* object, int position, CPDE_PDPageContent* page,
        void* context) override;

    _tagPDE_PD_BGSETTINGS& Settings() { return m_bgSettings; }
    // The group "Background" of the element's optional content; null without one.
    qx::pdfcore::Object GetGroup() const;

    // Builds and inserts the page object; its list position, -1 on failure.
    int BuildPageObject(CPDE_PDPageContent* page, qx::pdfcore::PageObject** out);
    static void FillColourForm(
        qx::pdfcore::FormObject& form, const qx::pdfcore::Rect& rect, std::uint32_t color);
    bool IsCurrentBackground(const qx::pdfcore::PageObject* object, CPDE_PDPageContent* page);
    bool SourceChanged();
    // The rectangle key of a colour form: "[left,top,right,bottom]".
    static QByteArray RectKey(const qx::pdfcore::Rect& rect);

private:
    std::unique_ptr<qx::pdfcore::FormObject> newForm(qx::pdfcore::Rect* box);
    void setUsage(const qx::pdfcore::Object& group, bool recordChange, int* result);

    _tagPDE_PD_BGSETTINGS m_bgSettings;
    std::int32_t m_updating = 0;
    std::unique_ptr<qx::pdfcore::FormObject> m_currentImage;
    std::map<QByteArray, std::unique_ptr<qx::pdfcore::FormObject>> m_colourForms;
    qx::pdfcore::Object m_alphaState;  // the ExtGState of the opacity, made once per flow
};

namespace qx::pagedesign {

// Content space to unturned page space: the placement of the settings on the page as it is
// displayed (its /Rotate, inherited or not, turned back), so the background stands upright.
qx::pdfcore::Matrix BackgroundPlacement(const _tagPDE_PD_BGSETTINGS& settings,
    const qx::pdfcore::Rect& contentBox, const qx::pdfcore::Object& page);
// The content box of a colour background on the page: its size as displayed.
qx::pdfcore::Rect ColourBox(const qx::pdfcore::Object& page);

}  // namespace qx::pagedesign

class CPDE_PDBackgroundView : public IPDE_PDPreDraw, public IPDE_PDFoundNotify {
public:
    CPDE_PDBackgroundView() = default;
    ~CPDE_PDBackgroundView() override;

    void PreDraw(QWidget* preview, QPainter* device) override;
    void OnFoundImage(const qx::pdfcore::Bitmap& bitmap) override;

    bool LoadSource(CPDE_PageDesignModule* module, QWidget* parent = nullptr);
    void SetSourcePage(int pageIndex);
    CPDE_PDSourceFile* GetSource() const { return m_source.get(); }

    _tagPDE_PD_BGSETTINGS* settings = nullptr;
    // The document of the previewed pages.
    const qx::pdfcore::Document* document = nullptr;

private:
    std::unique_ptr<CPDE_PDSourceFile> m_source;
};

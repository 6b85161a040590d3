// The live preview of the page-design settings dialogs: one page of the document laid out in the
// control, painted through an off-screen image with the element views' draw hooks before and
// after the page content, and, for headers and footers, a split mode that shows the head and the
// foot of the page at once with a torn edge between them.
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/render.h"

#include <QRegion>
#include <QWidget>

#include <vector>

class CPDE_PageDesignModule;
class CPDE_PDPreviewPage;
class IPDE_PDPreDraw;
class IPDE_PD_PostDraw;
class IPDE_PDShowElementFilter;
class IPDE_PEDocument;

class CPDE_PD_DynamicPreview : public QWidget {
    Q_OBJECT
public:
    // For a core document (a source file of a batch run; may be null).
    CPDE_PD_DynamicPreview(
        const qx::pdfcore::Document* document, CPDE_PageDesignModule* module, QWidget* parent);
    // For a document open in the editor.
    CPDE_PD_DynamicPreview(
        IPDE_PEDocument* document, CPDE_PageDesignModule* module, QWidget* parent);
    ~CPDE_PD_DynamicPreview() override;

    // The window class of the control; Qt needs none, so both succeed and do nothing.
    static bool RegisterPreviewWindowClass() { return true; }
    static void UnregisterPreviewWindowClass() {}

    // Shows that page; false when it cannot be laid out (the preview stays blank).
    bool SetPage(int pageIndex);
    int GetPageIndex() const { return m_pageIndex; }
    int GetPageCount() const;
    CPDE_PDPreviewPage* GetPreviewPage() const { return m_previewPage; }
    void SetSplitMode(bool split);
    bool GetSplitMode() const { return m_splitMode; }
    void AddPreDrawHook(IPDE_PDPreDraw* hook) { m_preDraw.push_back(hook); }
    void AddPostDrawHook(IPDE_PD_PostDraw* hook) { m_postDraw.push_back(hook); }
    // Repaints the whole control; false before the window is shown.
    bool Refresh(bool erase);

    IPDE_PDShowElementFilter* filter = nullptr;

    // The split mode's regions: the head with its teeth, the foot with its scallops.
    const QRegion& GetUpperRegion() const { return m_upperRegion; }
    const QRegion& GetLowerRegion() const { return m_lowerRegion; }
    // Half the client height less 4: how far each region reaches into the control.
    static int SplitDepth(int clientHeight) { return clientHeight / 2 - 4; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void init();
    void buildRegions();
    // Lays out the page again after the control's size changed.
    bool layoutPage();
    QColor backgroundColor() const;
    void drawPage(QPainter& painter);
    void drawSplitLines(QPainter& painter, const QRect& frame);
    void paintSplit(QPainter& painter);

    std::vector<IPDE_PDPreDraw*> m_preDraw;
    std::vector<IPDE_PD_PostDraw*> m_postDraw;
    qx::pdfcore::RenderOptions m_options;
    int m_pageIndex = -1;
    CPDE_PDPreviewPage* m_previewPage = nullptr;
    IPDE_PEDocument* m_document = nullptr;
    qx::pdfcore::Document m_coreDocument;
    bool m_splitMode = false;
    QRegion m_upperRegion;
    QRegion m_lowerRegion;
    QSize m_regionSize;  // the client size the regions were built for
    CPDE_PageDesignModule* m_module;
};

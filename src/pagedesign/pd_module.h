// The module "PageDesign": its UI manager puts the Header and Footer, Background, Watermark and
// Bates Number buttons into the Pages group of the tool pane, each with an Add, Update, Remove
// menu, and gives the page-design code its progress windows, message boxes and texts.
#pragma once

#include "host/handlers.h"
#include "host/module.h"

#include <QByteArray>
#include <QString>

#include <vector>

class IPDE_App;
class IPDE_PEDocument;
class IPDE_SysFont;
class IReader_UIProgress;
class CPE_CoreAnnot;
class CPDE_PageDesignModule;
class QPainter;
class QWidget;
namespace qx::pdfcore {
class Bitmap;
class Document;
class PageObject;
}  // namespace qx::pdfcore

// The page-design texts, by id, under the module name "QelPDF".
class CPDE_PDStringLoader {
public:
    explicit CPDE_PDStringLoader(IPDE_App* app)
        : m_app(app)
    {}
    explicit CPDE_PDStringLoader(CPDE_PageDesignModule* module);
    QString& LoadText(QString& out, int id) const;
    QString LoadText(int id) const;
    static QString LoadText(CPDE_PageDesignModule* module, int id);

private:
    IPDE_App* m_app;
};

// What the live preview draws of the page (the dialogs hide their own element while they work
// on it).
class IPDE_PDShowElementFilter {
public:
    virtual bool ShowAnnot(CPE_CoreAnnot* annot)
    {
        (void)annot;
        return true;
    }
    virtual bool ShowPageObject(const qx::pdfcore::PageObject* object)
    {
        (void)object;
        return true;
    }
    virtual ~IPDE_PDShowElementFilter() = default;
};
// Drawn by the element views before the preview paints the page bitmap.
class IPDE_PDPreDraw {
public:
    virtual void PreDraw(QWidget* preview, QPainter* device) = 0;
    virtual ~IPDE_PDPreDraw() = default;
};
// Drawn after the page bitmap and before the annotations.
class IPDE_PD_PostDraw {
public:
    virtual void PostDraw(QWidget* preview, QPainter* device) = 0;
    virtual ~IPDE_PD_PostDraw() = default;
};
// Told the picture of an element found in the document.
class IPDE_PDFoundNotify {
public:
    virtual void OnFoundImage(const qx::pdfcore::Bitmap& bitmap) = 0;
    virtual ~IPDE_PDFoundNotify() = default;
};

// The rows of the button table.
enum PDE_PD_ButtonRow : int {
    kPDRowHeaderFooter = 1,
    kPDRowBackground = 2,
    kPDRowWatermark = 3,
    kPDRowBates = 4,
};

// Command ids of the page-design menu (3143).
inline constexpr int kPDMenuId = 3143;
inline constexpr int kPDCommandAdd = 3144;
inline constexpr int kPDCommandUpdate = 3145;
inline constexpr int kPDCommandRemove = 3146;

class CPDE_PD_UIMgr : public IReader_AppEventHandler {
public:
    explicit CPDE_PD_UIMgr(CPDE_PageDesignModule* module);
    ~CPDE_PD_UIMgr() override;
    CPDE_PD_UIMgr(const CPDE_PD_UIMgr&) = delete;
    CPDE_PD_UIMgr& operator=(const CPDE_PD_UIMgr&) = delete;

    void OnUpdateUIText() override;

    BOOL Init();
    void BuildButtons(IPDE_App* app);
    CPDE_PageDesignModule* GetModule() const { return m_module; }
    IPDE_App* GetApp() const;

    IReader_UIProgress* CreateProgress();
    void DestroyProgress(IReader_UIProgress* progress);
    int MessageBox(const QString& text, unsigned style, const QString& caption = QString(),
        void* checkBox = nullptr, int value = 0, void* owner = nullptr);
    // The Add, Update, Remove menu at the button; the chosen command or -1.
    int ShowCommandMenu(int x, int y, bool withUpdate);

    // The commands of a row: mode 0 add, 1 update.
    void RunAdd(int row, int mode);
    void RunRemove(int row);
    void OpenBackgroundDialog(int mode);
    void OpenHeaderFooterDialog(int mode);
    void OpenWatermarkDialog(int mode);
    // The file list and the Bates batch run: mode 0 adds numbers, 1 removes them.
    void RunBatesBatch(int mode);

    // Enabled state of a row's button.
    BOOL IsRowEnabled(int row);

private:
    std::vector<void*> m_owned;  // button user data, freed with the manager
    CPDE_PageDesignModule* m_module;
    bool m_registered = false;
};

class CPDE_PageDesignModule : public IPDE_Module {
public:
    CPDE_PageDesignModule() = default;
    ~CPDE_PageDesignModule() override;
    CPDE_PageDesignModule(const CPDE_PageDesignModule&) = delete;
    CPDE_PageDesignModule& operator=(const CPDE_PageDesignModule&) = delete;

    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override;
    QByteArray GetName() override { return QByteArrayLiteral("PageDesign"); }
    BOOL LoadFrameUI() override;
    BOOL LoadToolbarUI() override;
    void Reserved() override;

    bool CreateUIMgr();
    IPDE_App* GetApp() const { return m_app; }
    CPDE_PD_UIMgr* GetUIMgr() const { return m_uiMgr; }
    IPDE_SysFont* GetSysFonts() const;

    // The preview-hidden flags of the settings dialogs ("Page Design" in the settings store).
    bool GetBackgroundPreviewHidden() const;
    void SetBackgroundPreviewHidden(bool hidden);
    bool GetHeaderFooterPreviewHidden() const;
    void SetHeaderFooterPreviewHidden(bool hidden);
    bool GetWatermarkPreviewHidden() const;
    void SetWatermarkPreviewHidden(bool hidden);

private:
    bool readFlag(const char* name) const;
    void writeFlag(const char* name, bool hidden);

    IPDE_App* m_app = nullptr;
    CPDE_PD_UIMgr* m_uiMgr = nullptr;
};

// Row 19 of the module table: the loaded "PageDesign" module when there is one, else a new one.
IPDE_Module* CreatePageDesignModule(PDE_HINSTANCE instance, IPDE_App* app);

namespace qx::pagedesign {

// Marks the document changed and repaints its views; with `resetOC` the views' optional-content
// states are read again.
void RefreshDocumentViews(IPDE_PEDocument* document, bool resetOC);
// The document of a file opened for a batch run when it may be changed, else null.
qx::pdfcore::Document* GetUsableCoreDocument(qx::pdfcore::Document* parser);
// The file's name as the file system spells it, or the path when it is not found.
QString GetFoundFileName(const QString& path);
// The log texts of the commands.
QString CommandLogText(int row, bool remove);

}  // namespace qx::pagedesign

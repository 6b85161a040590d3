// The base plug-in of the printer's property pages: General (1700), Layout (1800), Fonts (1600),
// Document Info (1500) and About (1000), their per-user defaults, the settings file sections
// "General", "Font" and "DocumentInfo", and the device mode fields they own.
#pragma once

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_window.h"

#include <QPointer>
#include <QString>

class QComboBox;
class QPushButton;

namespace qx::fxc {

// A text of the module's string table, through the language service when there is one.
QString LoadText(int id);
// The property page object of that page id in the core's sheet; null when none.
CFXC_PropertyPage* FindPage(int pageId);
// The push button of the page's frame (the host) with that text; null when none.
QPushButton* FrameButton(HWND page, const QString& text);

class CFXC_GeneralPage : public CFXC_PropertyPageOf<CFXC_GeneralPage> {
public:
    explicit CFXC_GeneralPage(HINSTANCE instance);
    int GetPageId() override { return kGeneralPage; }
    BOOL OnInitDialog() override;
    BOOL OnClicked(HWND control, int id) override;
    BOOL OnSelChange(HWND control, int id) override;
    BOOL OnKillFocus(HWND control, int id) override;
    BOOL OnApply(int id, NMHDR* header) override;
    void LoadDefaults();
    void SaveDefaults();
    // The PDF/A-1b box of the open page, else the value held.
    BOOL IsPdfA() const;
    // The version of the open page's combo (13..17), else the value held.
    int Version() const;
    // Unchecks the PDF/A-1b box (the Fonts page's embedding choices).
    void ClearPdfA();

    QString folder;
    int overwrite = 1, useDefaultFile = 1, openFile = 1, gdiPunt = 1, imageCompress = 1;
    int ignoreBackground = 0, mergeImages = 1, pdfA = 0, version = 17, resolution = 300;
    int showDialog = 1;

protected:
    QString BuiltInTitle() const override { return QStringLiteral("General"); }

private:
    void FillResolutions();
    void FilterResolution(bool focusLost);
    void WriteSection();
};

class CFXC_LayoutPage : public CFXC_PropertyPageOf<CFXC_LayoutPage> {
public:
    explicit CFXC_LayoutPage(HINSTANCE instance);
    int GetPageId() override { return kLayoutPage; }
    BOOL OnInitDialog() override;
    BOOL OnClicked(HWND control, int id) override;
    BOOL OnEditChange(HWND control, int id) override;
    BOOL OnKillFocus(HWND control, int id) override;
    BOOL OnSelChange(HWND control, int id) override;
    BOOL OnApply(int id, NMHDR* header) override;
    void LoadDefaults();
    void SaveDefaults();

    int unit = 0, shownUnit = 0, paperSize = 9, width = 2100, length = 2970, orientation = 1;
    QString formName;

protected:
    QString BuiltInTitle() const override { return QStringLiteral("Layout"); }

private:
    bool CustomSelected() const;
    // Clamps the edit's value to the unit's range (the lower end only when asked); true when
    // the text changed.
    bool ClampEdit(int id, bool lower);
    // The edits in a unit, in tenths of a millimetre.
    bool ReadEdits(int unitOfEdits, int& w, int& l) const;
    // Reads the custom size in `readUnit` (-1: the unit shown) and shows the combo's unit.
    void UpdatePreview(bool fillEdits, int readUnit = -1);
    void SendPaperSize();
    bool m_updating = false;
};

class CFXC_FontPage : public CFXC_PropertyPageOf<CFXC_FontPage> {
public:
    explicit CFXC_FontPage(HINSTANCE instance);
    int GetPageId() override { return kFontsPage; }
    BOOL OnInitDialog() override;
    BOOL OnClicked(HWND control, int id) override;
    BOOL OnApply(int id, NMHDR* header) override;
    BOOL WindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result) override;
    void OnForceEmbedAll();
    void LoadDefaults();
    void SaveDefaults();

    int mode = 2, pdfA = 0, warn = 1, bitmapSize = 100;

protected:
    QString BuiltInTitle() const override { return QStringLiteral("Fonts"); }

private:
    void CheckAll(bool checked);
    void EnableList(bool enabled);
    void ClearGeneralPdfA();
};

class CFXC_DocInfoPage : public CFXC_PropertyPageOf<CFXC_DocInfoPage> {
public:
    explicit CFXC_DocInfoPage(HINSTANCE instance);
    int GetPageId() override { return kDocumentInfoPage; }
    BOOL OnInitDialog() override;
    BOOL OnClicked(HWND control, int id) override;
    BOOL OnApply(int id, NMHDR* header) override;
    void LoadDefaults();
    void SaveDefaults();

    int add = 0;
    QString title, subject, author, keywords, creator, producer;

protected:
    QString BuiltInTitle() const override { return QStringLiteral("DocumentInfo"); }

private:
    void ShowValues(bool checked);
    void WriteSection();
};

class CFXC_AboutPage : public CFXC_PropertyPageOf<CFXC_AboutPage> {
public:
    explicit CFXC_AboutPage(HINSTANCE instance);
    int GetPageId() override { return kAboutPage; }
    BOOL OnInitDialog() override;

protected:
    QString BuiltInTitle() const override { return QStringLiteral("About"); }
};

class CFXC_UIBaseModule : public IFXC_PluginModule {
public:
    explicit CFXC_UIBaseModule(HINSTANCE instance);
    ~CFXC_UIBaseModule() override;
    void Release() override;
    void LoadDefaults() override;
    void SaveDefaults() override;
    BOOL IsEnabled() override { return 0; }                        // no post-processing
    BOOL ProcessDocument(void*, int, BOOL) override { return 1; }  // leaves the document as is
    BOOL CreatePages(void* unused) override;

    CFXC_GeneralPage* General() { return m_general.get(); }
    CFXC_LayoutPage* Layout() { return m_layout.get(); }
    CFXC_FontPage* Fonts() { return m_fonts.get(); }
    CFXC_DocInfoPage* DocInfo() { return m_docInfo.get(); }

private:
    HINSTANCE m_instance;
    std::unique_ptr<CFXC_AboutPage> m_about;
    std::unique_ptr<CFXC_FontPage> m_fonts;
    std::unique_ptr<CFXC_LayoutPage> m_layout;
    std::unique_ptr<CFXC_GeneralPage> m_general;
    std::unique_ptr<CFXC_DocInfoPage> m_docInfo;
};

// The plug-in of the process, made on the first call; its templates join the instance's
// resources.
IFXC_PluginModule* RegisterUIBaseModule(HINSTANCE instance);
// The plug-in of the process, null when none.
CFXC_UIBaseModule* UIBaseModule();
// The dialog templates of the base pages.
void AddBaseTemplates(CFXC_Resources& resources);

}  // namespace qx::fxc

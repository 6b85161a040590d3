// The header and footer plug-in: its property page "Headers/Footers" (dialog 2000), its values
// in the per-user settings and in section HeadAndFoot of the document store, and the stamping
// of every finished PDF of a job.
#pragma once

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_headfoot.h"
#include "fxc_printcore/fxc_stamp_page.h"
#include "fxc_printcore/fxc_window.h"

#include <QString>

#include <memory>

class QLineEdit;

namespace qx::fxc {

struct FXC_HeadFootValues {
    int addHeadFoot = 0;
    int setHead = 1;
    QString texts[6];  // header left, centre, right, footer left, centre, right
    std::uint32_t color = 0;
    QString fontName;
    int fontSize = 10;
    int bold = 0;
    int italic = 0;
    double left = 10;  // tenths of a millimetre
    double right = 10;
    double top = 10;
    double bottom = 10;
    int unit = 0;
    int editingFooters = 0;
};

class CFXC_HeadFootPage : public CFXC_PropertyPageOf<CFXC_HeadFootPage> {
public:
    CFXC_HeadFootPage(HINSTANCE instance, HWND parent);
    ~CFXC_HeadFootPage() override;
    int GetPageId() override { return kHeadersFootersPage; }

    BOOL OnInitDialog() override;
    BOOL OnClicked(HWND control, int id) override;
    BOOL OnEditChange(HWND control, int id) override;
    BOOL OnSelChange(HWND control, int id) override;
    BOOL OnSetFocus(HWND control, int id) override;
    BOOL OnApply(int id, NMHDR* header) override;
    // Drops the preview with the window, while the PDF core is surely alive.
    void OnDestroy() override;
    BOOL WindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result) override;

    FXC_HeadFootValues& Edited() { return m_edited; }
    FXC_HeadFootValues& Committed() { return m_committed; }
    void Commit() { m_committed = m_edited; }
    void WriteStore();
    // The settings of the preview from the edited values; false when nothing is stamped.
    bool PreviewSettings(CPF_HeadFootSettings& s) const;
    const qx::pdfcore::Document& PreviewDocument() const { return m_preview; }
    void RebuildPreview();

    static void BuildTemplate(QWidget* dialog);

protected:
    QString BuiltInTitle() const override { return QStringLiteral("Headers/Footers"); }

private:
    void EnableControls();
    void ShowTexts();
    void StoreShownTexts(bool footers);
    void ShowMargins();
    void ShowPaperSize();
    void InsertMacro(const QString& macro);
    void Step(int edit, int delta);

    FXC_HeadFootValues m_edited;
    FXC_HeadFootValues m_committed;
    int m_weight = 400;
    int m_target = 2016;
    FXC_Paper m_paper;
    qx::pdfcore::Document m_preview;
    std::uint8_t m_customColors[80] = {};
    bool m_initialised = false;
    bool m_updating = false;
};

class CFXC_HeadFootModule : public IFXC_PluginModule {
public:
    explicit CFXC_HeadFootModule(HINSTANCE param);
    ~CFXC_HeadFootModule() override;
    void Release() override;
    void LoadDefaults() override;
    void SaveDefaults() override;
    BOOL IsEnabled() override;
    // `document` is a qx::pdfcore::Document*.
    BOOL ProcessDocument(void* document, int unused, BOOL suppress) override;
    BOOL CreatePages(void* unused) override;
    CFXC_HeadFootPage* Page() { return m_page.get(); }

private:
    HINSTANCE m_param;
    std::unique_ptr<CFXC_HeadFootPage> m_page;
};

IFXC_PluginModule* RegisterHeadFootModule(HINSTANCE instance);
CFXC_HeadFootModule* HeadFootModule();

}  // namespace qx::fxc

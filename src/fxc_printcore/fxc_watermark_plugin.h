// The watermark plug-in: its property page "Watermarks" (dialog 2100), its values in the
// per-user settings and in section WaterMark of the document store, and the stamping of every
// finished PDF of a job.
#pragma once

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_page_format.h"
#include "fxc_printcore/fxc_stamp_page.h"
#include "fxc_printcore/fxc_window.h"

#include <QString>

#include <memory>

namespace qx::fxc {

// The values of the page; the page keeps an edited and a committed copy.
struct FXC_WatermarkValues {
    int addWatermark = 0;
    int imageKind = 0;  // 1 picture, 0 text
    QString text;
    QString imagePath;
    QString fontName;
    std::uint32_t color = 255;
    int fontSize = 10;
    int bold = 0;
    int italic = 0;
    double xOffset = 0;  // tenths of a millimetre
    double yOffset = 0;
    double imageWidth = 10;  // millimetres
    double imageHeight = 10;
    double pixelWidth = 0;
    double pixelHeight = 0;
    double scale = 100;  // percent
    int textOpacity = 100;
    int textRotation = 0;
    int imageOpacity = 100;
    int imageRotation = 0;
    int unit = 0;  // 0 inch, 1 centimetre, 2 millimetre
    double imageX = 10;
    double imageY = 10;
    double textX = 10;
    double textY = 10;
};

// The largest picture the page takes.
inline constexpr qint64 kMaxWatermarkPictureBytes = 2097152;

class CFXC_WaterMarkPage : public CFXC_PropertyPageOf<CFXC_WaterMarkPage> {
public:
    CFXC_WaterMarkPage(HINSTANCE instance, HWND parent);
    ~CFXC_WaterMarkPage() override;
    int GetPageId() override { return kWatermarksPage; }

    BOOL OnInitDialog() override;
    BOOL OnClicked(HWND control, int id) override;
    BOOL OnEditChange(HWND control, int id) override;
    BOOL OnSelChange(HWND control, int id) override;
    BOOL OnApply(int id, NMHDR* header) override;
    // Drops the preview with the window, while the PDF core is surely alive.
    void OnDestroy() override;
    BOOL WindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result) override;

    FXC_WatermarkValues& Edited() { return m_edited; }
    FXC_WatermarkValues& Committed() { return m_committed; }
    void Commit() { m_committed = m_edited; }
    // Writes the committed values into the document store (when its file exists).
    void WriteStore();
    // Takes a picture file: 0 with a message for one over 2 MiB or one that does not decode.
    BOOL TakePicture(const QString& path);
    // The settings of the preview built from the edited values; false when nothing is stamped.
    bool PreviewSettings(CPF_WatermarkSettings& s) const;
    const qx::pdfcore::Document& PreviewDocument() const { return m_preview; }
    void RebuildPreview();

    // Builds dialog 2100 into a window.
    static void BuildTemplate(QWidget* dialog);

protected:
    QString BuiltInTitle() const override { return QStringLiteral("Watermarks"); }

private:
    void EnableControls();
    void ShowKind();
    void SwitchKind(int imageKind);
    void ShowOffsets();
    void ShowPaperSize();
    void Step(int id, int delta);

    FXC_WatermarkValues m_edited;
    FXC_WatermarkValues m_committed;
    FXC_Paper m_paper;
    qx::pdfcore::Document m_preview;
    std::uint32_t m_customColors[16] = {};
    bool m_initialised = false;
    bool m_updating = false;
};

class CFXC_WaterMarkModule : public IFXC_PluginModule {
public:
    explicit CFXC_WaterMarkModule(HINSTANCE param);
    ~CFXC_WaterMarkModule() override;
    void Release() override;
    void LoadDefaults() override;
    void SaveDefaults() override;
    BOOL IsEnabled() override;
    // `document` is a qx::pdfcore::Document*.
    BOOL ProcessDocument(void* document, int unused, BOOL suppress) override;
    BOOL CreatePages(void* unused) override;

    CFXC_WaterMarkPage* Page() { return m_page.get(); }
    int AddWatermark() const { return m_addWatermark; }
    int WatermarkType() const { return m_type; }
    void SetSwitches(int add, int type)
    {
        m_addWatermark = add;
        m_type = type;
    }

private:
    HINSTANCE m_param;
    std::unique_ptr<CFXC_WaterMarkPage> m_page;
    int m_addWatermark = 0;
    int m_type = 0;
};

// The process's watermark module, made on first use; registered with the core when it has a
// printer-information record. Null when no core exists.
IFXC_PluginModule* RegisterWaterMarkModule(HINSTANCE instance);
// The module, null before registration.
CFXC_WaterMarkModule* WaterMarkModule();
// Fills the settings of a job from section WaterMark of the store (and the switches of the
// module); nothing without a core, a printer-information record or a store.
void ReadWatermarkSettings(
    IFXC_CoreModule* core, CFXC_WaterMarkModule& module, CPF_WatermarkSettings& s);

}  // namespace qx::fxc

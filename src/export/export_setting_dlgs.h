// The settings dialogs of the five image formats. They share a colour-space list and a
// resolution box; each keeps its values in the section "ExportPDF\PDFPage2Image".
#pragma once

#include <QDialog>
#include <QString>

class IPDE_App;
class QComboBox;
class QGridLayout;
class QLineEdit;
class CPDE_CMDlg_NumberEdit;

class CExportSettingDlg : public QDialog {
    Q_OBJECT
public:
    // 1 (OK, values written) or 2 (Cancel, nothing written).
    int DoModal();
    // Fills the lists from the stored values; runs once, when the dialog is first shown.
    void OnInitDialog();
    // Normalises the resolution, writes the values and closes with OK.
    void OnOK();

    // Stored resolution position -> pixels per inch (the shared "UserResolution" for -1).
    int GetResolution(int position);

    QComboBox* ColorSpaceList() const { return m_colorSpace; }
    QComboBox* ResolutionBox() const { return m_resolution; }

protected:
    CExportSettingDlg(IPDE_App* app, QWidget* parent, int templateId, const QString& caption,
        const char* colorSpaceKey, const char* resolutionKey);

    // Integers read -1 and texts read empty without a settings store; writes are then ignored.
    int readInt(const char* name, int def) const;
    QString readText(const char* name) const;
    void writeInt(const char* name, int value) const;
    void writeText(const char* name, const QString& value) const;
    QString text(int id) const;
    // A drop-down list with its control id in the "Conversion" or "File Settings" grid.
    QComboBox* addList(QGridLayout* grid, int row, int labelId, const QString& label, int id);
    static void selectStored(QComboBox* list, int position);

    // What a format adds: its lists filled (before the shared ones), values written before the
    // colour space and after the shared values.
    virtual void initOwn() {}
    virtual void writeBeforeColorSpace() {}
    virtual void writeAfterShared() {}
    void showEvent(QShowEvent* event) override;

    IPDE_App* m_app;
    QGridLayout* m_conversion;
    QGridLayout* m_fileSettings = nullptr;

private:
    void initShared();
    int m_templateId;
    const char* m_colorSpaceKey;
    const char* m_resolutionKey;
    QComboBox* m_colorSpace;
    QComboBox* m_resolution;
    bool m_initialised = false;
};

class CExportBMPSetting : public CExportSettingDlg {
    Q_OBJECT
public:
    CExportBMPSetting(IPDE_App* app, QWidget* parent);
};

class CExportJPEGSettingDlg : public CExportSettingDlg {
    Q_OBJECT
public:
    CExportJPEGSettingDlg(IPDE_App* app, QWidget* parent);
    static int GetJpegQuality(int position, int gray);
    QComboBox* ColorList() const { return m_color; }
    QComboBox* GrayList() const { return m_gray; }

protected:
    void initOwn() override;
    void writeAfterShared() override;

private:
    QComboBox* m_gray;
    QComboBox* m_color;
};

class CExportJPXSettingDlg : public CExportSettingDlg {
    Q_OBJECT
public:
    CExportJPXSettingDlg(IPDE_App* app, QWidget* parent);
    static double GetJpxRate(int position, int gray);
    QComboBox* ColorList() const { return m_color; }
    QComboBox* GrayList() const { return m_gray; }
    QLineEdit* TileField() const;
    // One step of the spin arrows (positive upwards).
    void OnSpin(int step);
    // The range check when the tile field loses the focus.
    void OnTileFieldLeft();

protected:
    void initOwn() override;
    void writeBeforeColorSpace() override;
    void writeAfterShared() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CPDE_CMDlg_NumberEdit* m_tile;
    QComboBox* m_gray;
    QComboBox* m_color;
};

class CExportPNGSettingDlg : public CExportSettingDlg {
    Q_OBJECT
public:
    CExportPNGSettingDlg(IPDE_App* app, QWidget* parent);
    QComboBox* InterlaceList() const { return m_interlace; }

protected:
    void initOwn() override;
    void writeBeforeColorSpace() override;

private:
    QComboBox* m_interlace;
};

class CExportTIFFSettingDlg : public CExportSettingDlg {
    Q_OBJECT
public:
    CExportTIFFSettingDlg(IPDE_App* app, QWidget* parent);
    QComboBox* TypeList() const { return m_type; }

protected:
    void initOwn() override;
    void writeAfterShared() override;

private:
    QComboBox* m_type;
};

namespace qx::exporting {
// Runs the settings dialog of a format (1..5) modally; nothing for other numbers.
void RunFormatSettingsDialog(IPDE_App* app, int format);
}  // namespace qx::exporting

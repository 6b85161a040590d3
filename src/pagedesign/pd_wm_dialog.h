// "Add Watermark" / "Update Watermark" (dialog 2565): the watermark's text or file, font, size,
// colour and underline, scale, rotation, opacity, place over or under the page, position and
// page range, with a live preview and named presets; OK runs the element's Add or Update.
// "Appearance Options" (dialog 2442) edits the print, screen and fixed-print flags.
#pragma once

#include "editing/dialog_base.h"
#include "pagedesign/pd_module.h"
#include "pagedesign/pd_wm_settings.h"
#include "platform/messages.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <memory>

// Only pointers and unique_ptrs to these types appear below, so forward declarations are enough
// here. A source file that creates, deletes or calls one of them has to include its real header.
class CPDE_ColorButton;
class CPDE_ComboBox;
class CPDE_PD_DynamicPreview;
class CPDE_PD_HpperLinkCtrl;
class CPDE_PDNumberEdit;
class CPDE_PDPositionAndRangeDlg;
class CPDE_PDSpinButtons;
class CPDE_PDWatermarkElement;
class CPDE_PDWatermarkView;
class CPDE_SliderCtrl;
class IPDE_PEDocument;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class CPDE_PDWatermarkAppOptDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_PDWatermarkAppOptDlg(CPDE_PageDesignModule* module, QWidget* parent);
    BOOL OnInitDialog() override;
    void accept() override;
    void reject() override;

    // Starting values if nobody sets them: shown in print and on screen, and not a fixed-print
    // watermark. They are integers used as flags, and the element's code tests them as zero or
    // nonzero.
    std::int32_t onPrint = 1;
    std::int32_t onScreen = 1;
    std::int32_t fixedPrint = 0;

private:
    CPDE_PageDesignModule* m_module;
    QCheckBox* m_print;
    QCheckBox* m_screen;
    QCheckBox* m_fixed;
};

// The multi-line text of the watermark: Enter starts a new line, Ctrl+A selects all.
class CPDE_PDWatermarkTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
};

// Besides being the dialog, the class is itself the IPDE_PDShowElementFilter, so a pointer to it
// given out as a filter is valid only while the dialog lives.
class CPDE_PDWatermarkSettingsDlg : public qx::platform::MessageWindowOf<CPDE_DialogEx>,
                                    public IPDE_PDShowElementFilter {
    Q_OBJECT
public:
    CPDE_PDWatermarkSettingsDlg(
        IPDE_PEDocument* document, CPDE_PageDesignModule* module, int updateMode, QWidget* parent);
    // Declared here and defined in the source file because m_view and m_element are unique_ptrs to
    // types that are incomplete in this header. Deleting them needs the full class definitions.
    ~CPDE_PDWatermarkSettingsDlg() override;

    // The search, the questions before the dialog, then the dialog: IDOK, IDCANCEL, 0, 2 or 8.
    int RunWatermarkDialog();

    bool ShowAnnot(CPE_CoreAnnot* annot) override;
    bool ShowPageObject(const qx::pdfcore::PageObject* object) override;

    BOOL OnInitDialog() override;
    // OK (control 1) and Cancel.
    void OnOK();
    // QDialog's own accept path is sent to OnOK, so a default button or a direct accept() call
    // cannot close the dialog without the work done there.
    void accept() override { OnOK(); }
    void reject() override;

    // Hands out a reference, so a change made through it alters the settings in place and there is
    // no copy to write back.
    PDE_WARTEMARK_SETTINS& Settings();
    // The pointer is borrowed: m_element keeps ownership and deletes the element along with the
    // dialog. It is null while no element has been created.
    CPDE_PDWatermarkElement* GetElement() const { return m_element.get(); }
    int GetUpdateMode() const { return m_updateMode; }
    // Null until the preview exists, because m_preview starts as nullptr. Code that can run while
    // the controls are being built has to allow for that.
    CPDE_PD_DynamicPreview* GetPreview() const { return m_preview; }

    // Handlers of the controls.
    void OnSourceText();
    void OnSourceFile();
    void OnTextChanged();
    void OnFontChanged();
    void OnSizeChosen(int index);
    void OnSizeEdited();
    void OnSizeFocus(bool entering);
    void OnColor();
    void OnUnderline();
    void OnSourcePage(bool leaving);
    void OnBrowse();
    void OnRelative();
    void OnRelativeEdit(bool leaving);
    void OnAbsoluteEdit(bool leaving);
    void OnRotationEdit(bool leaving);
    void OnRotationRadio(float degrees);
    void OnOpacityEdit(bool leaving);
    void OnSlider();
    void OnLocation(int onTop);
    void OnAppearanceOptions();
    void OnPageRange();
    void OnPreviewPage();
    void OnShowPreview();
    void OnSavePreset();
    void OnPresetChosen(int index);
    void OnDeletePreset();
    void RefreshPreview();

protected:
    // Qt calls this only for objects on which the dialog was installed as an event filter.
    // Returning true stops the event from reaching the watched control.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString text(int id, const char* fallback) const;
    int ask(int id, const char* fallback, unsigned style);
    void applyScaleMode();
    void showSource(bool file);
    void fillFromSettings();
    void resetControls();
    void applyPreset(const QString& path);
    void loadPresets();
    void checkRotationRadio();
    void setEditValue(CPDE_PDNumberEdit* edit, double value);
    double editValue(CPDE_PDNumberEdit* edit) const;
    void selectFont(const QString& name);
    void showUnderline();
    void collapsePreview(bool hidden);
    qx::platform::LResult onPosition(qx::platform::WParam w, qx::platform::LParam l);
    float previewUserUnit() const;

    // The control pointers without an initialiser hold no defined value until the constructor
    // assigns them, so no handler may run before that. Those written with = nullptr can be tested
    // instead.
    CPDE_SliderCtrl* m_opacitySlider;
    CPDE_ColorButton* m_colorButton;
    CPDE_ComboBox* m_fontList;
    CPDE_PDWatermarkTextEdit* m_textEdit;
    std::int32_t m_updateMode;
    std::int32_t m_initialised = 0;
    CPDE_PDPositionAndRangeDlg* m_positionPanel = nullptr;
    int m_pageCount = 0;
    CPDE_PD_DynamicPreview* m_preview = nullptr;
    // The view keeps a raw pointer to the settings it draws from, so those settings must exist at
    // every paint. Members are destroyed in reverse order, which means m_element goes before
    // m_view; the view's defaulted destructor does not read the settings, so that order does no
    // harm.
    std::unique_ptr<CPDE_PDWatermarkView> m_view;
    std::unique_ptr<CPDE_PDWatermarkElement> m_element;
    CPDE_PDNumberEdit* m_relativeEdit;
    CPDE_PDNumberEdit* m_opacityEdit;
    CPDE_PDNumberEdit* m_rotationEdit;
    CPDE_PDNumberEdit* m_absoluteEdit;
    CPDE_PD_HpperLinkCtrl* m_appearanceLink;
    CPDE_PD_HpperLinkCtrl* m_rangeLink;
    CPDE_PageDesignModule* m_module;
    IPDE_PEDocument* m_document;

    QComboBox* m_presets;
    QPushButton* m_deletePreset;
    QPushButton* m_savePreset;
    QRadioButton* m_textRadio;
    QRadioButton* m_fileRadio;
    QComboBox* m_sizeList;
    QToolButton* m_underline;
    QLineEdit* m_fileName;
    QPushButton* m_browse;
    QLineEdit* m_pageNumber;
    CPDE_PDSpinButtons* m_pageSpin;
    CPDE_PDSpinButtons* m_absoluteSpin;
    QRadioButton* m_rotationRadios[4];
    CPDE_PDSpinButtons* m_rotationSpin;
    CPDE_PDSpinButtons* m_opacitySpin;
    QCheckBox* m_relative;
    CPDE_PDSpinButtons* m_relativeSpin;
    QRadioButton* m_behind;
    QRadioButton* m_onTop;
    QGroupBox* m_positionPlace;
    QGroupBox* m_previewGroup;
    QLineEdit* m_previewPage;
    CPDE_PDSpinButtons* m_previewSpin;
    QCheckBox* m_showPreview;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_filling = false;
    bool m_collapsed = false;
};

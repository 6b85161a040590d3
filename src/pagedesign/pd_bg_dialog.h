// "Add Background" / "Update Background" (dialog 2518): the source (a colour or a file), scale,
// rotation, opacity, position and page range of a background with a live preview and named
// presets; OK runs the element's Add or Update. "Appearance Options" (dialog 2508) edits the
// two visibility flags.
#pragma once

#include "editing/dialog_base.h"
#include "pagedesign/pd_bg_element.h"
#include "pagedesign/pd_module.h"
#include "platform/messages.h"

#include <QString>

#include <memory>

class CPDE_ColorButton;
class CPDE_PD_DynamicPreview;
class CPDE_PD_HpperLinkCtrl;
class CPDE_PDNumberEdit;
class CPDE_PDPositionAndRangeDlg;
class CPDE_PDSpinButtons;
class CPDE_SliderCtrl;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CPDE_BackGroundAppOptDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_BackGroundAppOptDlg(CPDE_PageDesignModule* module, QWidget* parent);
    BOOL OnInitDialog() override;
    void accept() override;

    // Non-zero means visible. The element's settings have fields with the same names, and setUsage
    // turns those into the layer's usage states: onScreen 1 gives ViewState ON, onPrint 0 gives
    // PrintState OFF.
    int onScreen = 1;
    int onPrint = 1;

private:
    CPDE_PageDesignModule* m_module;
    QCheckBox* m_print;
    QCheckBox* m_screen;
};

// Holds the element, the preview overlay and the preview document by value, so all three end with
// the dialog. Overlay and element place the background with the same function, so what the preview
// shows follows the same settings that go into the page.
class CPDE_PDBackgroundSettingsDlg : public qx::platform::MessageWindowOf<CPDE_DialogEx>,
                                     public IPDE_PDShowElementFilter {
    Q_OBJECT
public:
    CPDE_PDBackgroundSettingsDlg(
        IPDE_PEDocument* document, int updateMode, CPDE_PageDesignModule* module, QWidget* parent);
    ~CPDE_PDBackgroundSettingsDlg() override;

    // The search first, then the dialog: IDOK, IDCANCEL or 0.
    int DoModal();
    BOOL OnInitDialog() override;

    bool ShowAnnot(CPE_CoreAnnot* annot) override;
    bool ShowPageObject(const qx::pdfcore::PageObject* object) override;

    // The handlers (controls call them; tests too).
    void OnSourceColor();
    // A file source is sourceType 3 in the settings and a colour is 0. The element chooses its
    // whole path by this value, including which cached forms it keeps.
    void OnSourceFile();
    // The settings keep the colour with red in the lowest byte, then green, then blue: 0x0000FF is
    // pure red and 0xFF0000 pure blue.
    void OnColorButton();
    void OnBrowse();
    // Takes the chosen file as Browse does after its file dialog.
    void ChooseFile(const QString& path);
    // The source page in the settings counts from 0, and LoadSource sets it back to 0 whenever
    // another file is loaded.
    void OnPageNumberChanged(bool killFocus);
    void OnRelativeToggled();
    // The scale is a fraction, not a percentage. The element clamps a found value to the range -1
    // to 1, and the overlay draws nothing when its magnitude is 0.001 or less.
    void OnRelativeChanged(bool killFocus);
    void OnAbsoluteChanged(bool killFocus);
    void OnRotationChanged();
    // Opacity is kept as a fraction where 1 is opaque. At 0.5 the overlay paints a colour with
    // alpha 127, and the page object gets a graphics state with 0.5.
    void OnOpacityChanged();
    void OnSliderMoved();
    void OnAppearanceOptions();
    void OnPageRangeOptions();
    void OnPreviewPageChanged();
    void OnShowPreview();
    void OnOK();
    void OnSaveSettings();
    void OnPresetChosen();
    void OnDeletePreset();

    CPDE_PD_BackgroundElement& Element() { return m_element; }
    // Returns the element's own settings, not a copy: a change made through this reference is used
    // by the next page object the element builds.
    _tagPDE_PD_BGSETTINGS& Settings() { return m_element.Settings(); }
    CPDE_PDBackgroundView& View() { return m_view; }
    CPDE_PD_DynamicPreview* Preview() const { return m_preview; }
    int UpdateMode() const { return m_updateMode; }
    bool IsPreviewCollapsed() const { return m_collapsed; }

protected:
    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void accept() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString text(int id, const char* fallback) const;
    int ask(int id, const char* fallback, unsigned style);
    void refresh();
    void showSettings();
    void updateSourceControls();
    void setScaleMode(bool relative);
    void placePanel();
    void collapsePreview(bool collapse);
    void fillPresets();
    void resetToDefaults();
    QString presetFolder() const;
    float userUnit() const;
    void stepEdit(CPDE_PDNumberEdit* edit, int direction, double min, double max);

    IPDE_PEDocument* m_document;
    CPDE_PageDesignModule* m_module;
    int m_updateMode;
    int m_pageCount = 0;
    int m_initialised = 0;
    int m_rangeAllPages = 1;
    int m_rangeSubset = 0;
    bool m_collapsed = false;
    bool m_filling = false;
    // Declared before m_view, so it is destroyed after it. The overlay reads settings through a
    // pointer, and this order keeps the element's settings alive for as long as the overlay
    // exists.
    CPDE_PD_BackgroundElement m_element;
    CPDE_PDBackgroundView m_view;
    qx::pdfcore::Document m_previewDocument;

    // The widget pointers from here down have no initialiser, unlike the counters and flags above,
    // so the constructor has to set them before a handler can use them.
    QComboBox* m_presets;
    QPushButton* m_delete;
    QPushButton* m_save;
    QRadioButton* m_fromColor;
    CPDE_ColorButton* m_color;
    QRadioButton* m_fromFile;
    QLineEdit* m_fileName;
    QPushButton* m_browse;
    QLabel* m_pageLabel;
    CPDE_PDNumberEdit* m_pageNumber;
    CPDE_PDSpinButtons* m_pageSpin;
    QLabel* m_absoluteLabel;
    CPDE_PDNumberEdit* m_absolute;
    CPDE_PDSpinButtons* m_absoluteSpin;
    CPDE_PDNumberEdit* m_rotation;
    CPDE_PDSpinButtons* m_rotationSpin;
    CPDE_SliderCtrl* m_slider;
    CPDE_PDNumberEdit* m_opacity;
    CPDE_PDSpinButtons* m_opacitySpin;
    QCheckBox* m_relative;
    CPDE_PDNumberEdit* m_relativeEdit;
    CPDE_PDSpinButtons* m_relativeSpin;
    CPDE_PD_HpperLinkCtrl* m_appearanceLink;
    QWidget* m_panelSlot;
    CPDE_PD_HpperLinkCtrl* m_rangeLink;
    QGroupBox* m_previewGroup;
    QLineEdit* m_previewPage;
    CPDE_PDSpinButtons* m_previewSpin;
    CPDE_PD_DynamicPreview* m_preview;
    QCheckBox* m_showPreview;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    CPDE_PDPositionAndRangeDlg* m_panel;
};

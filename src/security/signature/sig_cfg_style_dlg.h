// CSG_CfgStyleDlg: "Configure Signature Style" (dialog 20130). It edits one appearance style
// (title, graphic, opacity, the seven text and logo options, text direction) with a live
// preview; the record changes only on OK, Cancel leaves it as it was.
#pragma once

#include "editing/dialog_base.h"
#include "pdfcore/bitmap.h"
#include "security/signature/sig_style.h"

#include <QString>
#include <QWidget>

#include <memory>

class CPDE_CMDlg_NumberEdit;
class CSG_Module;
class CSG_SignatureCtrl;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

inline constexpr int kCfgStyleDlgId = 20130;
inline constexpr int kCfgStyleFilterId = 20059;
inline constexpr int kCfgStyleTitleTakenId = 20281;
inline constexpr int kCfgStyleNoPictureId = 20279;
inline constexpr int kCfgStyleCreatedId = 20056;
inline constexpr int kCfgStyleUnreadableId = 20060;

// The up-down control of the opacity (20326): an up and a down arrow. Each press asks the owner
// with the step delta (-1 up, +1 down); the control keeps no position of its own.
class CSG_OpacityUpDown : public QWidget {
    Q_OBJECT
public:
    explicit CSG_OpacityUpDown(QWidget* parent);
    QToolButton* GetUpButton() const { return m_up; }
    QToolButton* GetDownButton() const { return m_down; }

signals:
    void deltaPos(int delta);

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

class CSG_CfgStyleDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    // The list is read for the title check only; neither it nor the module is owned.
    CSG_CfgStyleDlg(CSG_SigStyleData* styles, CSG_Module* module, QWidget* parent);
    ~CSG_CfgStyleDlg() override;

    // The style to edit, set before the dialog runs; the caller keeps it.
    void SetStyle(tagSG_SIGSTYLE* style) { m_style = style; }
    tagSG_SIGSTYLE* GetStyle() const { return m_style; }

    BOOL OnInitDialog() override;
    // The style's values into the controls and the preview.
    void ShowStyle();
    // OK: checks the title and the graphic, then writes the record and closes with Accepted.
    void accept() override;

    // The parts of the dialog the tests and the caller look at.
    CSG_SignatureCtrl* GetPreviewCtrl() const { return m_preview; }
    const qx::pdfcore::Bitmap* GetBrowsedImage() const { return m_browsed.get(); }

    // The opacity steps of the up-down control (-1 up, +1 down).
    void OnOpacityDeltaPos(int delta);
    // Browse: the image chosen through the prompter, loaded and shown in the preview.
    void OnBrowse();

    // An image file as a bitmap with its alpha; null when it cannot be read.
    static std::unique_ptr<qx::pdfcore::Bitmap> LoadImageFile(const QString& path);

private:
    QString text(int id) const;
    void setPercentText(int value);
    void enableImageControls(bool enable);
    void onGraphicToggled(QRadioButton* radio, int kind, bool checked);
    void onSliderMoved(int value);
    void onOpacityEditLeft();
    void updatePreviewOpacity();

    CSG_SigStyleData* m_styles;
    CSG_Module* m_module;
    tagSG_SIGSTYLE* m_style = nullptr;
    std::unique_ptr<qx::pdfcore::Bitmap> m_browsed;

    QLineEdit* m_title;
    CSG_SignatureCtrl* m_preview;
    QRadioButton* m_noGraphic;
    QRadioButton* m_imported;
    QRadioButton* m_name;
    QPushButton* m_browse;
    QSlider* m_opacitySlider;
    CPDE_CMDlg_NumberEdit* m_opacityEdit;
    CSG_OpacityUpDown* m_upDown;
    QObject* m_editFilter = nullptr;
    QCheckBox* m_showName;
    QCheckBox* m_showLocation;
    QCheckBox* m_showDN;
    QCheckBox* m_showLogo;
    QCheckBox* m_showDate;
    QCheckBox* m_showReason;
    QCheckBox* m_showLabels;
    QComboBox* m_direction;
};

// The format window of the task pane's content-editing group: font, size, colour, styles,
// alignment, scripts, line spacing, character spacing and scale of the text being edited. It
// stores a choice in the format tools and fires the format toolbar's command, so every change
// reaches the tools the same way; it shows the format tools' state when the format changes.
#pragma once

#include "host/handlers.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class CPDE_ColorButton;
class CPDE_ToolTipCtrl;
class IPDE_App;
class IPDE_FormatTools;
class QComboBox;

namespace qx::editing {
class FormatToolbarUpdater;
}

// Control ids of the window.
enum : int {
    kFormatDlgColor = 21401,
    kFormatDlgBold = 21402,
    kFormatDlgItalic = 21403,
    kFormatDlgFontName = 21404,
    kFormatDlgFontSize = 21405,
    kFormatDlgUnderline = 21406,
    kFormatDlgAlignRight = 21407,
    kFormatDlgStrikeOut = 21408,
    kFormatDlgSuperscript = 21409,
    kFormatDlgSubscript = 21410,
    kFormatDlgAlignLeft = 21411,
    kFormatDlgCenter = 21412,
    kFormatDlgLineSpacingIcon = 21413,
    kFormatDlgScaleIcon = 21414,
    kFormatDlgLineSpacing = 21415,
    kFormatDlgCharSpacingIcon = 21416,
    kFormatDlgCharSpacing = 21417,
    kFormatDlgHorzScale = 21418,
};

// A button of the window drawn from the format tools' state.
class CPDE_FormatStateButton : public QPushButton {
public:
    CPDE_FormatStateButton(QWidget* parent, int id, const QImage& image, bool iconOnly);
    // Whether the format tools' state shows this button as on.
    std::function<bool()> isOn;
    int Id() const { return m_id; }
    // The fill and frame colours the button was last painted with (invalid when none).
    QColor LastFill() const { return m_lastFill; }
    QColor LastFrame() const { return m_lastFrame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_id;
    QImage m_image;
    bool m_iconOnly;
    QColor m_lastFill;
    QColor m_lastFrame;
};

class CFormatDlg : public QWidget, public IPDE_TextFormatChangedNotify {
public:
    CFormatDlg(IPDE_App* app, QWidget* parent);
    ~CFormatDlg() override;
    CFormatDlg(const CFormatDlg&) = delete;
    CFormatDlg& operator=(const CFormatDlg&) = delete;

    // The window's size in pixels (144 x 100 dialog units in Arial 8).
    static QSize PixelSize(const QWidget* reference);

    void OnTextFormatChanged() override;
    void EnableFormatControls(bool enable);
    bool ControlsEnabled() const { return m_enabled; }
    // The idle update: the controls go off while another tool than the text tools is current.
    void OnIdleUpdate();

    QWidget* Control(int id) const;
    QComboBox* List(int id) const;
    CPDE_ColorButton* ColorButton() const { return m_colorButton; }
    CPDE_ToolTipCtrl* ToolTips() const { return m_toolTips.get(); }

private:
    void Build();
    void FillLists();
    // Selects the entries of the format tools' state (adding the values the lists lack).
    void SelectCurrentEntries();
    void OnListChosen(int id, int index);
    void OnButton(int id);
    void Fire(int command);
    IPDE_FormatTools* Tools() const;

    std::unique_ptr<CPDE_ToolTipCtrl> m_toolTips;
    CPDE_ColorButton* m_colorButton = nullptr;
    IPDE_App* m_app;
    bool m_enabled = true;
    std::map<int, QPointer<QWidget>> m_controls;
    std::unique_ptr<qx::editing::FormatToolbarUpdater> m_idle;
    bool m_registered = false;
};

// CPE_ToolReBar: the band below the menu bar that holds the main tool pane. A white client with
// a one-pixel outline; its placement is saved in its own settings section.
#pragma once

#include "host/host_types.h"

#include <QRect>
#include <QString>
#include <QWidget>

class IReader_RegistryManager;

class CPE_ToolReBar : public QWidget {
public:
    static constexpr int kBarId = 59420;
    static constexpr int kAlignTop = 0x2000;
    static constexpr int kDefaultMruWidth = 32767;

    // The placement the band keeps between runs.
    struct State {
        int id = kBarId;
        QRect recentFloat;
        QRect recentDocked;
        int recentAlignment = kAlignTop;
        int recentRow = 0;
        int floating = 0;
        int mruWidth = kDefaultMruWidth;
        int pinState = 0;
        int visible = 1;
    };

    explicit CPE_ToolReBar(QWidget* parent = nullptr);

    // Puts the window into the band, filling it inside the outline.
    void AddBar(QWidget* bar);
    QWidget* Bar() const { return m_bar; }

    // The settings section of the band: "PEToolBar" with the bar's section name.
    static QString Section();
    // Reads the saved placement and applies it; false (nothing changed) without a section.
    BOOL LoadState(IReader_RegistryManager* registry);
    // Writes the placement; the floating state is never written.
    BOOL SaveState(IReader_RegistryManager* registry);
    const State& GetState() const { return m_state; }
    BOOL IsStateLoaded() const { return m_stateLoaded; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    State m_state;
    BOOL m_stateLoaded = 0;
    QWidget* m_bar = nullptr;
};

// The Format toolbar: its controls, the handler that runs its twenty commands against the format
// tools, the recolouring of its colour buttons and the idle update of its controls.
#pragma once

#include "editing/format_tools.h"
#include "ui/toolbar.h"

#include <QImage>
#include <QObject>

#include <functional>

class CPDE_FormatToolsImpl;
class CPE_ToolBarBtnImpl;
class QComboBox;

namespace qx::view {
struct PDE_CmdUI;
}

namespace qx::editing {

// The section of the module's texts.
inline constexpr char kFormatToolbarSection[] = "Toolbar_DLL";
inline constexpr int kFormatToolbarResource = 595;
inline constexpr int kFormatToolbarTitle = 4212;
inline constexpr int kFormatToolbarDescription = 4220;
inline constexpr int kColorPanelDialog = 1001;

// One control of the Format toolbar, in resource order.
struct FormatControl {
    int command;
    int feature;
    int label;    // string id, 0 for none
    int tooltip;  // string id, 0 for none
    std::uint32_t image;
};
inline constexpr int kFormatControlCount = 20;
extern const FormatControl kFormatControls[kFormatControlCount];

// The toolbar resource of the Format toolbar (version, 24 x 24, the twenty command ids).
QByteArray formatToolbarResource();

// The image and key colour of a colour button; false for another command.
bool colorButtonImage(int command, std::uint32_t* image, COLORREF* key);
// A copy of `image` (32-bit) whose pixels of the key colour take `color` (alpha unchanged).
QImage recolored(const QImage& image, COLORREF key, COLORREF color);

// How the size control shows a size: "%d" when it is whole to two decimals, else "%.2f".
QString formatFontSizeText(float size);

// The English name the font-name command passes: the last face of the list whose name, without
// blanks and hyphens, equals the name so stripped; the name itself when none does.
QString englishNameForToolbar(IPDE_SysFont* list, const QString& name);

// The list window of a Format toolbar button; null when it has none.
QComboBox* buttonListWindow(CReader_ToolbarButton* button);

// Runs the module's toolbar update once per idle cycle of the event loop.
class FormatToolbarUpdater : public QObject {
public:
    explicit FormatToolbarUpdater(std::function<void()> update);

private:
    std::function<void()> m_update;
    bool m_running = false;
};

}  // namespace qx::editing

class CPDE_FormatToolbarHandler final : public CReader_ToolbarHandler {
public:
    explicit CPDE_FormatToolbarHandler(IPDE_App* app)
        : m_app(app)
    {}

    void OnToolBarCreated(CReader_Toolbar* toolbar) override { m_toolbar = toolbar; }
    void OnButtonClick(int command) override { Click(command); }
    void OnButtonUpdate(int command, void* cmdUi) override
    {
        Update(command, static_cast<qx::view::PDE_CmdUI*>(cmdUi));
    }

    // 1 when the command is one of the twenty (and the tools and module exist), else 0.
    int Click(int command);
    // 1 when handled, else 0.
    int Update(int command, qx::view::PDE_CmdUI* ui);

    void SetFormatTools(CPDE_FormatToolsImpl* tools) { m_tools = tools; }
    CPDE_FormatToolsImpl* GetFormatTools() const { return m_tools; }
    CReader_Toolbar* GetToolbar() const { return m_toolbar; }
    bool HadFirstUpdate() const { return m_firstUpdate != 0; }

private:
    void ShowFontName();
    void ShowFontSize();
    CReader_ToolbarButton* Button(int command) const;

    IPDE_App* m_app;
    CReader_Toolbar* m_toolbar = nullptr;
    CPDE_FormatToolsImpl* m_tools = nullptr;
    int m_firstUpdate = 0;
};

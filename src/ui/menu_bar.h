// CPE_MenuBar: the main frame's menu bar. It is always docked at the top of its frame, keeps its
// placement values between runs (not while the program runs in place), builds a popup menu from
// its buttons, and carries the module menus hung into it as menu buttons. The menu-model lookups
// search a menu model (module menus and items) by command id or by name.
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QMenuBar>
#include <QRect>

#include <vector>

class QMainWindow;
class CReader_Menu;
class CReader_MenuItem;
class CPE_MenuBtn;
class IPDE_App;

namespace qx::platform {
class MessageTarget;
}

namespace qx::ui {
inline constexpr int kMenuBarId = 0xE81A;  // the frame's menu-bar control id
}

// Bar style bits of the menu bar.
inline constexpr int QX_CBRS_SIZE_DYNAMIC = 0x800;
inline constexpr int QX_MENUBAR_STYLE = 0x2800;             // top, sized dynamically
inline constexpr int QX_MENUBAR_WINDOW_STYLE = 0x50002800;  // child, visible, top, dynamic

class CPE_MenuBar : public QMenuBar {
public:
    // The placement values kept between runs.
    struct State {
        int id = 0;
        QRect recentFloat;
        QRect recentDocked;
        std::uint32_t recentAlignment = 0x1000;  // top
        int recentRow = 0;
        int recentFloating = 0;
        int mruWidth = 0;
        int pinState = 0;
        int recentVisible = 1;
    };

    explicit CPE_MenuBar(QWidget* parent = nullptr);
    ~CPE_MenuBar() override;

    // Becomes the frame's menu bar; the caller's style is not used.
    BOOL Create(QMainWindow* frame, int style, int id);
    BOOL LoadState(const QString& profile, int index, int id);
    BOOL SaveState(const QString& profile, int index, int id);
    void ShowControlBar(BOOL show, BOOL delay, BOOL activate);
    BOOL IsButtonHighlighted(int index) const;
    // A popup menu of the bar's buttons (the caller owns it), null for a bar without buttons and
    // with a real id.
    virtual QMenu* ExportToMenu() const;
    static QString GetRegPath(const QString& postfix, const QString& profile);
    // The section of the placement values below HKEY_CURRENT_USER.
    static QString StateSection(const QString& profile);

    // A module menu hung into the bar: a copy of its host button, its popup built from the
    // copy's current children every time it opens. Null when the index is out of range.
    QAction* InsertMenuButton(const CPE_MenuBtn& source, int index);
    BOOL RemoveMenuButton(QAction* button);
    CPE_MenuBtn* MenuButtonOf(QAction* button) const;
    // Receives WM_COMMAND for the commands chosen from module menus.
    void SetCommandTarget(qx::platform::MessageTarget* target) { m_target = target; }
    void SetApp(IPDE_App* app) { m_app = app; }

    // Room kept at the right end for a window shown there (0 none).
    void SetReserve(int reserve) { m_reserve = reserve; }
    int Reserve() const { return m_reserve; }
    // Windows embedded in the bar, each listed once.
    void AddEmbeddedChild(QWidget* child);
    void RemoveEmbeddedChild(QWidget* child);
    const std::vector<QWidget*>& EmbeddedChildren() const { return m_embedded; }

    const State& GetState() const { return m_state; }
    bool IsStateRestored() const { return m_restored; }
    int BarId() const { return m_id; }
    int BarStyle() const { return m_style; }
    // The bar sits in the frame; it never floats.
    bool IsFloating() const { return false; }

private:
    struct Hung {
        QAction* action;
        CPE_MenuBtn* button;
    };
    QMainWindow* m_frame = nullptr;
    int m_id = 0;
    int m_style = 0;
    State m_state;
    bool m_restored = false;
    std::vector<Hung> m_hung;
    std::vector<QWidget*> m_embedded;
    int m_reserve = 0;
    qx::platform::MessageTarget* m_target = nullptr;
    IPDE_App* m_app = nullptr;
};

// Searches of a menu model; a null root finds nothing.
CReader_MenuItem* FindMenuModelItemByCommand(CReader_Menu* root, int commandId);
void GetMenuModelItemName(CReader_Menu* root, int commandId, QByteArray& out);
CReader_MenuItem* FindMenuModelItemByName(
    CReader_Menu* root, const QByteArray& name, BOOL recursive);
int FindMenuModelCommandByName(CReader_Menu* root, const QByteArray& name, BOOL recursive);

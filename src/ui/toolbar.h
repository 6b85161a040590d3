// Module toolbars and their buttons, as modules see them. Toolbars come from the UI manager
// (IReader_UIMgr::CreateToolBar, CreateToolBarWithHandler, FindToolBar); buttons from the toolbars.
// Button names are compared exactly (case-sensitive); an empty name never matches.
#pragma once

#include "ui/ui_types.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

class QMenu;
class QWidget;
class IReader_ResourceProvider;
class CPE_ToolBarImpl;
class CReader_Toolbar;

// Description of a button added by CReader_Toolbar::AddButton.
struct PDE_ToolbarButtonInfo {
    // Has to be unused by the other buttons of the toolbar set, or AddButton returns null. The
    // toolbar named Favorite is exempt, and an empty name is not checked.
    QByteArray name;
    QString label;
    QString tooltip;
    // Non-zero makes a separator: the images and onDropDown are then ignored, while name, label
    // and tooltip are still stored on the button.
    int separator = 0;
    const QImage* largeBitmap = nullptr;  // 24 x 24, required unless a separator
    const QImage* smallBitmap = nullptr;  // 16 x 16, or null
    // Read when smallBitmap is null and largeBitmap points to a null QImage. With a real large
    // image and no small one, the small icon is scaled from the large one instead.
    const QImage* bitmap = nullptr;       // scaled to 16 x 16 when neither small image is given
    // A non-null callback turns the new button into a split button. It receives the button's user
    // data and the button's screen rectangle, provided the toolbar has no handler.
    PDE_DropDownProc onDropDown = nullptr;
};

// Receives the clicks, updates and drop-downs of the buttons of one toolbar, by source id.
class CReader_ToolbarHandler {
public:
    virtual ~CReader_ToolbarHandler() = default;
    virtual void OnToolBarCreated(CReader_Toolbar* toolbar) { (void)toolbar; }
    virtual void OnButtonClick(int sourceCommandId) { (void)sourceCommandId; }
    // cmdUi: the frame's update object of the command.
    virtual void OnButtonUpdate(int sourceCommandId, void* cmdUi)
    {
        (void)sourceCommandId;
        (void)cmdUi;
    }
    // The drop-down part was pressed; rect in screen coordinates. Non-zero when handled.
    virtual BOOL OnButtonDropDown(int sourceCommandId, const QRect& rect)
    {
        (void)sourceCommandId;
        (void)rect;
        // CPE_ToolBarBtnImpl::DropDown does not read this result: once a toolbar has a handler,
        // the button's own drop-down callback is not tried.
        return 0;
    }
};

// Base interface of a button; a call that is not overridden does nothing and returns zero, null or
// an empty value. With the usual C++ ABIs the virtual slots follow declaration order, so modules
// built against this header depend on that order, including the Reserved members and the
// destructor in mid-list. Inserting or moving a virtual shifts the slots behind it.
class CReader_ToolbarButton {
public:
    virtual void Reserved0(int a, int b)
    {
        (void)a;
        (void)b;
    }
    virtual QRect* GetScreenRect(QRect* out)
    {
        // A null out is accepted and simply handed back.
        if (out)
            *out = QRect();
        return out;
    }
    virtual std::int64_t Click() { return 0; }
    virtual int IsSeparator() { return 0; }
    virtual BOOL IsEnabled() { return 0; }
    virtual BOOL IsChecked() { return 0; }
    // Returns the callback set before, so a module can chain to it or restore it later.
    // SetExecuteCallback and SetEnabledCallback follow the same rule; SetCheckedCallback returns
    // nothing.
    virtual PDE_DropDownProc SetDropDownCallback(PDE_DropDownProc callback)
    {
        (void)callback;
        return nullptr;
    }
    virtual PDE_ExecuteProc SetExecuteCallback(PDE_ExecuteProc callback)
    {
        (void)callback;
        return nullptr;
    }
    virtual PDE_StateProc SetEnabledCallback(PDE_StateProc callback)
    {
        (void)callback;
        return nullptr;
    }
    virtual void SetCheckedCallback(PDE_StateProc callback) { (void)callback; }
    // The implementation returns the button's routed command id here, not the former state.
    virtual int SetState(int state)
    {
        (void)state;
        return 0;
    }
    virtual int GetState() { return 0; }
    virtual void SetDropDownMenu(QMenu* menu) { (void)menu; }
    virtual void Reserved13(int a) { (void)a; }
    virtual QString GetEditText() { return {}; }
    virtual QWidget* GetEditWnd() { return nullptr; }
    virtual BOOL FocusEdit() { return 0; }
    virtual void Reserved17(int a) { (void)a; }
    virtual void Reserved18(int a, int b, int c)
    {
        (void)a;
        (void)b;
        (void)c;
    }
    virtual int Reserved19() { return 0; }
    virtual void SetEditText(QString text) { (void)text; }
    virtual void Reserved21(int a, int b)
    {
        (void)a;
        (void)b;
    }
    virtual void ShowLabel() {}
    virtual void* GetUserData() { return nullptr; }
    // The release function runs with the user data when the last button sharing the record is
    // destroyed. Calling this again swaps data and function without releasing the earlier data.
    virtual void SetUserData(void* userData, PDE_FreeUserDataProc release)
    {
        (void)userData;
        (void)release;
    }
    virtual QString GetTooltip() { return {}; }
    virtual void SetTooltip(QString text) { (void)text; }
    virtual void SetName(QByteArray name) { (void)name; }
    virtual QByteArray GetName() { return {}; }
    virtual void SetLabel(const QString& text) { (void)text; }
    virtual QString GetLabel() { return {}; }
    // Needs a 24 x 24 large image and a button that is already on a bar. A null small image is
    // scaled down from the large one. The images are appended to the shared lists.
    virtual BOOL SetBitmaps(const QImage* large, const QImage* small)
    {
        (void)large;
        (void)small;
        return 0;
    }
    // Takes the same arguments as SetBitmaps, but overwrites the shared images at the button's
    // present index instead of appending new ones.
    virtual BOOL ReplaceBitmaps(const QImage* large, const QImage* small)
    {
        (void)large;
        (void)small;
        return 0;
    }
    virtual int GetExtraFlag() { return 0; }
    virtual void SetExtraFlag(int flag) { (void)flag; }
    virtual int GetCommandId() { return 0; }
    virtual ~CReader_ToolbarButton() = default;
    virtual void SetToolBar(CPE_ToolBarImpl* toolbar) { (void)toolbar; }
    virtual void SetTag(int tag, int unused)
    {
        (void)tag;
        (void)unused;
    }
    virtual void SetTag2(int tag, int unused)
    {
        (void)tag;
        (void)unused;
    }
    virtual int GetTag() { return 0; }
    virtual void SetSeparator(int separator) { (void)separator; }
};

// Base interface of a toolbar, with the same do-nothing defaults and the same dependence on
// declaration order as the button interface. The implementation separates source ids, which
// modules pass in, from routed ids, which travel in WM_COMMAND.
class CReader_Toolbar {
public:
    virtual BOOL Create(PDE_HWND frame, BOOL owned)
    {
        (void)frame;
        (void)owned;
        return 0;
    }
    virtual BOOL LoadButtons(
        IReader_ResourceProvider* provider, PDE_HWND frame, const QByteArray& resourceName)
    {
        (void)provider;
        (void)frame;
        (void)resourceName;
        return 0;
    }
    virtual BOOL LoadButtonsFromModule(int unused, PDE_HWND frame, const QByteArray& resourceName)
    {
        (void)unused;
        (void)frame;
        (void)resourceName;
        return 0;
    }
    virtual void AddButtonImages(IReader_ResourceProvider* provider, const std::uint32_t* largeIds,
        const std::uint32_t* smallIds, int count)
    {
        (void)provider;
        (void)largeIds;
        (void)smallIds;
        (void)count;
    }
    virtual void AddButtonBitmaps(PDE_HINSTANCE module, const std::uint32_t* largeIds,
        const std::uint32_t* smallIds, int count)
    {
        (void)module;
        (void)largeIds;
        (void)smallIds;
        (void)count;
    }
    virtual void Reserved5(int a, int b, int c, int d)
    {
        (void)a;
        (void)b;
        (void)c;
        (void)d;
    }
    virtual void Reserved6(int a, int b, int c, int d)
    {
        (void)a;
        (void)b;
        (void)c;
        (void)d;
    }
    virtual void Reserved7(int a) { (void)a; }
    virtual void Reserved8(int a) { (void)a; }
    virtual int ApplyDefaultStyle() { return 0; }
    // A mask: 0x1000 left, 0x2000 top, 0x4000 right, 0x8000 bottom. For example 0x3000 allows left
    // and top; a mask with none of these bits allows all four areas.
    virtual int EnableDocking(int alignment)
    {
        (void)alignment;
        return 0;
    }
    virtual void SetOwnerWnd(PDE_HWND owner) { (void)owner; }
    virtual BOOL HasOwnImages() { return 0; }
    virtual BOOL IsVisible() { return 0; }
    // commandId is the source id, as in EnableButtonByCommand and HideButtonByCommand. For a
    // button loaded from a module's resource that is the id in the resource, not the one
    // GetCommandId returns.
    virtual CReader_ToolbarButton* GetButtonByCommand(int commandId)
    {
        (void)commandId;
        return nullptr;
    }
    // The implementation ignores delay and changes the visibility at once.
    virtual BOOL Show(BOOL show, BOOL delay)
    {
        (void)show;
        (void)delay;
        return 0;
    }
    virtual void SetEmbeddedFlag() {}
    virtual BOOL EnableButton(const QByteArray& name, BOOL enable)
    {
        (void)name;
        (void)enable;
        return 0;
    }
    virtual BOOL EnableButtonByCommand(int commandId, BOOL enable)
    {
        (void)commandId;
        (void)enable;
        return 0;
    }
    virtual BOOL HideButton(const QByteArray& name, BOOL hide)
    {
        (void)name;
        (void)hide;
        return 0;
    }
    virtual BOOL HideButtonByCommand(int commandId, BOOL hide)
    {
        (void)commandId;
        (void)hide;
        return 0;
    }
    // The flag takes effect in UpdateLayout, which takes flagged buttons off the bar while an
    // in-place frame is active.
    virtual BOOL SetButtonEmbeddedOnly(const QByteArray& name, BOOL flag)
    {
        (void)name;
        (void)flag;
        return 0;
    }
    virtual QByteArray GetName() { return {}; }
    virtual QString GetTitle() { return {}; }
    virtual void SetTitle(const QString& title) { (void)title; }
    virtual void SetDescription(const QString& text) { (void)text; }
    virtual int CountButtons() { return 0; }
    virtual CReader_ToolbarButton* GetButton(int index)
    {
        (void)index;
        return nullptr;
    }
    virtual CReader_ToolbarButton* FindButton(const QByteArray& name)
    {
        (void)name;
        return nullptr;
    }
    virtual int FindButtonIndex(const QByteArray& name)
    {
        (void)name;
        return -1;
    }
    // A position that is negative or past the end appends. Returns null for a name already taken,
    // for a missing large image on a non-separator, when no command id is left, or when the bar
    // cannot be made.
    virtual CReader_ToolbarButton* AddButton(const PDE_ToolbarButtonInfo& info, int position)
    {
        (void)info;
        (void)position;
        return nullptr;
    }
    virtual void SetUserFlag() {}
    virtual void UpdateLayout(int unused) { (void)unused; }
    virtual BOOL IsDefaultVisible() { return 0; }
    virtual void SetDefaultVisible(BOOL flag) { (void)flag; }
    virtual BOOL RegisterName(const QByteArray& name)
    {
        (void)name;
        return 0;
    }
    virtual PDE_HWND GetFrame() { return nullptr; }

protected:
    ~CReader_Toolbar() = default;  // toolbars are deleted by their toolbar set
};

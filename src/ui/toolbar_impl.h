// The program's module toolbars (CPE_ToolBarImpl over a QToolBar) and their buttons
// (CPE_ToolBarBtnImpl over a QAction of that bar).
#pragma once

#include "ui/toolbar.h"

#include <QComboBox>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QToolBar>

#include <functional>
#include <memory>
#include <vector>

class QMainWindow;
class QMenu;
class CPE_ToolsUIMgr;
class CPE_UIMgrImpl;
class CReader_ToolbarHandler;

// A list of button images of one size; one index addresses a button's large and small image
// when two lists are filled in step.
class CPE_ToolBarImageList {
public:
    void SetImageSize(const QSize& size) { m_size = size; }
    QSize ImageSize() const { return m_size; }
    int Add(const QImage& image);  // index of the new image
    bool Replace(int index, const QImage& image);
    QImage Get(int index) const;  // null when out of range
    int Count() const { return static_cast<int>(m_images.size()); }
    void Clear() { m_images.clear(); }

    // The program's shared lists (24 x 24 and 16 x 16).
    static CPE_ToolBarImageList& SharedLarge();
    static CPE_ToolBarImageList& SharedSmall();
    // Next free position in the shared lists for bars loaded from a resource.
    static int& SharedImageCounter();
    static QSize& SharedButtonSize();

private:
    QSize m_size;
    QList<QImage> m_images;
};

// Bar-style bits kept on the bar window.
inline constexpr int QX_CBRS_GRIPPER = 0x400000;
inline constexpr int QX_CBRS_DEFAULT_STYLE = 0x50402800;
inline constexpr int QX_CBRS_EXTRA_STYLE = 0x400034;
inline constexpr int QX_CBRS_ALIGN_TOP = 0x2000;

// Owner of the bar window.
class CPE_InnerToolBar {
public:
    CPE_InnerToolBar(int controlId, BOOL ownImages, int spare);
    virtual ~CPE_InnerToolBar();
    // Creates (or recreates) the bar window in the frame window.
    virtual BOOL RecreateWindow(QMainWindow* parent, const QString& name);

    int m_controlId;
    BOOL m_ownImages;
    int m_spare;
    int m_style = QX_CBRS_DEFAULT_STYLE;
    QPointer<QToolBar> m_bar;
    CPE_ToolBarImageList m_large;  // with own images
    CPE_ToolBarImageList m_small;
    QSize m_buttonSize;
};

class CPE_ToolBarBtnImpl final : public CReader_ToolbarButton {
public:
    CPE_ToolBarBtnImpl();
    ~CPE_ToolBarBtnImpl() override;

    QRect* GetScreenRect(QRect* out) override;
    std::int64_t Click() override;
    int IsSeparator() override { return m_separator; }
    BOOL IsEnabled() override { return m_enabled ? m_enabled(m_userData) : 0; }
    BOOL IsChecked() override { return m_checked ? m_checked(m_userData) : 0; }
    PDE_DropDownProc SetDropDownCallback(PDE_DropDownProc callback) override;
    PDE_ExecuteProc SetExecuteCallback(PDE_ExecuteProc callback) override;
    PDE_StateProc SetEnabledCallback(PDE_StateProc callback) override;
    void SetCheckedCallback(PDE_StateProc callback) override { m_checked = callback; }
    int SetState(int state) override;
    int GetState() override { return m_state; }
    void SetDropDownMenu(QMenu* menu) override;
    void ShowLabel() override;
    void* GetUserData() override { return m_userData; }
    void SetUserData(void* userData, PDE_FreeUserDataProc release) override;
    QString GetTooltip() override { return m_tooltip; }
    void SetTooltip(QString text) override;
    void SetName(QByteArray name) override { m_name = name; }
    QByteArray GetName() override { return m_name; }
    void SetLabel(const QString& text) override;
    QString GetLabel() override { return m_label; }
    BOOL SetBitmaps(const QImage* large, const QImage* small) override;
    BOOL ReplaceBitmaps(const QImage* large, const QImage* small) override;
    int GetExtraFlag() override { return m_extraFlag; }
    void SetExtraFlag(int flag) override { m_extraFlag = flag; }
    int GetCommandId() override { return m_commandId; }
    void SetToolBar(CPE_ToolBarImpl* toolbar) override { m_toolbar = toolbar; }
    void SetTag(int tag, int) override { m_tag = tag; }
    void SetTag2(int tag, int) override { m_tag2 = tag; }
    int GetTag() override { return m_tag; }
    void SetSeparator(int separator) override { m_separator = separator; }
    // The edit field of an editable combo box button; null for other buttons.
    QString GetEditText() override;
    QWidget* GetEditWnd() override;
    void SetEditText(QString text) override;

    // Turns the button into an editable combo box of that width in its place on the bar (same
    // command id and tooltip); the box, or null without a bar button.
    QComboBox* MakeEditableComboBox(int width);
    // The same, made when the bar is first shown or the box is first asked for, whichever comes
    // first; `made` then gets the box (to fill and connect it).
    void MakeEditableComboBoxWhenNeeded(int width, std::function<void(QComboBox*)> made);
    // The drop-down list of a combo box button; null for other buttons.
    QComboBox* ListWindow() { return comboBox(); }

    // For the program's own code.
    void CopyFrom(CPE_ToolBarBtnImpl& source);
    CReader_ToolbarHandler* GetCommandHandler() const;
    BOOL IsBarButtonVisible() const;
    // Writes the bar button's visibility under <base>Toolbars\ToolBarButtons\<toolbar name> below
    // the settings root; base is "Windows\" or "EmbeddingWindows\".
    BOOL SaveState(const QString& base);
    int AddImageToSharedLists(const QImage& image, bool small, bool largeIcons);
    int AddImageToToolBarLists(const QImage& image, bool small, bool largeIcons);
    void UpdateImageInSharedLists(const QImage& image, bool small, bool largeIcons);
    // Runs the execute callback (frame command routing).
    void Execute()
    {
        if (m_execute)
            m_execute(m_userData);
    }
    // Runs the drop-down part with the button's screen rectangle: the toolbar's handler when
    // there is one, else the drop-down callback; 0 when there is neither.
    int DropDown();

    QAction* BarButton() const { return m_barButton; }
    void SetBarButton(QAction* action) { m_barButton = action; }
    int SourceCommandId() const { return m_sourceCommandId; }
    void SetSourceCommandId(int id) { m_sourceCommandId = id; }
    void SetCommandId(int id) { m_commandId = id; }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index) { m_imageIndex = index; }
    CPE_ToolBarImpl* ToolBar() const { return m_toolbar; }
    bool HasDropDownMenu() const { return m_hasDropDownMenu != 0; }
    QMenu* DropDownMenu() const { return m_dropDownMenu; }
    int Tag2() const { return m_tag2; }

    BOOL m_loadedFromResource = 0;
    BOOL m_builtIn = 0;
    BOOL m_embeddedOnly = 0;
    int m_registered = 0;
    int m_displayFlag = 1;

private:
    struct ReleaseRecord {
        int holders = 1;
        PDE_FreeUserDataProc release = nullptr;
    };
    void ApplyImageToBarButton();
    // The combo box, made first when it waits to be made.
    QComboBox* comboBox();

    CPE_ToolBarImpl* m_toolbar = nullptr;
    int m_state = 0;
    QPointer<QAction> m_barButton;
    int m_sourceCommandId = 0;
    int m_commandId = 0;
    int m_separator = 0;
    int m_imageIndex = -1;
    int m_tag = 0;
    int m_tag2 = 0;
    int m_hasDropDownMenu = 0;
    QMenu* m_dropDownMenu = nullptr;
    PDE_DropDownProc m_dropDown = nullptr;
    PDE_ExecuteProc m_execute = nullptr;
    PDE_StateProc m_enabled = nullptr;
    PDE_StateProc m_checked = nullptr;
    void* m_spare = nullptr;
    QByteArray m_name;
    QString m_label;
    QString m_tooltip;
    void* m_userData = nullptr;
    ReleaseRecord* m_releaseRecord = nullptr;
    int m_extraFlag = 1;
    QPointer<QComboBox> m_comboBox;
    int m_pendingComboWidth = 0;
    std::function<void(QComboBox*)> m_pendingCombo;
    std::unique_ptr<QObject> m_comboWatch;
};

class CPE_ToolBarImpl final : public CReader_Toolbar {
public:
    CPE_ToolBarImpl(CPE_ToolsUIMgr* set, const QByteArray& name, const QString& title,
        PDE_HWND frame, BOOL ownImages);
    ~CPE_ToolBarImpl();
    CPE_ToolBarImpl(const CPE_ToolBarImpl&) = delete;
    CPE_ToolBarImpl& operator=(const CPE_ToolBarImpl&) = delete;

    BOOL Create(PDE_HWND frame, BOOL owned) override;
    BOOL LoadButtons(IReader_ResourceProvider* provider, PDE_HWND frame,
        const QByteArray& resourceName) override;
    BOOL LoadButtonsFromModule(int unused, PDE_HWND frame, const QByteArray& resourceName) override;
    void AddButtonImages(IReader_ResourceProvider* provider, const std::uint32_t* largeIds,
        const std::uint32_t* smallIds, int count) override;
    void AddButtonBitmaps(PDE_HINSTANCE module, const std::uint32_t* largeIds,
        const std::uint32_t* smallIds, int count) override;
    int ApplyDefaultStyle() override;
    int EnableDocking(int alignment) override;
    void SetOwnerWnd(PDE_HWND owner) override { m_owner = owner; }
    BOOL HasOwnImages() override { return m_inner ? m_inner->m_ownImages : 0; }
    BOOL IsVisible() override;
    CReader_ToolbarButton* GetButtonByCommand(int commandId) override;
    BOOL Show(BOOL show, BOOL delay) override;
    void SetEmbeddedFlag() override { m_embedded = 1; }
    BOOL EnableButton(const QByteArray& name, BOOL enable) override;
    BOOL EnableButtonByCommand(int commandId, BOOL enable) override;
    BOOL HideButton(const QByteArray& name, BOOL hide) override;
    BOOL HideButtonByCommand(int commandId, BOOL hide) override;
    BOOL SetButtonEmbeddedOnly(const QByteArray& name, BOOL flag) override;
    QByteArray GetName() override { return m_name; }
    QString GetTitle() override { return m_title; }
    void SetTitle(const QString& title) override;
    void SetDescription(const QString& text) override { m_description = text; }
    int CountButtons() override { return static_cast<int>(m_buttons.size()); }
    CReader_ToolbarButton* GetButton(int index) override;
    CReader_ToolbarButton* FindButton(const QByteArray& name) override;
    int FindButtonIndex(const QByteArray& name) override;
    CReader_ToolbarButton* AddButton(const PDE_ToolbarButtonInfo& info, int position) override;
    void SetUserFlag() override { m_userFlag = 1; }
    void UpdateLayout(int unused) override;
    BOOL IsDefaultVisible() override { return m_defaultVisible; }
    void SetDefaultVisible(BOOL flag) override { m_defaultVisible = flag; }
    BOOL RegisterName(const QByteArray& name) override;
    PDE_HWND GetFrame() override { return m_frame; }

    // For the program's own code.
    QToolBar* GetToolBarWnd() const { return m_inner ? m_inner->m_bar.data() : nullptr; }
    int GetControlId() const { return m_inner ? m_inner->m_controlId : 0; }
    void ApplyButtonNames(const QList<QByteArray>& names);
    void ApplyButtonLabels(const QList<int>& stringIds);
    void LoadHiddenButtons();
    void SaveHiddenButtons();
    void SetButtonsState(int value);
    void MoveToFrame(QMainWindow* frame);
    QString GetDisplayTitle() const { return m_description.isEmpty() ? m_title : m_description; }
    // Reads a toolbar resource (WORD version, width, height, count, then count command ids, 0 a
    // separator) and wraps the bar's buttons; built-in bars keep the resource ids.
    BOOL LoadResourceToolBar(const QByteArray& resource, BOOL builtIn);
    // Adds one image pair (the small one scaled from the large one when null).
    BOOL AddImagePair(const QImage& large, const QImage* small);
    // The hidden-buttons key below the settings root.
    QString HiddenButtonsKey() const;

    CPE_ToolBarBtnImpl* ButtonAt(int index) const;
    CPE_ToolBarBtnImpl* FindButtonBySourceId(int sourceId) const;
    CPE_ToolBarBtnImpl* FindButtonByRoutedId(int commandId) const;
    const std::vector<CPE_ToolBarBtnImpl*>& Buttons() const { return m_buttons; }
    CPE_ToolsUIMgr* ToolBarSet() const { return m_set; }
    int Style() const { return m_inner ? m_inner->m_style : 0; }
    void SetStyle(int style);

    // Resources of the bars' providers (toolbar resources by name, type 241, and images by id).
    using ResourceLoader = std::function<QByteArray(
        IReader_ResourceProvider* provider, const QByteArray& name, int type)>;
    static void SetResourceLoader(ResourceLoader loader);
    // A toolbar resource of the program's own (the one LoadButtons takes without a provider).
    static void AddProgramToolBarResource(const QByteArray& name, const QByteArray& data);

    int m_userFlag = 0;
    int m_reserved = 0;
    unsigned m_commandId = 0;
    BOOL m_builtIn = 0;
    BOOL m_embedded = 0;
    BOOL m_defaultVisible = 0;
    CReader_ToolbarHandler* m_handler = nullptr;
    BOOL m_ownsInner = 1;
    BOOL m_ownedBySet = 1;
    BOOL m_placed = 0;
    BOOL m_needsPlacement = 0;  // docked in the default place; floated when first shown

private:
    QMainWindow* ResolveParentWindow(PDE_HWND frame) const;
    BOOL EnsureWindow(PDE_HWND frame);
    CPE_ToolBarImageList& LargeList();
    CPE_ToolBarImageList& SmallList();
    void RefreshIcons();
    void ConnectAction(QAction* action);
    void AttachDropDownMenu(CPE_ToolBarBtnImpl* button);
    // Puts a split button (CPE_TBMenuBtn) in place of the button's plain bar button; with a menu
    // its arrow opens that menu, without one the module's drop-down.
    void MakeSplitButton(CPE_ToolBarBtnImpl* button, QMenu* menu);
    BOOL ApplyResourceImage(const QImage& large, const QImage* small);
    void SetButtonEnabled(CPE_ToolBarBtnImpl* button, BOOL enable);
    void SetButtonHidden(CPE_ToolBarBtnImpl* button, BOOL hide);
    friend class CPE_ToolBarBtnImpl;

    CPE_ToolsUIMgr* m_set;
    std::vector<CPE_ToolBarBtnImpl*> m_buttons;
    std::vector<CPE_ToolBarBtnImpl*> m_spareButtons;
    CPE_InnerToolBar* m_inner = nullptr;
    PDE_HWND m_frame = nullptr;
    PDE_HWND m_owner = nullptr;
    int m_nextImagePos = -1;  // position of the next image pair of a bar loaded from a resource
    QByteArray m_name;
    QString m_title;
    QString m_description;
};

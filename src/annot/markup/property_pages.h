// The comment pages of the property box: "Appearance" (the sections every selected comment
// supports, stacked, with the opacity slider that writes back with one undo step), "General"
// (author, subject and dates) and "History" (the review states of a comment or of one group).
// Every refresh reads the selection through CPDE_MarkupAnnotDataControl.
#pragma once

#include "annot/markup/dash_pattern.h"
#include "annot/markup/data_control.h"
#include "editing/dialog_base.h"
#include "editing/dialog_controls.h"
#include "editing/property_box.h"
#include "platform/messages.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <vector>

class CPDE_ColorButton;
class CPDE_MarkupAnnotComboBox;
class IPDE_App;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;

// The opacity slider: tells its parent page when it gets (1025) and loses (1026) the focus, with
// the active document as the first parameter, so that a drag between the two is one undo step.
class CPDE_MarkupAnnotSliderCtrl : public CPDE_SliderCtrl {
    Q_OBJECT
public:
    static constexpr qx::platform::MessageId kMsgFocusIn = qx::platform::WM_USER + 1;
    static constexpr qx::platform::MessageId kMsgFocusOut = qx::platform::WM_USER + 2;

    explicit CPDE_MarkupAnnotSliderCtrl(QWidget* parent = nullptr);
    void SetApp(IPDE_App* app) { m_app = app; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void tellParent(qx::platform::MessageId msg);

    IPDE_App* m_app = nullptr;
};

// The page names the property box looks pages up by, and the selection kinds they serve.
namespace CPDE_MarkupAnnotPages {
// "Text", "FreeText TypeWriter", ... "FileAttachment".
const QStringList& AppearanceKinds();
// The appearance kinds and "Redact".
const QStringList& GeneralKinds();
// 1 for annotations (type 0) whose every selected kind is in `kinds`.
int AppliesTo(int type, IRP_PropertySource* source, const QStringList& kinds);
// The line-ending entry that shows a line-ending style, and back.
int LineEndingEntry(int style);
int LineEndingStyle(int entry);
}  // namespace CPDE_MarkupAnnotPages

class CPDE_MarkupAnnotPropertyAppearance : public qx::platform::MessageWindowOf<CPDE_PageDialog>,
                                           public IRP_PropertyPage {
    Q_OBJECT
public:
    // The section bits of CPDE_MarkupAnnot::GetAppearancePropertyMask.
    enum : int {
        kThickness = 0x001,
        kDashed = 0x006,
        kCloudy = 0x040,
        kLineStyle = 0x07E,
        kColor = 0x080,
        kFillColor = 0x100,
        kLineStart = 0x200,
        kLineEnd = 0x400,
        kOpacity = 0x800,
        kCaption = 0x1000,
        kAll = 0x3FFF,
    };
    static constexpr int kGap = 16;
    static constexpr int kTop = 19;

    explicit CPDE_MarkupAnnotPropertyAppearance(IPDE_App* app);
    ~CPDE_MarkupAnnotPropertyAppearance() override;

    // ---- IRP_PropertyPage ----
    void SetPropertyBox(IPropertyBox*) override {}
    void GetTitle(QString& out) override { out = QStringLiteral("Appearance"); }
    void GetName(QString& out) override { out = QStringLiteral("Apperance"); }
    int GetOrder() override { return 0; }
    int AppliesTo(int type, IRP_PropertySource* source) override;
    void Refresh() override;
    QWidget* GetWindow() override { return m_created ? this : nullptr; }
    int GetSize(int* width, int* height) override;
    void CreatePageWindow(QWidget* parent) override;
    int CanDeactivate() override { return 1; }
    void OnUpdateUIText() override { TranslateTexts(); }

    // Enter and Escape neither close nor reset the page.
    void accept() override {}
    void reject() override {}

    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l) override;

    // The slider moved: previews the opacity on every selected comment, without undo.
    void OnSliderMoved();
    // A percentage typed into the opacity box (Enter or leaving it), as one undo step.
    void OnOpacityTyped();
    // The colour and fill buttons open the colour panel; the thickness arrows, the line-style
    // and line-ending lists write their choice. Each change is one undo step.
    void OnColorButton();
    void OnFillButton();
    void OnThicknessMoved(int width);
    void OnLineStyleChosen(int entry);
    void OnLineEndingChosen(bool start, int entry);

    int GetMask() const { return m_mask; }
    BOOL HasCommonColor() const { return m_hasColor; }
    COLORREF GetCommonColor() const { return m_color; }
    BOOL HasCommonFill() const { return m_hasFill; }
    COLORREF GetCommonFill() const { return m_fill; }
    const PDE_MarkupOriginals& GetOriginals() const { return m_originals; }
    // The controls of a section (label first); empty for an unknown bit.
    std::vector<QWidget*> SectionControls(int bit) const;
    CPDE_MarkupAnnotSliderCtrl* Slider() { return &m_slider; }
    QLineEdit* ThicknessField() const { return m_thickness; }
    QScrollBar* ThicknessSpin() const { return m_thicknessSpin; }
    CPDE_MarkupAnnotComboBox* LineStyleList() const { return m_lineStyle; }
    CPDE_ColorButton* ColorButton() const { return m_colorButton; }
    CPDE_ColorButton* FillButton() const { return m_fillButton; }
    QComboBox* LineStartList() const { return m_lineStart; }
    QComboBox* LineEndList() const { return m_lineEnd; }
    QLineEdit* OpacityField() const { return m_opacityField; }
    QCheckBox* CaptionBox() const { return m_caption; }

private:
    struct Section {
        int bits;
        std::vector<QWidget*> controls;
    };
    void buildControls();
    void selectLineStyle(CPDE_MarkupAnnotDataControl& control);
    void selectLineEnding(QComboBox* list, BOOL common, int style);
    void onFocusIn(IPDE_PEDocument* doc);
    void onFocusOut(IPDE_PEDocument* doc);
    // Runs `apply` on the selected comments inside one undo step, then shows the result.
    void change(const std::function<void(CPDE_MarkupAnnotDataControl&)>& apply);

    CPDE_MarkupAnnotSliderCtrl m_slider;
    IPDE_App* m_app;
    CPDE_MarkupAnnotComboBox* m_lineStyle = nullptr;
    int m_ready = 0;
    int m_writingText = 0;
    CPDE_MarkupAnnotDashPattern m_presets[6];
    int m_mask = 0;
    int m_updating = 0;
    BOOL m_hasColor = 0;
    COLORREF m_color = 0;
    BOOL m_hasFill = 0;
    COLORREF m_fill = 0;
    int m_width = 0;
    int m_height = 0;
    PDE_MarkupOriginals m_originals;
    // The slider was moved since it got the focus.
    bool m_moved = false;

    bool m_created = false;
    std::vector<Section> m_sections;
    QLineEdit* m_thickness = nullptr;
    QScrollBar* m_thicknessSpin = nullptr;
    CPDE_ColorButton* m_colorButton = nullptr;
    CPDE_ColorButton* m_fillButton = nullptr;
    QComboBox* m_lineStart = nullptr;
    QComboBox* m_lineEnd = nullptr;
    QLineEdit* m_opacityField = nullptr;
    QLabel* m_opacityUnit = nullptr;
    QCheckBox* m_caption = nullptr;
};

class CPDE_MarkupAnnotPropertyGeneral : public CPDE_PageDialog, public IRP_PropertyPage {
    Q_OBJECT
public:
    // The section bits of CPDE_MarkupAnnot::GetGeneralPropertyMask, in the order they are filled.
    enum : int {
        kAuthor = 0x01,
        kSubject = 0x02,
        kThird = 0x04,
        kFifth = 0x10,
        kCreated = 0x20,
        kModified = 0x40,
        kAll = 0x77,
    };

    explicit CPDE_MarkupAnnotPropertyGeneral(IPDE_App* app);

    // ---- IRP_PropertyPage ----
    void SetPropertyBox(IPropertyBox*) override {}
    void GetTitle(QString& out) override { out = QStringLiteral("General"); }
    void GetName(QString& out) override { out = QStringLiteral("General"); }
    int GetOrder() override { return 1; }
    int AppliesTo(int type, IRP_PropertySource* source) override;
    void Refresh() override;
    QWidget* GetWindow() override { return m_created ? this : nullptr; }
    void CreatePageWindow(QWidget* parent) override;
    int CanDeactivate() override { return 1; }
    void OnUpdateUIText() override { TranslateTexts(); }

    void accept() override {}
    void reject() override {}

    int GetMask() const { return m_mask; }
    // The label and field of a section; null for an unknown bit.
    QLabel* Label(int bit) const;
    QLineEdit* Field(int bit) const;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Row {
        int bit;
        QLabel* label;
        QLineEdit* field;
    };
    void buildRows();
    const Row* rowOf(int bit) const;

    IPDE_App* m_app;
    int m_mask = 0;
    int m_updating = 0;
    BOOL m_hasAuthor = 0;
    BOOL m_hasSubject = 0;
    int m_third = 0;

    bool m_created = false;
    std::vector<Row> m_rows;
};

class CPDE_MarkupAnnotPropertyHistory : public CPDE_PageDialog, public IRP_PropertyPage {
    Q_OBJECT
public:
    explicit CPDE_MarkupAnnotPropertyHistory(IPDE_App* app);

    // ---- IRP_PropertyPage ----
    void SetPropertyBox(IPropertyBox*) override {}
    void GetTitle(QString& out) override { out = QStringLiteral("History"); }
    void GetName(QString& out) override { out = QStringLiteral("History"); }
    int GetOrder() override { return 1; }
    int AppliesTo(int type, IRP_PropertySource* source) override;
    void Refresh() override;
    QWidget* GetWindow() override { return m_created ? this : nullptr; }
    void CreatePageWindow(QWidget* parent) override;
    int CanDeactivate() override { return 1; }
    void OnUpdateUIText() override { TranslateTexts(); }

    void accept() override {}
    void reject() override {}

    QTreeWidget* Tree() const { return m_tree; }

private:
    IPDE_App* m_app;
    QByteArray m_model = QByteArrayLiteral("Review");
    QTreeWidgetItem* m_historyItem = nullptr;

    bool m_created = false;
    QTreeWidget* m_tree = nullptr;
};

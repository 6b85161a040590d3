// "Add Header and Footer" (dialog 2632): the six box texts of a header and footer with page-number,
// date and Bates tokens, font, size, colour and margins, the page range and appearance options,
// a live preview and named presets. On an open document it owns the header/footer element, looks
// for an existing one first and on OK adds or updates it; in batch mode it only edits a settings
// record of its own, which the batch run reads after OK.
#pragma once

#include "editing/dialog_base.h"
#include "pagedesign/pd_module.h"

#include "pdfcore/document.h"

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class CPDE_ColorButton;
class CPDE_ComboBox;
class CPDE_PD_DynamicPreview;
class CPDE_PD_HpperLinkCtrl;
class CPDE_PDHeaderFooterElement;
class CPDE_PDHeaderFooterView;
class CPDE_PDNumberEdit;
class CPDE_PDSpinButtons;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPixmap;
class QPushButton;
struct _tagPDE_PD_HAFSETTINGS;

// A box text edit: several lines (Enter makes a new line), Ctrl+A selects all; tells when it
// gets the focus.
class CPDE_PDBoxTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CPDE_PDBoxTextEdit(QWidget* parent = nullptr);

signals:
    void focusEntered();

protected:
    void focusInEvent(QFocusEvent* event) override;
};

class CPDE_PDHeaderFooterSettingsDlg : public CPDE_DialogEx, public IPDE_PDShowElementFilter {
    Q_OBJECT
public:
    // Batch mode on a file not open in the editor.
    CPDE_PDHeaderFooterSettingsDlg(
        const qx::pdfcore::Document& coreDocument, CPDE_PD_UIMgr* owner, QWidget* parent);
    // Add (flag 0) or Update (1) on an open document.
    CPDE_PDHeaderFooterSettingsDlg(
        IPDE_PEDocument* document, CPDE_PD_UIMgr* owner, int updateFlag, QWidget* parent);
    // Batch mode on a file open in the editor.
    CPDE_PDHeaderFooterSettingsDlg(
        IPDE_PEDocument* document, CPDE_PD_UIMgr* owner, QWidget* parent);
    ~CPDE_PDHeaderFooterSettingsDlg() override;

    // The search for an existing header/footer (Add/Update), then the dialog: IDOK, IDCANCEL,
    // 0 or 2.
    int RunHeaderFooterDialog(int batchFlag);

    // The settings edited; after IDOK in batch mode the batch run reads them.
    _tagPDE_PD_HAFSETTINGS& GetSettings() { return *settings; }
    CPDE_PDHeaderFooterElement* GetElement() const { return element; }
    int IsUpdateMode() const { return updateMode; }
    int IsBatchMode() const { return batchMode; }

    bool ShowAnnot(CPE_CoreAnnot* annot) override;
    bool ShowPageObject(const qx::pdfcore::PageObject* object) override;

    BOOL OnInitDialog() override;
    void accept() override;
    void reject() override;

    // The unit of the margin edits (0 points, 1 inches, 3 centimetres, 4 picas).
    int DialogUnit() const;
    // How far the buttons move when the preview collapses, at that vertical resolution.
    static int CollapseOffset(int dpiY) { return 340 * dpiY / 96; }
    void SetPreviewShown(bool shown);

    // The parts a test drives.
    CPDE_PDBoxTextEdit* BoxEdit(int box) const { return m_boxes[size_t(box)]; }
    // 0 top, 1 left, 2 bottom, 3 right.
    CPDE_PDNumberEdit* MarginEdit(int which) const { return m_margins[size_t(which)]; }
    CPDE_PDSpinButtons* MarginSpin(int which) const { return m_marginSpins[size_t(which)]; }
    QComboBox* SizeList() const { return m_sizeList; }
    CPDE_ComboBox* FontList() const { return m_fontList; }
    QComboBox* PresetList() const { return m_presets; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    CPDE_PD_DynamicPreview* Preview() const { return preview; }
    // The button handlers.
    void OnInsertPageNumber();
    void OnInsertDate();
    void OnInsertBates();
    void OnPageNumberFormat();
    void OnAppearanceOptions();
    void OnPageRangeOptions();
    void OnColor();
    void OnSavePreset();
    void OnDeletePreset();
    void OnPresetChosen(int index);
    void OnMarginSpin(int which, int delta);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void initCommon(CPDE_PD_UIMgr* owner);
    void LoadControls();
    void ApplyPreviewShrink();
    void refresh(bool erase = false);
    int pageCount() const;
    qx::pdfcore::Document* workDocument() const;
    QString text(int id, const char* fallback) const;
    int ask(const QString& question);
    void message(const QString& text, unsigned icon);
    CPDE_PDBoxTextEdit* currentBox() const;
    void insertToken(const QString& token, bool keepSelection);
    void onBoxChanged(int box);
    void onMarginChanged(int which);
    void onFontChosen(int index);
    void onSizeChosen(int index);
    void onSizeTyped(const QString& typed);
    void onUnderline();
    void onPreviewPageChanged(bool leaving);
    void onPreviewSpin(int direction);
    void showMargins();
    void selectFont();
    void showUnderline();
    void showInsertButtons();
    float& marginOf(int which);
    float pageDimension(int which) const;
    float userUnit() const;
    QString presetFolder() const;
    void resetToDefaults();
    void freePresetData();

    // Controls.
    CPDE_PD_HpperLinkCtrl* m_pageFormatLink = nullptr;
    CPDE_PD_HpperLinkCtrl* m_appearanceLink = nullptr;
    CPDE_PD_HpperLinkCtrl* m_pageRangeLink = nullptr;
    CPDE_ColorButton* m_color = nullptr;
    std::array<CPDE_PDNumberEdit*, 4> m_margins {};
    std::array<CPDE_PDSpinButtons*, 4> m_marginSpins {};
    CPDE_ComboBox* m_fontList = nullptr;
    std::array<CPDE_PDBoxTextEdit*, 6> m_boxes {};
    QComboBox* m_presets = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_save = nullptr;
    QComboBox* m_sizeList = nullptr;
    QPushButton* m_underline = nullptr;
    QGroupBox* m_marginGroup = nullptr;
    QCheckBox* m_showPreview = nullptr;
    QPushButton* m_insertPage = nullptr;
    QPushButton* m_insertBates = nullptr;
    QPushButton* m_insertDate = nullptr;
    QWidget* m_previewPart = nullptr;
    bool m_fitted = false;
    // Lowers the preview where the screen is lower than the dialog, so that OK and Cancel show.
    void FitToScreen();
    QLineEdit* m_previewPage = nullptr;
    CPDE_PDSpinButtons* m_previewSpin = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;

    std::int32_t updateMode = 0;
    CPDE_PD_DynamicPreview* preview = nullptr;
    CPDE_PDBoxTextEdit* lastTextBox = nullptr;
    IPDE_PEDocument* document = nullptr;
    qx::pdfcore::Document coreDocument;
    CPDE_PDHeaderFooterElement* element = nullptr;
    CPDE_PDHeaderFooterView* view = nullptr;
    std::int32_t initialised = 0;
    std::int32_t batchMode = 0;
    QPixmap* underlineOnBitmap = nullptr;
    QPixmap* underlineOffBitmap = nullptr;
    float minPageWidth = 0;
    float minPageHeight = 0;
    CPDE_PageDesignModule* owner = nullptr;
    CPDE_PD_UIMgr* uiMgr = nullptr;
    std::int32_t allPages = 1;
    std::int32_t oddEvenChoice = 0;
    QString oddEvenText;
    _tagPDE_PD_HAFSETTINGS* settings = nullptr;
    bool m_ownsSettings = false;
    bool m_filling = false;
};

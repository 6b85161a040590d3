// What the header/footer settings dialog adds to its live preview and its two small option
// dialogs: the overlay that draws the margin guides and the six boxes of the edited settings over
// the previewed page, "Appearance Options" (shrink and fixed print) and "Page Number and Date
// Format" (page-number style, date format and start page number).
#pragma once

#include "editing/dialog_base.h"
#include "pagedesign/pd_module.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class CPDE_PDNumberEdit;
class CPDE_PDSpinButtons;
class QCheckBox;
class QComboBox;
class QLineEdit;
struct _tagPDE_PD_HAFSETTINGS;

class CPDE_PDHeaderFooterView : public IPDE_PD_PostDraw {
public:
    CPDE_PDHeaderFooterView(_tagPDE_PD_HAFSETTINGS* settings, CPDE_PageDesignModule* module);
    ~CPDE_PDHeaderFooterView() override = default;

    // Margin guides and boxes over the page the preview has drawn.
    void PostDraw(QWidget* preview, QPainter* device) override;

    // The margin rectangle (left, bottom, right, top in unrotated page space) of the margins on
    // a page box turned by `quarterTurns`.
    static qx::pdfcore::Rect MarginRect(const qx::pdfcore::Rect& pageBox, int quarterTurns,
        float top, float left, float bottom, float right);

private:
    _tagPDE_PD_HAFSETTINGS* hfSettings;
    CPDE_PageDesignModule* context;
};

class CPDE_HF_AppOptDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_HF_AppOptDlg(CPDE_PageDesignModule* module, QWidget* parent);

    void SetOptions(int shrinkValue, int fixedPrintValue);
    int GetShrink() const { return shrink; }
    int GetFixedPrint() const { return fixedPrint; }

    BOOL OnInitDialog() override;
    void accept() override;

    QCheckBox* ShrinkBox() const { return m_shrink; }
    QCheckBox* FixedPrintBox() const { return m_fixedPrint; }

private:
    std::int32_t shrink = 0;
    std::int32_t fixedPrint = 0;
    CPDE_PageDesignModule* context;
    QCheckBox* m_shrink;
    QCheckBox* m_fixedPrint;
};

class CPDE_HF_PageNumDataFormatDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_HF_PageNumDataFormatDlg(
        CPDE_PageDesignModule* module, int offerBatesStyle, QWidget* parent);

    void SetPageStyle(int index) { pageStyle = index; }
    int GetPageStyle() const { return pageStyle; }
    void SetDateStyle(int index) { dateStyle = index; }
    int GetDateStyle() const { return dateStyle; }
    void SetPageOffset(int offset) { startNumber = offset + 1; }
    int GetPageOffset() const { return startNumber - 1; }

    BOOL OnInitDialog() override;
    void accept() override;

    QComboBox* DateList() const { return m_dateList; }
    QComboBox* PageList() const { return m_pageList; }
    QLineEdit* StartEdit() const { return m_start; }
    // The spin of the start number: the value less `delta`, not below 0 (then 1).
    void OnSpin(int delta);

private:
    void onStartChanged();

    QComboBox* m_pageList;
    QComboBox* m_dateList;
    std::int32_t startNumber = 0;
    std::int32_t pageStyle = -1;
    std::int32_t dateStyle = -1;
    CPDE_PageDesignModule* context;
    std::int32_t offerBates;
    QLineEdit* m_start;
    CPDE_PDSpinButtons* m_spin;
    bool m_selfChange = false;
};

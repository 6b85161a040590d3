// The host of a printer driver's property pages: a dialog with a tab per page the driver adds
// through the host's callback (CPSFUNC_ADD_PROPSHEETPAGEW), and OK, Cancel and Apply. OK and
// Apply send PSN_APPLY to every page; a page that answers PSNRET_INVALID keeps the sheet open.
#pragma once

#include "platform/printer_ui_driver.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <vector>

class QTabWidget;
class QPushButton;

namespace qx::platform {

class PropertySheetHost : public QDialog {
    Q_OBJECT
public:
    explicit PropertySheetHost(QWidget* parent = nullptr);
    ~PropertySheetHost() override;

    // The callback a driver is given, with this host as its handle.
    static std::intptr_t ComPropSheet(
        UiHandle sheet, std::uint32_t function, UiLParam l1, UiLParam l2);
    UiHandle handle() { return this; }

    // Asks the driver for its document pages (PROPSHEETUI_REASON_INIT) with `devMode` as the
    // output device mode (740 bytes when empty); false when the driver answers 0.
    bool begin(UiDocumentPropertySheetsProc proc, UiHandle printer, const QString& printerName,
        QByteArray& devMode);
    // Tells the driver the sheet is done (PROPSHEETUI_REASON_DESTROY); its answer.
    int end();

    int pageCount() const;
    QWidget* page(int index) const;
    QString pageTitle(int index) const;
    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* applyButton() const { return m_apply; }
    // The result the driver set (CPSFUNC_SET_RESULT).
    std::intptr_t driverResult() const { return m_driverResult; }
    // Sends PSN_APPLY to every page; false when a page refused.
    bool applyPages();

protected:
    void accept() override;
    void reject() override;

private:
    struct Page {
        QWidget* window;
        UiDialogProc proc;
    };
    std::intptr_t addPage(const UiPropSheetPage* record);
    void notify(const Page& page, std::uint32_t code);

    QTabWidget* m_tabs = nullptr;
    QPushButton* m_apply = nullptr;
    std::vector<Page> m_pages;
    std::intptr_t m_driverResult = CPSUI_CANCEL;
    UiDocumentPropertySheetsProc m_proc = nullptr;
    UiPropSheetInfo m_info {};
    UiDocumentPropertyHeader m_header {};
    std::u16string m_printerName;
    QByteArray* m_devMode = nullptr;
};

}  // namespace qx::platform

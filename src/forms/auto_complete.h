// CFFL_AutoComplete: the form filler's auto-complete service. It owns the store of typed values,
// offers the matching ones in a pop-up list under a focused single-line text field, follows the
// page view as it scrolls and the main window as it moves, fills the chosen entry into the field
// and remembers every committed value.
#pragma once

#include "forms/auto_complete_store.h"
#include "forms/base_form.h"
#include "host/handlers.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CBF_Widget;
class CPWL_Edit;
class IPDE_App;
class IPDE_PageView;

// Where the pop-up of size `popup` goes for a field at `field` (screen pixels) on a screen of
// `screen`: under the field, above it when there is no room below, kept on the screen.
QPoint AutoCompletePlacement(const QRect& field, const QSize& popup, const QSize& screen);

class CFFL_AutoComplete : public QObject,
                          public IGW_AutoCompleteNotify,
                          public IReader_DocViewEventHandler,
                          public IReader_DocEventHandler,
                          public IBF_AutoComplete {
public:
    explicit CFFL_AutoComplete(IPDE_App* app);
    ~CFFL_AutoComplete() override;

    void Attach(CBF_Widget* widget, IPDE_PageView* pageView, CPWL_Edit* edit);
    void Close();
    void Update(const QString& field, const QString& text, bool force);
    // Update with the text `edit` holds, read only when some entry of `field` could match it.
    void UpdateFrom(const QString& field, CPWL_Edit* edit, bool force);
    void Refresh(bool force);
    void Record(const QString& field, const QString& value);
    // Places the pop-up under or above the field; hides it when the field left the view.
    void Place();

    // ---- IGW_AutoCompleteNotify ----
    void OnSelect(int index, const QString& text) override;
    void OnReposition() override { Place(); }

    // ---- IReader_DocEventHandler ----
    void OnDocumentDeactivated(IPDE_PEDocument* doc) override;
    void OnEndDraw(IPDE_DocView* view, QPainter* dc) override;

    // ---- IBF_AutoComplete ----
    BOOL IsEmpty() override;
    BOOL Clear() override;
    void SaveStore() override;

    // ---- IReader_DocViewEventHandler: the page window's keys while the pop-up is attached ----
    BOOL OnKeyDown(IPDE_DocView* view, unsigned key, unsigned flags) override;
    BOOL OnKeyUp(IPDE_DocView* view, unsigned key, unsigned flags) override;

    CGW_AutoCompleteWnd* GetWindow() const { return m_wnd.data(); }
    CPWL_Edit* GetAttachedEdit() const { return m_edit; }
    CGW_AutoCompleteDefaultDS* GetStore() { return openStore(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CGW_AutoCompleteDefaultDS* openStore();
    bool ownsView(IPDE_DocView* view) const;
    void sendKey(int type, int key);

    std::unique_ptr<CGW_AutoCompleteDefaultDS> m_store;
    bool m_storeFailed = false;
    IPDE_App* m_app;
    IBaseForm* m_forms = nullptr;
    // Owned; also gone when the page window that parents it goes first.
    QPointer<CGW_AutoCompleteWnd> m_wnd;
    IPDE_PageView* m_pageView = nullptr;
    CBF_Widget* m_widget = nullptr;
    CPWL_Edit* m_edit = nullptr;
    QPointer<QWidget> m_topLevel;
    QPointer<QWidget> m_pageWindow;
    QString m_field;
    QString m_text;
};

// The service of the loaded "FormFiller" module, or null.
CFFL_AutoComplete* GetAutoCompleteService(IPDE_App* app);

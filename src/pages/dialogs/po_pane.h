// What the insert, replace, swap, duplicate and move dialogs share: labelled controls by id,
// number boxes at a marker, and the page preview pane with its deferred rendering.
#pragma once

#include "pages/po_dlg.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <memory>

class CPDE_CMDlg_NumberSpinEdit;
class CPDE_POPreviewer;
class QCheckBox;
class QDialog;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWidget;

QLabel* POLabel(QWidget* parent, const QString& text, int id);
QRadioButton* PORadio(QWidget* parent, const QString& text, int id);
// OK (1) and Cancel (2), joined to the dialog's accept and reject.
void POButtons(QDialog* dialog, const QString& ok, const QString& cancel, QPushButton** okOut,
    QPushButton** cancelOut);
// A number box made at the hidden marker's cell, after `after` in the tab order, widened.
CPDE_CMDlg_NumberSpinEdit* PONumberBoxAt(
    IPDE_App* app, QLabel* marker, QWidget* after, int minimum, int maximum, int value, int widen);
// The page list as the document facade takes it.
std::vector<int> POWordList(const PO_PageList& pages);
// The destination of a Before/After/Beginning/End choice: 0-based insertion index.
int PODestinationIndex(int choice, int beforeValue, int afterValue, int pageCount);
// A Before/After/Beginning/End choice: the chosen box is enabled and focused, the other one
// disabled unless `keepOther`; Beginning and End disable both.
void POChooseBox(CPDE_CMDlg_NumberSpinEdit* before, CPDE_CMDlg_NumberSpinEdit* after, int choice,
    bool keepOther);
// The 1-based number of the document's current page.
int POCurrentPageNumber(IPDE_PEDocument* doc);

// The preview of one page of the dialog's document: frame, scroll bar, page box, page count and
// the "Show Preview" switch kept in "PageOrganizer".
class CPDE_POPreviewPane : public QObject {
    Q_OBJECT
public:
    struct Ids {
        int frame;
        int scrollBar;
        int marker;
        int of;
        int count;
        int pages;
        int check;
        const char* pagesText;
        const char* valueName;
    };
    static constexpr int kDelayMs = 40;

    CPDE_POPreviewPane(QDialog* dialog, IPDE_App* app, const Ids& ids);
    ~CPDE_POPreviewPane() override;

    // The pane's controls, laid out in one column.
    QWidget* Widget() const { return m_widget; }
    // Builds the previewer, the page box and the scroll bar, and applies the stored switch.
    void Init(int previewPage, int widen);
    // The scroll bar follows every new value of the page box at once, not only on rendering.
    void SetScrollFollowsBox(bool follows) { m_scrollFollowsBox = follows; }

    void OnPageBoxChanged();
    void OnScroll(int action);
    void OnThumbPosition();
    void OnTimer();
    void OnShowPreview();

    CPDE_POPreviewer* Previewer() const { return m_previewer.get(); }
    CPDE_CMDlg_NumberSpinEdit* PageBox() const { return m_pageBox; }
    QScrollBar* ScrollBar() const { return m_scroll; }
    QCheckBox* ShowCheck() const { return m_check; }
    QFrame* Frame() const { return m_frame; }
    int PreviewPage() const { return m_previewPage; }
    // Pages rendered after a page change.
    int RenderCount() const { return m_renders; }
    void Paint(QWidget* frame);

private:
    void Apply(bool shown);
    // Moves the scroll bar and the page box to the page; the box reports it (and the timer runs).
    void ShowPage(int page);

    QDialog* m_dialog;
    IPDE_App* m_app;
    Ids m_ids;
    QWidget* m_widget;
    QFrame* m_frame;
    QScrollBar* m_scroll;
    QLabel* m_marker;
    QLabel* m_of;
    QLabel* m_count;
    QLabel* m_pages;
    QCheckBox* m_check;
    CPDE_CMDlg_NumberSpinEdit* m_pageBox = nullptr;
    std::unique_ptr<CPDE_POPreviewer> m_previewer;
    QTimer m_timer;
    int m_pageCount = 0;
    int m_previewPage = 1;
    int m_renders = 0;
    bool m_scrollFollowsBox = false;
};

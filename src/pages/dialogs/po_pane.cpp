/*
 * Helpers for the page dialogs create controls with fixed ids, swap placeholder labels for number
 * boxes and turn a position choice into an insertion index; the rest is a preview pane with a page
 * box and a scroll bar. In the pane, scroll actions set the page box, whose valueChanged signal
 * updates m_previewPage and restarts a timer. OnTimer then renders the page and asks the frame to
 * repaint, and an event filter on the frame calls Paint. Init has to run once after construction;
 * until then the page box and the previewer are null.
 */
#include "pages/dialogs/po_pane.h"

#include "editing/cmdlg_spin_edit.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pages/po_preview.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

namespace {

// Holds the "Show Preview" state, under the value name given in the pane's ids.
constexpr char kSettingsSection[] = "PageOrganizer";
constexpr int kFrameWidth = 170;
constexpr int kFrameHeight = 220;

// The layout that holds `widget`, and the widget's place in it.
QLayout* layoutHolding(QLayout* layout, QWidget* widget, int* index)
{
    // Searches depth first. The index belongs to the nested layout that is returned, not to the
    // outermost one, and is left unwritten when nothing is found.
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) {
            *index = i;
            return layout;
        }
        // item->layout() is null for widgets and spacers, and the check at the top ends the
        // recursion there. Layouts set on child widgets are therefore not searched.
        if (QLayout* found = layoutHolding(item->layout(), widget, index))
            return found;
    }
    return nullptr;
}

// Paints the pane's previewer into its frame.
class FramePainter : public QObject {
public:
    // The pane is the parent, so the filter is deleted along with it.
    explicit FramePainter(CPDE_POPreviewPane* pane)
        : QObject(pane)
        , m_pane(pane)
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the event before the frame's own paintEvent. Returning false lets that
        // one follow and draw the border; returning true would suppress it.
        if (event->type() == QEvent::Paint)
            m_pane->Paint(static_cast<QWidget*>(watched));
        return false;
    }

private:
    CPDE_POPreviewPane* m_pane;
};

}  // namespace

QLabel* POLabel(QWidget* parent, const QString& text, int id)
{
    auto* label = new QLabel(text, parent);
    qx::host::SetDlgCtrlID(label, id);
    return label;
}

QRadioButton* PORadio(QWidget* parent, const QString& text, int id)
{
    auto* radio = new QRadioButton(text, parent);
    qx::host::SetDlgCtrlID(radio, id);
    return radio;
}

void POButtons(QDialog* dialog, const QString& ok, const QString& cancel, QPushButton** okOut,
    QPushButton** cancelOut)
{
    auto* okButton = new QPushButton(ok, dialog);
    qx::host::SetDlgCtrlID(okButton, 1);
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton(cancel, dialog);
    qx::host::SetDlgCtrlID(cancelButton, 2);
    // accept is virtual, so a dialog's own override runs although the connection names QDialog.
    QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    *okOut = okButton;
    *cancelOut = cancelButton;
}

CPDE_CMDlg_NumberSpinEdit* PONumberBoxAt(
    IPDE_App* app, QLabel* marker, QWidget* after, int minimum, int maximum, int value, int widen)
{
    // The marker must already sit in a layout of its parent widget. It stays there hidden, taking
    // no room, and keeps the control id it was given.
    marker->hide();
    auto* box = new CPDE_CMDlg_NumberSpinEdit(app, marker->parentWidget());
    box->Create(0, 0, after, minimum, maximum, value, 0);
    box->AdjustWidth(widen);
    // Pins the size Create and AdjustWidth arrived at, so the layout cannot stretch the box.
    box->setFixedSize(box->size());
    int index = -1;
    QLayout* holder = layoutHolding(marker->parentWidget()->layout(), marker, &index);
    if (auto* boxLayout = qobject_cast<QBoxLayout*>(holder)) {
        // In a row of marker, "of" and count the marker has index 0, so the box goes in at 1,
        // ahead of "of".
        boxLayout->insertWidget(index + 1, box);
    } else if (auto* grid = qobject_cast<QGridLayout*>(holder)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        // In a grid the box shares the marker's cell and span. In any other kind of layout it
        // stays a child of the parent without being placed.
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        grid->addWidget(box, row, column, rows, columns);
    }
    return box;
}

PDE_PageList POWordList(const PO_PageList& pages)
{
    // Order and duplicates are kept.
    PDE_PageList out;
    out.reserve(pages.size());
    for (int p : pages)
        out.push_back(p);
    return out;
}

int PODestinationIndex(int choice, int beforeValue, int afterValue, int pageCount)
{
    // Page numbers count from 1, the result from 0. Before page 4 gives 3; after page 4 gives 4,
    // because the index after zero-based page 3 is 3 + 1. Any choice other than 0 to 2 means the
    // end.
    switch (choice) {
    case 0:
        return beforeValue - 1;
    case 1:
        return afterValue;
    case 2:
        return 0;
    default:
        return pageCount;
    }
}

void POChooseBox(
    CPDE_CMDlg_NumberSpinEdit* before, CPDE_CMDlg_NumberSpinEdit* after, int choice, bool keepOther)
{
    if (!before || !after)
        return;
    if (choice != 0 && choice != 1) {
        before->Enable(0);
        after->Enable(0);
        return;
    }
    CPDE_CMDlg_NumberSpinEdit* chosen = choice == 0 ? before : after;
    CPDE_CMDlg_NumberSpinEdit* other = choice == 0 ? after : before;
    chosen->Enable(1);
    // With keepOther the other box is left in whatever state it has, not enabled.
    if (!keepOther)
        other->Enable(0);
    chosen->GetEdit()->setFocus();
}

// Counts from 1, and answers 1 when the document, its view or the page is absent.
int POCurrentPageNumber(IPDE_PEDocument* doc)
{
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    IPDE_PageView* pageView = view ? view->GetCurrentPageView() : nullptr;
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    return page ? page->GetPageIndex() + 1 : 1;
}

CPDE_POPreviewPane::CPDE_POPreviewPane(QDialog* dialog, IPDE_App* app, const Ids& ids)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_app(app)
    , m_ids(ids)
{
    // The widget is only built here; the constructor does not add it to the dialog's layout.
    m_widget = new QWidget(dialog);
    m_frame = new QFrame(m_widget);
    m_frame->setFrameShape(QFrame::Box);
    m_frame->setFixedSize(kFrameWidth, kFrameHeight);
    qx::host::SetDlgCtrlID(m_frame, ids.frame);
    m_frame->installEventFilter(new FramePainter(this));
    m_scroll = new QScrollBar(Qt::Vertical, m_widget);
    qx::host::SetDlgCtrlID(m_scroll, ids.scrollBar);
    m_scroll->setFixedHeight(kFrameHeight);
    m_marker = POLabel(m_widget, QStringLiteral("0"), ids.marker);
    m_of = POLabel(m_widget, QStringLiteral("of"), ids.of);
    m_count = POLabel(m_widget, QStringLiteral("0"), ids.count);
    m_pages = POLabel(m_widget, QString::fromLatin1(ids.pagesText), ids.pages);
    m_check = new QCheckBox(QStringLiteral("Show Preview"), m_widget);
    qx::host::SetDlgCtrlID(m_check, ids.check);

    auto* column = new QVBoxLayout(m_widget);
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new QHBoxLayout;
    view->addWidget(m_frame);
    view->addWidget(m_scroll);
    column->addLayout(view);
    auto* row = new QHBoxLayout;
    row->addWidget(m_marker);
    row->addWidget(m_of);
    row->addWidget(m_count);
    row->addWidget(m_pages);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(m_check);
    column->addStretch(1);

    m_timer.setSingleShot(true);
    // Each page change restarts this single-shot timer, so a quick run of changes renders just the
    // last page.
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &CPDE_POPreviewPane::OnTimer);
    // actionTriggered comes from user actions and not from setValue, so moving the bar from code
    // does not lead back into OnScroll.
    connect(m_scroll, &QScrollBar::actionTriggered, this, &CPDE_POPreviewPane::OnScroll);
    connect(m_scroll, &QScrollBar::sliderReleased, this, &CPDE_POPreviewPane::OnThumbPosition);
    connect(m_check, &QCheckBox::clicked, this, &CPDE_POPreviewPane::OnShowPreview);
}

CPDE_POPreviewPane::~CPDE_POPreviewPane() = default;

void CPDE_POPreviewPane::Init(int previewPage, int widen)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    m_pageCount = doc ? doc->GetPageCount() : 0;
    // An empty or absent document still gets page 1, which keeps the ranges of the box and the
    // scroll bar valid.
    m_previewPage = std::clamp(previewPage, 1, std::max(1, m_pageCount));
    const QRect r = m_frame->contentsRect();
    // Sized to the inside of the frame's border; Paint shifts its origin to match.
    m_previewer = std::make_unique<CPDE_POPreviewer>(m_app, 0, 0, r.width(), r.height());
    m_previewer->SetPreviewPage(m_previewPage);
    m_pageBox =
        PONumberBoxAt(m_app, m_marker, m_check, 1, std::max(1, m_pageCount), m_previewPage, widen);
    connect(m_pageBox, &CPDE_CMDlg_NumberSpinEdit::valueChanged, this,
        &CPDE_POPreviewPane::OnPageBoxChanged);
    m_count->setText(QString::number(m_pageCount));
    m_scroll->setRange(1, std::max(1, m_pageCount));
    m_scroll->setPageStep(1);
    m_scroll->setSingleStep(1);
    m_scroll->setValue(m_previewPage);
    IReader_RegistryManager* settings = m_app ? m_app->GetRegistryManager() : nullptr;
    const int shown = settings ? settings->GetProfileInt(QString::fromLatin1(kSettingsSection),
                                     QString::fromLatin1(m_ids.valueName), 0)
                               : 0;
    m_check->setChecked(shown != 0);
    // setChecked does not emit clicked, so the state is applied by hand. This also writes the
    // value back, turning any nonzero setting into 1.
    OnShowPreview();
}

void CPDE_POPreviewPane::OnPageBoxChanged()
{
    m_previewPage = m_pageBox->GetIntValue();
    // When this flag is off, the scroll bar catches up in OnTimer.
    if (m_scrollFollowsBox)
        m_scroll->setValue(m_previewPage);
    m_timer.stop();
    m_timer.start();
}

void CPDE_POPreviewPane::OnScroll(int action)
{
    if (!m_pageBox)
        return;
    // Steps start from m_previewPage, not from the bar's position. Single and page steps both move
    // one page, and a step past either end stays on the last or first page.
    int page = m_previewPage;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd:
        page = std::min(page + 1, m_pageCount);
        break;
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub:
        page = std::max(page - 1, 1);
        break;
    case QAbstractSlider::SliderMove:
        // Thumb tracking: the box follows at once, the preview when the thumb is let go.
        m_pageBox->SetValue(m_scroll->sliderPosition(), 0);
        return;
    default:
        return;
    }
    ShowPage(page);
}

void CPDE_POPreviewPane::OnThumbPosition()
{
    if (m_pageBox)
        ShowPage(m_scroll->sliderPosition());
}

void CPDE_POPreviewPane::ShowPage(int page)
{
    // After a drag from page 3 to 8 the box already reads 8 while m_previewPage is still 3; the
    // second test lets that case through. When both agree with the page there is nothing to do.
    if (m_pageBox->GetIntValue() != page || page != m_previewPage) {
        m_scroll->setValue(page);
        m_pageBox->SetValue(page, 1);
    }
}

void CPDE_POPreviewPane::OnTimer()
{
    // Lets a direct call stand in for the pending one, which then does not fire.
    m_timer.stop();
    if (m_scroll->value() != m_previewPage)
        m_scroll->setValue(m_previewPage);
    if (m_previewer)
        m_previewer->RenderPreviewPage(m_previewPage);
    ++m_renders;
    // Only schedules the repaint; the picture is drawn when the frame's paint event reaches Paint.
    m_frame->update();
}

void CPDE_POPreviewPane::Paint(QWidget* frame)
{
    if (!m_previewer)
        return;
    QPainter painter(frame);
    painter.translate(frame->contentsRect().topLeft());
    QImage background(2, 2, QImage::Format_ARGB32);
    // Taken from the palette at each paint, so a changed window colour is picked up.
    background.fill(m_dialog->palette().color(QPalette::Window));
    m_previewer->Paint(painter, background, 0);
}

void CPDE_POPreviewPane::OnShowPreview()
{
    const bool shown = m_check->isChecked();
    if (IReader_RegistryManager* settings = m_app ? m_app->GetRegistryManager() : nullptr)
        settings->WriteProfileInt(QString::fromLatin1(kSettingsSection),
            QString::fromLatin1(m_ids.valueName), shown ? 1 : 0);
    Apply(shown);
}

void CPDE_POPreviewPane::Apply(bool shown)
{
    m_frame->setVisible(shown);
    // A single page leaves nothing to scroll, so the bar stays hidden even with the preview on.
    m_scroll->setVisible(shown && m_pageCount > 1);
    m_of->setVisible(shown);
    m_count->setVisible(shown);
    m_pages->setVisible(shown);
    if (m_pageBox)
        m_pageBox->setVisible(shown);
    // Cleared: the dialog narrows to the controls that stay.
    m_widget->adjustSize();
    // Recomputes the layout for the changed visibility first, so that adjustSize below works from
    // the new size hint.
    if (QLayout* layout = m_dialog->layout())
        layout->activate();
    m_dialog->adjustSize();
}

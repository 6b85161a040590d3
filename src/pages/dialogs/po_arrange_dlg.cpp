/*
 * Builds and runs three dialogs that swap, duplicate or move pages of the active document. The
 * constructors lay out labels that mark where the number boxes go; OnInitDialog then creates those
 * boxes with ranges taken from the page count. Controls show one-based page numbers, while the
 * page lists, destinations and document calls are zero-based. Each accept checks the input while
 * the dialog is still open, closes it with IDOK and then calls the method that changes the
 * document. Duplicate and move share a base that holds the page range, the destination choice and
 * the preview.
 */
#include "pages/dialogs/po_arrange_dlg.h"

#include "editing/cmdlg_spin_edit.h"
#include "editing/page_input_edit.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "pages/po_delete_dlg.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "platform/prompts.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace qx::platform;

namespace {

constexpr int kTextSamePages = 6567;
constexpr int kTextNoEffect = 6451;
constexpr int kImageHint = 309;
constexpr int kImageSize = 24;
constexpr char kHintText[] = "If your document has page numbers with a dash or comma, please "
                             "enclose each page number in quotes. For example: \"1-1\" - \"2-4\".";

// Without an application nothing is translated and the English texts set by the constructors stay.
void localize(CPDE_PODlg* dialog)
{
    if (IPDE_App* app = dialog->GetApp())
        app->LocalizeDialog(
            nullptr, QByteArray(kPODialogSection), dialog, int(dialog->GetTemplateId()));
}

// The stretch in front pushes both buttons to the right edge. The row has no parent yet; the
// layout it is added to takes ownership.
QHBoxLayout* buttonRow(QDialog* dialog, const QString& ok, const QString& cancel)
{
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    POButtons(dialog, ok, cancel, &okButton, &cancelButton);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    return row;
}

// Gives 0 without a document, so callers that need a range starting at 1 raise the result to at
// least 1.
int activePageCount(IPDE_PEDocument* doc)
{
    return doc ? doc->GetPageCount() : 0;
}

}  // namespace

CPDE_POSwapDlg::CPDE_POSwapDlg(IPDE_App* app, int first, int second)
    : CPDE_PODlg(app, kTemplateId)
    , m_first(first)
    , m_second(second)
{
    setWindowTitle(QStringLiteral("Swap Two Pages"));
    m_pane = new CPDE_POPreviewPane(
        this, app, {1368, 1369, 1370, 1371, 1372, 1373, 1374, "Pages", "SwapFileShowPreview"});
    m_swapLabel = POLabel(this, QStringLiteral("&Swap:"), 1362);
    m_forLabel = POLabel(this, QStringLiteral("&For:"), 1363);
    m_swapMarker = POLabel(this, QStringLiteral("0"), 1365);
    m_forMarker = POLabel(this, QStringLiteral("0"), 1366);
    m_count = POLabel(this, QStringLiteral("0"), 1376);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_swapLabel);
    row->addWidget(m_swapMarker);
    row->addWidget(m_forLabel);
    row->addWidget(m_forMarker);
    row->addWidget(POLabel(this, QStringLiteral("of"), 1375));
    row->addWidget(m_count);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(m_pane->Widget());
    layout->addLayout(buttonRow(this, QStringLiteral("&OK"), QStringLiteral("&Cancel")));
    // The fixed size constraint ties the dialog to its size hint, so it grows or shrinks with the
    // boxes added in OnInitDialog and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

BOOL CPDE_POSwapDlg::OnInitDialog()
{
    CPDE_PODlg::OnInitDialog();
    localize(this);
    IPDE_App* app = GetApp();
    // At least 1 keeps the range 1 to n valid when there is no document; the count label below
    // still shows the real 0.
    const int n = std::max(1, activePageCount(m_document));
    // The constructor got zero-based indexes, so index 0 is shown as page 1.
    m_swap = PONumberBoxAt(app, m_swapMarker, m_swapLabel, 1, n, m_first + 1, 5);
    m_for = PONumberBoxAt(app, m_forMarker, m_forLabel, 1, n, m_second + 1, 5);
    m_count->setText(QString::number(activePageCount(m_document)));
    m_pane->Init(POCurrentPageNumber(m_document), 5);
    return 1;
}

void CPDE_POSwapDlg::accept()
{
    if (!POGuardActiveDocument(this))
        return;
    IPDE_App* app = GetApp();
    const int a = m_swap->GetIntValue();
    const int b = m_for->GetIntValue();
    // Tested before done(), so the message leaves the dialog open for another choice.
    if (a == b) {
        POMessage(app, POString(app, kTextSamePages, kPODialogSection), MB_OK);
        return;
    }
    done(IDOK);
    // Back to zero-based: boxes showing 3 and 7 exchange the pages at 2 and 6.
    SwapPages(a - 1, b - 1);
}

void CPDE_POSwapDlg::SwapPages(int first, int second)
{
    if (m_document)
        m_document->ExchangePages(first, second);
}

// The base is constructed first, so m_document can already be used to work out the initial page
// list.
CPDE_POPlaceDlg::CPDE_POPlaceDlg(IPDE_App* app, std::uint32_t templateId, const QString& caption,
    const Ids& ids, const CPDE_POPreviewPane::Ids& paneIds, int destination,
    const PO_PageList* pages)
    : CPDE_PODlg(app, templateId)
    , m_destination(destination)
    , m_pages(POInitialPages(m_document, pages))
{
    setWindowTitle(caption);
    m_pane = new CPDE_POPreviewPane(this, app, paneIds);

    auto* range = new QGroupBox(QStringLiteral("Page Range"), this);
    qx::host::SetDlgCtrlID(range, ids.rangeGroup);
    m_rangeGroup = range;
    auto* rangeGrid = new QGridLayout(range);
    m_edit = new CGW_PageInputEdit(range);
    qx::host::SetDlgCtrlID(m_edit, 1408);
    m_counts[0] = POLabel(range, QStringLiteral("0"), ids.count);
    rangeGrid->addWidget(POLabel(range, QStringLiteral("Page:"), ids.pageLabel), 0, 0);
    rangeGrid->addWidget(m_edit, 0, 1);
    rangeGrid->addWidget(POLabel(range, QStringLiteral("of"), ids.of), 0, 2);
    rangeGrid->addWidget(m_counts[0], 0, 3);
    rangeGrid->addWidget(POLabel(range, QString::fromLatin1(ids.sample), 1385), 1, 0, 1, 4);
    m_image = POLabel(range, QString(), 1409);
    m_image->setFixedSize(kImageSize, kImageSize);
    auto* hint = POLabel(range, QString::fromLatin1(kHintText), ids.hint);
    hint->setWordWrap(true);
    rangeGrid->addWidget(m_image, 2, 0, Qt::AlignTop);
    rangeGrid->addWidget(hint, 2, 1, 1, 3);

    auto* destinationBox = new QGroupBox(QStringLiteral("Destination"), this);
    qx::host::SetDlgCtrlID(destinationBox, ids.destinationGroup);
    m_destinationGroup = destinationBox;
    auto* grid = new QGridLayout(destinationBox);
    m_group = new QButtonGroup(this);
    // The button ids 0 to 3 are the choice values that OnPositionChosen stores and
    // DestinationIndex evaluates, so the order of radioTexts must stay before, after, beginning,
    // end.
    for (int i = 0; i < 4; ++i) {
        QRadioButton* radio =
            PORadio(destinationBox, QString::fromLatin1(ids.radioTexts[i]), ids.firstRadio + i);
        m_group->addButton(radio, i);
        grid->addWidget(radio, i, 0);
    }
    // Matches the initial m_choice of 0; checking a button from code does not emit idClicked.
    m_group->button(0)->setChecked(true);
    m_beforeMarker = POLabel(destinationBox, QStringLiteral("0"), ids.beforeMarker);
    m_afterMarker = POLabel(destinationBox, QStringLiteral("0"), ids.afterMarker);
    m_counts[1] = POLabel(destinationBox, QStringLiteral("0"), ids.beforeCount);
    m_counts[2] = POLabel(destinationBox, QStringLiteral("0"), ids.afterCount);
    grid->addWidget(m_beforeMarker, 0, 1);
    grid->addWidget(POLabel(destinationBox, QStringLiteral("of"), ids.beforeOf), 0, 2);
    grid->addWidget(m_counts[1], 0, 3);
    grid->addWidget(m_afterMarker, 1, 1);
    grid->addWidget(POLabel(destinationBox, QStringLiteral("of"), ids.afterOf), 1, 2);
    grid->addWidget(m_counts[2], 1, 3);

    auto* layout = new QGridLayout(this);
    layout->addWidget(range, 0, 0);
    layout->addWidget(destinationBox, 1, 0);
    // The preview spans three rows although this class fills two: row 2 of column 0 stays free for
    // the copies row of the duplicate dialog, and the buttons take row 3.
    layout->addWidget(m_pane->Widget(), 0, 1, 3, 1);
    layout->addLayout(
        buttonRow(this, QStringLiteral("&OK"), QStringLiteral("&Cancel")), 3, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // OnPositionChosen is virtual, so a click reaches the override of the derived dialog.
    connect(m_group, &QButtonGroup::idClicked, this, &CPDE_POPlaceDlg::OnPositionChosen);
}

BOOL CPDE_POPlaceDlg::OnInitDialog()
{
    CPDE_PODlg::OnInitDialog();
    localize(this);
    IPDE_App* app = GetApp();
    const int n = activePageCount(m_document);
    if (m_document)
        m_edit->SetDocument(app, m_document->GetPDFDocument(), m_document->QueryReservedC());
    m_edit->SetPageList(m_pages);
    if (qx::pdfcore::Bitmap* bits = app ? app->LoadCachedImage(nullptr, kImageHint) : nullptr) {
        QImage shown(kImageSize, kImageSize, QImage::Format_ARGB32_Premultiplied);
        // The window colour lies under the image, so its transparent parts blend into the dialog.
        // The painter has to end before the image is turned into a pixmap.
        shown.fill(m_image->palette().color(QPalette::Window));
        QPainter p(&shown);
        p.drawImage(0, 0, qx::pdfcore::toQImage(*bits));
        p.end();
        m_image->setPixmap(QPixmap::fromImage(shown));
    }
    const int current = POCurrentPageNumber(m_document);
    m_before =
        PONumberBoxAt(app, m_beforeMarker, m_group->button(0), 1, std::max(1, n), current, 5);
    m_after = PONumberBoxAt(app, m_afterMarker, m_group->button(1), 1, std::max(1, n), current, 5);
    // The same total stands beside the range edit, the before box and the after box.
    for (QLabel* count : m_counts)
        count->setText(QString::number(n));
    // m_paneWiden is read here rather than in the constructor, so a derived constructor can still
    // change it.
    m_pane->Init(current, m_paneWiden);
    return 1;
}

void CPDE_POPlaceDlg::OnPositionChosen(int choice)
{
    // Overrides must call this, because DestinationIndex works from the stored choice.
    m_choice = choice;
}

int CPDE_POPlaceDlg::DestinationIndex() const
{
    return PODestinationIndex(m_choice, m_before ? m_before->GetIntValue() : 1,
        m_after ? m_after->GetIntValue() : 0, activePageCount(m_document));
}

// The braces fill both Ids structs in declaration order, so reordering or adding a field there
// means changing this list and the one in the move dialog.
CPDE_PODuplicateDlg::CPDE_PODuplicateDlg(IPDE_App* app, int destination, const PO_PageList* pages)
    : CPDE_POPlaceDlg(app, kTemplateId, QStringLiteral("Duplicate Pages"),
          {1388, 1392, 1407, 1416, 1417, 1410, 1393, 1404, 1394, 1395, 1414, 1412, 1413,
              {"&Before", "&After", "Be&ginning of document", "&End of document"},
              "Sample:1,5-9,12"},
          {1399, 1400, 1401, 1406, 1402, 1403, 1415, "Pages", "DupFileShowPreview"}, destination,
          pages)
{
    // Takes effect because the preview is not initialised until OnInitDialog.
    m_paneWiden = 0;
    m_copiesLabel = POLabel(this, QStringLiteral("Co&unt of copies:"), 1396);
    m_copiesMarker = POLabel(this, QStringLiteral("0"), 1405);
    auto* row = new QHBoxLayout;
    row->addWidget(m_copiesLabel);
    row->addWidget(m_copiesMarker);
    row->addStretch(1);
    // The base constructor installed a QGridLayout, which makes the cast valid.
    static_cast<QGridLayout*>(layout())->addLayout(row, 2, 0);
}

BOOL CPDE_PODuplicateDlg::OnInitDialog()
{
    CPDE_POPlaceDlg::OnInitDialog();
    m_copies = PONumberBoxAt(GetApp(), m_copiesMarker, m_copiesLabel, 1, kMaxCopies, 1, 5);
    // "Before" is the initial choice, so the after box starts disabled until OnPositionChosen
    // switches the boxes.
    m_after->Enable(0);
    return 1;
}

void CPDE_PODuplicateDlg::OnPositionChosen(int choice)
{
    CPDE_POPlaceDlg::OnPositionChosen(choice);
    POChooseBox(m_before, m_after, choice, false);
}

void CPDE_PODuplicateDlg::accept()
{
    if (!POGuardActiveDocument(this) || !POCheckRange(m_edit, m_pages))
        return;
    const int destination = DestinationIndex();
    done(IDOK);
    DuplicatePages(destination, m_pages);
}

// Extracts the pages once into a temporary document and inserts that document as often as needed.
// It does nothing without a document or with an empty list.
void CPDE_PODuplicateDlg::DuplicatePages(int destination, const PO_PageList& pages)
{
    if (!m_document || pages.empty())
        return;
    PO_PageList sorted = pages;
    // Sorts a copy, so the caller's order is untouched: 5, 1, 3 is extracted as 1, 3, 5.
    std::sort(sorted.begin(), sorted.end());
    try {
        qx::pdfcore::Document temp = qx::pdfcore::Document::createBlank();
        // Extracting before the first insertion matters: inserted copies shift the page indexes of
        // the document, but not the content of the temporary one.
        m_document->ExtractPages(POWordList(sorted), &temp);
        const int k = temp.pageCount();
        PDE_PageList all;
        for (int i = 0; i < k; ++i)
            all.push_back(i);
        const int copies = m_copies ? m_copies->GetIntValue() : 1;
        // Each round inserts at the same index. The blocks are identical, so it makes no
        // difference that later ones land in front of earlier ones; pages 1 and 2 with three
        // copies add six pages.
        for (int i = 0; i < copies; ++i)
            m_document->InsertPagesFromDocument(destination, &temp, all, 0, 0, QString());
    } catch (const qx::pdfcore::PdfError&) {
        // The copies made so far stay.
    }
    // Also reached after an error, since some copies may already be in the document.
    m_document->SetModified();
}

CPDE_POMovePageDlg::CPDE_POMovePageDlg(IPDE_App* app, int destination, const PO_PageList* pages)
    : CPDE_POPlaceDlg(app, kTemplateId, QStringLiteral("Move Pages"),
          {1431, 1436, 1448, 1457, 1458, 1450, 1437, 1447, 1438, 1439, 1454, 1452, 1453,
              {"&Before page", "&After page", "Be&ginning of document", "&End of document"},
              "Sample:1,5-9,12"},
          {1441, 1442, 1443, 1444, 1446, 1403, 1451, "pages", "MoveFileShowPreview"}, destination,
          pages)
{
    m_pane->SetScrollFollowsBox(true);
}

void CPDE_POMovePageDlg::OnPositionChosen(int choice)
{
    CPDE_POPlaceDlg::OnPositionChosen(choice);
    POChooseBox(m_before, m_after, choice, true);
}

void CPDE_POMovePageDlg::accept()
{
    if (!POGuardActiveDocument(this))
        return;
    // Reads the edit afresh, so the checks below see what is typed now and not the initial list.
    m_pages.clear();
    m_edit->GetPageList(m_pages);
    const int destination = DestinationIndex();
    // An empty list ends here whatever the validation returns, which also protects front() and
    // back() below.
    if (m_pages.empty()) {
        m_edit->ValidatePageList(0);
        return;
    }
    // For an ascending list without repeats this detects a gap: 2, 3, 4 gives 4 - 2 + 1 = 3, the
    // list size, while 2, 4 gives 3 against 2.
    const bool consecutive = m_pages.back() - m_pages.front() + 1 == int(m_pages.size());
    // A block moved to a place inside itself or to either of its edges would not change the order:
    // for 2, 3, 4 these are the destinations 2 to 5. The dialog stays open after the message. A
    // list with gaps does change, because its pages are gathered together.
    if (consecutive && m_pages.front() <= destination && destination <= m_pages.back() + 1) {
        IPDE_App* app = GetApp();
        POMessage(app, POString(app, kTextNoEffect, kPODialogSection), MB_OK);
        return;
    }
    if (m_edit->ValidatePageList(2))
        return;
    done(IDOK);
    MovePages(destination, m_pages);
}

void CPDE_POMovePageDlg::MovePages(int destination, const PO_PageList& pages)
{
    if (m_document && !pages.empty())
        m_document->MovePages(destination, POWordList(pages));
}

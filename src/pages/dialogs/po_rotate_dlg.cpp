/*
 * Turns a range of pages by a quarter or half turn, after narrowing it by page-number parity and
 * displayed orientation. accept reads the range, passes it through FilterPages, closes the dialog
 * and calls RotatePages, which remembers the old rotations so that a cancel can put them back.
 * OnRangeChanged enables or disables the parity list as the range is edited, and FilterPages
 * relies on that enabled state. The free functions hold the rotation and parity arithmetic.
 */
#include "pages/dialogs/po_rotate_dlg.h"

#include "editing/page_input_edit.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "pages/dialogs/po_pane.h"
#include "pages/po_delete_dlg.h"
#include "pages/po_preview.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"
#include "ui/progress.h"
#include "ui/ui_manager.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace qx::platform;

namespace {

// The position in these arrays is the value the code tests: direction 0, 1 or 2 in
// POTurnedQuarterTurns, parity and orientation 1 or 2 in the filters. Reordering the ids would
// change what a choice does.
constexpr int kDirectionTexts[] = {19898, 19899, 19900};
constexpr int kParityTexts[] = {6543, 6550, 6551};
constexpr int kOrientationTexts[] = {6552, 6432, 6433};
// Longer lists show a progress with a cancel while they turn.
constexpr size_t kQuietPages = 100;

QComboBox* listWithId(QWidget* parent, int id)
{
    auto* list = new QComboBox(parent);
    // The lists are filled after the first layout; their width follows their items.
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    qx::host::SetDlgCtrlID(list, id);
    return list;
}

// The array reference accepts exactly three ids, so a table of another length does not compile.
void fillList(IPDE_App* app, QComboBox* list, const int (&ids)[3])
{
    list->clear();
    for (int id : ids)
        list->addItem(POString(app, id, kPODialogSection));
    list->setCurrentIndex(0);
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
    // The width can only grow here; a larger minimum set earlier is kept.
    list->setMinimumWidth(std::max(list->minimumWidth(), widest));
}

}  // namespace

// 90 degrees gives 1 and 270 gives 3. A page whose rotation cannot be read counts as unturned
// instead of stopping the caller's loop.
int POPageQuarterTurns(const qx::pdfcore::Document& doc, int pageIndex)
{
    try {
        return qx::pdfcore::pageRotation(doc, pageIndex) / 90;
    } catch (const qx::pdfcore::PdfError&) {
        return 0;
    }
}

int POTurnedQuarterTurns(int quarterTurns, int direction)
{
    const int delta = direction == 0 ? 1 : direction == 1 ? -1 : 2;
    // The remainder of a negative number is negative in C++, hence the added 4: turning 0
    // counterclockwise gives -1, then 3. A half turn from 3 gives 5, then 1.
    return ((quarterTurns + delta) % 4 + 4) % 4;
}

// An empty list or a single page gives false, which greys out the parity list in OnRangeChanged.
bool POMixesParity(const PO_PageList& pages)
{
    bool odd = false, even = false;
    for (int page : pages) {
        // Zero-based index 0 is page number 1.
        (page % 2 == 0 ? odd : even) = true;
    }
    return odd && even;
}

PO_PageList POFilterParity(const PO_PageList& pages, int filter)
{
    if (filter != 1 && filter != 2)
        return pages;
    PO_PageList out;
    for (int page : pages) {
        const bool evenNumber = (page + 1) % 2 == 0;
        // Filter 1 keeps indexes 1 and 3 of {0, 1, 2, 3}, page numbers 2 and 4; filter 2 keeps 0
        // and 2.
        if (evenNumber == (filter == 1))
            out.push_back(page);
    }
    return out;
}

CPDE_PORotateDlg::CPDE_PORotateDlg(IPDE_App* app, const PO_PageList* pages)
    : CPDE_PODlg(app, kTemplateId)
    , m_pages(POInitialPages(m_document, pages))
{
    setWindowTitle(QStringLiteral("Rotate Pages"));
    m_directions = listWithId(this, 1475);
    m_edit = new CGW_PageInputEdit(this);
    qx::host::SetDlgCtrlID(m_edit, 1472);
    m_count = POLabel(this, QStringLiteral("xxxxx"), 1465);
    m_parity = listWithId(this, 1467);
    m_orientation = listWithId(this, 1468);
    POButtons(this, QStringLiteral("&OK"), QStringLiteral("&Cancel"), &m_ok, &m_cancel);

    auto* layout = new QVBoxLayout(this);
    auto* direction = new QHBoxLayout;
    direction->addWidget(POLabel(this, QStringLiteral("Direction:"), 1474));
    direction->addWidget(m_directions, 1);
    layout->addLayout(direction);
    auto* group = new QGroupBox(QStringLiteral("Page Range"), this);
    qx::host::SetDlgCtrlID(group, 1463);
    auto* grid = new QGridLayout(group);
    grid->addWidget(POLabel(group, QStringLiteral("Page:"), 1471), 0, 0);
    grid->addWidget(m_edit, 0, 1);
    grid->addWidget(POLabel(group, QStringLiteral("of"), 1464), 0, 2);
    grid->addWidget(m_count, 0, 3);
    grid->addWidget(POLabel(group, QStringLiteral("Sample:1,4-11,14,..."), 1385), 1, 1, 1, 3);
    grid->addWidget(POLabel(group, QStringLiteral("&Rotate:"), 1466), 2, 0);
    grid->addWidget(m_parity, 2, 1, 1, 3);
    grid->addWidget(m_orientation, 3, 1, 1, 3);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
}

BOOL CPDE_PORotateDlg::OnInitDialog()
{
    CPDE_PODlg::OnInitDialog();
    IPDE_App* app = GetApp();
    if (app)
        app->LocalizeDialog(nullptr, QByteArray(kPODialogSection), this, int(kTemplateId));
    if (m_document) {
        m_edit->SetDocument(app, m_document->GetPDFDocument(), 0);
        m_count->setText(QString::number(m_document->GetPageCount()));
    }
    m_edit->SetPageList(m_pages);
    fillList(app, m_directions, kDirectionTexts);
    fillList(app, m_parity, kParityTexts);
    fillList(app, m_orientation, kOrientationTexts);
    m_edit->m_changeCallback = &CPDE_PORotateDlg::OnRangeChanged;
    m_edit->m_changeData = this;
    // The field was filled before the callback was set, so the parity list gets its first state
    // from this direct call.
    OnRangeChanged(this);
    adjustSize();
    return 1;
}

// Static because the field holds a plain function pointer; the dialog comes back through `data`.
void CPDE_PORotateDlg::OnRangeChanged(void* data)
{
    auto* dlg = static_cast<CPDE_PORotateDlg*>(data);
    PO_PageList pages;
    dlg->m_edit->GetPageList(pages);
    dlg->m_parity->setEnabled(POMixesParity(pages));
}

PO_PageList CPDE_PORotateDlg::FilterPages(const PO_PageList& pages) const
{
    // A disabled parity list may still hold an old choice. With "even" left selected and the range
    // cut down to pages 1 and 3, applying it would remove both, so a disabled list counts as
    // filter 0.
    PO_PageList out = POFilterParity(pages, m_parity->isEnabled() ? m_parity->currentIndex() : 0);
    const int orientation = m_orientation->currentIndex();
    const qx::pdfcore::Document* core = m_document ? m_document->GetPDFDocument() : nullptr;
    if (!core || (orientation != 1 && orientation != 2))
        return out;
    // Runs backwards so that an erase moves only elements already checked.
    for (int i = int(out.size()) - 1; i >= 0; --i) {
        const int page = out[size_t(i)];
        qx::pdfcore::Rect box;
        // A page whose box cannot be read stays in the list.
        try {
            GetEffectivePageBox(box, qx::pdfcore::pageDictionary(*core, page), 0, *core, nullptr);
        } catch (const qx::pdfcore::PdfError&) {
            continue;
        }
        float w = box.width();
        float h = box.height();
        // Orientation is judged as displayed: a 612 by 792 page with one quarter turn counts as
        // 792 by 612, so choice 1 keeps it and choice 2 drops it. Square pages pass both.
        if (POPageQuarterTurns(*core, page) % 2 == 1)
            std::swap(w, h);
        if ((orientation == 1 && h > w) || (orientation == 2 && w > h))
            out.erase(out.begin() + i);
    }
    return out;
}

void CPDE_PORotateDlg::accept()
{
    if (!POGuardActiveDocument(this))
        return;
    m_direction = m_directions->currentIndex();
    PO_PageList pages;
    if (!POCheckRange(m_edit, pages))
        return;
    pages = FilterPages(pages);
    // The filters can empty a range that was valid as typed, so the selection is checked again
    // after them.
    if (!RequirePageSelection(GetApp(), pages))
        return;
    m_pages = pages;
    // The dialog ends before the turning starts, but RotatePages still reads m_directions, so the
    // object has to outlive done().
    done(IDOK);
    RotatePages(m_pages);
}

void CPDE_PORotateDlg::RotatePages(const PO_PageList& pages)
{
    if (!m_document || pages.empty())
        return;
    m_direction = m_directions->currentIndex();
    const qx::pdfcore::Document* core = m_document->GetPDFDocument();
    IPDE_App* app = GetApp();
    // 100 pages still turn without a progress; 101 show one.
    IReader_UIMgr* ui = app && pages.size() > kQuietPages ? app->GetUIMgr() : nullptr;
    // Modal: the window takes no command (a save) until the pages are turned or put back.
    IReader_UIProgress* progress = ui ? ui->CreateProgress(nullptr, 1) : nullptr;
    if (progress) {
        progress->SetRange(0, int(pages.size()));
        // The window repaints (and lays out the turned pages) a few times a second, not once a
        // page.
        progress->SetPumpInterval(100);
    }
    std::vector<std::pair<int, int>> turned;  // page, its quarter turns before
    turned.reserve(pages.size());
    bool cancelled = false;
    for (int page : pages) {
        // Read before the page is turned, since this is the value a cancel restores. RotatePage
        // takes the resulting rotation, not a step, so the old value can be passed back as it is.
        const int turns = core ? POPageQuarterTurns(*core, page) : 0;
        m_document->RotatePage(page, POTurnedQuarterTurns(turns, m_direction));
        turned.push_back({page, turns});
        if (progress) {
            progress->SetPos(int(turned.size()));
            progress->PumpMessages();
            // Checked after the page was recorded, so the page just turned is put back too.
            if (progress->IsCancelled()) {
                cancelled = true;
                break;
            }
        }
    }
    // Newest first, which matters if a page is listed twice: turned 0 to 1 to 2, it goes back to 1
    // and then 0. Oldest first would leave it at 1.
    if (cancelled)
        for (auto it = turned.rbegin(); it != turned.rend(); ++it)
            m_document->RotatePage(it->first, it->second);
    if (ui && progress)
        ui->DestroyProgress(progress);
    m_document->SetModified();
}

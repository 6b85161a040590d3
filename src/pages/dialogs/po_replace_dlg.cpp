/*
 * Replaces a run of pages in the active document with pages picked from a second file. The
 * constructor lays out the controls, OnInitDialog fills them and makes the two number boxes, and
 * accept turns the boxes into a 0-based list for ReplacePages. The second file is opened twice:
 * briefly at start-up to count its pages, and again when the replacement runs. OnInitDialog has to
 * run before accept, because the number boxes are null until then.
 */
#include "pages/dialogs/po_replace_dlg.h"

#include "editing/cmdlg_spin_edit.h"
#include "editing/page_input_edit.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "pages/dialogs/po_pane.h"
#include "pages/po_delete_dlg.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "platform/prompts.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace qx::platform;

namespace {

constexpr int kTextConfirmReplace = 5482;

}  // namespace

CPDE_POReplaceDlg::CPDE_POReplaceDlg(IPDE_App* app, FileInfo file, const PO_PageList* pages)
    : CPDE_PODlg(app, kTemplateId)
    , m_file(std::move(file))
    , m_pages(POInitialPages(m_document, pages))
{
    setWindowTitle(QStringLiteral("Replace Pages"));
    auto* original = new QGroupBox(QStringLiteral("Original"), this);
    qx::host::SetDlgCtrlID(original, 1479);
    auto* top = new QGridLayout(original);
    QLabel* replaceLabel = POLabel(original, QStringLiteral("Replace pages:"), 1487);
    // The two "0" labels hold the places of the From and To boxes, which PONumberBoxAt makes at
    // their cells in OnInitDialog.
    m_fromMarker = POLabel(original, QStringLiteral("0"), 1485);
    m_toLabel = POLabel(original, QStringLiteral("&To:"), 1480);
    m_toMarker = POLabel(original, QStringLiteral("0"), 1486);
    m_count = POLabel(original, QStringLiteral("0"), 1495);
    m_name = POLabel(original, QString(), 1488);
    auto* range = new QHBoxLayout;
    range->addWidget(replaceLabel);
    range->addWidget(m_fromMarker);
    range->addWidget(m_toLabel);
    range->addWidget(m_toMarker);
    range->addWidget(POLabel(original, QStringLiteral("of"), 1496));
    range->addWidget(m_count);
    range->addStretch(1);
    top->addLayout(range, 0, 0, 1, 2);
    top->addWidget(POLabel(original, QStringLiteral("in"), 1489), 1, 0);
    top->addWidget(m_name, 1, 1);

    auto* replacement = new QGroupBox(QStringLiteral("Replacement"), this);
    qx::host::SetDlgCtrlID(replacement, 1481);
    auto* bottom = new QGridLayout(replacement);
    m_edit = new CGW_PageInputEdit(replacement);
    qx::host::SetDlgCtrlID(m_edit, 1492);
    m_sourceCount = POLabel(replacement, QStringLiteral("0"), 1494);
    m_sourceName = POLabel(replacement, QString(), 1484);
    auto* with = new QHBoxLayout;
    with->addWidget(POLabel(replacement, QStringLiteral("With Pages:"), 1491));
    with->addWidget(m_edit, 1);
    with->addWidget(POLabel(replacement, QStringLiteral("of"), 1493));
    with->addWidget(m_sourceCount);
    bottom->addLayout(with, 0, 0, 1, 2);
    bottom->addWidget(POLabel(replacement, QStringLiteral("Sample:1,4-11,14"), 1385), 1, 0, 1, 2);
    bottom->addWidget(POLabel(replacement, QStringLiteral("from:"), 1490), 2, 0);
    bottom->addWidget(m_sourceName, 2, 1);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    POButtons(this, QStringLiteral("O&K"), QStringLiteral("&Cancel"), &ok, &cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(original);
    layout->addWidget(replacement);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

CPDE_POReplaceDlg::~CPDE_POReplaceDlg() = default;

// The flag selects both path and password: true takes m_file.path with the permissions password,
// or the open password if that one is empty; false takes m_file.sourcePath with the open password.
// A failed open gives a null Document, so callers test isNull().
qx::pdfcore::Document CPDE_POReplaceDlg::OpenReplacement(bool withPermissions) const
{
    const QByteArray& password = withPermissions && !m_file.permissionsPassword.isEmpty()
        ? m_file.permissionsPassword
        : m_file.openPassword;
    const QString& path = withPermissions ? m_file.path : m_file.sourcePath;
    qx::pdfcore::OpenResult r = qx::pdfcore::Document::open(path, QString::fromLocal8Bit(password));
    return r.ok() ? r.document : qx::pdfcore::Document();
}

BOOL CPDE_POReplaceDlg::OnInitDialog()
{
    CPDE_PODlg::OnInitDialog();
    IPDE_App* app = GetApp();
    if (app)
        app->LocalizeDialog(nullptr, QByteArray(kPODialogSection), this, int(kTemplateId));
    const int n = m_document ? m_document->GetPageCount() : 0;
    // The list need not be sorted, and gaps in it are lost: {4, 2, 7} gives 2 and 7, shown as From
    // 3 and To 8. An empty list yields end iterators, which must not be dereferenced, so both
    // bounds fall back to 0.
    const auto [lowest, highest] = std::minmax_element(m_pages.begin(), m_pages.end());
    const int first = lowest == m_pages.end() ? 0 : *lowest;
    const int last = highest == m_pages.end() ? 0 : *highest;

    qx::pdfcore::Document source = OpenReplacement(true);
    int sourceCount = 0;
    // Counting can throw even after a successful open; the dialog then still comes up, with a
    // count of 0.
    try {
        sourceCount = source.isNull() ? 0 : source.pageCount();
    } catch (const qx::pdfcore::PdfError&) {
        sourceCount = 0;
    }
    m_edit->SetDocument(
        app, source.isNull() ? nullptr : &source, m_document ? m_document->QueryReservedC() : 0);
    // A whole file of 12 pages is offered as "1-12" and a single page as plain "1". Otherwise the
    // field starts with index 0, the first page.
    if (m_file.wholeDocument)
        m_edit->setText(sourceCount == 1 ? QStringLiteral("1")
                                         : QStringLiteral("%1-%2").arg(1).arg(sourceCount));
    else
        m_edit->SetPageList(PO_PageList {0});
    // Keeps the boxes' maximum at 1 or more, so that their range stays valid without a document or
    // pages.
    const int top = std::max(1, n);
    m_from = PONumberBoxAt(app, m_fromMarker, nullptr, 1, top, first + 1, 5);
    m_to = PONumberBoxAt(app, m_toMarker, m_toLabel, 1, top, last + 1, 5);
    m_count->setText(QString::number(n));
    m_sourceCount->setText(QString::number(sourceCount));
    if (m_document)
        m_name->setText(QFileInfo(m_document->GetFilePath(1, 1)).fileName());
    m_sourceName->setText(m_file.fileName);
    // The field keeps the replacement's page count for its checks; the file itself is closed.
    m_edit->SetDocument(app, nullptr, m_document ? m_document->QueryReservedC() : 0);
    return 1;
}

// The dialog closes with IDOK only after ReplacePages returns 1; a failed check or a No leaves it
// open for another try.
void CPDE_POReplaceDlg::accept()
{
    if (!POGuardActiveDocument(this))
        return;
    const int a = m_from->GetIntValue();
    const int b = m_to->GetIntValue();
    PO_PageList range;
    // The boxes may be filled in either order: From 5 and To 3 give the same indexes {2, 3, 4} as
    // From 3 and To 5.
    for (int v = std::min(a, b); v <= std::max(a, b); ++v)
        range.push_back(v - 1);
    m_pages = range;
    if (!ReplacePages(m_pages))
        return;
    done(IDOK);
}

// Checks run from the cheapest to the one that disturbs the user: list, file, typed range, then
// the question. The document is changed only after a Yes, so all earlier exits leave it as it was.
BOOL CPDE_POReplaceDlg::ReplacePages(const PO_PageList& pages)
{
    if (!m_document || pages.empty())
        return 0;
    IPDE_App* app = GetApp();
    qx::pdfcore::Document source = OpenReplacement(false);
    if (source.isNull())
        return 0;
    m_edit->SetDocument(app, &source, m_document->QueryReservedC());
    // The field is handed the address of the local `source`, so each return below must detach it
    // first.
    const auto closeSource = [&] {
        m_edit->SetDocument(app, nullptr, m_document->QueryReservedC());
    };
    PO_PageList replacement;
    if (!POCheckRange(m_edit, replacement)) {
        closeSource();
        return 0;
    }
    if (POMessage(app, POString(app, kTextConfirmReplace, kPODialogSection),
            MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        closeSource();
        return 0;
    }
    const int n = m_document->GetPageCount();
    // Replacement starts at the lowest index and runs on from there. With 4 pages, d = 2, three
    // pages listed and five typed, the limit is min(5, 3, 2) = 2, and the other typed pages are
    // dropped. The max with 0 stops a negative difference from turning into a huge size_t.
    const int d = *std::min_element(pages.begin(), pages.end());
    // At most the typed range, and never past the end of the document.
    const size_t take = std::min({replacement.size(), pages.size(), size_t(std::max(0, n - d))});
    const PDE_PageList words =
        POWordList(PO_PageList(replacement.begin(), replacement.begin() + take));
    m_document->ReplacePages(d, &source, words);
    // Detached only now, because ReplacePages above still reads from `source`.
    closeSource();
    m_document->SetModified();
    return 1;
}

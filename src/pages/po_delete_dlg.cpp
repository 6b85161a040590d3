#include "pages/po_delete_dlg.h"

#include "editing/page_input_edit.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qx::platform;

namespace {

constexpr int kTextCannotDeleteAll = 6449;
constexpr int kTextExtractedFrom = 6566;
constexpr int kIdSample = 1385;

QLabel* labelWithId(QWidget* parent, const QString& text, int id)
{
    auto* label = new QLabel(text, parent);
    qx::host::SetDlgCtrlID(label, id);
    return label;
}

PDE_PageList wordList(const PO_PageList& pages)
{
    PDE_PageList out;
    for (int p : pages)
        out.push_back(p);
    return out;
}

}  // namespace

PO_PageList POInitialPages(IPDE_PEDocument* doc, const PO_PageList* pages)
{
    if (pages && !pages->empty())
        return *pages;
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    IPDE_PageView* pageView = view ? view->GetCurrentPageView() : nullptr;
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    return PO_PageList {page ? page->GetPageIndex() : 0};
}

CPDE_PORangeDlg::CPDE_PORangeDlg(IPDE_App* app, std::uint32_t templateId, const PO_PageList* pages,
    const QString& caption, const QString& fieldLabel, int labelId, int editId, int ofId,
    int countId)
    : CPDE_PODlg(app, templateId)
    , m_pages(POInitialPages(m_document, pages))
{
    setWindowTitle(caption);
    m_edit = new CGW_PageInputEdit(this);
    qx::host::SetDlgCtrlID(m_edit, editId);
    m_count = labelWithId(this, QStringLiteral("xxxx"), countId);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    qx::host::SetDlgCtrlID(m_ok, IDOK);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    qx::host::SetDlgCtrlID(m_cancel, IDCANCEL);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* range = new QHBoxLayout;
    range->addWidget(labelWithId(this, fieldLabel, labelId));
    range->addWidget(m_edit, 1);
    range->addWidget(labelWithId(this, QStringLiteral("of"), ofId));
    range->addWidget(m_count);
    layout->addLayout(range);
    layout->addWidget(labelWithId(this, QStringLiteral("Sample:1,4-11,14"), kIdSample));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
}

BOOL CPDE_PORangeDlg::OnInitDialog()
{
    CPDE_PODlg::OnInitDialog();
    if (IPDE_App* app = GetApp())
        app->LocalizeDialog(nullptr, QByteArray(kPODialogSection), this, int(GetTemplateId()));
    if (m_document) {
        m_count->setText(QString::number(m_document->GetPageCount()));
        m_edit->SetDocument(GetApp(), m_document->GetPDFDocument(), m_document->QueryReservedC());
    }
    m_edit->SetPageList(m_pages);
    return 1;
}

bool POGuardActiveDocument(CPDE_PODlg* dialog)
{
    IPDE_App* app = dialog->GetApp();
    IPDE_PEDocument* doc = dialog->GetDocument();
    if (doc && app && app->GetActiveDocument() == doc)
        return true;
    // Another document is active: close without touching either.
    dialog->done(IDCANCEL);
    return false;
}

bool POCheckRange(CGW_PageInputEdit* edit, PO_PageList& pages)
{
    pages.clear();
    edit->GetPageList(pages);
    if (pages.empty()) {
        edit->ValidatePageList(0);
        return false;
    }
    return !edit->ValidatePageList(2);
}

bool CPDE_PORangeDlg::CheckRange()
{
    return POCheckRange(m_edit, m_pages);
}

bool CPDE_PORangeDlg::GuardActiveDocument()
{
    return POGuardActiveDocument(this);
}

CPDE_PODeleteDlg::CPDE_PODeleteDlg(IPDE_App* app, const PO_PageList* pages)
    : CPDE_PORangeDlg(app, kTemplateId, pages, QStringLiteral("Delete Pages"),
          QStringLiteral("&Page:"), 1380, 1386, 1381, 1382)
{}

void CPDE_PODeleteDlg::DeletePages(const PO_PageList& pages)
{
    if (!m_document || pages.empty())
        return;
    DeletePageRuns(m_document, pages);
    m_document->SetModified();
    m_changed = true;
}

void CPDE_PODeleteDlg::accept()
{
    if (!GuardActiveDocument() || !CheckRange())
        return;
    if (static_cast<int>(m_pages.size()) == m_document->GetPageCount()) {
        POMessage(GetApp(), POString(GetApp(), kTextCannotDeleteAll, kPODialogSection), MB_OK);
        return;
    }
    done(IDOK);
    DeletePages(m_pages);
}

CPDE_POExtractDlg::CPDE_POExtractDlg(IPDE_App* app, const PO_PageList* pages)
    : CPDE_PORangeDlg(app, kTemplateId, pages, QStringLiteral("Extract Pages"),
          QStringLiteral("Pages:"), 1427, 1428, 1421, 1422)
{
    m_delete = new QCheckBox(QStringLiteral("&Delete Pages After Extracting"), this);
    qx::host::SetDlgCtrlID(m_delete, 1424);
    m_separate = new QCheckBox(QStringLiteral("&Extract Pages As Separate Files"), this);
    qx::host::SetDlgCtrlID(m_separate, 1423);
    m_cancel->setText(QStringLiteral(" &Cancel"));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(2, m_delete);
    layout->insertWidget(3, m_separate);
}

BOOL CPDE_POExtractDlg::OnInitDialog()
{
    CPDE_PORangeDlg::OnInitDialog();
    if (m_document && (m_document->GetPageCount() == 1 || !m_document->CheckPermission(1024)))
        m_delete->setEnabled(false);
    return 1;
}

void CPDE_POExtractDlg::accept()
{
    if (!GuardActiveDocument() || !CheckRange())
        return;
    if (m_delete->isChecked() && static_cast<int>(m_pages.size()) == m_document->GetPageCount()) {
        POMessage(GetApp(), POString(GetApp(), kTextCannotDeleteAll, kPODialogSection), MB_OK);
        return;
    }
    ExtractPages(m_pages);
}

bool CPDE_POExtractDlg::ExtractPages(const PO_PageList& pages)
{
    IPDE_App* app = GetApp();
    const QString fileName = QFileInfo(m_document->GetFilePath(1, 1)).fileName();
    const QString title = POString(app, kTextExtractedFrom, kPODialogSection) + fileName;
    const auto fail = [&](const QString& path) {
        POMessage(app, QStringLiteral("The pages could not be extracted to \"%1\".").arg(path),
            MB_ICONERROR);
        done(IDOK);
        return false;
    };
    if (m_separate->isChecked()) {
        FolderDialogRequest request;
        request.caption = QStringLiteral("Destination Folder");
        const FolderDialogResult folder = folderDialog(request, this);
        if (!folder.accepted || folder.folder.isEmpty()) {
            done(IDOK);
            return true;
        }
        const int dot = fileName.lastIndexOf(QLatin1Char('.'));
        const QString base = dot < 0 ? fileName : fileName.left(dot);
        for (int page : pages) {
            const QString path =
                QDir(folder.folder).filePath(QStringLiteral("%1 %2.pdf").arg(base).arg(page + 1));
            try {
                qx::pdfcore::Document target = qx::pdfcore::Document::createBlank();
                if (!m_document->ExtractPages(wordList({page}), &target))
                    return fail(path);
                qx::pdfcore::saveToFile(target, path);
            } catch (const qx::pdfcore::PdfError&) {
                return fail(path);
            }
        }
        if (m_delete->isChecked()) {
            DeletePageRuns(m_document, pages);
            m_document->SetModified();
            m_changed = true;
        }
        done(IDOK);
        return true;
    }
    qx::pdfcore::Document target;
    try {
        target = qx::pdfcore::Document::createBlank();
    } catch (const qx::pdfcore::PdfError&) {
        return fail(title);
    }
    if (!m_document->ExtractPages(wordList(pages), &target))
        return fail(title);
    done(IDOK);
    if (!app->OpenDocumentFromPDFDoc(&target, title))
        return false;
    if (m_delete->isChecked()) {
        DeletePageRuns(m_document, pages);
        m_document->SetModified();
        m_changed = true;
    }
    return true;
}

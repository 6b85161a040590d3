/*
 * Two dialogs turn a position chosen by the user into a zero-based insertion index in the active
 * document. Both build their controls in the constructor and fill in page numbers in OnInitDialog;
 * the number boxes of the first one do not exist before that. Its radio buttons set m_choice
 * through OnPositionChosen, GetInsertIndex combines that choice with the boxes, and accept closes
 * the dialog and, for blank pages, also performs the insertion. The file dialog changes no
 * document: it leaves the index in m_insertIndex for the caller, and needs SetSource before
 * OnInitDialog to show the file name.
 */
#include "pages/dialogs/po_insert_dlg.h"

#include "editing/cmdlg_spin_edit.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pages/dialogs/po_pane.h"
#include "pages/po_delete_dlg.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace qx::platform;

namespace {

constexpr int kTextBlankCaption = 4381;
constexpr int kTextClipboardCaption = 4380;
constexpr int kTextPlainCaption = 4382;
// OnInitDialog of the file dialog replaces a %d in this text with the page count.
constexpr int kTextOfCount = 19867;
constexpr int kTextAfter = 19868;
constexpr int kTextBefore = 19869;

// The defaults come to 612 by 792 points, which is 8.5 by 11 inches at 72 points to the inch.
constexpr unsigned kDefaultWidth = 61200;  // hundredths of a point
constexpr unsigned kDefaultHeight = 79200;

// The size of new blank pages: "Settings\CreatePDF" "PageWidth" and "PageHeight".
qx::pdfcore::Rect blankPageBox(IPDE_App* app)
{
    // These stand when there is no app, no settings manager or no such section.
    float width = kDefaultWidth / 100.0f;
    float height = kDefaultHeight / 100.0f;
    IReader_RegistryManager* settings = app ? app->GetRegistryManager() : nullptr;
    if (PDE_HKEY key =
            settings ? settings->OpenSection(QStringLiteral("Settings\\CreatePDF")) : nullptr) {
        // The setting is a whole number of hundredths, so 59500 gives 595 points. The cast reads
        // it as unsigned, so the width cannot come out negative.
        width = float(static_cast<unsigned>(
                    settings->GetKeyInt(key, QStringLiteral("PageWidth"), int(kDefaultWidth)))) /
            100.0f;
        height = float(static_cast<unsigned>(
                     settings->GetKeyInt(key, QStringLiteral("PageHeight"), int(kDefaultHeight)))) /
            100.0f;
        settings->CloseKey(key);
    }
    // Always from the origin: a neighbour's offset edges would turn the box inside out.
    return {0, 0, width, height};
}

}  // namespace

// Builds what does not depend on the document. The labels reading "0" are placeholders:
// OnInitDialog swaps the three markers for number boxes and writes the page count into the other
// two.
CPDE_POInsertDlg::CPDE_POInsertDlg(IPDE_App* app, int referencePage, int mode)
    : CPDE_PODlg(app, kTemplateId)
    , m_referencePage(referencePage)
    , m_mode(mode)
{
    m_group = new QButtonGroup(this);
    const char* texts[] = {
        "&Before page", "&After   page", "Be&ginning of document", "&End of document"};
    auto* box = new QGroupBox(QStringLiteral("Destination"), this);
    qx::host::SetDlgCtrlID(box, 1648);
    auto* grid = new QGridLayout(box);
    // A button's id in the group is the choice number PODestinationIndex works on: 0 before, 1
    // after, 2 beginning, 3 end. Reordering the texts alone would send pages to the wrong place.
    for (int i = 0; i < 4; ++i) {
        QRadioButton* radio = PORadio(box, QString::fromLatin1(texts[i]), 1642 + i);
        m_group->addButton(radio, i);
        grid->addWidget(radio, i, 0);
    }
    // Matches the initial m_choice of 0. setChecked does not emit idClicked, so OnPositionChosen
    // does not run here and OnInitDialog has to disable the "after" box itself.
    m_group->button(0)->setChecked(true);
    m_beforeMarker = POLabel(box, QStringLiteral("0"), 1651);
    m_afterMarker = POLabel(box, QStringLiteral("0"), 1654);
    m_ofBefore = POLabel(box, QStringLiteral("0"), 1650);
    m_ofAfter = POLabel(box, QStringLiteral("0"), 1653);
    grid->addWidget(m_beforeMarker, 0, 1);
    grid->addWidget(POLabel(box, QStringLiteral("of"), 1649), 0, 2);
    grid->addWidget(m_ofBefore, 0, 3);
    grid->addWidget(m_afterMarker, 1, 1);
    grid->addWidget(POLabel(box, QStringLiteral("of"), 1652), 1, 2);
    grid->addWidget(m_ofAfter, 1, 3);

    m_countLabel = POLabel(this, QStringLiteral("&Insert Pages Count:"), 1655);
    m_countMarker = POLabel(this, QStringLiteral("0"), 1656);
    POButtons(this, QStringLiteral("OK"), QStringLiteral("Cancel"), &m_ok, &m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    auto* count = new QHBoxLayout;
    count->addWidget(m_countLabel);
    count->addWidget(m_countMarker);
    count->addStretch(1);
    layout->addLayout(count);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_group, &QButtonGroup::idClicked, this, &CPDE_POInsertDlg::OnPositionChosen);
}

CPDE_POInsertDlg::~CPDE_POInsertDlg() = default;

BOOL CPDE_POInsertDlg::OnInitDialog()
{
    CPDE_PODlg::OnInitDialog();
    IPDE_App* app = GetApp();
    if (app)
        app->LocalizeDialog(nullptr, QByteArray(kPODialogSection), this, int(kTemplateId));
    const int n = m_document ? m_document->GetPageCount() : 0;
    // m_referencePage counts from 0, the boxes from 1: 4 becomes 5, and 12 in a ten-page document
    // becomes 10. The inner std::max keeps the upper bound at 1 when there are no pages, since
    // std::clamp requires a low bound that does not exceed the high one.
    const int value = std::clamp(m_referencePage + 1, 1, std::max(1, n));
    m_after = PONumberBoxAt(app, m_afterMarker, m_group->button(1), 1, std::max(1, n), value, 5);
    m_countBox = PONumberBoxAt(app, m_countMarker, m_countLabel, 1, kMaxBlankPages, 1, 5);
    m_before = PONumberBoxAt(app, m_beforeMarker, m_group->button(0), 1, std::max(1, n), value, 5);
    m_ofBefore->setText(QString::number(n));
    m_ofAfter->setText(QString::number(n));
    m_after->Enable(0);
    if (m_mode == 0) {
        setWindowTitle(POString(app, kTextBlankCaption, kPODialogSection));
        m_countLabel->show();
        m_countBox->Enable(1);
    } else {
        setWindowTitle(POString(
            app, m_mode == 1 ? kTextClipboardCaption : kTextPlainCaption, kPODialogSection));
        m_countLabel->hide();
        m_countBox->hide();
        // Takes back the space of the hidden count row.
        adjustSize();
    }
    return 1;
}

// Only a user's click leads here through the signal. Choices 2 and 3 need no page number, so both
// boxes are then disabled.
void CPDE_POInsertDlg::OnPositionChosen(int choice)
{
    m_choice = choice;
    POChooseBox(m_before, m_after, choice, false);
}

// Worked out afresh from the boxes and the current page count, so an index stored before the
// document changed may no longer fit. Before OnInitDialog the boxes are null, and the fallbacks
// give 0 for choices 0 and 1.
int CPDE_POInsertDlg::GetInsertIndex()
{
    const int n = m_document ? m_document->GetPageCount() : 0;
    m_insertIndex = PODestinationIndex(
        m_choice, m_before ? m_before->GetIntValue() : 1, m_after ? m_after->GetIntValue() : 0, n);
    return m_insertIndex;
}

void CPDE_POInsertDlg::accept()
{
    // A refusal leaves the dialog open and no index is computed.
    if (!POGuardActiveDocument(this))
        return;
    // done hides the dialog and sets its result but returns here, so the boxes can still be read
    // below.
    done(IDOK);
    if (m_mode == 0)
        InsertBlankPages();
    else if (m_mode == 1)
        GetInsertIndex();
}

void CPDE_POInsertDlg::InsertBlankPages()
{
    if (!m_document)
        return;
    const int count = m_countBox ? m_countBox->GetIntValue() : 1;
    // Stored in m_insertIndex as well, where it stays even if the insertion fails.
    const int index = GetInsertIndex();
    const qx::pdfcore::Rect box = blankPageBox(GetApp());
    try {
        qx::pdfcore::Document temp = qx::pdfcore::Document::createBlank();
        PDE_PageList pages;
        // Without the std::max a negative count would become a huge size_t; the loop below just
        // does not run for one.
        pages.reserve(size_t(std::max(count, 0)));
        // A count of 3 fills indices 0 to 2 of the temporary document and lists {0, 1, 2} as the
        // pages to insert. Each page gets a Resources dictionary of its own, so none is shared.
        for (int i = 0; i < count; ++i) {
            qx::pdfcore::insertBlankPage(temp, i, box);
            qx::pdfcore::Object page = qx::pdfcore::pageDictionary(temp, i);
            page.set("Resources", qx::pdfcore::Object::newDictionary(temp));
            page.set("Type", qx::pdfcore::Object::name("Page"));
            pages.push_back(i);
        }
        // The target is touched by this single call, after all the pages exist, and is marked
        // modified only when the call reports success.
        if (m_document->InsertPagesFromDocument(index, &temp, pages, 1, 0, QString()))
            m_document->SetModified();
    } catch (const qx::pdfcore::PdfError&) {
        // Nothing was inserted; the document stays unmarked.
    }
}

// The two int arguments are ignored; the dialog starts at "after the first page".
CPDE_POInsertFileDlg::CPDE_POInsertFileDlg(IPDE_App* app, int, int)
    : CPDE_PODlg(app, kTemplateId)
{
    setWindowTitle(QStringLiteral("Insert Pages"));
    m_name = POLabel(this, QString(), 2794);
    m_location = new QComboBox(this);
    qx::host::SetDlgCtrlID(m_location, 2795);
    m_group = new QButtonGroup(this);
    auto* box = new QGroupBox(QStringLiteral("Page"), this);
    auto* grid = new QGridLayout(box);
    const char* texts[] = {"&First", "&Last", "&Page:"};
    for (int i = 0; i < 3; ++i) {
        QRadioButton* radio = PORadio(box, QString::fromLatin1(texts[i]), 2796 + i);
        m_group->addButton(radio, i);
        grid->addWidget(radio, i, 0);
    }
    m_page = new QLineEdit(box);
    qx::host::SetDlgCtrlID(m_page, 2799);
    m_of = POLabel(box, QStringLiteral("of "), 2800);
    grid->addWidget(m_page, 2, 1);
    grid->addWidget(m_of, 2, 2);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    POButtons(this, QStringLiteral("&OK"), QStringLiteral("&Cancel"), &ok, &cancel);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Insert File:"), this), 0, 0);
    layout->addWidget(m_name, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Location:"), this), 1, 0);
    layout->addWidget(m_location, 1, 1);
    layout->addWidget(box, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 3, 0, 1, 2);
    connect(m_group, &QButtonGroup::idClicked, this, &CPDE_POInsertFileDlg::OnPageChoice);
}

BOOL CPDE_POInsertFileDlg::OnInitDialog()
{
    CPDE_PODlg::OnInitDialog();
    IPDE_App* app = GetApp();
    IPDE_PEDocument* active = app ? app->GetActiveDocument() : nullptr;
    m_page->setEnabled(m_choice == 2);
    m_page->setText(QStringLiteral("1"));
    m_of->setText(
        POString(app, kTextOfCount, kPODialogSection)
            .replace(QLatin1String("%d"), QString::number(active ? active->GetPageCount() : 0)));
    m_group->button(0)->setChecked(true);
    m_location->clear();
    // The order matters: accept takes entry 0 to mean after the page.
    m_location->addItem(POString(app, kTextAfter, kPODialogSection));
    m_location->addItem(POString(app, kTextBefore, kPODialogSection));
    m_location->setCurrentIndex(0);
    m_name->setText(QFileInfo(m_path).fileName());
    return 1;
}

void CPDE_POInsertFileDlg::OnPageChoice(int choice)
{
    m_choice = choice;
    m_page->setEnabled(choice == 2);
}

void CPDE_POInsertFileDlg::accept()
{
    IPDE_App* app = GetApp();
    IPDE_PEDocument* active = app ? app->GetActiveDocument() : nullptr;
    const int n = active ? active->GetPageCount() : 0;
    // The zero-based page the position refers to. Text that is not a number makes toInt return 0,
    // which gives -1 here.
    int c = 0;
    if (m_choice == 1)
        c = n - 1;
    else if (m_choice == 2)
        c = m_page->text().trimmed().toInt() - 1;
    // Inserting before page c uses index c, inserting after it c + 1. With five pages, "last" and
    // "after" give 4 + 1 = 5, while page 3 and "before" give 2.
    if (m_location->currentIndex() == 0)
        ++c;
    // A typed 99, or "last" in an empty document, falls outside the range; it is moved to the
    // nearest end without a message.
    m_insertIndex = std::clamp(c, 0, n);
    done(IDOK);
}

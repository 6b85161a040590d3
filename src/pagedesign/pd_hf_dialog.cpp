/*
 * Lets the user set up header and footer text for a PDF and see it in a live preview before it is
 * applied. The controls edit one shared settings object, which the view draws over the preview
 * page and the element writes to the document on OK. RunHeaderFooterDialog first settles add or
 * update mode and the smallest page size, then OnInitDialog fills the controls. Change handlers
 * write into the settings and repaint; the initialised and m_filling flags keep fills made by code
 * from coming back as edits. Presets are XML files that hold the same settings.
 */
#include "pagedesign/pd_hf_dialog.h"

#include "annot/annot_services.h"
#include "document/annot.h"
#include "document/core_annot.h"
#include "editing/dialog_controls.h"
#include "editing/format_tools.h"
#include "editing/global_wnd.h"
#include "host/app.h"
#include "host/global_tables.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/ui_manager.h"
#include "pagedesign/pd_bates_dialog.h"
#include "pagedesign/pd_controls.h"
#include "pagedesign/pd_dialogs.h"
#include "pagedesign/pd_dynamic_preview.h"
#include "pagedesign/pd_hf_element.h"
#include "pagedesign/pd_hf_settings.h"
#include "pagedesign/pd_hf_view.h"
#include "pagedesign/pd_preview_page.h"
#include "pagedesign/pd_settings.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/page.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "ui/window_theme.h"

#include <pugixml.hpp>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using qx::platform::IDCANCEL;
using qx::platform::IDNO;
using qx::platform::IDOK;
using qx::platform::IDYES;

namespace {

constexpr char kSection[] = "QelPDF";
constexpr int kDialogId = 2632;
constexpr char kPresetKind[] = "HeaderFooter";

// Gives a new widget its control id and hands the same pointer back, so that creation, id and
// assignment fit in one expression.
template <class W> W* withId(W* widget, int id)
{
    qx::host::SetDlgCtrlID(widget, id);
    return widget;
}

// The pixmap returned is a new heap object that the caller must delete; the destructor does so for
// both underline bitmaps. Null comes back when there is no app, no image for the id or an image
// that cannot be converted.
QPixmap* bitmapOf(IPDE_App* app, int id)
{
    qx::pdfcore::Bitmap* bitmap = app ? app->LoadCachedImage(nullptr, id) : nullptr;
    if (!bitmap)
        return nullptr;
    const QImage image = qx::pdfcore::toQImage(*bitmap);
    return image.isNull() ? nullptr : new QPixmap(QPixmap::fromImage(image));
}

// Writes a number for a preset with up to six decimals and no trailing zeros: 12.5 becomes
// "12.500000" and then "12.5", 36 becomes "36.000000", "36." and then "36". The loop stops at the
// point, which keeps the zeros of 100.
QString number(double v)
{
    QString s = QString::number(v, 'f', 6);
    while (s.contains(u'.') && s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

QStringList presetKeywords()
{
    QStringList out;
    // The key table ends with an empty string, not a null pointer, so the loop looks at the first
    // character of each entry.
    for (const char16_t* const* k = qx::host::g_headerFooterKeys; **k; ++k)
        out << QString::fromUtf16(*k);
    return out;
}

// The odd/even choices as presets write them.
const int kChoiceIds[] = {4411, 4417, 4418};
// oddEvenChoice is the index into this array and kChoiceIds: 0 all pages, 1 even, 2 odd. Both must
// keep the same order.
const char* const kChoiceTexts[] = {"All pages in range", "Even pages only", "Odd pages only"};

// Attribute names by box index, in the same order as m_boxes. OnSavePreset writes under these
// names and OnPresetChosen reads them back, so after a change of name a box of an earlier preset
// would load empty.
const char* const kBoxAttributes[qx::pagedesign::kHFBoxCount] = {
    "HeaderLeft", "HeaderCenter", "HeaderRight", "FooterLeft", "FooterCenter", "FooterRight"};

}  // namespace

// ---- box text edit ----

CPDE_PDBoxTextEdit::CPDE_PDBoxTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    // Tab moves on to the next control instead of typing a tab character into the box.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

// The base class handles the focus first; then the signal lets the connection made in build store
// this box in lastTextBox. The insert buttons rely on that, because a click on one can take the
// focus away from the box.
void CPDE_PDBoxTextEdit::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    emit focusEntered();
}

// ---- construction ----

CPDE_PDHeaderFooterSettingsDlg::CPDE_PDHeaderFooterSettingsDlg(
    const qx::pdfcore::Document& core, CPDE_PD_UIMgr* ui, QWidget* parent)
    : CPDE_DialogEx(
          kDialogId, parent, ui ? ui->GetApp() : nullptr, nullptr, QByteArray(kSection), 1, 0, 0)
    , coreDocument(core)
{
    // With only a core document there is no element, so accept closes the dialog without writing
    // to a document. The preview must exist before build, which puts it into the preview group.
    initCommon(ui);
    settings = new _tagPDE_PD_HAFSETTINGS(owner);
    m_ownsSettings = true;
    preview = new CPDE_PD_DynamicPreview(&coreDocument, owner, this);
    build();
}

// Any non-zero updateFlag starts in update mode; RunHeaderFooterDialog may still switch the mode
// after its search of the document.
CPDE_PDHeaderFooterSettingsDlg::CPDE_PDHeaderFooterSettingsDlg(
    IPDE_PEDocument* doc, CPDE_PD_UIMgr* ui, int updateFlag, QWidget* parent)
    : CPDE_DialogEx(
          kDialogId, parent, ui ? ui->GetApp() : nullptr, nullptr, QByteArray(kSection), 1, 0, 0)
    , updateMode(updateFlag ? 1 : 0)
    , document(doc)
{
    initCommon(ui);
    element = new CPDE_PDHeaderFooterElement(doc, ui);
    // These settings live inside the element and are not owned here, so the destructor must leave
    // them to the element.
    settings = &element->Settings();
    preview = new CPDE_PD_DynamicPreview(doc, owner, this);
    build();
}

// Shows an open document in the preview but creates no element, so OK fills the settings and
// leaves the document unchanged.
CPDE_PDHeaderFooterSettingsDlg::CPDE_PDHeaderFooterSettingsDlg(
    IPDE_PEDocument* doc, CPDE_PD_UIMgr* ui, QWidget* parent)
    : CPDE_DialogEx(
          kDialogId, parent, ui ? ui->GetApp() : nullptr, nullptr, QByteArray(kSection), 1, 0, 0)
    , document(doc)
{
    initCommon(ui);
    settings = new _tagPDE_PD_HAFSETTINGS(owner);
    m_ownsSettings = true;
    preview = new CPDE_PD_DynamicPreview(doc, owner, this);
    build();
}

CPDE_PDHeaderFooterSettingsDlg::~CPDE_PDHeaderFooterSettingsDlg()
{
    freePresetData();
    delete underlineOnBitmap;
    delete underlineOffBitmap;
    // The view was given the settings pointer, so it goes before the element or the settings that
    // the pointer leads to.
    delete view;
    view = nullptr;
    delete element;
    if (m_ownsSettings)
        delete settings;
}

void CPDE_PDHeaderFooterSettingsDlg::initCommon(CPDE_PD_UIMgr* ui)
{
    uiMgr = ui;
    owner = ui ? ui->GetModule() : nullptr;
}

QString CPDE_PDHeaderFooterSettingsDlg::text(int id, const char* fallback) const
{
    const QString loaded = owner ? CPDE_PDStringLoader(owner).LoadText(id) : QString();
    return loaded.isEmpty() ? QString::fromUtf8(fallback) : loaded;
}

// Without a UI manager no question can be shown and the answer is IDNO, so the methods that ask
// before they replace or delete a preset then do neither.
int CPDE_PDHeaderFooterSettingsDlg::ask(const QString& question)
{
    return uiMgr
        ? uiMgr->MessageBox(question, qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION,
              QString(), nullptr, 0, this)
        : IDNO;
}

void CPDE_PDHeaderFooterSettingsDlg::message(const QString& textValue, unsigned icon)
{
    if (uiMgr)
        uiMgr->MessageBox(textValue, qx::platform::MB_OK | icon, QString(), nullptr, 0, this);
}

void CPDE_PDHeaderFooterSettingsDlg::build()
{
    // A first title; OnInitDialog sets the one for adding or updating once the mode is known.
    setWindowTitle(QStringLiteral("Add Header and Footer"));
    view = new CPDE_PDHeaderFooterView(settings, owner);
    IPDE_App* app = GetApp();

    // Presets.
    m_presets = withId(new QComboBox(this), 2633);
    m_presets->setAccessibleName(QStringLiteral("Saved Settings"));
    auto* presetLabel = withId(new QLabel(QStringLiteral("Saved Settings:"), this), 2693);
    presetLabel->setBuddy(m_presets);
    m_delete = withId(new QPushButton(QStringLiteral("Delete"), this), 2691);
    m_save = withId(new QPushButton(QStringLiteral("S&ave Settings..."), this), 2692);
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(presetLabel);
    presetRow->addWidget(m_presets, 1);
    presetRow->addWidget(m_delete);
    presetRow->addWidget(m_save);

    // Font.
    auto* fontGroup = withId(new QGroupBox(QStringLiteral("Font"), this), 2670);
    m_fontList = withId(new CPDE_ComboBox(fontGroup), 2634);
    m_fontList->setAccessibleName(QStringLiteral("Name"));
    auto* nameLabel = withId(new QLabel(QStringLiteral("&Name:"), fontGroup), 2671);
    nameLabel->setBuddy(m_fontList);
    m_sizeList = withId(new QComboBox(fontGroup), 2635);
    m_sizeList->setEditable(true);
    // A typed size goes to onSizeTyped and is not added to the list.
    m_sizeList->setInsertPolicy(QComboBox::NoInsert);
    m_sizeList->setAccessibleName(QStringLiteral("Size"));
    auto* sizeLabel = withId(new QLabel(QStringLiteral("&Size:"), fontGroup), 2672);
    sizeLabel->setBuddy(m_sizeList);
    m_color = withId(new CPDE_ColorButton(fontGroup), 2636);
    m_color->setText(QStringLiteral("C"));
    m_color->setToolTip(QStringLiteral("Color"));
    m_color->setFixedSize(28, 24);
    m_underline = withId(new QPushButton(QStringLiteral("&U"), fontGroup), 2637);
    m_underline->hide();
    auto* fontRow = new QGridLayout(fontGroup);
    fontRow->addWidget(nameLabel, 0, 0);
    fontRow->addWidget(m_fontList, 0, 1);
    fontRow->addWidget(sizeLabel, 0, 2);
    fontRow->addWidget(m_sizeList, 0, 3);
    fontRow->addWidget(m_color, 0, 4);
    fontRow->addWidget(m_underline, 0, 5);
    fontRow->setColumnStretch(1, 1);

    // Margins.
    m_marginGroup = withId(new QGroupBox(QStringLiteral("Margin (%s)"), this), 2679);
    auto* marginGrid = new QGridLayout(m_marginGroup);
    struct MarginRow {
        const char* label;
        int labelId, editId, spinId;
        int row, column;
    };
    // 0 top, 1 left, 2 bottom, 3 right.
    const MarginRow rows[4] = {{"&Top:", 2680, 2639, 2681, 0, 0},
        {"&Left:", 2684, 2640, 2685, 0, 3}, {"&Bottom:", 2682, 2641, 2683, 1, 0},
        {"&Right:", 2686, 2642, 2687, 1, 3}};
    // k is the margin's index throughout: m_margins, m_marginSpins, marginOf and pageDimension use
    // the same numbers. Opposite sides are two apart, so (k + 2) % 4 finds the other one, and an
    // even k is a vertical margin.
    for (int k = 0; k < 4; ++k) {
        const MarginRow& r = rows[k];
        auto* edit = withId(new CPDE_PDNumberEdit(owner, m_marginGroup), r.editId);
        edit->SetApp(app);
        // "&Top:" loses the mnemonic sign and then the colon, which leaves "Top" as the accessible
        // name.
        QString plain = QString::fromLatin1(r.label).remove(u'&');
        plain.chop(1);
        edit->setAccessibleName(plain);
        edit->setMaximumWidth(80);
        auto* label = withId(new QLabel(QString::fromLatin1(r.label), m_marginGroup), r.labelId);
        label->setBuddy(edit);
        auto* spin = withId(new CPDE_PDSpinButtons(m_marginGroup), r.spinId);
        marginGrid->addWidget(label, r.row, r.column);
        marginGrid->addWidget(edit, r.row, r.column + 1);
        marginGrid->addWidget(spin, r.row, r.column + 2);
        m_margins[size_t(k)] = edit;
        m_marginSpins[size_t(k)] = spin;
        connect(edit, &CPDE_PDNumberEdit::numberChanged, this, [this, k] { onMarginChanged(k); });
        // Up makes the margin larger: the notification's delta is the negative step.
        connect(
            spin, &CPDE_PDSpinButtons::stepped, this, [this, k](int d) { OnMarginSpin(k, -d); });
    }
    m_appearanceLink = withId(
        new CPDE_PD_HpperLinkCtrl(QStringLiteral("Appearance Options..."), m_marginGroup), 2643);
    marginGrid->addWidget(m_appearanceLink, 2, 0, 1, 6, Qt::AlignLeft);
    auto* topRow = new QHBoxLayout;
    topRow->addWidget(fontGroup, 1);
    topRow->addWidget(m_marginGroup, 1);

    // Boxes.
    struct BoxRow {
        const char* label;
        int labelId;
    };
    const BoxRow boxes[6] = {{"Left H&eader Text", 2673}, {"&Center Header Text", 2674},
        {"Right &Header Text", 2675}, {"Left &Footer Text", 2676}, {"Center Footer Te&xt", 2677},
        {"R&ight Footer Text", 2678}};
    auto* boxGrid = new QGridLayout;
    // The box index sets the control id and the place. Box 4 gets id 2648 and, with row (4 / 3) *
    // 2 = 2 and column 1, its label in grid row 2 and its edit in row 3.
    for (int i = 0; i < 6; ++i) {
        auto* edit = withId(new CPDE_PDBoxTextEdit(this), 2644 + i);
        edit->setAccessibleName(QString::fromLatin1(boxes[i].label).remove(u'&'));
        edit->setFixedHeight(56);
        auto* label =
            withId(new QLabel(QString::fromLatin1(boxes[i].label), this), boxes[i].labelId);
        label->setBuddy(edit);
        const int row = (i / 3) * 2, column = i % 3;
        boxGrid->addWidget(label, row, column);
        boxGrid->addWidget(edit, row + 1, column);
        m_boxes[size_t(i)] = edit;
        connect(edit, &QPlainTextEdit::textChanged, this, [this, i] { onBoxChanged(i); });
        connect(
            edit, &CPDE_PDBoxTextEdit::focusEntered, this, [this, edit] { lastTextBox = edit; });
    }

    // Insert buttons and options.
    m_showPreview = withId(new QCheckBox(QStringLiteral("Show Previe&w"), this), 2650);
    m_insertPage = withId(new QPushButton(QStringLiteral("Insert Page Nu&mber"), this), 2651);
    m_insertBates = withId(new QPushButton(QStringLiteral("Insert Bates N&umber..."), this), 2652);
    m_insertDate = withId(new QPushButton(QStringLiteral("Insert &Date"), this), 2653);
    m_pageFormatLink = withId(
        new CPDE_PD_HpperLinkCtrl(QStringLiteral("Page number and date format"), this), 2654);
    m_pageRangeLink =
        withId(new CPDE_PD_HpperLinkCtrl(QStringLiteral("Page Range Options..."), this), 2655);
    auto* insertRow = new QHBoxLayout;
    insertRow->addWidget(m_showPreview);
    insertRow->addStretch();
    insertRow->addWidget(m_insertPage);
    insertRow->addWidget(m_insertBates);
    insertRow->addWidget(m_insertDate);
    insertRow->addWidget(m_pageFormatLink);
    insertRow->addWidget(m_pageRangeLink);

    // Preview part: exactly the height that collapsing takes away.
    m_previewPart = new QWidget(this);
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    m_previewPart->setFixedHeight(CollapseOffset(dpi));
    auto* previewGroup = withId(new QGroupBox(QStringLiteral("Preview"), m_previewPart), 2688);
    auto* pageLabel = withId(new QLabel(QStringLiteral("Preview Pa&ge:"), previewGroup), 2689);
    m_previewPage = withId(new QLineEdit(previewGroup), 2656);
    // The validator lets negative and too large numbers through; onPreviewPageChanged brings them
    // into the page range.
    m_previewPage->setValidator(new QIntValidator(-999999, 999999, m_previewPage));
    m_previewPage->setMaximumWidth(60);
    m_previewPage->setAccessibleName(QStringLiteral("Preview Page"));
    pageLabel->setBuddy(m_previewPage);
    m_previewSpin = withId(new CPDE_PDSpinButtons(previewGroup), 2690);
    // The constructors made the preview a child of the dialog; here it moves into the group, so
    // that it is hidden and shown together with the preview part.
    preview->setParent(previewGroup);
    withId(preview, 2657);
    preview->setAccessibleName(QStringLiteral("Dynamic Preview"));
    preview->setMinimumHeight(120);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(pageLabel);
    pageRow->addWidget(m_previewPage);
    pageRow->addWidget(m_previewSpin);
    pageRow->addStretch();
    auto* previewLayout = new QVBoxLayout(previewGroup);
    previewLayout->addLayout(pageRow);
    previewLayout->addWidget(preview, 1);
    auto* partLayout = new QVBoxLayout(m_previewPart);
    partLayout->setContentsMargins(0, 6, 0, 0);
    partLayout->addWidget(previewGroup);

    m_ok = withId(new QPushButton(QStringLiteral("OK"), this), IDOK);
    m_ok->setDefault(true);
    m_cancel = withId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(m_ok);
    okRow->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // The dialog follows the size of its layout, so hiding the preview part makes the window
    // shorter and showing it brings the height back.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(presetRow);
    layout->addSpacing(6);
    layout->addLayout(topRow);
    layout->addSpacing(6);
    layout->addLayout(boxGrid);
    layout->addSpacing(6);
    layout->addLayout(insertRow);
    layout->addWidget(m_previewPart);
    layout->addSpacing(8);
    layout->addLayout(okRow);
    setMinimumWidth(860);

    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_insertPage, &QPushButton::clicked, this, [this] { OnInsertPageNumber(); });
    connect(m_insertDate, &QPushButton::clicked, this, [this] { OnInsertDate(); });
    connect(m_insertBates, &QPushButton::clicked, this, [this] { OnInsertBates(); });
    connect(m_pageFormatLink, &QPushButton::clicked, this, [this] { OnPageNumberFormat(); });
    connect(m_appearanceLink, &QPushButton::clicked, this, [this] { OnAppearanceOptions(); });
    connect(m_pageRangeLink, &QPushButton::clicked, this, [this] { OnPageRangeOptions(); });
    connect(m_color, &QPushButton::clicked, this, [this] { OnColor(); });
    connect(m_underline, &QPushButton::clicked, this, [this] { onUnderline(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSavePreset(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDeletePreset(); });
    // activated comes only from a choice by the user, so a setCurrentIndex in the code selects a
    // row without loading a preset or resetting the settings.
    connect(m_presets, &QComboBox::activated, this, [this](int i) { OnPresetChosen(i); });
    connect(m_fontList, &CPDE_ComboBox::SelChange, this, [this](int i) { onFontChosen(i); });
    connect(m_sizeList, &QComboBox::activated, this, [this](int i) { onSizeChosen(i); });
    connect(m_sizeList->lineEdit(), &QLineEdit::textEdited, this,
        [this](const QString& t) { onSizeTyped(t); });
    // clicked, not toggled: SetPreviewShown sets the check mark itself and must not be called
    // again for that.
    connect(m_showPreview, &QCheckBox::clicked, this, [this](bool on) { SetPreviewShown(on); });
    // Unlike textChanged, textEdited is not sent for the corrected number that the handler writes
    // back into the field.
    connect(m_previewPage, &QLineEdit::textEdited, this, [this] { onPreviewPageChanged(false); });
    connect(
        m_previewPage, &QLineEdit::editingFinished, this, [this] { onPreviewPageChanged(true); });
    connect(m_previewSpin, &CPDE_PDSpinButtons::stepped, this, [this](int d) { onPreviewSpin(d); });
}

// ---- filter ----

bool CPDE_PDHeaderFooterSettingsDlg::ShowAnnot(CPE_CoreAnnot* annot)
{
    // In update mode the preview leaves out the annotations that the element already has in the
    // document, so that the old header is not drawn together with the new one. In add mode, or
    // when an object needed for the test is missing, the annotation is shown.
    if (updateMode != 1 || !annot || !document || !element || !preview)
        return true;
    // The preview hands over a core annotation but IsOwnAnnot takes a CReader_Annot, so the match
    // is looked up by dictionary on the document's own page. A page index below 0 counts as the
    // first page.
    IPDE_PEPage* page =
        document->GetPage(preview->GetPageIndex() < 0 ? 0 : preview->GetPageIndex());
    CReader_Annot* found = page ? page->FindAnnotByDict(annot->dictionary()) : nullptr;
    return !found || !element->IsOwnAnnot(found);
}

// Follows the same rule for page content as ShowAnnot does for annotations.
bool CPDE_PDHeaderFooterSettingsDlg::ShowPageObject(const qx::pdfcore::PageObject* object)
{
    if (updateMode != 1 || !element)
        return true;
    return !element->IsOwnPageObject(object);
}

// ---- run ----

qx::pdfcore::Document* CPDE_PDHeaderFooterSettingsDlg::workDocument() const
{
    // The document open in the editor wins over the core one. Null means that there is neither,
    // and callers have to test for it.
    if (document)
        return document->GetPDFDocument();
    return coreDocument.isOpen() ? const_cast<qx::pdfcore::Document*>(&coreDocument) : nullptr;
}

int CPDE_PDHeaderFooterSettingsDlg::pageCount() const
{
    if (document)
        return document->GetPageCount();
    return coreDocument.isOpen() ? coreDocument.pageCount() : 0;
}

// Returns 2 when the search is cancelled or the user does not want to add a new header, 0 when the
// question about an existing one ends with neither IDOK nor IDCANCEL, and otherwise the result of
// DoModal. A batch run, or a dialog without an element, skips the search and keeps its mode.
int CPDE_PDHeaderFooterSettingsDlg::RunHeaderFooterDialog(int batchFlag)
{
    if (!batchFlag && element && document) {
        const int found = element->FindInDocument(nullptr, false);
        if (found == qx::pagedesign::kFindCancelled)
            return 2;
        if (found == qx::pagedesign::kFindFound && !updateMode) {
            CPDE_PDExistElementDlg exist(owner, this->parentWidget());
            exist.SetKindName(text(6175, "Header&&Footer"));
            const int answer = exist.DoModal();
            if (answer == IDOK) {
                // IDOK edits the header that was found. IDCANCEL does not close anything here: it
                // ends the element's session and goes on in add mode.
                updateMode = 1;
            } else if (answer == IDCANCEL) {
                element->EndSession();
            } else {
                return 0;
            }
        } else if (found == qx::pagedesign::kFindNone && updateMode) {
            if (ask(text(4512,
                    "QuorixPDF can not find any header and footer in this file. Would you like "
                    "to add a new one?")) != IDYES)
                return 2;
            // With nothing to update, the run goes on as an add.
            updateMode = 0;
        }
    }
    batchMode = batchFlag ? 1 : 0;
    // A batch run starts with a Bates style, so showInsertButtons offers the Bates button at
    // first.
    if (batchMode)
        settings->pageNumberStyle = qx::pagedesign::kPageStyleBates;
    // The smallest width and the smallest height of the pages bound the margins. The two are taken
    // apart: pages of 612 x 792 and 595 x 842 give 595 x 792. fabs copes with box corners that
    // come in either order.
    minPageWidth = 0;
    minPageHeight = 0;
    if (qx::pdfcore::Document* doc = workDocument()) {
        const int count = pageCount();
        for (int i = 0; i < count; ++i) {
            try {
                qx::pdfcore::Rect box;
                qx::pagedesign::GetRotatedPageBox(qx::pdfcore::pageDictionary(*doc, i), box);
                const float w = std::fabs(box.x1 - box.x0), h = std::fabs(box.y1 - box.y0);
                minPageWidth = i == 0 ? w : std::min(minPageWidth, w);
                minPageHeight = i == 0 ? h : std::min(minPageHeight, h);
            } catch (...) {}
        }
    }
    return DoModal();
}

// ---- set-up ----

BOOL CPDE_PDHeaderFooterSettingsDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    IPDE_App* app = GetApp();
    IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
    if (IReader_DialogScrollBar* bars = ui ? ui->GetDialogScrollBar() : nullptr)
        bars->AttachToDialog(this);
    m_insertPage->setVisible(!batchMode);
    m_insertBates->setVisible(batchMode != 0);
    setWindowTitle(updateMode ? text(4508, "Update Header and Footers")
                              : text(4442, "Add Headers and Footers"));

    // Fonts: the standard five, a separator, then the system's.
    m_fontList->clear();
    for (const char* name : {"Courier", "Helvetica", "Symbol", "Times Roman", "ZapfDingbats"})
        m_fontList->AddItem(QString::fromLatin1(name));
    // The separator is a row with no text and -1 as its data; selectFont passes over rows without
    // text.
    m_fontList->SetItemData(m_fontList->AddItem(QString()), -1);
    if (IPDE_SysFont* fonts = owner ? owner->GetSysFonts() : nullptr) {
        QString previous;
        for (int i = 0; i < fonts->GetCount(); ++i) {
            QString face, english;
            fonts->GetAt(i, face, english);
            // Only neighbours are compared, so a repeated face is dropped when the system list
            // gives its entries one after another.
            if (face.isEmpty() || face == previous)
                continue;
            m_fontList->AddItem(face);
            previous = face;
        }
    }
    {
        // The popup gets the width of the longest name plus the scroll bar and one digit, so that
        // names are not cut off where the closed box is narrower.
        const QFontMetrics metrics(m_fontList->font());
        int widest = 0;
        for (int i = 0; i < m_fontList->count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(m_fontList->itemText(i)));
        m_fontList->view()->setMinimumWidth(widest +
            style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
            metrics.horizontalAdvance(QStringLiteral("0")));
    }
    m_sizeList->clear();
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_sizeList->addItem(QString::number(size));

    // Preview.
    preview->SetSplitMode(true);
    // The preview asks this dialog through ShowAnnot and ShowPageObject what to show, and the view
    // draws after the page. Both are in place before the first SetPage.
    preview->filter = this;
    preview->AddPostDrawHook(view);
    preview->SetPage(0);
    m_previewPage->setText(QStringLiteral("1"));

    for (CPDE_PDNumberEdit* edit : m_margins)
        edit->SetMode(CPDE_PDNumberEdit::kDecimal);
    // Ranges are set before LoadControls, which puts the first values into these edits.
    m_margins[0]->SetRange(0, minPageHeight);
    m_margins[2]->SetRange(0, minPageHeight);
    m_margins[1]->SetRange(0, minPageWidth);
    m_margins[3]->SetRange(0, minPageWidth);

    // Until a box has had the focus, the insert buttons write into the left header box.
    lastTextBox = m_boxes[0];
    underlineOnBitmap = bitmapOf(app, 613);
    underlineOffBitmap = bitmapOf(app, 614);
    if (underlineOffBitmap)
        m_underline->setIcon(QIcon(*underlineOffBitmap));

    // The module keeps this choice, so the next dialog opens with the preview shown or hidden as
    // the user left it.
    const bool hidden = owner && owner->GetHeaderFooterPreviewHidden();
    m_showPreview->setChecked(!hidden);
    if (hidden)
        m_previewPart->hide();

    LoadControls();
    // From here on the handlers that test this flag act; until now they ignored what LoadControls
    // put into the controls.
    initialised = 1;

    // Presets: "[None specified]", then the saved files by name.
    freePresetData();
    m_presets->clear();
    m_presets->addItem(text(4542, "[None specified]"));
    QStringList files;
    qx::pagedesign::ListFiles(presetFolder(), QStringLiteral("*.xml;"), files);
    // Row 0 stands for no preset and has no path. Each row added here holds its file's path as
    // item data, which loading, replacing and deleting depend on. completeBaseName keeps dots
    // within a name: "a.b.xml" is listed as "a.b".
    for (const QString& path : files)
        m_presets->addItem(QFileInfo(path).completeBaseName(), path);
    m_presets->setCurrentIndex(0);
    m_delete->setEnabled(false);

    if (app)
        app->LocalizeDialog(nullptr, QByteArray(kSection), this, kDialogId);
    return 1;
}

QString CPDE_PDHeaderFooterSettingsDlg::presetFolder() const
{
    return qx::pagedesign::PresetFolder(QString::fromLatin1(kPresetKind));
}

int CPDE_PDHeaderFooterSettingsDlg::DialogUnit() const
{
    IPDE_App* app = GetApp();
    // Turns the app's page unit into the number that PointsToUnit and UnitToPoints take and that
    // indexes kUnitNames in LoadControls: 0, 2 and 3 become 0, 3 and 4, and anything else, also no
    // app, becomes 1. An app unit of 2 thus shows as centimeters. The result is never 2, which is
    // why the name table has an empty entry there.
    switch (app ? app->GetPageUnit() : 1) {
    case 0:
        return 0;
    case 2:
        return 3;
    case 3:
        return 4;
    default:
        return 1;
    }
}

// A PDF page can scale its own coordinates, so lengths are converted with the user unit of the
// page in the preview. Without a document, without pages or with a page that cannot be read it is
// 1, which leaves them unscaled.
float CPDE_PDHeaderFooterSettingsDlg::userUnit() const
{
    qx::pdfcore::Document* doc = workDocument();
    if (!doc || pageCount() <= 0)
        return 1;
    try {
        const qx::pdfcore::Object page =
            qx::pdfcore::pageDictionary(*doc, std::max(0, preview->GetPageIndex()));
        return qx::pagedesign::GetUserUnit(&page);
    } catch (...) {
        return 1;
    }
}

// Returns a reference into the settings, so that callers can assign through it. An index other
// than 0, 1 and 2 means the right margin.
float& CPDE_PDHeaderFooterSettingsDlg::marginOf(int which)
{
    switch (which) {
    case 0:
        return settings->topMargin;
    case 1:
        return settings->leftMargin;
    case 2:
        return settings->bottomMargin;
    default:
        return settings->rightMargin;
    }
}

float CPDE_PDHeaderFooterSettingsDlg::pageDimension(int which) const
{
    // Top and bottom are measured against the smallest height, left and right against the smallest
    // width. With a user unit of 1, 792 points are 11 when the dialog shows inches.
    const float points = which % 2 == 0 ? minPageHeight : minPageWidth;
    return qx::pagedesign::PointsToUnit(points, userUnit(), DialogUnit());
}

void CPDE_PDHeaderFooterSettingsDlg::showMargins()
{
    // Without m_filling a SetDecimalValue could come back through onMarginChanged, which would
    // store the rounded value on display in place of the exact points.
    m_filling = true;
    for (int k = 0; k < 4; ++k)
        m_margins[size_t(k)]->SetDecimalValue(
            qx::pagedesign::PointsToUnit(marginOf(k), userUnit(), DialogUnit()));
    m_filling = false;
}

void CPDE_PDHeaderFooterSettingsDlg::selectFont()
{
    // Takes the first row that starts with the font name, whatever the case: "times" finds "Times
    // Roman". The standard fonts come first in the list and so win over system fonts with the same
    // beginning. An empty name, or one that is not found, selects row 0.
    int index = 0;
    if (!settings->fontName.isEmpty())
        for (int i = 0; i < m_fontList->count(); ++i)
            if (!m_fontList->itemText(i).isEmpty() &&
                m_fontList->itemText(i).startsWith(settings->fontName, Qt::CaseInsensitive)) {
                index = i;
                break;
            }
    m_fontList->setCurrentIndex(index);
}

void CPDE_PDHeaderFooterSettingsDlg::showUnderline()
{
    QPixmap* bitmap = settings->underline ? underlineOnBitmap : underlineOffBitmap;
    if (bitmap)
        m_underline->setIcon(QIcon(*bitmap));
}

void CPDE_PDHeaderFooterSettingsDlg::LoadControls()
{
    // The page choice of the settings shown, so a preset saved now holds it.
    allPages = settings->start < 0 && settings->end < 0 ? 1 : 0;
    // A single flag means that subset; both set or both clear count as all pages.
    oddEvenChoice = settings->even && !settings->odd ? 1 : settings->odd && !settings->even ? 2 : 0;
    oddEvenText = text(kChoiceIds[oddEvenChoice], kChoiceTexts[oddEvenChoice]);
    m_filling = true;
    const int count = pageCount();
    // The preview opens on the first page that the settings select. SetPage comes before the
    // shrink, which is applied to the page now in the preview.
    for (int i = 0; i < count; ++i)
        if (settings->PageRangeContains(i)) {
            m_previewPage->setText(QString::number(i + 1));
            preview->SetPage(i);
            if (settings->shrink && !updateMode)
                ApplyPreviewShrink();
            break;
        }
    for (int i = 0; i < qx::pagedesign::kHFBoxCount; ++i)
        m_boxes[size_t(i)]->setPlainText(settings->GetBoxText(i));
    static const char* const kUnitNames[] = {"Points", "Inches", "", "Centimeters", "pc"};
    static const int kUnitIds[] = {4416, 4398, 0, 4420, 5267};
    const int unit = DialogUnit();
    QString caption = text(4544, "Margin (%s)");
    caption.replace(QStringLiteral("%s"), text(kUnitIds[unit], kUnitNames[unit]));
    m_marginGroup->setTitle(caption);
    m_filling = false;
    // showMargins clears m_filling when it ends, so it must come after the boxes are filled.
    showMargins();
    m_color->SetColor(settings->color);
    m_color->update();
    selectFont();
    // The edit shows whole sizes: 10.5 appears as 10, while the settings keep 10.5 until a size is
    // chosen or typed. setEditText does not raise textEdited, so onSizeTyped is not called.
    m_sizeList->setEditText(QString::number(int(settings->fontSize)));
    showUnderline();
    showInsertButtons();
}

void CPDE_PDHeaderFooterSettingsDlg::ApplyPreviewShrink()
{
    // The extra matrix is for add mode; in update mode the preview page is left as it is. The
    // matrix depends on the page and the settings, so this has to be called again after SetPage
    // and after a change of the shrink option or of the top or bottom margin.
    if (updateMode)
        return;
    CPDE_PDPreviewPage* page = preview->GetPreviewPage();
    qx::pdfcore::Document* doc = workDocument();
    if (!page || !doc)
        return;
    if (settings->shrink) {
        try {
            const qx::pdfcore::Matrix m = CPDE_PDHeaderFooterElement::GetShrinkMatrix(
                *settings, qx::pdfcore::pageDictionary(*doc, page->GetPageIndex()));
            page->SetExtraMatrix(&m);
        } catch (...) {}
    } else {
        page->SetExtraMatrix(nullptr);
    }
}

void CPDE_PDHeaderFooterSettingsDlg::refresh(bool erase)
{
    if (preview)
        preview->Refresh(erase);
}

void CPDE_PDHeaderFooterSettingsDlg::showInsertButtons()
{
    // One of the two buttons is visible afterwards, and the style decides which: at
    // kPageStyleBates or above it is the Bates button, below that the page number button, also in
    // a batch run where a preset or the format dialog chose a lower style.
    if (!batchMode && settings->pageNumberStyle < qx::pagedesign::kPageStyleBates) {
        m_insertPage->setVisible(true);
        m_insertBates->setVisible(false);
    } else if (settings->pageNumberStyle >= qx::pagedesign::kPageStyleBates) {
        m_insertPage->setVisible(false);
        m_insertBates->setVisible(true);
    } else {
        m_insertPage->setVisible(true);
        m_insertBates->setVisible(false);
    }
}

// ---- boxes ----

void CPDE_PDHeaderFooterSettingsDlg::onBoxChanged(int box)
{
    if (!initialised || m_filling)
        return;
    settings->BoxText(box) = m_boxes[size_t(box)]->toPlainText();
    refresh();
}

// Finds the box for an insert: the focused one, else the one that had the focus last, else the
// left header box. The result is always one of m_boxes, which insertToken relies on when it turns
// the pointer into an index.
CPDE_PDBoxTextEdit* CPDE_PDHeaderFooterSettingsDlg::currentBox() const
{
    // The focused box, also when the window is not active.
    for (CPDE_PDBoxTextEdit* edit : m_boxes)
        if (edit->hasFocus() || edit == focusWidget())
            return edit;
    for (CPDE_PDBoxTextEdit* edit : m_boxes)
        if (edit == lastTextBox)
            return edit;
    return m_boxes[0];
}

// With keepSelection the token goes in before the selected text, which stays; without it the token
// replaces the selection. In "ABC" with "B" selected, a five-character token gives "A", the token
// and "BC", and the cursor ends at 2 + 5 = 7, just behind the "B".
void CPDE_PDHeaderFooterSettingsDlg::insertToken(const QString& token, bool keepSelection)
{
    CPDE_PDBoxTextEdit* box = currentBox();
    QTextCursor cursor = box->textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    if (keepSelection) {
        // setPosition drops the selection first, since insertText would otherwise overwrite it.
        cursor.setPosition(start);
        cursor.insertText(token);
        cursor.setPosition(end + int(token.size()));
    } else {
        cursor.removeSelectedText();
        cursor.insertText(token);
    }
    box->setTextCursor(cursor);
    box->setFocus();
    box->ensureCursorVisible();
    // Stored here as well, because onBoxChanged does nothing until the dialog is initialised.
    settings->BoxText(int(std::find(m_boxes.begin(), m_boxes.end(), box) - m_boxes.begin())) =
        box->toPlainText();
    refresh();
}

void CPDE_PDHeaderFooterSettingsDlg::OnInsertPageNumber()
{
    QString name;
    qx::pagedesign::GetPageStyleName(settings->pageNumberStyle, name);
    // The token is the name of the style between "<<" and ">>". The space after it keeps it apart
    // from what is typed or inserted next.
    insertToken(QStringLiteral("<<") + name + QStringLiteral(">> "), false);
}

void CPDE_PDHeaderFooterSettingsDlg::OnInsertDate()
{
    QString name;
    qx::pagedesign::GetDateFormatName(settings->dateStyle, name);
    insertToken(QStringLiteral("<<") + name + QStringLiteral(">> "), false);
}

void CPDE_PDHeaderFooterSettingsDlg::OnInsertBates()
{
    // This dialog supplies the whole token itself. Text selected in the box is kept, unlike with
    // the page number and date tokens.
    CPDE_PDBatesNumberingOptDlg dialog(uiMgr, this);
    if (dialog.DoModal() != IDOK)
        return;
    QString token;
    if (dialog.GetMacroText(token))
        insertToken(token, true);
}

void CPDE_PDHeaderFooterSettingsDlg::OnPageNumberFormat()
{
    if (!initialised)
        return;
    // The format dialog works on copies, so a cancel changes nothing. A new style is used for
    // tokens inserted from now on; the text already in the boxes is not rewritten.
    CPDE_HF_PageNumDataFormatDlg dialog(owner, batchMode, this);
    dialog.SetDateStyle(settings->dateStyle);
    dialog.SetPageStyle(settings->pageNumberStyle);
    dialog.SetPageOffset(settings->pageOffset);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    settings->dateStyle = dialog.GetDateStyle();
    settings->pageNumberStyle = dialog.GetPageStyle();
    m_insertPage->setVisible(settings->pageNumberStyle < qx::pagedesign::kPageStyleBates);
    m_insertBates->setVisible(settings->pageNumberStyle >= qx::pagedesign::kPageStyleBates);
    settings->pageOffset = dialog.GetPageOffset();
    refresh();
}

// ---- font ----

void CPDE_PDHeaderFooterSettingsDlg::onFontChosen(int index)
{
    if (index < 0)
        return;
    settings->fontName = m_fontList->itemText(index);
    refresh();
}

void CPDE_PDHeaderFooterSettingsDlg::onSizeChosen(int index)
{
    if (index < 0)
        return;
    settings->fontSize = float(m_sizeList->itemText(index).toInt());
    refresh();
}

void CPDE_PDHeaderFooterSettingsDlg::onSizeTyped(const QString& typed)
{
    if (!initialised)
        return;
    // toInt gives 0 for text that is not a whole number, so an empty field, "abc" and "10.5" all
    // become 8, as do 0 and negative sizes.
    int value = typed.trimmed().toInt();
    if (value <= 0) {
        value = 8;
        // The corrected size stands selected, so typing replaces it.
        m_sizeList->setEditText(QString::number(value));
        m_sizeList->lineEdit()->selectAll();
    }
    settings->fontSize = float(value);
    refresh();
}

void CPDE_PDHeaderFooterSettingsDlg::OnColor()
{
    IPDE_App* app = GetApp();
    IPDE_Annot* annots = app ? GetBaseAnnotInterface(app) : nullptr;
    IGlobalWnd* common = annots ? annots->GetCommonControls() : nullptr;
    if (!common)
        return;
    // chosen starts as the present color, so a picker that leaves it untouched counts as no
    // change.
    COLORREF chosen = settings->color;
    const QRect anchor(m_color->mapToGlobal(QPoint(0, 0)), m_color->size());
    if (!common->PickColor(this, anchor, settings->color, &chosen) || chosen == settings->color)
        return;
    settings->color = chosen;
    m_color->SetColor(chosen);
    m_color->update();
    refresh();
}

void CPDE_PDHeaderFooterSettingsDlg::onUnderline()
{
    settings->underline = settings->underline ? 0 : 1;
    showUnderline();
    refresh();
}

// ---- margins ----

void CPDE_PDHeaderFooterSettingsDlg::onMarginChanged(int which)
{
    if (!initialised || m_filling)
        return;
    CPDE_PDNumberEdit* edit = m_margins[size_t(which)];
    CPDE_PDNumberEdit* opposite = m_margins[size_t((which + 2) % 4)];
    // The typed value itself; the edit's range would hold back a value above it.
    double v = qx::pagedesign::RoundTo(qx::pagedesign::ParseDecimal(edit->text()), 2);
    const double o = opposite->GetDecimalValue();
    // v, o and d are in the unit on display, while the settings hold points, so the result is
    // converted before it is compared and stored.
    const double d = pageDimension(which);
    // SetDecimalValue below may raise numberChanged; m_filling keeps that from entering this
    // method again.
    m_filling = true;
    if (v < 0) {
        edit->SetDecimalValue(0);
        v = 0;
    }
    const double limit = std::floor((d - o) * 100 + 5) / 100;
    if (limit < v) {
        edit->SetMax(limit);
        edit->SetDecimalValue(limit);
        v = limit;
    }
    m_filling = false;
    const float m = qx::pagedesign::UnitToPoints(float(v), userUnit(), DialogUnit());
    // A text that stands for the stored margin changes nothing. The small tolerance absorbs the
    // float rounding of the conversion.
    if (std::fabs(m - marginOf(which)) <= 0.0001f)
        return;
    // The opposite edit may take what this margin leaves: with 11 for the page and 2 here, its
    // maximum becomes 9.
    opposite->SetMax(d - v);
    marginOf(which) = m;
    if (which % 2 == 0)
        ApplyPreviewShrink();
    refresh();
}

void CPDE_PDHeaderFooterSettingsDlg::OnMarginSpin(int which, int delta)
{
    CPDE_PDNumberEdit* edit = m_margins[size_t(which)];
    CPDE_PDNumberEdit* opposite = m_margins[size_t((which + 2) % 4)];
    const double v = edit->GetDecimalValue();
    const double o = opposite->GetDecimalValue();
    const double d = pageDimension(which);
    // One step is a tenth of the shown unit, and a negative delta raises the value: 0.5 with delta
    // -1 gives (5 + 1) / 10 = 0.6. The result is then held between 0 and what the opposite margin
    // leaves.
    double w = (v * 10 - delta) / 10;
    if (w < 0)
        w = 0;
    if (w > d - o)
        w = d - o;
    m_filling = true;
    // The maximum is set before the value, as an older, lower maximum could hold the value back.
    edit->SetMax(d - o);
    edit->SetDecimalValue(w);
    m_filling = false;
    opposite->SetMax(d - w);
    marginOf(which) = qx::pagedesign::UnitToPoints(float(w), userUnit(), DialogUnit());
    if (which % 2 == 0)
        ApplyPreviewShrink();
    refresh();
}

// ---- appearance and pages ----

void CPDE_PDHeaderFooterSettingsDlg::OnAppearanceOptions()
{
    CPDE_HF_AppOptDlg dialog(owner, this);
    dialog.SetOptions(settings->shrink, settings->fixedPrint);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // Only a change of the shrink option alters the preview, so only that brings a repaint;
    // fixedPrint is just stored.
    if (dialog.GetShrink() != settings->shrink) {
        settings->shrink = dialog.GetShrink();
        ApplyPreviewShrink();
        refresh();
    }
    settings->fixedPrint = dialog.GetFixedPrint();
}

void CPDE_PDHeaderFooterSettingsDlg::OnPageRangeOptions()
{
    CPDE_PDPageRangeDlg dialog(owner, this);
    dialog.pageCount = pageCount();
    dialog.SetRange(settings->start, settings->end, settings->even, settings->odd);
    if (dialog.DoModal() != IDOK)
        return;
    // The range dialog counts pages from 1 and the settings from 0, with -1 at both ends for all
    // pages: pages 3 to 5 are stored as 2 and 4.
    if (dialog.allPages) {
        settings->start = -1;
        settings->end = -1;
    } else {
        settings->start = dialog.fromPage - 1;
        settings->end = dialog.toPage - 1;
    }
    // allPages and oddEvenText hold the choice in the form in which OnSavePreset writes it.
    allPages = dialog.allPages;
    oddEvenChoice = dialog.subset;
    const int choice = oddEvenChoice >= 0 && oddEvenChoice <= 2 ? oddEvenChoice : 0;
    oddEvenText = text(kChoiceIds[choice], kChoiceTexts[choice]);
    // Subset 1 keeps the even pages, 2 the odd pages and any other value both, so at least one
    // flag is set.
    settings->even = oddEvenChoice == 1 ? 1 : oddEvenChoice == 2 ? 0 : 1;
    settings->odd = oddEvenChoice == 1 ? 0 : 1;
    refresh();
}

void CPDE_PDHeaderFooterSettingsDlg::onPreviewPageChanged(bool leaving)
{
    if (!initialised && !leaving)
        return;
    const int count = pageCount();
    int value = m_previewPage->text().toInt();
    // The upper limit comes first, so a document with no pages still ends at 1. With 10 pages, 25
    // becomes 10, while -3, 0 and an empty field become 1.
    if (value > count)
        value = count;
    if (value <= 0)
        value = 1;
    if (m_previewPage->text() != QString::number(value))
        m_previewPage->setText(QString::number(value));
    // The shrink matrix is made for one page, so a new page needs its own.
    if (preview->GetPageIndex() != value - 1) {
        preview->SetPage(value - 1);
        ApplyPreviewShrink();
        refresh();
    }
}

void CPDE_PDHeaderFooterSettingsDlg::onPreviewSpin(int direction)
{
    const int count = pageCount();
    // std::clamp needs an upper bound that is not below the lower one, hence at least 1 when there
    // are no pages.
    const int value = std::clamp(m_previewPage->text().toInt() + direction, 1, std::max(1, count));
    m_previewPage->setText(QString::number(value));
    onPreviewPageChanged(true);
}

void CPDE_PDHeaderFooterSettingsDlg::showEvent(QShowEvent* event)
{
    // Runs once, before the first show, so that the window already appears at its fitted height.
    if (!m_fitted) {
        m_fitted = true;
        FitToScreen();
    }
    CPDE_DialogEx::showEvent(event);
}

void CPDE_PDHeaderFooterSettingsDlg::FitToScreen()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || !layout() || !m_previewPart)
        return;
    layout()->activate();
    // The fixed height set in build is also the maximum height, so it can be read while the part
    // is hidden.
    const int part = m_previewPart->maximumHeight();
    // A hidden part is not in the size hint, so its height is added: the dialog must also fit
    // after the user turns the preview on.
    const int natural = layout()->sizeHint().height() + (m_previewPart->isHidden() ? part : 0);
    // Room for the window frame and a panel of the desktop.
    const int room = screen->availableGeometry().height() - 64;
    if (natural <= room)
        return;
    // Never below what shows the page number row and the preview's least height.
    const int least = m_previewPart->layout() ? m_previewPart->layout()->minimumSize().height() : 0;
    // Only the preview part gives way. With a part of 300, a natural height of 900 and room for
    // 800 it gets 300 - (900 - 800) = 200, unless least is higher.
    m_previewPart->setFixedHeight(std::max(part - (natural - room), least));
    layout()->activate();
}

void CPDE_PDHeaderFooterSettingsDlg::SetPreviewShown(bool shown)
{
    m_showPreview->setChecked(shown);
    m_showPreview->setText(text(4485, "Show Previe&w"));
    if (owner)
        owner->SetHeaderFooterPreviewHidden(!shown);
    m_previewPart->setVisible(shown);
    if (layout())
        layout()->activate();
}

// ---- OK ----

void CPDE_PDHeaderFooterSettingsDlg::accept()
{
    // Takes the boxes once more, so that the tests below and the element work with the text on
    // screen.
    for (int i = 0; i < qx::pagedesign::kHFBoxCount; ++i)
        settings->BoxText(i) = m_boxes[size_t(i)]->toPlainText();
    if (settings->IsEmpty()) {
        // No keeps the dialog open for more text; any other answer ends it as a cancel, so empty
        // content is not applied.
        if (ask(text(4530, "The Header/Footer content is empty.")) == IDNO)
            return;
        reject();
        return;
    }
    // A range can be valid in itself and still select nothing, for example page 1 alone with even
    // pages only.
    if (!settings->PageRangeSelectsAny(pageCount())) {
        message(text(6181, "The page selection is not valid. Please select a valid page range."),
            qx::platform::MB_ICONINFORMATION);
        return;
    }
    // From here on the dialog closes, so the preset paths can go. Before the returns above, which
    // keep it open, they are still needed.
    freePresetData();
    // The dialog ends before the document is changed, so the outcome of Update or Apply does not
    // alter the dialog's result. Batch runs and dialogs without an element stop here.
    done(IDOK);
    if (element && document && !batchMode) {
        const int result = updateMode ? element->Update() : element->Apply(true);
        if (result == qx::pagedesign::kResultDone || result == qx::pagedesign::kResultCancelled)
            qx::pagedesign::RefreshDocumentViews(document, false);
    }
}

void CPDE_PDHeaderFooterSettingsDlg::reject()
{
    freePresetData();
    done(IDCANCEL);
}

void CPDE_PDHeaderFooterSettingsDlg::closeEvent(QCloseEvent* event)
{
    freePresetData();
    CPDE_DialogEx::closeEvent(event);
}

// Clears the file paths kept as item data. It may run more than once on the way out, as clearing
// an empty item changes nothing. Do not call it while the dialog stays in use: the rows would then
// have no path to load, replace or delete.
void CPDE_PDHeaderFooterSettingsDlg::freePresetData()
{
    if (!m_presets)
        return;
    for (int i = m_presets->count() - 1; i >= 0; --i)
        m_presets->setItemData(i, QVariant());
}

// ---- presets ----

void CPDE_PDHeaderFooterSettingsDlg::resetToDefaults()
{
    settings->Reset(owner);
    LoadControls();
    m_delete->setEnabled(false);
    // Needed even after LoadControls, which applies the shrink only when it is on: this call also
    // takes a matrix left by a preset off the page.
    ApplyPreviewShrink();
    refresh(true);
}

void CPDE_PDHeaderFooterSettingsDlg::OnSavePreset()
{
    // This local ask hides the method of the same name, hence this->ask further down.
    CPDE_PDGetNameOfSetDlg ask(this, owner);
    if (ask.DoModal() != IDOK || ask.name.isEmpty())
        return;
    const QString name = ask.name;
    int index = -1;
    // Row 0 is the entry for no preset, so the search starts at 1. Names are compared without
    // case: "Draft" and "draft" are the same preset.
    for (int i = 1; i < m_presets->count(); ++i)
        if (m_presets->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    if (index < 0) {
        m_presets->addItem(name);
        index = m_presets->count() - 1;
    } else if (this->ask(text(4543,
                   "This settings name already exists. Do you want to replace the exist "
                   "setting?")) != IDYES) {
        return;
    }
    m_presets->setCurrentIndex(index);
    const QString folder = presetFolder();
    if (!QDir().mkpath(folder))
        return;
    // A replaced preset keeps its own file, whatever the case of the name typed.
    const QString existing = m_presets->itemData(index).toString();
    const QString path =
        existing.isEmpty() ? folder + u'/' + name + QStringLiteral(".xml") : existing;
    pugi::xml_document xml;
    pugi::xml_node node = xml.append_child("headerFooter");
    auto attr = [&node](const char* key, const QString& value) {
        // Text goes into the XML as UTF-8, and OnPresetChosen turns it back with fromUtf8.
        node.append_attribute(key).set_value(value.toUtf8().constData());
    };
    const _tagPDE_PD_HAFSETTINGS& s = *settings;
    attr("FontName", s.fontName);
    attr("FontSize", number(s.fontSize));
    attr("UnderLine", QString::number(s.underline));
    attr("Embed", QString::number(s.embedFont));
    attr("Color", QString::number(s.color));
    attr("Left", number(s.leftMargin));
    attr("Top", number(s.topMargin));
    attr("Right", number(s.rightMargin));
    attr("Bottom", number(s.bottomMargin));
    for (int i = 0; i < qx::pagedesign::kHFBoxCount; ++i)
        attr(kBoxAttributes[i], s.GetBoxText(i));
    attr("DateFormat", QString::number(s.dateStyle));
    attr("PageNumFmt", QString::number(s.pageNumberStyle));
    attr("offset", QString::number(s.pageOffset));
    attr("shrink", QString::number(s.shrink));
    attr("fixedprint", QString::number(s.fixedPrint));
    attr("AllPages", QString::number(allPages ? 1 : 0));
    // The limits are left out for all pages, because OnPresetChosen then sets both to -1 itself.
    if (!allPages) {
        attr("nStart", QString::number(s.start));
        attr("nEnd", QString::number(s.end));
    }
    // The choice is stored as its shown text, and OnPresetChosen finds it again by comparing that
    // text with the strings for kChoiceIds.
    attr("OddEven", oddEvenText);
    // Collects the whole XML in memory, since replaceFileAtomically takes the finished bytes.
    struct Writer : pugi::xml_writer {
        QByteArray bytes;
        void write(const void* data, size_t size) override
        {
            bytes.append(static_cast<const char*>(data), qsizetype(size));
        }
    } writer;
    xml.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    if (!qx::platform::replaceFileAtomically(path, writer.bytes))
        return;
    // Only now does a new row get its path, after its file has been written.
    m_presets->setItemData(index, path);
    m_delete->setEnabled(true);
}

// Loads a preset over the current settings and then shows it. Row 0, a file that fails
// CheckPresetFile and a file without a headerFooter root all end in resetToDefaults; values are
// copied only after the root was found.
void CPDE_PDHeaderFooterSettingsDlg::OnPresetChosen(int index)
{
    if (index <= 0) {
        resetToDefaults();
        return;
    }
    m_delete->setEnabled(true);
    const QString path = m_presets->itemData(index).toString();
    if (!qx::pagedesign::CheckPresetFile(GetApp(), m_presets, index, path, presetKeywords())) {
        resetToDefaults();
        return;
    }
    pugi::xml_document xml;
    QFile file(path);
    QByteArray data;
    // A file that cannot be opened leaves data empty; load_buffer then fails and node stays null,
    // which the test below catches.
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    pugi::xml_node node;
    if (xml.load_buffer(data.constData(), size_t(data.size())))
        node = xml.child("headerFooter");
    if (!node) {
        resetToDefaults();
        return;
    }
    // A missing attribute reads as 0 here and as an empty string through str.
    auto num = [&node](const char* key) { return node.attribute(key).as_double(0); };
    auto str = [&node](const char* key) { return QString::fromUtf8(node.attribute(key).value()); };
    _tagPDE_PD_HAFSETTINGS& s = *settings;
    s.fontName = str("FontName");
    s.fontSize = float(num("FontSize"));
    // The preset's own underline, whatever it is.
    s.underline = int(num("UnderLine"));
    s.embedFont = int(num("Embed"));
    // A double holds any 32-bit color exactly. The step through a 64-bit integer lets a negative
    // number wrap, so that -1 becomes 4294967295, where a direct conversion from double to
    // unsigned would be undefined.
    s.color = std::uint32_t(std::int64_t(num("Color")));
    s.leftMargin = float(num("Left"));
    s.topMargin = float(num("Top"));
    s.rightMargin = float(num("Right"));
    s.bottomMargin = float(num("Bottom"));
    // m_filling keeps setPlainText from running onBoxChanged and repainting after each box.
    m_filling = true;
    for (int i = 0; i < qx::pagedesign::kHFBoxCount; ++i) {
        s.BoxText(i) = str(kBoxAttributes[i]);
        m_boxes[size_t(i)]->setPlainText(s.GetBoxText(i));
    }
    m_filling = false;
    s.shrink = int(num("shrink"));
    s.fixedPrint = int(num("fixedprint"));
    // Comes after the margins and the shrink option are read, since the matrix is made from them.
    ApplyPreviewShrink();
    s.dateStyle = int(num("DateFormat"));
    s.pageNumberStyle = int(num("PageNumFmt"));
    s.pageOffset = int(num("offset"));
    // A preset may have been saved with a longer document. With 10 pages last is 9: a stored 4 to
    // 19 becomes 4 to 9, and 12 to 19 becomes 0 to 9.
    const int last = pageCount() - 1;
    if (int(num("AllPages")) == 1) {
        allPages = 1;
        s.start = -1;
        s.end = -1;
    } else {
        allPages = 0;
        s.start = int(num("nStart"));
        s.end = int(num("nEnd"));
        if (s.start > last)
            s.start = 0;
        if (s.end > last)
            s.end = last;
    }
    oddEvenText = str("OddEven");
    for (int c = 0; c < 3; ++c)
        if (text(kChoiceIds[c], kChoiceTexts[c]) == oddEvenText) {
            oddEvenChoice = c;
            break;
        }
    // Choice 0 sets both flags, 1 only even and 2 only odd.
    s.even = oddEvenChoice == 2 ? 0 : 1;
    s.odd = oddEvenChoice == 1 ? 0 : 1;
    // The controls are set one by one instead of through LoadControls, which would also move the
    // preview to the first selected page.
    showMargins();
    m_color->SetColor(s.color);
    m_color->update();
    selectFont();
    m_sizeList->setEditText(QString::number(int(s.fontSize)));
    showUnderline();
    showInsertButtons();
    refresh(true);
}

void CPDE_PDHeaderFooterSettingsDlg::OnDeletePreset()
{
    const int index = m_presets->currentIndex();
    if (index <= 0)
        return;
    QString question = text(4545, "Are you sure you want to delete the setting %s?");
    question.replace(QStringLiteral("%s"), m_presets->itemText(index));
    if (ask(question) != IDYES)
        return;
    // The file goes first, because its path is in the row that removeItem drops.
    QFile::remove(m_presets->itemData(index).toString());
    m_presets->removeItem(index);
    // Only the selection moves to row 0; the settings and the other controls keep the values of
    // the deleted preset.
    m_presets->setCurrentIndex(0);
    m_delete->setEnabled(false);
}

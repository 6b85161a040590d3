/*
 * Builds the print dialog, ties its controls to the shared Settings, previews the sheets they give
 * and starts the job. A change in a control goes into Settings and on to RefreshPreview(), which
 * settles the paper, rebuilds the page entries, lays them out and sets the slider, buttons and
 * labels to match. Paper orientation, sides and colour live in the device mode of the Store's
 * printer entry; after a change there the device context has to be made again, or the metrics used
 * for the layout are old. OnInitDialog() fills the controls before the first preview, and accept()
 * checks, prepares and runs the job.
 */
#include "print/print_dialog.h"

#include "editing/cmdlg_edits.h"
#include "host/print_mgr.h"
#include "host/registry_manager_globals.h"
#include "host/shell_routines.h"
#include "platform/printer_devmode.h"
#include "platform/printers.h"
#include "platform/prompts.h"
#include "print/preview_slider.h"
#include "print/print_host.h"
#include "print/print_options.h"
#include "print/print_panels.h"
#include "print/print_preview.h"
#include "print/printer_processer.h"
#include "print/printer_store.h"
#include "print/progress_dialog.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

namespace {

// Texts of the string table.
constexpr unsigned kTextManyCopies = 5150;
constexpr unsigned kTextInvalidRange = 5268;
constexpr unsigned kTextOddPages = 5375;
constexpr unsigned kTextEvenPages = 5376;
constexpr unsigned kTextAllInRange = 5379;
constexpr unsigned kTextDocument = 19870;  // then 19871 to 19873, the other choices
constexpr unsigned kTextSummarize = 33402;

const char kDriverMissing[] = "The current printing driver is not available. Please reinstall "
                              "this printing driver or choose other printing drivers!";

// A number token of a range text; 0 when it is none.
int tokenNumber(const QString& token)
{
    // toInt() refuses blanks between digits, so "1 2" gives 0 here although the character check of
    // ParsePageRange() lets blanks through. The callers treat 0 as outside the document.
    bool ok = false;
    const int n = token.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// A token of a range text with page labels: the page number (from 1) of a label the provider
// knows, else the token's leading number.
int labelNumber(IReader_PrintProvider* provider, const QString& token)
{
    const QString text = token.trimmed();
    const int page = provider->GetPageValue(text);
    // The provider counts pages from 0 and a negative answer means it does not know the label; the
    // range text counts from 1, so index 4 becomes 5.
    if (page >= 0)
        return page + 1;
    return qx::print::LeadingInt(text);
}

// The placeholder in which the preview window is placed and centred by the dialog.
class PreviewArea : public QWidget {
public:
    // `laidOut` runs after each resize. The preview is in no layout, so without this call it would
    // keep its old place and size when the dialog grows or shrinks.
    explicit PreviewArea(QWidget* parent, std::function<void()> laidOut)
        : QWidget(parent)
        , m_laidOut(std::move(laidOut))
    {
        setMinimumSize(280, 360);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The new size is in place before the callback, which reads width() and height() of this
        // widget.
        QWidget::resizeEvent(event);
        if (m_laidOut)
            m_laidOut();
    }

private:
    std::function<void()> m_laidOut;
};

}  // namespace

// Fills `out` with page indexes from 0, in the order typed and with duplicates kept: with 10 pages
// "3-1,5" gives 2, 1, 0, 4. Text that does not parse, or names a page outside the document,
// returns false and leaves the whole document in `out`, so a caller that only previews may ignore
// the result. `translated` is written only when page labels are in use and each token could be
// turned into numbers.
bool CPDE_PrinterDlg::ParsePageRange(const QString& text, int pages, std::vector<int>& out,
    IReader_PrintProvider* provider, QString* translated)
{
    // `out` is either the full list from all() or, at the very end, the parsed one; pages found
    // before a bad token are collected elsewhere and do not leak into it.
    out.clear();
    auto all = [&] {
        for (int p = 0; p < pages; ++p)
            out.push_back(p);
        return false;
    };
    // This looks at the text as typed, before labels are translated. A comma at the end is not
    // caught here but by the neighbour check further down.
    if (text.isEmpty() || text.startsWith(u'-') || text.startsWith(u',') || text.endsWith(u'-'))
        return all();
    // Without a provider, or with its flag off, the text is parsed as plain numbers and
    // `translated` stays untouched.
    const bool labels = provider && provider->GetActiveDocumentFlag();
    QString numbers = text;
    if (labels) {
        // Each token's labels become page numbers.
        QStringList parts;
        for (const QString& token : text.split(u',')) {
            // The search starts at the second character, so a dash that opens a token belongs to
            // the label and does not split it: "-3" is looked up whole.
            const qsizetype dash = token.indexOf(u'-', 1);
            if (dash < 0) {
                const int n = labelNumber(provider, token);
                // One token outside 1 to `pages` discards the whole text, not just that token.
                if (n < 1 || n > pages)
                    return all();
                parts << QString::asprintf("%d", n);
                continue;
            }
            const int a = labelNumber(provider, token.left(dash));
            const int b = labelNumber(provider, token.mid(dash + 1));
            if (a < 1 || b < 1 || a > pages || b > pages || std::abs(a - b) >= pages)
                return all();
            // The direction is kept: if the provider knows "v" as index 4 and "iii" as index 2,
            // "v-iii" becomes "5-3" and is printed backwards.
            parts << QString::asprintf("%d-%d", a, b);
        }
        // Labelled and plain texts meet here and go through the same number parser below.
        numbers = parts.join(u',');
        if (translated)
            *translated = numbers;
    }
    // A first pass looks at characters alone, so that the second can split at commas and dashes
    // without meeting other signs.
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const QChar c = numbers.at(i);
        if (c.isDigit() || c == u' ')
            continue;
        if (c != u',' && c != u'-')
            return all();
        // A separator has a digit or a blank on both sides.
        auto fits = [](QChar n) { return n.isDigit() || n == u' '; };
        // The tests for the first and last position come first and keep at(i - 1) and at(i + 1)
        // inside the text. The rule refuses "1,,3", "1--3" and "1,".
        if (i == 0 || i + 1 >= numbers.size() || !fits(numbers.at(i - 1)) ||
            !fits(numbers.at(i + 1)))
            return all();
    }
    const QStringList tokens = numbers.split(u',');
    std::vector<int> pagesOut;
    for (const QString& token : tokens) {
        // Only the first dash splits. "1-2-3" passes the character check, but its right half "2-3"
        // is no number, becomes 0 and makes the text invalid.
        const qsizetype dash = token.indexOf(u'-');
        if (dash < 0) {
            const int n = tokenNumber(token);
            if (n < 1 || n > pages)
                return all();
            pagesOut.push_back(n - 1);
            continue;
        }
        const int a = tokenNumber(token.left(dash));
        const int b = tokenNumber(token.mid(dash + 1));
        if (a < 1 || b < 1 || a > pages || b > pages || std::abs(a - b) >= pages)
            return all();
        // Counts up or down depending on the ends: "5-3" adds the indexes 4, 3, 2, and "4-4" adds
        // 3 once.
        for (int p = a; a <= b ? p <= b : p >= b; p += a <= b ? 1 : -1)
            pagesOut.push_back(p - 1);
    }
    out = std::move(pagesOut);
    return true;
}

// Makes the controls and connects them, but reads no settings: those are filled in by
// OnInitDialog(). The slots can run before Settings is set, which is why they test it.
CPDE_PrinterDlg::CPDE_PrinterDlg(QWidget* parent)
    : MessageWindowOf(
          kId, parent, qx::print::PrintApp(), nullptr, QByteArrayLiteral("QelPDF"), 1, 0, 1)
{
    setWindowTitle(QStringLiteral("Print"));
    setModal(true);
    // The controls scroll where the screen is lower than they are; Print and Cancel stay below.
    auto* outer = new QVBoxLayout(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the size of the viewport, so its grid stretches with the dialog and scrolls
    // only when it would fall below its minimum.
    m_scroll->setWidgetResizable(true);
    auto* body = new QWidget(m_scroll);
    auto* layout = new QGridLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);

    // The groups are made with the dialog as parent; adding them to the layout of `body` moves
    // them into the scrolled part.
    auto* printer = qx::print::WithCtrlId(new QGroupBox(this), 1668);
    auto* printerGrid = new QGridLayout(printer);
    printerGrid->addWidget(
        qx::print::WithCtrlId(new QLabel(QStringLiteral("Printer:"), printer), 1669), 0, 0);
    m_printers = qx::print::WithCtrlId(new QComboBox(printer), 1670);
    m_printers->setAccessibleName(QStringLiteral("Printer"));
    // A long queue name widens the drop-down (WidenDropDown), not the dialog.
    m_printers->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_printers->setMinimumContentsLength(24);
    printerGrid->addWidget(m_printers, 0, 1);
    m_properties =
        qx::print::WithCtrlId(new QPushButton(QStringLiteral("&Properties"), printer), 1671);
    printerGrid->addWidget(m_properties, 0, 2);
    printerGrid->addWidget(
        qx::print::WithCtrlId(new QLabel(QStringLiteral("Copies:"), printer), 1673), 1, 0);
    m_copies = qx::print::WithCtrlId(new CPDE_PrinterPageRangeEdit(printer), 1674);
    m_copies->IntMin = 1;
    // The bounds 1 to 10000 are repeated in validate(), prepareJob(), OnInitDialog(),
    // selectPrinter() and OnPrinterProperties(); change them together.
    m_copies->IntMax = 10000;
    m_copies->NotifyMessage = 768;
    m_copies->setAccessibleName(QStringLiteral("Copies"));
    printerGrid->addWidget(m_copies, 1, 1);
    m_gray = qx::print::WithCtrlId(
        new QCheckBox(QStringLiteral("Print in grayscale(black and white)"), printer), 1675);
    printerGrid->addWidget(m_gray, 2, 0, 1, 3);
    layout->addWidget(printer, 0, 0, 1, 2);

    auto* range =
        qx::print::WithCtrlId(new QGroupBox(QStringLiteral("Pages to Print"), this), 1676);
    auto* rangeGrid = new QGridLayout(range);
    m_all = qx::print::WithCtrlId(new QRadioButton(QStringLiteral("All"), range), 1677);
    m_view = qx::print::WithCtrlId(new QRadioButton(QStringLiteral("Current View"), range), 1681);
    m_current =
        qx::print::WithCtrlId(new QRadioButton(QStringLiteral("Current page"), range), 1678);
    m_pages = qx::print::WithCtrlId(new QRadioButton(QStringLiteral("Pages"), range), 1679);
    m_range = qx::print::WithCtrlId(new QLineEdit(range), 1680);
    m_range->setAccessibleName(QStringLiteral("Page range"));
    rangeGrid->addWidget(m_all, 0, 0);
    rangeGrid->addWidget(m_view, 1, 0);
    rangeGrid->addWidget(m_current, 2, 0);
    rangeGrid->addWidget(m_pages, 3, 0);
    rangeGrid->addWidget(m_range, 3, 1);
    rangeGrid->addWidget(qx::print::WithCtrlId(
                             new QLabel(QStringLiteral("e.g:1-5 or 1,4,7,8,10,...."), range), 1705),
        4, 1);
    rangeGrid->addWidget(
        qx::print::WithCtrlId(new QLabel(QStringLiteral("Odd or Even Pages:"), range), 1682), 5, 0);
    m_subset = qx::print::WithCtrlId(new QComboBox(range), 1683);
    // The order matters: the index of the item is stored as PageSubset, 0 for all pages, 1 for odd
    // and 2 for even.
    m_subset->addItems({qx::print::PrintText(kTextAllInRange), qx::print::PrintText(kTextOddPages),
        qx::print::PrintText(kTextEvenPages)});
    m_subset->setAccessibleName(QStringLiteral("Odd or Even Pages:"));
    rangeGrid->addWidget(m_subset, 5, 1);
    m_reverse = qx::print::WithCtrlId(new QCheckBox(QStringLiteral("Reverse pages"), range), 1684);
    rangeGrid->addWidget(m_reverse, 6, 0, 1, 2);
    layout->addWidget(range, 1, 0);

    auto* sizing = new QGroupBox(QStringLiteral("Page Sizing && Handling"), this);
    auto* sizingGrid = new QGridLayout(sizing);
    m_modes = new QButtonGroup(this);
    // The position in this array is the button's id in the group, the index given to
    // onModeButton() and ShowSizingPanel(), and the offset of its control id from 1687. A new
    // order here has to be followed in those switches.
    const char* modes[] = {"Size", "Poster", "Multiple", "Booklet"};
    for (int i = 0; i < 4; ++i) {
        auto* button =
            qx::print::WithCtrlId(new QPushButton(QString::fromLatin1(modes[i]), sizing), 1687 + i);
        button->setCheckable(true);
        m_modes->addButton(button, i);
        sizingGrid->addWidget(button, 0, i);
    }
    m_modes->setExclusive(true);
    // Stays empty at first; ShowSizingPanel() makes a panel when its mode is first chosen and adds
    // it then.
    m_panels = qx::print::WithCtrlId(new QStackedWidget(sizing), 1686);
    m_panels->setMinimumHeight(120);
    sizingGrid->addWidget(m_panels, 4, 0, 1, 4);
    m_autoRotate = qx::print::WithCtrlId(
        new QCheckBox(QStringLiteral("Auto-rotate pages within each sheet"), sizing), 1693);
    m_autoCenter = qx::print::WithCtrlId(
        new QCheckBox(QStringLiteral("Auto-center pages within each sheet"), sizing), 1694);
    sizingGrid->addWidget(
        qx::print::WithCtrlId(new QLabel(QStringLiteral("Orientation:"), sizing), 1692), 1, 0, 1,
        4);
    sizingGrid->addWidget(m_autoRotate, 2, 0, 1, 4);
    sizingGrid->addWidget(m_autoCenter, 3, 0, 1, 4);
    layout->addWidget(sizing, 2, 0);

    auto* comments = new QGroupBox(QStringLiteral("Comments && Forms"), this);
    auto* commentsRow = new QHBoxLayout(comments);
    m_printWhat = qx::print::WithCtrlId(new QComboBox(comments), 1696);
    m_printWhat->setAccessibleName(QStringLiteral("Comments && Forms"));
    commentsRow->addWidget(m_printWhat);
    m_summarize = qx::print::WithCtrlId(
        new QPushButton(QStringLiteral("Summarize Comments"), comments), 1697);
    commentsRow->addWidget(m_summarize);
    layout->addWidget(comments, 3, 0);

    m_previewGroup = qx::print::WithCtrlId(new QGroupBox(QStringLiteral("Preview"), this), 1698);
    auto* previewGrid = new QGridLayout(m_previewGroup);
    previewGrid->addWidget(
        qx::print::WithCtrlId(new QLabel(QStringLiteral("Scale:"), m_previewGroup), 1706), 0, 0);
    m_scale = qx::print::WithCtrlId(new QLineEdit(m_previewGroup), 1707);
    m_scale->setReadOnly(true);
    m_scale->setAccessibleName(QStringLiteral("Scale:"));
    previewGrid->addWidget(m_scale, 0, 1, 1, 3);
    previewGrid->addWidget(
        qx::print::WithCtrlId(new QLabel(QStringLiteral("Page:"), m_previewGroup), 1708), 1, 0);
    m_pageSize =
        qx::print::WithCtrlId(new QLabel(QStringLiteral("0.0 X 0.0 Inches"), m_previewGroup), 1709);
    previewGrid->addWidget(m_pageSize, 1, 1, 1, 3);
    m_paperCaption =
        qx::print::WithCtrlId(new QLabel(QStringLiteral("Paper:"), m_previewGroup), 1710);
    previewGrid->addWidget(m_paperCaption, 2, 0);
    m_paper =
        qx::print::WithCtrlId(new QLabel(QStringLiteral("0.0 X 0.0 Inches"), m_previewGroup), 1699);
    previewGrid->addWidget(m_paper, 2, 1, 1, 3);
    m_previewArea = new PreviewArea(m_previewGroup, [this] { LayoutPreviewArea(); });
    previewGrid->addWidget(m_previewArea, 3, 0, 1, 4);
    // A plain child of the area without a layout: LayoutPreviewArea() sets its geometry so that it
    // keeps the proportions of the sheet.
    m_preview = qx::print::WithCtrlId(new CPDE_PrinterPreview(m_previewArea), 1700);
    m_preview->setAccessibleName(QStringLiteral("Sheet preview"));
    m_previous = qx::print::WithCtrlId(new QPushButton(QStringLiteral("<"), m_previewGroup), 1703);
    m_next = qx::print::WithCtrlId(new QPushButton(QStringLiteral(">"), m_previewGroup), 1704);
    m_slider = qx::print::WithCtrlId(new CPDE_PrinterSilderCtrl(m_previewGroup), 1701);
    m_slider->setOrientation(Qt::Horizontal);
    m_slider->setSingleStep(1);
    m_slider->setAccessibleName(QStringLiteral("Sheet"));
    m_slider->SetOwner(this);
    // The read-only number of the previewed sheet beside the slider, and the count of sheets.
    m_sheet = qx::print::WithCtrlId(new CPDE_PrinterPageRangeEdit(m_previewGroup), 1702);
    m_sheet->setReadOnly(true);
    m_sheet->IntMin = 1;
    // A start value; RefreshPreview() raises it to the number of sheets.
    m_sheet->IntMax = 1;
    m_sheet->setAccessibleName(QStringLiteral("Sheet number"));
    m_sheet->setMaximumWidth(56);
    m_sheets = new QLabel(m_previewGroup);
    previewGrid->addWidget(m_slider, 4, 0, 1, 4);
    previewGrid->addWidget(m_previous, 5, 0);
    auto* numberRow = new QHBoxLayout;
    numberRow->addStretch(1);
    numberRow->addWidget(m_sheet);
    numberRow->addWidget(m_sheets);
    numberRow->addStretch(1);
    previewGrid->addLayout(numberRow, 5, 1, 1, 2);
    previewGrid->addWidget(m_next, 5, 3);
    layout->addWidget(m_previewGroup, 1, 1, 3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_print = qx::print::WithCtrlId(new QPushButton(QStringLiteral("Print"), this), 1);
    m_print->setDefault(true);
    // Kept as a member so that setEnabledAll() can leave Cancel working when no printer can be
    // used.
    auto* cancel = m_cancel =
        qx::print::WithCtrlId(new QPushButton(QStringLiteral("Cancel"), this), 2);
    buttons->addWidget(m_print);
    buttons->addWidget(cancel);
    m_scroll->setWidget(body);
    outer->addWidget(m_scroll, 1);
    outer->addLayout(buttons);

    connect(m_print, &QPushButton::clicked, this, &CPDE_PrinterDlg::accept);
    connect(m_properties, &QPushButton::clicked, this, &CPDE_PrinterDlg::OnPrinterProperties);
    connect(m_previous, &QPushButton::clicked, this, &CPDE_PrinterDlg::ShowPreviousSheet);
    connect(m_next, &QPushButton::clicked, this, &CPDE_PrinterDlg::ShowNextSheet);
    // Page Up and Page Down show the sheet before and after, wherever the focus is.
    auto* up = new QShortcut(QKeySequence(Qt::Key_PageUp), this);
    up->setContext(Qt::WidgetWithChildrenShortcut);
    connect(up, &QShortcut::activated, this, &CPDE_PrinterDlg::ShowPreviousSheet);
    auto* down = new QShortcut(QKeySequence(Qt::Key_PageDown), this);
    down->setContext(Qt::WidgetWithChildrenShortcut);
    connect(down, &QShortcut::activated, this, &CPDE_PrinterDlg::ShowNextSheet);
    connect(m_preview, &CPDE_PrinterPreview::PreviewRefreshRequested, this,
        &CPDE_PrinterDlg::RefreshPreview);
    // Runs on any change of the text, including ShowInt() calls. Code that shows a value already
    // in Settings blocks the signals of the box so that this slot does not write it back.
    connect(m_copies, &QLineEdit::textChanged, this, [this] {
        if (Settings)
            Settings->Copies = m_copies->GetIntValue();
    });
    connect(m_gray, &QCheckBox::toggled, this, [this](bool on) {
        if (!Settings)
            return;
        Settings->Gray = on;
        RefreshPreview();
    });
    connect(m_autoCenter, &QCheckBox::toggled, this, [this](bool on) {
        if (!Settings)
            return;
        Settings->AutoCenter = on;
        RefreshPreview();
    });
    connect(m_autoRotate, &QCheckBox::toggled, this, [this](bool on) {
        if (!Settings)
            return;
        Settings->AutoRotate = on;
        // Zoom mode 5 is the poster. Its paper goes back to the printer's own orientation before
        // the tiles are laid out anew.
        if (Settings->ZoomMode == 5)
            setOrientation(Settings->PrinterOrientation);
        RefreshPreview();
    });
    connect(m_reverse, &QCheckBox::toggled, this, [this](bool on) {
        if (!Settings)
            return;
        Settings->ReversePages = on;
        // RefreshPreview() builds the entries afresh, and ReversePending says whether they still
        // have to be turned. The preview returns to the first sheet because another page now
        // stands there.
        ReversePending = on;
        Settings->PreviewFirstEntry = 0;
        Settings->PreviewSheet = 0;
        RefreshPreview();
    });
    connect(m_printWhat, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Clearing the list reports index -1, which must not overwrite the stored choice.
        if (Settings && index >= 0) {
            Settings->PrintWhat = index >= 1 && index <= 3 ? index : 0;
            RefreshPreview();
        }
    });
    connect(cancel, &QPushButton::clicked, this, &CPDE_PrinterDlg::reject);
    // Filling the list would come through here for an intermediate name, so OnInitDialog() blocks
    // the signal and calls selectPrinter() itself, where it can also use the result.
    connect(m_printers, &QComboBox::currentTextChanged, this,
        [this](const QString& name) { selectPrinter(name); });
    for (QRadioButton* radio : {m_all, m_view, m_current, m_pages})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            // A click toggles two radio buttons, the one going off and the one coming on; reacting
            // to the second alone runs the work once.
            if (on)
                onRangeChanged();
        });
    // Runs on each keystroke. While the text is half typed and invalid, rebuildEntries() falls
    // back to all pages, so the preview shows the whole document until the range is complete.
    connect(m_range, &QLineEdit::textChanged, this, [this] {
        if (!Settings)
            return;
        Settings->PreviewFirstEntry = 0;
        Settings->PreviewSheet = 0;
        ApplySizingMode();
    });
    connect(m_subset, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!Settings)
            return;
        // Indexes other than 1 and 2, among them -1 for no choice, count as all pages.
        Settings->PageSubset = index == 1 || index == 2 ? index : 0;
        ReversePending = 1;
        onRangeChanged();
    });
    // idClicked comes from clicks and not from setChecked(), so code that checks a button to show
    // the current mode does not start a mode change.
    connect(m_modes, &QButtonGroup::idClicked, this, &CPDE_PrinterDlg::onModeButton);
    connect(m_summarize, &QPushButton::clicked, this, [this] {
        if (qx::print::ShowPrintMessage(qx::print::PrintText(kTextSummarize),
                qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION) != qx::platform::IDYES)
            return;
        Settings->SummarizeComments = 1;
        accept();
    });
}

CPDE_PrinterDlg::~CPDE_PrinterDlg() = default;

// The preview follows the slider when it is let go, not while it is dragged, since a refresh
// rebuilds and lays out all the page entries.
qx::platform::LResult CPDE_PrinterDlg::onMessage(
    qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l)
{
    if (msg == CPDE_PrinterSilderCtrl::kMouseReleased ||
        msg == CPDE_PrinterSilderCtrl::kArrowReleased) {
        fromSlider();
        return 0;
    }
    return MessageWindowOf::onMessage(msg, w, l);
}

void CPDE_PrinterDlg::fromSlider()
{
    if (!Settings)
        return;
    qx::print::PrintSettings& s = *Settings;
    const int position = m_slider->value();
    // RefreshPreview() stores the position it set in SliderPosition, so letting go without having
    // moved costs nothing.
    if (position == s.SliderPosition)
        return;
    // Both fields must move together: with 4 pages a sheet, position 2 means sheet 2 and first
    // entry 8. RefreshPreview() reads the entry to choose the paper before it works it out again
    // from the sheet.
    s.PreviewFirstEntry = position * std::max(1, s.PagesPerSheet(2));
    s.PreviewSheet = position;
    RefreshPreview();
}

// Initialises before exec(), so that showEvent() finds m_initialised set and does not do it a
// second time. A failed set-up still opens the dialog.
int CPDE_PrinterDlg::DoModal()
{
    m_jobResult = 0;
    OnInitDialog();
    return exec();
}

void CPDE_PrinterDlg::showEvent(QShowEvent* event)
{
    // Each run of the dialog starts afresh.
    if (!m_initialised) {
        m_jobResult = 0;
        OnInitDialog();
    }
    // Done once for the life of the dialog, so that a size the user gave it survives the next
    // showing.
    if (!m_fitted) {
        m_fitted = true;
        FitToScreen();
    }
    MessageWindowOf::showEvent(event);
}

void CPDE_PrinterDlg::FitToScreen()
{
    QWidget* body = m_scroll ? m_scroll->widget() : nullptr;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!body || !screen || !layout())
        return;
    const QMargins margins = layout()->contentsMargins();
    const QSize content = body->sizeHint();
    // The scroll area would not ask for the full size of its contents, so the size is added up
    // from the body, the margins, the gap and the row of buttons.
    QSize wanted(content.width() + margins.left() + margins.right(),
        content.height() + margins.top() + margins.bottom() + layout()->spacing() +
            m_print->sizeHint().height());
    // Room for the window frame and a panel of the desktop.
    const QSize room = screen->availableGeometry().size() - QSize(16, 64);
    // When the controls do not fit in height, a vertical scroll bar takes some of the width;
    // without this extra width a horizontal bar would appear as well.
    if (wanted.height() > room.height())
        wanted.rwidth() += m_scroll->verticalScrollBar()->sizeHint().width();
    resize(wanted.boundedTo(room));
}

void CPDE_PrinterDlg::done(int result)
{
    // accept() and reject() both end here. Clearing the mark makes the next run read the printers
    // and settings again.
    m_initialised = false;
    MessageWindowOf::done(result);
}

// Without a provider the labels keep the decimal point whatever the language.
bool CPDE_PrinterDlg::DecimalComma() const
{
    return Provider && qx::editing::IsDecimalCommaLanguage(qx::print::PrintApp());
}

// Widens the popup to its longest item, as far as the right edge of the dialog allows. It has to
// be called again after the items change.
void CPDE_PrinterDlg::WidenDropDown(QComboBox* list)
{
    if (!list || !list->view())
        return;
    const QFontMetrics metrics(list->view()->font());
    // 20 pixels at 96 dpi, scaled with the screen: 30 at 144 dpi.
    const int padding = 20 * list->logicalDpiX() / 96;
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(list->itemText(i)));
    const int needed = widest + padding;
    const int current = std::max(list->width(), list->view()->minimumWidth());
    if (needed <= current)
        return;
    int limit = needed;
    if (QWidget* parent = list->window(); parent && parent != list) {
        const int left = list->mapTo(parent, QPoint(0, 0)).x();
        // The popup opens at the left edge of the box, so the room runs from there to the right
        // edge of the dialog. It is not made narrower than the box itself, even when that room is
        // smaller.
        limit = std::max(list->width(), parent->contentsRect().right() - left - padding);
    }
    list->view()->setMinimumWidth(std::min(needed, limit));
}

// Puts the settings into the controls, with signals blocked throughout, and ends with the first
// preview. It returns 1 on all paths; when there is no usable printer it stops early with the
// controls disabled.
BOOL CPDE_PrinterDlg::OnInitDialog()
{
    if (m_initialised)
        return 1;
    m_initialised = true;
    CPDE_Dialog::OnInitDialog();
    if (!Settings || !Processor || !Store)
        return 1;
    qx::print::PrintSettings& s = *Settings;
    // While this is false RefreshPreview() returns at once, so the steps below cannot preview
    // settings that are half loaded.
    m_ready = false;
    m_preview->Attach(&s, this);
    const QScreen* screen = QGuiApplication::primaryScreen();
    s.ScreenDpiX = screen ? int(screen->logicalDotsPerInchX()) : 96;
    s.ScreenDpiY = screen ? int(screen->logicalDotsPerInchY()) : 96;
    s.PreviewFirstEntry = 0;
    // -1 is no tab, so a mode chosen later is not taken for the one already shown.
    s.SizingTab = -1;
    s.OrientationFlipped = 0;
    // The first ApplySizingMode() then leaves LastZoomMode alone and sets KeepMode, after which
    // changes of mode are recorded.
    KeepMode = 0;

    Store->Refresh();
    QStringList names;
    Store->CollectNames(names);
    names.sort();
    // First the printer already current in the store, then the application's, then the default
    // one.
    QString chosen = Store->CurrentPrinterName();
    if (chosen.isEmpty() && Provider)
        chosen = Provider->GetAppPrinterName();
    if (chosen.isEmpty())
        chosen = Store->DefaultPrinterName();
    {
        // clear() and addItems() change the current text, which would otherwise select printers
        // and open device contexts on the way.
        const QSignalBlocker quiet(m_printers);
        m_printers->clear();
        m_printers->addItems(names);
        int index = m_printers->findText(chosen);
        // A remembered printer that is no longer in the list is replaced by the first name in
        // sorted order.
        if (index < 0 && !names.isEmpty())
            index = 0;
        m_printers->setCurrentIndex(index);
    }
    WidenDropDown(m_printers);
    if (names.isEmpty()) {
        setEnabledAll(false);
        return 1;
    }
    // Comes before the settings are loaded because it reads copies, sides, paper and orientation
    // from the device mode of the printer. On failure it has already told the user.
    if (!selectPrinter(m_printers->currentText()))
        return 1;

    // The view's choices exist only with a view.
    const bool withView = Provider || s.DocumentFromPath;
    m_view->setVisible(withView);
    m_current->setVisible(withView);
    s.DocumentPageCount = Processor->GetPageCount();
    // Entries set by the caller are kept; for range type 3 they are turned into the range text
    // just below, since rebuildEntries() later works from that text.
    if (s.PageEntries.empty())
        for (int p = 0; p < s.DocumentPageCount; ++p)
            s.AddPageEntry(p);
    QString rangeText;
    if (s.RangeType == 3 && !s.PageEntries.empty()) {
        QStringList numbers;
        // Indexes from 0 are shown from 1: entries 0, 2, 3 give "1,3,4".
        for (const auto& e : s.PageEntries)
            numbers << QString::number(e->PageIndex + 1);
        rangeText = numbers.join(u',');
    } else {
        QString from = QStringLiteral("1");
        QString to = QString::asprintf("%ld", long(s.DocumentPageCount));
        // With page labels the first and last page's labels stand for their numbers.
        if (Provider && Provider->GetActiveDocumentFlag() && s.DocumentPageCount > 0) {
            from = Provider->GetPageText(0);
            to = Provider->GetPageText(s.DocumentPageCount - 1);
        }
        rangeText = from + u'-' + to;
    }
    {
        // The slot of the range box would start ApplySizingMode() in the middle of the set-up.
        const QSignalBlocker quietRange(m_range);
        m_range->setText(rangeText);
    }
    {
        const QSignalBlocker a(m_all), b(m_view), c(m_current), d(m_pages);
        // The range types are 0 for all pages, 1 for the current view, 2 for the current page and
        // 3 for the typed pages; onRangeChanged() maps them back the same way.
        QRadioButton* radio = s.RangeType == 3 ? m_pages
            : s.RangeType == 1                 ? m_view
            : s.RangeType == 2                 ? m_current
                                               : m_all;
        radio->setChecked(true);
    }
    m_range->setEnabled(s.RangeType == 3);
    // Odd and even pages make sense only where the range can hold more than one page.
    m_subset->setEnabled(s.RangeType == 0 || s.RangeType == 3);
    {
        const QSignalBlocker quiet(m_subset);
        m_subset->setCurrentIndex(std::clamp(s.PageSubset, 0, 2));
    }
    WidenDropDown(m_subset);
    {
        const QSignalBlocker quiet(m_copies);
        m_copies->ShowInt(std::clamp(s.Copies, 1, 10000));
    }
    // The dialog offers no choice of collating: it is off here, in selectPrinter() and in the
    // device mode written for the job.
    s.Collate = 0;
    s.CollateGiven = 1;
    for (auto [box, value] : {std::pair {m_gray, s.Gray}, std::pair {m_reverse, s.ReversePages},
             std::pair {m_autoRotate, s.AutoRotate}, std::pair {m_autoCenter, s.AutoCenter}}) {
        const QSignalBlocker quiet(box);
        box->setChecked(value);
    }
    {
        const QSignalBlocker quiet(m_printWhat);
        m_printWhat->clear();
        if (s.OfferCommentChoices) {
            // The four texts have ids in a row and the item index is the value of PrintWhat, so
            // their order must stay as it is.
            for (unsigned id = kTextDocument; id < kTextDocument + 4; ++id)
                m_printWhat->addItem(qx::print::PrintText(id));
            m_printWhat->setCurrentIndex(std::clamp(s.PrintWhat, 0, 3));
        } else {
            m_printWhat->addItem(qx::print::PrintText(kTextDocument));
        }
    }
    WidenDropDown(m_printWhat);
    m_summarize->setEnabled(!s.FileListJob && !s.DocumentFromPath);

    // The saved choices, then the mode they name.
    qx::print::LoadPrintSettings(qx::print::PrintSettingsStore(), s, Choices);
    for (auto [box, value] : {std::pair {m_gray, s.Gray}, std::pair {m_reverse, s.ReversePages},
             std::pair {m_autoRotate, s.AutoRotate}, std::pair {m_autoCenter, s.AutoCenter}}) {
        const QSignalBlocker quiet(box);
        box->setChecked(value);
    }
    // Without the comment choices the list has a single item, and a saved index of 1 to 3 would
    // have nothing to select.
    if (s.OfferCommentChoices) {
        const QSignalBlocker quiet(m_printWhat);
        m_printWhat->setCurrentIndex(std::clamp(s.PrintWhat, 0, 3));
    }
    if (s.ReversePages)
        ReversePending = 1;
    // Must come before SelectModeFromSettings(), whose refresh draws the first preview.
    m_ready = true;
    SelectModeFromSettings();
    return 1;
}

// Makes `name` the current printer and takes over its device mode. Returns false for an empty
// name, without Store or Settings, or when no device context can be made; in that last case a
// message is shown and the printer list stays usable for another choice.
bool CPDE_PrinterDlg::selectPrinter(const QString& name)
{
    if (!Store || !Settings || name.isEmpty())
        return false;
    qx::print::PrintSettings& s = *Settings;
    Store->SetCurrentPrinter(name);
    PrinterName = name;
    // The device mode has to be loaded before anything below asks devMode() for it.
    if (PrinterEntry* entry = Store->Find(name))
        Store->LoadDevMode(*entry);
    // The orientation goes into the device mode first, so that the context made next already has
    // the paper of the booklet.
    if (s.ZoomMode == 6 && devMode())
        ApplyBookletOrientation();
    if (!Store->CreatePrinterDC(name, -1, qx::platform::DMBIN_AUTO)) {
        qx::print::ShowPrintMessage(QString::fromLatin1(kDriverMissing), qx::platform::MB_OK);
        setEnabledAll(false);
        // setEnabledAll(false) has just disabled the list too, and the user needs it to get out of
        // this state.
        m_printers->setEnabled(true);
        return false;
    }
    setEnabledAll(true);
    readPrinterMetrics();
    m_monochrome = false;
    if (qx::platform::DevMode* dm = devMode()) {
        // A value in the device mode counts only if its bit in dmFields is set; without DM_COPIES
        // the count is 1.
        s.Copies = dm->dmFields & qx::platform::DM_COPIES ? std::max<int>(1, dm->dmCopies) : 1;
        const QSignalBlocker quiet(m_copies);
        m_copies->ShowInt(std::clamp(s.Copies, 1, 10000));
        m_monochrome = (dm->dmFields & qx::platform::DM_COLOR) &&
            dm->dmColor == qx::platform::DMCOLOR_MONOCHROME;
        // Remembered before booklet mode overwrites it on the lines below, so that
        // ApplySizingMode() can give the printer its own sides back.
        m_chosenDuplex = dm->dmDuplex;
        if (dm->dmFields & qx::platform::DM_DUPLEX) {
            if (s.ZoomMode == 6) {
                dm->dmDuplex = qx::platform::DMDUP_VERTICAL;
                s.Duplex = 2;
            } else if (dm->dmDuplex != 1) {
                s.Duplex = dm->dmDuplex;
            }
        } else {
            s.Duplex = 1;
        }
        // In booklet mode the orientation was forced a few lines above and says nothing about the
        // printer's own.
        if (s.ZoomMode != 6)
            s.PrinterOrientation = dm->dmOrientation == 2 ? 2 : 1;
        s.PrinterPaperSize = dm->dmPaperSize;
    }
    s.CopiesGiven = 1;
    s.Collate = 0;
    s.CollateGiven = 1;
    // In multiple-pages mode the paper starts from the printer's own orientation again.
    if (s.ZoomMode == 3) {
        if (PrinterEntry* entry = Store->Find(name); entry && devMode()) {
            devMode()->dmOrientation = static_cast<std::int16_t>(entry->orientation == 2 ? 2 : 1);
            s.PrinterOrientation = devMode()->dmOrientation;
            // The device mode has just been given the printer's own orientation, so no turn is
            // left to undo.
            s.OrientationFlipped = 0;
            remakeDC();
        }
        if (m_multiplePanel)
            m_multiplePanel->RecomputeGrid();
    }
    // False during OnInitDialog(), which does the first refresh itself once the saved settings are
    // in.
    if (m_ready)
        RefreshPreview();
    return true;
}

// The state of the Print button set here serves elsewhere as the sign that a printer is usable:
// RefreshPreview(), onRangeChanged() and ShowSizingPanel() ask m_print->isEnabled().
void CPDE_PrinterDlg::setEnabledAll(bool enabled)
{
    // The controls themselves; their groups stay enabled so that one of them can be again.
    QWidget* body = m_scroll ? m_scroll->widget() : nullptr;
    // The scroll area and what it is made of hold the controls.
    const auto scrollPart = [&](QWidget* w) {
        return m_scroll &&
            (w == m_scroll || w == body ||
                (m_scroll->isAncestorOf(w) && !(body && body->isAncestorOf(w))));
    };
    for (QWidget* w : findChildren<QWidget*>())
        if (!qobject_cast<CPDE_PrinterPanel*>(w) && !qobject_cast<QGroupBox*>(w) && w != m_panels &&
            w != m_previewArea && w != m_preview && w != m_cancel && !scrollPart(w))
            w->setEnabled(enabled);
    // After the loop, which has also reached the controls inside the panels; here each panel puts
    // its own into the state it wants.
    for (CPDE_PrinterPanel* panel : findChildren<CPDE_PrinterPanel*>())
        panel->EnableAll(enabled);
    // Enabling all controls must not open the range box while another range is chosen.
    m_range->setEnabled(enabled && m_pages->isChecked());
    m_sheet->setEnabled(true);
}

// Takes over the range radio buttons and adapts the sizing mode: one page allows neither multiple
// pages nor a booklet, and the mode given up for it returns with a longer range.
void CPDE_PrinterDlg::onRangeChanged()
{
    if (!Settings)
        return;
    qx::print::PrintSettings& s = *Settings;
    s.RangeType = m_pages->isChecked() ? 3
        : m_view->isChecked()          ? 1
        : m_current->isChecked()       ? 2
                                       : 0;
    m_range->setEnabled(s.RangeType == 3);
    m_subset->setEnabled(s.RangeType == 0 || s.RangeType == 3);
    ReversePending = 1;
    s.PreviewFirstEntry = 0;
    s.PreviewSheet = 0;
    const bool single = s.RangeType == 1 || s.RangeType == 2;
    QAbstractButton* multiple = m_modes->button(2);
    QAbstractButton* booklet = m_modes->button(3);
    if (single) {
        // One page: no multiple pages, no booklet; their mode is kept for later.
        if (s.LastZoomMode == 3 || s.LastZoomMode == 6)
            KeepMode = 0;
        multiple->setEnabled(false);
        booklet->setEnabled(false);
        if ((s.ZoomMode == 3 || s.ZoomMode == 6) && !KeepMode) {
            s.SetPageScale(1);
            // The buttons, panel and radios are set by hand because SwitchSizingMode() changes the
            // settings and not which button is checked.
            m_modes->button(0)->setChecked(true);
            ShowSizingPanel(0);
            if (m_scalePanel)
                m_scalePanel->SyncRadios(1);
            SwitchSizingMode(1, true);
            return;
        }
        ApplySizingMode();
        return;
    }
    // The buttons were disabled for a single page; they come back only if a printer is usable.
    multiple->setEnabled(m_print->isEnabled());
    booklet->setEnabled(m_print->isEnabled());
    if (s.LastZoomMode == s.ZoomMode) {
        ApplySizingMode();
    } else {
        s.ZoomMode = s.LastZoomMode;
        SelectModeFromSettings();
    }
}

// Replaces the page entries by fresh ones from the chosen range. What earlier passes stored in the
// old entries, such as OnPreviewSheet, is gone and has to be worked out again.
void CPDE_PrinterDlg::rebuildEntries()
{
    if (!Settings || !Processor)
        return;
    qx::print::PrintSettings& s = *Settings;
    s.ClearPageEntries();
    const int pages = Processor->GetPageCount();
    if (s.RangeType == 1 || s.RangeType == 2) {
        // The current view and the current page both give one entry; without a provider it is the
        // first page. The clamp covers a current page outside the document.
        s.AddPageEntry(std::clamp(Provider ? Provider->GetCurrentPage() : 0, 0, pages - 1));
        return;
    }
    std::vector<int> list;
    if (s.RangeType == 3)
        ParsePageRange(m_range->text(), pages, list, Provider);
    else
        for (int p = 0; p < pages; ++p)
            list.push_back(p);
    for (int page : list)
        s.AddPageEntry(page);
    // Fresh entries are in document order: "Reverse pages" turns them again.
    ReversePending = 1;
}

// ---- sizing modes ---------------------------------------------------------------------------

qx::platform::DevMode* CPDE_PrinterDlg::devMode()
{
    // The pointer goes into the bytes of the printer's entry: it is null without a store or a
    // known printer, and has to be asked for again once entry->devMode is replaced.
    PrinterEntry* entry = Store ? Store->Find(PrinterName) : nullptr;
    return entry ? qx::platform::devModeOf(entry->devMode) : nullptr;
}

// Needed after a change of the device mode, which does not reach an existing context by itself.
// When no context can be made it returns false and the metrics stay those of the last one.
bool CPDE_PrinterDlg::remakeDC(int paper)
{
    if (!Store || !Store->CreatePrinterDC(PrinterName, paper, qx::platform::DMBIN_AUTO))
        return false;
    readPrinterMetrics();
    return true;
}

void CPDE_PrinterDlg::setOrientation(int orientation)
{
    qx::platform::DevMode* dm = devMode();
    // An unchanged orientation returns early and saves making the device context again.
    if (!dm || dm->dmOrientation == orientation)
        return;
    dm->dmOrientation = static_cast<std::int16_t>(orientation);
    // Without this bit a driver may ignore the value.
    dm->dmFields |= qx::platform::DM_ORIENTATION;
    remakeDC();
}

// Makes the panel on first use, so the panel pointers are null until their mode has been shown;
// the rest of the dialog tests them for that reason. An unknown index changes nothing.
void CPDE_PrinterDlg::ShowSizingPanel(int index)
{
    CPDE_PrinterPanel* panel = nullptr;
    switch (index) {
    case 0:
        if (!m_scalePanel)
            m_scalePanel = new CPDE_PrinterScaleDlg(this);
        panel = m_scalePanel;
        Choices.SizePanel = true;
        break;
    case 1:
        if (!m_posterPanel)
            m_posterPanel = new CPDE_PrinterTileLargeDlg(this);
        panel = m_posterPanel;
        break;
    case 2:
        if (!m_multiplePanel)
            m_multiplePanel = new CPDE_PrinterMultipleDlg(this);
        panel = m_multiplePanel;
        Choices.MultiplePanel = true;
        break;
    case 3:
        if (!m_bookletPanel)
            m_bookletPanel = new CPDE_PrinterBookletDlg(this);
        panel = m_bookletPanel;
        Choices.BookletPanel = true;
        break;
    default:
        return;
    }
    // A panel is added once, however often its button is pressed.
    if (m_panels->indexOf(panel) < 0)
        m_panels->addWidget(panel);
    m_panels->setCurrentWidget(panel);
    panel->show();
    // A panel made while no printer is usable would otherwise start with live controls.
    if (!m_print->isEnabled())
        panel->EnableAll(false);
}

void CPDE_PrinterDlg::onModeButton(int index)
{
    if (!Settings)
        return;
    qx::print::PrintSettings& s = *Settings;
    ShowSizingPanel(index);
    switch (index) {
    case 0:
        // The size panel is already in force: pressing its button again brings its radios in line
        // and leaves the previewed sheet where it is.
        if (s.SizingTab == 1 && m_scalePanel) {
            m_scalePanel->SyncRadios(s.PageScale);
            return;
        }
        // While Applying is set, ApplySizingMode() also updates the controls of the panels.
        Applying = true;
        s.PreviewFirstEntry = 0;
        s.PreviewSheet = 0;
        m_scalePanel->SyncRadios(s.PageScale);
        s.SetSizingTab(1);
        ApplySizingMode();
        Applying = false;
        break;
    case 1:
        // The button ids 1, 2 and 3 stand for the zoom modes 5, 3 and 6. Not forced, so a press on
        // the mode in force does nothing.
        SwitchSizingMode(5, false);
        break;
    case 2:
        SwitchSizingMode(3, false);
        break;
    case 3:
        SwitchSizingMode(6, false);
        break;
    default:
        break;
    }
}

void CPDE_PrinterDlg::SwitchSizingMode(int mode, bool force)
{
    if (!Settings)
        return;
    qx::print::PrintSettings& s = *Settings;
    // Tabs are numbered apart from the modes: 6 is tab 4, 3 is tab 3, 5 is tab 2, and the
    // remaining modes share tab 1.
    const int tab = mode == 6 ? 4 : mode == 3 ? 3 : mode == 5 ? 2 : 1;
    // Tab 1 is not skipped because it stands for several modes, and the scale may have changed
    // within it.
    if (tab != 1 && tab == s.SizingTab && !force)
        return;
    s.SetSizingTab(tab);
    Applying = true;
    s.PreviewFirstEntry = 0;
    s.PreviewSheet = 0;
    ApplySizingMode();
    Applying = false;
}

// Undoes what the mode in force did to the paper, then sets up the mode of the current tab and
// refreshes the preview. The order counts: a new mode must start from the printer's own
// orientation and sides, not from those of a booklet or a turned sheet.
void CPDE_PrinterDlg::ApplySizingMode()
{
    if (!Settings)
        return;
    qx::print::PrintSettings& s = *Settings;
    // Both are read before SetZoomMode() below is called, so they describe the state on entry.
    const int m = s.ZoomMode;
    const int e = s.EffectiveZoomMode;
    s.Arrange = 0;
    if (Applying)
        UpdateSizingControls();
    s.PrintBorder = 0;
    // AdjustTwoUpOrientation() left the paper turned. Turning it once more gives back the
    // printer's orientation before the new mode looks at it.
    if (s.OrientationFlipped != 0) {
        if (qx::platform::DevMode* dm = devMode())
            setOrientation(dm->dmOrientation == 1 ? 2 : 1);
        s.OrientationFlipped = 0;
    }
    if (e == 6) {
        setOrientation(s.PrinterOrientation);
        // The printer's own sides again.
        if (qx::platform::DevMode* dm = devMode(); dm && m_chosenDuplex > 0) {
            dm->dmDuplex = static_cast<std::int16_t>(m_chosenDuplex);
            s.Duplex = m_chosenDuplex;
        }
    } else if (e == 5) {
        setOrientation(s.PrinterOrientation);
    }
    const int tab = s.SizingTab;
    // The tab decides: 4, 3 and 2 give the modes 6, 3 and 5, and 1 gives the scale chosen in the
    // size panel. Without a tab, as after SetSizingTab(-1), the present mode is kept.
    const int c = tab == 4 ? 6 : tab == 3 ? 3 : tab == 2 ? 5 : tab == 1 ? s.PageScale : m;
    // Tells the next RefreshPreview() to make the context once with the printer's own paper, since
    // the last preview may have used a paper chosen for one page.
    DefaultPaper = c == 3 || c == 5 || c == 6 || (c == 4 && s.PaperSizeByPageActive()) ? 1 : 0;
    switch (c) {
    case 0:
    case 1:
    case 2:
        s.SetZoomMode(c);
        if (m_scalePanel)
            m_scalePanel->ShowPaperBox(true);
        break;
    case 3:
        if (m_multiplePanel) {
            s.PrintBorder = m_multiplePanel->BorderBox();
            s.PageOrder = Choices.PageOrderChoice;
            if (s.PageOrder <= 3)
                m_multiplePanel->SelectOrder(s.PageOrder);
            s.Margins = float(m_multiplePanel->Margin());
        }
        s.SetZoomMode(3);
        s.Arrange = 1;
        if (Applying)
            UpdateSizingControls();
        s.PreviewFirstEntry = 0;
        s.PreviewSheet = 0;
        if (m_multiplePanel) {
            m_multiplePanel->CheckBorder(s.PrintBorder != 0);
            // The grid of the pages-per-sheet choice; it refreshes the preview itself.
            if (KeepMode)
                s.LastZoomMode = s.ZoomMode;
            else
                KeepMode = 1;
            // This path returns before the common end of the function, which is why the KeepMode
            // step is done above and no RefreshPreview() follows.
            m_multiplePanel->RecomputeGrid();
            return;
        }
        break;
    case 4:
        s.SetZoomMode(4);
        // The choice is kept in percent and the layout wants a factor: 75 becomes 0.75.
        s.LayoutScale = Choices.CustomScalePercent / 100.0;
        if (m_scalePanel) {
            m_scalePanel->ShowScaleBox(true);
            m_scalePanel->SetScaleValue(Choices.CustomScalePercent);
        }
        break;
    case 5:
        s.SetZoomMode(5);
        // The poster has a percentage of its own, so switching between it and the custom scale
        // loses neither value.
        s.LayoutScale = Choices.PosterScalePercent / 100.0;
        if (m_posterPanel)
            m_posterPanel->SetScaleValue(Choices.PosterScalePercent);
        break;
    case 6:
        if (m_bookletPanel)
            s.Margins = float(m_bookletPanel->Margin());
        s.PageOrder = 0;
        s.SetZoomMode(6);
        s.Arrange = 1;
        if (Applying)
            UpdateSizingControls();
        // This only writes the device mode, as do the lines on the sides below; one remakeDC()
        // after them puts all of it into the context.
        ApplyBookletOrientation();
        if (qx::platform::DevMode* dm = devMode()) {
            dm->dmDuplex =
                s.BookletSubset == 0 ? qx::platform::DMDUP_VERTICAL : qx::platform::DMDUP_SIMPLEX;
            dm->dmFields |= qx::platform::DM_DUPLEX;
            s.Duplex = dm->dmDuplex;
        }
        remakeDC();
        // A booklet sheet holds two pages side by side: one down, two across.
        s.VertFacingCount = 1;
        s.HorzFacingCount = 2;
        break;
    default:
        break;
    }
    // KeepMode 0 skips the recording once and is then set again, so a mode forced by a one-page
    // range does not replace the one to return to.
    if (KeepMode)
        s.LastZoomMode = s.ZoomMode;
    else
        KeepMode = 1;
    RefreshPreview();
}

void CPDE_PrinterDlg::UpdateSizingControls()
{
    if (!Settings)
        return;
    const qx::print::PrintSettings& s = *Settings;
    if (m_scalePanel && s.ZoomMode != 4)
        m_scalePanel->ShowScaleBox(false);
    // The boxes for the counts can be edited only in pages-per-sheet mode 5 and with a usable
    // printer; in the other modes the counts are not typed.
    if (m_multiplePanel && s.Arrange == 1 && s.EffectiveZoomMode != 6)
        m_multiplePanel->EnableCounts(s.PagesPerSheetMode == 5 && m_print->isEnabled());
}

// In multiple-pages mode, turns the paper for `choice` 0 and puts it back for any other choice.
// Does nothing in the other modes or without a device mode.
void CPDE_PrinterDlg::AdjustTwoUpOrientation(int choice)
{
    if (!Settings || Settings->ZoomMode != 3)
        return;
    qx::print::PrintSettings& s = *Settings;
    qx::platform::DevMode* dm = devMode();
    if (!dm)
        return;
    if (choice != 0) {
        if (s.OrientationFlipped || dm->dmOrientation != s.PrinterOrientation) {
            setOrientation(s.PrinterOrientation);
            s.OrientationFlipped = 0;
            // The counts belong to the orientation: 2 across and 1 down on the turned sheet become
            // 1 across and 2 down on the sheet turned back.
            std::swap(s.HorzFacingCount, s.VertFacingCount);
        }
        return;
    }
    const bool customShort = dm->dmPaperSize == 256 && dm->dmPaperLength < dm->dmPaperWidth;
    // Turned only from the printer's own orientation. With both at 1 the paper becomes 2; a second
    // call finds 2 against 1, matches neither branch and leaves it, so repeated calls do not flip
    // it back and forth.
    if (dm->dmOrientation == 1 && s.PrinterOrientation == 1) {
        setOrientation(2);
        // The values 1 and 2 tell the cases apart, but ApplySizingMode() and the test above ask
        // only whether it is zero.
        s.OrientationFlipped = customShort ? 1 : 2;
    } else if (dm->dmOrientation == 2 && s.PrinterOrientation == 2) {
        setOrientation(1);
        s.OrientationFlipped = customShort ? 2 : 1;
    }
}

// Changes the device mode only; the callers make the device context afterwards.
void CPDE_PrinterDlg::ApplyBookletOrientation()
{
    qx::platform::DevMode* dm = devMode();
    if (!dm)
        return;
    // The sheet has to be wider than high. A custom paper 2970 wide and 2100 long is so already
    // and stays portrait; other papers are turned to landscape.
    dm->dmOrientation = dm->dmPaperSize == 256 && dm->dmPaperLength < dm->dmPaperWidth
        ? qx::platform::DMORIENT_PORTRAIT
        : qx::platform::DMORIENT_LANDSCAPE;
    dm->dmFields |= qx::platform::DM_ORIENTATION;
}

// Brings buttons, panel and tab in line with the stored zoom mode and applies it. The tab is set
// before SwitchSizingMode(), which would then take the mode for the current one and return, hence
// its `true`.
void CPDE_PrinterDlg::SelectModeFromSettings()
{
    if (!Settings)
        return;
    qx::print::PrintSettings& s = *Settings;
    auto check = [this](int index) {
        const QSignalBlocker quiet(m_modes);
        m_modes->button(index)->setChecked(true);
    };
    // A job made of a list of files gets no booklet: a stored mode 6 falls through to the last
    // branch, which keeps the page scale as it is.
    if (s.ZoomMode == 6 && !s.FileListJob) {
        check(3);
        s.SetSizingTab(4);
        ShowSizingPanel(3);
        SwitchSizingMode(6, true);
    } else if (s.ZoomMode == 3) {
        check(2);
        s.SetSizingTab(3);
        ShowSizingPanel(2);
        SwitchSizingMode(3, true);
    } else if (s.ZoomMode == 5) {
        check(1);
        s.SetSizingTab(2);
        ShowSizingPanel(1);
        SwitchSizingMode(5, true);
    } else {
        if (s.ZoomMode == 0 || s.ZoomMode == 1 || s.ZoomMode == 2 || s.ZoomMode == 4)
            s.SetPageScale(s.ZoomMode);
        check(0);
        // onModeButton(0) returns early when tab 1 is in force; -1 makes it apply the mode.
        s.SetSizingTab(-1);
        onModeButton(0);
    }
}

// Builds and lays out the page entries for the preview and for the job alike, so both show the
// same sheets. The steps build on each other and rely on the metrics of the present device
// context, so a change of paper has to come first. Settings must be set.
void CPDE_PrinterDlg::placeEntries()
{
    qx::print::PrintSettings& s = *Settings;
    rebuildEntries();
    if (s.ZoomMode == 6) {
        s.PageOrder = 0;
        s.Arrange = 1;
        s.VertFacingCount = 1;
        s.HorzFacingCount = 2;
        // Gets the number of pages before imposing. Entries with page index -1 can be among the
        // results: they hold no page, and later steps skip them.
        ImposeBooklet(int(s.PageEntries.size()), s.BookletSubset, s.BookletBinding);
    }
    PrepareEntries();
    SetSizesAndRotation();
    AutoRotateEntries();
    if (s.ZoomMode == 5 && !s.FileListJob)
        for (auto& e : s.PageEntries)
            if (e->PageIndex != -1)
                ComputeTileGrid(*e);
    ComputeScales();
}

void CPDE_PrinterDlg::RefreshPreview()
{
    // Also returns when the printer has left the store, since there is no paper to lay out on.
    if (!m_ready || !Settings || !Processor || !Store || !Store->Find(PrinterName))
        return;
    qx::print::PrintSettings& s = *Settings;
    // The paper for the preview.
    if (s.PaperSizeByPageActive()) {
        // These are still the entries of the last pass: placeEntries() comes later because it
        // needs the paper chosen here.
        const int entry = std::clamp(s.PreviewFirstEntry, 0, int(s.PageEntries.size()) - 1);
        const int page = s.PageEntries.empty() ? 0 : s.PageEntries[std::size_t(entry)]->PageIndex;
        const int paper = page >= 0 ? ChoosePaperForPage(PrinterName, page) : -1;
        remakeDC(paper);
    } else if (DefaultPaper) {
        // Cleared before use, so the printer's paper is set once and later refreshes do not make
        // the context again.
        DefaultPaper = 0;
        remakeDC(s.PrinterPaperSize);
    }
    const int sheet = s.PreviewSheet;
    const int first = s.PreviewFirstEntry;
    s.PreviewFirstEntry = first;
    placeEntries();
    const int n = int(s.PageEntries.size());
    const int p = std::max(1, s.PagesPerSheet(2));
    // Rounds up: 10 entries at 4 a sheet give (10 + 3) / 4 = 3 sheets.
    const int sheets = n > 0 ? (n + p - 1) / p : 0;
    // The range may have become shorter: sheet 5 of now 3 sheets becomes sheet 2, the last one
    // counted from 0, and with 4 pages a sheet its first entry is 8.
    s.PreviewSheet = std::clamp(sheet, 0, std::max(0, sheets - 1));
    s.PreviewFirstEntry = s.PreviewSheet * p;
    // Must come before LayoutPreviewArea(), which looks for a marked entry to find the tile grid
    // of a poster.
    for (int i = 0; i < n; ++i)
        s.PageEntries[std::size_t(i)]->OnPreviewSheet =
            i >= s.PreviewFirstEntry && i < s.PreviewFirstEntry + p ? 1 : 0;
    LayoutPreviewArea();
    m_preview->RebuildPreview();
    m_preview->update();
    m_reverse->setEnabled(m_print->isEnabled() && n >= 2);
    // The first entry of the last sheet: with 3 sheets of 4 it is 8, and ">" is off once the
    // preview starts there.
    const int last = p * (sheets - 1);
    m_previous->setEnabled(m_print->isEnabled() && n >= 2 && s.PreviewFirstEntry > 0);
    m_next->setEnabled(m_print->isEnabled() && n >= 2 && s.PreviewFirstEntry < last);
    // Setting the range and value below would otherwise be reported as if the user had moved the
    // slider.
    const QSignalBlocker quiet(m_slider);
    if (n == 0) {
        m_slider->setRange(0, 0);
        m_slider->setValue(0);
        s.SliderPosition = 0;
        m_sheet->setText(QString());
        m_sheets->setText(QString());
        return;
    }
    s.ComputeSheetCount(n);
    showLabels();
    m_slider->setRange(0, std::max(0, sheets - 1));
    // fromSlider() compares against this value, so it must match what the slider is given.
    s.SliderPosition = s.PreviewSheet;
    m_slider->setValue(s.PreviewSheet);
    m_sheet->IntMax = std::max(1, sheets);
    m_sheet->ShowInt(s.PreviewSheet + 1);
    m_sheets->setText(QStringLiteral("/ %1").arg(sheets));
}

void CPDE_PrinterDlg::ShowPreviousSheet()
{
    if (!Settings)
        return;
    qx::print::PrintSettings& s = *Settings;
    const int p = std::max(1, s.PagesPerSheet(2));
    // Entry and sheet move together, and RefreshPreview() follows with its clamp. On the first
    // sheet nothing moves, but the preview is still refreshed.
    if (s.PreviewFirstEntry > 0) {
        s.PreviewFirstEntry -= p;
        s.PreviewSheet -= 1;
    }
    RefreshPreview();
}

void CPDE_PrinterDlg::ShowNextSheet()
{
    if (!Settings)
        return;
    qx::print::PrintSettings& s = *Settings;
    const int p = std::max(1, s.PagesPerSheet(2));
    const int n = int(s.PageEntries.size());
    // Without entries this is negative: with p = 4 it is 4 * (3 / 4 - 1) = -4, so the test below
    // fails and nothing moves.
    const int last = p * ((n + p - 1) / p - 1);
    if (s.PreviewFirstEntry < last) {
        s.PreviewFirstEntry += p;
        s.PreviewSheet += 1;
    }
    RefreshPreview();
}

// Gives the preview the shape of the sheet, or of the whole poster, and centres it in its area. It
// is also called on resizes, when settings or metrics may not be there yet; it then leaves the
// preview as it is.
void CPDE_PrinterDlg::LayoutPreviewArea()
{
    if (!Settings || !m_previewArea || !m_preview)
        return;
    qx::print::PrintSettings& s = *Settings;
    if (s.PrinterDpiX <= 0 || s.PrinterDpiY <= 0 || s.ScreenDpiX <= 0 || s.ScreenDpiY <= 0)
        return;
    const double sx = s.ScreenDpiX / 96.0;
    const double sy = s.ScreenDpiY / 96.0;
    // Printer dots become screen pixels by way of inches: 6600 dots at 600 dpi are 11 inches, or
    // 1056 pixels at 96 dpi.
    const int paperH = int(double(s.PaperHeight) / s.PrinterDpiY * s.ScreenDpiY);
    const int paperW = int(double(s.PaperWidth) / s.PrinterDpiX * s.ScreenDpiX);
    double height = paperH;
    double width = paperW;
    if (s.ZoomMode == 5 && !s.OptionalContent) {
        // The first entry on the previewed sheet that holds a page sets the tile grid read below.
        for (auto& e : s.PageEntries)
            if (e->PageIndex != -1 && e->OnPreviewSheet) {
                m_preview->ComputeTileGrid(*e);
                break;
            }
        // PosterOverlap is in the user's unit; it goes to points and, at 72 to the inch, to
        // pixels.
        const double points = ConvertUnit(float(s.PosterOverlap), GetUnitType(), 0);
        const double overlapX = points * s.ScreenDpiX / 72;
        const double overlapY = points * s.ScreenDpiY / 72;
        // Neighbouring tiles share the overlap, so it is taken off once for each seam: 2 tiles of
        // 800 pixels with 48 of overlap make 1552.
        height = s.TilesDown * paperH - overlapY * (s.TilesDown - 1);
        width = s.TilesAcross * paperW - overlapX * (s.TilesAcross - 1);
    }
    // The sheet in the user's unit, as the preview reads it.
    const int unit = std::clamp(GetUnitType(), 0, 4);
    double sheetW = ConvertUnit(float(double(s.PaperWidth) / s.PrinterDpiX), 1, unit);
    double sheetH = ConvertUnit(float(double(s.PaperHeight) / s.PrinterDpiY), 1, unit);
    if (s.ZoomMode == 5 && !s.OptionalContent) {
        // Here the overlap is used without converting, since the sheet size is in the user's unit
        // as well.
        sheetW = s.TilesAcross * sheetW - (s.TilesAcross - 1) * s.PosterOverlap;
        sheetH = s.TilesDown * sheetH - (s.TilesDown - 1) * s.PosterOverlap;
    }
    m_preview->SetSheetSize(sheetW, sheetH);
    if (width <= 0 || height <= 0)
        return;
    // Leaves a border of 10 pixels at 96 dpi on each side.
    const double availableW = m_previewArea->width() - 20 * sx;
    const double availableH = m_previewArea->height() - 20 * sy;
    // The tighter direction decides. At 96 dpi an area of 420 by 420 leaves 400 by 400; a sheet of
    // 800 by 1000 gets min(0.5, 0.4) = 0.4 and becomes 320 by 400 at left 50, top 10. The lower
    // bound keeps the zoom positive when the area is smaller than its borders.
    s.PreviewZoom = std::max(0.01, std::min(availableW / width, availableH / height));
    const int w = int(width * s.PreviewZoom);
    const int h = int(height * s.PreviewZoom);
    const int left = int(10 * sx + (availableW - w) / 2);
    const int top = int(10 * sy + (availableH - h) / 2);
    m_preview->setGeometry(left, top, w, h);
}

QString CPDE_PrinterDlg::ScaleLabelText(double scale, bool comma)
{
    // asprintf() writes a point whatever the locale, so the comma is put in afterwards: 0.943 is
    // written as 94.30 before trimming.
    QString text = CPDE_PrinterFormat::TrimNumber(QString::asprintf("%0.2lf", scale * 100));
    if (comma)
        text.replace(u'.', u',');
    return text + u'%';
}

QString CPDE_PrinterDlg::SizeLabelText(
    double widthInches, double heightInches, int unit, bool comma)
{
    auto one = [&](double inches) {
        const double value = ConvertUnit(float(inches), 1, unit);
        // Rounded half up at the hundredths to one decimal.
        const double rounded = std::floor(value * 10 + 0.5) / 10;
        QString text = CPDE_PrinterFormat::TrimNumber(QString::asprintf("%lf", rounded));
        // Trimming can take the decimals away, and sizes are shown with one: 11 becomes "11.0".
        // Done before the comma is put in, so that this point is replaced too.
        if (!text.contains(u'.'))
            text += QStringLiteral(".0");
        if (comma)
            text.replace(u'.', u',');
        return text;
    };
    QString name;
    GetMeasureUnitName(name, unit);
    return one(widthInches) + QStringLiteral(" x ") + one(heightInches) + u' ' + name;
}

void CPDE_PrinterDlg::showLabels()
{
    qx::print::PrintSettings& s = *Settings;
    const bool comma = DecimalComma();
    const int unit = std::clamp(GetUnitType(), 0, 4);
    // The scale shown is that of the first entry on the previewed sheet, so it can change from
    // sheet to sheet.
    const double scale = Processor ? EntryScale(s.PreviewFirstEntry) : s.LayoutScale;
    const QString scaleText = ScaleLabelText(scale, comma);
    m_scale->setText(scaleText);
    // In modes 4 and 5 the scale is typed by the user, and the calculated one must not take its
    // place.
    if (m_scalePanel && s.ZoomMode != 4 && s.ZoomMode != 5)
        m_scalePanel->SetScaleText(scaleText);
    m_pageSize->clear();
    // Skips entries that hold no page, as a booklet may have at the start of a sheet, and stops at
    // the first real one.
    for (int i = std::max(0, s.PreviewFirstEntry); i < int(s.PageEntries.size()); ++i) {
        const int page = s.PageEntries[std::size_t(i)]->PageIndex;
        if (page < 0)
            continue;
        double w = Processor->GetPageWidth(page);
        double h = Processor->GetPageHeight(page);
        // For the current view, the size shown is that of the visible rectangle if it has a width;
        // its sides may be given in either direction vertically, hence abs().
        if (s.RangeType == 1 && ViewRect[2] > ViewRect[0]) {
            w = std::abs(ViewRect[2] - ViewRect[0]);
            h = std::abs(ViewRect[3] - ViewRect[1]);
        }
        m_pageSize->setText(SizeLabelText(w / 72, h / 72, unit, comma));
        break;
    }
    if (s.PrinterDpiX > 0 && s.PrinterDpiY > 0)
        m_paper->setText(SizeLabelText(double(s.PaperWidth) / s.PrinterDpiX,
            double(s.PaperHeight) / s.PrinterDpiY, unit, comma));
}

// ---- properties -----------------------------------------------------------------------------

void CPDE_PrinterDlg::OnPrinterProperties()
{
    if (!Settings || !Store)
        return;
    qx::print::PrintSettings& s = *Settings;
    PrinterEntry* entry = Store->Find(PrinterName);
    if (!entry)
        return;
    // A copy of its own: the device mode is written through a pointer below.
    const QByteArray before(entry->devMode.constData(), entry->devMode.size());
    qx::platform::DevMode* dm = devMode();
    if (!dm)
        return;
    // In these modes the dialog may have turned the paper itself. The driver's window has to open
    // with the printer's own orientation, or the turn would come back as the user's choice.
    const bool turned = s.ZoomMode == 6 || s.ZoomMode == 5 || s.ZoomMode == 3;
    const int orientation = dm->dmOrientation;
    dm->dmCollate = qx::platform::DMCOLLATE_FALSE;
    dm->dmCopies = static_cast<std::int16_t>(std::clamp(m_copies->GetIntValue(), 1, 10000));
    dm->dmPaperSize = static_cast<std::int16_t>(s.PrinterPaperSize);
    if (turned)
        dm->dmOrientation = static_cast<std::int16_t>(s.PrinterOrientation);
    const QString driver = entry->info ? entry->info->driver : QString();
    // The driver works on a copy, so the entry changes only when the user confirms.
    QByteArray chosen = entry->devMode;
    const int result = qx::print::DocumentProperties(this, PrinterName, driver, chosen);
    if (result < 0) {
        // The driver could not show its properties: the device mode stays as it was.
        entry->devMode = before;
        qx::print::ShowPrintMessage(QString::fromLatin1(kDriverMissing), qx::platform::MB_OK);
        return;
    }
    if (result != qx::platform::IDOK) {
        // Cancelled: the copies, paper and orientation written above for the driver's window are
        // taken back.
        entry->devMode = before;
        if (s.ZoomMode == 3 || s.ZoomMode == 5)
            if (qx::platform::DevMode* back = devMode())
                back->dmOrientation = static_cast<std::int16_t>(orientation);
        return;
    }
    entry->devMode = chosen;
    // The bytes of the entry were replaced, so the pointer taken before no longer counts.
    dm = devMode();
    if (!dm)
        return;
    if (dm->dmCopies > 0) {
        const QSignalBlocker quiet(m_copies);
        m_copies->ShowInt(std::clamp<int>(dm->dmCopies, 1, 10000));
        s.Copies = m_copies->GetIntValue();
    }
    if (dm->dmDuplex != 1)
        s.Duplex = dm->dmDuplex;
    m_chosenDuplex = dm->dmDuplex;
    // Any other value leaves the present choice as it is.
    if (dm->dmColor == qx::platform::DMCOLOR_MONOCHROME)
        m_monochrome = true;
    else if (dm->dmColor == qx::platform::DMCOLOR_COLOR)
        m_monochrome = false;
    s.AppliedMonochrome = m_monochrome;
    const int paperBefore = s.PrinterPaperSize;
    s.PrinterPaperSize = dm->dmPaperSize;
    // This becomes the printer's own orientation, to which multiple-pages mode and the end of
    // accept() return.
    entry->orientation = dm->dmOrientation;
    s.PrinterOrientation = dm->dmOrientation == qx::platform::DMORIENT_PORTRAIT ? 1 : 2;
    // What the user chose is the new starting point, so there is no turn to undo.
    s.OrientationFlipped = 0;
    if (s.ZoomMode == 6)
        ApplyBookletOrientation();
    remakeDC();
    LayoutPreviewArea();
    if (paperBefore != s.PrinterPaperSize)
        m_preview->update();
    // RecomputeGrid() refreshes the preview itself, so one of the two branches is enough.
    if (s.ZoomMode == 3 && m_multiplePanel)
        m_multiplePanel->RecomputeGrid();
    else
        RefreshPreview();
}

// ---- Print ----------------------------------------------------------------------------------

bool CPDE_PrinterDlg::ScaleTextValid(const QString& typed, bool comma)
{
    // Accepts a percentage above 0 and up to 800, with or without "%" and blanks around it. The
    // number is read in the C locale, so a decimal comma has to be replaced first.
    QString text = typed.trimmed();
    if (text.endsWith(u'%'))
        text.chop(1);
    if (comma)
        FixDecimalSeparator(&text, 1);
    bool ok = false;
    const double percent = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && percent > 0 && percent <= 800;
}

// Checks what the user typed, in order, and stops at the first problem with a message. Nothing is
// sent to the printer here. Settings must be set.
bool CPDE_PrinterDlg::validate()
{
    qx::print::PrintSettings& s = *Settings;
    std::vector<int> pages;
    // Only the verdict counts; the parsed pages are dropped, and placeEntries() reads the text
    // again for the job.
    if (s.RangeType == 3 &&
        !ParsePageRange(
            m_range->text(), Processor ? Processor->GetPageCount() : 0, pages, Provider)) {
        qx::print::ShowPrintMessage(
            qx::print::PrintText(kTextInvalidRange), qx::platform::MB_ICONEXCLAMATION);
        return false;
    }
    bool number = false;
    // An empty box or text that is no number leaves `number` false, and so fails like a count out
    // of range.
    const int copies = m_copies->text().trimmed().toInt(&number);
    if (!number || copies < 1 || copies > 10000) {
        qx::print::ShowPrintMessage(
            QStringLiteral("The value of 'copies' cannot be empty. Please enter a value."),
            qx::platform::MB_OK);
        m_copies->ShowInt(1);
        return false;
    }
    // From 10 copies on the user is asked first; any answer but Yes returns to the dialog.
    if (copies >= 10 &&
        qx::print::ShowPrintMessage(
            QString::asprintf(
                qx::print::PrintText(kTextManyCopies).toUtf8().constData(), long(copies)),
            qx::platform::MB_YESNO | qx::platform::MB_ICONEXCLAMATION) != qx::platform::IDYES)
        return false;
    // The scale typed in the custom-scale or the poster box.
    CPDE_PrinterPageRangeEdit* box = s.ZoomMode == 4 && m_scalePanel ? m_scalePanel->ScaleBox()
        : s.ZoomMode == 5 && m_posterPanel                           ? m_posterPanel->ScaleBox()
                                                                     : nullptr;
    if (box && !ScaleTextValid(box->text(), Provider != nullptr)) {
        qx::print::ShowPrintMessage(
            QString::asprintf("Page zoom must be between %.1f%% and %d%% ", 0.1, 800),
            qx::platform::MB_ICONEXCLAMATION);
        box->setFocus();
        return false;
    }
    // Written as a negation so that a scale that is not a number fails too.
    if (!(EntryScale(s.PreviewFirstEntry) > 0) && !s.PageEntries.empty()) {
        qx::print::ShowPrintMessage(QStringLiteral("Please enter a different scale value."),
            qx::platform::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// Takes the final values from the controls, saves them, writes them into the device mode and lays
// the pages out once more. Call it after validate(), which has made sure that the copies text is a
// number. False means that the printer can no longer be used.
bool CPDE_PrinterDlg::prepareJob()
{
    qx::print::PrintSettings& s = *Settings;
    s.Copies = std::clamp(m_copies->text().trimmed().toInt(), 1, 10000);
    s.CopiesGiven = 1;
    s.Gray = m_gray->isChecked();
    s.ReversePages = m_reverse->isChecked();
    s.AutoRotate = m_autoRotate->isChecked();
    s.AutoCenter = m_autoCenter->isChecked();
    s.PrintWhat = m_printWhat->currentIndex() >= 1 && m_printWhat->currentIndex() <= 3
        ? m_printWhat->currentIndex()
        : 0;
    // The panels hold these two choices themselves, so they must be copied before the settings are
    // saved.
    if (m_multiplePanel)
        Choices.MultipleBorderBox = m_multiplePanel->BorderBox();
    if (m_scalePanel)
        Choices.PaperSourceBox = m_scalePanel->PaperSourceBox;
    qx::print::SavePrintSettings(qx::print::PrintSettingsStore(), s, Choices);
    PrinterEntry* entry = Store->Find(PrinterName);
    if (entry) {
        Store->ComputePclFlag(*entry);
        if (qx::platform::DevMode* dm = devMode()) {
            dm->dmCopies = static_cast<std::int16_t>(s.Copies);
            dm->dmCollate = qx::platform::DMCOLLATE_FALSE;
            // "Print in grayscale" asks the queue for gray too.
            dm->dmColor = m_monochrome || s.Gray ? qx::platform::DMCOLOR_MONOCHROME
                                                 : qx::platform::DMCOLOR_COLOR;
            // The driver heeds the values above only with their bits set.
            dm->dmFields |=
                qx::platform::DM_COPIES | qx::platform::DM_COLLATE | qx::platform::DM_COLOR;
            // A booklet prints both sides turned on the short edge, or one side.
            if (s.ZoomMode == 6) {
                dm->dmDuplex = s.BookletSubset != 0 ? qx::platform::DMDUP_SIMPLEX
                                                    : qx::platform::DMDUP_HORIZONTAL;
                dm->dmFields |= qx::platform::DM_DUPLEX;
            }
        }
        s.AppliedMonochrome = m_monochrome || s.Gray;
    }
    // The changed device mode takes effect only in a new context, and this is also where a lost
    // printer shows.
    if (!entry || !remakeDC()) {
        // The queue went away: the dialog stays, another printer can be chosen.
        qx::print::ShowPrintMessage(QString::fromLatin1(kDriverMissing), qx::platform::MB_OK);
        setEnabledAll(false);
        m_printers->setEnabled(true);
        return false;
    }
    // Last, because the new context has read the printer's metrics again and the job has to be
    // laid out with those.
    placeEntries();
    return true;
}

void CPDE_PrinterDlg::accept()
{
    // The Print button is off while no printer is usable; "Summarize Comments" calls this too, so
    // the state is tested here and not left to the button.
    if (!Settings || !Processor || !Store || !m_print->isEnabled())
        return;
    // On either failure the dialog stays open, with the message already shown.
    if (!validate() || !prepareJob())
        return;
    Quiet = 0;
    // Hidden before the job starts, so that just the progress window or a message is seen
    // meanwhile.
    hide();
    if (Provider)
        Provider->ReservedB();
    if (Settings->ShowProgress) {
        CPDE_PrinterProgressCtrl progress(this, parentWidget());
        progress.DoModal();
        m_jobResult = progress.JobResult();
    } else {
        // Without the progress window the job runs here, and its error text has to be shown from
        // here.
        m_jobResult = RunWorker();
        if (!m_jobResult && !LastError.isEmpty())
            qx::print::ShowPrintMessage(LastError, qx::platform::MB_ICONINFORMATION);
    }
    // Paired with ReservedB() above: both are called around the job, whether it succeeded or not.
    if (Provider)
        Provider->ReservedC();
    if (PrinterEntry* entry = Store->Find(PrinterName)) {
        // The printer goes back to its own orientation (and paper) for the application.
        if (qx::platform::DevMode* dm = devMode()) {
            // Poster, booklet and multiple pages may have turned the paper for this job; the next
            // use must not start from that.
            dm->dmOrientation = static_cast<std::int16_t>(entry->orientation == 2 ? 2 : 1);
            if (Settings->PaperSizeByPageActive() && Settings->PrinterPaperSize != -1)
                dm->dmPaperSize = static_cast<std::int16_t>(Settings->PrinterPaperSize);
        }
        // Taken after the orientation and paper are put back, so the application gets the
        // printer's own state.
        qx::print::appPrintSetup() = {PrinterName, entry->devMode};
    }
    // Ends in done(), which lets the next run initialise again. A failed job closes the dialog
    // too; its outcome is in m_jobResult.
    QDialog::accept();
}

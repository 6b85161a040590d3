#include "print/print_dialog.h"

#include "host/print_mgr.h"
#include "platform/printer_devmode.h"
#include "platform/printers.h"
#include "platform/prompts.h"
#include "print/preview_slider.h"
#include "print/print_host.h"
#include "print/print_preview.h"
#include "print/printer_processer.h"
#include "print/printer_store.h"
#include "print/progress_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

const char kDriverMissing[] = "The current printing driver is not available. Please reinstall "
                              "this printing driver or choose other printing drivers!";

// A number token of a range text; 0 when it is none.
int tokenNumber(const QString& token)
{
    bool ok = false;
    const int n = token.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// The paper of the device context in inches, as the dialog's label shows it.
QString paperText(const qx::print::PrintSettings& s)
{
    if (s.PrinterDpiX <= 0 || s.PrinterDpiY <= 0)
        return QStringLiteral("0.0 X 0.0 Inches");
    return QStringLiteral("%1 X %2 Inches")
        .arg(CPDE_PrinterFormat::FormatOneDecimal(double(s.PaperWidth) / s.PrinterDpiX),
            CPDE_PrinterFormat::FormatOneDecimal(double(s.PaperHeight) / s.PrinterDpiY));
}

}  // namespace

bool CPDE_PrinterDlg::ParsePageRange(const QString& text, int pages, std::vector<int>& out)
{
    out.clear();
    auto all = [&] {
        for (int p = 0; p < pages; ++p)
            out.push_back(p);
        return false;
    };
    if (text.isEmpty() || text.startsWith(u'-') || text.startsWith(u',') || text.endsWith(u'-'))
        return all();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() || c == u' ')
            continue;
        if (c != u',' && c != u'-')
            return all();
        // A separator has a digit or a blank on both sides.
        auto fits = [](QChar n) { return n.isDigit() || n == u' '; };
        if (i == 0 || i + 1 >= text.size() || !fits(text.at(i - 1)) || !fits(text.at(i + 1)))
            return all();
    }
    const QStringList tokens = text.split(u',');
    std::vector<int> pagesOut;
    for (const QString& token : tokens) {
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
        for (int p = a; a <= b ? p <= b : p >= b; p += a <= b ? 1 : -1)
            pagesOut.push_back(p - 1);
    }
    out = std::move(pagesOut);
    return true;
}

CPDE_PrinterDlg::CPDE_PrinterDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Print"));
    setModal(true);
    auto* layout = new QGridLayout(this);

    auto* printer = new QGroupBox(this);
    auto* printerGrid = new QGridLayout(printer);
    printerGrid->addWidget(new QLabel(QStringLiteral("Printer:"), printer), 0, 0);
    m_printers = new QComboBox(printer);
    m_printers->setAccessibleName(QStringLiteral("Printer"));
    printerGrid->addWidget(m_printers, 0, 1);
    m_properties = new QPushButton(QStringLiteral("&Properties"), printer);
    // The queue's own options come with the printer's options dialog.
    m_properties->setEnabled(false);
    printerGrid->addWidget(m_properties, 0, 2);
    printerGrid->addWidget(new QLabel(QStringLiteral("Copies:"), printer), 1, 0);
    m_copies = new CPDE_PrinterPageRangeEdit(printer);
    m_copies->IntMin = 1;
    m_copies->IntMax = 10000;
    m_copies->setAccessibleName(QStringLiteral("Copies"));
    printerGrid->addWidget(m_copies, 1, 1);
    m_gray = new QCheckBox(QStringLiteral("Print in grayscale(black and white)"), printer);
    printerGrid->addWidget(m_gray, 2, 0, 1, 3);
    layout->addWidget(printer, 0, 0, 1, 2);

    auto* range = new QGroupBox(QStringLiteral("Pages to Print"), this);
    auto* rangeGrid = new QGridLayout(range);
    m_all = new QRadioButton(QStringLiteral("All"), range);
    m_view = new QRadioButton(QStringLiteral("Current View"), range);
    m_current = new QRadioButton(QStringLiteral("Current page"), range);
    m_pages = new QRadioButton(QStringLiteral("Pages"), range);
    m_range = new QLineEdit(range);
    m_range->setAccessibleName(QStringLiteral("Page range"));
    rangeGrid->addWidget(m_all, 0, 0);
    rangeGrid->addWidget(m_view, 1, 0);
    rangeGrid->addWidget(m_current, 2, 0);
    rangeGrid->addWidget(m_pages, 3, 0);
    rangeGrid->addWidget(m_range, 3, 1);
    rangeGrid->addWidget(new QLabel(QStringLiteral("e.g:1-5 or 1,4,7,8,10,...."), range), 4, 1);
    rangeGrid->addWidget(new QLabel(QStringLiteral("Odd or Even Pages:"), range), 5, 0);
    m_subset = new QComboBox(range);
    m_subset->addItems({QStringLiteral("All pages in range"), QStringLiteral("Odd pages only"),
        QStringLiteral("Even pages only")});
    m_subset->setAccessibleName(QStringLiteral("Odd or Even Pages:"));
    rangeGrid->addWidget(m_subset, 5, 1);
    m_reverse = new QCheckBox(QStringLiteral("Reverse pages"), range);
    rangeGrid->addWidget(m_reverse, 6, 0, 1, 2);
    layout->addWidget(range, 1, 0);

    auto* sizing = new QGroupBox(QStringLiteral("Page Sizing && Handling"), this);
    auto* sizingGrid = new QGridLayout(sizing);
    m_modes = new QButtonGroup(this);
    const char* modes[] = {"Size", "Poster", "Multiple", "Booklet"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(modes[i]), sizing);
        button->setCheckable(true);
        m_modes->addButton(button, i);
        sizingGrid->addWidget(button, 0, i);
    }
    m_modes->setExclusive(true);
    m_panels = new QStackedWidget(sizing);
    m_panels->addWidget(makeSizePanel());
    m_panels->addWidget(makePosterPanel());
    m_panels->addWidget(makeMultiplePanel());
    m_panels->addWidget(makeBookletPanel());
    sizingGrid->addWidget(m_panels, 4, 0, 1, 4);
    m_autoRotate = new QCheckBox(QStringLiteral("Auto-rotate pages within each sheet"), sizing);
    m_autoCenter = new QCheckBox(QStringLiteral("Auto-center pages within each sheet"), sizing);
    sizingGrid->addWidget(new QLabel(QStringLiteral("Orientation:"), sizing), 1, 0, 1, 4);
    sizingGrid->addWidget(m_autoRotate, 2, 0, 1, 4);
    sizingGrid->addWidget(m_autoCenter, 3, 0, 1, 4);
    layout->addWidget(sizing, 2, 0);

    auto* comments = new QGroupBox(QStringLiteral("Comments && Forms"), this);
    auto* commentsRow = new QHBoxLayout(comments);
    m_printWhat = new QComboBox(comments);
    m_printWhat->setAccessibleName(QStringLiteral("Comments && Forms"));
    commentsRow->addWidget(m_printWhat);
    m_summarize = new QPushButton(QStringLiteral("Summarize Comments"), comments);
    commentsRow->addWidget(m_summarize);
    layout->addWidget(comments, 3, 0);

    auto* preview = new QGroupBox(QStringLiteral("Preview"), this);
    auto* previewGrid = new QGridLayout(preview);
    previewGrid->addWidget(new QLabel(QStringLiteral("Paper:"), preview), 0, 0);
    m_paper = new QLabel(QStringLiteral("0.0 X 0.0 Inches"), preview);
    previewGrid->addWidget(m_paper, 0, 1, 1, 3);
    m_preview = new CPDE_PrinterPreview(preview);
    m_preview->setMinimumSize(280, 360);
    m_preview->setAccessibleName(QStringLiteral("Preview"));
    previewGrid->addWidget(m_preview, 1, 0, 1, 4);
    m_previous = new QPushButton(QStringLiteral("<"), preview);
    m_next = new QPushButton(QStringLiteral(">"), preview);
    m_sheet = new QLabel(preview);
    m_sheet->setAlignment(Qt::AlignCenter);
    m_slider = new CPDE_PrinterSilderCtrl(preview);
    m_slider->setOrientation(Qt::Horizontal);
    m_slider->setSingleStep(1);
    m_slider->setAccessibleName(QStringLiteral("Sheet"));
    previewGrid->addWidget(m_slider, 2, 0, 1, 4);
    previewGrid->addWidget(m_previous, 3, 0);
    previewGrid->addWidget(m_sheet, 3, 1, 1, 2);
    previewGrid->addWidget(m_next, 3, 3);
    layout->addWidget(preview, 1, 1, 3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_print = new QPushButton(QStringLiteral("Print"), this);
    m_print->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(m_print);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 4, 0, 1, 2);

    connect(m_print, &QPushButton::clicked, this, &CPDE_PrinterDlg::accept);
    connect(m_previous, &QPushButton::clicked, this, [this] { showSheet(-1); });
    // The slider shows its sheet once let go, or at once when moved by the keys.
    auto fromSlider = [this] {
        if (Settings && !m_slider->isSliderDown())
            showSheet(m_slider->value() - 1 - Settings->PreviewSheet);
    };
    connect(m_slider, &QSlider::sliderReleased, this, fromSlider);
    connect(m_slider, &QSlider::valueChanged, this, fromSlider);
    // Page Up and Page Down show the sheet before and after, wherever the focus is.
    auto* up = new QShortcut(QKeySequence(Qt::Key_PageUp), this);
    up->setContext(Qt::WidgetWithChildrenShortcut);
    connect(up, &QShortcut::activated, this, [this] { showSheet(-1); });
    auto* down = new QShortcut(QKeySequence(Qt::Key_PageDown), this);
    down->setContext(Qt::WidgetWithChildrenShortcut);
    connect(down, &QShortcut::activated, this, [this] { showSheet(1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showSheet(1); });
    connect(m_preview, &CPDE_PrinterPreview::PreviewRefreshRequested, this,
        &CPDE_PrinterDlg::refreshPreview);
    for (QCheckBox* box : {m_gray, m_reverse, m_autoRotate, m_autoCenter})
        connect(box, &QCheckBox::toggled, this, [this] {
            if (!Settings)
                return;
            Settings->Gray = m_gray->isChecked();
            Settings->ReversePages = m_reverse->isChecked();
            Settings->AutoRotate = m_autoRotate->isChecked();
            Settings->AutoCenter = m_autoCenter->isChecked();
            refreshPreview();
        });
    connect(m_printWhat, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Settings && index >= 0) {
            Settings->PrintWhat = index <= 3 ? index : 0;
            refreshPreview();
        }
    });
    connect(cancel, &QPushButton::clicked, this, &CPDE_PrinterDlg::reject);
    connect(m_printers, &QComboBox::currentTextChanged, this,
        [this](const QString& name) { selectPrinter(name); });
    for (QRadioButton* radio : {m_all, m_view, m_current, m_pages})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                onRangeChanged();
        });
    connect(m_range, &QLineEdit::textChanged, this, [this] { refreshPreview(); });
    connect(m_subset, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Settings)
            Settings->PageSubset = index == 1 || index == 2 ? index : 0;
        refreshPreview();
    });
    connect(m_modes, &QButtonGroup::idClicked, this, &CPDE_PrinterDlg::onSizingMode);
    connect(m_summarize, &QPushButton::clicked, this, [this] {
        if (qx::print::ShowPrintMessage(
                QStringLiteral(
                    "Do you want to print the summarized comments in the current document?"),
                qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION) != qx::platform::IDYES)
            return;
        Settings->SummarizeComments = 1;
        accept();
    });
}

namespace {

CPDE_PrinterPageRangeEdit* realBox(QWidget* parent, double low, double high, double value)
{
    auto* box = new CPDE_PrinterPageRangeEdit(parent);
    box->RealMode = 1;
    box->RealMin = low;
    box->RealMax = high;
    box->SetRealStep(0.1);
    box->ShowReal(value);
    return box;
}

CPDE_PrinterPageRangeEdit* intBox(QWidget* parent, int low, int high, int value)
{
    auto* box = new CPDE_PrinterPageRangeEdit(parent);
    box->IntMin = low;
    box->IntMax = high;
    box->ShowInt(value);
    return box;
}

}  // namespace

QWidget* CPDE_PrinterDlg::makeSizePanel()
{
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    m_sizeChoice = new QButtonGroup(panel);
    const struct {
        const char* text;
        int scale;
    } choices[] = {
        {"Fit", 1}, {"Actual size", 0}, {"Shrink oversiezed pags", 2}, {"Custom Scales:", 4}};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(choices[i].text), panel);
        m_sizeChoice->addButton(radio, choices[i].scale);
        grid->addWidget(radio, i, 0);
    }
    m_customScale = realBox(panel, 0.1, 800, 100);
    m_customScale->setAccessibleName(QStringLiteral("Custom Scales:"));
    grid->addWidget(m_customScale, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), panel), 3, 2);
    m_paperByPage = new QCheckBox(QStringLiteral("Choose pager source by PDF page size"), panel);
    grid->addWidget(m_paperByPage, 4, 0, 1, 3);
    connect(m_sizeChoice, &QButtonGroup::idClicked, this, [this](int scale) {
        if (!Settings)
            return;
        Settings->SetPageScale(scale);
        m_customScale->setVisible(scale == 4);
        m_paperByPage->setVisible(scale != 4);
        if (scale == 4)
            Settings->LayoutScale = Choices.CustomScalePercent / 100.0;
        Settings->SetZoomMode(scale);
        Settings->LastZoomMode = scale;
        refreshPreview();
    });
    connect(m_customScale, &QLineEdit::textChanged, this, [this] {
        const double v = m_customScale->GetRealValue();
        if (!Settings || v / 100 == 0 || v / 100 == Settings->LayoutScale)
            return;
        Settings->LayoutScale = v / 100;
        Choices.CustomScalePercent = v;
        refreshPreview();
    });
    connect(m_paperByPage, &QCheckBox::toggled, this, [this](bool on) {
        if (Settings) {
            Settings->PaperSizeByPage = on;
            refreshPreview();
        }
    });
    return panel;
}

QWidget* CPDE_PrinterDlg::makePosterPanel()
{
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->addWidget(new QLabel(QStringLiteral("Tile Scale:"), panel), 0, 0);
    m_posterScale = realBox(panel, 0.1, 800, 100);
    m_posterScale->setAccessibleName(QStringLiteral("Tile Scale:"));
    grid->addWidget(m_posterScale, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), panel), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Overlap:"), panel), 1, 0);
    m_overlap = realBox(panel, 0, 2, 0.005);
    m_overlap->SetRealStep(0.001);
    m_overlap->setAccessibleName(QStringLiteral("Overlap:"));
    grid->addWidget(m_overlap, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("in"), panel), 1, 2);
    m_cutMarks = new QCheckBox(QStringLiteral("Cut marks"), panel);
    m_labels = new QCheckBox(QStringLiteral("Labels"), panel);
    grid->addWidget(m_cutMarks, 2, 0);
    grid->addWidget(m_labels, 2, 1);
    grid->addWidget(new QCheckBox(QStringLiteral("Tile only large pages"), panel), 3, 0, 1, 3);
    connect(m_cutMarks, &QCheckBox::toggled, this, [this](bool on) {
        if (Settings) {
            Settings->CutMarks = on;
            refreshPreview();
        }
    });
    connect(m_labels, &QCheckBox::toggled, this, [this](bool on) {
        if (Settings) {
            Settings->TileLabels = on;
            refreshPreview();
        }
    });
    connect(m_overlap, &QLineEdit::textChanged, this, [this] {
        const double x = m_overlap->GetRealValue();
        if (Settings && x >= 0 && x != Settings->PosterOverlap) {
            Settings->PosterOverlap = x;
            refreshPreview();
        }
    });
    connect(m_posterScale, &QLineEdit::textChanged, this, [this] {
        const double v = m_posterScale->GetRealValue();
        if (!Settings || v / 100 == 0 || v / 100 == Settings->LayoutScale)
            return;
        Settings->LayoutScale = v / 100;
        Choices.PosterScalePercent = v;
        refreshPreview();
    });
    return panel;
}

QWidget* CPDE_PrinterDlg::makeMultiplePanel()
{
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->addWidget(new QLabel(QStringLiteral("Pages per sheet:"), panel), 0, 0);
    m_perSheet = new QComboBox(panel);
    m_perSheet->addItems({QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("6"),
        QStringLiteral("9"), QStringLiteral("16"), QStringLiteral("Custom Scale")});
    m_perSheet->setAccessibleName(QStringLiteral("Pages per sheet:"));
    grid->addWidget(m_perSheet, 0, 1, 1, 3);
    m_across = intBox(panel, 1, 99, 2);
    m_down = intBox(panel, 1, 99, 1);
    grid->addWidget(m_across, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("by"), panel), 1, 2);
    grid->addWidget(m_down, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Pages order:"), panel), 2, 0);
    m_order = new QComboBox(panel);
    m_order->addItems({QStringLiteral("Horizontal"), QStringLiteral("Horizontal Reversed"),
        QStringLiteral("Vertical"), QStringLiteral("Vertical Reversed")});
    m_order->setAccessibleName(QStringLiteral("Pages order:"));
    grid->addWidget(m_order, 2, 1, 1, 3);
    m_border = new QCheckBox(QStringLiteral("Print page border"), panel);
    grid->addWidget(m_border, 3, 0, 1, 4);
    connect(m_perSheet, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!Settings || index < 0)
            return;
        qx::print::PrintSettings& s = *Settings;
        const int choice = index >= 1 && index <= 5 ? index : 0;
        s.PagesPerSheetMode = choice;
        int across = s.HorzFacingCount;
        int down = s.VertFacingCount;
        s.GridForChoice(s.Arrange, choice, across, down);
        m_across->ShowInt(across);
        m_down->ShowInt(down);
        s.HorzFacingCount = across;
        s.VertFacingCount = down;
        m_across->setEnabled(choice == 5);
        m_down->setEnabled(choice == 5);
        refreshPreview();
    });
    // Counts typed for the custom choice go into the record.
    for (CPDE_PrinterPageRangeEdit* box : {m_across, m_down})
        connect(box, &QLineEdit::textChanged, this, [this] {
            if (!Settings || Settings->PagesPerSheetMode != 5)
                return;
            Settings->HorzFacingCount = std::clamp(m_across->text().toInt(), 1, 99);
            Settings->VertFacingCount = std::clamp(m_down->text().toInt(), 1, 99);
            refreshPreview();
        });
    connect(m_order, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!Settings)
            return;
        const int choice = index >= 1 && index <= 3 ? index : 0;
        Choices.PageOrderChoice = choice;
        Settings->PageOrder = choice;
        refreshPreview();
    });
    connect(m_border, &QCheckBox::toggled, this, [this](bool on) {
        if (Settings) {
            Settings->PrintBorder = on;
            refreshPreview();
        }
    });
    return panel;
}

QWidget* CPDE_PrinterDlg::makeBookletPanel()
{
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->addWidget(new QLabel(QStringLiteral("Booklet subset:"), panel), 0, 0);
    m_bookletSubset = new QComboBox(panel);
    m_bookletSubset->addItems({QStringLiteral("Both sides"), QStringLiteral("Front side only"),
        QStringLiteral("Back side only")});
    m_bookletSubset->setAccessibleName(QStringLiteral("Booklet subset:"));
    grid->addWidget(m_bookletSubset, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Binding:"), panel), 1, 0);
    m_binding = new QComboBox(panel);
    m_binding->addItems({QStringLiteral("Left"), QStringLiteral("Right")});
    m_binding->setAccessibleName(QStringLiteral("Binding:"));
    grid->addWidget(m_binding, 1, 1);
    connect(m_bookletSubset, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Settings && index >= 0 && index <= 2) {
            Settings->BookletSubset = index;
            refreshPreview();
        }
    });
    connect(m_binding, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!Settings || index < 0 || index > 1)
            return;
        Settings->BookletBinding = index == 0 ? 1 : 0;
        Settings->PreviewFirstEntry = 0;
        Settings->PreviewSheet = 0;
        refreshPreview();
    });
    return panel;
}

void CPDE_PrinterDlg::showPanelValues()
{
    const qx::print::PrintSettings& s = *Settings;
    const QSignalBlocker a(m_sizeChoice), b(m_customScale), c(m_paperByPage), d(m_posterScale),
        e(m_cutMarks), f(m_labels), g(m_perSheet), h(m_across), i(m_down), j(m_order), k(m_border),
        l(m_bookletSubset), m(m_binding), n(m_overlap);
    const int scale = s.ZoomMode == 0 || s.ZoomMode == 2 || s.ZoomMode == 4 ? s.ZoomMode : 1;
    if (QAbstractButton* radio = m_sizeChoice->button(scale))
        radio->setChecked(true);
    m_customScale->ShowReal(Choices.CustomScalePercent);
    m_customScale->setVisible(scale == 4);
    m_paperByPage->setVisible(scale != 4);
    m_paperByPage->setChecked(s.PaperSizeByPage);
    m_posterScale->ShowReal(Choices.PosterScalePercent);
    m_overlap->ShowReal(s.PosterOverlap);
    m_cutMarks->setChecked(s.CutMarks);
    m_labels->setChecked(s.TileLabels);
    m_perSheet->setCurrentIndex(std::clamp(s.PagesPerSheetMode, 0, 5));
    m_across->ShowInt(s.HorzFacingCount);
    m_down->ShowInt(s.VertFacingCount);
    m_across->setEnabled(s.PagesPerSheetMode == 5);
    m_down->setEnabled(s.PagesPerSheetMode == 5);
    m_order->setCurrentIndex(std::clamp(s.PageOrder, 0, 3));
    m_border->setChecked(s.PrintBorder);
    m_bookletSubset->setCurrentIndex(std::clamp(s.BookletSubset, 0, 2));
    m_binding->setCurrentIndex(s.BookletBinding == 0 ? 1 : 0);
}

CPDE_PrinterDlg::~CPDE_PrinterDlg() = default;

int CPDE_PrinterDlg::DoModal()
{
    m_jobResult = 0;
    OnInitDialog();
    return exec();
}

void CPDE_PrinterDlg::OnInitDialog()
{
    if (!Settings || !Processor || !Store)
        return;
    qx::print::PrintSettings& s = *Settings;
    const QScreen* screen = QGuiApplication::primaryScreen();
    s.ScreenDpiX = screen ? int(screen->logicalDotsPerInchX()) : 96;
    s.ScreenDpiY = screen ? int(screen->logicalDotsPerInchY()) : 96;
    s.PreviewFirstEntry = 0;
    qx::print::LoadPrintSettings(qx::print::PrintSettingsStore(), s, Choices);

    Store->Refresh();
    QStringList names;
    Store->CollectNames(names);
    names.sort();
    QString chosen = Store->CurrentPrinterName();
    if (chosen.isEmpty() && Provider)
        chosen = Provider->GetAppPrinterName();
    if (chosen.isEmpty())
        chosen = Store->DefaultPrinterName();
    {
        const QSignalBlocker quiet(m_printers);
        m_printers->clear();
        m_printers->addItems(names);
        int index = m_printers->findText(chosen);
        if (index < 0 && !names.isEmpty())
            index = 0;
        m_printers->setCurrentIndex(index);
    }
    if (names.isEmpty()) {
        setEnabledAll(false);
        return;
    }
    if (!selectPrinter(m_printers->currentText()))
        return;

    // The view's choices exist only with a view.
    const bool withView = Provider || s.DocumentFromPath;
    m_view->setVisible(withView);
    m_current->setVisible(withView);
    if (s.PageEntries.empty())
        for (int p = 0; p < Processor->GetPageCount(); ++p)
            s.AddPageEntry(p);
    s.DocumentPageCount = Processor->GetPageCount();
    QString rangeText;
    if (s.RangeType == 3 && !s.PageEntries.empty()) {
        QStringList numbers;
        for (const auto& e : s.PageEntries)
            numbers << QString::number(e->PageIndex + 1);
        rangeText = numbers.join(u',');
    } else {
        rangeText = QStringLiteral("1-%1").arg(s.DocumentPageCount);
    }
    {
        const QSignalBlocker quietRange(m_range);
        m_range->setText(rangeText);
    }
    QRadioButton* radio = s.RangeType == 3 ? m_pages
        : s.RangeType == 1                 ? m_view
        : s.RangeType == 2                 ? m_current
                                           : m_all;
    radio->setChecked(true);
    onRangeChanged();
    m_subset->setCurrentIndex(std::clamp(s.PageSubset, 0, 2));
    m_copies->ShowInt(std::clamp(s.Copies, 1, 10000));
    s.Collate = 0;
    s.CollateGiven = 1;
    m_gray->setChecked(s.Gray);
    m_reverse->setChecked(s.ReversePages);
    m_autoRotate->setChecked(s.AutoRotate);
    m_autoCenter->setChecked(s.AutoCenter);
    m_printWhat->clear();
    if (s.OfferCommentChoices) {
        m_printWhat->addItems({QStringLiteral("Document"), QStringLiteral("Document and Markups"),
            QStringLiteral("Document and Stamps"), QStringLiteral("Form field only")});
        m_printWhat->setCurrentIndex(std::clamp(s.PrintWhat, 0, 3));
    } else {
        m_printWhat->addItem(QStringLiteral("Document"));
    }
    m_summarize->setEnabled(!s.FileListJob && !s.DocumentFromPath);
    const int mode = s.ZoomMode == 6 ? 3 : s.ZoomMode == 3 ? 2 : s.ZoomMode == 5 ? 1 : 0;
    m_modes->button(mode)->setChecked(true);
    m_panels->setCurrentIndex(mode);
    showPanelValues();
    m_preview->Attach(&s, this);
    m_ready = true;
    refreshPreview();
}

void CPDE_PrinterDlg::placeEntries()
{
    qx::print::PrintSettings& s = *Settings;
    rebuildEntries();
    if (s.ZoomMode == 6 && !SetUpBooklet())
        return;
    PrepareEntries();
    SetSizesAndRotation();
    AutoRotateEntries();
    if (s.ZoomMode == 5 && !s.FileListJob)
        for (auto& e : s.PageEntries)
            if (e->PageIndex != -1)
                ComputeTileGrid(*e);
    ComputeScales();
}

void CPDE_PrinterDlg::refreshPreview()
{
    if (!m_ready || !Settings || !Processor)
        return;
    const int keep = Settings->PreviewSheet;
    placeEntries();
    const int sheets = std::max(1, CountSheets());
    showSheet(std::clamp(keep, 0, sheets - 1) - Settings->PreviewSheet);
}

void CPDE_PrinterDlg::showSheet(int step)
{
    if (!Settings || !m_preview->Settings)
        return;
    qx::print::PrintSettings& s = *Settings;
    const int sheets = std::max(1, CountSheets());
    s.PreviewSheet = std::clamp(s.PreviewSheet + step, 0, sheets - 1);
    const int perSheet = s.EffectiveZoomMode == 5 ? 1 : std::max(1, s.PagesPerSheet(2));
    s.PreviewFirstEntry = s.PreviewSheet * perSheet;
    for (auto& e : s.PageEntries)
        e->OnPreviewSheet = 0;
    for (int i = s.PreviewFirstEntry;
         i < int(s.PageEntries.size()) && i < s.PreviewFirstEntry + perSheet; ++i)
        s.PageEntries[std::size_t(i)]->OnPreviewSheet = 1;
    m_sheet->setText(QStringLiteral("%1 / %2").arg(s.PreviewSheet + 1).arg(sheets));
    {
        const QSignalBlocker quiet(m_slider);
        m_slider->setRange(1, sheets);
        m_slider->setValue(s.PreviewSheet + 1);
    }
    m_previous->setEnabled(s.PreviewSheet > 0);
    m_next->setEnabled(s.PreviewSheet + 1 < sheets);
    m_preview->RebuildPreview();
    m_preview->update();
}

bool CPDE_PrinterDlg::selectPrinter(const QString& name)
{
    if (!Store || !Settings || name.isEmpty())
        return false;
    Store->SetCurrentPrinter(name);
    PrinterName = name;
    if (PrinterEntry* entry = Store->Find(name))
        Store->LoadDevMode(*entry);
    if (!Store->CreatePrinterDC(name, -1, qx::platform::DMBIN_AUTO)) {
        qx::print::ShowPrintMessage(QString::fromLatin1(kDriverMissing), qx::platform::MB_OK);
        setEnabledAll(false);
        m_printers->setEnabled(true);
        return false;
    }
    setEnabledAll(true);
    readPrinterMetrics();
    if (PrinterEntry* entry = Store->Find(name))
        m_chosenDevMode = entry->devMode;
    m_monochrome = false;
    if (PrinterEntry* entry = Store->Find(name)) {
        if (const qx::platform::DevMode* dm = qx::platform::devModeOf(entry->devMode)) {
            Settings->PrinterOrientation = dm->dmOrientation == 2 ? 2 : 1;
            Settings->PrinterPaperSize = dm->dmPaperSize;
            m_monochrome = (dm->dmFields & qx::platform::DM_COLOR) &&
                dm->dmColor == qx::platform::DMCOLOR_MONOCHROME;
        }
    }
    m_paper->setText(paperText(*Settings));
    refreshPreview();
    return true;
}

void CPDE_PrinterDlg::setEnabledAll(bool enabled)
{
    for (QWidget* w : findChildren<QWidget*>())
        if (w != m_properties)
            w->setEnabled(enabled);
    // The view's choice asks for a view; the range box for "Pages".
    m_range->setEnabled(enabled && m_pages->isChecked());
}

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
    refreshPreview();
}

void CPDE_PrinterDlg::rebuildEntries()
{
    if (!Settings || !Processor)
        return;
    qx::print::PrintSettings& s = *Settings;
    s.ClearPageEntries();
    s.PreviewFirstEntry = 0;
    s.PreviewSheet = 0;
    ReversePending = 1;
    const int pages = Processor->GetPageCount();
    if (s.RangeType == 1 || s.RangeType == 2) {
        s.AddPageEntry(std::clamp(Provider ? Provider->GetCurrentPage() : 0, 0, pages - 1));
        return;
    }
    std::vector<int> list;
    if (s.RangeType == 3)
        ParsePageRange(m_range->text(), pages, list);
    else
        for (int p = 0; p < pages; ++p)
            list.push_back(p);
    for (int page : list)
        s.AddPageEntry(page);
}

void CPDE_PrinterDlg::onSizingMode(int mode)
{
    if (!Settings)
        return;
    m_panels->setCurrentIndex(std::clamp(mode, 0, 3));
    qx::print::PrintSettings& s = *Settings;
    // Leaving a booklet gives the printer back its own orientation and sides.
    if (s.ZoomMode == 6 && mode != 3 && !m_chosenDevMode.isEmpty()) {
        if (PrinterEntry* entry = Store ? Store->Find(PrinterName) : nullptr) {
            entry->devMode = m_chosenDevMode;
            if (Store->CreatePrinterDC(PrinterName, -1, qx::platform::DMBIN_AUTO))
                readPrinterMetrics();
        }
        s.Arrange = 0;
        s.HorzFacingCount = std::max(1, s.HorzFacingCount);
    }
    switch (mode) {
    case 1:
        s.SetZoomMode(5);
        s.LayoutScale = Choices.PosterScalePercent / 100.0;
        break;
    case 2:
        s.SetZoomMode(3);
        if (s.HorzFacingCount * s.VertFacingCount < 2) {
            s.HorzFacingCount = 2;
            s.VertFacingCount = 1;
        }
        break;
    case 3:
        s.SetZoomMode(6);
        break;
    default:
        // Size: the page's sizing choice of the record (fit unless the user chose another).
        if (s.ZoomMode == 3 || s.ZoomMode == 5 || s.ZoomMode == 6)
            s.SetZoomMode(s.LastZoomMode >= 0 && s.LastZoomMode <= 4 && s.LastZoomMode != 3
                    ? s.LastZoomMode
                    : 1);
        if (s.ZoomMode != 3)
            s.Arrange = 0;
        break;
    }
    refreshPreview();
}

bool CPDE_PrinterDlg::validate()
{
    qx::print::PrintSettings& s = *Settings;
    std::vector<int> pages;
    if (s.RangeType == 3 &&
        !ParsePageRange(m_range->text(), Processor ? Processor->GetPageCount() : 0, pages)) {
        qx::print::ShowPrintMessage(
            QStringLiteral("Please enter a valid range."), qx::platform::MB_ICONEXCLAMATION);
        return false;
    }
    bool number = false;
    const int copies = m_copies->text().trimmed().toInt(&number);
    if (!number || copies < 1 || copies > 10000) {
        qx::print::ShowPrintMessage(
            QStringLiteral("The value of 'copies' cannot be empty. Please enter a value."),
            qx::platform::MB_OK);
        m_copies->ShowInt(1);
        return false;
    }
    if (copies >= 10 &&
        qx::print::ShowPrintMessage(
            QStringLiteral("Do you really want to print %1 copies?").arg(copies),
            qx::platform::MB_YESNO | qx::platform::MB_ICONEXCLAMATION) != qx::platform::IDYES)
        return false;
    return true;
}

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
    qx::print::SavePrintSettings(qx::print::PrintSettingsStore(), s, Choices);
    PrinterEntry* entry = Store->Find(PrinterName);
    if (entry) {
        Store->ComputePclFlag(*entry);
        if (qx::platform::DevMode* dm = qx::platform::devModeOf(entry->devMode)) {
            dm->dmCopies = static_cast<std::int16_t>(s.Copies);
            dm->dmCollate = qx::platform::DMCOLLATE_FALSE;
            dm->dmColor =
                m_monochrome ? qx::platform::DMCOLOR_MONOCHROME : qx::platform::DMCOLOR_COLOR;
            dm->dmFields |=
                qx::platform::DM_COPIES | qx::platform::DM_COLLATE | qx::platform::DM_COLOR;
        }
        s.AppliedMonochrome = m_monochrome;
    }
    if (!Store->CreatePrinterDC(PrinterName, -1, qx::platform::DMBIN_AUTO)) {
        qx::print::ShowPrintMessage(QString::fromLatin1(kDriverMissing), qx::platform::MB_OK);
        return false;
    }
    readPrinterMetrics();
    placeEntries();
    return true;
}

void CPDE_PrinterDlg::accept()
{
    if (!Settings || !Processor || !Store || !m_print->isEnabled())
        return;
    if (!validate() || !prepareJob())
        return;
    Quiet = 0;
    hide();
    if (Provider)
        Provider->ReservedB();
    if (Settings->ShowProgress) {
        CPDE_PrinterProgressCtrl progress(this, parentWidget());
        progress.DoModal();
        m_jobResult = progress.JobResult();
    } else {
        m_jobResult = RunWorker();
        if (!m_jobResult && !LastError.isEmpty())
            qx::print::ShowPrintMessage(LastError, qx::platform::MB_ICONINFORMATION);
    }
    if (Provider)
        Provider->ReservedC();
    if (PrinterEntry* entry = Store->Find(PrinterName))
        qx::print::appPrintSetup() = {PrinterName, entry->devMode};
    QDialog::accept();
}

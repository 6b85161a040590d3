// The dialog templates of the base pages: General (1700), Layout (1800), Fonts (1600),
// Document Info (1500) and About (1000).
#include "fxc_printcore/fxc_ui_base_module.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::fxc {

namespace {

template <class W> W* ctl(QWidget* parent, int id, W* widget)
{
    SetDlgCtrlID(widget, id);
    (void)parent;
    return widget;
}

QCheckBox* checkBox(QWidget* d, int id, const char* text)
{
    auto* box = ctl(d, id, new QCheckBox(QString::fromUtf8(text), d));
    return box;
}

void buildGeneral(QWidget* d)
{
    auto* layout = new QVBoxLayout(d);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Default folder:"), d));
    auto* folder = ctl(d, 1702, new QLineEdit(d));
    folder->setAccessibleName(QStringLiteral("Default folder"));
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(ctl(d, 1703, new QPushButton(QStringLiteral("Browse"), d)));
    layout->addLayout(folderRow);
    layout->addWidget(checkBox(d, 1704, "Overwrite existing PDF file without confirmation"));
    layout->addWidget(checkBox(d, 1705, "Use default filename and save to default folder"));
    layout->addWidget(checkBox(d, 1706, "Open the PDF file after converting"));
    auto* compress = checkBox(d, 1707,
        "Compress images using lossy algorithm (smaller file size but possibly lower image "
        "quality).");
    layout->addWidget(compress);
    layout->addWidget(checkBox(d, 1708, "Merge small images if document includes a lot of images"));
    auto* ignore =
        checkBox(d, 1715, "Ignore background so that the converted PDF file can be smaller.");
    ignore->hide();
    layout->addWidget(ignore);
    layout->addWidget(checkBox(d, 1711, "Support transparent imaging model (72-300)"));
    auto* row = new QFormLayout;
    auto* resolution = ctl(d, 1710, new QComboBox(d));
    resolution->setEditable(true);
    resolution->setInsertPolicy(QComboBox::NoInsert);
    resolution->setCompleter(nullptr);
    resolution->setAccessibleName(QStringLiteral("Resolution"));
    row->addRow(QStringLiteral("Resolution (dpi):"), resolution);
    auto* version = ctl(d, 1717, new QComboBox(d));
    version->setAccessibleName(QStringLiteral("PDF version"));
    row->addRow(QStringLiteral("PDF version:"), version);
    layout->addLayout(row);
    layout->addWidget(checkBox(d, 1712,
        "Support PDF/A-1b standard (If this option is checked, the \"Watermark\", "
        "\"Header/Footer\", and \"Security\" page will be disabled.)"));
    auto* silent = checkBox(d, 1718, "Create PDF silently");
    silent->hide();
    layout->addWidget(silent);
    layout->addWidget(checkBox(d, 1713,
        "Save As Default (If you uncheck this, your settings will be effective for this "
        "document only.)"));
    layout->addStretch();
    for (auto* box : d->findChildren<QCheckBox*>())
        box->setMinimumWidth(0);
    compress->setToolTip(compress->text());
}

void buildLayout(QWidget* d)
{
    auto* layout = new QHBoxLayout(d);
    auto* left = new QFormLayout;
    auto* forms = ctl(d, 1802, new QComboBox(d));
    forms->setAccessibleName(QStringLiteral("Page Form:"));
    left->addRow(QStringLiteral("Page Form:"), forms);
    auto* units = ctl(d, 1807, new QComboBox(d));
    units->setAccessibleName(QStringLiteral("Unit of Metrics:"));
    left->addRow(QStringLiteral("Unit of Metrics:"), units);
    auto* widthRow = new QHBoxLayout;
    auto* width = ctl(d, 1815, new QLineEdit(d));
    width->setAccessibleName(QStringLiteral("Width"));
    widthRow->addWidget(width);
    widthRow->addWidget(ctl(d, 1813, new QLabel(d)));
    left->addRow(QStringLiteral("Width:"), widthRow);
    auto* heightRow = new QHBoxLayout;
    auto* height = ctl(d, 1814, new QLineEdit(d));
    height->setAccessibleName(QStringLiteral("Height"));
    heightRow->addWidget(height);
    heightRow->addWidget(ctl(d, 1812, new QLabel(d)));
    left->addRow(QStringLiteral("Height:"), heightRow);
    auto* orientation = new QGroupBox(QStringLiteral("Orientation"), d);
    auto* radios = new QVBoxLayout(orientation);
    radios->addWidget(ctl(d, 1816, new QRadioButton(QStringLiteral("Portrait"), orientation)));
    radios->addWidget(ctl(d, 1817, new QRadioButton(QStringLiteral("Landscape"), orientation)));
    left->addRow(orientation);
    layout->addLayout(left, 1);
    auto* preview = ctl(d, 1804, new QFrame(d));
    preview->setMinimumSize(160, 200);
    auto* frame = ctl(d, 1805, new QFrame(preview));
    frame->setFrameShape(QFrame::Box);
    auto* page = ctl(d, 1818, new QFrame(preview));
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::white);
    page->setPalette(palette);
    page->setFrameShape(QFrame::Box);
    layout->addWidget(preview);
}

void buildFonts(QWidget* d)
{
    auto* layout = new QVBoxLayout(d);
    auto* modes = new QGroupBox(QStringLiteral("Font embedding"), d);
    auto* radios = new QVBoxLayout(modes);
    radios->addWidget(ctl(d, 1602, new QRadioButton(QStringLiteral("Embed all fonts"), modes)));
    radios->addWidget(
        ctl(d, 1603, new QRadioButton(QStringLiteral("Embed nonstandard fonts"), modes)));
    radios->addWidget(
        ctl(d, 1604, new QRadioButton(QStringLiteral("Use the font embedding list below"), modes)));
    radios->addWidget(
        ctl(d, 1605, new QRadioButton(QStringLiteral("Don't embed any fonts"), modes)));
    layout->addWidget(modes);
    auto* list = ctl(d, 1608, new QTreeWidget(d));
    list->setRootIsDecorated(false);
    list->setSortingEnabled(false);
    list->setAccessibleName(QStringLiteral("Fonts to embed"));
    layout->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ctl(d, 1609, new QPushButton(QStringLiteral("Select All"), d)));
    buttons->addWidget(ctl(d, 1610, new QPushButton(QStringLiteral("Clear All"), d)));
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(checkBox(d, 1606,
        "Show warning message when the document contains fonts that are not allowed to be "
        "embedded"));
    auto* bitmap = ctl(d, 1612, new QLineEdit(d));
    bitmap->hide();
    layout->addWidget(bitmap);
}

void buildDocInfo(QWidget* d)
{
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(checkBox(d, 1514, "Add informations to the document"));
    auto* form = new QFormLayout;
    const std::pair<int, const char*> edits[] = {{1508, "Title:"}, {1509, "Subject:"},
        {1510, "Author:"}, {1511, "Keywords:"}, {1512, "Creator:"}, {1513, "Producer:"}};
    for (const auto& [id, label] : edits) {
        auto* edit = ctl(d, id, new QLineEdit(d));
        QString name = QString::fromUtf8(label);
        name.chop(1);
        edit->setAccessibleName(name);
        form->addRow(QString::fromUtf8(label), edit);
    }
    layout->addLayout(form);
    layout->addStretch();
}

void buildAbout(QWidget* d)
{
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(ctl(d, 1002, new QLabel(LoadText(2231), d)));
    layout->addWidget(ctl(d, 1003,
        new QLabel(
            QStringLiteral("Copyright (C) QuorixPDF contributors. All rights reserved."), d)));
    layout->addWidget(ctl(d, 1007, new QLabel(QStringLiteral("www.quorixpdf.com"), d)));
    auto* notices = ctl(d, 1008,
        new QLabel(
            QStringLiteral("Portions of this software are copyright (C) The FreeType Project "
                           "(www.freetype.org).\n"
                           "This software is based in part on the work of the Independent JPEG "
                           "Group.\n"
                           "zlib (C) Jean-loup Gailly and Mark Adler.\n"
                           "Anti-Grain Geometry (C) Maxim Shemanarev (www.antigrain.com)."),
            d));
    notices->setWordWrap(true);
    layout->addWidget(notices);
    layout->addStretch();
}

}  // namespace

void AddBaseTemplates(CFXC_Resources& resources)
{
    resources.AddTemplate(1700, buildGeneral);
    resources.AddTemplate(1800, buildLayout);
    resources.AddTemplate(1600, buildFonts);
    resources.AddTemplate(1500, buildDocInfo);
    resources.AddTemplate(1000, buildAbout);
}

}  // namespace qx::fxc

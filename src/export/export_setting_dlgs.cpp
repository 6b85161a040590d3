/*
 * Shows the settings dialog of an image format and keeps its values in the settings store. The
 * constructors only build empty controls; the first show fills them, the format's own lists first
 * and then the shared colour space and resolution. OK passes through OnOK, which writes the values
 * and then closes, while Cancel writes nothing. Lists are stored as positions and not as texts, so
 * the order in which entries are added is part of the stored format. Derived dialogs plug in
 * through initOwn, writeBeforeColorSpace and writeAfterShared.
 */
#include "export/export_setting_dlgs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "editing/cmdlg_edits.h"
#include "export/export_dialogs.h"
#include "export/export_settings.h"
#include "export/page_image.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/registry_manager.h"

namespace {

using namespace qx::exporting;

constexpr int kTextPixelsPerInch = 33438;
constexpr int kTextAutomatic = 33439;
constexpr int kTextGrayscale = 33440;
// Entry 0 of the box is "automatic", so these begin at position 1: 72 is stored as 1, 300 as 4 and
// 2400 as 7. The order must stay in step with the conversion in GetResolution.
constexpr int kResolutionList[] = {72, 96, 150, 300, 600, 1200, 2400};

// The label is created without a parent; the grid hands it to the widget it lays out, which then
// owns it.
QLabel* addLabel(QGridLayout* grid, int row, int id, const QString& text)
{
    auto* label = new QLabel(text);
    qx::host::SetDlgCtrlID(label, id);
    grid->addWidget(label, row, 0);
    return label;
}

// The returned grid belongs to the new group box, and the box to the dialog through its layout.
QGridLayout* addGroup(QVBoxLayout* layout, int id, const QString& title)
{
    auto* group = new QGroupBox(title);
    qx::host::SetDlgCtrlID(group, id);
    auto* grid = new QGridLayout(group);
    layout->addWidget(group);
    return grid;
}

}  // namespace

// ---- The shared part ----

CExportSettingDlg::CExportSettingDlg(IPDE_App* app, QWidget* parent, int templateId,
    const QString& caption, const char* colorSpaceKey, const char* resolutionKey)
    : QDialog(parent)
    , m_app(app)
    , m_templateId(templateId)
    , m_colorSpaceKey(colorSpaceKey)
    , m_resolutionKey(resolutionKey)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_conversion = addGroup(layout, 2894, QStringLiteral("Conversion"));
    m_colorSpace = addList(m_conversion, 0, 2896, QStringLiteral("Colorspace:"), 20243);
    addLabel(m_conversion, 1, 2895, QStringLiteral("Resolution:"));
    m_resolution = new QComboBox;
    m_resolution->setEditable(true);
    // Typed text must not become an entry, or the positions would no longer match the stored
    // meaning.
    m_resolution->setInsertPolicy(QComboBox::NoInsert);
    qx::host::SetDlgCtrlID(m_resolution, 2897);
    m_conversion->addWidget(m_resolution, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    qx::host::SetDlgCtrlID(buttons->button(QDialogButtonBox::Ok), 1);
    qx::host::SetDlgCtrlID(buttons->button(QDialogButtonBox::Cancel), 2);
    // OK is wired to OnOK and not to accept, so that the values are written before the dialog
    // closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &CExportSettingDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// A null grid asks for the "File Settings" group, which is then created and kept in
// m_fileSettings. In the JPEG dialog the first call passes null and creates it, and the second
// passes the stored grid and shares it.
QComboBox* CExportSettingDlg::addList(
    QGridLayout* grid, int row, int labelId, const QString& label, int id)
{
    if (!grid) {
        auto* layout = static_cast<QVBoxLayout*>(this->layout());
        auto* group = new QGroupBox(QStringLiteral("File Settings"));
        qx::host::SetDlgCtrlID(group, 2900);
        m_fileSettings = grid = new QGridLayout(group);
        // The button box is the last item, so the group goes in just before it. With tip,
        // "Conversion" and buttons the count is 3 and the group lands at index 2. The base
        // constructor must therefore have added the buttons already.
        layout->insertWidget(layout->count() - 1, group);
    }
    addLabel(grid, row, labelId, label);
    auto* list = new QComboBox;
    qx::host::SetDlgCtrlID(list, id);
    grid->addWidget(list, row, 1);
    return list;
}

// Filling waits for the first show because initOwn is virtual: called from the base constructor it
// would not reach the derived class, whose lists do not exist yet.
void CExportSettingDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

int CExportSettingDlg::DoModal()
{
    // Every way out other than acceptance, such as Escape, counts as 2.
    return exec() == QDialog::Accepted ? 1 : 2;
}

int CExportSettingDlg::readInt(const char* name, int def) const
{
    IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr;
    // The -1 replaces even the caller's default; selectStored then leaves the list without a
    // selection, and the resolution box takes it as typed text.
    if (!registry)
        return -1;
    return registry->GetProfileInt(
        QString::fromLatin1(kSettingsSection), QString::fromLatin1(name), def);
}

QString CExportSettingDlg::readText(const char* name) const
{
    IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr;
    if (!registry)
        return {};
    return registry->GetProfileString(
        QString::fromLatin1(kSettingsSection), QString::fromLatin1(name), QString());
}

void CExportSettingDlg::writeInt(const char* name, int value) const
{
    if (IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr)
        registry->WriteProfileInt(
            QString::fromLatin1(kSettingsSection), QString::fromLatin1(name), value);
}

void CExportSettingDlg::writeText(const char* name, const QString& value) const
{
    if (IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr)
        registry->WriteProfileString(
            QString::fromLatin1(kSettingsSection), QString::fromLatin1(name), &value);
}

QString CExportSettingDlg::text(int id) const
{
    return ExportText(m_app, id);
}

// A position outside the list selects nothing instead of a nearby entry. With two entries, 0 and 1
// are accepted, while 2 and -1 both give -1.
void CExportSettingDlg::selectStored(QComboBox* list, int position)
{
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

// The custom text comes from the store, so text typed but not yet confirmed with OK has no effect
// here.
int CExportSettingDlg::GetResolution(int position)
{
    return qx::exporting::GetResolution(position, readText(kUserResolution));
}

void CExportSettingDlg::OnInitDialog()
{
    if (m_initialised)
        return;
    // A dialog shown again must not fill its lists twice: the entries would be appended a second
    // time and overwrite the user's choice with the stored one.
    m_initialised = true;
    if (m_app)
        m_app->LocalizeDialog(nullptr, QByteArrayLiteral("QelPDF"), this, m_templateId);
    initOwn();
    initShared();
}

void CExportSettingDlg::initShared()
{
    m_colorSpace->addItem(text(kTextAutomatic));
    m_colorSpace->addItem(text(kTextGrayscale));
    selectStored(m_colorSpace, readInt(m_colorSpaceKey, 0));
    m_resolution->addItem(text(kTextAutomatic));
    for (int dpi : kResolutionList)
        m_resolution->addItem(QString::number(dpi) + u' ' + text(kTextPixelsPerInch));
    const int position = readInt(m_resolutionKey, 0);
    // -1 means that the resolution is free text. The selection is cleared first because changing
    // the index of an editable box also replaces its text.
    if (position == -1) {
        m_resolution->setCurrentIndex(-1);
        m_resolution->setEditText(readText(kUserResolution));
    } else {
        selectStored(m_resolution, position);
    }
}

void CExportSettingDlg::OnOK()
{
    // If OnOK is called before the dialog was shown, the lists are still empty. Filling them here
    // keeps their positions of -1 from overwriting the stored values.
    OnInitDialog();
    const QString typed = m_resolution->currentText();
    writeText(kUserResolution, typed);
    const QString normalised =
        normaliseResolutionText(typed, text(kTextAutomatic), text(kTextPixelsPerInch));
    // A typed text leaves the list without a selection, as a chosen entry's text is its own.
    const int index = m_resolution->currentIndex();
    // The index alone is not enough, since typing in an editable box can leave the former entry
    // current. With entry 4 (300) chosen and "250" typed over it, the texts differ and -1 is
    // stored.
    const int position = index >= 0 && m_resolution->itemText(index) == typed ? index : -1;
    // This must follow the comparison above, which needs the text as it was typed.
    m_resolution->setEditText(normalised);
    writeBeforeColorSpace();
    writeInt(m_colorSpaceKey, m_colorSpace->currentIndex());
    writeInt(m_resolutionKey, position);
    // Replaces the raw text written at the start, so the store ends with the normalised form, for
    // a chosen entry as well as for a typed one.
    writeText(kUserResolution, normalised);
    writeAfterShared();
    accept();
}

// ---- BMP ----

CExportBMPSetting::CExportBMPSetting(IPDE_App* app, QWidget* parent)
    : CExportSettingDlg(app, parent, 6739, QStringLiteral("Convert Page to Bitmap Settings"),
          "Bmp_Colorspace", "Bmp_Resolution")
{}

// ---- JPEG ----

CExportJPEGSettingDlg::CExportJPEGSettingDlg(IPDE_App* app, QWidget* parent)
    : CExportSettingDlg(app, parent, 6740, QStringLiteral("Convert PDF to JPEG Settings"),
          "Jpeg_Colorspace", "Jpeg_Resolution")
{
    auto* tip = new QLabel(
        QStringLiteral("Tip: Images that already have JPEG compression will be left unchanged."));
    qx::host::SetDlgCtrlID(tip, 2899);
    // Index 0 puts the tip above the "Conversion" group.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, tip);
    m_gray = addList(m_fileSettings, 0, 2901, QStringLiteral("Grayscale:"), 2903);
    m_color = addList(m_fileSettings, 1, 2902, QStringLiteral("Color:"), 2904);
}

int CExportJPEGSettingDlg::GetJpegQuality(int position, int gray)
{
    return qx::exporting::GetJpegQuality(position, gray);
}

void CExportJPEGSettingDlg::initOwn()
{
    // The five positions keep their stored meaning; their labels name the qualities in order
    // (position 1 was labelled lossless although it is the second lowest).
    for (int id : {33441, 33443, 33444, 33445, 33446}) {
        const QString label = QStringLiteral("JPEG") + text(id);
        m_color->addItem(label);
        m_gray->addItem(label);
    }
    // Default 2 is the middle of the five positions 0 to 4. The key spellings, "Color" beside
    // "GRAY", must match those in writeAfterShared.
    selectStored(m_color, readInt("Jpeg_Quality_Color", 2));
    selectStored(m_gray, readInt("Jpeg_Quality_GRAY", 2));
}

void CExportJPEGSettingDlg::writeAfterShared()
{
    writeInt("Jpeg_Quality_Color", m_color->currentIndex());
    writeInt("Jpeg_Quality_GRAY", m_gray->currentIndex());
}

// ---- JPEG 2000 ----

CExportJPXSettingDlg::CExportJPXSettingDlg(IPDE_App* app, QWidget* parent)
    : CExportSettingDlg(app, parent, 6741, QStringLiteral("Convert PDF to JPEG2000 Settings"),
          "Jpx_Colorspace", "Jpx_Resolution")
    , m_tile(new CPDE_CMDlg_NumberEdit)
{
    auto* tip = new QLabel(QStringLiteral(
        "Tip: Images that already have JPEG2000 compression will be left unchanged."));
    qx::host::SetDlgCtrlID(tip, 2899);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, tip);
    addLabel(m_conversion, 2, 2905, QStringLiteral("Tile Size:"));
    m_tile->SetApp(app);
    qx::host::SetDlgCtrlID(m_tile, 20239);
    // The dialog watches the field from outside to learn when it loses the focus; see eventFilter.
    m_tile->installEventFilter(this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_tile);
    auto* spin = new QWidget;
    qx::host::SetDlgCtrlID(spin, 2906);
    auto* arrows = new QVBoxLayout(spin);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    // The lambda copies step, because the loop variable is gone by the time an arrow is clicked.
    for (int step : {1, -1}) {
        auto* arrow = new QToolButton;
        arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(true);
        // An arrow that took the focus would make the tile field lose it and start the range check
        // at each click.
        arrow->setFocusPolicy(Qt::NoFocus);
        connect(arrow, &QToolButton::clicked, this, [this, step] { OnSpin(step); });
        arrows->addWidget(arrow);
    }
    row->addWidget(spin);
    auto* pixels = new QLabel(QStringLiteral("(Pixels)"));
    qx::host::SetDlgCtrlID(pixels, 2907);
    row->addWidget(pixels);
    m_conversion->addLayout(row, 2, 1);
    m_gray = addList(m_fileSettings, 0, 2901, QStringLiteral("Grayscale:"), 2903);
    m_color = addList(m_fileSettings, 1, 2902, QStringLiteral("Color:"), 2904);
}

// Defined here and not in the header, where the edit's class is only declared and its conversion
// to QLineEdit is unknown.
QLineEdit* CExportJPXSettingDlg::TileField() const
{
    return m_tile;
}

double CExportJPXSettingDlg::GetJpxRate(int position, int gray)
{
    return qx::exporting::GetJpxRate(position, gray);
}

void CExportJPXSettingDlg::initOwn()
{
    m_tile->setText(QString::number(readInt("Jpx_TileSize", 256)));
    // Four digits are enough for the largest tile size, 2048.
    m_tile->setMaxLength(4);
    QStringList labels;
    for (int id : {33442, 33443, 33444, 33445, 33446})
        labels << text(id);
    // The sixth entry (rate 8) is the highest quality.
    labels << QStringLiteral("(Quality: Highest)");
    for (const QString& label : labels) {
        m_color->addItem(QStringLiteral("JPEG2000") + label);
        m_gray->addItem(QStringLiteral("JPEG2000") + label);
    }
    // Default 3 selects the fourth of six entries, the one labelled by string 33445.
    selectStored(m_color, readInt("Jpx_Quality_Color", 3));
    selectStored(m_gray, readInt("Jpx_Quality_GRAY", 3));
}

// Each step starts from the text now in the field, so a number typed by hand is stepped from and
// not lost.
void CExportJPXSettingDlg::OnSpin(int step)
{
    m_tile->setText(QString::number(stepTileSize(leadingInteger(m_tile->text()), step)));
}

// An acceptable value returns early, which lets the focus move on. A corrected one is shown
// selected and the focus is pulled back, so the user sees the change and can type over it.
void CExportJPXSettingDlg::OnTileFieldLeft()
{
    const int value = leadingInteger(m_tile->text());
    const int corrected = correctTileSize(value);
    if (corrected == value)
        return;
    m_tile->setText(QString::number(corrected));
    m_tile->selectAll();
    m_tile->setFocus();
}

bool CExportJPXSettingDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tile && event->type() == QEvent::FocusOut)
        OnTileFieldLeft();
    // The event is passed on, so the field still does its own focus handling.
    return CExportSettingDlg::eventFilter(watched, event);
}

void CExportJPXSettingDlg::writeBeforeColorSpace()
{
    // Enter reaches OK without leaving the field: the engine still gets 128 to 2048.
    OnTileFieldLeft();
    // Reads the field again because the check above may have replaced its text.
    writeInt("Jpx_TileSize", leadingInteger(m_tile->text()));
}

void CExportJPXSettingDlg::writeAfterShared()
{
    writeInt("Jpx_Quality_Color", m_color->currentIndex());
    writeInt("Jpx_Quality_GRAY", m_gray->currentIndex());
}

// ---- PNG ----

CExportPNGSettingDlg::CExportPNGSettingDlg(IPDE_App* app, QWidget* parent)
    : CExportSettingDlg(app, parent, 6742, QStringLiteral("Convert PDF to PNG Settings"),
          "Png_ColorSpace", "Png_Resolution")
{
    // m_fileSettings is still null here, so this call also creates the group.
    m_interlace = addList(m_fileSettings, 0, 2919, QStringLiteral("Interlace:"), 2920);
}

void CExportPNGSettingDlg::initOwn()
{
    // The stored value is the position: 0 for string 33448, 1 for string 33449, with 0 as the
    // default.
    m_interlace->addItem(text(33448));
    m_interlace->addItem(text(33449));
    selectStored(m_interlace, readInt("Png_Interlace", 0));
}

void CExportPNGSettingDlg::writeBeforeColorSpace()
{
    writeInt("Png_Interlace", m_interlace->currentIndex());
}

// ---- TIFF ----

CExportTIFFSettingDlg::CExportTIFFSettingDlg(IPDE_App* app, QWidget* parent)
    : CExportSettingDlg(app, parent, 6743, QStringLiteral("Convert PDF to TIFF Settings"),
          "Tiff_Colorspace", "Tiff_Resolution")
{
    // The type sits in row 2 of "Conversion", below colour space and resolution, so this dialog
    // has no "File Settings" group.
    m_type = addList(m_conversion, 2, 2908, QStringLiteral("Type:"), 2909);
}

void CExportTIFFSettingDlg::initOwn()
{
    m_type->addItem(text(33450));
    // Taken between the two additions, the count is 1, which is the position of the entry added
    // next. That second entry is thus the default when nothing is stored.
    const int multiple = m_type->count();
    m_type->addItem(text(33451));
    selectStored(m_type, readInt("Tiff_DestType", multiple));
}

void CExportTIFFSettingDlg::writeAfterShared()
{
    writeInt("Tiff_DestType", m_type->currentIndex());
}

namespace qx::exporting {

// Each dialog is a temporary that lives until DoModal returns. The result can be dropped because
// OK has already written the values to the store, where a later export reads them.
void RunFormatSettingsDialog(IPDE_App* app, int format)
{
    switch (format) {
    case kFormatPng:
        CExportPNGSettingDlg(app, nullptr).DoModal();
        break;
    case kFormatJpeg:
        CExportJPEGSettingDlg(app, nullptr).DoModal();
        break;
    case kFormatTiff:
        CExportTIFFSettingDlg(app, nullptr).DoModal();
        break;
    case kFormatBmp:
        CExportBMPSetting(app, nullptr).DoModal();
        break;
    case kFormatJpx:
        CExportJPXSettingDlg(app, nullptr).DoModal();
        break;
    default:
        break;
    }
}

}  // namespace qx::exporting

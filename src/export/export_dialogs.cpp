/*
 * Builds the dialogs of the image export in code and runs them modally. The page range and
 * confirmation dialogs work through public fields: the caller sets them, DoModal shows the dialog,
 * showEvent copies the fields into the controls, and OnOK copies the result back before closing.
 * The save dialog instead takes its values in the constructor and is read through its getters
 * afterwards. DoModal returns 1 for OK and 2 for any other ending in all of them.
 */
#include "export/export_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "editing/cmdlg_edits.h"
#include "export/export_setting_dlgs.h"
#include "export/export_settings.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/string_table.h"

namespace qx::exporting {

QString ExportText(IPDE_App* app, int id)
{
    // The resource string steps in when the program text for the id is empty, so callers get a
    // usable text from either source.
    QString text = qx::editing::ProgramText(app, id);
    return text.isEmpty() ? qx::host::LoadResourceString(unsigned(id)) : text;
}

}  // namespace qx::exporting

namespace {

QDialogButtonBox* okCancel(QDialog* dialog, const QString& ok = QString())
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    if (!ok.isEmpty())
        buttons->button(QDialogButtonBox::Ok)->setText(ok);
    qx::host::SetDlgCtrlID(buttons->button(QDialogButtonBox::Ok), 1);
    qx::host::SetDlgCtrlID(buttons->button(QDialogButtonBox::Cancel), 2);
    // Only Cancel is wired here. The caller must connect accepted itself, because OK first has to
    // copy the controls into the dialog's fields; without that connection the OK button does
    // nothing.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QComboBox* pageBox(IPDE_App* app, int id)
{
    auto* box = new QComboBox;
    box->setEditable(true);
    // Pressing Enter in an editable box would otherwise add the typed text to the list of page
    // numbers.
    box->setInsertPolicy(QComboBox::NoInsert);
    auto* edit = new CPDE_CMDlg_NumberEdit;
    edit->SetApp(app);
    // The box takes ownership of the edit. OnInitDialog casts lineEdit() back to this class
    // without a check, so the edit type here and the cast there must change together.
    box->setLineEdit(edit);
    qx::host::SetDlgCtrlID(box, id);
    return box;
}

}  // namespace

// ---- CPageSelectDlg ----

CPageSelectDlg::CPageSelectDlg(IPDE_App* app, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_promptLabel(new QLabel(QStringLiteral("Prompt:")))
    , m_ofLabel(new QLabel(QStringLiteral("of (%d)")))
    , m_fromBox(pageBox(app, 20243))
    , m_toBox(pageBox(app, 20244))
{
    setWindowTitle(QStringLiteral("Select Page Range"));
    qx::host::SetDlgCtrlID(m_promptLabel, 2910);
    qx::host::SetDlgCtrlID(m_ofLabel, 2918);
    auto* group = new QButtonGroup(this);
    const char* texts[] = {"Current Page", "All Pages", "Page:"};
    for (int i = 0; i < 3; ++i) {
        m_radios[i] = new QRadioButton(QString::fromLatin1(texts[i]));
        qx::host::SetDlgCtrlID(m_radios[i], 2913 + i);
        // The button id is the choice value that OnChoice expects and also the index into
        // m_radios, so the order of the texts above fixes the meaning of 0, 1 and 2.
        group->addButton(m_radios[i], i);
    }
    // idClicked reports clicks, not setChecked, so toControls can check a button from within
    // OnChoice without calling it again.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { OnChoice(id); });
    auto* from = new QLabel(QStringLiteral("From"));
    qx::host::SetDlgCtrlID(from, 2916);
    auto* to = new QLabel(QStringLiteral("To"));
    qx::host::SetDlgCtrlID(to, 2917);
    auto* range = new QHBoxLayout;
    range->addWidget(m_radios[2]);
    range->addWidget(from);
    range->addWidget(m_fromBox);
    range->addWidget(to);
    range->addWidget(m_toBox);
    range->addWidget(m_ofLabel);
    QDialogButtonBox* buttons = okCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPageSelectDlg::OnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_promptLabel);
    layout->addWidget(m_radios[0]);
    layout->addWidget(m_radios[1]);
    layout->addLayout(range);
    layout->addWidget(buttons);
}

int CPageSelectDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CPageSelectDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CPageSelectDlg::toControls()
{
    m_radios[m_choice]->setChecked(true);
    m_fromBox->setEditText(m_from);
    m_toBox->setEditText(m_to);
}

void CPageSelectDlg::OnInitDialog()
{
    // A second pass would append the page numbers to both boxes again and throw away the user's
    // choice.
    if (m_initialised)
        return;
    m_initialised = true;
    if (m_app)
        m_app->LocalizeDialog(nullptr, QByteArrayLiteral("QelPDF"), this, 6745);
    m_promptLabel->setText(m_prompt);
    for (QComboBox* box : {m_fromBox, m_toBox}) {
        auto* edit = static_cast<CPDE_CMDlg_NumberEdit*>(box->lineEdit());
        edit->SetMinValue(1);
        edit->SetMaxValue(m_pageCount);
        for (int n = 1; n <= m_pageCount; ++n)
            box->addItem(QString::number(n));
    }
    // The count is put in after localisation, so it lands in whatever text the label then holds:
    // with 12 pages, "of (%d)" becomes "of (12)".
    QString of = m_ofLabel->text();
    m_ofLabel->setText(of.replace(QStringLiteral("%d"), QString::number(m_pageCount)));
    m_from = m_to = QString::number(m_currentPage + 1);
    // The dialog opens on all pages, whatever m_choice the caller set; with 12 pages the range
    // starts as 1 to 12.
    OnChoice(1);
}

// Keeps m_choice, the range texts and the controls in step. Choices 0 and 1 compute the range:
// m_currentPage 4 gives "5" to "5", since the texts are 1-based. Choice 2 takes over what the
// boxes hold, so changing from all pages of a 12-page document to a page range starts at 1 to 12.
void CPageSelectDlg::OnChoice(int choice)
{
    m_choice = choice;
    const bool range = choice == 2;
    m_fromBox->setEnabled(range);
    m_toBox->setEnabled(range);
    if (choice == 0) {
        m_from = m_to = QString::number(m_currentPage + 1);
    } else if (choice == 1) {
        m_from = QStringLiteral("1");
        m_to = QString::number(m_pageCount);
    } else {
        m_from = m_fromBox->currentText();
        m_to = m_toBox->currentText();
    }
    toControls();
}

void CPageSelectDlg::OnOK()
{
    // Fills the controls when OK is run without the dialog having been shown; after a showing it
    // does nothing.
    OnInitDialog();
    // Reading the boxes works for every choice, because toControls has written the computed range
    // into them even while they are disabled.
    m_from = m_fromBox->currentText();
    m_to = m_toBox->currentText();
    const qx::exporting::PageRange range =
        qx::exporting::correctPageRange(m_from, m_to, m_pageCount);
    // Without a correction the text stays exactly as typed, so readers of m_from and m_to must
    // parse it themselves.
    if (range.corrected) {
        m_from = QString::number(range.first);
        m_to = QString::number(range.last);
        toControls();
    }
    accept();
}

// ---- CSaveAsSettingDlg ----

CSaveAsSettingDlg::CSaveAsSettingDlg(IPDE_App* app, BOOL open, const QString& defaultExtension,
    const QString& fileName, unsigned flags, const QString& filter, QWidget* parent,
    int initialFormat, int imageMode, int structSize)
    : QFileDialog(parent)
    , m_app(app)
    , m_initialFormat(initialFormat)
    , m_imageMode(imageMode)
{
    (void)flags;  // no read-only box in this dialog
    (void)structSize;
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList parts = filter.split(u'|');
    QStringList names;
    // The filter is a list of name and pattern pairs, ended by an empty name or a missing partner.
    // "JPEG (*.jpg)|*.jpg;*.jpeg||" gives the Qt filter "JPEG (*.jpg *.jpeg)": the name is cut at
    // its first bracket and the semicolons become spaces. m_patterns keeps the same order as the
    // names, which lets a type position index it.
    for (int i = 0; i + 1 < parts.size() && !parts.at(i).isEmpty(); i += 2) {
        names << parts.at(i).section(u'(', 0, 0) + u'(' +
                QString(parts.at(i + 1)).replace(u';', u' ') + u')';
        m_patterns << parts.at(i + 1);
    }
    if (!names.isEmpty())
        setNameFilters(names);
    // The chosen type's own extension is added to a name typed without one.
    auto suffixOf = [this](int position) {
        // Takes the first pattern of the type: "*.jpg;*.jpeg" gives "jpg". A position outside the
        // list, such as 0, gives an empty suffix, because value() returns an empty string there.
        const QString pattern = m_patterns.value(position - 1).section(u';', 0, 0);
        return pattern.mid(pattern.lastIndexOf(u'.') + 1);
    };
    // The caller's default extension counts only when the filter holds no types; otherwise the
    // first type decides until the user picks another.
    setDefaultSuffix(m_patterns.isEmpty() ? defaultExtension : suffixOf(1));
    connect(this, &QFileDialog::filterSelected, this,
        [this, suffixOf](const QString&) { setDefaultSuffix(suffixOf(SelectedTypePosition())); });
    if (!fileName.isEmpty())
        selectFile(fileName);
    m_settings =
        new QPushButton(qx::exporting::ExportText(app, 33447).replace(u'&', QString()), this);
    qx::host::SetDlgCtrlID(m_settings, 2012);
    // The button goes into a new row below the file dialog's own widgets, in the last column. With
    // any other kind of layout it stays a plain child that no layout positions.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_settings, grid->rowCount(), grid->columnCount() - 1);
    connect(m_settings, &QPushButton::clicked, this, [this] { OnSettings(); });
}

int CSaveAsSettingDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

QString CSaveAsSettingDlg::GetPathName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QString CSaveAsSettingDlg::GetFileExt() const
{
    return QFileInfo(GetPathName()).suffix();
}

int CSaveAsSettingDlg::SelectedTypePosition() const
{
    // A filter that is not in the list gives 0, as indexOf returns -1 then; FormatAtPosition and
    // the suffix lookup both receive that value.
    return int(nameFilters().indexOf(selectedNameFilter())) + 1;
}

int CSaveAsSettingDlg::FormatAtPosition(int position) const
{
    return qx::exporting::formatAtFilterPosition(position, m_initialFormat);
}

void CSaveAsSettingDlg::OnSettings()
{
    if (!m_imageMode)
        return;
    // The format is recorded before the settings open, so LastSettingsFormat tells what was opened
    // even if the user cancels there. Outside image mode it stays at -1.
    m_lastFormat = FormatAtPosition(SelectedTypePosition());
    qx::exporting::RunFormatSettingsDialog(m_app, m_lastFormat);
}

int CSaveAsSettingDlg::GetFormatFromExtension(const QString& extension)
{
    return qx::exporting::GetFormatFromExtension(extension);
}

void CSaveAsSettingDlg::GetSelectedPages(std::vector<int>& pages) const
{
    if (!m_imageMode)
        pages.clear();
}

// ---- CErrorDlg ----

CErrorDlg::CErrorDlg(IPDE_App* app, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_message(new QLabel)
    , m_rememberBox(new QCheckBox(QStringLiteral("Do not show again")))
{
    setWindowTitle(QStringLiteral("QuorixPDF"));
    m_message->setWordWrap(true);
    QDialogButtonBox* buttons = okCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CErrorDlg::OnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_rememberBox);
    layout->addWidget(buttons);
}

void CErrorDlg::showEvent(QShowEvent* event)
{
    // The message is read at each showing, so the caller must fill m_texts[1] before DoModal; the
    // box likewise starts from m_remember.
    m_message->setText(m_texts[1]);
    m_rememberBox->setChecked(m_remember != 0);
    QDialog::showEvent(event);
}

int CErrorDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CErrorDlg::OnOK()
{
    // The box is stored on OK only; after Cancel m_remember still holds the caller's value.
    m_remember = m_rememberBox->isChecked() ? 1 : 0;
    accept();
}

#include "shell/shell_dialogs.h"

#include "host/app_impl.h"
#include "host/lang.h"
#include "platform/prompts.h"
#include "shell/path_utils.h"
#include "shell/shell_services.h"
#include "shell/shell_text.h"
#include "ui/ui_manager_impl.h"
#include "view/format.h"
#include "view/page_wnd.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <limits>

namespace {

constexpr unsigned kIconExclamation = 48;
constexpr unsigned kIconInformation = 64;

void setCtrlId(QWidget* widget, int id)
{
    qx::host::SetDlgCtrlID(widget, id);
}

QString zoomLimitsText()
{
    const CReader_Format format;
    QString text = qx::shell::ShellText(5386, "Please enter a value between %s and %s.");
    for (double limit : {qx::view::kZoomSteps.front(), qx::view::kZoomSteps.back()}) {
        const int at = text.indexOf(QLatin1String("%s"));
        if (at >= 0)
            text.replace(at, 2, format.FormatZoomPercent(limit));
    }
    return text;
}

// The leading digits of a typed zoom with the points that stand between digits. A zero or a
// value past the largest preset is replaced by the nearest limit after the limits message; a
// text without digits gives the message too, except three of the mode names.
QString parseTypedZoom(const QString& text, QWidget* owner)
{
    if (text == QLatin1String("Actual Size") || text == QLatin1String("Fit Page") ||
        text == QLatin1String("Fit Width"))
        return {};
    const CReader_Format format;
    const QString number = format.NormalizeZoomText(text, 2);
    // Empty without digits; a limit in place of what was typed when it lay out of range.
    if (number.isEmpty() || number != format.NormalizeZoomText(text, 3))
        qx::shell::ShowDialogMessage(zoomLimitsText(), kIconInformation, owner);
    return number;
}

}  // namespace

namespace qx::shell {

int ShowDialogMessage(const QString& text, unsigned style, QWidget* owner)
{
    if (CPE_UIMgrImpl* uiMgr = qx::shell::AppUIMgr())
        return uiMgr->MessageBox(text, style, {}, nullptr, 0, owner);
    return qx::platform::messageBox(text, {}, style, owner);
}

QDialogButtonBox* OkCancelButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    qx::host::SetDlgCtrlID(buttons->button(QDialogButtonBox::Ok), 1);
    qx::host::SetDlgCtrlID(buttons->button(QDialogButtonBox::Cancel), 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

SaveAsChoice& LastSaveAsChoice()
{
    static SaveAsChoice choice;
    return choice;
}

}  // namespace qx::shell

// ---- Go to Page ----

CPDF_DlgGoToPage::CPDF_DlgGoToPage(int currentIndex, int pageCount, QWidget* parent)
    : CPDE_Dialog(1888, parent, CPE_AppImpl::Get(), nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_currentIndex(currentIndex)
    , m_pageCount(pageCount)
    , m_edit(new QLineEdit(this))
    , m_count(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Go to Page"));
    auto* label = new QLabel(QStringLiteral("&Page:"), this);
    setCtrlId(label, 1403);
    label->setBuddy(m_edit);
    setCtrlId(m_edit, 1890);
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    auto* of = new QLabel(QStringLiteral("of"), this);
    setCtrlId(of, 1891);
    setCtrlId(m_count, 1892);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_edit);
    row->addWidget(of);
    row->addWidget(m_count);
    QDialogButtonBox* buttons = qx::shell::OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

BOOL CPDF_DlgGoToPage::OnInitDialog()
{
    CPDE_Dialog::OnInitDialog();
    m_count->setText(QString::number(m_pageCount));
    m_edit->setText(QString::number(m_currentIndex + 1));
    m_edit->selectAll();
    return 1;
}

bool CPDF_DlgGoToPage::OnOK()
{
    const QString typed = m_edit->text();
    const int number = CReader_Format().NormalizeZoomText(typed, 1).toInt();
    if (!typed.isEmpty() && number >= 1 && number <= m_pageCount) {
        m_page = number;
        QDialog::accept();
        return true;
    }
    QString text = qx::shell::ShellText(
        5132, "The page number '%s' you inputted cannot be found in this document.");
    text.replace(QLatin1String("%s"), typed);
    qx::shell::ShowDialogMessage(text, kIconExclamation, this);
    return false;
}

// ---- Zoom To ----

CPDF_DlgZoomToPage::CPDF_DlgZoomToPage(double zoom, QWidget* parent)
    : CPDE_Dialog(1896, parent, CPE_AppImpl::Get(), nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_zoom(zoom)
    , m_combo(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Zoom To"));
    auto* label = new QLabel(QStringLiteral("&Magnification:"), this);
    setCtrlId(label, 1897);
    label->setBuddy(m_combo);
    setCtrlId(m_combo, 1898);
    m_combo->setObjectName(QStringLiteral("zoomCombo"));
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    // The editable box keeps Enter from the dialog: Enter in it is OK.
    connect(m_combo->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (isVisible())
            accept();
    });
    QDialogButtonBox* buttons = qx::shell::OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_combo, 1);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

BOOL CPDF_DlgZoomToPage::OnInitDialog()
{
    CPDE_Dialog::OnInitDialog();
    const CReader_Format format;
    format.FillZoomComboBox(m_combo, 1);
    QString current = format.FormatZoomPercent(m_zoom);
    if (CPE_AppImpl* app = CPE_AppImpl::Get())
        app->LocalizeDecimalSeparator(&current, 0);
    const int index = m_combo->findText(current);
    if (index >= 0)
        m_combo->setCurrentIndex(index);
    else
        m_combo->setCurrentText(current);
    return 1;
}

bool CPDF_DlgZoomToPage::OnOK()
{
    static constexpr int kNameModes[] = {
        kModeActualSize, kModeFitPage, kModeFitWidth, kModeFitVisible};
    const int selected = m_combo->findText(m_combo->currentText());
    if (selected >= 0) {
        if (selected < 4) {
            m_mode = kNameModes[selected];
        } else {
            m_mode = kModeCustom;
            m_zoom = qx::view::kZoomSteps.at(
                std::min<std::size_t>(selected - 4, qx::view::kZoomSteps.size() - 1));
        }
        QDialog::accept();
        return true;
    }
    QString typed = m_combo->currentText();
    if (CPE_AppImpl* app = CPE_AppImpl::Get())
        app->LocalizeDecimalSeparator(&typed, 1);
    const QString number = parseTypedZoom(typed, this);
    if (!number.isEmpty()) {
        m_mode = kModeCustom;
        m_zoom = number.toDouble() / 100;
        QDialog::accept();
        return true;
    }
    static const char* const kNames[] = {"Actual Size", "Fit Page", "Fit Width", "Fit Visible"};
    for (int i = 0; i < 4; ++i) {
        if (typed == QLatin1String(kNames[i])) {
            m_mode = kNameModes[i];
            QDialog::accept();
            return true;
        }
    }
    qx::shell::ShowDialogMessage(
        qx::shell::ShellText(5204, "Invalid input, please try again!"), kIconInformation, this);
    return false;
}

// ---- Password ----

CPDF_DlgPassword::CPDF_DlgPassword(QWidget* parent)
    : CPDE_Dialog(1852, parent, CPE_AppImpl::Get(), nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_message(new QLabel(this))
    , m_edit(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Password"));
    setCtrlId(m_message, 1857);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setFixedSize(360, 48);
    m_message->setText(
        QStringLiteral("This document is password protected. Please enter a password to open it."));
    auto* label = new QLabel(QStringLiteral("Enter Password:"), this);
    setCtrlId(label, 1853);
    setCtrlId(m_edit, 2784);
    m_edit->setEchoMode(QLineEdit::Password);
    QDialogButtonBox* buttons = qx::shell::OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

QString CPDF_DlgPassword::FitMessage(
    const QString& pattern, QString name, const QFontMetrics& metrics, const QSize& area)
{
    auto build = [&pattern](const QString& shown) {
        QString text = pattern;
        text.replace(QLatin1String("%s"), shown);
        return text;
    };
    // A word longer than the width stands out of it: that does not fit either.
    auto fits = [&](const QString& text) {
        const QRect r = metrics.boundingRect(
            QRect(0, 0, area.width(), std::numeric_limits<int>::max() / 2), Qt::TextWordWrap, text);
        return r.height() <= area.height() && r.width() <= area.width();
    };
    QString text = build(name);
    bool first = true;
    while (!fits(text)) {
        if (first && name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
            name.chop(4);
        } else if (name.size() >= 4) {
            name.chop(3);
        } else {
            break;
        }
        first = false;
        text = build(name + QLatin1String("..."));
    }
    return text;
}

void CPDF_DlgPassword::accept()
{
    m_password = m_edit->text();
    QDialog::accept();
}

BOOL CPDF_DlgPassword::OnInitDialog()
{
    CPDE_Dialog::OnInitDialog();
    if (m_path.isEmpty())
        return 1;
    const QString pattern = qx::shell::ShellText(
        5127, "'%s' is password protected. Please enter a password to open this document.");
    m_message->setText(FitMessage(
        pattern, GetPathFileName(m_path), QFontMetrics(m_message->font()), m_message->size()));
    return 1;
}

// ---- Save As ----

CPDF_DlgFileSaveAs::CPDF_DlgFileSaveAs(BOOL open, const QString& defaultExtension,
    const QString& fileName, const QString& filter, QWidget* parent)
    : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (!defaultExtension.isEmpty())
        setDefaultSuffix(defaultExtension);
    const QStringList parts = filter.split(u'|');
    QStringList names;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts.at(i).isEmpty())
            break;
        // A Qt filter names its patterns in parentheses.
        const QString patterns = QString(parts.at(i + 1)).replace(u';', u' ');
        names << (parts.at(i).contains(u'(')
                ? parts.at(i)
                : parts.at(i) + QStringLiteral(" (") + patterns + u')');
        m_patterns << parts.at(i + 1);
    }
    if (!names.isEmpty())
        setNameFilters(names);
    if (!fileName.isEmpty())
        selectFile(fileName);
    m_settings = new QPushButton(qx::shell::ShellText(5257, "S&etting..."), this);
    qx::host::SetDlgCtrlID(m_settings, 1904);
    m_settings->setEnabled(false);
    // Settings keeps to Cancel (placeSettingsButton); the layout only leaves it a row.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addItem(new QSpacerItem(0, m_settings->sizeHint().height()), grid->rowCount(),
            grid->columnCount() - 1);
    if (auto* box = findChild<QDialogButtonBox*>())
        for (QAbstractButton* button : box->buttons())
            button->installEventFilter(this);
    connect(m_settings, &QPushButton::clicked, this, [this] { OnSettings(); });
    connect(this, &QFileDialog::filterSelected, this,
        [this](const QString& name) { OnTypeChange(int(nameFilters().indexOf(name)) + 1); });
    OnTypeChange(1);
}

void CPDF_DlgFileSaveAs::OnTypeChange(int index)
{
    m_index = index;
    qx::shell::SaveAsChoice& choice = qx::shell::LastSaveAsChoice();
    if (index <= 1) {
        m_settings->setEnabled(false);
        choice.code = 0;
        choice.extension = QStringLiteral("pdf");
        return;
    }
    choice.code = index == m_specialIndex ? 11 : 12;
    const QString pattern = m_patterns.value(index - 1).section(u';', 0, 0);
    const int dot = pattern.lastIndexOf(u'.');
    choice.extension = dot >= 0 ? pattern.mid(dot + 1).toLower() : QString();
    CPE_AppImpl* app = CPE_AppImpl::Get();
    m_settings->setEnabled(app && app->HasSaveFormatOptions(index));
}

QRect CPDF_DlgFileSaveAs::SettingsButtonRect(const QRect& ok, const QRect& cancel, int languageId)
{
    int left = cancel.left();
    int right = cancel.right();
    if (languageId == 49016 || languageId == 49025 || languageId == 49029 || languageId == 49039) {
        left -= 14;
        right += 2;
    }
    const int top = cancel.bottom() + 1 + (cancel.top() - ok.bottom() - 1);
    return QRect(QPoint(left, top), QPoint(right, top + cancel.height() - 1));
}

void CPDF_DlgFileSaveAs::placeSettingsButton()
{
    auto* box = findChild<QDialogButtonBox*>();
    QPushButton* cancel = box ? box->button(QDialogButtonBox::Cancel) : nullptr;
    QPushButton* ok = box
        ? box->button(acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                              : QDialogButtonBox::Open)
        : nullptr;
    if (!ok || !cancel)
        return;
    int language = 0;
    if (CPE_AppImpl* app = CPE_AppImpl::Get())
        app->QueryLanguageId(language);
    auto place = [this](QWidget* button) {
        return QRect(button->mapTo(this, QPoint(0, 0)), button->size());
    };
    m_settings->setGeometry(SettingsButtonRect(place(ok), place(cancel), language));
}

bool CPDF_DlgFileSaveAs::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        placeSettingsButton();
    return QFileDialog::eventFilter(watched, event);
}

void CPDF_DlgFileSaveAs::resizeEvent(QResizeEvent* event)
{
    QFileDialog::resizeEvent(event);
    placeSettingsButton();
}

void CPDF_DlgFileSaveAs::OnSettings()
{
    if (CPE_AppImpl* app = CPE_AppImpl::Get())
        app->ShowSaveFormatOptions(m_index, this);
}

int CPDF_DlgFileSaveAs::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

QString CPDF_DlgFileSaveAs::GetPathName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void CPDF_DlgFileSaveAs::GetPdfPathName(QString& out) const
{
    out = GetPathName();
    if (!out.isEmpty())
        EnsurePathExtension(out, QStringLiteral(".pdf"), true);
}

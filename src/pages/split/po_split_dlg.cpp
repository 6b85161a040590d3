/*
 * Runs the dialog that splits documents by page count, file size or top-level bookmarks, and the
 * warning about attachments that are not copied. The split dialog's constructor builds the
 * controls and enters the open document in m_files, OnInitDialog adds the number boxes, and accept
 * checks the entries, settles the output folder, closes the dialog and calls SplitFiles. m_files
 * and m_options are handed by pointer to the two sub-dialogs, so accept works with whatever they
 * leave there. The warning dialog keeps its answer in the settings as "Yes" or "No".
 */
#include "pages/split/po_split_dlg.h"
#include "pages/split/po_split_files_dlg.h"

#include "editing/cmdlg_spin_edit.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/bitmap.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using namespace qx::platform;

namespace {

constexpr int kTextDamaged = 5481;
constexpr int kTextSecuredEntry = 5489;
constexpr int kTextPartLabel = 6024;
constexpr int kTextBrowseTitle = 6576;
constexpr int kTextNoFiles = 6581;
constexpr int kMaxFolderPath = 260;

// The mode buttons take this value plus their index, 1549 to 1551, so those ids must stay free for
// them.
constexpr int kIdModeFirst = 1549;
constexpr int kIdSplitBy = 1552;
constexpr int kIdMaxPages = 1553;
constexpr int kIdMaxSize = 1554;
constexpr int kIdApplyMultiple = 1555;
constexpr int kIdOutputOptions = 1556;
constexpr int kIdPagePlace = 1559;
constexpr int kIdSizePlace = 1560;
constexpr int kIdPromptText = 1631;
constexpr int kIdPromptCheck = 1632;
constexpr int kIdPromptPicture = 1633;

constexpr char kWarningSection[] = "PageOrganizer";
constexpr char kWarningValue[] = "ShowWarning";

// Returns the widget, so that an id can be given in the same expression that creates it.
template <class W> W* withId(W* widget, int id)
{
    qx::host::SetDlgCtrlID(widget, id);
    return widget;
}

QPushButton* button(QWidget* parent, const QString& text, int id)
{
    return withId(new QPushButton(text, parent), id);
}

}  // namespace

CPDE_POSplitDlg::CPDE_POSplitDlg(IPDE_App* app)
    : CPDE_PODlg(app, kTemplateId)
{
    setWindowTitle(QStringLiteral("Split Document"));
    // A damaged document is reported here; the later attempt in OnApplyToMultiple is silent.
    BuildDocumentEntry(true);
    m_options.label = Text(kTextPartLabel);
    m_splitMode = 0;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(withId(new QLabel(QStringLiteral("Split document by:"), this), kIdSplitBy));
    auto* grid = new QGridLayout;
    const QString modeTexts[3] = {QStringLiteral("Number of &pages"), QStringLiteral("&File Size"),
        QStringLiteral("Top-Level &Bookmarks")};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_modes[i] = withId(new QRadioButton(modeTexts[i], this), kIdModeFirst + i);
        group->addButton(m_modes[i], i);
        grid->addWidget(m_modes[i], i, 0);
        // clicked is sent for user actions and not for the setChecked call below, so OnModeChosen
        // does not run during construction. The button index is the mode number: 0 pages, 1 size,
        // 2 bookmarks.
        connect(m_modes[i], &QRadioButton::clicked, this, [this, i] { OnModeChosen(i); });
    }
    m_modes[0]->setChecked(true);
    m_pageLabel = withId(new QLabel(QStringLiteral("&Max pages:"), this), kIdMaxPages);
    m_sizeLabel = withId(new QLabel(QStringLiteral("Ma&x MB:"), this), kIdMaxSize);
    grid->addWidget(m_pageLabel, 0, 1);
    grid->addWidget(m_sizeLabel, 1, 1);
    // The places of the two number boxes; the boxes themselves are made at initialisation.
    for (int id : {kIdPagePlace, kIdSizePlace}) {
        auto* place = withId(new QWidget(this), id);
        place->hide();
        grid->addWidget(place, id == kIdPagePlace ? 0 : 1, 2);
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    QPushButton* multiple = button(this, QStringLiteral("&Apply to Mutiple..."), kIdApplyMultiple);
    QPushButton* output = button(this, QStringLiteral("O&utput Options..."), kIdOutputOptions);
    QPushButton* ok = button(this, QStringLiteral("&OK"), IDOK);
    QPushButton* cancel = button(this, QStringLiteral("&Cancel"), IDCANCEL);
    ok->setDefault(true);
    buttons->addWidget(multiple);
    buttons->addWidget(output);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(multiple, &QPushButton::clicked, this, [this] { OnApplyToMultiple(); });
    connect(output, &QPushButton::clicked, this, [this] {
        CPDE_POSplitOptDlg dlg(GetApp(), &m_options);
        dlg.DoModal();
    });
    // accept is virtual, so the OK button runs the override of this class with its checks.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CPDE_POSplitDlg::~CPDE_POSplitDlg()
{
    // The list owns its entries as raw pointers. One that is taken out of the list earlier is no
    // longer freed here.
    qDeleteAll(m_files);
}

QString CPDE_POSplitDlg::Text(int id) const
{
    return POString(GetApp(), id, kPODialogSection);
}

QString CPDE_POSplitDlg::TextPart(int id, bool first) const
{
    const QString text = Text(id);
    // Splits at the first line break: "A\nB\nC" gives "A" as the first part and "B\nC" as the
    // second. Without a break the whole text is the first part and the second is empty.
    const qsizetype at = text.indexOf(QLatin1Char('\n'));
    if (at < 0)
        return first ? text : QString();
    return first ? text.left(at) : text.mid(at + 1);
}

int CPDE_POSplitDlg::Message(const QString& text, unsigned style) const
{
    return POMessage(GetApp(), text, style);
}

// Adds the open document to m_files and returns true. On each false return the list is unchanged.
bool CPDE_POSplitDlg::BuildDocumentEntry(bool reportDamage)
{
    if (!m_document)
        return false;
    const QString path = m_document->GetFilePath(1, 1);
    const QString fileName = path.section(QLatin1Char('/'), -1);
    const qx::pdfcore::Document* core = m_document->GetPDFDocument();
    bool sound = core && !core->isNull();
    if (sound) {
        try {
            // Goes through all page dictionaries, so one bad page or a read error rejects the
            // document before any splitting starts.
            for (const qx::pdfcore::Object& page : qx::pdfcore::pageDictionaries(*core))
                sound = sound && page.isDictionary();
        } catch (const qx::pdfcore::PdfError&) {
            sound = false;
        }
    }
    if (!sound) {
        if (reportDamage)
            Message(Text(kTextDamaged).replace(QLatin1String("%s"), fileName), MB_ICONERROR);
        return false;
    }
    const qx::pdfcore::Document* parser = m_document->GetParser();
    // Adobe.PubSec is the public-key security handler, used for files encrypted to certificates.
    // Such a document is left out without a message, even when reportDamage is true.
    if (parser && EncryptFilterOf(*parser) == "Adobe.PubSec")
        return false;
    auto* info = new FileInfo;
    info->path = path;
    info->sourcePath = path;
    info->fileName = fileName;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Keeps the trailing slash: "/docs/a.pdf" gives "/docs/". A path without a slash gives an
    // empty folder, for which accept may have to ask the user.
    info->folder = slash < 0 ? QString() : path.left(slash + 1);
    info->extension = QStringLiteral("pdf");
    info->pending = 1;
    info->document = m_document;
    if (slash >= 0) {
        info->fileSize = QFileInfo(path).size();
    }
    m_files.append(info);
    return true;
}

BOOL CPDE_POSplitDlg::OnInitDialog()
{
    CPDE_PODlg::OnInitDialog();
    IPDE_App* app = GetApp();
    if (app)
        app->LocalizeDialog(nullptr, QByteArray(kPODialogSection), this, int(GetTemplateId()));
    // The grid is the second item of the dialog's layout, after the "Split document by:" label.
    // The cast depends on the constructor adding them in that order.
    auto* grid = static_cast<QGridLayout*>(layout()->itemAt(1)->layout());
    const auto makeBox = [&](QLabel* after, int row, double min, double max, BOOL decimal) {
        auto* box = new CPDE_CMDlg_NumberSpinEdit(app, this);
        box->Create(0, 0, after, min, max, 1, decimal);
        box->AdjustWidth(5);
        // Freezes the width set by AdjustWidth, so that the grid does not stretch the box.
        box->setFixedSize(box->size());
        grid->addWidget(box, row, 2);
        // Makes the label's shortcut letter move the focus to this box.
        after->setBuddy(box);
        return box;
    };
    m_pageCount = makeBox(m_pageLabel, 0, 1, 10000, 0);
    m_size = makeBox(m_sizeLabel, 1, 0.5, 100, 1);
    // Page count is the mode checked at the start, so the size box begins disabled.
    m_size->Enable(0);
    return 1;
}

void CPDE_POSplitDlg::OnModeChosen(int mode)
{
    m_options.splitKind = mode;
    // Both boxes are null until OnInitDialog has made them.
    if (m_pageCount)
        m_pageCount->Enable(mode == 0);
    if (m_size)
        m_size->Enable(mode == 1);
    // Label mode 0 is kept just for splitting by bookmarks; the other two modes replace it with 2.
    // Going back to bookmarks does not bring 0 back.
    if (mode != 2 && m_options.labelMode == 0)
        m_options.labelMode = 2;
}

void CPDE_POSplitDlg::OnApplyToMultiple()
{
    // The list can still be empty if the constructor made no entry, so the open document is tried
    // once more.
    if (m_document && m_files.isEmpty())
        BuildDocumentEntry(false);
    CPDE_POSplitFilesDlg dlg(GetApp(), &m_files);
    dlg.DoModal();
}

void CPDE_POSplitDlg::CreateFolderChain(const QString& folder)
{
    QString path = folder;
    // "/a/b/" becomes "/a/b", while a lone "/" is kept. mkpath creates missing parents too and
    // accepts a folder that already exists.
    if (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    if (!path.isEmpty())
        QDir().mkpath(path);
}

void CPDE_POSplitDlg::accept()
{
    IPDE_App* app = GetApp();
    // If the active document is no longer the one held here, the dialog closes without splitting
    // anything.
    if (!m_document || !app || app->GetActiveDocument() != m_document) {
        done(IDOK);
        return;
    }
    // Read from the buttons themselves, so the mode is right even when the user never clicked one.
    for (int i = 0; i < 3; ++i) {
        if (m_modes[i]->isChecked())
            m_splitMode = i;
    }
    if (m_files.isEmpty()) {
        Message(Text(kTextNoFiles), MB_OK);
        return;
    }
    for (const FileInfo* info : m_files) {
        // The style of question is asked for each entry that carries a password, as the left side
        // is tested first. Cancel returns with the dialog still open and nothing split.
        if ((!info->openPassword.isEmpty() || !info->permissionsPassword.isEmpty()) &&
            Message(Text(kTextSecuredEntry), MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
            return;
    }
    const FileInfo* first = m_files.first();
    if (m_options.sameFolder == 1) {
        // Looks at the first entry alone. A folder is asked for when that entry has none; its file
        // name ends the caption to show which file is meant.
        if (first->folder.isEmpty() || !first->folder.contains(QLatin1Char('/'))) {
            FolderDialogRequest request;
            request.caption = Text(kTextBrowseTitle) + first->fileName;
            const FolderDialogResult chosen = folderDialog(request, this);
            if (!chosen.accepted || chosen.folder.isEmpty())
                return;
            QString folder = chosen.folder.left(kMaxFolderPath);
            // Gives the browsed folder the same form as FileInfo::folder, ending in a slash.
            if (!folder.endsWith(QLatin1Char('/')))
                folder += QLatin1Char('/');
            m_browsedFolder = folder;
        }
    } else if (!QFileInfo::exists(m_options.outputFolder)) {
        CreateFolderChain(m_options.outputFolder);
    }
    // The dialog is closed before the work starts. SplitFiles runs inside this call, while m_files
    // and m_options still exist.
    done(IDOK);
    SplitFiles();
}

// ---------------------------------------------------------------------------------------------
// CPDE_POPromptDlg

CPDE_POPromptDlg::CPDE_POPromptDlg(QWidget* parent, IPDE_App* app)
    : CPDE_Dialog(kTemplateId, parent, app, nullptr, QByteArray(kPODialogSection), 1, 0, 0)
    , m_app(app)
{
    setWindowTitle(QStringLiteral("Split Document Warning"));
    auto* text = withId(new QLabel(QStringLiteral("This document contains attachments. Attachments "
                                                  "will not be copied into the newly created "
                                                  "files."),
                            this),
        kIdPromptText);
    text->setWordWrap(true);
    m_check = withId(
        new QCheckBox(QStringLiteral("Do not show this message again"), this), kIdPromptCheck);
    m_pictureCtrl = withId(new QLabel(this), kIdPromptPicture);
    m_pictureCtrl->setFixedSize(50, 50);
    // Lets eventFilter draw the picture in place of the label. The fixed size of 50 by 50 matches
    // the buffer in PaintPicture.
    m_pictureCtrl->installEventFilter(this);
    QPushButton* ok = button(this, QStringLiteral("OK"), IDOK);
    QPushButton* cancel = button(this, QStringLiteral("Cancel"), IDCANCEL);
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(m_pictureCtrl, 0, Qt::AlignTop);
    top->addWidget(text, 1);
    layout->addLayout(top);
    layout->addWidget(m_check);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_check, &QCheckBox::clicked, this, [this] { OnCheckClicked(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

BOOL CPDE_POPromptDlg::OnInitDialog()
{
    CPDE_Dialog::OnInitDialog();
    if (m_app) {
        m_app->LocalizeDialog(nullptr, QByteArray(kPODialogSection), this, int(kTemplateId));
        m_picture = m_app->LoadCachedImage(nullptr, kWarningImage);
    }
    m_answer = ReadAnswer(QString::fromLatin1(kWarningSection), QString::fromLatin1(kWarningValue));
    // With nothing stored, or without a settings manager, the answer is "Yes". It is written back
    // at once, so the setting exists after the dialog was first shown, even if the box is never
    // clicked.
    if (m_answer.isEmpty())
        m_answer = QStringLiteral("Yes");
    if (IReader_RegistryManager* settings = m_app ? m_app->GetRegistryManager() : nullptr)
        WriteAnswer(settings);
    return 1;
}

QString CPDE_POPromptDlg::ReadAnswer(const QString& section, const QString& name)
{
    IReader_RegistryManager* settings = m_app ? m_app->GetRegistryManager() : nullptr;
    return settings ? settings->GetProfileString(section, name, QString()) : QString();
}

void CPDE_POPromptDlg::WriteAnswer(IReader_RegistryManager* settings)
{
    if (settings) {
        settings->WriteProfileString(
            QString::fromLatin1(kWarningSection), QString::fromLatin1(kWarningValue), &m_answer);
    }
}

void CPDE_POPromptDlg::OnCheckClicked()
{
    // The stored value says whether to show the warning, so a ticked "Do not show" box stores
    // "No". It is saved at the click and therefore stays even when the dialog is cancelled.
    m_answer = m_check->isChecked() ? QStringLiteral("No") : QStringLiteral("Yes");
    WriteAnswer(m_app ? m_app->GetRegistryManager() : nullptr);
}

void CPDE_POPromptDlg::PaintPicture(QPainter& painter)
{
    if (!m_picture || m_picture->isNull())
        return;
    // This QImage wraps the bitmap's memory without copying it, so m_picture must keep its pixels
    // until the drawing below is done.
    const QImage source(m_picture->data(), m_picture->width(), m_picture->height(),
        m_picture->stride(), QImage::Format_ARGB32_Premultiplied);
    QImage buffer(50, 50, QImage::Format_ARGB32_Premultiplied);
    // The label's own background colour shows through the transparent parts of the picture.
    buffer.fill(m_pictureCtrl->palette().color(m_pictureCtrl->backgroundRole()));
    {
        // The inner block ends this painter before the buffer is drawn. The picture is stretched
        // to 50 by 50 whatever its size.
        QPainter p(&buffer);
        p.drawImage(QRect(0, 0, 50, 50), source);
    }
    painter.drawImage(0, 0, buffer);
}

bool CPDE_POPromptDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pictureCtrl && event->type() == QEvent::Paint) {
        // A widget may be painted only during its paint event, which is why the drawing happens
        // here. Returning true keeps the label from painting itself, so the area stays blank when
        // there is no picture.
        QPainter painter(m_pictureCtrl);
        PaintPicture(painter);
        return true;
    }
    return CPDE_Dialog::eventFilter(watched, event);
}

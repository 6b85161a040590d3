/*
 * Puts questions to the user through one replaceable prompter. The free dialog functions look up
 * the current prompter at each call and forward to it: a shared Qt implementation, unless
 * setPrompter has installed another. The Qt implementation runs modal dialogs and turns their
 * outcome into result structures. The scripted one shows nothing; it takes answers queued
 * beforehand, one queue for each kind of prompt, and records what was asked. Both derive a message
 * box's default and escape results from its flags with the same helpers.
 */
#include "platform/prompts.h"

#include "platform/files/native_names.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QUrl>

#include <atomic>
#include <mutex>

namespace qx::platform {

// The order of the ids matters: the default button is found by index in this list, and a box
// closed without a button may take the last entry. An unknown type gives OK alone, so the list is
// not empty and first() and last() are valid on it.
QList<int> messageBoxButtons(unsigned flags)
{
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int messageBoxDefaultResult(unsigned flags)
{
    const QList<int> buttons = messageBoxButtons(flags);
    // The default-button bits hold a zero-based index once shifted. MB_YESNOCANCEL with 0x100
    // gives index 1, so IDNO; the same bits on a plain OK box point past its single button and
    // fall back to the first.
    const int index = static_cast<int>((flags & MB_DEFMASK) >> 8);
    return index < buttons.size() ? buttons.at(index) : buttons.first();
}

// The result of dismissing the box: Cancel where there is one, or the sole button of an OK box.
// Yes/No and Abort/Retry/Ignore have neither and give 0, which callers must replace with a result
// of their own.
int messageBoxEscapeResult(unsigned flags)
{
    const QList<int> buttons = messageBoxButtons(flags);
    if (buttons.contains(IDCANCEL))
        return IDCANCEL;
    if (buttons.size() == 1)
        return buttons.first();
    return 0;
}

// Turns description|patterns pairs into Qt's filter form. "Text (*.txt)|*.txt;*.log|All|*.*"
// becomes "Text (*.txt *.log);;All (*)".
QString qtFilterFromWindows(const QString& filter)
{
    // Without a bar the text is taken to be in Qt's form already, so converting twice does no
    // harm.
    if (!filter.contains(u'|'))
        return filter;
    QStringList parts = filter.split(u'|');
    // Closing bars leave empty parts at the end, which would otherwise be read as a further pair.
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    // Matches one group in parentheses at the end of a description. The patterns are appended in
    // parentheses below, so a group left in place would show them twice.
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList out;
    // Steps by pairs; a last description that has no pattern part is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        description.remove(trailingPatterns);
        QStringList patterns;
        for (QString p : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // Qt matches the dot literally, so "*.*" would hide names that have no extension.
            if (p == QStringLiteral("*.*"))
                p = QStringLiteral("*");
            if (!p.isEmpty())
                patterns << p;
        }
        // A pair whose pattern part holds only blanks or semicolons accepts every name.
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        out << description.trimmed() + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return out.join(QStringLiteral(";;"));
}

const char* promptKindName(PromptKind k)
{
    switch (k) {
    case PromptKind::MessageBox:
        return "MessageBox";
    case PromptKind::OpenFile:
        return "OpenFile";
    case PromptKind::SaveFile:
        return "SaveFile";
    case PromptKind::Folder:
        return "Folder";
    case PromptKind::Color:
        return "Color";
    case PromptKind::Font:
        return "Font";
    case PromptKind::Credentials:
        return "Credentials";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

Prompter::~Prompter() = default;

// For prompters that do not override it: answers with the same default-constructed result that the
// Qt dialog gives when it is dismissed.
CredentialsResult Prompter::askCredentials(const CredentialsRequest& r, QWidget* parent)
{
    (void)r;
    (void)parent;
    return {};
}

// ---------------------------------------------------------------------------------------------
// Qt dialogs.

namespace {
// The inverse of idFor; the two must cover the same ids as messageBoxButtons. An id missing here
// becomes NoButton and adds no button to the box.
QMessageBox::StandardButton buttonFor(int id)
{
    switch (id) {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

// Gives 0 for a button outside the set, which resultOf turns into IDCANCEL.
int idFor(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return 0;
    }
}

QString captionOr(const QString& caption)
{
    return caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
}

QStringList splitFilters(const QString& filter)
{
    return filter.isEmpty() ? QStringList()
                            : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
}

// The common body of the open and save dialogs. The filter must be in Qt's form, entries separated
// by ";;"; a Windows filter has to go through qtFilterFromWindows first.
FileDialogResult runFileDialog(const FileDialogRequest& r, QWidget* parent, bool save)
{
    // QFileDialog takes the folder and the suggested name as one path: "/tmp" and "a.txt" start as
    // "/tmp/a.txt". A name without a folder is passed alone.
    QString start = r.folder;
    if (!r.fileName.isEmpty())
        start = start.isEmpty() ? r.fileName : start + u'/' + r.fileName;
    QFileDialog dlg(parent, r.caption, start);
    const QStringList filters = splitFilters(r.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // The index counts from 0. One out of range is ignored and leaves the dialog's own
        // selection.
        if (r.filterIndex >= 0 && r.filterIndex < filters.size())
            dlg.selectNameFilter(filters.at(r.filterIndex));
    }
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // The request states whether to confirm, the Qt option whether not to, hence the negation.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    // Qt appends this suffix to a chosen name that has none.
    if (!r.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(r.defaultSuffix);
    FileDialogResult res;
    if (dlg.exec() != QDialog::Accepted)
        return res;
    res.accepted = true;
    // The desktop's own dialog answers with URLs that keep a name's bytes ("%E9" of a name that
    // is not UTF-8), which the list of paths has lost.
    for (const QUrl& url : dlg.selectedUrls()) {
        const QString path = pathFromFileUrl(url);
        // One URL without a local path discards the paths gathered so far and takes the dialog's
        // whole list instead, so the result does not mix the two sources or repeat a file.
        if (path.isEmpty()) {
            res.files = dlg.selectedFiles();
            break;
        }
        res.files << path;
    }
    // indexOf gives -1 when the selected filter is not in the list, as when no filters were given;
    // that is reported as 0.
    res.filterIndex =
        static_cast<int>(std::max<qsizetype>(0, filters.indexOf(dlg.selectedNameFilter())));
    // Accepting without a file counts as cancelling, so an accepted result holds at least one
    // file.
    if (res.files.isEmpty())
        res.accepted = false;
    return res;
}
}  // namespace

// Builds the box without showing it. The caller owns it even when it has a parent, and must
// release it before that parent is destroyed, since a Qt parent deletes its children.
std::unique_ptr<QMessageBox> QtPrompter::createMessageBox(
    const MessageBoxRequest& r, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(captionOr(r.caption));
    box->setText(r.text);
    switch (r.flags & MB_ICONMASK) {
    case MB_ICONERROR:
        box->setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box->setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box->setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box->setIcon(QMessageBox::Information);
        break;
    default:
        box->setIcon(QMessageBox::NoIcon);
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (int id : messageBoxButtons(r.flags))
        buttons |= buttonFor(id);
    // The standard buttons must exist before the default and escape buttons are set, because Qt
    // looks those up among the buttons already in the box.
    box->setStandardButtons(buttons);
    box->setDefaultButton(buttonFor(messageBoxDefaultResult(r.flags)));
    // With an escape result of 0 no button is named and Qt is left to work out its own.
    if (const int esc = messageBoxEscapeResult(r.flags))
        box->setEscapeButton(buttonFor(esc));
    if (r.checkBox) {
        auto* check = new QCheckBox(r.checkText, box.get());
        // A two-state box: a nonzero state shows as checked. The check box belongs to the message
        // box.
        check->setChecked(r.checkState != 0);
        box->setCheckBox(check);
    }
    return box;
}

// The id of the clicked button; IDCANCEL for null or for a button that is not one of the known
// standard ones.
int QtPrompter::resultOf(const QMessageBox& box, const QAbstractButton* clicked)
{
    // The cast is needed because standardButton takes a non-const pointer; it only looks the
    // button up.
    const int id = clicked ? idFor(box.standardButton(const_cast<QAbstractButton*>(clicked))) : 0;
    return id ? id : IDCANCEL;
}

int QtPrompter::messageBox(const MessageBoxRequest& r, QWidget* parent)
{
    auto box = createMessageBox(r, parent);
    box->exec();
    int id = resultOf(*box, box->clickedButton());
    // Closed without a button: the escape result (Windows cannot close those boxes otherwise).
    if (!box->clickedButton()) {
        const int esc = messageBoxEscapeResult(r.flags);
        // Where the flags give no escape result the last button stands in: IDNO for Yes/No,
        // IDIGNORE for Abort/Retry/Ignore. This replaces the IDCANCEL that resultOf gave, which
        // those boxes do not offer.
        id = esc ? esc : messageBoxButtons(r.flags).last();
    }
    // The check state is written back whichever button ended the box, as exactly 0 or 1.
    if (r.checkBox && r.checkStateOut && box->checkBox())
        *r.checkStateOut = box->checkBox()->isChecked() ? 1 : 0;
    return id;
}

FileDialogResult QtPrompter::openFile(const FileDialogRequest& r, QWidget* parent)
{
    return runFileDialog(r, parent, false);
}

FileDialogResult QtPrompter::saveFile(const FileDialogRequest& r, QWidget* parent)
{
    return runFileDialog(r, parent, true);
}

FolderDialogResult QtPrompter::chooseFolder(const FolderDialogRequest& r, QWidget* parent)
{
    FolderDialogResult res;
    res.folder = QFileDialog::getExistingDirectory(parent, r.caption, r.folder);
    // Qt returns an empty path when the user cancels.
    res.accepted = !res.folder.isEmpty();
    return res;
}

ColorDialogResult QtPrompter::chooseColor(const ColorDialogRequest& r, QWidget* parent)
{
    ColorDialogResult res;
    QColorDialog::ColorDialogOptions opts;
    if (r.allowAlpha)
        opts |= QColorDialog::ShowAlphaChannel;
    const QColor c = QColorDialog::getColor(r.initial, parent, r.caption, opts);
    // An invalid colour is Qt's sign of cancelling. The result then carries the initial colour, so
    // callers that ignore the accepted flag change nothing.
    res.accepted = c.isValid();
    res.color = res.accepted ? c : r.initial;
    return res;
}

FontDialogResult QtPrompter::chooseFont(const FontDialogRequest& r, QWidget* parent)
{
    FontDialogResult res;
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, r.initial, parent, r.caption);
    res.accepted = ok;
    res.font = ok ? f : r.initial;
    return res;
}

// Builds a small modal form. The user name starts from the request, while the password field
// starts empty; both texts are read only after OK, and a dismissed dialog returns a
// default-constructed result.
CredentialsResult QtPrompter::askCredentials(const CredentialsRequest& r, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(
        r.caption.isEmpty() ? QGuiApplication::applicationDisplayName() : r.caption);
    auto* layout = new QFormLayout(&dialog);
    // The inner parentheses choose the sentence first, so that the server name fills %1 in either
    // one. The layout gives the label its parent.
    layout->addRow(
        new QLabel((r.proxy ? QStringLiteral("The proxy for %1 asks for a user name and password.")
                            : QStringLiteral("%1 asks for a user name and password."))
                       .arg(r.server)));
    auto* user = new QLineEdit(r.user, &dialog);
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("User name:"), user);
    layout->addRow(QStringLiteral("Password:"), password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    CredentialsResult res;
    if (dialog.exec() == QDialog::Accepted)
        res = {true, user->text(), password->text()};
    return res;
}

// ---------------------------------------------------------------------------------------------
// The current prompter.

namespace {
// The installed prompter, not owned; null stands for the Qt one. Whoever installs a prompter must
// keep it alive until another is set and calls into it have ended. The atomic covers the pointer
// alone, not the object's lifetime.
std::atomic<Prompter*> g_prompter {nullptr};
QtPrompter& qtPrompter()
{
    // Built at the first use and shared by later calls.
    static QtPrompter p;
    return p;
}
}  // namespace

Prompter& prompter()
{
    Prompter* p = g_prompter.load();
    return p ? *p : qtPrompter();
}

// Returns what was installed before, null for the Qt prompter. Passing that value back later
// restores the earlier state in both cases.
Prompter* setPrompter(Prompter* p)
{
    Prompter* previous = g_prompter.exchange(p);
    return previous;
}

int messageBox(const QString& text, const QString& caption, unsigned flags, QWidget* parent)
{
    // Only text, caption and flags are filled in; a box with a check box needs a request passed to
    // the prompter directly.
    return prompter().messageBox(MessageBoxRequest {text, caption, flags}, parent);
}
FileDialogResult openFileDialog(const FileDialogRequest& r, QWidget* parent)
{
    return prompter().openFile(r, parent);
}
FileDialogResult saveFileDialog(const FileDialogRequest& r, QWidget* parent)
{
    return prompter().saveFile(r, parent);
}
FolderDialogResult folderDialog(const FolderDialogRequest& r, QWidget* parent)
{
    return prompter().chooseFolder(r, parent);
}
ColorDialogResult colorDialog(const ColorDialogRequest& r, QWidget* parent)
{
    return prompter().chooseColor(r, parent);
}
FontDialogResult fontDialog(const FontDialogRequest& r, QWidget* parent)
{
    return prompter().chooseFont(r, parent);
}
CredentialsResult credentialsDialog(const CredentialsRequest& r, QWidget* parent)
{
    return prompter().askCredentials(r, parent);
}

// ---------------------------------------------------------------------------------------------
// The scripted prompter.

struct ScriptedPrompter::Impl {
    // Guards all the state below; mutable so that the const queries can lock it. It is not
    // recursive, so a method holding it must not call another that locks.
    mutable std::mutex mutex;
    QList<PromptRecord> records;
    struct BoxAnswer {
        int result = 0;       // -1: the box's escape result
        int checkState = -1;  // -1: the check box keeps its state
    };
    std::deque<BoxAnswer> messageBoxes;
    std::deque<FileDialogResult> openFiles, saveFiles;
    std::deque<FolderDialogResult> folders;
    std::deque<ColorDialogResult> colors;
    std::deque<FontDialogResult> fonts;
    std::deque<CredentialsResult> credentials;
    // Asked when no message box answer is queued.
    std::function<int(const PromptRecord&)> responder;
    // Used when there is neither a queued answer nor a responder; 0 means the box's own default
    // button.
    int defaultMessageBoxResult = 0;

    // Takes the oldest answer, with the mutex held by the caller. On an empty queue it leaves
    // `out` untouched, so an unanswered dialog keeps its default-constructed result.
    template <class T> static bool pop(std::deque<T>& q, T* out)
    {
        if (q.empty())
            return false;
        *out = std::move(q.front());
        q.pop_front();
        return true;
    }
};

ScriptedPrompter::ScriptedPrompter()
    : d(std::make_unique<Impl>())
{}
// Defined here because destroying the unique_ptr needs the complete Impl.
ScriptedPrompter::~ScriptedPrompter() = default;

// Answers are used in the order queued, one for each box. A result of 0 selects the box's default
// button and -1 its escape result.
void ScriptedPrompter::answerMessageBox(int result)
{
    std::lock_guard<std::mutex> g(d->mutex);
    d->messageBoxes.push_back({result, -1});
}

void ScriptedPrompter::answerMessageBox(int result, int checkState)
{
    std::lock_guard<std::mutex> g(d->mutex);
    d->messageBoxes.push_back({result, checkState});
}

// An empty list queues a cancelled dialog; it still uses up one answer.
void ScriptedPrompter::answerOpenFile(const QStringList& files, int filterIndex)
{
    std::lock_guard<std::mutex> g(d->mutex);
    d->openFiles.push_back(FileDialogResult {!files.isEmpty(), files, filterIndex});
}

void ScriptedPrompter::answerSaveFile(const QString& file, int filterIndex)
{
    std::lock_guard<std::mutex> g(d->mutex);
    d->saveFiles.push_back(FileDialogResult {
        !file.isEmpty(), file.isEmpty() ? QStringList() : QStringList {file}, filterIndex});
}

void ScriptedPrompter::answerFolder(const QString& folder)
{
    std::lock_guard<std::mutex> g(d->mutex);
    d->folders.push_back(FolderDialogResult {!folder.isEmpty(), folder});
}

// Accepted even when the colour is invalid; answerCancel queues a refusal.
void ScriptedPrompter::answerColor(const QColor& c)
{
    std::lock_guard<std::mutex> g(d->mutex);
    d->colors.push_back(ColorDialogResult {true, c});
}

void ScriptedPrompter::answerFont(const QFont& f)
{
    std::lock_guard<std::mutex> g(d->mutex);
    d->fonts.push_back(FontDialogResult {true, f});
}

void ScriptedPrompter::answerCredentials(const QString& user, const QString& password)
{
    std::lock_guard<std::mutex> g(d->mutex);
    d->credentials.push_back(CredentialsResult {true, user, password});
}

// Queues a refusal for one kind. A message box gets -1, resolved against its flags when it is
// shown; the other kinds get a default-constructed result.
void ScriptedPrompter::answerCancel(PromptKind kind)
{
    std::lock_guard<std::mutex> g(d->mutex);
    switch (kind) {
    case PromptKind::MessageBox:
        d->messageBoxes.push_back({-1, -1});
        break;
    case PromptKind::OpenFile:
        d->openFiles.push_back(FileDialogResult {});
        break;
    case PromptKind::SaveFile:
        d->saveFiles.push_back(FileDialogResult {});
        break;
    case PromptKind::Folder:
        d->folders.push_back(FolderDialogResult {});
        break;
    case PromptKind::Color:
        d->colors.push_back(ColorDialogResult {});
        break;
    case PromptKind::Font:
        d->fonts.push_back(FontDialogResult {});
        break;
    case PromptKind::Credentials:
        d->credentials.push_back(CredentialsResult {});
        break;
    }
}

// Stays in force for later boxes until replaced; an empty function removes it.
void ScriptedPrompter::setMessageBoxResponder(std::function<int(const PromptRecord&)> f)
{
    std::lock_guard<std::mutex> g(d->mutex);
    d->responder = std::move(f);
}

void ScriptedPrompter::setDefaultMessageBoxResult(int result)
{
    std::lock_guard<std::mutex> g(d->mutex);
    d->defaultMessageBoxResult = result;
}

QList<PromptRecord> ScriptedPrompter::records() const
{
    std::lock_guard<std::mutex> g(d->mutex);
    return d->records;
}

QList<PromptRecord> ScriptedPrompter::records(PromptKind kind) const
{
    std::lock_guard<std::mutex> g(d->mutex);
    QList<PromptRecord> out;
    for (const PromptRecord& r : d->records)
        if (r.kind == kind)
            out << r;
    return out;
}

int ScriptedPrompter::count() const
{
    std::lock_guard<std::mutex> g(d->mutex);
    return static_cast<int>(d->records.size());
}

// Takes no lock itself, because records(kind) already does and a second lock on the same thread
// would deadlock.
int ScriptedPrompter::count(PromptKind kind) const
{
    return static_cast<int>(records(kind).size());
}

PromptRecord ScriptedPrompter::last() const
{
    std::lock_guard<std::mutex> g(d->mutex);
    return d->records.isEmpty() ? PromptRecord() : d->records.last();
}

// Counts the prompts that met neither a queued answer nor a responder. A box settled by the
// default result counts as unanswered.
int ScriptedPrompter::unansweredCount() const
{
    std::lock_guard<std::mutex> g(d->mutex);
    int n = 0;
    for (const PromptRecord& r : d->records)
        if (!r.answered)
            ++n;
    return n;
}

// Answers still queued over all kinds; above 0 after a run, some expected prompt did not appear.
int ScriptedPrompter::pendingAnswers() const
{
    std::lock_guard<std::mutex> g(d->mutex);
    return static_cast<int>(d->messageBoxes.size() + d->openFiles.size() + d->saveFiles.size() +
        d->folders.size() + d->colors.size() + d->fonts.size() + d->credentials.size());
}

// Drops records and queued answers. The responder and the default message box result stay set.
void ScriptedPrompter::clear()
{
    std::lock_guard<std::mutex> g(d->mutex);
    d->records.clear();
    d->messageBoxes.clear();
    d->openFiles.clear();
    d->saveFiles.clear();
    d->folders.clear();
    d->colors.clear();
    d->fonts.clear();
    d->credentials.clear();
}

// Settles a box by the first source that has a say: a queued answer, the responder, the default
// result, then the default button of its flags.
int ScriptedPrompter::messageBox(const MessageBoxRequest& r, QWidget*)
{
    PromptRecord rec;
    rec.kind = PromptKind::MessageBox;
    rec.text = r.text;
    rec.caption = r.caption;
    rec.flags = r.flags;
    rec.checkBox = r.checkBox;
    rec.checkText = r.checkText;
    rec.checkState = r.checkState;
    rec.finalCheckState = r.checkState;
    std::function<int(const PromptRecord&)> responder;
    int result = 0;
    {
        std::lock_guard<std::mutex> g(d->mutex);
        Impl::BoxAnswer answer;
        if (Impl::pop(d->messageBoxes, &answer)) {
            rec.answered = true;
            result = answer.result;
            // A scripted check state counts only when the box has a check box; a negative one
            // keeps the requested state.
            if (r.checkBox && answer.checkState >= 0)
                rec.finalCheckState = answer.checkState;
            if (result == -1) {
                // A cancelled box takes its escape result, or IDCANCEL where the flags give none:
                // a Yes/No box yields IDCANCEL here, while the Qt prompter yields IDNO.
                result = messageBoxEscapeResult(r.flags);
                if (!result)
                    result = IDCANCEL;
            }
        } else {
            // Copied under the lock, so that another thread may replace the responder while this
            // copy runs.
            responder = d->responder;
            result = d->defaultMessageBoxResult;
        }
    }
    if (!rec.answered && responder) {  // outside the lock: the responder may use the prompter
        result = responder(rec);
        rec.answered = true;
    }
    // A 0 from any of the sources above ends here as the default button's id.
    if (!result)
        result = messageBoxDefaultResult(r.flags);
    rec.result = result;
    if (r.checkBox && r.checkStateOut)
        *r.checkStateOut = rec.finalCheckState;
    // Locked again only to store the record. Prompts made by the responder are therefore recorded
    // before the box that called it, and the responder does not find its own box in records().
    std::lock_guard<std::mutex> g(d->mutex);
    d->records << rec;
    return result;
}

namespace {
// Copies the request fields that the open and save records share; the caller adds the answer.
PromptRecord fileRecord(PromptKind kind, const FileDialogRequest& r)
{
    PromptRecord rec;
    rec.kind = kind;
    rec.caption = r.caption;
    rec.folder = r.folder;
    rec.fileName = r.fileName;
    rec.filter = r.filter;
    rec.filterIndex = r.filterIndex;
    rec.defaultSuffix = r.defaultSuffix;
    rec.multiple = r.multiple;
    return rec;
}
}  // namespace

FileDialogResult ScriptedPrompter::openFile(const FileDialogRequest& r, QWidget*)
{
    PromptRecord rec = fileRecord(PromptKind::OpenFile, r);
    FileDialogResult res;
    std::lock_guard<std::mutex> g(d->mutex);
    // With nothing queued the dialog acts as cancelled, and the record is marked unanswered.
    rec.answered = Impl::pop(d->openFiles, &res);
    // A single-selection request gets just the first of several scripted files, as a real dialog
    // could return no more.
    if (!r.multiple && res.files.size() > 1)
        res.files = QStringList {res.files.first()};
    // For kinds other than message boxes the recorded result is 1 for accepted and 0 for not,
    // rather than a button id.
    rec.result = res.accepted ? 1 : 0;
    d->records << rec;
    return res;
}

FileDialogResult ScriptedPrompter::saveFile(const FileDialogRequest& r, QWidget*)
{
    PromptRecord rec = fileRecord(PromptKind::SaveFile, r);
    FileDialogResult res;
    std::lock_guard<std::mutex> g(d->mutex);
    rec.answered = Impl::pop(d->saveFiles, &res);
    rec.result = res.accepted ? 1 : 0;
    d->records << rec;
    return res;
}

FolderDialogResult ScriptedPrompter::chooseFolder(const FolderDialogRequest& r, QWidget*)
{
    PromptRecord rec;
    rec.kind = PromptKind::Folder;
    rec.caption = r.caption;
    rec.folder = r.folder;
    FolderDialogResult res;
    std::lock_guard<std::mutex> g(d->mutex);
    rec.answered = Impl::pop(d->folders, &res);
    rec.result = res.accepted ? 1 : 0;
    d->records << rec;
    return res;
}

ColorDialogResult ScriptedPrompter::chooseColor(const ColorDialogRequest& r, QWidget*)
{
    PromptRecord rec;
    rec.kind = PromptKind::Color;
    rec.caption = r.caption;
    rec.color = r.initial;
    ColorDialogResult res;
    std::lock_guard<std::mutex> g(d->mutex);
    rec.answered = Impl::pop(d->colors, &res);
    // A refusal hands back the initial colour, as the Qt dialog does.
    if (!res.accepted)
        res.color = r.initial;
    rec.result = res.accepted ? 1 : 0;
    d->records << rec;
    return res;
}

FontDialogResult ScriptedPrompter::chooseFont(const FontDialogRequest& r, QWidget*)
{
    PromptRecord rec;
    rec.kind = PromptKind::Font;
    rec.caption = r.caption;
    rec.font = r.initial;
    FontDialogResult res;
    std::lock_guard<std::mutex> g(d->mutex);
    rec.answered = Impl::pop(d->fonts, &res);
    // The initial font likewise survives a refusal.
    if (!res.accepted)
        res.font = r.initial;
    rec.result = res.accepted ? 1 : 0;
    d->records << rec;
    return res;
}

// The record has no fields of its own for credentials: the server goes into text and the suggested
// user name into fileName. The password answered is not recorded.
CredentialsResult ScriptedPrompter::askCredentials(const CredentialsRequest& r, QWidget*)
{
    PromptRecord rec;
    rec.kind = PromptKind::Credentials;
    rec.caption = r.caption;
    rec.text = r.server;
    rec.fileName = r.user;
    CredentialsResult res;
    std::lock_guard<std::mutex> g(d->mutex);
    rec.answered = Impl::pop(d->credentials, &res);
    rec.result = res.accepted ? 1 : 0;
    d->records << rec;
    return res;
}

}  // namespace qx::platform

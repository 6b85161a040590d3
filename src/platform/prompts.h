// Prompts: message boxes and the common dialogs (open file, save file, folder, colour, font)
// behind one interface, Prompter. The process has one current prompter: QtPrompter (real Qt
// dialogs) unless another is installed. Tests install a ScriptedPrompter, which records every
// prompt and answers it from the answers the test queued (or a default answer), never blocking.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace qx::platform {

// Message box results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Message box flags: buttons | icon | default button.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;

inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONHAND = MB_ICONERROR;
inline constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;
inline constexpr unsigned MB_ICONMASK = 0xF0;

inline constexpr unsigned MB_DEFBUTTON1 = 0x0;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;

// The result codes of the buttons that `flags` shows, in display order (MB_OK: {IDOK}, ...).
QList<int> messageBoxButtons(unsigned flags);
// The result of the default button (MB_DEFBUTTONn; the first button when n is past the end).
int messageBoxDefaultResult(unsigned flags);
// The result Escape / closing the box gives, or 0 when the box cannot be cancelled
// (MB_YESNO, MB_ABORTRETRYIGNORE), as on Windows. MB_OK gives IDOK.
int messageBoxEscapeResult(unsigned flags);

// An MFC-style filter "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||" as a Qt filter
// "PDF Files (*.pdf);;All Files (*)" ("*.*" becomes "*"; patterns split by ";" kept). A text
// without "|" is returned unchanged (already Qt style).
QString qtFilterFromWindows(const QString& filter);

enum class PromptKind { MessageBox, OpenFile, SaveFile, Folder, Color, Font, Credentials };
const char* promptKindName(PromptKind k);

struct MessageBoxRequest {
    QString text;
    QString caption;  // empty: the application's display name
    unsigned flags = MB_OK;
    // An optional check box under the text: its label and initial state (0 or 1). When the box
    // closes, the final state is written to *checkStateOut (if set); a prompter that shows no
    // check box leaves it untouched.
    bool checkBox = false;
    QString checkText = {};
    int checkState = 0;
    int* checkStateOut = nullptr;
};

struct FileDialogRequest {
    QString caption;
    QString folder;       // initial folder
    QString fileName;     // initial file name
    QString filter;       // Qt style ("PDF Files (*.pdf);;All Files (*)"); see qtFilterFromWindows
    int filterIndex = 0;  // initially selected filter (0-based)
    QString defaultSuffix;         // appended when the typed name has none ("pdf")
    bool multiple = false;         // open: allow several files
    bool confirmOverwrite = true;  // save: ask before replacing an existing file
};
struct FileDialogResult {
    bool accepted = false;
    QStringList files;    // absolute paths; one for save and single open
    int filterIndex = 0;  // the filter chosen (0-based)
    QString file() const { return files.isEmpty() ? QString() : files.first(); }
};

struct FolderDialogRequest {
    QString caption;
    QString folder;
};
struct FolderDialogResult {
    bool accepted = false;
    QString folder;
};

struct ColorDialogRequest {
    QString caption;
    QColor initial = Qt::white;
    bool allowAlpha = false;
};
struct ColorDialogResult {
    bool accepted = false;
    QColor color;
};

struct FontDialogRequest {
    QString caption;
    QFont initial;
};
struct FontDialogResult {
    bool accepted = false;
    QFont font;
};

// A user name and password for a server that asked for them.
struct CredentialsRequest {
    QString caption;  // empty: the application's display name
    QString server;
    bool proxy = false;  // a proxy asked
    QString user;        // initial user name
};
struct CredentialsResult {
    bool accepted = false;
    QString user;
    QString password;
};

class Prompter {
public:
    virtual ~Prompter();
    virtual int messageBox(const MessageBoxRequest& r, QWidget* parent) = 0;  // an ID* result
    virtual FileDialogResult openFile(const FileDialogRequest& r, QWidget* parent) = 0;
    virtual FileDialogResult saveFile(const FileDialogRequest& r, QWidget* parent) = 0;
    virtual FolderDialogResult chooseFolder(const FolderDialogRequest& r, QWidget* parent) = 0;
    virtual ColorDialogResult chooseColor(const ColorDialogRequest& r, QWidget* parent) = 0;
    virtual FontDialogResult chooseFont(const FontDialogRequest& r, QWidget* parent) = 0;
    // Cancelled unless a prompter asks.
    virtual CredentialsResult askCredentials(const CredentialsRequest& r, QWidget* parent);
};

// Real Qt dialogs (QMessageBox, QFileDialog, QColorDialog, QFontDialog), modal.
class QtPrompter : public Prompter {
public:
    int messageBox(const MessageBoxRequest& r, QWidget* parent) override;
    FileDialogResult openFile(const FileDialogRequest& r, QWidget* parent) override;
    FileDialogResult saveFile(const FileDialogRequest& r, QWidget* parent) override;
    FolderDialogResult chooseFolder(const FolderDialogRequest& r, QWidget* parent) override;
    ColorDialogResult chooseColor(const ColorDialogRequest& r, QWidget* parent) override;
    FontDialogResult chooseFont(const FontDialogRequest& r, QWidget* parent) override;
    CredentialsResult askCredentials(const CredentialsRequest& r, QWidget* parent) override;

    // The message box messageBox() shows, built but not shown (tests inspect it).
    static std::unique_ptr<QMessageBox> createMessageBox(
        const MessageBoxRequest& r, QWidget* parent);
    // The ID* result for a button of a box made by createMessageBox (IDCANCEL for unknown ones).
    static int resultOf(const QMessageBox& box, const QAbstractButton* clicked);
};

// The current prompter (never null; QtPrompter when none installed).
Prompter& prompter();
// Installs `p` (not owned; nullptr restores the Qt prompter); returns the previous one.
Prompter* setPrompter(Prompter* p);

// Installs a prompter for a scope.
class ScopedPrompter {
public:
    explicit ScopedPrompter(Prompter* p)
        : previous_(setPrompter(p))
    {}
    ~ScopedPrompter() { setPrompter(previous_); }
    ScopedPrompter(const ScopedPrompter&) = delete;
    ScopedPrompter& operator=(const ScopedPrompter&) = delete;

private:
    Prompter* previous_;
};

// Convenience calls through the current prompter.
int messageBox(const QString& text, const QString& caption = {}, unsigned flags = MB_OK,
    QWidget* parent = nullptr);
FileDialogResult openFileDialog(const FileDialogRequest& r, QWidget* parent = nullptr);
FileDialogResult saveFileDialog(const FileDialogRequest& r, QWidget* parent = nullptr);
FolderDialogResult folderDialog(const FolderDialogRequest& r, QWidget* parent = nullptr);
ColorDialogResult colorDialog(const ColorDialogRequest& r, QWidget* parent = nullptr);
FontDialogResult fontDialog(const FontDialogRequest& r, QWidget* parent = nullptr);
CredentialsResult credentialsDialog(const CredentialsRequest& r, QWidget* parent = nullptr);

// What a ScriptedPrompter saw of one prompt.
struct PromptRecord {
    PromptKind kind = PromptKind::MessageBox;
    QString text;  // message box text; credentials: the server
    QString caption;
    unsigned flags = 0;  // message box flags
    QString folder;      // file/folder dialogs
    QString fileName;
    QString filter;
    int filterIndex = 0;
    QString defaultSuffix;
    bool multiple = false;
    QColor color;           // initial colour
    QFont font;             // initial font
    bool checkBox = false;  // message box: its check box, label and initial state
    QString checkText = {};
    int checkState = 0;
    int finalCheckState = 0;  // the state given back (the initial one unless answered)
    bool answered = false;    // false when the default answer was used
    int result = 0;           // message box: the result returned; dialogs: 1 accepted, 0 cancelled
};

// Answers prompts from queues the test fills, one queue per kind, consumed in order. With an
// empty queue the default answer is used: a message box gives its default button's result (or
// the one set with setDefaultMessageBoxResult), every dialog is cancelled. Thread-safe.
class ScriptedPrompter : public Prompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    void answerMessageBox(int result);
    // Also leaves the box's check box (when it has one) in `checkState`.
    void answerMessageBox(int result, int checkState);
    void answerOpenFile(const QStringList& files, int filterIndex = 0);
    void answerSaveFile(const QString& file, int filterIndex = 0);
    void answerFolder(const QString& folder);
    void answerColor(const QColor& c);
    void answerFont(const QFont& f);
    void answerCredentials(const QString& user, const QString& password);
    void answerCancel(PromptKind kind);  // the next dialog of that kind is cancelled
    // A function that answers message boxes (after the queue is empty, before the default).
    void setMessageBoxResponder(std::function<int(const PromptRecord&)> f);
    void setDefaultMessageBoxResult(int result);  // 0: the box's default button (initially)

    QList<PromptRecord> records() const;
    QList<PromptRecord> records(PromptKind kind) const;
    int count() const;
    int count(PromptKind kind) const;
    PromptRecord last() const;    // default-constructed when none
    int unansweredCount() const;  // prompts that got the default answer
    int pendingAnswers() const;   // queued answers not used yet
    void clear();                 // records and queued answers

    int messageBox(const MessageBoxRequest& r, QWidget* parent) override;
    FileDialogResult openFile(const FileDialogRequest& r, QWidget* parent) override;
    FileDialogResult saveFile(const FileDialogRequest& r, QWidget* parent) override;
    FolderDialogResult chooseFolder(const FolderDialogRequest& r, QWidget* parent) override;
    ColorDialogResult chooseColor(const ColorDialogRequest& r, QWidget* parent) override;
    FontDialogResult chooseFont(const FontDialogRequest& r, QWidget* parent) override;
    CredentialsResult askCredentials(const CredentialsRequest& r, QWidget* parent) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace qx::platform

// User-interface language: the language table, the enciphered language file and custom profile,
// text lookups by section and id (language file, then the caller's resource provider, then the
// program's string table), re-texting of dialogs and menus, the stored language choice and the
// restart offer after a change.
//
// Widgets and menu items are found by the ids of their resources: a control's id is the dynamic
// property "qx_ctrl_id" (SetDlgCtrlID), a menu command's id the action property "qx_cmd_id"
// (SetMenuCommandId). A widget may name the window class it stands for in "qx_window_class".
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class IReader_RegistryManager;
class IReader_ResourceProvider;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;

struct LanguageTableEntry {
    std::uint16_t id;
    const char* name;
    const char16_t* fileName;
};

inline constexpr int kLanguageTableSize = 76;
extern const std::array<LanguageTableEntry, kLanguageTableSize> g_languageTable;
// First row with the id, or null.
const LanguageTableEntry* FindLanguageEntry(std::uint16_t id);

namespace qx::host {

// File-format constants: the ARC4 keys of the shipped language files and of the custom profile.
inline constexpr char kLanguageFileKey[] = "KtrWomHabeqz";
inline constexpr char kCustomProfileKey[] = "Mervane Wrapped Outline Tokens";

inline constexpr char kProgramSection[] = "QelPDF";
inline constexpr char16_t kLanguageGroup[] = u"CmnSettings\\Lan";
inline constexpr char16_t kLanguageValue[] = u"lang_id";
inline constexpr std::uint16_t kSecondSetBase = 49101;
inline constexpr unsigned kMissingLanguageFileText = 5050;

// The language commands of the main frame, in menu order: English, Arabic, Chinese-Simplified,
// Chinese-Traditional, Dutch, French, German, Italian, Portuguese, Spanish, Japanese.
inline constexpr std::array<std::uint16_t, 11> kLanguageCommandIds = {
    0, 1, 6, 7, 9, 13, 15, 17, 23, 28, 32};

// What the language code needs of the rest of the program; each unset member has a default.
struct LanguageServices {
    IReader_RegistryManager* registry = nullptr;  // default: the facade's store
    std::function<QString()> programFolder;       // default: the executable's folder
    std::function<int(const QString& text, unsigned flags)>
        messageBox;                                 // default: the prompts layer
    std::function<int()> screenDpiX;                // default: the primary screen's
    std::function<void(const QString& text)> log;   // default: the program's log
    std::function<int(QDialog& dialog)> runDialog;  // default: QDialog::exec
};
void SetLanguageServices(LanguageServices services);
// Forgets the loaded trees, the current id and the initialised mark (tests).
void ResetLanguageState();

// The leading decimal number of a text (leading blanks, optional sign, digits; 0 without digits;
// saturated to the int range).
int LeadingDecimal(QStringView text);

// The text with its "\t" and "\n" escapes replaced from the left; the first backslash followed by
// anything else (or ending the text) ends the replacement.
QString UnescapeLanguageText(const QString& text);

// The parsed, deciphered XML of a language file or the custom profile.
class LanguageTree;
struct LanguageTreeDeleter {
    void operator()(LanguageTree* tree) const;
};
using LanguageTreePtr = std::unique_ptr<LanguageTree, LanguageTreeDeleter>;

// Control ids of widgets and command ids of menu actions.
void SetDlgCtrlID(QWidget* widget, int id);
int GetDlgCtrlID(const QWidget* widget);
void SetMenuCommandId(QAction* action, unsigned id);
unsigned GetMenuCommandId(const QAction* action);

// The restart offer after a language change (dialog 6734).
class CPE_RestartDlg : public QDialog {
public:
    static constexpr int kDialogId = 6734;
    static constexpr int kTextId = 2870;
    explicit CPE_RestartDlg(QWidget* parent = nullptr);
    QLabel* textLabel() const { return m_text; }
    QPushButton* restartNowButton() const { return m_now; }
    QPushButton* restartLaterButton() const { return m_later; }

private:
    QLabel* m_text;
    QPushButton* m_now;
    QPushButton* m_later;
};

// A language command: stores the id and offers the restart; true when "Restart Now" was chosen
// (the caller then restarts the program).
bool OnLanguageCommand(std::uint16_t id, QWidget* parent = nullptr);

}  // namespace qx::host

// Start-up and the language file.
void InitUILanguage();
int EnsureLanguageInitialized();
void LoadUILanguage(std::uint16_t id);
QString GetLanguageFilePath(std::uint16_t id);
QString GetLanguageCode(std::uint16_t id);
// Reads, deciphers and parses one file under `key`; null (reported in the log) when it cannot.
qx::host::LanguageTreePtr LoadLanguageXml(
    const QString& path, const QByteArray& key = qx::host::kLanguageFileKey);
void UnloadLanguageXml();
void UnloadCustomProfile();
void LoadCustomProfile();
QString& ReadCustomProfileValue(QString& out, int languageId, const QByteArray& key);
bool IsLanguageFileLoaded();
bool IsCustomProfileLoaded();
// Makes `tree` the loaded language file (tests and start-up).
void SetLanguageTree(qx::host::LanguageTreePtr tree);

// The language ids.
std::uint16_t GetUILanguageId();
void SetUILanguageId(std::uint16_t id);
std::uint16_t GetCurrentLanguageId();
std::uint16_t ReadInstallLanguageId();
int GetLanguageIdAndCode(std::uint16_t& id, QString& code);

// Lookups.
QString& LookupLanguageText(QString& out, const qx::host::LanguageTree* root,
    const QByteArray& section, const QByteArray& category, const QString& idKey,
    const QString& subKey, const QByteArray& mode);
QString& LoadLangStringEx(
    QString& out, IReader_ResourceProvider* provider, const QByteArray& section, unsigned id);
QString& LoadLangString(QString& out, const QByteArray& section, unsigned id);

// Dialogs: the dialog id is a number, or the resource name as text.
void TranslateDialogWindow(const QByteArray& section, QWidget* dialog, const QString& dialogKey);
void TranslateDialogWindow(const QByteArray& section, QWidget* dialog, unsigned dialogId);
void TranslateDialogControl(const QByteArray& section, const QString& dialogKey, QWidget* window);
void LocalizeDialogWithProvider(IReader_ResourceProvider* provider, const QByteArray& section,
    QWidget* dialog, unsigned dialogId);

// Menus: the resource texts of the items are kept (property "qx_resource_text") the first time an
// item is re-texted, and RestoreMenuTexts puts them back.
void LocalizeMenuEx(BOOL skipRestore, PDE_HINSTANCE module, const QByteArray& section, QMenu* menu,
    const QString& menuKey);
void LocalizeMenuEx(BOOL skipRestore, PDE_HINSTANCE module, const QByteArray& section, QMenu* menu,
    unsigned menuId);
void RestoreMenuTexts(PDE_HINSTANCE module, QMenu* menu, const QString& menuKey);
void TranslateMenuItems(
    QMenu* menu, const QByteArray& section, const QString& menuKey, const QString& parentKey);
void LocalizeToolPane(const QString& paneKey);

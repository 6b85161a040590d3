// File associations: whether the program opens a file type by default, and registering its own
// types. The classes-root records live in the settings store; what the desktop sees are desktop
// entries in $XDG_DATA_HOME/applications and the defaults of $XDG_CONFIG_HOME/mimeapps.list.
#pragma once

#include <QString>
#include <QStringList>

#include "host/host_types.h"
#include "platform/settings_store.h"

// Where the associations that were replaced are recorded (below HKEY_CURRENT_USER).
inline constexpr char16_t kFileAssociationKey[] =
    u"Software\\QuorixSoft\\QuorixPDF\\FileAssociation";

class CFileAssociation {
public:
    CFileAssociation();
    // Stores both and runs CheckDefault at once.
    CFileAssociation(const QString& extension, const QString& programPath);
    ~CFileAssociation();

    // 1 when the default application of the extension's type runs `programPath` (the program
    // itself when empty); `ownProgId` tells whether the default is the program's own entry.
    int CheckDefault(const QString& extension, const QString& programPath, int* ownProgId);
    int GetResult() const { return m_result; }
    // Registers the extension under the ProgID: the classes-root records, the desktop entry and
    // the default in mimeapps.list. TRUE when all were written.
    BOOL Register(const QString& progId, const QString& description, int iconIndex);
    // Removes the user's default for the extension's type; 0 for an empty extension.
    int ClearUserChoice();
    // Records the previous association as "Prev_" + extension below HKEY_CURRENT_USER `keyPath`
    // when a ProgID was registered and it differs from the previous one. TRUE when written.
    BOOL RecordPrevious(const QString& keyPath);
    void SetIconFile(const QString& path) { m_iconFile = path; }
    void Close();

    BOOL ReadOpenCommand(const QString& progId, QString* command);
    BOOL CommandRunsProgram(const QString& command) const;
    static BOOL IsOwnProgId(const QString& extension, const QString& progId);
    void RememberPrevious(const QString& progId) { m_previous = progId; }

    QString previous() const { return m_previous; }
    QString registeredProgId() const { return m_registered; }
    QString programPath() const { return m_programPath; }
    QString extension() const { return m_extension; }

private:
    qx::platform::RegKey m_key;
    int m_result = 0;
    QString m_previous;
    QString m_registered;
    QString m_programPath;
    QString m_extension;
    QString m_iconFile;
};

namespace qx::host {

// The MIME type of an extension with its dot; empty when unknown.
QString mimeTypeForExtension(const QString& extension);
// The default desktop id of a MIME type by the freedesktop rules (the first listed id whose
// desktop entry exists); empty when there is none.
QString defaultDesktopId(const QString& mimeType);
// The path of an installed desktop entry; empty when none.
QString findDesktopEntry(const QString& desktopId);
// The unescaped Exec line of a desktop entry file; empty when missing.
QString desktopEntryExec(const QString& path);
// An Exec argument quoted by the desktop-entry rules (before the file's own escaping).
QString quoteExecArgument(const QString& argument);
// The program's executable path.
QString programFilePath();

}  // namespace qx::host

// Runs the check for ".pdf" with the program's own path; when the answer is 0 sets the first
// flag to 1 and the second to 0. Returns the answer.
int CheckDefaultPdfHandler(int* first, int* second, int* ownProgId);
// Registers the program's file types and records the previous associations.
void RegisterFileAssociations();
// No shell extensions exist here: nothing to register, FALSE.
BOOL RegisterShellExtensions();
void NotifyAssociationsChanged();
// Deletes the sub-key of a HKEY_CURRENT_USER key; TRUE when the parent exists.
BOOL DeleteUserSubKey(const QString& parentPath, const QString& subKey);
BOOL IsRunningOnWow64();
// The default value of CLSID\<clsid>\LocalServer32 in the classes root.
QString ReadClsidLocalServer(const QString& clsid);
BOOL IsOtherViewerInstalled();
BOOL IsProgramServerOfViewerClsid();
BOOL IsProgramServerOfDocumentClsid();
int IsDocumentServerForced();

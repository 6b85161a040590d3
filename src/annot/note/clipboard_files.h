// Large stream data of the annotation clipboard lives in files of one private per-user folder:
// created exclusively (0600) in a 0700 folder owned by the user, read back only from regular
// files inside that folder, and deleted once the clipboard no longer names them.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace qx::annot::note {

class ClipboardFiles {
public:
    // The folder: "QelPDF-<user id>" in the system's temporary folder, made when missing.
    // Empty when it cannot be made or is not a private folder of this user.
    static QString folder();
    // Puts the folder elsewhere (an empty path restores the default); for tests.
    static void setFolder(const QString& path);

    // Writes the bytes to a new file of the folder; its full path, empty on failure.
    static QString write(const QByteArray& data);
    // The `size` bytes of a regular file directly inside the folder whose length is exactly
    // `size`; nullopt for anything else (missing, elsewhere, a link, another length).
    static std::optional<QByteArray> read(const QString& path, qint64 size);

    // Deletes the files this process wrote, except those named in `keep`.
    static void removeAllExcept(const QSet<QString>& keep);
    static void removeAll() { removeAllExcept({}); }
    // The files this process wrote that still exist in its list.
    static QSet<QString> written();
};

}  // namespace qx::annot::note

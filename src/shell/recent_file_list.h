// The recent-file list: the most recently opened paths, newest first, stored as "File1", "File2"
// ... in a settings section, and the menu that offers them (commands 58000 + index).
#pragma once

#include <QString>
#include <QStringList>

class IReader_RegistryManager;
class QMenu;

inline constexpr int kRecentFileFirstCommand = 58000;
inline constexpr int kRecentFileLastCommand = 58100;

class CPE_RecentFileList {
public:
    CPE_RecentFileList(int start, const QString& section, const QString& entryFormat, int size,
        int displayLength = 30);

    int GetSize() const { return static_cast<int>(m_entries.size()); }
    // The entry, empty past the end.
    QString operator[](int index) const { return m_entries.value(index); }
    // Puts the path first; an entry with the same path moves up, the oldest falls off.
    void Add(const QString& path);
    void Remove(int index);
    // Removes the entry with exactly that path; false when none has it.
    bool RemovePath(const QString& path);
    // The non-empty entries in list order.
    QStringList Paths() const;
    // The path of a recent-file command (58000 + index), empty when it has none.
    QString GetPathByCommand(int commandId) const
    {
        return operator[](commandId - kRecentFileFirstCommand);
    }

    // A new size: the entries become that many empty ones (ReadList fills them again).
    void Resize(int size);
    void ReadList(IReader_RegistryManager* registry);
    // Deletes the section and writes the non-empty entries.
    void WriteList(IReader_RegistryManager* registry) const;

    // The menu text of an entry: the path shortened to the display length.
    QString GetDisplayName(int index) const;
    // Fills `menu` with the entries (or the disabled "No Recent Items" placeholder).
    void UpdateMenu(QMenu* menu) const;

    int GetStart() const { return m_start; }
    const QString& GetSection() const { return m_section; }
    const QString& GetEntryFormat() const { return m_entryFormat; }
    int GetDisplayLength() const { return m_displayLength; }

private:
    int m_start;
    QString m_section;
    QString m_entryFormat;
    int m_displayLength;
    QStringList m_entries;
};

namespace qx::shell {
// A path shortened to at most `length` characters for a menu.
QString AbbreviatePath(const QString& path, int length);
// The text of the empty list's menu item.
QString NoRecentItemsText();
}  // namespace qx::shell

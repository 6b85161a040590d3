// The recent-file list: the most recently opened paths, newest first, stored as "File1", "File2"
// ... in a settings section, and the menu that offers them (commands 58000 + index). Modules add
// named categories of further entries (in memory only); choosing one calls the module's callback
// instead of opening the path.
#pragma once

#include "host/host_types.h"
#include "ui/ui_manager_services.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class IReader_RegistryManager;
class QMenu;

using PDE_RecentEntryProc = int (*)(const QString& path, void* userData);

// One entry of a category.
struct _customrecentfile {
    QString label;  // menu text, may be label + line feed + tooltip
    QString secondText;
    QString path;
    PDE_RecentEntryProc callback = nullptr;
    void* userData = nullptr;
};

// A category: its entries oldest first and the command id each got at the last menu build.
struct _customrecentfilelist {
    std::vector<std::unique_ptr<_customrecentfile>> entries;
    int iconImage = -1;  // index in the list's 16 x 16 images, -1 when none
    QString title;
    QString extension;  // compared without regard to case
    std::vector<int> commandIds;
    int maxCount = 1;
};

inline constexpr int kRecentFileFirstCommand = 58000;
inline constexpr int kRecentFileLastCommand = 58100;

class CPE_RecentFileList : public IReader_RecentFileCategories {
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
    // The ordinary entry of a recent-file command (58000 + index), empty when it has none.
    QString GetEntryByCommand(int commandId) const
    {
        return operator[](commandId - kRecentFileFirstCommand);
    }

    // A new size: the entries become that many empty ones (ReadList fills them again).
    void Resize(int size);
    void ReadList(IReader_RegistryManager* registry);
    // Deletes the section and writes the non-empty entries.
    void WriteList(IReader_RegistryManager* registry) const;

    // The menu text of an entry: the path (relative to the current folder when inside it)
    // shortened to the display length.
    QString GetDisplayName(int index) const;
    // Fills `menu` with the ordinary entries ("&%d " with (i + 1) mod 10, ampersands doubled,
    // ids 58000 + i), then per category a separator and its entries, ids counting on; with
    // nothing to show, ShowNoRecentItems.
    void UpdateMenu(QMenu* menu);
    // Only the disabled "No Recent Items" item (id 58000).
    void ShowNoRecentItems(QMenu* menu);
    // Whether the menu has an entry to show.
    bool HasItemsToShow() const;

    // ---- Categories (names compared exactly, paths and extensions without case) ----
    BOOL AddCategory(const QByteArray& name, const QString& extension, const QIcon* icon,
        const QString& title, int maxCount) override;
    BOOL AddCategoryEntry(const QByteArray& name, const QString& path, PDE_RecentEntryProc callback,
        void* userData, const QString& label, const QString& secondText);
    BOOL RemoveCategoryEntry(const QByteArray& name, const QString& path);
    // An empty name clears every category.
    void ClearCategory(const QByteArray& name);
    int CountCategoryEntries(const QByteArray& name) const;
    int CountAllCategoryEntries() const;
    BOOL SetCategoryTitle(const QByteArray& name, const QString& title) override;
    BOOL SetCategoryExtension(const QByteArray& name, const QString& extension) override;
    BOOL SetCategoryMaxCount(const QByteArray& name, int count) override;
    BOOL SetCategoryIcon(const QByteArray& name, const QIcon* icon) override;
    // text: a label and a tooltip part after a line feed; "\ntip" replaces only the tooltip.
    BOOL SetEntryText(const QByteArray& name, int index, const QString& text);
    BOOL SetEntrySubText(const QByteArray& name, int index, const QString& text);
    // The path of the category entry that got this command id at the last menu build.
    QString GetPathByCommand(int commandId) const;
    // Calls the entry's callback with the label published as the recent-entry title; its
    // result, 0 when no entry has the id or it has no callback.
    int ExecuteCategoryCommand(int commandId);
    const _customrecentfilelist* FindCategory(const QByteArray& name) const;
    // The 16 x 16 image of a category icon index.
    QImage CategoryImage(int index) const { return m_images.value(index); }

    // ---- IReader_RecentFileCategories ----
    BOOL AddFile(const QByteArray& category, const QString& path, PDE_RecentEntryProc callback,
        void* userData, const QString& label, const QString& subText) override
    {
        return AddCategoryEntry(category, path, callback, userData, label, subText);
    }
    BOOL RemoveFile(const QByteArray& category, const QString& path) override
    {
        return RemoveCategoryEntry(category, path);
    }
    void Clear(const QByteArray& category) override { ClearCategory(category); }
    int CountFiles(const QByteArray& category) override { return CountCategoryEntries(category); }
    BOOL SetFileText(const QByteArray& category, int index, const QString& text) override
    {
        return SetEntryText(category, index, text);
    }
    BOOL SetFileSubText(const QByteArray& category, int index, const QString& text) override
    {
        return SetEntrySubText(category, index, text);
    }

    int GetStart() const { return m_start; }
    const QString& GetSection() const { return m_section; }
    const QString& GetEntryFormat() const { return m_entryFormat; }
    int GetDisplayLength() const { return m_displayLength; }

private:
    _customrecentfilelist* category(const QByteArray& name);
    int addIcon(const QIcon* icon);

    int m_start;
    QString m_section;
    QString m_entryFormat;
    int m_displayLength;
    QStringList m_entries;
    // The categories in the order they were added.
    std::vector<std::pair<QByteArray, std::unique_ptr<_customrecentfilelist>>> m_categories;
    QList<QImage> m_images;  // category icons, 16 x 16
};

namespace qx::shell {
// A path shortened to at most `length` characters for a menu.
QString AbbreviatePath(const QString& path, int length);
// The text of the empty list's menu item.
QString NoRecentItemsText();
// The label of the category entry being chosen (up to its line feed): a document that opens
// meanwhile takes it as its title. Empty otherwise.
const QString& RecentEntryTitle();
}  // namespace qx::shell

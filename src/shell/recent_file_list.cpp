#include "shell/recent_file_list.h"

#include "host/lang.h"
#include "host/registry_manager.h"
#include "platform/files/native_names.h"
#include "shell/path_utils.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>

namespace {
// "File%d" with the 1-based number.
QString entryName(const QString& format, int index)
{
    return QString(format).replace(QLatin1String("%d"), QString::number(index + 1));
}

QString g_recentEntryTitle;

bool hasExtension(const QString& path, const QString& extension)
{
    QString ext = extension;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    const QString suffix = QFileInfo(path).suffix();
    return !ext.isEmpty() && suffix.compare(ext, Qt::CaseInsensitive) == 0;
}

// The label and the tooltip part of an entry text (the tooltip keeps its line feed).
std::pair<QString, QString> splitText(const QString& text)
{
    const qsizetype at = text.indexOf(u'\n');
    return at < 0 ? std::pair {text, QString()} : std::pair {text.left(at), text.mid(at)};
}
}  // namespace

CPE_RecentFileList::CPE_RecentFileList(
    int start, const QString& section, const QString& entryFormat, int size, int displayLength)
    : m_start(start)
    , m_section(section)
    , m_entryFormat(entryFormat)
    , m_displayLength(displayLength)
{
    Resize(size);
}

void CPE_RecentFileList::Add(const QString& path)
{
    if (path.isEmpty() || m_entries.isEmpty())
        return;
    qsizetype at = m_entries.indexOf(path);
    if (at < 0)
        at = m_entries.size() - 1;
    m_entries.removeAt(at);
    m_entries.prepend(path);
}

void CPE_RecentFileList::Remove(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    m_entries.removeAt(index);
    m_entries.append(QString());
}

bool CPE_RecentFileList::RemovePath(const QString& path)
{
    const qsizetype at = path.isEmpty() ? -1 : m_entries.indexOf(path);
    if (at < 0)
        return false;
    Remove(static_cast<int>(at));
    return true;
}

QStringList CPE_RecentFileList::Paths() const
{
    QStringList out;
    for (const QString& entry : m_entries)
        if (!entry.isEmpty())
            out.append(entry);
    return out;
}

void CPE_RecentFileList::Resize(int size)
{
    m_entries = QStringList(std::max(size, 0), QString());
}

void CPE_RecentFileList::ReadList(IReader_RegistryManager* registry)
{
    if (!registry)
        return;
    for (int i = 0; i < GetSize(); ++i)
        m_entries[i] =
            registry->GetProfileString(m_section, entryName(m_entryFormat, i), QString());
}

void CPE_RecentFileList::WriteList(IReader_RegistryManager* registry) const
{
    if (!registry)
        return;
    registry->DeleteSection(m_section);
    for (int i = 0; i < GetSize(); ++i)
        if (!m_entries[i].isEmpty())
            registry->WriteProfileString(m_section, entryName(m_entryFormat, i), &m_entries[i]);
}

QString CPE_RecentFileList::GetDisplayName(int index) const
{
    QString path = operator[](index);
    QString folder = QDir::currentPath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (folder.size() > 1 && path.startsWith(folder))
        path.remove(0, folder.size());
    return qx::shell::AbbreviatePath(qx::platform::displayPath(path), m_displayLength);
}

bool CPE_RecentFileList::HasItemsToShow() const
{
    return !operator[](0).isEmpty() || CountAllCategoryEntries() > 0;
}

void CPE_RecentFileList::UpdateMenu(QMenu* menu)
{
    if (!menu)
        return;
    if (!HasItemsToShow()) {
        ShowNoRecentItems(menu);
        return;
    }
    menu->clear();
    for (int i = 0; i < GetSize() && !m_entries[i].isEmpty(); ++i) {
        const QString name = GetDisplayName(i).replace(u'&', QLatin1String("&&"));
        QAction* action = menu->addAction(QString::asprintf("&%d ", (i + 1) % 10) + name);
        action->setData(kRecentFileFirstCommand + i);
        action->setToolTip(qx::platform::displayPath(m_entries[i]));
    }
    int next = kRecentFileFirstCommand + int(menu->actions().size());
    for (auto& [name, list] : m_categories) {
        if (list->entries.empty())
            continue;
        if (!menu->actions().isEmpty())
            menu->addSeparator();
        list->commandIds.assign(list->entries.size(), -1);
        const QIcon icon = list->iconImage >= 0
            ? QIcon(QPixmap::fromImage(m_images.value(list->iconImage)))
            : QIcon();
        for (std::size_t i = 0; i < list->entries.size(); ++i) {
            const _customrecentfile& entry = *list->entries[i];
            const QString text = entry.label.isEmpty() ? entry.path : entry.label;
            if (text.isEmpty())
                continue;
            const auto [label, tip] = splitText(text);
            list->commandIds[i] = next;
            QAction* action = menu->addAction(icon, label);
            action->setData(next);
            action->setToolTip(tip.isEmpty() ? entry.path : tip.mid(1));
            ++next;
        }
    }
}

void CPE_RecentFileList::ShowNoRecentItems(QMenu* menu)
{
    if (!menu)
        return;
    menu->clear();
    QAction* placeholder = menu->addAction(qx::shell::NoRecentItemsText());
    placeholder->setData(kRecentFileFirstCommand);
    placeholder->setEnabled(false);
}

// ---- Categories ----

_customrecentfilelist* CPE_RecentFileList::category(const QByteArray& name)
{
    for (auto& [key, list] : m_categories)
        if (key == name)
            return list.get();
    return nullptr;
}

const _customrecentfilelist* CPE_RecentFileList::FindCategory(const QByteArray& name) const
{
    return const_cast<CPE_RecentFileList*>(this)->category(name);
}

int CPE_RecentFileList::addIcon(const QIcon* icon)
{
    if (!icon || icon->isNull())
        return -1;
    m_images.append(icon->pixmap(16, 16).toImage().scaled(16, 16));
    return int(m_images.size()) - 1;
}

BOOL CPE_RecentFileList::AddCategory(const QByteArray& name, const QString& extension,
    const QIcon* icon, const QString& title, int maxCount)
{
    if (name.isEmpty() || extension.isEmpty() || maxCount <= 0 || category(name))
        return 0;
    auto list = std::make_unique<_customrecentfilelist>();
    list->extension = extension;
    list->title = title;
    list->maxCount = maxCount;
    list->iconImage = addIcon(icon);
    m_categories.emplace_back(name, std::move(list));
    return 1;
}

BOOL CPE_RecentFileList::AddCategoryEntry(const QByteArray& name, const QString& path,
    PDE_RecentEntryProc callback, void* userData, const QString& label, const QString& secondText)
{
    if (name.isEmpty() || path.isEmpty())
        return 0;
    _customrecentfilelist* list = category(name);
    if (!list)
        return 1;
    if (!hasExtension(path, list->extension))
        return 0;
    for (const auto& entry : list->entries)
        if (entry->path.compare(path, Qt::CaseInsensitive) == 0)
            return 1;
    if (int(list->entries.size()) >= list->maxCount && !list->entries.empty()) {
        list->entries.erase(list->entries.begin());
        list->commandIds.clear();
    }
    auto entry = std::make_unique<_customrecentfile>();
    entry->label = label;
    entry->secondText = secondText;
    entry->path = path;
    entry->callback = callback;
    entry->userData = userData;
    list->entries.push_back(std::move(entry));
    return 1;
}

BOOL CPE_RecentFileList::RemoveCategoryEntry(const QByteArray& name, const QString& path)
{
    if (name.isEmpty() || path.isEmpty())
        return 0;
    _customrecentfilelist* list = category(name);
    if (!list || !hasExtension(path, list->extension))
        return 1;
    for (auto it = list->entries.begin(); it != list->entries.end(); ++it) {
        if ((*it)->path.compare(path, Qt::CaseInsensitive) == 0) {
            list->entries.erase(it);
            list->commandIds.clear();
            return 1;
        }
    }
    return 0;
}

void CPE_RecentFileList::ClearCategory(const QByteArray& name)
{
    for (auto& [key, list] : m_categories) {
        if (!name.isEmpty() && key != name)
            continue;
        list->entries.clear();
        list->commandIds.clear();
    }
}

int CPE_RecentFileList::CountCategoryEntries(const QByteArray& name) const
{
    const _customrecentfilelist* list = FindCategory(name);
    return list ? int(list->entries.size()) : 0;
}

int CPE_RecentFileList::CountAllCategoryEntries() const
{
    int count = 0;
    for (const auto& [key, list] : m_categories)
        count += int(list->entries.size());
    return count;
}

BOOL CPE_RecentFileList::SetCategoryTitle(const QByteArray& name, const QString& title)
{
    _customrecentfilelist* list = category(name);
    if (!list)
        return 0;
    list->title = title;
    return 1;
}

BOOL CPE_RecentFileList::SetCategoryExtension(const QByteArray& name, const QString& extension)
{
    _customrecentfilelist* list = category(name);
    if (!list)
        return 0;
    list->extension = extension;
    return 1;
}

BOOL CPE_RecentFileList::SetCategoryMaxCount(const QByteArray& name, int count)
{
    _customrecentfilelist* list = category(name);
    if (!list)
        return 0;
    list->maxCount = count;
    return 1;
}

BOOL CPE_RecentFileList::SetCategoryIcon(const QByteArray& name, const QIcon* icon)
{
    _customrecentfilelist* list = category(name);
    if (!list)
        return 0;
    const int image = addIcon(icon);
    if (image >= 0)
        list->iconImage = image;
    return 1;
}

BOOL CPE_RecentFileList::SetEntryText(const QByteArray& name, int index, const QString& text)
{
    _customrecentfilelist* list = category(name);
    if (!list || index < 0 || index >= int(list->entries.size()))
        return 0;
    QString& label = list->entries[std::size_t(index)]->label;
    if (label.startsWith(u'\n'))
        return 1;
    // A text without a tooltip part is the whole new label; one with a tooltip part keeps the
    // stored label when its own label part is empty.
    if (!text.contains(u'\n')) {
        label = text;
        return 1;
    }
    const auto [newLabel, newTip] = splitText(text);
    label = (newLabel.isEmpty() ? splitText(label).first : newLabel) + newTip;
    return 1;
}

BOOL CPE_RecentFileList::SetEntrySubText(const QByteArray& name, int index, const QString& text)
{
    _customrecentfilelist* list = category(name);
    if (!list || index < 0 || index >= int(list->entries.size()))
        return 0;
    list->entries[std::size_t(index)]->secondText = text;
    return 1;
}

QString CPE_RecentFileList::GetPathByCommand(int commandId) const
{
    for (const auto& [key, list] : m_categories)
        for (std::size_t i = 0; i < list->commandIds.size() && i < list->entries.size(); ++i)
            if (list->commandIds[i] == commandId)
                return list->entries[i]->path;
    return {};
}

int CPE_RecentFileList::ExecuteCategoryCommand(int commandId)
{
    for (const auto& [key, list] : m_categories) {
        for (std::size_t i = 0; i < list->commandIds.size() && i < list->entries.size(); ++i) {
            if (list->commandIds[i] != commandId)
                continue;
            const _customrecentfile& entry = *list->entries[i];
            if (!entry.callback)
                return 0;
            // The callback may change the list: it gets copies.
            const QString path = entry.path;
            void* data = entry.userData;
            PDE_RecentEntryProc callback = entry.callback;
            g_recentEntryTitle = splitText(entry.label).first;
            const int result = callback(path, data);
            g_recentEntryTitle.clear();
            return result;
        }
    }
    return 0;
}

namespace qx::shell {

QString AbbreviatePath(const QString& path, int length)
{
    if (path.size() <= length)
        return path;
    const QString name = GetPathFileName(path);
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() > 1) {
        const QString shortened = (path.startsWith(u'/') ? QStringLiteral("/") : QString()) +
            parts.first() + QStringLiteral("/.../") + name;
        if (shortened.size() <= length)
            return shortened;
    }
    if (name.size() <= length)
        return name;
    return name.left(std::max(length - 3, 0)) + QStringLiteral("...");
}

const QString& RecentEntryTitle()
{
    return g_recentEntryTitle;
}

QString NoRecentItemsText()
{
    QString text;
    LoadLangString(text, "QelPDF", 4256);
    return text.isEmpty() ? QStringLiteral("No Recent Items") : text;
}

}  // namespace qx::shell

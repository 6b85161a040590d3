#include "shell/recent_file_list.h"

#include "host/lang.h"
#include "host/registry_manager.h"
#include "shell/path_utils.h"

#include <QAction>
#include <QMenu>

namespace {
// "File%d" with the 1-based number.
QString entryName(const QString& format, int index)
{
    return QString(format).replace(QLatin1String("%d"), QString::number(index + 1));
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
    return qx::shell::AbbreviatePath(operator[](index), m_displayLength);
}

void CPE_RecentFileList::UpdateMenu(QMenu* menu) const
{
    if (!menu)
        return;
    menu->clear();
    const QStringList paths = Paths();
    if (paths.isEmpty()) {
        QAction* placeholder = menu->addAction(qx::shell::NoRecentItemsText());
        placeholder->setData(kRecentFileFirstCommand);
        placeholder->setEnabled(false);
        return;
    }
    for (int i = 0; i < GetSize(); ++i) {
        if (m_entries[i].isEmpty())
            continue;
        const QString name = GetDisplayName(i).replace(u'&', QLatin1String("&&"));
        const QString text = i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(name)
                                   : QStringLiteral("%1 %2").arg(i + 1).arg(name);
        QAction* action = menu->addAction(text);
        action->setData(kRecentFileFirstCommand + i);
        action->setToolTip(m_entries[i]);
    }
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

QString NoRecentItemsText()
{
    QString text;
    LoadLangString(text, "QelPDF", 4256);
    return text.isEmpty() ? QStringLiteral("No Recent Items") : text;
}

}  // namespace qx::shell

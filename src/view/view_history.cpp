#include "view/view_history.h"

#include "host/registry_manager.h"

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Setting\\History\\LastFile");

QString entrySection(int registryIndex)
{
    return kSection + u'\\' + QString::number(registryIndex + 1);
}

}  // namespace

void CPE_ViewHistory::Load(IReader_RegistryManager* registry)
{
    m_registry = registry;
    m_entries.clear();
    if (!registry || m_max <= 0)
        return;
    const int n = std::min(m_max, registry->GetSubSectionCount(kSection));
    for (int i = 0; i < n; ++i) {
        Entry entry;
        entry.fileKey = registry->GetProfileString(entrySection(i), QStringLiteral("FileName"), {});
        entry.registryIndex = i;
        m_entries.push_back(std::move(entry));
    }
}

void CPE_ViewHistory::loadDetails(Entry& entry)
{
    if (entry.loaded)
        return;
    entry.loaded = true;
    if (!m_registry || entry.registryIndex < 0)
        return;
    const QString section = entrySection(entry.registryIndex);
    auto read = [&](const char* name, const char* def) {
        return m_registry->GetProfileString(
            section, QString::fromLatin1(name), QString::fromLatin1(def));
    };
    entry.fields = {read("Page", "0"), read("Mode", "0"), read("zoomToMode", "0"),
        read("PosX", "0"), read("PosY", "0"), read("Scale", "1"), read("bShowCoverPage", "0")};
}

bool CPE_ViewHistory::Find(const QString& key, QStringList* fields)
{
    if (m_max <= 0 || key.isEmpty())
        return false;
    for (Entry& entry : m_entries) {
        if (entry.fileKey.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        loadDetails(entry);
        if (fields)
            *fields = entry.fields;
        return entry.fields.size() >= 7;
    }
    return false;
}

void CPE_ViewHistory::RecordView(const QString& key, int page, int layout, int zoomMode, float x,
    float y, double zoom, BOOL coverPage)
{
    if (m_max <= 0 || key.isEmpty())
        return;
    Entry entry;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->fileKey.compare(key, Qt::CaseInsensitive) == 0) {
            entry = std::move(*it);
            m_entries.erase(it);
            break;
        }
    }
    entry.fileKey = key;
    entry.fields = {QString::asprintf("%d", page), QString::asprintf("%d", layout),
        QString::asprintf("%d", zoomMode), QString::asprintf("%f", double(x)),
        QString::asprintf("%f", double(y)), QString::asprintf("%f", zoom),
        QString::asprintf("%d", coverPage ? 1 : 0)};
    entry.loaded = true;
    m_entries.insert(m_entries.begin(), std::move(entry));
}

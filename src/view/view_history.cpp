/*
 * Holds a list of how files were last viewed, filled from registry subkeys and changed in memory.
 * Load brings in just the file keys; a lookup matches a path's key and then has the entry read its
 * remaining values. Both recording methods take the file's entry out, change it and put it back in
 * front. The views come in through a static forwarder that asks the host for the store at each
 * call.
 */
#include "view/view_history.h"

#include "host/app.h"
#include "host/host_services.h"
#include "host/registry_manager.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const QString kSection = QStringLiteral("Setting\\History\\LastFile");

// Subkeys count from 1 and indexes from 0: index 0 gives "Setting\History\LastFile\1".
QString entrySection(int registryIndex)
{
    return kSection + u'\\' + QString::number(registryIndex + 1);
}

// A RECT value: left, top, right, bottom as 32-bit integers; empty when missing or malformed.
QRect readRect(IReader_RegistryManager* registry, const QString& section, const char* name)
{
    unsigned char* bytes = nullptr;
    unsigned count = 0;
    QRect rect;
    if (registry->GetProfileBinary(section, QString::fromLatin1(name), &bytes, &count) &&
        count == 16) {
        std::int32_t v[4];
        std::memcpy(v, bytes, sizeof v);
        // A RECT's right and bottom lie just outside the area, QRect's corner just inside, hence
        // the minus 1: 10, 20, 110, 70 becomes a rectangle 100 wide and 50 high.
        rect = QRect(QPoint(v[0], v[1]), QPoint(v[2] - 1, v[3] - 1));
    }
    // The buffer is owned here, so it is freed also when its size was not 16; if none was handed
    // out, deleting null does nothing.
    delete[] bytes;
    return rect;
}

CPE_PanelState readPanelState(
    IReader_RegistryManager* registry, const QString& section, const QString& name)
{
    auto get = [&](const char* value) {
        return registry->GetProfileInt(section, QString::fromLatin1(value), 0);
    };
    CPE_PanelState s;
    s.count = get("Count");
    s.id = get("ID");
    s.index = get("Index");
    s.isFloating = get("IsFloating");
    s.isTabbed = get("IsTabbed");
    s.isVisible = get("IsVisible");
    s.mruWidth = get("MRUWidth");
    s.parentWnd = get("ParentWnd");
    s.pinState = get("PinState");
    s.recentRowIndex = get("RecentRowIndex");
    s.recentFrameAlignment = get("RecentFrameAlignment");
    s.active = get("Active");
    s.rectRecentDocked = readRect(registry, section, "RectRecentDocked");
    s.rectRecentFloat = readRect(registry, section, "RectRecentFloat");
    s.name = name;
    return s;
}

}  // namespace

// ---- CPE_HistoryEx ----

void CPE_HistoryEx::LoadDetails(IReader_RegistryManager* registry)
{
    if (loaded)
        return;
    // Set before the checks, so an entry without a registry or a subkey is not tried again either.
    loaded = 1;
    if (!registry || registryIndex < 0)
        return;
    const QString section = entrySection(registryIndex);
    auto read = [&](const char* name, const QString& def = {}) {
        return registry->GetProfileString(section, QString::fromLatin1(name), def);
    };
    x = read("PosX");
    y = read("PosY");
    // The default "0" makes an entry without a stored page still count as a view in Find, which
    // turns down an empty page.
    page = read("Page", QStringLiteral("0"));
    zoom = read("Scale");
    facing = read("Facing");
    layout = read("Mode");
    zoomMode = read("zoomToMode");
    coverPage = read("bShowCoverPage");
    const QString panelsSection = section + QStringLiteral("\\Panels");
    std::vector<CPE_PanelState> states;
    for (int i = 0, n = registry->GetSubSectionCount(panelsSection); i < n; ++i) {
        const QString name = registry->GetSubSectionName(panelsSection, i);
        if (!name.isEmpty())
            states.push_back(readPanelState(registry, panelsSection + u'\\' + name, name));
    }
    bottomHeight = registry->GetProfileInt(panelsSection, QStringLiteral("BottomHeight"), 0);
    leftWidth = registry->GetProfileInt(panelsSection, QStringLiteral("LeftWidth"), 0);
    panelStates = std::move(states);
}

// Goes by position, not by panel name or id: two states given to an entry holding three replace
// the first two and leave the third; given to an entry holding one, they replace it and add one.
void CPE_HistoryEx::CopyPanelStates(const std::vector<CPE_PanelState>& states)
{
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (i < panelStates.size())
            panelStates[i] = states[i];
        else
            panelStates.push_back(states[i]);
    }
}

// ---- CPE_ViewHistory ----

void CPE_ViewHistory::Load(IReader_RegistryManager* registry)
{
    // Kept for later: Find reads an entry's details through this pointer, so the registry must
    // live as long as lookups can happen.
    m_registry = registry;
    m_entries.clear();
    if (!registry || m_max <= 0)
        return;
    const int n = std::min(m_max, registry->GetSubSectionCount(kSection));
    for (int i = 0; i < n; ++i) {
        auto entry = std::make_unique<CPE_HistoryEx>();
        entry->fileKey =
            registry->GetProfileString(entrySection(i), QStringLiteral("FileName"), {});
        // Fixed here because the entry's place in the list shifts as others are recorded, while
        // its subkey stays the same.
        entry->registryIndex = i;
        m_entries.push_back(std::move(entry));
    }
}

CPE_HistoryEx* CPE_ViewHistory::GetAt(int index) const
{
    return index < 0 || index >= Count() ? nullptr : m_entries[std::size_t(index)].get();
}

BOOL CPE_ViewHistory::Find(const QString& path, CPE_HistoryEx** entry, int* index)
{
    const QString key = qx::view::ViewHistoryFileKey(path);
    if (m_max <= 0 || key.isEmpty())
        return 0;
    for (int i = 0; i < Count(); ++i) {
        CPE_HistoryEx* e = m_entries[std::size_t(i)].get();
        if (e->fileKey.isEmpty() || e->fileKey.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        // Must come before the entry is handed out: RecordView overwrites just the view values and
        // marks the entry as loaded, so stored panels not read by then would be lost.
        e->LoadDetails(m_registry);
        if (entry)
            *entry = e;
        if (index)
            *index = i;
        return 1;
    }
    return 0;
}

bool CPE_ViewHistory::Find(const QString& path, QStringList* fields)
{
    CPE_HistoryEx* e = nullptr;
    if (!Find(path, &e, nullptr) || e->page.isEmpty())
        return false;
    if (fields)
        *fields = {e->page, e->layout, e->zoomMode, e->x, e->y, e->zoom, e->coverPage};
    return true;
}

// The caller owns the result and must insert it again, or the file drops out of the history.
std::unique_ptr<CPE_HistoryEx> CPE_ViewHistory::takeEntry(const QString& path, bool create)
{
    int at = -1;
    if (Find(path, nullptr, &at)) {
        std::unique_ptr<CPE_HistoryEx> entry = std::move(m_entries[std::size_t(at)]);
        m_entries.erase(m_entries.begin() + at);
        return entry;
    }
    return create ? std::make_unique<CPE_HistoryEx>() : nullptr;
}

void CPE_ViewHistory::RecordView(const QString& path, int page, int layout, int zoomMode, float x,
    float y, double zoom, BOOL coverPage)
{
    const QString key = qx::view::ViewHistoryFileKey(path);
    if (m_max <= 0 || key.isEmpty())
        return;
    std::unique_ptr<CPE_HistoryEx> entry = takeEntry(path, true);
    entry->fileKey = key;
    entry->page = QString::asprintf("%d", page);
    // Derived from the layout: 2 and 3 give "1", 0 and 1 give "0".
    entry->facing = QString::asprintf("%d", layout == 2 || layout == 3 ? 1 : 0);
    entry->layout = QString::asprintf("%d", layout);
    entry->zoomMode = QString::asprintf("%d", zoomMode);
    entry->coverPage = QString::asprintf("%d", coverPage ? 1 : 0);
    entry->x = QString::asprintf("%f", double(x));
    entry->y = QString::asprintf("%f", double(y));
    entry->zoom = QString::asprintf("%f", zoom);
    entry->loaded = 1;
    m_entries.insert(m_entries.begin(), std::move(entry));
}

void CPE_ViewHistory::RecordFramePanels(const QString& documentPath,
    const std::vector<CPE_PanelState>& states, int leftWidth, int bottomHeight)
{
    const QString key = qx::view::ViewHistoryFileKey(documentPath);
    if (m_max <= 0 || key.isEmpty())
        return;
    // Without states no entry is made, so nothing is recorded for an unknown file; a known one
    // still gets the two sizes and keeps its panels.
    std::unique_ptr<CPE_HistoryEx> entry = takeEntry(documentPath, !states.empty());
    if (!entry)
        return;
    entry->fileKey = key;
    entry->loaded = 1;
    entry->CopyPanelStates(states);
    entry->leftWidth = leftWidth;
    entry->bottomHeight = bottomHeight;
    m_entries.insert(m_entries.begin(), std::move(entry));
}

// ---- The views' access ----

QString qx::view::ViewHistoryFileKey(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // canonicalFilePath is empty for a file that does not exist, so a deleted or moved file still
    // gets a key from its absolute path.
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? info.absoluteFilePath() : resolved;
}

namespace {

// Forwards the views' requests to the host's store.
class HostViewHistory : public IPE_FileViewHistory {
public:
    bool Find(const QString& path, QStringList* fields) override
    {
        CPE_ViewHistory* store = this->store();
        return store && store->Find(path, fields);
    }
    void RecordView(const QString& path, int page, int layout, int zoomMode, float x, float y,
        double zoom, BOOL coverPage) override
    {
        if (CPE_ViewHistory* store = this->store())
            store->RecordView(path, page, layout, zoomMode, x, y, zoom, coverPage);
    }

private:
    static CPE_ViewHistory* store()
    {
        IPE_HostDocuments* docList = qx::host::HostDocuments(qx::host::ProcessApp());
        return docList ? docList->GetViewHistory() : nullptr;
    }
};

}  // namespace

void qx::view::UseHostViewHistory(bool use)
{
    // Static, because SetFileViewHistory receives only its address, which must hold beyond this
    // call.
    static HostViewHistory forwarder;
    SetFileViewHistory(use ? &forwarder : nullptr);
}

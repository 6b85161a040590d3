// The property-box source of a navigation panel: the dictionaries of the objects selected in the
// panel (bookmarks, pages), collected again whenever the box asks how many there are, and the
// panel's "Properties" command that shows the box for the panel's object type.
#pragma once

#include "editing/property_box.h"
#include "pdfcore/object.h"

#include <QByteArray>
#include <QMenu>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace qx::navigation {

// The property box's object types of the panels.
inline constexpr int kBoxTypeBookmark = 1;
inline constexpr int kBoxTypePage = 2;

class ObjectPropertySource : public IRP_PropertySource {
public:
    using Collect = std::function<std::vector<qx::pdfcore::Object>()>;

    ObjectPropertySource(QByteArray kind, QString caption, Collect collect)
        : m_kind(std::move(kind))
        , m_caption(std::move(caption))
        , m_collect(std::move(collect))
    {}

    int IsAvailable() override { return 1; }
    int GetCount() override
    {
        m_objects = m_collect ? m_collect() : std::vector<qx::pdfcore::Object>();
        return int(m_objects.size());
    }
    // The dictionary (a qx::pdfcore::Object) of the index-th selected object of the last count.
    void* GetAt(int index) override
    {
        return index >= 0 && index < int(m_objects.size()) ? &m_objects[size_t(index)] : nullptr;
    }
    int GetKinds(QList<QByteArray>& out) override
    {
        if (!m_objects.empty() && !out.contains(m_kind))
            out.append(m_kind);
        return int(out.size());
    }
    int IsLocked() override { return 0; }
    int IsReadOnly() override { return 0; }
    int CanEditKind(const QByteArray&) override { return 1; }
    void GetCaption(QString& out, const QByteArray&) override { out = m_caption; }
    // Panel objects have no tool defaults.
    int CanSetDefault() override { return 0; }
    void SetAsDefault(int, int) override {}

private:
    QByteArray m_kind;
    QString m_caption;
    Collect m_collect;
    std::vector<qx::pdfcore::Object> m_objects;
};

// Registers `source` with the property box of the "PropertyBox" module for `type`.
inline void RegisterPropertySource(IPDE_App* app, int type, IRP_PropertySource* source)
{
    if (IPropertyBox* box = GetPropertyBox(app))
        box->RegisterSource(type, 0, source, nullptr);
}

// The panel's context menu at `globalPos` with its one command "&Properties", which shows the
// property box for `type`. True when the command was chosen.
inline bool ShowPropertiesMenu(IPDE_App* app, int type, const QPoint& globalPos, QWidget* owner)
{
    IPropertyBox* box = GetPropertyBox(app);
    if (!box)
        return false;
    QMenu menu(owner);
    QAction* properties = menu.addAction(QStringLiteral("&Properties"));
    if (menu.exec(globalPos) != properties)
        return false;
    box->ShowForType(type);
    return true;
}

}  // namespace qx::navigation

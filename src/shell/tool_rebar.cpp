/*
 * Draws a framed band around one hosted widget and keeps the band's placement in a settings
 * section. Saving and loading build the same section name, and rectangles pass through one 16-byte
 * form in both directions. Saving writes back the values held in the state, except the docked
 * rectangle and the visibility, which it takes from the live widget.
 */
#include "shell/tool_rebar.h"

#include "host/registry_manager.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QPainter>

namespace {

const QColor kOutline(198, 204, 209);

// A rectangle as four little-endian ints: left, top, right, bottom.
QByteArray rectBytes(const QRect& r)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // QRect's right and bottom are the last pixels inside, so one is added to store exclusive
    // edges. A rectangle at 10, 20 sized 100 by 30 is written as 10, 20, 110, 50; a default QRect
    // becomes four zeros and reads back as null.
    out << qint32(r.left()) << qint32(r.top()) << qint32(r.right() + 1) << qint32(r.bottom() + 1);
    return bytes;
}

QRect rectOf(const QByteArray& bytes, const QRect& fallback)
{
    // Four 4-byte ints make 16 bytes; any other length yields the fallback instead of a half-read
    // rectangle.
    if (bytes.size() != 16)
        return fallback;
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    qint32 l = 0, t = 0, r = 0, b = 0;
    in >> l >> t >> r >> b;
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

void writeRect(
    IReader_RegistryManager* registry, const QString& section, const char* name, const QRect& r)
{
    const QByteArray bytes = rectBytes(r);
    registry->WriteProfileBinary(
        section, QString::fromLatin1(name), bytes.constData(), static_cast<unsigned>(bytes.size()));
}

QRect readRect(IReader_RegistryManager* registry, const QString& section, const char* name,
    const QRect& fallback)
{
    unsigned char* data = nullptr;
    unsigned size = 0;
    if (!registry->GetProfileBinary(section, QString::fromLatin1(name), &data, &size) || !data)
        return fallback;
    // This constructor copies the bytes, so the buffer can be freed before they are parsed.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    delete[] data;
    return rectOf(bytes, fallback);
}

}  // namespace

CPE_ToolReBar::CPE_ToolReBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PEToolBar"));
    // Qt then skips clearing the background, so paintEvent has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContentsMargins(1, 1, 1, 1);
}

void CPE_ToolReBar::AddBar(QWidget* bar)
{
    m_bar = bar;
    if (!bar)
        return;
    // Read before the band is resized, because resizeEvent already gives the bar a new geometry. A
    // 30-pixel bar makes a 32-pixel band, and the one-pixel margins leave 30 for the bar.
    const int barHeight = bar->height();
    bar->setParent(this);
    setFixedHeight(barHeight + 2);
    bar->setGeometry(contentsRect());
    // setParent hides a widget, so it has to be shown again.
    bar->show();
}

void CPE_ToolReBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_bar)
        m_bar->setGeometry(contentsRect());
}

void CPE_ToolReBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kOutline);
    painter.fillRect(contentsRect(), Qt::white);
}

QString CPE_ToolReBar::Section()
{
    return QStringLiteral("PEToolBar-ControlBar-%1PEToolBar").arg(kBarId);
}

BOOL CPE_ToolReBar::SaveState(IReader_RegistryManager* registry)
{
    if (!registry)
        return 0;
    const QString section = Section();
    // isHidden tells whether the band itself is hidden; isVisible would also be false while only a
    // parent window is hidden.
    m_state.visible = isHidden() ? 0 : 1;
    registry->WriteProfileInt(section, QStringLiteral("ID"), m_state.id);
    writeRect(registry, section, "RectRecentFloat", m_state.recentFloat);
    writeRect(registry, section, "RectRecentDocked", geometry());
    registry->WriteProfileInt(
        section, QStringLiteral("RecentFrameAlignment"), m_state.recentAlignment);
    registry->WriteProfileInt(section, QStringLiteral("RecentRowIndex"), m_state.recentRow);
    registry->WriteProfileInt(section, QStringLiteral("MRUWidth"), m_state.mruWidth);
    registry->WriteProfileInt(section, QStringLiteral("PinState"), m_state.pinState);
    registry->WriteProfileInt(section, QStringLiteral("IsVisible"), m_state.visible);
    return 1;
}

BOOL CPE_ToolReBar::LoadState(IReader_RegistryManager* registry)
{
    const QString section = Section();
    if (!registry || registry->GetValueCount(section) <= 0)
        return 0;
    // Current values serve as the defaults for the reads. Only the visibility is applied to the
    // widget below; the rectangles are just kept in m_state.
    State s = m_state;
    s.id = registry->GetProfileInt(section, QStringLiteral("ID"), s.id);
    s.recentFloat = readRect(registry, section, "RectRecentFloat", s.recentFloat);
    s.recentDocked = readRect(registry, section, "RectRecentDocked", s.recentDocked);
    s.recentAlignment =
        registry->GetProfileInt(section, QStringLiteral("RecentFrameAlignment"), s.recentAlignment);
    s.recentRow = registry->GetProfileInt(section, QStringLiteral("RecentRowIndex"), s.recentRow);
    s.floating = registry->GetProfileInt(section, QStringLiteral("IsFloating"), s.floating);
    s.mruWidth = registry->GetProfileInt(section, QStringLiteral("MRUWidth"), s.mruWidth);
    s.pinState = registry->GetProfileInt(section, QStringLiteral("PinState"), s.pinState);
    s.visible = registry->GetProfileInt(section, QStringLiteral("IsVisible"), s.visible);
    m_state = s;
    m_stateLoaded = 1;
    setVisible(s.visible != 0);
    return 1;
}

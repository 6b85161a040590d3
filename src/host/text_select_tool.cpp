/*
 * Supplies the default clock, double-click time and clipboard access for the text selection
 * engine.
 */
#include "host/text_select_tool.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QStyleHints>

qint64 ITextSelectDocument::TickCount()
{
    static QElapsedTimer clock;
    // Ticks count from the first call.
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

int ITextSelectDocument::DoubleClickTime()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

void ITextSelectDocument::SetClipboard(std::unique_ptr<QMimeData> data)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(data.release());
}

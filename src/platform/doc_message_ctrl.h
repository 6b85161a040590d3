// CPE_DocMessageCtrl: the message strip that a page window keeps over its pages for a short text
// (the size of the page under the pointer). It never erases its background; its whole look comes
// from the painter the user-interface theme installs (a plain strip until then).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QPainter;
class QPainterPath;

class CPE_DocMessageCtrl : public QWidget {
public:
    // Paints the strip's client rectangle with its message.
    using Painter = std::function<void(QPainter* p, const QRect& client, const QString& message)>;

    explicit CPE_DocMessageCtrl(QWidget* parent = nullptr);

    // Replaces the message; the owner repaints the strip when it changes the text.
    void SetMessageText(const QString& message) { m_message = message; }
    QString MessageText() const { return m_message; }
    // Reports the background as erased without painting anything.
    bool OnEraseBkgnd(QPainter* p);
    // The rounded outline: the window's size plus 2 pixels, corners 8 x 8.
    QPainterPath Outline() const;
    // The strip's drawing: a rounded clip of the window's size plus 2 pixels (corners 8 x 8), then
    // the painter over the client rectangle.
    void Draw(QPainter* p);

    static void SetPainter(Painter painter);
    static const Painter& CurrentPainter();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_message;
};

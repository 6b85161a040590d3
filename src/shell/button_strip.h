// CPE_ToolPane: an owner-drawn strip of image-and-label buttons in a row or a column; a button
// pressed and released over itself sends WM_COMMAND with its command id to the strip's target.
// CPE_ToolPaneBtn is one of its buttons.
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QPainter;

namespace qx::platform {
class MessageTarget;
}

class CPE_ToolPaneBtn {
public:
    virtual ~CPE_ToolPaneBtn() = default;
    // Paints the button into its rectangle; `hot` fills a hot button.
    virtual void Draw(
        QPainter& painter, const QFont& font, const QColor& buttonColour, const QColor& hotColour);

    QImage m_hotImage;  // while hovered or pressed; the normal image when null
    QImage m_disabledImage;
    QImage m_image;
    int m_commandId = 0;
    QString m_label;
    int m_state = 0;  // 0 normal, 1 hot
    QRect m_rect;
    QByteArray m_name;
    int m_underline = 0;
    int m_separator = 0;
    QColor m_textColour = Qt::black;
};

class CPE_ToolPane : public QWidget {
public:
    static constexpr int kTrackingLeave = 8;

    explicit CPE_ToolPane(QWidget* parent = nullptr);
    ~CPE_ToolPane() override;

    // Makes the strip's font; `target` receives the buttons' commands.
    BOOL Create(
        QWidget* parent, const QRect& rect, qx::platform::MessageTarget* target, BOOL vertical = 0);
    // Appends a button with the strip's text colour and lays the strip out; the new index.
    int AddButton(const QImage& hot, const QImage& disabled, const QImage& normal, int commandId,
        const QByteArray& name, const QString& label, int underline, int separator);
    void RemoveAllButtons();
    virtual void RecalcLayout();

    int CountButtons() const { return static_cast<int>(m_buttons.size()); }
    CPE_ToolPaneBtn* Button(int index) const;
    CPE_ToolPaneBtn* PressedButton() const { return m_pressed; }
    // The button whose rectangle holds the point, or null.
    CPE_ToolPaneBtn* ButtonAt(const QPoint& pt) const;
    int Flags() const { return m_flags; }
    const QFont& Font() const { return m_font; }

    void SetTarget(qx::platform::MessageTarget* target) { m_target = target; }
    void SetVertical(BOOL vertical) { m_vertical = vertical; }
    void SetButtonSize(int width, int height)
    {
        m_buttonWidth = width;
        m_buttonHeight = height;
    }
    void SetSpacing(int spacing) { m_spacing = spacing; }
    void SetFontMetrics(int height, int weight)
    {
        m_fontHeight = height;
        m_fontWeight = weight;
        makeFont();
    }
    void SetColours(
        const QColor& background, const QColor& text, const QColor& button, const QColor& hot)
    {
        m_background = background;
        m_textColour = text;
        m_buttonColour = button;
        m_hotColour = hot;
    }
    int ButtonWidth() const { return m_buttonWidth; }
    int ButtonHeight() const { return m_buttonHeight; }
    int Spacing() const { return m_spacing; }
    int FontHeight() const { return m_fontHeight; }
    int FontWeight() const { return m_fontWeight; }
    QColor Background() const { return m_background; }
    QColor TextColour() const { return m_textColour; }
    QColor ButtonColour() const { return m_buttonColour; }
    QColor HotColour() const { return m_hotColour; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void makeFont();
    void setHot(CPE_ToolPaneBtn* button);

    int m_flags = 0;
    std::vector<std::unique_ptr<CPE_ToolPaneBtn>> m_buttons;
    QFont m_font;
    qx::platform::MessageTarget* m_target = nullptr;
    CPE_ToolPaneBtn* m_pressed = nullptr;
    BOOL m_vertical = 0;
    int m_fontHeight = 18;
    int m_fontWeight = 500;
    int m_buttonWidth = 116;
    int m_buttonHeight = 60;
    int m_spacing = 2;
    QColor m_background = QColor(250, 250, 250);
    QColor m_textColour = Qt::black;
    QColor m_buttonColour = QColor(250, 250, 250);
    QColor m_hotColour = QColor(250, 220, 190);
};

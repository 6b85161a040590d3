// CPDE_MarkupAnnotComboBox: the border-style list of the comment appearance page. Every item shows
// a picture instead of text: index 0 a solid line, 1 to 6 the dash presets, 7 and 8 cloudy borders
// of small and large bumps; the page maps the chosen index to the style.
#pragma once

#include <QComboBox>

class QPainter;

class CPDE_MarkupAnnotComboBox : public QComboBox {
public:
    static constexpr int kItemHeight = 20;

    explicit CPDE_MarkupAnnotComboBox(QWidget* parent = nullptr);

    // List items are as wide as the control and 20 pixels high; the edit field (-1) keeps the
    // style's height.
    QSize MeasureItem(int index, const QSize& styleSize) const;
    // Draws item `index` into `rect`: the background (highlight when selected, white or
    // (240, 240, 240) by the enabled state), then its picture.
    void DrawItem(QPainter* painter, const QRect& rect, int index, bool selected) const;
    // No touch gestures.
    int GetGestureStatus() const { return 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

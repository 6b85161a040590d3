// Small owner-drawn controls of the settings dialogs: the colour button, the combo box with
// headings and separators, the slider that shows its parent through its background, and the
// tooltip that also serves child widgets getting no mouse events themselves.
#pragma once

#include "host/host_types.h"

#include <QComboBox>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QSlider>
#include <QString>

#include <cstdint>

class QEvent;
class QMouseEvent;

// Colours between modules: red in the low byte, then green, then blue.
using COLORREF = std::uint32_t;

class CPDE_ColorButton : public QPushButton {
    Q_OBJECT
public:
    // State bits.
    static constexpr std::uint32_t kHover = 1;
    static constexpr std::uint32_t kActive = 2;  // focused, pressed or default
    static constexpr std::uint32_t kFocus = 4;
    static constexpr std::uint32_t kTracking = 8;

    explicit CPDE_ColorButton(QWidget* parent = nullptr);

    void SetColor(COLORREF color);
    COLORREF GetColor() const { return m_color; }
    std::uint32_t GetState() const { return m_state; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The hover or focus frame on the swatch rectangle.
    void DrawHotFrame(QPainter& painter, const QRect& rect);

    COLORREF m_color = 0;
    std::uint32_t m_state = 0;
};

class CPDE_ComboBox : public QComboBox {
    Q_OBJECT
public:
    // Item data of headings (with text) and separators (without).
    static constexpr qintptr kHeadingData = -1;

    explicit CPDE_ComboBox(QWidget* parent = nullptr);

    // Adds a normal item; its index.
    int AddItem(const QString& text);
    // -1 marks a heading or separator.
    void SetItemData(int index, qintptr data);
    qintptr GetItemData(int index) const;
    bool IsHeading(int index) const;
    int GetLastValidSelection() const { return m_lastValid; }
    void SetAllowHeadingSelection(BOOL allow);
    void showPopup() override;

signals:
    // The user chose a normal item (headings and separators are never reported).
    void SelChange(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The user moved the selection to `index`: a normal item is taken, a heading or separator
    // puts the last valid item back.
    void OnUserSelect(int index);
    void UpdateItemFlags(int index);

    int m_lastValid = -1;
    BOOL m_allowHeadings = 0;
    // The selection when the list opened: the list reports it again when it closes on a click
    // that chose nothing (a heading, a separator).
    int m_popupIndex = -1;
};

class CPDE_SliderCtrl : public QSlider {
    Q_OBJECT
public:
    explicit CPDE_SliderCtrl(QWidget* parent = nullptr);
    explicit CPDE_SliderCtrl(Qt::Orientation orientation, QWidget* parent = nullptr);
};

class CPDE_ToolTipCtrl : public QObject {
    Q_OBJECT
public:
    explicit CPDE_ToolTipCtrl(QObject* owner = nullptr);
    ~CPDE_ToolTipCtrl() override;

    // Remembers the parent whose children get tips and starts watching it.
    BOOL Create(QWidget* parent, std::uint32_t style = 0);
    bool IsCreated() const { return !m_parent.isNull(); }
    // The tip of `window`; adding a window again replaces its tool. An empty rectangle stands
    // for the whole window.
    BOOL AddTool(QWidget* window, const QString& text, const QRect& rect = {}, unsigned toolId = 0);
    void DelTool(QWidget* window);
    // A mouse move on the parent goes to the first listed window under the point (the event's
    // position, given in `point`, is converted to that window); the tip then follows it. The
    // window the event went to, or null when the tooltip is not created.
    QWidget* RelayEvent(QWidget* receiver, QMouseEvent* event, QPoint* point = nullptr);

    int GetToolCount() const { return static_cast<int>(m_tools.size()); }
    QString GetToolText(QWidget* window) const;
    // The first listed window whose rectangle in the parent holds `point` (parent coordinates).
    QWidget* ToolAt(const QPoint& point) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tool {
        QPointer<QWidget> window;
        QString text;
        QRect rect;
        unsigned id = 0;
    };
    const Tool* FindTool(const QWidget* window) const;
    // Shows the tip of `tool` at the global point.
    void ShowTip(const Tool& tool, const QPoint& globalPos);

    QPointer<QWidget> m_parent;
    QList<Tool> m_tools;
    QPointer<QWidget> m_shownFor;
};

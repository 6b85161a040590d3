// CPE_ReadModeBtn: the small image button that sends the read-mode command (3235) to its
// notification window. It sends the command on every release, also one outside the button, and
// changes its image and tool tip when read mode is entered or left.
#pragma once

#include "host/host_types.h"

#include <QAbstractButton>
#include <QImage>

namespace qx::platform {
class MessageTarget;
}

namespace qx::ui {
inline constexpr int kReadModeCommand = 3235;
inline constexpr int kReadModeImage = 447;
inline constexpr int kReadModeExitImage = 440;
inline constexpr int kReadModeTip = 5479;
inline constexpr int kReadModeExitTip = 4062;
}  // namespace qx::ui

class CPE_ReadModeBtn : public QAbstractButton {
public:
    explicit CPE_ReadModeBtn(QWidget* parent = nullptr);

    // The button as a child of `parent` with the control id, sized to the first image plus 4
    // pixels each way; both image ids are kept. `reserved` is not used.
    BOOL Create(QWidget* parent, int commandId, int reserved, int imageId, int secondImageId);
    // Shows the PNG image of the id; -1 keeps the image.
    void ChangeImage(int imageId);
    // Where WM_COMMAND goes; without one, the parent when it is a message window.
    void SetNotifyTarget(qx::platform::MessageTarget* target) { m_target = target; }
    // Read mode entered or left: the image and tool tip of the mode.
    void ShowReadMode(bool on);

    int CommandId() const { return m_commandId; }
    int ImageId() const { return m_imageId; }
    int SecondImageId() const { return m_secondImageId; }
    const QImage& Image() const { return m_image; }
    bool IsPushed() const { return m_pushed; }
    // The kit's respond-on-press option: the command goes out on the press.
    void SetRespondOnPress(bool on) { m_respondOnPress = on; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void sendCommand();

    int m_commandId = 0;
    int m_imageId = -1;
    int m_secondImageId = -1;
    int m_shownImageId = -1;
    QImage m_image;
    bool m_pushed = false;
    bool m_highlighted = false;
    bool m_respondOnPress = false;
    qx::platform::MessageTarget* m_target = nullptr;
};

// The About box and the small controls it is made of: an owner-drawn button base that keeps its
// own hover, focus and pressed state, a text link on that base and a frame showing one image of
// the program's image store.
#pragma once

#include "editing/dialog_base.h"
#include "host/shell_routines.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

// Hit-test answers of the About box's own frame.
enum AboutHitTest : int {
    kHtNowhere = 0,
    kHtCaption = 2,
    kHtLeft = 10,
    kHtRight = 11,
    kHtTop = 12,
    kHtTopLeft = 13,
    kHtTopRight = 14,
    kHtBottom = 15,
    kHtBottomLeft = 16,
    kHtBottomRight = 17,
};

namespace qx::shell {

// The maker's web address and copyright line of this build.
inline constexpr const char* kMakerWebAddress = "https://www.quorixsoft.com";
inline constexpr const char* kCopyrightLine = "Copyright (C) 2026 QuorixSoft. All rights reserved.";

// A rectangle in the dialog units of an Arial 9 dialog, in pixels.
QRect DialogUnitsToPixels(const QRect& dialogUnits);

// "%d.%d.%d" of the version after `label`; under language id 1 the version comes first.
QString AboutVersionText(
    const QString& label, const qx::host::FileVersion& version, int languageId);

// The zone of `point` (window coordinates) in a window of `size`: a 3 by 3 table whose top row
// spans captionHeight + 2 pixels and whose side columns and bottom row span `frame` pixels.
int AboutHitTestZone(const QSize& size, const QPoint& point, int captionHeight, int frame);

}  // namespace qx::shell

class CPDE_BaseBtn : public QPushButton {
    Q_OBJECT
public:
    enum State : unsigned {
        kHover = 0x1,
        kFocus = 0x2,
        kPressed = 0x4,
        kTracking = 0x8,
        kToggled = 0x10,
    };

    explicit CPDE_BaseBtn(QWidget* parent = nullptr);

    unsigned GetState() const { return m_state; }

protected:
    // The painting operations; exactly one runs per paint.
    virtual void DrawNormal(QPainter& painter, const QRect& rect);
    virtual void DrawHover(QPainter& painter, const QRect& rect);
    virtual void DrawPressed(QPainter& painter, const QRect& rect);
    virtual void DrawDisabled(QPainter& painter, const QRect& rect);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void setBit(unsigned bit, bool on);

    unsigned m_state = 0;
};

class CPDE_LinkBtnEx : public CPDE_BaseBtn {
    Q_OBJECT
public:
    explicit CPDE_LinkBtnEx(QWidget* parent = nullptr);

    void SetFace(const QString& face, int pointSizeTenths, int weight);
    void SetColors(QColor background, QColor text);
    // Stores the text; with `fit` the button keeps its bottom-left corner and takes the text's
    // width + 2 by its height + 2. The rectangle in parent coordinates goes to `out`.
    void SetLinkText(const QString& text, bool fit, QRect* out);
    const QString& GetLinkText() const { return m_linkText; }
    // Made from the face, size and weight on first use.
    const QFont& GetFont();

protected:
    void DrawNormal(QPainter& painter, const QRect& rect) override;
    void DrawHover(QPainter& painter, const QRect& rect) override;
    void DrawPressed(QPainter& painter, const QRect& rect) override;
    void DrawDisabled(QPainter& painter, const QRect& rect) override;

private:
    void drawText(QPainter& painter, const QRect& rect, bool underline);

    QString m_face = QStringLiteral("Arial");
    int m_pointSize = 90;
    int m_weight = 400;
    QColor m_background = Qt::white;
    QColor m_textColor = Qt::black;
    QString m_linkText;
    std::unique_ptr<QFont> m_font;
};

class CPDE_ImageFrame : public QWidget {
    Q_OBJECT
public:
    explicit CPDE_ImageFrame(QWidget* parent = nullptr);

    void SetImage(IPDE_App* app, int imageId);
    void SetBackground(QColor color);
    bool HasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IPDE_App* m_app = nullptr;
    int m_imageId = 0;
    QImage m_image;
    QColor m_background = Qt::white;
};

class CAboutDlg : public CPDE_Dialog {
    Q_OBJECT
public:
    explicit CAboutDlg(IPDE_App* app, QWidget* parent = nullptr);
    ~CAboutDlg() override;

    BOOL OnInitDialog() override;
    // Command 2882: the maker's address in the browser.
    void OnLink();

    // The frame's zone of a point in window coordinates.
    int HitTest(const QPoint& point) const;
    QRect CloseButtonRect() const;

    CPDE_LinkBtnEx* LinkButton() const { return m_link; }
    CPDE_ImageFrame* ImageFrame() const { return m_image; }
    QLabel* VersionLabel() const { return m_version; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* addText(int id, const char* text, QRect dialogUnits, Qt::Alignment align,
        const QFont& font, QColor color);

    CPDE_LinkBtnEx* m_link;
    CPDE_ImageFrame* m_image;
    QLabel* m_version = nullptr;
    QFont m_font23;
    QFont m_font11;
    QFont m_font9;
    bool m_closePressed = false;
};

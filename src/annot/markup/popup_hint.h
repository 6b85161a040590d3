// CPopup_Hint: the hover hint of a comment: a small tool-tip window with the author and the text,
// shown near the pointer.
#pragma once

#include <QPoint>
#include <QString>

#include <memory>

class IPDE_App;
class QLabel;
class QWidget;

class CPopup_Hint {
public:
    CPopup_Hint(IPDE_App* app, QWidget* window);
    ~CPopup_Hint();

    void SetAuthor(const QString& author);
    void SetText(const QString& text);
    // `point` in the window's client coordinates.
    void SetPosition(const QPoint& point);
    void SetRightToLeft(bool rtl);
    void Show(bool show);

    QString GetAuthor() const { return m_author; }
    QString GetText() const { return m_text; }
    QPoint GetPosition() const { return m_position; }
    bool IsRightToLeft() const { return m_rtl; }
    bool IsVisible() const { return m_visible; }

private:
    void relayout();

    IPDE_App* m_app;
    QWidget* m_window;
    std::unique_ptr<QLabel> m_label;
    QString m_author;
    QString m_text;
    QPoint m_position;
    bool m_rtl = false;
    bool m_visible = false;
};

// Hides the hint and deletes it; null is ignored.
void DestroyPopupHint(CPopup_Hint* hint);

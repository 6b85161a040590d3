// CPE_PageNumView: the badge in the page window's top right corner with the current page number
// large and the page count small on a grey plate.
#pragma once

#include <QFont>
#include <QWidget>

class CPE_PageWindow;

class CPE_PageNumView : public QWidget {
public:
    static constexpr int kId = 133456;

    explicit CPE_PageNumView(CPE_PageWindow* owner);
    // Created as a hidden child of its owner.
    void Create();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}

private:
    CPE_PageWindow* m_owner;
    QFont m_large;
    QFont m_small;
};

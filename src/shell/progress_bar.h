// A progress bar painted with a colour gradient and, when asked, the percentage.
#pragma once

#include <QColor>
#include <QFont>
#include <QProgressBar>

#include <functional>
#include <memory>

namespace qx::shell {

// The gradient and text colours of the current skin.
struct ProgressColors {
    QColor start;
    QColor end;
    QColor text;
};
// The skin's colours, taken by every new bar. The visual manager installs its own; until then
// they follow the application palette.
using ProgressColorSource = std::function<ProgressColors()>;
ProgressColorSource setProgressColorSource(ProgressColorSource source);
ProgressColors currentProgressColors();

}  // namespace qx::shell

class CFXGradientProgressCtrl : public QProgressBar {
    Q_OBJECT

public:
    explicit CFXGradientProgressCtrl(QWidget* parent = nullptr);
    ~CFXGradientProgressCtrl() override;

    void SetShowPercent(bool show);
    bool showPercent() const { return m_bShowPercent; }
    void SetStartColor(const QColor& c)
    {
        m_clrStart = c;
        update();
    }
    void SetEndColor(const QColor& c)
    {
        m_clrEnd = c;
        update();
    }
    void SetTextColor(const QColor& c)
    {
        m_clrText = c;
        update();
    }
    QColor startColor() const { return m_clrStart; }
    QColor endColor() const { return m_clrEnd; }
    QColor textColor() const { return m_clrText; }

    // Whether the position lies inside the range (otherwise the bar is blank).
    bool positionInRange() const;
    // The filled width for a client width; 0 outside the range.
    int filledWidth(int clientWidth) const;
    // "25%": the share of the range that the position has reached, truncated.
    QString percentText() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    double fraction() const;
    const QFont& textFont();

    QColor m_clrStart;
    QColor m_clrEnd;
    QColor m_clrText;
    bool m_bShowPercent = false;
    std::unique_ptr<QFont> m_font;  // made on first use
};

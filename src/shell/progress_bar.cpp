#include "shell/progress_bar.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

namespace qx::shell {

namespace {

ProgressColorSource& colorSource()
{
    static ProgressColorSource source;
    return source;
}

}  // namespace

ProgressColorSource setProgressColorSource(ProgressColorSource source)
{
    ProgressColorSource previous = std::move(colorSource());
    colorSource() = std::move(source);
    return previous;
}

ProgressColors currentProgressColors()
{
    if (colorSource())
        return colorSource()();
    const QPalette pal = QApplication::palette();
    const QColor highlight = pal.color(QPalette::Highlight);
    return {highlight.lighter(160), highlight, pal.color(QPalette::WindowText)};
}

}  // namespace qx::shell

CFXGradientProgressCtrl::CFXGradientProgressCtrl(QWidget* parent)
    : QProgressBar(parent)
{
    const qx::shell::ProgressColors colors = qx::shell::currentProgressColors();
    m_clrStart = colors.start;
    m_clrEnd = colors.end;
    m_clrText = colors.text;
    // Every pixel is painted here; no background erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setTextVisible(false);
}

CFXGradientProgressCtrl::~CFXGradientProgressCtrl() = default;

void CFXGradientProgressCtrl::SetShowPercent(bool show)
{
    m_bShowPercent = show;
    update();
}

bool CFXGradientProgressCtrl::positionInRange() const
{
    return value() >= minimum() && value() <= maximum();
}

double CFXGradientProgressCtrl::fraction() const
{
    // Measured from the lower bound; an empty range has nothing to show.
    const double span = static_cast<double>(maximum()) - minimum();
    if (span <= 0)
        return 0.0;
    return (static_cast<double>(value()) - minimum()) / span;
}

int CFXGradientProgressCtrl::filledWidth(int clientWidth) const
{
    if (!positionInRange())
        return 0;
    return static_cast<int>(clientWidth * fraction());
}

QString CFXGradientProgressCtrl::percentText() const
{
    return QStringLiteral("%1%").arg(static_cast<int>(fraction() * 100.0));
}

const QFont& CFXGradientProgressCtrl::textFont()
{
    if (!m_font) {
        m_font = std::make_unique<QFont>(QStringLiteral("Arial"));
        m_font->setStyleHint(QFont::SansSerif);  // Swiss family
        m_font->setPixelSize(14);
        m_font->setWeight(QFont::Normal);
    }
    return *m_font;
}

void CFXGradientProgressCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect client = rect();
    if (!positionInRange()) {
        p.fillRect(client, palette().color(QPalette::Button));
        return;
    }
    p.fillRect(client, Qt::white);
    const int filled = filledWidth(client.width());
    if (filled > 0) {
        const QRect bar(client.left(), client.top(), filled, client.height());
        QLinearGradient gradient(bar.left(), 0, bar.right() + 1, 0);
        gradient.setColorAt(0.0, m_clrStart);
        gradient.setColorAt(1.0, m_clrEnd);
        p.fillRect(bar, gradient);
    }
    if (m_bShowPercent) {
        p.setFont(textFont());
        p.setPen(m_clrText);
        p.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, percentText());
    }
}

/*
 * Merges the author and the text into one plain-text tool-tip label and places it at a point of
 * the window. The author, text and position setters store their value and lay the label out again
 * at once, while visibility is switched separately, so a hint can be filled before it is shown.
 */
#include "annot/markup/popup_hint.h"

#include <QLabel>
#include <QWidget>

CPopup_Hint::CPopup_Hint(IPDE_App* app, QWidget* window)
    : m_app(app)
    , m_window(window)
{
    m_label = std::make_unique<QLabel>(window, Qt::ToolTip);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setMargin(4);
}

CPopup_Hint::~CPopup_Hint() = default;

void CPopup_Hint::SetAuthor(const QString& author)
{
    m_author = author;
    relayout();
}

void CPopup_Hint::SetText(const QString& text)
{
    m_text = text;
    relayout();
}

void CPopup_Hint::SetPosition(const QPoint& point)
{
    m_position = point;
    relayout();
}

void CPopup_Hint::SetRightToLeft(bool rtl)
{
    m_rtl = rtl;
    m_label->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    m_label->setAlignment(rtl ? Qt::AlignRight : Qt::AlignLeft);
}

void CPopup_Hint::Show(bool show)
{
    m_visible = show;
    m_label->setVisible(show);
}

void CPopup_Hint::relayout()
{
    QString shown = m_author;
    // The line break separates two non-empty parts; a lone part gets none.
    if (!m_author.isEmpty() && !m_text.isEmpty())
        shown += QLatin1Char('\n');
    shown += m_text;
    m_label->setText(shown);
    m_label->adjustSize();
    // Without a window the stored point is taken as a screen position.
    m_label->move(m_window ? m_window->mapToGlobal(m_position) : m_position);
}

void DestroyPopupHint(CPopup_Hint* hint)
{
    if (!hint)
        return;
    hint->Show(false);
    delete hint;
}

/*
 * Finds web and mail addresses in the text of a page and reports their URLs and rectangles.
 * ExtractLinks has to run first, as it fills the list that GetURL and GetRects index. The patterns
 * work on code units of the joined text, while links are stored as character ranges of the page.
 */
#include "viewer/text_link.h"

#include <QRegularExpression>

IPDF_TextLink* CreateTextLink(IReader_TextPage* page)
{
    return new CPDE_TextLinkImpl(page);
}

int CPDE_TextLinkImpl::ExtractLinks()
{
    if (!m_page)
        return 0;
    m_links.clear();
    m_extracted = true;
    // The page text with, per code unit, the character it belongs to.
    QString text;
    std::vector<int> owner;
    const int count = m_page->CountChars();
    for (int i = 0; i < count; ++i) {
        text += m_page->GetText(i, 1);
        // Gives `i` only to the units just added: a character whose text is "ffi" takes three
        // entries, one with empty text takes none.
        owner.resize(std::size_t(text.size()), i);
    }
    static const QRegularExpression web(QStringLiteral(R"((?:https?://|www\.)[^\s<>"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression mail(
        QStringLiteral(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+)"));
    std::vector<bool> taken(std::size_t(text.size()), false);
    auto add = [&](const QRegularExpression& re, bool isMail) {
        for (auto it = re.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            qsizetype start = m.capturedStart();
            QString s = m.captured();
            while (!s.isEmpty() && QStringLiteral(".,;:!?)]}'").contains(s.back()))
                s.chop(1);
            if (s.isEmpty() || taken[std::size_t(start)])
                continue;
            if (!isMail && s.compare(QLatin1String("www."), Qt::CaseInsensitive) == 0)
                continue;
            for (qsizetype k = start; k < start + s.size(); ++k)
                taken[std::size_t(k)] = true;
            Link link;
            link.first = owner[std::size_t(start)];
            // Nine single-unit characters from character 10 on end at 18, which gives 18 - 10 + 1
            // = 9.
            link.count = owner[std::size_t(start + s.size() - 1)] - link.first + 1;
            if (isMail)
                link.url = QStringLiteral("mailto:") + s;
            else if (s.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
                link.url = QStringLiteral("http://") + s;
            else
                link.url = s;
            m_links.push_back(link);
        }
    };
    add(web, false);
    add(mail, true);
    // Merges web and mail links into text order, which the index then follows.
    std::sort(m_links.begin(), m_links.end(),
        [](const Link& a, const Link& b) { return a.first < b.first; });
    return 1;
}

QString CPDE_TextLinkImpl::GetURL(int index)
{
    if (index < 0 || index >= int(m_links.size()))
        return {};
    return m_links[std::size_t(index)].url;
}

void CPDE_TextLinkImpl::GetRects(int index, CFX_RectArray& rects)
{
    // Cleared before the checks, so a bad index leaves no old rectangles.
    rects.clear();
    if (index < 0 || index >= int(m_links.size()) || !m_page)
        return;
    m_page->GetCharRects(
        m_links[std::size_t(index)].first, m_links[std::size_t(index)].count, rects);
}

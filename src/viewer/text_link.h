// Web and e-mail addresses found in the text of a page.
#pragma once

#include <QString>

#include <vector>

#include "viewer/text_page.h"

class IPDF_TextLink {
public:
    virtual ~IPDF_TextLink() = default;
    // 0 without a text page; the addresses are then not counted (CountLinks stays -1).
    virtual int ExtractLinks() = 0;
    virtual int CountLinks() = 0;
    virtual QString GetURL(int index) = 0;
    virtual void GetRects(int index, CFX_RectArray& rects) = 0;
};

// Finds "http://", "https://" and "www." addresses (a "www." address gets "http://") and
// mail addresses (as "mailto:" addresses); trailing punctuation is not part of an address.
class CPDE_TextLinkImpl : public IPDF_TextLink {
public:
    explicit CPDE_TextLinkImpl(IReader_TextPage* page)
        : m_page(page)
    {}
    int ExtractLinks() override;
    int CountLinks() override { return m_extracted ? int(m_links.size()) : -1; }
    QString GetURL(int index) override;
    void GetRects(int index, CFX_RectArray& rects) override;

private:
    struct Link {
        QString url;
        int first = 0;
        int count = 0;
    };
    IReader_TextPage* m_page;
    bool m_extracted = false;
    std::vector<Link> m_links;
};

IPDF_TextLink* CreateTextLink(IReader_TextPage* page);

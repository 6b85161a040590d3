// Page labels, outlines (bookmarks) and named destinations.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "pdfcore/document.h"
#include "pdfcore/object.h"

namespace qx::pdfcore {

enum class PageLabelStyle { None, Decimal, UpperRoman, LowerRoman, UpperLetters, LowerLetters };

struct PageLabelRange {
    int firstPage = 0;  // page index where the range starts
    PageLabelStyle style = PageLabelStyle::Decimal;
    QString prefix;
    int start = 1;  // number of the first page of the range
    friend bool operator==(const PageLabelRange&, const PageLabelRange&) = default;
};

// Ranges in page order; empty when the document has no page labels.
std::vector<PageLabelRange> pageLabelRanges(const Document& document);
// Replaces the page labels; an empty list removes them.
void setPageLabelRanges(const Document& document, const std::vector<PageLabelRange>& ranges);
// The label of a page; "1", "2", ... when the document has no labels.
QString pageLabel(const Document& document, int index);
// The first page whose label is `label` (as written, else ignoring case); -1 when no page has
// it or the document has no labels.
int pageOfLabel(const Document& document, const QString& label);
QString formatPageLabel(PageLabelStyle style, const QString& prefix, int number);
// The label of each of `pageCount` pages by the ranges, as one range a page (firstPage: the
// page, start: its number). A page before the first range has no style and no prefix: an empty
// label, as pages of a document without labels have among labelled ones.
std::vector<PageLabelRange> labelsOfPages(const std::vector<PageLabelRange>& ranges, int pageCount);
// The label of one page, as labelsOfPages gives it.
PageLabelRange labelOfPage(const std::vector<PageLabelRange>& ranges, int index);
// The fewest ranges that give page i the label of labels[i] (their firstPage is not read).
std::vector<PageLabelRange> joinPageLabels(const std::vector<PageLabelRange>& labels);

// An explicit destination: a page and how to show it.
struct Destination {
    int pageIndex = -1;                         // -1 when the page is not in the document
    std::string kind = "XYZ";                   // XYZ, Fit, FitH, FitV, FitR, FitB, FitBH, FitBV
    std::vector<std::optional<double>> params;  // null entries stay nullopt
    bool isValid() const { return pageIndex >= 0; }
};

// A destination object (array, name or string, or a dictionary with /D) to a page; named
// destinations are looked up.
Destination resolveDestination(const Document& document, const Object& destination);
// The destination array for `dest` (the page must exist).
Object destinationObject(const Document& document, const Destination& dest);

// Looks destinations of one document up, its named destinations read once for all.
// Named destinations come from the document's map of them, read once per state of the document.
class DestinationLookup {
public:
    explicit DestinationLookup(Document document);
    // The explicit destination array that `destination` (an array, a name or string, or a
    // dictionary with /D) leads to; null when it leads to none.
    Object explicitArray(const Object& destination);

private:
    Document document_;
};

std::optional<Destination> namedDestination(const Document& document, const QByteArray& name);
// Every named destination (the /Dests dictionary and the /Names /Dests tree), sorted by name.
std::vector<std::pair<QByteArray, Destination>> namedDestinations(const Document& document);
// Adds or replaces a name in the /Names /Dests tree.
void setNamedDestination(const Document& document, const QByteArray& name, const Destination& dest);
void removeNamedDestination(const Document& document, const QByteArray& name);

struct OutlineItem {
    QString title;
    Destination destination;  // from /Dest or a GoTo action
    QString uri;              // from a URI action
    bool open = false;
    std::vector<OutlineItem> children;
};

// The outline tree; loops and overlong chains in damaged files are cut.
std::vector<OutlineItem> outlines(const Document& document);
// Replaces the outline tree; an empty list removes it.
void setOutlines(const Document& document, const std::vector<OutlineItem>& items);

}  // namespace qx::pdfcore

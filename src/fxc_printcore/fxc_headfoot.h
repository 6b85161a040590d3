// Headers and footers of a finished PDF: up to three texts at the top and three at the bottom of
// every page, their macros expanded, each a form XObject of the group "Headers/Footers" with its
// settings XML, painted by the page's content.
#pragma once

#include "fxc_printcore/fxc_page_format.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace qx::fxc {

class IFXC_CoreModule;

struct CPF_HeadFootSettings {
    QString fontName = QStringLiteral("Helvetica");
    int fontSize = 12;
    std::uint8_t bold = 0;
    std::uint8_t italic = 0;
    float top = 36;  // millimetres
    float left = 72;
    float bottom = 36;
    float right = 72;
    std::uint32_t color = 0;  // COLORREF
    std::int16_t shrink = 0;
    std::int16_t fixedPrint = 0;
    int end = -1;
    int start = -1;
    int even = 1;
    int odd = 1;
    int pageOffset = 0;
    int indexFormat = 1;
    std::int16_t dateFormat = 0;
    std::uint8_t dateFormat2 = 0;
    // Positions 1 to 6: header left, centre, right, footer left, centre, right.
    QString texts[6];
    // A switch read from the store: the low byte of AddHeadfoot (PDF/A-1b clears it).
    bool enabled = false;
    int units = 0;
};

// "<<page 1>>" as "page N", "<<mm/dd/yyyy>>" as the date, "<<CompanyName>>" as "QelPDF".
QString ExpandHeaderFooterMacros(const QString& text, int pageNumber,
    const QDate& today = QDateTime::currentDateTimeUtc().date());

// The settings of section HeadAndFoot of the core's document store; false (nothing read)
// without a core, a printer-information record or a store.
bool ReadHeadFootSettings(IFXC_CoreModule* core, CPF_HeadFootSettings& target);

class CPF_HeadFootStamper {
public:
    CPF_HeadFootStamper(const qx::pdfcore::Document& document, CPF_HeadFootSettings& settings,
        IFXC_CoreModule* core);
    ~CPF_HeadFootStamper();

    int RegisterOptionalContent();
    int CreateGraphicsState();
    // The form of an expanded text at a position (1 to 6) on a page rectangle [l b r t];
    // `formNumber` 0 when no form was made.
    void BuildForm(
        const QString& text, const qx::pdfcore::Rect& mediaBox, int position, int& formNumber);
    // Names the form and the graphics state in the page's resources and paints the form.
    void AttachToPage(int formNumber, int stateNumber, int pageIndex);
    QByteArray BuildSettingsXml();
    int CreateSettingsStream();
    int MembershipNumber() const { return m_membership; }
    // The x of each line laid out by the last BuildForm (tests and preview).
    const std::vector<float>& LastLineX() const { return m_lastX; }
    const std::vector<float>& LastLineY() const { return m_lastY; }

private:
    qx::pdfcore::Document m_document;
    CPF_HeadFootSettings& m_settings;
    IFXC_CoreModule* m_core;
    std::unique_ptr<CPF_StampFont> m_font;
    bool m_usesDefaultFont = false;
    int m_wrappedPage = -1;
    int m_membership = 0;
    int m_group = 0;
    std::vector<float> m_lastX;
    std::vector<float> m_lastY;
};

// Stamps the six texts of the settings on every page of the document. `fixedPageNumber` 0 uses
// each page's own number; another value expands every page's macros with that number.
void StampHeadersAndFooters(const qx::pdfcore::Document& document, CPF_HeadFootSettings& settings,
    IFXC_CoreModule* core = nullptr, int fixedPageNumber = 0);

}  // namespace qx::fxc

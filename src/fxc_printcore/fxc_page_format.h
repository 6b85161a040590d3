// Page elements of the printer's plug-ins: an element (a watermark) written as a form XObject on
// every selected page of a finished PDF, carrying its settings as an XML stream and belonging to
// an optional-content group that marks it as a page element; and the routines the header and
// footer stamping shares with it (the PDF date, fonts by face name, XML escaping).
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/font.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"
#include "pdfcore/page_objects.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace qx::fxc {

class IFXC_CoreModule;

// 0 = left or bottom, 1 = centre, 2 = right or top; any other value skips the alignment.
struct CPF_Alignment {
    int unit = 1;
    float horizValue = 0;
    float vertValue = 0;
    int horizAlign = 1;
    int vertAlign = 1;
};

// Both bounds negative: every page, filtered by even and odd (counting from 1).
struct CPF_PageRange {
    int end = -1;
    int start = -1;
    int even = -1;
    int odd = -1;
    bool Selects(int pageIndex) const;
};

struct CPF_WatermarkSettings {
    float scale = -0.5f;
    float rotation = 0;
    float opacity = 1.0f;
    int onTop = 1;
    std::uint32_t color = 0;  // COLORREF: red in the lowest byte
    QByteArray reserved1;     // not empty: the image branch
    QByteArray reserved2;
    int onScreen = 1;
    int onPrint = 1;
    int fixedPrint = 1;
    QByteArray fontName = QByteArray("\xCB\xCE\xCC\xE5");  // system code page (UTF-8 here)
    QByteArray fontType;
    float fontSize = 12.0f;
    int bold = 0;
    int italic = 0;
    CPF_Alignment alignment;
    CPF_PageRange pageRange;
    QString imagePath;
    QByteArray text;  // system code page; lines separated by CR LF
    float width = 0;
    float height = 0;
    float x = 0;  // to the right
    float y = 0;  // upwards
};

// A font of a document made from an installed face, with the program it was made from.
struct CPF_StampFont {
    std::shared_ptr<qx::pdfcore::EditFont> edit;
    std::shared_ptr<qx::pdfcore::PdfFont> pdf;
    bool composite = false;
    // The character codes of the text in the font's encoding (characters it lacks left out).
    QByteArray Codes(const QString& text) const;
    // Thousandths of the text size.
    int Width(const QByteArray& codes) const;
};

// "D:YYYYMMDDHHmmSS+HH'mm'" of the local time ('Z' for a zero offset), or
// "D:YYYYMMDDHHmmSSZ" of UT without the offset.
QByteArray FormatPdfDate(bool withOffset = true);
// A font of the document for the face (the installed face fontconfig matches for the name),
// able to encode `sample` (a Latin text gets a simple WinAnsi font, any other a CID font);
// null when none can be made.
std::unique_ptr<CPF_StampFont> CreateFontForFace(
    const qx::pdfcore::Document& document, const QString& face, const QString& sample);
// The same for the user's sans-serif face that covers every character of `sample`.
std::unique_ptr<CPF_StampFont> CreateDefaultGuiFont(
    const qx::pdfcore::Document& document, const QString& sample);
// Whether the font the face name resolves to has a glyph for the UTF-16 code unit (true for
// the control characters, which are never drawn).
bool FaceCoversCharacter(const QString& face, char16_t c);
// The text as XML content in UTF-8: the five predefined entities, U+0000 to U+001F as "&#xHH;",
// a blank as "&#x20;" when it is the first or the last character.
QByteArray EscapeXmlText(const QString& text);
// A text object of one line: codes of the font, fill colour RGB bytes, origin.
std::unique_ptr<qx::pdfcore::TextObject> MakeStampText(const CPF_StampFont& font,
    const std::string& resourceName, float size, const QByteArray& codes, std::uint32_t colorRef,
    qx::pdfcore::Point origin);
// The page's own Resources, made when the page has none (inherited ones are used as they are).
qx::pdfcore::Object EnsurePageResources(const qx::pdfcore::Document& document, int pageIndex);

class CPF_PageFormat {
public:
    CPF_PageFormat(const qx::pdfcore::Document& document, QByteArray groupName);
    virtual ~CPF_PageFormat();
    // 1 behind the page content, 2 in front of it.
    virtual int GetLayer() = 0;
    virtual CPF_PageRange GetPageRange() = 0;
    // Fills one page's form; 0 when the page gets no element.
    virtual int BuildElement(qx::pdfcore::FormObject& form, int pageIndex,
        qx::pdfcore::PageObjectList& page, const qx::pdfcore::Object& membership) = 0;

    // 1 when the document was processed; 0 when the group or the membership dictionary cannot
    // be made (no page is changed then).
    int ApplyToDocument();
    int RegisterOptionalContent();
    int CreateGroup(int layer);
    qx::pdfcore::Object CreateMembershipDictionary();
    int MembershipNumber() const { return m_membership; }

protected:
    qx::pdfcore::Document m_document;
    QByteArray m_groupName;
    qx::pdfcore::Object m_group;
    int m_reserved = -1;
    void* m_reservedPointer = nullptr;
    int m_membership = 0;
};

class CPF_Watermark : public CPF_PageFormat {
public:
    // `core` gives the face names of the XML (none: the Font part is empty).
    explicit CPF_Watermark(const qx::pdfcore::Document& document, IFXC_CoreModule* core = nullptr);
    ~CPF_Watermark() override;
    int GetLayer() override { return m_settings.onTop ? 2 : 1; }
    CPF_PageRange GetPageRange() override { return m_settings.pageRange; }
    int BuildElement(qx::pdfcore::FormObject& form, int pageIndex,
        qx::pdfcore::PageObjectList& page, const qx::pdfcore::Object& membership) override;

    CPF_WatermarkSettings& Settings() { return m_settings; }
    QByteArray BuildSettingsXml();
    int CreateSettingsStream();
    // The matrix that rotates `box` about itself and puts it into the page box's corner.
    qx::pdfcore::Matrix PlaceBox(const qx::pdfcore::Rect& box, const qx::pdfcore::Rect& page) const;

private:
    IFXC_CoreModule* m_core;
    CPF_WatermarkSettings m_settings;
    std::unique_ptr<CPF_StampFont> m_font;
    bool m_fontTried = false;
    qx::pdfcore::Object m_image;
    bool m_imageTried = false;
};

}  // namespace qx::fxc

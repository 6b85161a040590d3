// The picture of a visible signature: a tree of page-space windows (CSG_SignatureWnd with a name
// label, a text label and an image window) laid out from an appearance style, the signer's
// certificate and the reason and location, drawn on a render device or written into a form
// XObject (CSG_SignaturePreview). Coordinates are page units for a field, pixels for a dialog
// control.
#pragma once

#include "pdfcore/bitmap.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page_objects.h"
#include "security/signature/cert_store.h"
#include "security/signature/sig_style.h"
#include "widgets/image.h"
#include "widgets/label.h"
#include "widgets/wnd.h"

#include <QImage>
#include <QString>

#include <memory>

class CSG_Module;
class CPWL_FontMap;
class IPDE_PEDocument;
class IPDE_PageView;

// Creation flags of the appearance windows.
inline constexpr std::uint32_t kSigImageFlags = 0x84000000;
inline constexpr std::uint32_t kSigNameLabelFlags = 0x84800484;
inline constexpr std::uint32_t kSigTextLabelFlags = 0x84810485;
inline constexpr std::uint32_t kSigRootFlags = 0x24000000;

// The colour of the logo behind the appearance.
inline const CPWL_WidgetColor kSigLogoColor {COLORTYPE_RGB, 0.9f, 0.822f, 0.9f};

// What a preview needs of whoever shows it.
class ISG_PreviewOwner {
public:
    virtual PDE_HWND GetWindow() = 0;
    // The preview must be repainted (left, right, bottom, top).
    virtual void OnPreviewChanged(float left, float right, float bottom, float top) = 0;
    virtual ~ISG_PreviewOwner() = default;
};

// The owner of a field's preview drawn for a page view: its window (none without a page view).
class CSG_FlexiblePreviewOwner : public ISG_PreviewOwner {
public:
    explicit CSG_FlexiblePreviewOwner(IPDE_PageView* pageView)
        : m_pageView(pageView)
    {}
    PDE_HWND GetWindow() override;
    void OnPreviewChanged(float, float, float, float) override {}

private:
    IPDE_PageView* m_pageView;
};

class CSG_Label : public CPWL_Label {
public:
    ~CSG_Label() override = default;
    // Applies the alignment, line and size bits of the flags to the edit again.
    void ApplyFlags();
    // The label's text as text objects in its text colour, appended to the list.
    void WriteAppearance(qx::pdfcore::PageObjectList& objects);
};

class CSG_Image : public CPWL_Image {
public:
    ~CSG_Image() override;

    // Replaces the source (deleting the old one when it was owned) and remakes the display.
    void SetBitmap(const qx::pdfcore::Bitmap* bitmap, bool owned);
    const qx::pdfcore::Bitmap* GetBitmap() const { return m_source; }
    // 0..255; the display bitmap is the source with its alpha multiplied by the level.
    void SetOpacity(int level);
    int GetOpacity() const { return m_level; }
    const QImage& GetDisplayImage() const { return m_display; }
    // The client rectangle with flag 0x1; otherwise the image's aspect fitted 2 units inside the
    // client area, centred.
    PWL_FloatRect GetImageRect() const;
    // An image object of the source (an image XObject of the document) over the image rectangle,
    // its alpha the opacity level; nothing without a source.
    void WriteAppearance(qx::pdfcore::PageObjectList& objects, const qx::pdfcore::Document& doc);

    void GetScale(float& x, float& y) override;

protected:
    void GetThisAppearanceStream(QByteArray& buffer) override;
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;

private:
    void remakeDisplay();

    int m_level = 255;
    const qx::pdfcore::Bitmap* m_source = nullptr;
    bool m_owned = false;
    QImage m_display;
};

class CSG_SignatureWnd : public CPWL_Wnd {
public:
    void CreateRoot(const PWL_CREATEPARAM& cp) { Create(cp); }

    void SetTextDirection(int direction);
    int GetTextDirection() const { return m_textDirection; }
    void SetLabelsTextColor(int rgb);
    void SetIconType(int kind);
    int GetIconType() const { return m_iconType; }
    void SetShowLogo(bool show);
    bool IsShowLogo() const { return m_showLogo; }
    void SetNameText(const QString& text);
    void SetBodyText(const QString& text);
    void SetImage(const qx::pdfcore::Bitmap* bitmap, int level);

    CSG_Label* GetNameLabel() const { return m_nameLabel; }
    CSG_Label* GetTextLabel() const { return m_textLabel; }
    CSG_Image* GetImageWnd() const { return m_image; }

    // Appends the appearance to the target list as one form XObject of the document.
    void WriteAppearance(qx::pdfcore::PageObjectList& target, const qx::pdfcore::Document& doc,
        const PWL_Matrix& matrix);

    // The layout, for re-laying out after a change.
    void Relayout() { RePosChildWnd(); }

protected:
    void CreateChildWnd(const PWL_CREATEPARAM& cp) override;
    void RePosChildWnd() override;
    void GetThisAppearanceStream(QByteArray& buffer) override;
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;

private:
    CSG_Label* m_nameLabel = nullptr;
    CSG_Label* m_textLabel = nullptr;
    CSG_Image* m_image = nullptr;
    bool m_showLogo = true;
    int m_textDirection = kSigTextDirLeftToRight;
    int m_iconType = kSigIconTypeNone;
};

// The appearance settings of a preview.
struct CSG_SigAppearanceSettings {
    int nTextDirection = 0;
    int nIconType = 0;
    int bShowDN = 0;
    int bShowDate = 0;
    int bShowLabels = 0;
    int bShowLocation = 0;
    int bShowLogo = 0;
    int bShowName = 0;
    int bShowReason = 0;
    int nTextColor = 0;
    std::unique_ptr<QString> pReason;
    std::unique_ptr<QString> pLocation;
    const qx::pdfcore::Bitmap* pImage = nullptr;
    int nOpacityLevel = 255;
    IPWL_FontMap* pFontMap = nullptr;
    std::unique_ptr<CSG_SignatureWnd> pRoot;
    int nFontIndex = -1;
};

class CSG_SignaturePreview {
public:
    CSG_SignaturePreview(
        ISG_PreviewOwner* owner, bool ownsOwner, IPDE_PEDocument* document, CSG_Module* module);
    virtual ~CSG_SignaturePreview();
    CSG_SignaturePreview(const CSG_SignaturePreview&) = delete;
    CSG_SignaturePreview& operator=(const CSG_SignaturePreview&) = delete;

    // Builds the window tree over the rectangle; 0 when no font map could be had. The font is
    // Helvetica whatever is asked.
    int Create(const QString& fontName, const PWL_FloatRect& rect);
    int SetFontName(const QString& fontName);
    void SetCertificate(const CSG_Certificate* cert, bool redraw = true);
    // A bitmap replaces the image; null with a negative percent removes it; null with a percent
    // of 0 or more keeps it. The level is trunc(percent x 255 / 100).
    void SetImage(const qx::pdfcore::Bitmap* bitmap, int opacityPercent, bool redraw = true);
    void SetIconType(int kind, bool redraw = true);
    void SetReason(const QString* text, bool redraw = true);
    void SetLocation(const QString* text, bool redraw = true);
    void SetTextColor(int rgb, bool redraw = true);
    void SetTextDirection(int direction, bool redraw = true);
    void ShowName(bool show, bool redraw = true);
    void ShowDN(bool show, bool redraw = true);
    void ShowReason(bool show, bool redraw = true);
    void ShowLocation(bool show, bool redraw = true);
    void ShowDate(bool show, bool redraw = true);
    void ShowLabels(bool show, bool redraw = true);
    void ShowLogo(bool show, bool redraw = true);
    // The style's choices in the order the dialogs give them.
    void ApplyStyle(const tagSG_SIGSTYLE& style);

    void Draw(qx::platform::RenderDevice* device, const PWL_Matrix* matrix);
    // Appends the appearance to the objects of a form (the list of its content, its resources
    // the form's); needs the tree. 0 without one.
    int WriteAppearance(qx::pdfcore::PageObjectList& form, const PWL_Matrix& matrix);
    // The same on a form XObject's stream: its objects read, the appearance appended, the content
    // written back.
    int WriteAppearance(const qx::pdfcore::Object& form, const PWL_Matrix& matrix);
    // Sets the non-stroking colour of a default appearance string to the text colour.
    QByteArray ApplyTextColorToDA(const QByteArray& da) const;

    const CSG_SigAppearanceSettings& GetSettings() const { return m_settings; }
    CSG_SignatureWnd* GetRoot() const { return m_settings.pRoot.get(); }
    QString GetFontName() const { return m_fontName; }
    PWL_FloatRect GetRect() const { return m_rect; }
    qx::pdfcore::Document GetDocument() const;

private:
    void rebuildName();
    void rebuildText();
    void changed(bool redraw);
    QString text(int id) const;
    IPDE_App* app() const;

    CSG_SigAppearanceSettings m_settings;
    QString m_fontName = QStringLiteral("Helvetica");
    PWL_FloatRect m_rect;
    const CSG_Certificate* m_cert = nullptr;
    ISG_PreviewOwner* m_owner;
    bool m_ownsOwner;
    IPDE_PEDocument* m_document;
    CSG_Module* m_module;
    std::unique_ptr<qx::pdfcore::Document> m_privateDocument;
    // The font map of the private document, made here as the host makes its maps.
    CPWL_FontMap* m_privateFontMap = nullptr;
};

// The matrix that turns an appearance of the box for a widget rotated by `degrees`.
PWL_Matrix GetAppearanceRotationMatrix(int degrees, const PWL_FloatRect& box);

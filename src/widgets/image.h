// Page-space windows that show an image XObject: `CPWL_Image` draws the stream's form under its
// /Name inside the client rectangle; `CPWL_Icon` places and scales it by a push button's
// icon-fit (/IF) dictionary. Their product is content-stream text only.
#pragma once

#include "pdfcore/object.h"
#include "widgets/wnd.h"

#include <QByteArray>

class CPWL_Image : public CPWL_Wnd {
public:
    CPWL_Image() = default;
    ~CPWL_Image() override = default;

    QByteArray GetClassName() const override { return QByteArrayLiteral("CPWL_Image"); }

    virtual QByteArray GetImageAppStream();
    virtual void GetScale(float& x, float& y);
    virtual void GetImageOffset(float& x, float& y);
    virtual const qx::pdfcore::Object& GetImageStream() const { return m_stream; }

    void SetImageStream(const qx::pdfcore::Object& stream) { m_stream = stream; }
    // Width and height of the stream's /BBox; 0 and 0 without a stream.
    void GetImageSize(float& width, float& height) const;
    // The stream's /Matrix; the identity without one.
    PWL_Matrix GetImageMatrix() const;
    QByteArray GetImageResourceName() const;

private:
    qx::pdfcore::Object m_stream;
};

class CPWL_Icon : public CPWL_Image {
public:
    CPWL_Icon() = default;
    ~CPWL_Icon() override = default;

    QByteArray GetClassName() const override { return QByteArrayLiteral("CPWL_Icon"); }

    void GetScale(float& x, float& y) override;
    void GetImageOffset(float& x, float& y) override;
    // The icon-fit record: `hasRecord` false means no record at all; a record may hold a null
    // dictionary.
    virtual const qx::pdfcore::Object& GetIconFit() const { return m_fit; }

    void SetIconFit(const qx::pdfcore::Object& fit, bool hasRecord = true)
    {
        m_fit = fit;
        m_hasFit = hasRecord;
    }
    // The fractions of free space left of and below the icon (/A); 0 and 0 by default.
    void GetIconPosition(float& x, float& y) const;
    // /SW: 0 always, 1 when bigger, 2 when smaller, 3 never.
    int GetScaleMethod() const;
    bool IsProportionalScale() const;

private:
    qx::pdfcore::Object m_fit;
    bool m_hasFit = false;
};

// The driver tests' surroundings: the printer core's private data and settings folders, the
// driver attached to its settings core, and a device made from a device mode.
#pragma once

#include "../fxc_printcore/fxc_fixture.h"

#include "fxc_printcore/fxc_core_module.h"
#include "printer_drv/fxc_converter.h"
#include "printer_drv/fxc_pdevice.h"

#include <QDir>

namespace qx::fxc::test {

class DrvFixture : public FxcFixture {
protected:
    void SetUp() override
    {
        FxcFixture::SetUp();
        AttachDriver();
        ASSERT_NE(GetCoreModule(), nullptr);
        out = Folder() + QStringLiteral("/out");
        QDir().mkpath(out);
        ASSERT_TRUE(WriteUserMultiStringSetting(u"Folder", out.toStdU16String().c_str()));
    }
    void TearDown() override
    {
        for (ddi::DHPDEV device : devices) {
            DrvDisableSurface(device);
            DrvDisablePDEV(device);
        }
        DetachDriver();
        FxcFixture::TearDown();
    }
    // A device mode of paper width x length (tenths of a millimetre).
    static FXC_DEVMODE devMode(int width, int length, int quality = 300, bool landscape = false)
    {
        FXC_DEVMODE dm {};
        dm.pub.dmSize = 220;
        dm.pub.dmDriverExtra = 520;
        dm.pub.dmFields = qx::platform::DM_ORIENTATION | qx::platform::DM_PAPERLENGTH |
            qx::platform::DM_PAPERWIDTH | qx::platform::DM_PRINTQUALITY | DM_SCALE;
        dm.pub.dmOrientation = landscape ? 2 : 1;
        dm.pub.dmPaperWidth = std::int16_t(width);
        dm.pub.dmPaperLength = std::int16_t(length);
        dm.pub.dmPrintQuality = std::int16_t(quality);
        dm.pub.dmYResolution = std::int16_t(quality);
        dm.pub.dmScale = 100;
        return dm;
    }
    CFXC_PDevice* makeDevice(
        const FXC_DEVMODE& dm, ddi::GDIINFO* gdi = nullptr, ddi::DEVINFO* info = nullptr)
    {
        ddi::GDIINFO g {};
        ddi::DEVINFO d {};
        ddi::DHPDEV device = DrvEnablePDEV(&dm, u"quorixpdf:/", 0, nullptr, sizeof g,
            reinterpret_cast<ddi::ULONG*>(gdi ? gdi : &g), sizeof d, info ? info : &d, &devices,
            u"QuorixPDF_Printer", nullptr);
        if (device)
            devices.push_back(device);
        return static_cast<CFXC_PDevice*>(device);
    }
    // The device's surface, made.
    ddi::SURFOBJ* surfaceOf(CFXC_PDevice* device)
    {
        DrvCompletePDEV(device, &devices);
        return ddi::SurfaceObject(DrvEnableSurface(device));
    }
    QString out;
    std::vector<ddi::DHPDEV> devices;
};

}  // namespace qx::fxc::test

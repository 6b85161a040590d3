// The export commands in the running program: the "ConvertPDF" module found through the host,
// an image command on the open document writing its files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

extern "C" {
#include <png.h>
}

#include "export/export_images.h"
#include "export/export_module.h"
#include "host/app_impl.h"
#include "png_info.h"
#include "program_fixture.h"

namespace {

using qx::exporting::CExportImages;

TEST(ExportProgram, PngCommandWritesTheChosenPages)
{
    qx::test::ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(4));
    auto* module = dynamic_cast<CFXExport_Module*>(program.Host()->GetModuleByName("ConvertPDF"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetName(), QByteArray("ConvertPDF"));
    const QString chosen = program.Folder() + QStringLiteral("/out/report.png");
    QDir().mkpath(program.Folder() + QStringLiteral("/out"));
    int asked = 0;
    module->prepareExport = [&](CExportImages& engine) {
        engine.choose = [&](int, int pageCount, int format, CExportImages::Choice& out) {
            ++asked;
            EXPECT_EQ(pageCount, 4);
            EXPECT_EQ(format, qx::exporting::kFormatPng);
            out.firstPage = 2;
            out.lastPage = 3;
            out.path = chosen;
            return true;
        };
    };
    module->OnCommand(33389);  // GIF belongs to the main frame
    EXPECT_EQ(asked, 0);
    module->OnCommand(33388);
    EXPECT_EQ(asked, 1);
    const QStringList files =
        QDir(program.Folder() + QStringLiteral("/out")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files,
        QStringList(
            {QStringLiteral("reportpng_Page2.png"), QStringLiteral("reportpng_Page3.png")}));
    // 300 x 400 points at the screen's resolution when nothing is stored.
    const qx::exporting::test::PngInfo png =
        qx::exporting::test::readPngInfo(program.Folder() + QStringLiteral("/out/") + files[0]);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 400u);
    EXPECT_EQ(png.height, 533u);
    module->prepareExport = nullptr;
}

}  // namespace

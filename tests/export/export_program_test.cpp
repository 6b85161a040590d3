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
    FILE* f = std::fopen(
        QFile::encodeName(program.Folder() + QStringLiteral("/out/") + files[0]).constData(), "rb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    EXPECT_EQ(png_get_image_width(png, info), 400u);
    EXPECT_EQ(png_get_image_height(png, info), 533u);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    module->prepareExport = nullptr;
}

}  // namespace

#include "shell/convert_dropdown.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <vector>

#include "export/export_dialogs.h"
#include "export/export_settings.h"
#include "host/app_impl.h"
#include "host/module.h"
#include "host/pe_document.h"
#include "shell/main_frame.h"
#include "shell/shell_dialogs.h"
#include "ui/ui_manager.h"
#include "view/doc_view.h"
#include "view/page_image_writer.h"

namespace {

constexpr int kCmdToBitmap = 33386;
constexpr int kCmdToJpeg = 33387;
constexpr int kCmdToPng = 33388;
constexpr int kCmdToGif = 33389;
constexpr int kCmdToTiff = 33390;

int currentPageIndex(IPDE_PEDocument* doc)
{
    IPDE_DocView* view = doc->GetCurrentDocView();
    IPDE_PageView* pageView = view ? view->GetCurrentPageView() : nullptr;
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    return page && page->GetPageIndex() > 0 ? page->GetPageIndex() : 0;
}

// The part of the path between the last "/" and the last "."; empty when either is missing.
QString fileTitle(const QString& path)
{
    const int slash = int(path.lastIndexOf(u'/'));
    const int dot = int(path.lastIndexOf(u'.'));
    if (slash < 0 || dot < 0 || dot < slash)
        return {};
    return path.mid(slash + 1, dot - slash - 1);
}

void convertToGif(CPE_AppImpl* app, CMainFrame* frame, IPDE_PEDocument* doc)
{
    CPageSelectDlg range(app, frame);
    range.m_currentPage = currentPageIndex(doc);
    range.m_pageCount = doc->GetPageCount();
    if (range.DoModal() != 1)
        return;
    const int first = qx::exporting::leadingInteger(range.m_from);
    const int last = qx::exporting::leadingInteger(range.m_to);
    const QString source = doc->GetFilePath(1, 1);
    const QString title = fileTitle(source);
    CPDF_DlgFileSaveAs save(0, QStringLiteral("gif"),
        title.isEmpty() ? QString() : QFileInfo(source).absolutePath() + u'/' + title, QString(),
        frame);
    if (save.DoModal() != 1)
        return;
    QString base = save.GetPathName();
    const int dot = int(base.lastIndexOf(u'.'));
    if (dot > base.lastIndexOf(u'/'))
        base.truncate(dot);
    CPE_PageImageWriter writer(doc->GetPDFDocument());
    std::vector<int> failed;
    for (int n = first; n <= last; ++n)
        if (!writer.SavePageImage(
                n - 1, base + QStringLiteral("_Page%1").arg(n), CPE_PageImageWriter::Gif))
            failed.push_back(n);
    QString text = qx::exporting::ExportText(app, 33457);
    // The completion message names the pages that were not written.
    if (!failed.empty())
        text += u'\n' + qx::exporting::pagesNotWrittenText(failed);
    if (IReader_UIMgr* ui = app->GetUIMgr())
        ui->MessageBox(text, 0, QString(), nullptr, 0, nullptr);
}

}  // namespace

int gDropDownProc_ConvertPDFs(CMainFrame* frame, int x, int y)
{
    CPE_AppImpl* app = CPE_AppImpl::Get();
    if (!app)
        return 0;
    app->WriteLog(QStringLiteral("gDropDownProc_ConvertPDFs"));
    app->WriteLog(QStringLiteral("gDropDownProc_ConvertPDFs [Show Menu]"));
    QMenu menu(frame);
    const std::pair<int, const char*> items[] = {{kCmdToBitmap, "To Bitmap"},
        {kCmdToJpeg, "To JPEG"}, {kCmdToPng, "To PNG"}, {kCmdToGif, "To GIF"},
        {kCmdToTiff, "To TIFF"}};
    for (const auto& [command, text] : items)
        menu.addAction(QString::fromLatin1(text))->setData(command);
    app->LocalizeMenu(1, QByteArrayLiteral("QelPDF"), &menu, 6681);
    const int command = app->ShowContextMenu(&menu, x, y, 1, frame, nullptr, 0);
    if (!command)
        return 0;
    app->WriteLog(QStringLiteral("gDropDownProc_ConvertPDFs [End show Menu]"));
    IPDE_PEDocument* doc = app->GetActiveDocument();
    if (!doc)
        return 0;
    switch (command) {
    case kCmdToBitmap:
    case kCmdToJpeg:
    case kCmdToPng:
    case kCmdToTiff:
        if (IPDE_Module* module = app->GetModuleByName(QByteArrayLiteral("ConvertPDF")))
            module->OnCommand(command);
        break;
    case kCmdToGif:
        convertToGif(app, frame, doc);
        break;
    default:
        break;
    }
    return command;
}

void CMainFrame::ShowConvertDropDown(int left, int top, int right, int bottom)
{
    (void)top;
    (void)right;
    gDropDownProc_ConvertPDFs(this, left, bottom);
}

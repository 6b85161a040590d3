// Shared by the program tests that put page-space windows on the open document's first page:
// the page view's matrix as the windows' provider, and page rectangles on the device.
#pragma once

#include "program_fixture.h"

#include "forms/base_form.h"
#include "host/app_impl.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/ui_types.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "widgets/wnd.h"

#include <QFileInfo>
#include <QRect>

namespace qx::test {

inline PWL_Matrix displayMatrix(IPDE_PageView* pv)
{
    qx::pdfcore::Matrix m;
    if (!pv || !pv->GetDisplayMatrix(m))
        return {};
    return m;
}

// The program's page views answer for the root window's matrix: page space is window space.
class PageViewProvider : public IPWL_Provider {
public:
    PWL_Matrix GetWindowMatrix(void* attachedData) override
    {
        return displayMatrix(static_cast<IPDE_PageView*>(attachedData));
    }
    QString LoadPopupMenuString(CPWL_Wnd*, std::int32_t) override { return {}; }
};

inline IPDE_PageView* firstPageView(ProgramFixture& program)
{
    return program.PageWindow() ? program.PageWindow()->GetPageView(0) : nullptr;
}

// The device pixels a page rectangle covers (right and bottom inclusive).
inline QRect deviceRect(IPDE_PageView* pv, const PWL_FloatRect& rect)
{
    qx::pdfcore::IntRect r;
    if (!pv->PageRectToDevice({rect.x0, rect.y0, rect.x1, rect.y1}, &r))
        return {};
    return QRect(QPoint(r.x0, r.y0), QPoint(r.x1 - 1, r.y1 - 1));
}

// Saves the open document as `copy` through Save As; false when no file came.
inline bool saveAsCopy(ProgramFixture& program, const QString& copy)
{
    program.Prompter().answerSaveFile(copy, 1);
    qx::platform::sendMessage(program.MainFrame(), ::WM_COMMAND, 3160, 0);  // Save As
    ProgramFixture::ProcessEvents();
    return ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); });
}

// A new start of the program that opens `copy` with the form fields untinted and rendered.
inline bool reopenUntinted(ProgramFixture& program, const QString& copy)
{
    program.Stop();
    if (!program.Start())
        return false;
    if (IBaseForm* forms = GetBaseFormInterface(program.Host()))
        forms->SetHighlightFields(false);
    if (!program.Open(copy) || !program.WaitForRendering())
        return false;
    ProgramFixture::ProcessEvents();
    return true;
}

}  // namespace qx::test

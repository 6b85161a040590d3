#include "security/signature/sig_ui_mgr.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "host/ui_manager.h"
#include "host/ui_types.h"
#include "pdfcore/bitmap_qimage.h"
#include "platform/prompts.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_pref_page.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_signing.h"
#include "security/signature/sig_tool.h"
#include "security/signature/sign_prompt.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {

constexpr int kTextPlaceSignature = 20302;
constexpr int kTextSignCertify = 20300;
constexpr int kTextTwoFields = 20091;

QString commandText(CSG_Module* module, int id)
{
    QString out;
    if (module && module->GetApp())
        module->GetApp()->LoadString(out, nullptr, QByteArrayLiteral("QelPDF"), id);
    return out;
}

}  // namespace

struct tagSG_UIMGRIMPL {
    CSG_Module* module = nullptr;
    std::unique_ptr<CSG_ToolHandler> tool;
    std::unique_ptr<CSG_BasePreDlg> preferencePage;
    BOOL contextMenu = 0;

    IPDE_App* app() const { return module ? module->GetApp() : nullptr; }
    CSG_Signatures* collection() const
    {
        IPDE_PEDocument* document = app() ? app()->GetActiveDocument() : nullptr;
        CSG_EventHandler* events = module ? module->GetEventHandler() : nullptr;
        return events && document ? events->GetSigsMgr()->Find(document) : nullptr;
    }
    bool editable() const { return app() && app()->IsContentEditingEnabled(); }
    // The sign prompt with its own text or `message`; false when cancelled.
    bool prompt(const QString& message) const
    {
        CPDE_SignPromptDlg dialog(dynamic_cast<QWidget*>(app()->GetMainWindowHandle()));
        dialog.SetApp(app());
        dialog.SetMessage(message);
        return dialog.exec() == QDialog::Accepted;
    }
};

namespace {

struct ButtonData {
    SG_UIMGR* manager;
    bool certify;
};

void onExecute(void* data)
{
    auto* d = static_cast<ButtonData*>(data);
    if (d->certify)
        d->manager->CertifyVisible();
    else
        d->manager->PlaceSignature();
}

int onDropDown(void* data, int left, int top, int right, int bottom)
{
    (void)right;
    (void)top;
    auto* d = static_cast<ButtonData*>(data);
    std::unique_ptr<QMenu> menu = d->manager->CreateMenu(d->certify);
    QAction* chosen = menu->exec(QPoint(left, bottom));
    if (chosen)
        d->manager->RunCommand(chosen->data().toInt());
    return chosen ? 1 : 0;
}

BOOL isEnabled(void* data)
{
    auto* d = static_cast<ButtonData*>(data);
    return d->certify ? d->manager->CanCertify() : d->manager->CanPlaceSignature();
}

BOOL isChecked(void* data)
{
    auto* d = static_cast<ButtonData*>(data);
    CSG_ToolHandler* tool = d->manager->GetTool();
    return tool && tool->IsCurrent() && tool->GetMode() == (d->certify ? 2 : 0) ? 1 : 0;
}

void freeData(void* data)
{
    delete static_cast<ButtonData*>(data);
}

}  // namespace

SG_UIMGR::SG_UIMGR() = default;

SG_UIMGR::~SG_UIMGR() = default;

BOOL SG_UIMGR::Create(CSG_Module* module)
{
    if (m_impl)
        return 1;
    m_impl = std::make_unique<tagSG_UIMGRIMPL>();
    m_impl->module = module;
    m_impl->tool = std::make_unique<CSG_ToolHandler>(module);
    if (IPDE_App* app = m_impl->app()) {
        app->RegisterTool(m_impl->tool.get());
        // The page is a widget: only where the program runs with its windows.
        IReader_UIMgr* ui = app->GetUIMgr();
        if (ui && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            m_impl->preferencePage = std::make_unique<CSG_BasePreDlg>(module, nullptr);
            ui->AddPreferencePage(nullptr, QString::fromLatin1(kSignaturePreferencePage),
                m_impl->preferencePage.get());
        }
    }
    return 1;
}

CSG_BasePreDlg* SG_UIMGR::GetPreferencePage() const
{
    return m_impl ? m_impl->preferencePage.get() : nullptr;
}

CSG_ToolHandler* SG_UIMGR::GetTool() const
{
    return m_impl ? m_impl->tool.get() : nullptr;
}

void SG_UIMGR::LoadToolbarUI()
{
    IReader_UIMgr* ui = m_impl && m_impl->app() ? m_impl->app()->GetUIMgr() : nullptr;
    if (!ui)
        return;
    struct Row {
        const char* name;
        int label;
        bool certify;
        int image;
        int image2;
    };
    static constexpr Row kRows[] = {
        {"Place Signature", kTextPlaceSignature, false, 20104, 6795},
        {"CertifywithCertificate", kTextSignCertify, true, 20128, 6796},
    };
    IPDE_App* app = m_impl->app();
    const auto image = [app](int id) {
        qx::pdfcore::Bitmap* bitmap = app->LoadCachedImage(nullptr, id);
        return bitmap ? qx::pdfcore::toQImage(*bitmap).copy() : QImage();
    };
    for (const Row& row : kRows) {
        PDE_ToolPaneButtonInfo info;
        info.name = row.name;
        info.image = image(row.image);
        info.image2 = image(row.image2);
        info.label = commandText(m_impl->module, row.label);
        info.tooltip = QString(info.label).replace(QStringLiteral("&&"), QStringLiteral("&"));
        info.enabledFlag = 3;
        info.userData = new ButtonData {this, row.certify};
        info.onExecute = onExecute;
        info.onDropDown = onDropDown;
        info.isEnabled = isEnabled;
        info.isChecked = isChecked;
        info.freeUserData = freeData;
        ui->AddTaskPanelButton(QByteArrayLiteral("Sign"), QByteArrayLiteral("Sign"), info);
    }
}

BOOL SG_UIMGR::CanPlaceSignature() const
{
    CSG_Signatures* collection = m_impl ? m_impl->collection() : nullptr;
    return collection && m_impl->editable() && collection->CanSign(0) ? 1 : 0;
}

BOOL SG_UIMGR::CanSignDocument() const
{
    CSG_Signatures* collection = m_impl ? m_impl->collection() : nullptr;
    return collection && m_impl->editable() && collection->HasSignableField() &&
            (m_impl->contextMenu || collection->GetDocument()->GetXFAType() != 1)
        ? 1
        : 0;
}

BOOL SG_UIMGR::CanCertify() const
{
    CSG_Signatures* collection = m_impl ? m_impl->collection() : nullptr;
    return collection && m_impl->editable() && collection->CanSign(m_impl->contextMenu) &&
            collection->CountSigned() == 0
        ? 1
        : 0;
}

std::unique_ptr<QMenu> SG_UIMGR::CreateMenu(bool certify) const
{
    auto menu = std::make_unique<QMenu>();
    auto add = [&](const QString& label, int command, bool enabled) {
        QAction* action = menu->addAction(label);
        action->setData(command);
        action->setEnabled(enabled);
    };
    if (certify) {
        const bool allowed = CanCertify();
        add(QStringLiteral("Certi&fy (Visible)"), kCmdCertifyVisible, allowed);
        add(QStringLiteral("Certify (Not visible)"), kCmdCertifyInvisible, allowed);
    } else {
        add(QStringLiteral("&Place Signature..."), kCmdPlaceSignature, CanPlaceSignature());
        add(QStringLiteral("&Sign Document..."), kCmdSignDocument, CanSignDocument());
    }
    if (IPDE_App* app = m_impl ? m_impl->app() : nullptr)
        app->LocalizeMenu(1, QByteArrayLiteral("QelPDF"), menu.get(), kSignMenuId);
    return menu;
}

void SG_UIMGR::RunCommand(int command)
{
    switch (command) {
    case kCmdPlaceSignature:
        PlaceSignature();
        break;
    case kCmdSignDocument:
        SignDocument();
        break;
    case kCmdCertifyVisible:
        CertifyVisible();
        break;
    case kCmdCertifyInvisible:
        CertifyInvisible();
        break;
    default:
        break;
    }
}

void SG_UIMGR::PlaceSignature()
{
    if (!m_impl || !m_impl->prompt(QString()))
        return;
    CSG_ToolHandler* tool = m_impl->tool.get();
    if (tool->IsCurrent() && tool->GetMode() == 0)
        return;
    tool->SetMode(0);
    tool->Activate();
}

void SG_UIMGR::CertifyVisible()
{
    if (!m_impl)
        return;
    CSG_ToolHandler* tool = m_impl->tool.get();
    if (tool->IsCurrent() && tool->GetMode() == 2)
        return;
    if (!m_impl->prompt(CertifyPromptText(m_impl->app())))
        return;
    tool->SetMode(2);
    tool->Activate();
}

void SG_UIMGR::CertifyInvisible()
{
    // No rectangle to drag: the certifying dialog comes first.
    if (!m_impl)
        return;
    IPDE_PEDocument* document = m_impl->app()->GetActiveDocument();
    CSG_SignatureC signing(m_impl->module, 2);
    if (signing.CertifyInvisible(0))
        CSG_SignatureC::ReopenSigned(m_impl->module, document, signing.GetOutputPath());
}

void SG_UIMGR::SignDocument()
{
    if (!m_impl || !m_impl->prompt(QString()))
        return;
    CSG_Signatures* collection = m_impl->collection();
    if (!collection || !collection->HasSignableField())
        return;
    CSG_SignatureF* candidate = nullptr;
    for (int i = 0; i < collection->CountUnsigned(); ++i) {
        CSG_SignatureF* field = collection->GetUnsigned(i);
        if (!collection->AnnotOf(field) || field->IsReadOnly())
            continue;
        if (!candidate) {
            candidate = field;
            continue;
        }
        const int answer = m_impl->module->MessageBox(commandText(m_impl->module, kTextTwoFields),
            qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION, QString());
        if (answer != qx::platform::IDYES)
            candidate = nullptr;
        break;
    }
    if (candidate)
        SignThisField(candidate, 0);
}

void SG_UIMGR::SignThisField(CSG_SignatureF* field, BOOL certify)
{
    IPDE_PEDocument* document = field ? field->GetDocument() : nullptr;
    if (!m_impl || !document || !document->CheckPermission(kPermFillForms))
        return;
    CSG_SignatureC signing(m_impl->module, certify ? 2 : 0);
    if (signing.SignField(field, certify, 0))
        CSG_SignatureC::ReopenSigned(m_impl->module, document, signing.GetOutputPath());
}

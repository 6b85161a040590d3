/*
 * Loads the highlight settings from the registry, keeps one caption bar record per document window
 * and writes the settings back on destruction. A bar is created with its frame window even when it
 * is not to be seen, so that a later flag change only has to show or hide it. The button's user
 * data is the record, through which onToggle finds its way back to the owning object. Flag and
 * colours are shared by all documents, so a colour change or a toggle repaints every open one.
 */
#include "forms/highlight.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "host/reader_interform.h"
#include "host/registry_manager.h"
#include "pdfcore/form.h"
#include "ui/caption_bar.h"
#include "ui/ui_manager.h"

#include <QString>

namespace {

const QString kSection = QStringLiteral("GlobalData\\Widget");
const QByteArray kButton = QByteArrayLiteral("HighLightFields");
constexpr std::uint32_t kPermissionFillForms = 256;

}  // namespace

CBF_HighLight::CBF_HighLight(IPDE_App* app)
    : m_app(app)
{
    // Without a registry the defaults from the class declaration stay in force.
    IReader_RegistryManager* registry = app ? app->GetRegistryManager() : nullptr;
    if (!registry)
        return;
    m_barFlag = registry->GetProfileInt(kSection, QStringLiteral("HighLightBar"), 1) ? 1 : 0;
    m_highlightFlag = registry->GetProfileInt(kSection, QStringLiteral("HighLight"), 1) ? 1 : 0;
    m_highlightColor = COLORREF(registry->GetProfileInt(
        kSection, QStringLiteral("HighLightColor"), int(kDefaultHighlightColor)));
    // The key's spelling must match the one in the destructor, or a saved colour would not be
    // found at the next start.
    m_requiredColor = COLORREF(registry->GetProfileInt(
        kSection, QStringLiteral("ReqiredColor"), int(kDefaultRequiredColor)));
    // Until OnEnterFullScreen has run, this is the value OnExitFullScreen would put back.
    m_savedBarFlag = m_barFlag;
}

CBF_HighLight::~CBF_HighLight()
{
    // Bars still standing belong to the user-interface manager, which has torn them down by
    // the time the module goes.
    for (BarRecord* record : m_bars)
        delete record;
    m_bars.clear();
    // The application object is used once more here, so it must outlive this one.
    IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr;
    if (!registry)
        return;
    registry->WriteProfileInt(kSection, QStringLiteral("HighLightBar"), m_barFlag ? 1 : 0);
    registry->WriteProfileInt(kSection, QStringLiteral("HighLight"), m_highlightFlag ? 1 : 0);
    registry->WriteProfileInt(kSection, QStringLiteral("HighLightColor"), int(m_highlightColor));
    registry->WriteProfileInt(kSection, QStringLiteral("ReqiredColor"), int(m_requiredColor));
}

// The flag alone is not enough: the document also needs at least one field and the permission to
// fill forms.
bool CBF_HighLight::wantsBar(IPDE_PEDocument* doc) const
{
    if (!m_barFlag || !doc)
        return false;
    CReader_InterForm* form = doc->GetReaderInterForm();
    qx::pdfcore::InterForm* core = form ? form->GetInterForm() : nullptr;
    return core && core->countFields() > 0 && doc->CheckPermission(kPermissionFillForms) != 0;
}

void CBF_HighLight::SetBarFlag(BOOL flag)
{
    m_barFlag = flag ? 1 : 0;
    // Each document is judged anew, so turning the flag on leaves the bar hidden over a document
    // without fields.
    for (int i = 0; m_app && i < m_app->CountDocuments(); ++i)
        if (IPDE_PEDocument* doc = m_app->GetDocument(i))
            ShowBar(doc, wantsBar(doc) ? 1 : 0);
}

void CBF_HighLight::SetHighlightColor(COLORREF color)
{
    m_highlightColor = color;
    RepaintAll();
}

void CBF_HighLight::SetRequiredColor(COLORREF color)
{
    m_requiredColor = color;
    RepaintAll();
}

void CBF_HighLight::RepaintAll()
{
    for (int i = 0; m_app && i < m_app->CountDocuments(); ++i)
        if (IPDE_PEDocument* doc = m_app->GetDocument(i))
            doc->InvalidateOtherViews(nullptr);
}

// SetHighlightFlag only stores its value; this call brings the buttons into line and RepaintAll
// the pages. The result is that of the last bar, or 0 when there are no bars.
BOOL CBF_HighLight::UpdateBarButtons()
{
    BOOL answer = 0;
    for (BarRecord* record : m_bars)
        answer = record->bar ? record->bar->SetButtonPressed(kButton, m_highlightFlag) : 0;
    return answer;
}

void CBF_HighLight::OnFrameWindowCreated(IPDE_PEDocument* doc, PDE_HWND frame)
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    CReader_CaptionBar* bar = ui ? ui->CreateCaptionBar(frame, 1, 0) : nullptr;
    if (!bar)
        return;
    bar->Show(wantsBar(doc) ? 1 : 0, 1, 0);
    bar->SetBitmap(nullptr, 0, 0, 0, 0);
    bar->SetText(QStringLiteral("This document contains interactive form fields."), 0, 0);
    bar->AddButton(kButton, QStringLiteral("Highlight Fields"), nullptr, 0, 0);
    bar->SetButtonCallback(kButton, &CBF_HighLight::onToggle);
    bar->SetButtonPressed(kButton, m_highlightFlag);
    // The vector holds pointers so that the address given to the button stays valid when the
    // vector grows or loses other entries.
    auto* record = new BarRecord {this, doc, frame, bar};
    m_bars.push_back(record);
    bar->SetButtonUserData(kButton, record);
}

void CBF_HighLight::OnFrameWindowDestroyed(IPDE_PEDocument* doc, PDE_HWND frame)
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    // Running backwards keeps the remaining indexes right after an erase. Document and frame must
    // both match, as one document may have several windows.
    for (int i = int(m_bars.size()) - 1; i >= 0; --i) {
        BarRecord* record = m_bars[std::size_t(i)];
        if (record->doc != doc || record->frame != frame)
            continue;
        // The bar goes before its record, because its button still holds the record's address.
        if (ui && record->bar)
            ui->DestroyCaptionBar(record->bar);
        delete record;
        m_bars.erase(m_bars.begin() + i);
    }
}

BOOL CBF_HighLight::IsBarVisible(IPDE_PEDocument* doc)
{
    // The first record of the document answers for all its windows.
    for (BarRecord* record : m_bars)
        if (record->doc == doc)
            return record->bar ? record->bar->IsVisible() : 0;
    return 0;
}

// Acts on every window of the document and leaves the stored flag alone.
void CBF_HighLight::ShowBar(IPDE_PEDocument* doc, BOOL show)
{
    for (BarRecord* record : m_bars)
        if (record->doc == doc && record->bar)
            record->bar->Show(show, 0, 0);
}

void CBF_HighLight::OnEnterFullScreen()
{
    // The flag must be saved before SetBarFlag overwrites it. Entry and exit have to alternate,
    // since a second entry would save the 0 set here.
    m_savedBarFlag = m_barFlag;
    SetBarFlag(0);
}

void CBF_HighLight::OnExitFullScreen()
{
    SetBarFlag(m_savedBarFlag);
}

CReader_CaptionBar* CBF_HighLight::GetBar(int index) const
{
    return index >= 0 && index < CountBars() ? m_bars[std::size_t(index)]->bar : nullptr;
}

void CBF_HighLight::onToggle(void* userData)
{
    auto* record = static_cast<BarRecord*>(userData);
    if (!record || !record->owner)
        return;
    CBF_HighLight* self = record->owner;
    // The flag is flipped before the repaint, so the views are redrawn with the new state.
    self->m_highlightFlag = self->m_highlightFlag ? 0 : 1;
    self->RepaintAll();
    if (record->bar)
        record->bar->SetButtonPressed(kButton, self->m_highlightFlag);
}

#include "pagedesign/pd_page_content.h"

#include "contentedit/ce_module.h"
#include "host/app.h"
#include "host/doc_view.h"
#include "host/page_view.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "viewer/text_page.h"

#include <QWidget>

#include <algorithm>
#include <set>

CPDE_PDPageContent::CPDE_PDPageContent(const qx::pdfcore::Document& document, int pageIndex)
    : m_document(document)
    , m_index(pageIndex)
{}

bool CPDE_PDPageContent::Parse()
{
    if (m_parsed)
        return true;
    try {
        m_objects = qx::pdfcore::readPageObjects(m_document, m_index);
    } catch (...) {
        return false;
    }
    m_parsed = true;
    return true;
}

qx::pdfcore::Object CPDE_PDPageContent::Dictionary() const
{
    try {
        return qx::pdfcore::pageDictionary(m_document, m_index);
    } catch (...) {
        return {};
    }
}

bool CPDE_PDPageContent::Regenerate()
{
    if (!m_parsed)
        return false;
    try {
        qx::pdfcore::writePageObjects(m_document, m_index, m_objects);
    } catch (...) {
        return false;
    }
    changed = false;
    return true;
}

namespace qx::pagedesign {

bool FinishOpenPage(IPDE_PEDocument* document, CPDE_PDPageContent& content, bool views)
{
    if (!content.Regenerate())
        return false;
    if (!document)
        return true;
    if (IReader_TextPage* text = document->GetTextPage(content.Index()))
        text->Reparse();
    IPDE_App* app = document->GetApp();
    if (auto* touchup = dynamic_cast<ITouchup*>(
            app ? app->GetModuleByName(QByteArrayLiteral("EditContent")) : nullptr))
        touchup->DropPageParagraphs(document, std::set<int> {content.Index()}, 1);
    for (int i = 0; views && i < document->CountDocViews(); ++i) {
        IPDE_DocView* view = document->GetDocView(i);
        if (!view)
            continue;
        view->Invalidate();
        if (IPDE_PageView* pageView = view->GetPageView(content.Index()))
            if (QWidget* window = pageView->GetWindow())
                window->update();
    }
    return true;
}

int IndexOfObject(const qx::pdfcore::PageObjectList& list, const qx::pdfcore::PageObject* object)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.at(i) == object)
            return i;
    return -1;
}

std::unique_ptr<qx::pdfcore::PageObject> CloneWithArtifactMark(
    const qx::pdfcore::PageObject& object)
{
    // The clone keeps every mark with its property list, the Artifact mark included.
    return object.clone();
}

std::unique_ptr<qx::pdfcore::PageObject> DetachFormObject(CPDE_PDPageContent& content, int index)
{
    if (!content.Parse())
        return nullptr;
    auto& objects = content.Objects().objects();
    if (index < 0 || index >= int(objects.size()))
        return nullptr;
    auto* form = dynamic_cast<qx::pdfcore::FormObject*>(objects[size_t(index)].get());
    if (!form || !form->form.isStream())
        return nullptr;
    std::unique_ptr<qx::pdfcore::PageObject> clone = CloneWithArtifactMark(*form);
    const int number = form->form.objectNumber();
    objects.erase(objects.begin() + index);
    qx::pdfcore::Object xobjects = content.Dictionary().get("Resources").get("XObject");
    if (number > 0 && xobjects.isDictionary()) {
        for (const std::string& key : xobjects.keys()) {
            const qx::pdfcore::Object value = xobjects.get(key);
            if (value.isIndirect() && value.isStream() && value.objectNumber() == number) {
                xobjects.remove(key);
                break;
            }
        }
    }
    content.changed = true;
    return clone;
}

void AttachObject(
    CPDE_PDPageContent& content, int index, std::unique_ptr<qx::pdfcore::PageObject> object)
{
    if (!object || !content.Parse())
        return;
    auto& objects = content.Objects().objects();
    const int at = std::clamp(index, 0, int(objects.size()));
    objects.insert(objects.begin() + at, std::move(object));
    content.changed = true;
}

}  // namespace qx::pagedesign

// CPDE_CommentAnnotPropertyTools_Notify: a colour or opacity picked in the property tools goes
// to the selected text-markup comments with undo, or, with none selected, to the current
// text-markup tool. Opacity tracking records the values at its start and makes one step.
#pragma once

#include "annot/date_time.h"
#include "editing/format_tools.h"
#include "pdfcore/object.h"

#include <vector>

class IPDE_App;
class IPDE_PEDocument;
class IPDE_PEPage;

class CPDE_CommentAnnotPropertyTools_Notify : public IPDE_PropertyToolsNotify {
public:
    explicit CPDE_CommentAnnotPropertyTools_Notify(IPDE_App* app)
        : m_app(app)
    {}
    virtual ~CPDE_CommentAnnotPropertyTools_Notify() = default;

    void OnColorChanged(COLORREF color) override;
    void OnOpacityChanged(int percent) override;
    void Reserved(int) override {}
    void OnTrackingBegin() override;
    void OnTrackingEnd() override;

    bool IsTracking() const { return m_tracking; }

private:
    // Kept by page and dictionary: a comment deleted while tracking is skipped at the end.
    struct Record {
        IPDE_PEPage* page = nullptr;
        qx::pdfcore::Object dict;
        int opacity = 100;
        bool hadDate = false;
        CPDE_DateTime date;
    };

    IPDE_App* m_app;
    bool m_tracking = false;
    IPDE_PEDocument* m_document = nullptr;
    std::vector<Record> m_records;
};

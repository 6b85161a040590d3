// CReader_InterForm: the interface of a document's form object, handed out by
// IPDE_PEDocument::GetReaderInterForm. The forms module implements it; the document releases it
// when it is destroyed.
#pragma once

#include "host/host_types.h"

#include <QString>

#include <cstdint>

class CPE_CorePage;

namespace qx::pdfcore {
class InterForm;
class Object;
}  // namespace qx::pdfcore

class CReader_InterForm {
public:
    virtual ~CReader_InterForm() = default;
    virtual void Release() = 0;
    virtual qx::pdfcore::InterForm* GetInterForm() { return nullptr; }
    virtual BOOL ImportFromFDF(const QString& path)
    {
        (void)path;
        return 0;
    }
    virtual int ImportComments(const QString& path)
    {
        (void)path;
        return 0;
    }
    virtual void SetCalculateEnabled(int enabled) { (void)enabled; }
    virtual int IsCalculateEnabled() { return 0; }
    virtual BOOL IsHighlightFields() { return 0; }
    virtual std::uint32_t GetHighlightColor() { return 0; }
    // Called by the page facade after it has loaded a page.
    virtual void RepairFieldsArray(CPE_CorePage* page) { (void)page; }
    // A widget left the document (its annotation deleted, its page removed or replaced): its
    // control, and its field when no control is left, go from the form.
    virtual void RemoveWidgetControl(const qx::pdfcore::Object& widget) { (void)widget; }
    virtual BOOL ImportFromXFDF(const QString& path)
    {
        (void)path;
        return 0;
    }
    virtual void ReservedA() {}
    virtual void ReservedB(int a, int b, int c, int d)
    {
        (void)a;
        (void)b;
        (void)c;
        (void)d;
    }
    virtual int ReservedC(int a, int b, int c)
    {
        (void)a;
        (void)c;
        return b;
    }
};

// Internal to src/pdfcore: raw access to the pdf_obj behind an Object.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "pdfcore/document_internal.h"
#include "pdfcore/object.h"

namespace qx::pdfcore::detail {

struct ObjectAccess {
    static pdf_obj* raw(const Object& o) { return o.obj_; }
    static const std::shared_ptr<DocCore>& core(const Object& o) { return o.core_; }
    // Wraps a reference the caller owns (it passes to the Object).
    static Object adopt(pdf_obj* obj, std::shared_ptr<DocCore> core)
    {
        return Object(obj, std::move(core));
    }
    // Wraps a borrowed pointer (the Object keeps its own reference).
    static Object borrow(pdf_obj* obj, std::shared_ptr<DocCore> core);
    static Object trailerOf(pdf_obj* obj, std::shared_ptr<DocCore> core);
    static void refresh(const Object& o);
};

// Holds the document lock of an object, if it has a document, and checks it is still open. The
// guard lives in a scope where the object or document it was made from holds the core.
class ObjectGuard {
public:
    explicit ObjectGuard(const std::shared_ptr<DocCore>& core)
        : ObjectGuard(core.get())
    {}
    explicit ObjectGuard(DocCore* core);
    // Also brings a trailer handle up to date.
    explicit ObjectGuard(const Object& object);
    ObjectGuard(const ObjectGuard&) = delete;
    ObjectGuard& operator=(const ObjectGuard&) = delete;
    ~ObjectGuard()
    {
        if (core_)
            core_->mutex.unlock();
    }
    pdf_document* doc() const { return core_ ? core_->doc : nullptr; }

private:
    DocCore* core_ = nullptr;
};

// The stream of a form XObject of `document`, under the document lock the caller holds; throws
// InvalidArgument for a form of another document or an object that is no stream.
pdf_obj* formStreamOf(const Document& document, const Object& form);

}  // namespace qx::pdfcore::detail

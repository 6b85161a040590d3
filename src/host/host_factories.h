// What the program hands the host to make objects of the higher folders: the built-in tools and
// pointer handlers, the documents' font maps, the form-submission and mail-copy transports.
#pragma once

#include "host/host_types.h"

#include <QString>

#include <functional>

class CPWL_FontMap;
class CReader_HandToolHandler;
class CReader_ZoomToolHandler;
class CTextLinkMousePtHandler;
class CLinkAndAnnotMousePtHandler;
class CGuidesLinkMousePtHandler;
class IPDE_App;
class IPDE_PEDocument;

namespace qx::pdfcore {
class Document;
}

namespace qx::host {

// Makers of the host's own hand tool and pointer handlers, so that the document view's classes
// stand in for the plain ones; an empty maker gives the plain object. The host still owns,
// registers and deletes what they make.
struct BuiltinToolFactory {
    std::function<CReader_HandToolHandler*()> handTool;
    std::function<CTextLinkMousePtHandler*()> textLinkHandler;
    std::function<CLinkAndAnnotMousePtHandler*(IPDE_App*)> linkAndAnnotHandler;
    std::function<CGuidesLinkMousePtHandler*()> guidesLinkHandler;
    std::function<CReader_ZoomToolHandler*()> zoomTool;
};

// How the program makes, initialises and frees the font map of a document (the host sees the
// map only as a pointer).
struct FontMapFactory {
    std::function<CPWL_FontMap*(IPDE_App* app, qx::pdfcore::Document* doc)> create;
    std::function<void(CPWL_FontMap* map)> initialize;
    std::function<void(CPWL_FontMap* map)> destroy;
};
// Set by the program before the modules load.
void SetFontMapFactory(FontMapFactory factory);
const FontMapFactory& GetFontMapFactory();

// Moves a payload file to an address for SubmitToURL: (address, payload file, flags, out
// service number) -> result. The document view installs its transport.
using FormSubmitRoutine =
    std::function<int(const QString& address, const QString& payloadPath, int flags, int* service)>;
// A copy of a document to attach to a mail: its path, or empty when none could be made;
// *temporary tells whether the caller deletes it afterwards.
using MailCopyRoutine = std::function<QString(IPDE_PEDocument* doc, bool* temporary)>;

}  // namespace qx::host

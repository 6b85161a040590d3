// The host's own tools and mouse-point handlers, registered before any module is loaded. Their
// behaviour over the page belongs to the document view; here they carry their names and the host
// owns them: their Release operations tell nothing to free, and the host deletes each once when
// it tears down.
#pragma once

#include "host/handlers.h"
#include "host/tool.h"

// The hand tool, also the default tool; it is a document event handler as well.
class CReader_HandToolHandler : public IPDE_Tool, public IReader_DocEventHandler {
public:
    QByteArray GetName() override { return QByteArrayLiteral("Hand"); }
    BOOL KeepOnDocumentSwitch() override { return 1; }
    void Release() override {}
};

// The marquee zoom tool.
class CReader_ZoomToolHandler : public IPDE_Tool {
public:
    QByteArray GetName() override { return QByteArrayLiteral("Marquee Zoom"); }
    void Release() override {}
};

class CTextLinkMousePtHandler : public IReader_MousePtHandler {
public:
    QByteArray GetName() override { return QByteArrayLiteral("TextLink"); }
};

class CLinkAndAnnotMousePtHandler : public IReader_MousePtHandler {
public:
    QByteArray GetName() override { return QByteArrayLiteral("Annotation&TextLink&GuidesLine"); }
};

class CGuidesLinkMousePtHandler : public IReader_MousePtHandler {
public:
    QByteArray GetName() override { return QByteArrayLiteral("GuidesLine"); }
};

// Small types shared by the application host and the modules.
#pragma once

#include <QByteArray>

#include <cstdint>

// Truth values as the module interfaces pass them: 0 is false, anything else true.
using BOOL = int;

// Opaque handle of a module instance (the program's or a module's resources).
using PDE_HINSTANCE = void*;

// Handle of a shared library loaded through IPDE_App::LoadLibraryFrom.
using PDE_HMODULE = void*;

class QWidget;

// A window as the interfaces hand it around.
using PDE_HWND = QWidget*;

// Called when an add-on download has finished.
using PDE_AddonDownloadCallback = void (*)(void* owner, const QByteArray& name);

// Common base of the objects that are handed around without their class being known
// (annotations, page views, links under the pointer); the kind is "Annotation", "TextLink" or
// "GuidesLine".
class CDataType {
public:
    virtual ~CDataType() = default;
    virtual QByteArray GetDataType() { return {}; }
};

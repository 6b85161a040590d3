// Small types shared by the application host and the modules.
#pragma once

#include <cstdint>

// Truth values as the module interfaces pass them: 0 is false, anything else true.
using BOOL = int;

// Opaque handle of a module instance (the program's or a module's resources).
using PDE_HINSTANCE = void*;

// Handle of a shared library loaded through IPDE_App::LoadLibraryFrom.
using PDE_HMODULE = void*;

class QByteArray;
class QWidget;

// A window as the interfaces hand it around.
using PDE_HWND = QWidget*;

// Called when an add-on download has finished.
using PDE_AddonDownloadCallback = void (*)(void* owner, const QByteArray& name);

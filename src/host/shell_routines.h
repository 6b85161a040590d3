// Shared routines of the shell, the facade, the views and the document code: window and
// document lookups, measurement units, product name and version, the application-data folder,
// the last-error message, the object-tool test and PNG images for toolbars, menus and panels.
//
// Images are QImages in the formats of the program's bitmaps: 8-bit gray (Format_Grayscale8),
// 24-bit with blue first (Format_BGR888) and 32-bit blue, green, red, alpha with premultiplied
// colour (Format_ARGB32_Premultiplied).
#pragma once

#include "host/host_types.h"

#include <QImage>
#include <QString>

#include <functional>

class IPDE_Tool;
class IReader_ResourceProvider;
class QWidget;

namespace qx::host {

// Measurement units.
enum Unit : int {
    kUnitPoints = 0,
    kUnitInches = 1,
    kUnitCentimetres = 2,
    kUnitPicas = 3,
    kUnitMillimetres = 4
};

// What the lookups need of the application shell; it installs them when its windows exist.
// Unset members answer null.
struct ShellLookups {
    std::function<QWidget*()>
        activeChildFrame;                   // the main window's active frame (not the main window)
    std::function<void*()> activeDocument;  // the active child frame's CPE_Document
    std::function<QWidget*()> activeView;   // the active frame's CPE_View
    std::function<QWidget*(QWidget*)> inPlaceFrame;  // the in-place frame of a view or window
    std::function<QWidget*()> ipFrameWnd;            // the container frame kept by the facade
};
void SetShellLookups(ShellLookups lookups);

// The program's file version (major, minor, release, build).
struct FileVersion {
    int major = 1;
    int minor = 0;
    int release = 0;
    int build = 0;
};
inline constexpr FileVersion kProgramFileVersion {1, 0, 0, 0};
// "%d.%d.%d.%04d" with the build, "%d.%d.%d" without.
QString FormatVersionNumbers(const FileVersion& version, BOOL withBuild);

// Decodes a PNG into one of the three image formats; null for bad data or an unsupported image.
QImage DecodePngImage(const QByteArray& data);

}  // namespace qx::host

// Window and document lookups (null when nothing fits).
QWidget* GetMainWnd();
QWidget* GetActiveChildFrame();
void* GetActiveDocument();
QWidget* GetActiveView();
// The window itself or its nearest ancestor of that class.
QWidget* FindParentChildFrame(QWidget* window);
QWidget* FindParentView(QWidget* window);
QWidget* GetInPlaceFrame(QWidget* window);
QWidget* GetIPFrameWnd();

// Units.
float ConvertUnit(float value, int from, int to);
QString& GetUnitName(QString& out, int unit);

// Product, version and folders.
QString& GetProductName(QString& out);
QString& FormatFileVersion(QString& out, BOOL withBuild);
// The program's folder in the user's application data, ending with "/"; created on first use.
QString& GetAppDataFolder(QString& out);

// Shows the text of the calling thread's last system error (errno), when there is one.
void ShowLastErrorMessage();

// 0 when the current tool is one of the object tools, else 1.
BOOL IsNotObjectTool();
// Makes the tool current at once.
void SwitchCurrentTool(IPDE_Tool* tool, int param);

// Images. A module's resources are the Qt resources ":/<type>/<name>" (type in lower case).
QImage LoadImageResource(PDE_HINSTANCE module, const QString& name, const QString& type);
QImage LoadImageFromProvider(IReader_ResourceProvider* provider, unsigned id);
QImage CreateDIBFromBitmap(const QImage& bitmap);
QImage LoadPngAsBitmapHandle(PDE_HINSTANCE module, unsigned id);
QImage LoadProviderImageAsBitmapHandle(IReader_ResourceProvider* provider, unsigned id);
QImage ScaleIconBitmap16(const QImage& bitmap);
QImage ScaleIconBitmap24(const QImage& bitmap);

// The floating properties window. It knows no object type itself: modules add property pages
// (each with its own tab) and register, per object type, a source describing the selection and
// a notify told about locking.
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QList>
#include <QString>

class IPDE_App;
class IPropertyBox;
class IRP_PropertySource;
class QWidget;

class IRP_PropertyPage {
public:
    virtual void SetPropertyBox(IPropertyBox* box) = 0;
    virtual void GetTitle(QString& out) = 0;
    virtual void GetName(QString& out) = 0;
    virtual int GetOrder() = 0;
    virtual int AppliesTo(int type, IRP_PropertySource* source) = 0;
    // Reloads the page from the selection.
    virtual void Refresh() = 0;
    // Null until the page window is created.
    virtual QWidget* GetWindow() = 0;
    // Non-zero when the page gives its size; else the window's size is used.
    virtual int GetSize(int* width, int* height)
    {
        (void)width;
        (void)height;
        return 0;
    }
    virtual void CreatePageWindow(QWidget* parent) = 0;
    // 0 refuses leaving or hiding the page.
    virtual int CanDeactivate() = 0;
    virtual void OnUpdateUIText() = 0;

protected:
    ~IRP_PropertyPage() = default;
};

class IRP_PropertySource {
public:
    virtual int IsAvailable() = 0;
    virtual int GetCount() = 0;
    virtual void* GetAt(int index) = 0;
    // The kinds of the selected objects; answers their count.
    virtual int GetKinds(QList<QByteArray>& out) = 0;
    virtual int IsLocked() = 0;
    virtual int IsReadOnly() = 0;
    virtual int CanEditKind(const QByteArray& kind) = 0;
    // The title for one kind, or for an empty kind a general one.
    virtual void GetCaption(QString& out, const QByteArray& kind) = 0;
    virtual int CanSetDefault() = 0;
    virtual void SetAsDefault(int a, int b) = 0;
    virtual ~IRP_PropertySource() = default;
};

class IRP_PropertyNotify {
public:
    virtual void OnLockChanged(int locked) = 0;
    virtual ~IRP_PropertyNotify() = default;
};

class IPropertyBox {
public:
    virtual void AddPage(IRP_PropertyPage* page) = 0;
    virtual void RegisterSource(
        int type, int showLockBox, IRP_PropertySource* source, IRP_PropertyNotify* notify) = 0;
    virtual int GetCurrentType() = 0;
    virtual IRP_PropertySource* GetSourceForType(int type) = 0;
    // Fills the box for a type without showing it.
    virtual void ShowType(int type) = 0;
    virtual void ShowForType(int type) = 0;
    virtual int HideBox() = 0;
    virtual int IsBoxVisible() = 0;
    virtual QWidget* GetBoxWindow() = 0;
    virtual IRP_PropertyPage* FindPage(const QString& name) = 0;
    virtual void ActivatePage(IRP_PropertyPage* page) = 0;
    virtual int IsLocked() = 0;

protected:
    ~IPropertyBox() = default;
};

// The box of the module "PropertyBox"; null when the module is missing.
IPropertyBox* GetPropertyBox(IPDE_App* app);

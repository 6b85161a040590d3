// IOwnerFileTypeHandler: a module's handler for opening, saving and mailing file types other
// than PDF. Filter specifications are byte strings; the host keeps, per handler, the filters no
// earlier handler had claimed.
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QString>

class IPDE_PEDocument;

class IOwnerFileTypeHandler {
public:
    virtual ~IOwnerFileTypeHandler() = default;
    virtual int OpenFile(const QByteArray& filter, const QString& path)
    {
        (void)filter;
        (void)path;
        return 0;
    }
    virtual int SaveDocument(const QByteArray& filter, const QString& path)
    {
        (void)filter;
        (void)path;
        return 0;
    }
    virtual int SendByMail(const QByteArray& filter, const QString& path)
    {
        (void)filter;
        (void)path;
        return 0;
    }
    virtual void GetRegistrationInfo(QString extension, QString& a, QString& b, QString& c, int& n)
    {
        (void)extension;
        (void)a;
        (void)b;
        (void)c;
        (void)n;
    }
    virtual BOOL WantsShellRegistration(const QString& extension)
    {
        (void)extension;
        return 0;
    }
    virtual BOOL CanOpenFile(const QByteArray& filter, const QString& path)
    {
        (void)filter;
        (void)path;
        return 0;
    }
    virtual BOOL CanSaveDocument(const QByteArray& filter, IPDE_PEDocument* doc)
    {
        (void)filter;
        (void)doc;
        return 0;
    }
    virtual BOOL CanSendByMail(const QByteArray& filter)
    {
        (void)filter;
        return 0;
    }
    virtual BOOL QueryOpenFlag() { return 1; }
    virtual int CountFilters() { return 0; }
    virtual QByteArray& GetFilter(QByteArray& out, int index)
    {
        (void)index;
        out.clear();
        return out;
    }
    virtual QString& GetFilterText(QString& out, const QByteArray& filter)
    {
        (void)filter;
        out.clear();
        return out;
    }
    virtual QString& GetFilterExtension(QString& out, const QByteArray& filter)
    {
        (void)filter;
        out.clear();
        return out;
    }
    virtual BOOL HasSaveOptions(const QByteArray& filter)
    {
        (void)filter;
        return 0;
    }
    virtual int ShowSaveOptions(const QByteArray& filter, PDE_HWND parent)
    {
        (void)filter;
        (void)parent;
        return 0;
    }
};

// The print job manager as the document view and the document facade drive it, and the view's
// print data provider. The printing module implements both; every operation here has a body
// that does nothing (answering 0).
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class IPDE_PEDocument;

// What printing asks of the document view that requested a job. The printing module derives
// its provider from it; the view owns the one it was given.
class IReader_PrintProvider {
public:
    virtual ~IReader_PrintProvider() = default;
};

// One print request: configured, run with Print, then freed with Release.
class IReader_PrintMgr {
public:
    virtual ~IReader_PrintMgr() = default;
    // Prepares a job over portfolio members with their open passwords (same order).
    virtual void SetupJob(const QStringList& members, const QList<QByteArray>& passwords)
    {
        (void)members;
        (void)passwords;
    }
    virtual void Release() { delete this; }
    // Shows the print dialog (unless silent) and runs the job.
    virtual int Print() { return 0; }
    // Kind 3 with page numbers counted from 1; (0, 0, 0) is all pages.
    virtual void SetPageRange(int kind, int first, int second)
    {
        (void)kind;
        (void)first;
        (void)second;
    }
    // The page indices (from 0) to print.
    virtual void SetPageList(const std::vector<std::uint16_t>& pages) { (void)pages; }
    // 1: print without the print dialog.
    virtual void SetSilent(int silent) { (void)silent; }
    // Non-zero while a further job is wanted after this one.
    virtual int GetSettingValue() { return 0; }
    // The stored print choices a job applies before it prints (see the section "printer").
    virtual void SetPrinterName(const QString& name) { (void)name; }
    virtual void SetScaling(int zoomMode, float scale)
    {
        (void)zoomMode;
        (void)scale;
    }
    virtual void SetAutoCenter(int value) { (void)value; }
    virtual void SetAutoRotate(int value) { (void)value; }
    virtual void SetGrayscale(int value) { (void)value; }
    virtual void SetCollate(int value) { (void)value; }
    virtual void SetPageOrder(int value) { (void)value; }
    virtual void SetPrintWhat(int value) { (void)value; }
    virtual void SetPagesPerSheet(int mode, int across, int down)
    {
        (void)mode;
        (void)across;
        (void)down;
    }
    virtual void SetPaperSizeByPage(int value) { (void)value; }
    virtual void SetReversePages(int value) { (void)value; }
    virtual void SetMargins(float margins) { (void)margins; }
    virtual void SetPrintAsImage(int value) { (void)value; }
};

// The host's source of the portfolio members to print.
class IReader_PrintSettingsHandler {
public:
    virtual ~IReader_PrintSettingsHandler() = default;
    // The member names to print and the second member list of a portfolio; 0 when it gives none.
    virtual BOOL GetPrintLists(IPDE_PEDocument* doc, QStringList& first, QStringList& second)
    {
        (void)doc;
        (void)first;
        (void)second;
        return 0;
    }
};

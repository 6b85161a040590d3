// IReader_PageOrganizeMgr: the one entry to the page operations on the active document, handed
// to the host by the page organizer (IPDE_App::SetPOMgr). Page lists are ascending zero-based
// indices; null or empty where an operation takes "no list". Every body answers 0.
#pragma once

#include "host/host_types.h"

#include <vector>

class IPDE_PEDocument;

class IReader_PageOrganizeMgr {
public:
    using PageList = std::vector<int>;
    virtual ~IReader_PageOrganizeMgr() = default;
    virtual BOOL InsertPagesFromFile(int pageIndex)
    {
        (void)pageIndex;
        return 0;
    }
    virtual BOOL ShowInsertPagesDialog(int pageIndex)
    {
        (void)pageIndex;
        return 0;
    }
    virtual BOOL InsertBlankPages(int pageIndex)
    {
        (void)pageIndex;
        return 0;
    }
    virtual BOOL InsertPagesFromClipboard(int pageIndex)
    {
        (void)pageIndex;
        return 0;
    }
    virtual BOOL Reserved5(int value)
    {
        (void)value;
        return 0;
    }
    virtual BOOL Reserved6(int value)
    {
        (void)value;
        return 0;
    }
    virtual BOOL DeletePages(const PageList* pages, BOOL withDialog)
    {
        (void)pages;
        (void)withDialog;
        return 0;
    }
    virtual BOOL ExtractPages(const PageList* pages)
    {
        (void)pages;
        return 0;
    }
    virtual BOOL ReplacePages(const PageList* pages)
    {
        (void)pages;
        return 0;
    }
    virtual BOOL SwapPages(int first, int second, BOOL withDialog)
    {
        (void)first;
        (void)second;
        (void)withDialog;
        return 0;
    }
    virtual BOOL DuplicatePages(int position, const PageList* pages, BOOL withDialog)
    {
        (void)position;
        (void)pages;
        (void)withDialog;
        return 0;
    }
    virtual BOOL MovePages(int position, const PageList* pages, BOOL withDialog)
    {
        (void)position;
        (void)pages;
        (void)withDialog;
        return 0;
    }
    virtual BOOL SplitDocument() { return 0; }
    virtual BOOL CropPages(const PageList* pages)
    {
        (void)pages;
        return 0;
    }
    virtual BOOL ShowRotatePagesDialog(const PageList* pages)
    {
        (void)pages;
        return 0;
    }
    // direction 0 clockwise, 1 half turn, 2 counter-clockwise; doc null: the active document.
    virtual BOOL RotatePages(IPDE_PEDocument* doc, const PageList* pages, int direction)
    {
        (void)doc;
        (void)pages;
        (void)direction;
        return 0;
    }
};

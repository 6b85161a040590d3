// SG_UIMGR: the signature module's commands: the two buttons of the "Sign" page with their
// drop-down menus (Place Signature, Sign Document, Certify visible and not visible), signing a
// given field, and the Signature tool they make current.
#pragma once

#include "host/host_types.h"

#include <QString>

#include <memory>

class CSG_BasePreDlg;
class CSG_Module;
class CSG_SignatureF;
class CSG_ToolHandler;
class QMenu;

// Command ids of the menus.
inline constexpr int kCmdSignDocument = 20310;
inline constexpr int kCmdPlaceSignature = 20312;
inline constexpr int kCmdCertifyVisible = 20323;
inline constexpr int kCmdCertifyInvisible = 20324;
inline constexpr int kSignMenuId = 20106;

struct tagSG_UIMGRIMPL;

class SG_UIMGR {
public:
    SG_UIMGR();
    ~SG_UIMGR();
    SG_UIMGR(const SG_UIMGR&) = delete;
    SG_UIMGR& operator=(const SG_UIMGR&) = delete;

    // Makes the implementation once (registers the tool); 1.
    BOOL Create(CSG_Module* module);
    // Adds the two buttons to the "Sign" page.
    void LoadToolbarUI();
    CSG_ToolHandler* GetTool() const;
    // The signature preference page; null without a windowed program.
    CSG_BasePreDlg* GetPreferencePage() const;

    // The commands (button click or menu entry).
    void PlaceSignature();
    void CertifyVisible();
    void CertifyInvisible();
    void SignDocument();
    // Signs or certifies the given field; nothing without form fill-in permission.
    void SignThisField(CSG_SignatureF* field, BOOL certify);

    BOOL CanPlaceSignature() const;
    BOOL CanSignDocument() const;
    BOOL CanCertify() const;
    // The popup of menu 20106: "Sign Document" (first) or "Certify Document".
    std::unique_ptr<QMenu> CreateMenu(bool certify) const;
    // Runs the chosen command of the menu.
    void RunCommand(int command);

private:
    std::unique_ptr<tagSG_UIMGRIMPL> m_impl;
};

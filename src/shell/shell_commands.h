// The main frame's command ids that the shell's pages and dialogs post to it.
#pragma once

inline constexpr int kCmdFileOpen = 57601;
inline constexpr int kCmdFileClose = 57602;
inline constexpr int kCmdFileSave = 57603;
inline constexpr int kCmdFileSaveAs = 57604;
inline constexpr int kCmdFileSaveAsAlt = 3160;  // Save As of the shortcut table and tool pane
inline constexpr int kCmdFilePrint = 57607;
inline constexpr int kCmdAppExit = 57665;
inline constexpr int kCmdAppAbout = 57664;
inline constexpr int kCmdEditUndo = 57643;
inline constexpr int kCmdEditRedo = 57644;
inline constexpr int kCmdOcrAddon = 21424;

// The content-editor settings of the section "ContentEditor\Editing", read at every use.
#pragma once

class IPDE_App;

namespace qx::contentedit {

inline constexpr char kEditingSection[] = "ContentEditor\\Editing";

// The indent step of the indent commands in points ("EditContentINV" in the unit
// "EditContentIUnit"); 0 when the step is not a number.
float IndentStepPoints(IPDE_App* app);
// "MPDirection" and "MPDirectionEnabled", both defaulting to the interface's direction.
int ReadMPDirection(IPDE_App* app);
int ReadMPDirectionEnabled(IPDE_App* app);
// "EditContentColor" (255 when missing) and "EditContentUse" (0), read when text is typed or
// pasted; nothing depends on their values.
struct TypingSettings {
    int contentColor = 255;
    int contentUse = 0;
};
TypingSettings ReadTypingSettings(IPDE_App* app);
// Both are non-zero: new text runs right to left.
bool IsRightToLeftTextInForce(IPDE_App* app);

}  // namespace qx::contentedit

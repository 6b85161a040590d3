// The localisation service: the first "creator_language_*" XML file beside the driver library
// re-texts dialogs and strings; the module's resources give every text the file does not.
#pragma once

#include "fxc_printcore/fxc_resources.h"

#include <QString>

#include <memory>

namespace qx::fxc {

using BOOL = int;

class IFXC_Language {
public:
    virtual ~IFXC_Language() = default;
    virtual void SetInstance(HINSTANCE instance) = 0;
    // The file's non-empty "Strings" text of that id, else the string table's; 0 when neither.
    virtual BOOL LoadString(int id, char16_t* out, int size) = 0;
    // The "Dialogs" element's own text; 0 (out untouched) when not found.
    virtual BOOL GetDialogText(int dialogId, char16_t* out, int size) = 0;
    // Re-texts the window and its descendant controls; 0 without a file.
    virtual BOOL LocalizeDialog(HWND window, int dialogId) = 0;
};

class CFXC_Language : public IFXC_Language {
public:
    CFXC_Language();
    ~CFXC_Language() override;
    // Loads the first file of `folder` whose name is longer than 20 characters and begins with
    // "creator_language_"; false (no file) when none opens and parses.
    bool LoadLanguageFile(const QString& folder);
    bool HasFile() const;

    void SetInstance(HINSTANCE instance) override { m_instance = instance; }
    BOOL LoadString(int id, char16_t* out, int size) override;
    BOOL GetDialogText(int dialogId, char16_t* out, int size) override;
    BOOL LocalizeDialog(HWND window, int dialogId) override;

    // The text of section/id (and control, empty or "0" for the element's own), unescaped;
    // null when not found.
    QString Lookup(const QString& section, const QString& id, const QString& control) const;

private:
    struct Doc;
    std::unique_ptr<Doc> m_doc;
    HINSTANCE m_instance = nullptr;
};

// Backslash-t and backslash-n as a tab and a line feed, from the start up to the first other
// backslash sequence.
QString UnescapeLanguageText(const QString& text);

// The folder of the library (or program) that holds this code.
QString ModuleFolder();

}  // namespace qx::fxc

/*
 * Stands in for a module's string table and dialog templates. The constructor copies the built-in
 * texts into a map that SetString can change later, and templates are stored functions that fill a
 * widget when BuildDialog runs them. Controls are found again through an id kept as a dynamic
 * property on the widget, which GetDlgItem searches for.
 */
#include "fxc_printcore/fxc_resources.h"

#include <QVariant>
#include <QWidget>

namespace qx::fxc {

namespace {

// The numbers have gaps, such as 2204, 2205 and 2230; String gives null for those unless SetString
// has added them. The texts are read as UTF-8.
const struct {
    int id;
    const char* text;
} kStrings[] = {
    {2200, "BrevikPDF Creator"},
    {2201, "Inch"},
    {2202, "Centimeter"},
    {2203, "Millimeter"},
    {2206, "No Encryption"},
    {2207, "Password Encryption"},
    {2208, "Certificate Encryption"},
    {2209, "None"},
    {2210, "Low Resolution(150 dpi)"},
    {2211, "High Resolution"},
    {2212, "Filling in forms and signing existing signature fields"},
    {2213, "Commenting, filling form, signing existing signature fields"},
    {2214, "Inserting, deleting, and rotating pages"},
    {2215, "Any except extracting pages"},
    {2216, "BrevikPDF Creator"},
    {2217, "Please complete the settings before encrypting files."},
    {2218, "Invalid password."},
    {2219, "Please enter document password to open document."},
    {2220, "Passwords entered does not match."},
    {2221, "Please enter permission password."},
    {2222, "The open document password and permisson password can not be identical."},
    {2223, "The same certificate already exists."},
    {2224, "Error happened when parsed Certification."},
    {2225, "You can not encrypt successfully without selecting any certificate."},
    {2226, "Custom-size Form"},
    {2227, "1.5"},
    {2228, "1.4"},
    {2229, "1.3"},
    {2231, "BrevikPDF Creator Version 3.1.4.0816"},
    {2232, "Content:"},
    {2233, "Text:"},
    {2234, "Image:"},
    {2235, "Path:"},
    {2236, "The file size should be less than 2M."},
    {2237, "The format of selected file is invalid."},
    {2238, "Font"},
    {2239, "1.6"},
    {2240, "1.7"},
};

}  // namespace

int GetDlgCtrlID(const QWidget* control)
{
    // A widget without the property yields an invalid QVariant, which converts to 0.
    return control ? control->property(kControlIdProperty).toInt() : 0;
}

void SetDlgCtrlID(QWidget* control, int id)
{
    if (control)
        control->setProperty(kControlIdProperty, id);
}

QWidget* GetDlgItem(HWND window, int id)
{
    // Id 0 is refused because widgets without an id also read as 0, and the search would return
    // the first of those.
    if (!window || id == 0)
        return nullptr;
    for (QWidget* child : window->findChildren<QWidget*>())
        if (GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

CFXC_Resources::CFXC_Resources()
{
    for (const auto& s : kStrings)
        m_strings[s.id] = QString::fromUtf8(s.text);
}

QString CFXC_Resources::String(int id) const
{
    const auto it = m_strings.find(id);
    return it == m_strings.end() ? QString() : it->second;
}

bool CFXC_Resources::BuildDialog(int id, QWidget* dialog) const
{
    const auto it = m_templates.find(id);
    if (it == m_templates.end() || !dialog)
        return false;
    // The template adds to whatever the widget already holds; nothing is cleared first.
    it->second(dialog);
    return true;
}

}  // namespace qx::fxc

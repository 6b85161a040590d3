/*
 * Parses one XML translation file into a pugixml tree and answers text requests by walking it: a
 * section under the root, a child with the wanted id, then optionally a control inside that child.
 * LoadString, GetDialogText and LocalizeDialog share Lookup and take its empty or null result to
 * mean that no translation exists. LoadString alone then turns to the module's resources, found
 * through the instance that SetInstance stored. LoadLanguageFile replaces the tree that later
 * calls read, so it has to run before them; without a tree Lookup returns null.
 */
#include "fxc_printcore/fxc_language.h"

#include "fxc_printcore/fxc_profile.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <pugixml.hpp>

#include <cstdio>
#include <dirent.h>
#include <dlfcn.h>

namespace qx::fxc {

// Holds the tree together with its root element because pugixml nodes are bare handles into the
// document that owns them: root is valid just as long as document lives.
struct CFXC_Language::Doc {
    pugi::xml_document document;
    pugi::xml_node root;
};

namespace {

// Returns the first child element whose id matches, ignoring case. Testing the attribute itself
// keeps an element without an id from matching an empty one.
pugi::xml_node childById(pugi::xml_node parent, const QString& id)
{
    for (pugi::xml_node child : parent.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString value = QString::fromUtf8(child.attribute("id").value());
        if (child.attribute("id") && value.compare(id, Qt::CaseInsensitive) == 0)
            return child;
    }
    return {};
}

pugi::xml_node firstElement(pugi::xml_node parent)
{
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element)
            return child;
    return {};
}

// Picks the setter by widget kind. A child widget of another kind shows no change, but the text is
// still recorded in the property fxcWindowText.
void setWindowText(QWidget* window, const QString& text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(window))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(window))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(window))
        group->setTitle(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(window))
        edit->setText(text);
    else if (window->isWindow())
        window->setWindowTitle(text);
    window->setProperty("fxcWindowText", text);
}

}  // namespace

QString UnescapeLanguageText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        // Traced example: in one\ttwo\xthree\n the \t becomes a tab, then \x ends the loop and the
        // rest is copied as it stands, its \n included. A single backslash at the end is copied
        // the same way.
        if (i + 1 < text.size() && (text[i + 1] == u't' || text[i + 1] == u'n')) {
            out += text[i + 1] == u't' ? u'\t' : u'\n';
            ++i;
            continue;
        }
        out += text.mid(i);  // the first other backslash stops the replacing
        break;
    }
    return out;
}

QString ModuleFolder()
{
    // The address of this very function tells dladdr which loaded library or program to name, so
    // the result doesn't depend on the working directory.
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    return QString();
}

CFXC_Language::CFXC_Language() = default;
CFXC_Language::~CFXC_Language() = default;

bool CFXC_Language::HasFile() const
{
    return m_doc != nullptr;
}

bool CFXC_Language::LoadLanguageFile(const QString& folder)
{
    // Dropping the old tree first means that a failed load leaves no translation at all, not the
    // previous one.
    m_doc.reset();
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    QString found;
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // The prefix has 17 characters, so at least four must follow: creator_language_.xml with
        // 21 passes, creator_language_de with 19 does not. readdir gives no sorted order, so among
        // several matches the winner is whichever it delivers first.
        if (name.size() > 20 && name.startsWith("creator_language_")) {
            found = folder + u'/' + QFile::decodeName(name);
            break;
        }
    }
    ::closedir(dir);
    if (found.isEmpty())
        return false;
    std::FILE* file = std::fopen(QFile::encodeName(found).constData(), "r");
    if (!file)
        return false;
    QByteArray data;
    char buffer[4096];
    std::size_t n = 0;
    // Gathering stops at 8 MiB, which is 2048 full buffers; bytes beyond that never reach the
    // parser.
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0 && data.size() < (8 << 20))
        data.append(buffer, qsizetype(n));
    std::fclose(file);
    auto doc = std::make_unique<Doc>();
    // load_buffer parses a private copy, so the tree does not depend on data after this function
    // returns.
    if (!doc->document.load_buffer(data.constData(), size_t(data.size())))
        return false;
    doc->root = doc->document.document_element();
    if (!doc->root)
        return false;
    m_doc = std::move(doc);
    return true;
}

QString CFXC_Language::Lookup(
    const QString& section, const QString& id, const QString& control) const
{
    if (!m_doc || section.isEmpty() || id.isEmpty())
        return QString();
    const pugi::xml_node sectionNode = m_doc->root.child(section.toUtf8().constData());
    if (!sectionNode)
        return QString();
    const pugi::xml_node element = childById(sectionNode, id);
    if (!element)
        return QString();
    pugi::xml_node target = element;
    // LocalizeDialog passes control ids as decimal text, so a widget with id 0 receives the dialog
    // element's own text.
    if (!control.isEmpty() && control != QLatin1String("0")) {
        // The dialog's children, then those of its first child element (one grouping level).
        target = childById(element, control);
        if (!target)
            if (const pugi::xml_node group = firstElement(element))
                target = childById(group, control);
        if (!target)
            return QString();
    }
    const pugi::xml_attribute text = target.attribute("text");
    if (!text)
        return QString();
    return UnescapeLanguageText(QString::fromUtf8(text.value()));
}

BOOL CFXC_Language::LoadString(int id, char16_t* out, int size)
{
    if (!out || size <= 0)
        return 0;
    const QString text = Lookup(QStringLiteral("Strings"), QString::number(id), QString());
    // An empty translation counts as missing and falls through to the resources.
    if (!text.isEmpty()) {
        copyWide(out, std::uint32_t(size), text);
        return 1;
    }
    CFXC_Resources* resources = CFXC_Resources::Of(m_instance);
    if (!resources)
        return 0;
    copyWide(out, std::uint32_t(size), resources->String(id));
    return 1;
}

BOOL CFXC_Language::GetDialogText(int dialogId, char16_t* out, int size)
{
    const QString text = Lookup(QStringLiteral("Dialogs"), QString::number(dialogId), QString());
    if (text.isNull() || !out || size <= 0)
        return 0;
    copyWide(out, std::uint32_t(size), text);
    return 1;
}

// The result tells whether a language file is loaded, not whether a text was changed; with a file,
// a null window still gives 1.
BOOL CFXC_Language::LocalizeDialog(HWND window, int dialogId)
{
    if (!m_doc)
        return 0;
    if (!window)
        return 1;
    const QString dialog = QString::number(dialogId);
    QList<QWidget*> windows {window};
    // findChildren searches recursively, so controls nested in group boxes are reached too.
    windows += window->findChildren<QWidget*>();
    for (QWidget* w : windows) {
        const QString text =
            Lookup(QStringLiteral("Dialogs"), dialog, QString::number(GetDlgCtrlID(w)));
        if (!text.isEmpty())
            setWindowText(w, text);
    }
    return 1;
}

}  // namespace qx::fxc

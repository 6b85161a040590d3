/*
 * Runs clipboard access as transactions around one XML tree. Open clears the clipboard for writing
 * or parses the private format for reading, the item calls work on the tree, and Close writes the
 * text back where needed and drops the tree. Item handles point into that tree and must not be
 * used after Close. Large stream data stays in files that the tree names by path; closing a write
 * deletes this process's files that are no longer named. The module forwards its transaction calls
 * to one such object, made by Load.
 */
#include "annot/note/clipboard_module.h"

#include "annot/note/annot_clipboard.h"
#include "annot/note/clipboard_files.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QStringList>

#include <sstream>

namespace {

QClipboard* systemClipboard()
{
    // The clipboard exists only with a GUI application; under a plain QCoreApplication this gives
    // null, and Open then returns 0.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::clipboard()
        : nullptr;
}

// The paths of the stream files that the tree names.
QSet<QString> namedFiles(const pugi::xml_document* tree)
{
    QSet<QString> out;
    if (!tree)
        return out;
    struct Walker : pugi::xml_tree_walker {
        QSet<QString>* files = nullptr;
        bool for_each(pugi::xml_node& node) override
        {
            // The traversal reaches every depth, so files named by nested objects count too. An
            // element without "Type" reads as 0 and is passed over.
            if (node.type() == pugi::node_element && node.attribute("Type").as_int(0) == 99)
                files->insert(QString::fromUtf8(node.attribute("Value").value()));
            return true;
        }
    } walker;
    walker.files = &out;
    const_cast<pugi::xml_document*>(tree)->traverse(walker);
    return out;
}

}  // namespace

// ---- CPDE_Clipboard ----

CPDE_Clipboard::CPDE_Clipboard(IPDE_App* app)
    : m_app(app)
{}

CPDE_Clipboard::~CPDE_Clipboard() = default;

BOOL CPDE_Clipboard::Open(int forWrite)
{
    QClipboard* clipboard = systemClipboard();
    if (!clipboard)
        return 0;
    m_open = true;
    m_mode = forWrite;
    m_formatSet = false;
    m_removed = false;
    const QMimeData* mime = clipboard->mimeData();
    // The formats are looked up before the write branch clears the clipboard, because clearing may
    // invalidate the mime pointer.
    const bool found = mime && mime->formats().contains(QLatin1String(kFormat));
    if (forWrite) {
        m_tree.reset();
        clipboard->clear();
        m_formatSet = true;
        return 1;
    }
    if (!found) {
        m_open = false;
        return 0;
    }
    m_formatSet = true;
    // Data that does not parse leaves a null tree, yet Open still returns 1: the reader sees zero
    // items and Close puts nothing back.
    readFormat(mime->data(QLatin1String(kFormat)));
    // The snapshot is the tree written out again, not the received bytes, so differences in
    // formatting alone do not look like a change at Close.
    m_readText = XmlText();
    return 1;
}

void CPDE_Clipboard::readFormat(const QByteArray& data)
{
    m_tree = ParseXml(data);
}

std::unique_ptr<pugi::xml_document> CPDE_Clipboard::ParseXml(const QByteArray& data)
{
    const qsizetype end = data.indexOf('\0');
    const QByteArray text = end < 0 ? data : data.left(end);
    auto tree = std::make_unique<pugi::xml_document>();
    // The default parse flags turn CR LF into LF, which lets WriteXml add the carriage returns
    // again without doubling them.
    const pugi::xml_parse_result parsed = tree->load_buffer(
        text.constData(), size_t(text.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed || !tree->document_element())
        return nullptr;
    return tree;
}

BOOL CPDE_Clipboard::Close()
{
    // A write without items has no tree, so the clipboard stays as Open left it: cleared.
    if (m_formatSet && m_tree) {
        // Renaming comes before the text comparison, so a root read under another tag counts as a
        // change and is written back.
        m_tree->document_element().set_name(kRootTag);
        // Every format is replaced on a write, so a read puts back only what it changed (items
        // dropped, or items that a paste recorded itself in).
        if (m_mode || m_removed || XmlText() != m_readText) {
            const QByteArray text = XmlText();
            if (!text.isEmpty())
                putOnClipboard(text);
        }
    }
    // This needs the tree and must run before the reset below. With no tree nothing is kept, so
    // all listed files go. A read deletes no files, even when it dropped the items naming them.
    if (m_open && m_mode)
        qx::annot::note::ClipboardFiles::removeAllExcept(namedFiles(m_tree.get()));
    m_tree.reset();
    m_readText.clear();
    m_formatSet = false;
    m_removed = false;
    // The state is taken before it is cleared, so a second Close in a row returns 0.
    const BOOL wasOpen = m_open ? 1 : 0;
    m_open = false;
    return wasOpen;
}

void CPDE_Clipboard::putOnClipboard(const QByteArray& text)
{
    QClipboard* clipboard = systemClipboard();
    if (!clipboard)
        return;
    auto* mime = new QMimeData;
    // Setting mime data replaces the whole clipboard content, so the other formats must be copied
    // before that call.
    if (!m_mode) {
        // A read transaction carries the other formats along.
        if (const QMimeData* current = clipboard->mimeData())
            for (const QString& format : current->formats())
                if (format != QLatin1String(kFormat))
                    mime->setData(format, current->data(format));
    }
    QByteArray data = text;
    data.append('\0');
    mime->setData(QLatin1String(kFormat), data);
    // The clipboard takes ownership of the mime object, so it is not deleted here.
    clipboard->setMimeData(mime);
}

int CPDE_Clipboard::CountItems()
{
    if (!m_tree)
        return 0;
    int count = 0;
    for (pugi::xml_node child : m_tree->document_element().children())
        if (child.type() == pugi::node_element)
            ++count;
    return count;
}

pugi::xml_node CPDE_Clipboard::GetItem(int index)
{
    if (!m_tree || index < 0)
        return {};
    for (pugi::xml_node child : m_tree->document_element().children()) {
        if (child.type() != pugi::node_element)
            continue;
        // The index counts elements only: with a comment, A and B under the root, index 1 skips
        // the comment, drops to 0 at A and returns B.
        if (index-- == 0)
            return child;
    }
    return {};
}

void CPDE_Clipboard::AddItem(pugi::xml_node item)
{
    if (!item || item.type() != pugi::node_element)
        return;
    if (!m_tree) {
        m_tree = std::make_unique<pugi::xml_document>();
        m_tree->append_child(kRootTag);
    }
    // The item is copied into this tree and its original removed, so the caller's handle is
    // invalid afterwards; GetItem gives the new one.
    m_tree->document_element().append_copy(item);
    if (pugi::xml_node parent = item.parent())
        parent.remove_child(item);
}

BOOL CPDE_Clipboard::RemoveItem(pugi::xml_node item)
{
    // Only direct children of the held root are accepted; a nested element or an item of another
    // tree gives 0.
    if (!m_tree || !item || item.parent() != m_tree->document_element())
        return 0;
    if (!m_tree->document_element().remove_child(item))
        return 0;
    m_removed = true;
    return 1;
}

QByteArray CPDE_Clipboard::XmlText()
{
    return m_tree ? WriteXml(*m_tree) : QByteArray();
}

QByteArray CPDE_Clipboard::WriteXml(const pugi::xml_document& tree)
{
    std::ostringstream out;
    tree.save(out, "", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    QByteArray text = QByteArray::fromStdString(out.str());
    // The text is stored with CR LF line ends, and the digest and the comparison in Close use this
    // same form.
    text.replace("\n", "\r\n");
    return text;
}

QByteArray CPDE_Clipboard::GetContentDigest()
{
    if (!m_tree)
        return {};
    // The hash covers the text without the closing zero byte, so equal trees give equal digests,
    // 16 bytes long.
    return QCryptographicHash::hash(XmlText(), QCryptographicHash::Md5);
}

// ---- CPDE_ClipboardModule ----

CPDE_ClipboardModule::~CPDE_ClipboardModule()
{
    // Stream files outlive no run of the program.
    qx::annot::note::ClipboardFiles::removeAll();
}

BOOL CPDE_ClipboardModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    // A repeated Load keeps the existing clipboard object and with it a transaction that may be
    // open.
    if (!m_clipboard)
        m_clipboard = std::make_unique<CPDE_Clipboard>(app);
    return 1;
}

BOOL CPDE_ClipboardModule::Open(int forWrite)
{
    return m_clipboard ? m_clipboard->Open(forWrite) : 0;
}

BOOL CPDE_ClipboardModule::Close()
{
    return m_clipboard ? m_clipboard->Close() : 0;
}

int CPDE_ClipboardModule::CountItems()
{
    return m_clipboard ? m_clipboard->CountItems() : 0;
}

pugi::xml_node CPDE_ClipboardModule::GetItem(int index)
{
    return m_clipboard ? m_clipboard->GetItem(index) : pugi::xml_node();
}

void CPDE_ClipboardModule::AddItem(pugi::xml_node item)
{
    if (m_clipboard)
        m_clipboard->AddItem(item);
}

BOOL CPDE_ClipboardModule::RemoveItem(pugi::xml_node item)
{
    return m_clipboard ? m_clipboard->RemoveItem(item) : 0;
}

QByteArray CPDE_ClipboardModule::GetContentDigest()
{
    return m_clipboard ? m_clipboard->GetContentDigest() : QByteArray();
}

QByteArray CPDE_ClipboardModule::GetItemSubtype(pugi::xml_node item)
{
    return GetClipboardItemSubtype(item);
}

QByteArray CPDE_ClipboardModule::GetItemKind(pugi::xml_node item)
{
    return GetClipboardItemIntent(item);
}

qx::pdfcore::Rect CPDE_ClipboardModule::GetItemRect(pugi::xml_node item)
{
    return ReadRectElement(item);
}

IPDE_Module* CreateClipboardModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    // The caller ends the module's life through Release, which deletes it; its destructor then
    // removes the stream files still listed.
    auto* module = new CPDE_ClipboardModule();
    module->Load(instance, app);
    return module;
}

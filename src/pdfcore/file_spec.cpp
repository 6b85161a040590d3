/*
 * Reads the path out of a PDF file specification and builds new ones for a path or a URL, working
 * on the arguments alone with no shared state.
 */
#include "pdfcore/file_spec.h"

#include <QUrl>

namespace qx::pdfcore {

QString fileSpecPath(const Object& spec)
{
    if (spec.isString())
        return spec.toText();
    if (!spec.isDictionary())
        return {};
    // A dictionary with both keys answers with UF; a value that isn't a string is passed over.
    for (const char* key : {"UF", "F"}) {
        const Object value = spec.get(key);
        if (value.isString())
            return value.toText();
    }
    const Object win = spec.get("Win");
    if (win.isDictionary() && win.get("F").isString())
        return win.get("F").toText();
    return {};
}

Object newFileSpec(const Document& document, const QString& path)
{
    Object spec = Object::newDictionary(document, 3);
    spec.set("Type", Object::name("Filespec"));
    spec.set("F", Object::textString(path));
    spec.set("UF", Object::textString(path));
    return spec;
}

Object newUrlFileSpec(const Document& document, const QString& url)
{
    Object spec = Object::newDictionary(document, 2);
    spec.set("FS", Object::name("URL"));
    // toEncoded percent-encodes: a space in the URL's path becomes %20.
    spec.set("F", Object::string(QUrl(url).toEncoded()));
    return spec;
}

}  // namespace qx::pdfcore

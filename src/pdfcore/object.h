// PDF objects: reference-counted handles. A handle made from a document turns into a
// PdfError(DocumentClosed) once that document is closed; it never dangles.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "pdfcore/document.h"

struct pdf_obj;

namespace qx::pdfcore {

namespace detail {
struct DocCore;
struct ObjectAccess;
}  // namespace detail

enum class ObjectType {
    Null,
    Boolean,
    Integer,
    Real,
    Name,
    String,
    Array,
    Dictionary,
    Stream,
    Reference
};

// How stream data is stored when written.
enum class StreamEncoding { None, Flate };

class Object {
public:
    Object();  // the null object
    ~Object();
    Object(const Object&);
    Object& operator=(const Object&);
    Object(Object&&) noexcept;
    Object& operator=(Object&&) noexcept;

    // Direct values that belong to no document.
    static Object null() { return {}; }
    static Object boolean(bool value);
    static Object integer(int64_t value);
    static Object real(double value);  // MuPDF keeps reals in single precision
    static Object name(std::string_view name);
    static Object string(const QByteArray& bytes);
    static Object textString(const QString& text);  // PDFDocEncoding or UTF-16BE
    static Object date(const QDateTime& dateTime);
    // Containers and streams belong to a document.
    static Object newArray(const Document& document, int capacity = 4);
    // An array of these numbers (as real() makes them), made in one step.
    static Object realArray(const Document& document, std::initializer_list<double> values);
    static Object realArray(const Document& document, const double* values, int count);
    static Object newDictionary(const Document& document, int capacity = 4);
    // A new indirect stream object with `dictionary`'s entries (may be null); returns its reference.
    static Object newStream(const Document& document, const QByteArray& data,
        StreamEncoding encoding = StreamEncoding::Flate, const Object& dictionary = {});
    // Adds `value` as a new indirect object; returns the reference to it.
    static Object addIndirect(const Document& document, const Object& value);
    // A reference to object `number` (which need not exist).
    static Object reference(const Document& document, int number, int generation = 0);

    // Type of this handle: Reference for an indirect reference.
    ObjectType type() const;
    // Type of the referenced object; Stream for a reference to a stream.
    ObjectType resolvedType() const;
    bool isNull() const { return resolvedType() == ObjectType::Null; }
    bool isBoolean() const { return resolvedType() == ObjectType::Boolean; }
    bool isInteger() const { return resolvedType() == ObjectType::Integer; }
    bool isNumber() const;
    bool isName() const { return resolvedType() == ObjectType::Name; }
    bool isName(std::string_view name) const;
    bool isString() const { return resolvedType() == ObjectType::String; }
    bool isArray() const { return resolvedType() == ObjectType::Array; }
    bool isDictionary() const;  // also true for streams (their dictionary)
    bool isStream() const { return resolvedType() == ObjectType::Stream; }
    bool isIndirect() const { return type() == ObjectType::Reference; }
    int objectNumber() const;  // 0 unless indirect
    int generation() const;
    Object resolved() const;  // the referenced object (its dictionary for a stream)

    // Values; references are followed, a different type gives the fallback.
    bool toBool(bool fallback = false) const;
    int64_t toInt(int64_t fallback = 0) const;  // reals are truncated
    double toReal(double fallback = 0) const;   // integers convert
    std::string toName() const;                 // empty unless a name
    QByteArray toBytes() const;                 // a string's bytes
    QString toText() const;                     // a text string, decoded
    std::optional<QDateTime> toDate() const;

    // Arrays.
    int size() const;            // array length or number of dictionary entries; 0 otherwise
    Object at(int index) const;  // null when out of range
    void set(int index, const Object& value);
    void append(const Object& value);
    // `count` elements of an array from `first` on as toReal() reads them (0 for what is no
    // number or past the end), in one step; the array's size (0 for what is no array).
    int readReals(double* out, int count, int first = 0) const;
    // Appends these numbers as real() makes them, in one step.
    void appendReals(const double* values, int count);
    void insert(int index, const Object& value);
    void removeAt(int index);

    // Dictionaries (and a stream's dictionary).
    Object get(std::string_view key) const;  // null when missing
    bool contains(std::string_view key) const;
    void set(std::string_view key, const Object& value);
    void remove(std::string_view key);
    std::vector<std::string> keys() const;
    // Follows a "/"-separated key path ("Root/Pages/Count").
    Object getPath(std::string_view path) const;

    // Streams.
    QByteArray readRaw() const;      // as stored (decrypted, still filtered)
    QByteArray readDecoded() const;  // all filters applied; throws on undecodable data
    // Replaces the data, setting /Filter (FlateDecode or none) and dropping /DecodeParms.
    void writeStream(const QByteArray& data, StreamEncoding encoding = StreamEncoding::Flate);
    // Replaces the stored data as is, keeping /Filter and /DecodeParms.
    void writeRawStream(const QByteArray& raw);

    // The document this object belongs to; null for direct values of no document.
    Document document() const;
    bool belongsToDocument() const;
    bool isValid() const;  // false once the document is closed

    // The same object (same indirect object, or the same direct object).
    bool operator==(const Object& other) const;
    bool operator!=(const Object& other) const { return !(*this == other); }

private:
    friend struct detail::ObjectAccess;
    Object(
        pdf_obj* obj, std::shared_ptr<detail::DocCore> core);  // takes ownership of one reference
    // The trailer is replaced by a copy on a document's first change: its handle re-reads it.
    mutable pdf_obj* obj_ = nullptr;
    std::shared_ptr<detail::DocCore> core_;
    bool trailer_ = false;
};

// Document-level objects.
Object trailer(const Document& document);
Object catalog(const Document& document);
// A value of no document with the same content as a number, name, string or boolean (a
// reference to one is followed); null for anything else.
Object copyScalar(const Object& value);
// The object with that number (a reference to it), null if there is none.
Object objectByNumber(const Document& document, int number);
int objectCount(const Document& document);  // size of the cross-reference table

}  // namespace qx::pdfcore

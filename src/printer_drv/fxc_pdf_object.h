// The graphics driver's own PDF values: a small tree per indirect object, serialised by one
// recursive writer and thrown away once written; the text functions (numbers, dates, names,
// strings) and the stream encoders the driver's writers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qx::fxc {

class CFXC_Object {
public:
    enum Tag : std::int32_t {
        kLiteral = 1,
        kNumber = 2,
        kText = 3,
        kStream = 4,
        kDictionary = 5,
        kArray = 6,
        kReference = 9,
    };
    explicit CFXC_Object(std::int32_t tag)
        : m_tag(tag)
    {}
    virtual ~CFXC_Object() = default;
    std::int32_t tag() const { return m_tag; }

private:
    std::int32_t m_tag;
};

// Preformatted PDF syntax, written as it stands.
class CFXC_Literal : public CFXC_Object {
public:
    explicit CFXC_Literal(std::string text)
        : CFXC_Object(kLiteral)
        , text(std::move(text))
    {}
    std::string text;
};

class CFXC_Number : public CFXC_Object {
public:
    explicit CFXC_Number(double value)
        : CFXC_Object(kNumber)
        , value(value)
    {}
    double value;
};

// A text string, written in UTF-16BE with its byte-order mark.
class CFXC_Text : public CFXC_Object {
public:
    explicit CFXC_Text(std::u16string text)
        : CFXC_Object(kText)
        , text(std::move(text))
    {}
    std::u16string text;
};

class CFXC_Reference : public CFXC_Object {
public:
    explicit CFXC_Reference(std::uint32_t number)
        : CFXC_Object(kReference)
        , number(number)
    {}
    std::uint32_t number;
};

// Keys with their slash, kept in byte order (a prefix before the longer key).
struct FXC_KeyLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class CFXC_Dictionary : public CFXC_Object {
public:
    CFXC_Dictionary()
        : CFXC_Object(kDictionary)
    {}
    using Entries = std::map<std::string, std::unique_ptr<CFXC_Object>, FXC_KeyLess>;

    void SetLiteral(const std::string& key, const std::string& text);
    void SetNumber(const std::string& key, double value);
    void SetReference(const std::string& key, std::uint32_t number);
    void SetText(const std::string& key, const std::u16string& text);
    // Takes ownership; an old value under the key is destroyed.
    void SetValue(const std::string& key, std::unique_ptr<CFXC_Object> value);
    void ClearEntries() { m_entries.clear(); }
    const Entries& entries() const { return m_entries; }
    const CFXC_Object* Find(const std::string& key) const;

private:
    Entries m_entries;
};

class CFXC_Array : public CFXC_Object {
public:
    CFXC_Array()
        : CFXC_Object(kArray)
    {}
    // New slots are empty; surplus slots are dropped.
    void Resize(std::size_t count) { m_items.resize(count); }
    void Put(std::size_t index, std::unique_ptr<CFXC_Object> value);
    void Append(std::unique_ptr<CFXC_Object> value) { m_items.push_back(std::move(value)); }
    std::size_t Count() const { return m_items.size(); }
    const std::vector<std::unique_ptr<CFXC_Object>>& items() const { return m_items; }

private:
    std::vector<std::unique_ptr<CFXC_Object>> m_items;
};

class CFXC_Stream : public CFXC_Object {
public:
    CFXC_Stream()
        : CFXC_Object(kStream)
    {}
    CFXC_Dictionary& Dictionary() { return m_dictionary; }
    const std::string& Data() const { return m_data; }
    void SetData(std::string data) { m_data = std::move(data); }

private:
    friend void Serialize(std::string& out, const CFXC_Object* value);
    CFXC_Dictionary m_dictionary;
    std::string m_data;
};

// Appends the value's text; a stream's "/Length" is set to its data length first. An empty
// array slot writes nothing.
void Serialize(std::string& out, const CFXC_Object* value);
// number + " 0 obj\n" + value + "endobj\n".
std::string FormatIndirectObject(std::uint32_t number, const CFXC_Object* value);

std::string FormatInteger(int value);
// "%.3f" without trailing zeros and point: 0.1236 gives "0.124", -0.0004 gives "-0".
std::string FormatNumber(double value);

// The UTC time as the local time of the zone in effect with its offset from UTC.
struct FXC_LocalTime {
    std::tm local {};
    int offsetMinutes = 0;
};
FXC_LocalTime LocalTimeOf(std::time_t utc);
// "(D:YYYYMMDDHHmmSS+HH'mm')", "Z00'00'" for a zero offset.
std::string FormatPdfDate(std::time_t utc);
// "YYYY-MM-DDTHH:mm:SS+HH:mm".
std::string FormatXmpDate(std::time_t utc);

// Name bytes of 0x80 and above, 0x7F, '#', blank, the controls and the delimiters
// ( ) < > [ ] { } / % become "#XX"; the caller puts "/" in front.
std::string EscapeName(const std::string& name);
// A literal string: "(" + the bytes with "(", ")" and "\" escaped and CR, LF as octal + ")".
std::string EscapeLiteral(const std::string& bytes);
// The text in the system code page (UTF-8 here).
std::string ToAnsi(const std::u16string& text);
// ToAnsi cut to 255 bytes at a character boundary, as an escaped literal string.
std::string WrapAnsiString(const std::u16string& text);

// The complete zlib stream of the bytes; empty when zlib fails.
std::string FlateEncode(const void* data, std::size_t length);
// A baseline JPEG of a raster of `width` x `height` R, G, B pixels; empty when the raster is
// smaller than its sizes say.
std::string DctEncode(const void* data, std::size_t size, int width, int height);

}  // namespace qx::fxc

#include "printer_drv/fxc_pdf_object.h"

#include <QString>

#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <zlib.h>

namespace qx::fxc {

bool FXC_KeyLess::operator()(const std::string& a, const std::string& b) const
{
    const std::size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    return c != 0 ? c < 0 : a.size() < b.size();
}

void CFXC_Dictionary::SetLiteral(const std::string& key, const std::string& text)
{
    SetValue(key, std::make_unique<CFXC_Literal>(text));
}

void CFXC_Dictionary::SetNumber(const std::string& key, double value)
{
    SetValue(key, std::make_unique<CFXC_Number>(value));
}

void CFXC_Dictionary::SetReference(const std::string& key, std::uint32_t number)
{
    SetValue(key, std::make_unique<CFXC_Reference>(number));
}

void CFXC_Dictionary::SetText(const std::string& key, const std::u16string& text)
{
    SetValue(key, std::make_unique<CFXC_Text>(text));
}

void CFXC_Dictionary::SetValue(const std::string& key, std::unique_ptr<CFXC_Object> value)
{
    m_entries[key] = std::move(value);
}

const CFXC_Object* CFXC_Dictionary::Find(const std::string& key) const
{
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second.get();
}

void CFXC_Array::Put(std::size_t index, std::unique_ptr<CFXC_Object> value)
{
    if (index >= m_items.size())
        m_items.resize(index + 1);
    m_items[index] = std::move(value);
}

namespace {

void appendTextByte(std::string& out, unsigned char byte)
{
    switch (byte) {
    case 0x28:
        out += "\\(";
        break;
    case 0x29:
        out += "\\)";
        break;
    case 0x5C:
        out += "\\\\";
        break;
    case 0x0A:
        out += "\\012";
        break;
    case 0x0D:
        out += "\\015";
        break;
    default:
        out += char(byte);
    }
}

}  // namespace

void Serialize(std::string& out, const CFXC_Object* value)
{
    if (!value)
        return;
    switch (value->tag()) {
    case CFXC_Object::kLiteral:
        out += static_cast<const CFXC_Literal*>(value)->text;
        out += ' ';
        break;
    case CFXC_Object::kNumber:
        out += FormatNumber(static_cast<const CFXC_Number*>(value)->value);
        out += ' ';
        break;
    case CFXC_Object::kText: {
        out += "(\xFE\xFF";
        for (const char16_t unit : static_cast<const CFXC_Text*>(value)->text) {
            appendTextByte(out, static_cast<unsigned char>(unit >> 8));
            appendTextByte(out, static_cast<unsigned char>(unit & 0xFF));
        }
        out += ") ";
        break;
    }
    case CFXC_Object::kStream: {
        auto* stream = const_cast<CFXC_Stream*>(static_cast<const CFXC_Stream*>(value));
        stream->m_dictionary.SetNumber("/Length", double(stream->m_data.size()));
        Serialize(out, &stream->m_dictionary);
        out += "stream\n";
        out += stream->m_data;
        out += "\nendstream\n";
        break;
    }
    case CFXC_Object::kDictionary:
        out += "<<\n";
        for (const auto& [key, item] : static_cast<const CFXC_Dictionary*>(value)->entries()) {
            out += key;
            out += ' ';
            Serialize(out, item.get());
            out += '\n';
        }
        out += ">>\n";
        break;
    case CFXC_Object::kArray:
        out += "[ ";
        for (const auto& item : static_cast<const CFXC_Array*>(value)->items())
            Serialize(out, item.get());
        out += "] ";
        break;
    case CFXC_Object::kReference:
        out += std::to_string(static_cast<const CFXC_Reference*>(value)->number);
        out += " 0 R ";
        break;
    default:
        break;
    }
}

std::string FormatIndirectObject(std::uint32_t number, const CFXC_Object* value)
{
    std::string text = std::to_string(number) + " 0 obj\n";
    Serialize(text, value);
    text += "endobj\n";
    return text;
}

std::string FormatInteger(int value)
{
    return std::to_string(value);
}

std::string FormatNumber(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text;
}

FXC_LocalTime LocalTimeOf(std::time_t utc)
{
    FXC_LocalTime result;
    std::tm u {};
    gmtime_r(&utc, &u);
    localtime_r(&utc, &result.local);
    const std::tm& l = result.local;
    int offset = (l.tm_hour - u.tm_hour) * 60 + (l.tm_min - u.tm_min);
    const long localDate = (l.tm_year * 13L + l.tm_mon) * 32 + l.tm_mday;
    const long utcDate = (u.tm_year * 13L + u.tm_mon) * 32 + u.tm_mday;
    if (localDate > utcDate)
        offset += 1440;
    else if (localDate < utcDate)
        offset -= 1440;
    result.offsetMinutes = offset;
    return result;
}

namespace {

std::string formatDate(std::time_t utc, const char* format)
{
    const FXC_LocalTime t = LocalTimeOf(utc);
    int offset = t.offsetMinutes;
    char sign = 'Z';
    if (offset > 0) {
        sign = '+';
    } else if (offset < 0) {
        sign = '-';
        offset = -offset;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, t.local.tm_year + 1900, t.local.tm_mon + 1,
        t.local.tm_mday, t.local.tm_hour, t.local.tm_min, t.local.tm_sec, sign, offset / 60,
        offset % 60);
    return buffer;
}

}  // namespace

std::string FormatPdfDate(std::time_t utc)
{
    return formatDate(utc, "(D:%04d%02d%02d%02d%02d%02d%c%02d'%02d')");
}

std::string FormatXmpDate(std::time_t utc)
{
    return formatDate(utc, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d");
}

std::string EscapeName(const std::string& name)
{
    static const char* const delimiters = "()<>[]{}/%";
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x7F || byte <= 0x20 || byte == '#' || std::strchr(delimiters, c)) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "#%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string EscapeLiteral(const std::string& bytes)
{
    std::string out = "(";
    for (const char c : bytes)
        appendTextByte(out, static_cast<unsigned char>(c));
    out += ')';
    return out;
}

std::string ToAnsi(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size())).toStdString();
}

std::string WrapAnsiString(const std::u16string& text)
{
    std::string bytes = ToAnsi(text);
    if (bytes.size() > 255) {
        std::size_t cut = 255;
        // Not inside a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.resize(cut);
    }
    return EscapeLiteral(bytes);
}

std::string FlateEncode(const void* data, std::size_t length)
{
    uLongf size = compressBound(uLong(length));
    std::string out(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, static_cast<const Bytef*>(data),
            uLong(length)) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

namespace {

struct SilentError {
    jpeg_error_mgr manager;
};
void ignoreError(j_common_ptr) {}
void ignoreMessage(j_common_ptr, int) {}

}  // namespace

std::string DctEncode(const void* data, std::size_t size, int width, int height)
{
    if (!data || width <= 0 || height <= 0 || size < std::size_t(width) * std::size_t(height) * 3)
        return {};
    jpeg_compress_struct info {};
    SilentError error {};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = ignoreError;
    error.manager.output_message = ignoreError;
    error.manager.emit_message = ignoreMessage;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    const auto* rows = static_cast<const unsigned char*>(data);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows + std::size_t(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), length);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

}  // namespace qx::fxc

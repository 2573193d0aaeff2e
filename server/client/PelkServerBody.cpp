/*
 * Builds the bytes of request bodies: form bodies as key=value pairs joined by ampersands, and
 * multipart bodies made of parts that each open with a boundary delimiter and headers and close
 * with their own closing delimiter. The multipart builder first sums an estimated size so the
 * whole body is reserved once, then walks the map in key order, sending byte and file values to
 * file parts and text or JSON text to text parts. Every part goes through openPart and closePart;
 * file parts read straight into the reserved body and roll it back when the read fails.
 */
#include "server/client/PelkServerBody.h"

#include "platform/foundation/Log.h"
#include "server/client/NSDjangoStringEncoder.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

void append(ns::Bytes& body, const std::string& text)
{
    body.insert(body.end(), text.begin(), text.end());
}

void openPart(ns::Bytes& body, const std::string& disposition)
{
    // The delimiter starts with CRLF, so even the first part of a body begins with a blank line
    // before its boundary.
    append(body, std::string("\r\n--") + PelkServerBody::boundary + "\r\n");
    append(body, disposition);
    append(body, "Content-Type:application/octet-stream\r\n");
    append(body, "Content-Transfer-Encoding: binary\r\n\r\n");
}

void closePart(ns::Bytes& body)
{
    // The closing delimiter follows each part, so a body of two parts carries two closing
    // delimiters.
    append(body, std::string("\r\n--") + PelkServerBody::boundary + "--\r\n");
}

void appendPart(ns::Bytes& body, const std::string& disposition, const std::uint8_t* content,
                size_t size)
{
    openPart(body, disposition);
    body.insert(body.end(), content, content + size);
    closePart(body);
}

std::string dataDisposition(const std::string& name, const std::string& fileName)
{
    return "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName + "\"\r\n";
}

void appendDataPart(ns::Bytes& body, const std::string& name, const std::string& fileName,
                    const ns::Bytes& data)
{
    appendPart(body, dataDisposition(name, fileName), data.data(), data.size());
}

std::optional<std::uintmax_t> fileSize(const std::string& path)
{
    std::error_code error;
    // The error_code overload reports a missing or unreadable file through error instead of
    // throwing.
    const auto size = std::filesystem::file_size(path, error);
    return error ? std::nullopt : std::optional<std::uintmax_t>(size);
}

// The file's bytes read straight into the body; nothing is appended when it cannot be read
// whole, so the body is as if the part had not been given.
void appendFilePart(ns::Bytes& body, const std::string& name, const std::string& fileName,
                    const std::string& path)
{
    // The deleter closes the file on every return, and a failed fopen leaves a null pointer that
    // skips the part.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    const auto size = fileSize(path);
    if (!file || !size)
        return;
    // The size before the part is kept so that a failed read can cut the body back to exactly
    // where it was.
    const size_t start = body.size();
    openPart(body, dataDisposition(name, fileName));
    const size_t at = body.size();
    body.resize(at + *size);
    // A short read means the file shrank, and a further byte means it grew after its size was
    // taken: a file sized at 10 bytes that now holds 12 returns a byte from fgetc and is dropped.
    if (std::fread(body.data() + at, 1, *size, file.get()) != *size || std::fgetc(file.get()) != EOF) {
        body.resize(start);
        return;
    }
    closePart(body);
}

void appendTextPart(ns::Bytes& body, const std::string& name, const std::string& text)
{
    appendPart(body, "Content-Disposition: form-data; name=\"" + name + "\";\r\n",
               reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

} // namespace

std::string PelkServerBody::form(const PelkServerFields& fields)
{
    std::string body;
    for (const auto& [key, value] : fields) {
        // Only values are encoded, keys go as given; an empty map gives the empty text.
        if (!body.empty())
            body += '&';
        body += key + "=" + NSDjangoStringEncoder::formEncoder(value);
    }
    return body;
}

std::string PelkServerBody::multipartContentType()
{
    return std::string("multipart/form-data; boundary=") + boundary;
}

std::optional<ns::Bytes> PelkServerBody::multipart(const PelkServerParts& parts)
{
    // Videos go whole into the body: one allocation, not a chain of doublings.
    size_t size = 0;
    // Each data or file part counts its content, the key twice (part name and file name) and 256
    // bytes for delimiters and headers; a file whose size cannot be read counts zero, and JSON
    // values count nothing.
    for (const auto& [key, value] : parts)
        if (const auto* data = std::get_if<ns::Bytes>(&value))
            size += data->size() + key.size() * 2 + 256;
        else if (const auto* file = std::get_if<PelkServerFile>(&value))
            size += fileSize(file->path).value_or(0) + key.size() * 2 + 256;
        else if (const auto* text = std::get_if<std::string>(&value))
            size += text->size() + key.size() + 256;
    ns::Bytes body;
    body.reserve(size);
    for (const auto& [key, value] : parts) {
        const auto* data = std::get_if<ns::Bytes>(&value);
        const auto* file = std::get_if<PelkServerFile>(&value);
        if (data || file) {
            // A full stop anywhere but first will do; the name still ends at the first one.
            if (key.find('.', 1) == std::string::npos) {
                ns::logLine("NSData class must set an name.type as key, abc.jpg, bcd.mp4 etc.");
                return std::nullopt;
            }
            if (data)
                appendDataPart(body, key.substr(0, key.find('.')), key, *data);
            else
                appendFilePart(body, key.substr(0, key.find('.')), key, file->path);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            appendTextPart(body, key, *text);
        } else if (const auto& json = std::get<ns::Json>(value); json.is_string()) {
            appendTextPart(body, key, json.get_ref<const std::string&>());
        } else {
            ns::logLine("Need Debug for other type.");
        }
    }
    return body;
}

ns::Bytes PelkServerBody::dataPart(const ns::Bytes& data, const std::string& fileName,
                                        const std::string& dataKey)
{
    ns::Bytes body;
    body.reserve(data.size() + dataKey.size() + fileName.size() + 256);
    appendDataPart(body, dataKey, fileName, data);
    return body;
}

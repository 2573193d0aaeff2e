/*
 * Helpers for messages of the loopback test server. They cover header lookup ignoring case, query
 * and form decoding, splitting multipart bodies, and gzip encoding for replies. The server's
 * reading code fills an HttpRequest through readFormPairs and readMultipart. Handlers then read it
 * through the accessors and build replies with the HttpReply setters.
 */
#include "tests/support/HttpMessage.h"

#include <zlib.h>

#include <cctype>
#include <regex>
#include <strings.h>

namespace testsupport {

namespace {

// A linear scan in arrival order, so for a repeated field the first occurrence wins.
const std::pair<std::string, std::string>* findField(const HeaderFields& fields, const std::string& name)
{
    for (const auto& field : fields)
        if (strcasecmp(field.first.c_str(), name.c_str()) == 0)
            return &field;
    return nullptr;
}

} // namespace

std::string HttpRequest::header(const std::string& name) const
{
    const auto* field = findField(headers, name);
    // A missing field and an empty one both give ""; has() tells them apart.
    return field ? field->second : std::string();
}

bool HttpRequest::has(const std::string& name) const
{
    return findField(headers, name) != nullptr;
}

std::string HttpRequest::param(const std::string& name) const
{
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

std::string HttpRequest::part(const std::string& name) const
{
    auto it = parts.find(name);
    return it == parts.end() ? std::string() : it->second.content;
}

std::string HttpRequest::filename(const std::string& name) const
{
    auto it = parts.find(name);
    return it == parts.end() ? std::string() : it->second.filename;
}

// Every existing Content-Type field, in any letter case, is removed first, so the reply carries
// exactly one.
void HttpReply::setContent(std::string content, const std::string& contentType)
{
    body = std::move(content);
    for (auto it = headers.begin(); it != headers.end();)
        it = strcasecmp(it->first.c_str(), "Content-Type") == 0 ? headers.erase(it) : it + 1;
    headers.emplace_back("Content-Type", contentType);
}

void HttpReply::setHeader(const std::string& name, const std::string& value)
{
    headers.emplace_back(name, value);
}

// setHeader appends, so an earlier Location field is kept alongside the new one.
void HttpReply::setRedirect(const std::string& location, int redirectStatus)
{
    status = redirectStatus;
    setHeader("Location", location);
}

// A '%' is decoded only when two hex digits follow it, so "100%" or "%zz" pass through unchanged.
std::string decodeFormText(const std::string& text, bool plusIsSpace)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+' && plusIsSpace) {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && isxdigit((unsigned char)text[i + 1])
            && isxdigit((unsigned char)text[i + 2])) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// try_emplace makes the first value of a name win: "a=1&a=2" keeps 1, and query pairs read before
// a form body take precedence over it.
void readFormPairs(const std::string& text, std::map<std::string, std::string>& into)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('&', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(at, end - at);
        const size_t equals = pair.find('=');
        // Empty pairs from "&&" are skipped, and a pair without '=' gets an empty value: "x&&y=2"
        // gives x = "" and y = "2".
        if (!pair.empty())
            into.try_emplace(decodeFormText(pair.substr(0, equals)),
                equals == std::string::npos ? "" : decodeFormText(pair.substr(equals + 1)));
        at = end + 1;
    }
}

std::map<std::string, HttpRequest::Part> readMultipart(const std::string& body, const std::string& boundary)
{
    std::map<std::string, HttpRequest::Part> parts;
    // Requiring CRLF after the boundary keeps the final "--boundary--" from being taken as the
    // start of a part.
    const std::string open = "--" + boundary + "\r\n";
    const std::string close = "\r\n--" + boundary;
    // " name=" and not the tail of "filename=".
    static const std::regex nameField(R"re((?:^|[;\s])name="([^"]*)")re", std::regex::icase);
    static const std::regex filenameField(R"re(filename="([^"]*)")re", std::regex::icase);
    static const std::regex typeField(R"re((?:^|\r\n)Content-Type:\s*([^\r\n]*))re", std::regex::icase);
    for (size_t at = body.find(open); at != std::string::npos; at = body.find(open, at)) {
        const size_t fields = at + open.size();
        const size_t content = body.find("\r\n\r\n", fields);
        if (content == std::string::npos)
            break;
        const std::string head = body.substr(fields, content - fields);
        // The search starts past the blank line, so a delimiter inside the head is never taken as
        // the part's end.
        const size_t end = body.find(close, content + 4);
        if (end == std::string::npos)
            break;
        std::smatch match;
        std::string name;
        HttpRequest::Part part;
        if (std::regex_search(head, match, nameField))
            name = match[1];
        if (std::regex_search(head, match, filenameField))
            part.filename = match[1];
        if (std::regex_search(head, match, typeField))
            part.contentType = match[1];
        part.content = body.substr(content + 4, end - content - 4);
        // Unlike form fields, a repeated part name keeps the last part. A part with no name is
        // stored under "".
        parts[name] = std::move(part);
        // If "--" follows, the closing delimiter does not match `open`, and the next find moves
        // past it.
        at = end + 2; // the next part's delimiter starts after the CRLF
    }
    return parts;
}

std::string gzipped(const std::string& text)
{
    z_stream z {};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY); // 31: gzip wrapper
    // The 32 spare bytes cover the gzip header and trailer on top of compressBound, so the single
    // Z_FINISH call has enough output room to finish.
    std::string out(compressBound(uLong(text.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace testsupport

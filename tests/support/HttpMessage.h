#pragma once
// A request as the loopback HTTP server received it, and the reply a test gives it.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using HeaderFields = std::vector<std::pair<std::string, std::string>>; // as they came, in order

struct HttpRequest {
    struct Part {
        std::string filename; // empty for a text part
        std::string contentType;
        std::string content;
    };
    std::string method;
    std::string target; // path and query as they came, undecoded
    std::string path;   // without the query, percent-decoded
    std::string version; // "HTTP/1.1"
    HeaderFields headers;
    std::string body; // the bytes exactly as they came
    // The decoded query and form fields (first of a name wins), and the multipart parts.
    std::map<std::string, std::string> params;
    std::map<std::string, Part> parts;
    std::vector<std::string> matches; // the route's groups; [0] is the whole path
    double at = 0; // seconds since the server started

    // Names in any case; none of the name gives "".
    std::string header(const std::string& name) const;
    bool has(const std::string& name) const;
    std::string param(const std::string& name) const;
    bool hasParam(const std::string& name) const { return params.count(name) != 0; }
    std::string part(const std::string& name) const;
    std::string filename(const std::string& name) const;
    bool hasPart(const std::string& name) const { return parts.count(name) != 0; }
};

struct HttpReply {
    int status = 200;
    HeaderFields headers;
    std::string body;
    double delay = 0;  // seconds waited before the answer is sent
    bool drop = false; // close the connection without an answer

    void setContent(std::string content, const std::string& contentType);
    void setHeader(const std::string& name, const std::string& value); // adds one more field
    void setRedirect(const std::string& location, int redirectStatus = 302);
};

// `text` gzip-encoded, for answers sent with "Content-Encoding: gzip".
std::string gzipped(const std::string& text);

// "a+b%21" -> "a b!"; a path keeps its "+".
std::string decodeFormText(const std::string& text, bool plusIsSpace = true);
// Adds the pairs of "a=1&b=2" to `into`, decoded; a name already there keeps its value.
void readFormPairs(const std::string& text, std::map<std::string, std::string>& into);
// The parts of a multipart body with that boundary. Each part runs from "--boundary" CRLF to
// the next CRLF "--boundary", so both the common layout and one that closes every part with
// its own closing delimiter are read.
std::map<std::string, HttpRequest::Part> readMultipart(const std::string& body, const std::string& boundary);

} // namespace testsupport

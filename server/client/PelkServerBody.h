#pragma once
// The request bodies the server client sends: the form body of a verified POST and the
// multipart body of an upload, byte for byte as the site's server reads them. Dictionaries
// are ordered by key, so the same fields always give the same bytes.
// Safe on any thread; a multipart body that reads files (a large upload) is built on a worker.
// A multipart dictionary whose data key is not of the form name.type gives no body at all.

#include "platform/foundation/Forward.h"
#include "platform/foundation/Json.h"

#include <map>
#include <optional>
#include <string>
#include <variant>

// Form fields: key and the value as typed; values are encoded on the way out.
using PelkServerFields = std::map<std::string, std::string>;
// Data read from a file as the body is built, straight into it: a movie is not held once
// for the part and again for the body. A file that cannot be read leaves its part out, as
// missing data would.
struct PelkServerFile {
    std::string path;
};
// A multipart value: text becomes a text part, data or a file a file part; any other kind of
// value (a number, a list, null) is skipped. A JSON text counts as text.
using PelkServerPart = std::variant<std::string, ns::Bytes, ns::Json, PelkServerFile>;
using PelkServerParts = std::map<std::string, PelkServerPart>;

class PelkServerBody {
public:
    static constexpr const char* boundary = "TolmevardPostRequest";

    // "key=value" pairs joined by "&", values over the form reserved set.
    static std::string form(const PelkServerFields& fields);

    // "multipart/form-data; boundary=TolmevardPostRequest"
    static std::string multipartContentType();
    // Every part closes with its own closing delimiter. Data keys name "name.type": the part
    // is named by the text before the first full stop and the file by the whole key; a data
    // key without such a full stop logs and gives none.
    static std::optional<ns::Bytes> multipart(const PelkServerParts& parts);
    // One file part, names taken as the caller gives them.
    static ns::Bytes dataPart(const ns::Bytes& data, const std::string& fileName,
                                   const std::string& dataKey);
};

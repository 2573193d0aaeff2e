#pragma once
// The error a media operation ends with: a kind to branch on and a text for people (the
// decoder's or encoder's own message included).

#include <string>

namespace av {

struct Error {
    enum class Code {
        cannotOpen,      // no such file, unreachable address, not a media container
        noMedia,         // the container holds no stream the operation can use
        cannotDecode,
        cannotEncode,
        cannotSave,      // the output file could not be written
        cancelled,
        invalidArgument, // a call made without what it needs (no output address, no preset)
    };
    Code code = Code::cannotOpen;
    std::string description;

    // "Media error N: description", N being the code's place in the list above.
    std::string text() const;
};

} // namespace av

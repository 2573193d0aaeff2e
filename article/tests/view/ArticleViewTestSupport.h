#pragma once
// What the article screen's tests share: a fresh home folder (cache, cookies, error page), the
// shared PelkServer pointed at a loopback server, face replies, and run-loop helpers.

#include "platform/foundation/Base64.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "server/client/PelkServer.h"
#include "tests/support/HttpServer.h"
#include "server/tests/ServerTestSupport.h"
#include "tests/support/Wait.h"

#include <vector>

namespace articletest {

// Runs the main loop until `done` or the time-out; true when `done` came.
inline bool runUntil(const std::function<bool()>& done, double timeout = 20)
{
    return testsupport::waitUntil(done, timeout);
}

inline void settle(double seconds = 0.05)
{
    ns::RunLoop::main().runFor(seconds);
}

// Points the shared server client at 127.0.0.1:`port` over plain HTTP.
inline void useLoopback(int port)
{
    auto server = PelkServer::shareServer();
    server->setServer("127.0.0.1");
    server->setPort(port);
    server->setRequestHttps(false);
}

// A PNG of one colour, `side` pixels square.
inline std::vector<std::uint8_t> pngOfColour(int side, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < side * side; ++i)
        rgba.insert(rgba.end(), {r, g, b, 255});
    auto image = cg::Image::imageWithCGImage(cg::Bitmap::fromRGBA(side, side, rgba.data(), true));
    return cg::ImagePNGRepresentation(image).value();
}

// The user JSON the site sends for "pelk/userface?id=": the face as Base64.
inline std::string faceReply(const std::vector<std::uint8_t>& png)
{
    return std::string(R"({"accountID": 8, "username": "ann@example.org", "face": ")") +
           ns::base64Encode(png) + "\"}";
}

} // namespace articletest

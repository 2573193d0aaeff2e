#pragma once
// Declarations of platform/net (ns), for headers that only name its types.

#include <cstdint>
#include <vector>

namespace ns {

// Raw bytes: request and response bodies (the same alias as platform/foundation's).
using Bytes = std::vector<std::uint8_t>;

class HTTPURLResponse;
class URL;
class URLError;
class URLRequest;
class URLSession;
class URLSessionDataTask;

} // namespace ns

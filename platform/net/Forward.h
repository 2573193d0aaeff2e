#pragma once
// Declarations of platform/net (ns), for headers that only name its types.

#include "platform/foundation/Forward.h" // ns::Bytes

namespace ns {

class HTTPURLResponse;
class URL;
class URLError;
class URLRequest;
class URLSession;
class URLSessionDataTask;

} // namespace ns

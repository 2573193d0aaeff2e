#pragma once
// Opening an address with the system: a web page in the default browser, a "file://" folder in
// the file browser, through GIO's default handler for the address's scheme or type. No shell
// is involved and the address is passed as one argument. The completion, when given, runs on
// the main queue with true when a handler was started; an address that is not a valid absolute
// URI, or one that no application handles, gives false and a log line.

#include <functional>
#include <string>

namespace ns {

void openURL(const std::string& url, std::function<void(bool success)> completion = nullptr);

} // namespace ns

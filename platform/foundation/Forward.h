#pragma once
// Declarations of platform/foundation (ns), for headers that only name its types.

#include <cstdint>
#include <vector>

namespace ns {

// Raw bytes: file contents, digests, decoded Base64, defaults values.
using Bytes = std::vector<std::uint8_t>;

class Bundle;
class Date;
class DateFormatter;
class Device;
class FileManager;
class Notification;
class NotificationCenter;
class RunLoop;
class Timer;
class UserDefaults;
struct Clock;
struct JSONSerialization;
struct PropertyList;
enum class UserInterfaceIdiom;

} // namespace ns

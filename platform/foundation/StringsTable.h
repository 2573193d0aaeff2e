#pragma once
// A strings table: the platform's text format, UTF-8, `"key" = "value";` entries with /* */ and
// // comments and the escapes \" \\ \n \t \r and \UXXXX. A malformed file keeps the entries
// read before the fault. Pure functions, any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ns {

using StringsTable = std::map<std::string, std::string>;

// None when the text is malformed; `partial`, when given, receives what was read before.
std::optional<StringsTable> parseStringsTable(std::string_view text, StringsTable* partial = nullptr);

} // namespace ns

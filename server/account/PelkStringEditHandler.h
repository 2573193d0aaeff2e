#pragma once
// What the text editors report: whether the final text differs from the editor's default
// value, and the final text. The editors keep a copy of the caller's handler and call it on the
// main thread, once per confirmation, before they close.

#include <functional>
#include <string>

using PelkStringEditHandler = std::function<void(bool changed, const std::string& value)>;

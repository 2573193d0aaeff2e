#pragma once
// Path texts, "/"-separated, as the platform splits them. Pure functions, any thread.

#include <string>
#include <string_view>

namespace ns {

// "/a/b.txt" -> "b.txt", "/a/b/" -> "b", "/" -> "/", "" -> "".
std::string lastPathComponent(std::string_view path);
// "/a/b.txt" -> "/a", "b" -> "", "/a" -> "/".
std::string deletingLastPathComponent(std::string_view path);
// "/a" + "b" -> "/a/b", with exactly one "/" between; an empty component gives the path.
std::string appendingPathComponent(std::string_view path, std::string_view component);
// "b.tar.gz" -> "gz"; "" when the last component has no extension.
std::string pathExtension(std::string_view path);
// "file:///home/a%20b" form of an absolute path; none of it is read from the disk.
std::string fileURLWithPath(std::string_view path);

} // namespace ns

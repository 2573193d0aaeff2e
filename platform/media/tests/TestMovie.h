#pragma once
// Movies made by the tests themselves: FFmpeg's command-line tool encodes a synthetic picture
// (blue, with a red block in the top-left corner) and a tone, and a remux step writes the
// display matrix that the tool of this FFmpeg cannot set.

#include "platform/graphics/Color.h"

#include <string>
#include <utility>
#include <vector>

namespace av::test {

struct MovieSpec {
    int width = 320;
    int height = 240;
    double seconds = 1.0;
    int rate = 25;
    bool video = true;
    bool audio = true;
    std::string container = "mov";
    // (a, b, c, d) of the display matrix; none when all zero.
    double matrix[4] = {0, 0, 0, 0};
    std::vector<std::pair<std::string, std::string>> metadata;
};

// A new empty folder under the system's temporary folder, unique to this process and call.
std::string makeTemporaryFolder();
// Writes the movie to `path`; fails the running test when the tool fails.
void makeMovie(const std::string& path, const MovieSpec& spec);

// What a file's first stream of a kind holds, read with libavformat: the number of its
// packets (frames, for video) and its length in seconds (0 when the container names none).
struct StreamCount {
    int packets = 0;
    double seconds = 0;
};
StreamCount countStream(const std::string& path, bool video);

// The red block's share of the picture: 1/4 of the width and of the height.
inline bool isRed(cg::Color c) { return c.red > 0.7 && c.green < 0.3 && c.blue < 0.3 && c.alpha == 1; }
inline bool isBlue(cg::Color c) { return c.red < 0.3 && c.green < 0.3 && c.blue > 0.7 && c.alpha == 1; }

} // namespace av::test

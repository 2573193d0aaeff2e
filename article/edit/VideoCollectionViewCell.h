#pragma once
// The video tile of the article editor's video strip. For now it holds only its class
// operation, the length text of a video, which the article screen's video row shares.
// Any thread: it keeps no state.

#include <string>

class VideoCollectionViewCell {
public:
    // "0:07", "0:42", "59:59", "1:0:00" for a length in seconds; the fraction is dropped.
    // A negative or not-a-number length reads as 0.
    static std::string durationString(float seconds);
};

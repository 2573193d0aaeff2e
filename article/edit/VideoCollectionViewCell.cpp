#include "article/edit/VideoCollectionViewCell.h"

#include "platform/foundation/Log.h"

#include <cmath>

std::string VideoCollectionViewCell::durationString(float seconds)
{
    // Whole seconds as a double, so lengths past the range of a long still format.
    double n = std::trunc(double(seconds));
    if (!std::isfinite(n) || !(n > 0))
        n = 0; // also turns -0 into 0, which would print as "-0"
    if (n < 10)
        return ns::format("0:0%.0f", n);
    if (n < 60)
        return ns::format("0:%.0f", n);
    if (n < 3600)
        return ns::format("%.0f:%02ld", std::floor(n / 60), long(std::fmod(n, 60)));
    return ns::format("%.0f:%s", std::floor(n / 3600), durationString(float(std::fmod(n, 3600))).c_str());
}

#pragma once
// The pieces of a location text that an image and a video item keep: a video's come from the
// movie's ISO 6709 location; nothing sets or reads an image's. Main thread; plain fields.

#include <optional>
#include <string>

class NSArticleMediaLocation {
public:
    const std::optional<std::string>& altitude() const { return m_altitude; }
    void setAltitude(std::optional<std::string> altitude) { m_altitude = std::move(altitude); }
    const std::optional<std::string>& longitude() const { return m_longitude; }
    void setLongitude(std::optional<std::string> longitude) { m_longitude = std::move(longitude); }
    const std::optional<std::string>& latitude() const { return m_latitude; }
    void setLatitude(std::optional<std::string> latitude) { m_latitude = std::move(latitude); }

protected:
    NSArticleMediaLocation() = default;
    ~NSArticleMediaLocation() = default;

private:
    std::optional<std::string> m_altitude;
    std::optional<std::string> m_longitude;
    std::optional<std::string> m_latitude;
};

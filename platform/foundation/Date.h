#pragma once
// A moment in time: seconds since 1970-01-01 00:00:00 UTC with their fraction. "Now" comes
// from the injectable Clock.

#include <compare>

namespace ns {

class Date {
public:
    Date() = default;
    explicit Date(double secondsSince1970) : m_seconds(secondsSince1970) {}
    static Date now();

    double timeIntervalSince1970() const { return m_seconds; }
    double timeIntervalSinceDate(const Date& other) const { return m_seconds - other.m_seconds; }
    // Negative for a moment in the past.
    double timeIntervalSinceNow() const;

    auto operator<=>(const Date&) const = default;

private:
    double m_seconds = 0;
};

} // namespace ns

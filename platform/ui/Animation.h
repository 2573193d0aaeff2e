#pragma once
// An animation of one numeric layer property, named by key path: "opacity", "cornerRadius",
// "transform.rotation" (or "transform.rotation.z"), "transform.scale", "position.x",
// "position.y". It changes what is drawn, not the layer's model value. It starts when added to a
// layer, runs `duration` seconds per cycle, `repeatCount` cycles (0 counts as one; HUGE_VALF or
// FLT_MAX repeats for ever) and then is removed, or, with `removedOnCompletion` false and a
// forwards fill, keeps showing its last value. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class Animation {
public:
    enum class FillMode { Removed, Forwards, Backwards, Both };
    enum class Timing { Linear, EaseIn, EaseOut, EaseInEaseOut };

    virtual ~Animation() = default;

    const std::string& keyPath() const { return m_keyPath; }
    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }
    float repeatCount() const { return m_repeatCount; }
    void setRepeatCount(float count) { m_repeatCount = count; }
    bool isRemovedOnCompletion() const { return m_removedOnCompletion; }
    void setRemovedOnCompletion(bool removed) { m_removedOnCompletion = removed; }
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode) { m_fillMode = mode; }
    Timing timing() const { return m_timing; }
    void setTiming(Timing timing) { m_timing = timing; }
    // Called once when the animation ends or is removed: true when it ran to its end.
    void setCompletion(std::function<void(bool finished)> completion) { m_completion = std::move(completion); }

    // The value shown `elapsed` seconds after the start; none once it no longer applies.
    std::optional<double> valueAtElapsed(double elapsed) const;
    bool isFinishedAtElapsed(double elapsed) const;
    bool repeatsForever() const;

    // Used by the layer.
    void start(double time) { m_beginTime = time; }
    double beginTime() const { return m_beginTime; }
    void finish(bool finished);

protected:
    explicit Animation(std::string keyPath) : m_keyPath(std::move(keyPath)) {}
    // The value at `progress` 0..1 of one cycle, after the timing curve.
    virtual double interpolate(double progress) const = 0;

private:
    double applyTiming(double progress) const;

    std::string m_keyPath;
    double m_duration = 0.25;
    float m_repeatCount = 0;
    bool m_removedOnCompletion = true;
    FillMode m_fillMode = FillMode::Removed;
    Timing m_timing = Timing::Linear;
    std::function<void(bool)> m_completion;
    double m_beginTime = 0;
    bool m_done = false;
};

}

#pragma once
// Work done off the main thread for an owner (a row, a tile, a screen): `run` does `work` on a
// worker and hands its result to `done` on the main queue, unless the owner was reused
// (`cancel`) or is gone by then: a late answer would show one item's picture in the row of
// another. Work that has not started when it is dropped does not start. Answers come in the
// order their work ends, not the order it was asked for: an owner that shows only its latest
// answer calls `cancel` before `run`.
// Main thread only: `run`, `cancel`, `busy` and the owner's end; `work` runs on the queue's
// thread and must touch nothing of the owner.

#include "platform/foundation/MainThreadCheck.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace ns {

class WorkOwner {
public:
    explicit WorkOwner(WorkQueue& queue = WorkQueue::shared())
        : m_state(std::make_shared<State>()), m_queue(&queue)
    {
    }
    ~WorkOwner() { m_state->generation.fetch_add(1); }
    WorkOwner(const WorkOwner&) = delete;
    WorkOwner& operator=(const WorkOwner&) = delete;

    template <class Work, class Done>
    void run(Work work, Done done)
    {
        NS_REQUIRE_MAIN_THREAD();
        using Result = std::invoke_result_t<Work&>;
        // One box travels to the worker and back, so work, answer and result may be move-only.
        struct Job {
            std::weak_ptr<State> owner;
            unsigned generation;
            Work work;
            Done done;
            std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
        };
        auto job = std::make_shared<Job>(Job{m_state, m_state->generation.load(), std::move(work), std::move(done), {}});
        ++m_state->pending;
        m_queue->async([job]() mutable {
            if (!current(job->owner, job->generation))
                return;
            if constexpr (std::is_void_v<Result>) {
                job->work();
                job->result.emplace(true);
            } else {
                job->result.emplace(job->work());
            }
            dispatchMain([job = std::move(job)] {
                if (!deliverable(job->owner, job->generation))
                    return;
                if constexpr (std::is_void_v<Result>)
                    job->done();
                else
                    job->done(std::move(*job->result));
            });
        });
    }

    // Drops every answer on its way (the owner now shows something else).
    void cancel()
    {
        NS_REQUIRE_MAIN_THREAD();
        m_state->generation.fetch_add(1);
        m_state->pending = 0;
    }
    // Work asked for and not answered or dropped yet.
    bool busy() const
    {
        NS_REQUIRE_MAIN_THREAD();
        return m_state->pending > 0;
    }

private:
    struct State {
        std::atomic<unsigned> generation{0};
        int pending = 0; // main thread only
    };

    static bool current(const std::weak_ptr<State>& weak, unsigned generation)
    {
        auto state = weak.lock();
        return state && state->generation.load() == generation;
    }
    static bool deliverable(const std::weak_ptr<State>& weak, unsigned generation)
    {
        auto state = weak.lock();
        if (!state || state->generation.load() != generation)
            return false;
        if (state->pending > 0)
            --state->pending;
        return true;
    }

    std::shared_ptr<State> m_state;
    WorkQueue* m_queue;
};

} // namespace ns

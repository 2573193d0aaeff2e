// What a caller of the request manager waits for: a fresh hit against reading the same body
// file directly, and a thousand mixed requests (fresh, revalidated, downloaded, joined, failed)
// through the ten-task pool against a loopback server, and the start's look for a killed run's
// temporaries in a large cache.

#include "server/cache/PelkCache.h"
#include "server/cache/PelkRequestManager.h"
#include "tests/support/PelkCacheTestServer.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

PelkRequestManager& manager() { return PelkRequestManager::defaultPelkRequestManager(); }
PelkCache& cache() { return PelkCache::sharePelkCache(); }

std::string freshAddress(std::int64_t size) { return "http://127.0.0.1:9/fresh/" + std::to_string(size); }

void storeFresh(std::int64_t size)
{
    cache().saveDataForKey(freshAddress(size), ns::Bytes(static_cast<size_t>(size), 0x5a), "\"b\"", "M", 3600);
}

// The same rhythm as the fresh hits below (a call, then the loop idles until an answer 0.01 s
// later), so both start from the same cold caches.
void BM_ReadBodyFile(benchmark::State& state)
{
    storeFresh(state.range(0));
    const std::string body = cache().getFileForHash(cache().hashForKey(freshAddress(state.range(0))), false) + ".dat";
    for (auto _ : state) {
        auto start = Clock::now();
        auto data = ns::FileManager::contentsOfFile(body);
        auto elapsed = Clock::now() - start;
        benchmark::DoNotOptimize(data);
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        ns::RunLoop::main().runFor(0.01);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Only the call is timed; the answer 0.01 s later, which frees the task, is waited for outside.
void BM_FreshRequest(benchmark::State& state)
{
    storeFresh(state.range(0));
    const std::string address = freshAddress(state.range(0));
    bool answered = false;
    for (auto _ : state) {
        answered = false;
        auto start = Clock::now();
        auto data = manager().request(address, [&](auto&, bool, auto&) { answered = true; });
        auto elapsed = Clock::now() - start;
        benchmark::DoNotOptimize(data);
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        if (!data || !ns::RunLoop::main().runUntil([&] { return answered; }, 5))
            state.SkipWithError("the fresh hit was not served");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_ThousandMixedRequests(benchmark::State& state)
{
    PelkCacheTestServer server;
    constexpr int kAddresses = 200;
    const std::string body(16 * 1024, 'm');
    auto address = [&](int i) { return server.url("/media/" + std::to_string(i)); };
    // By the last digit: 0-3 fresh, 4-6 stale and answered 304, 7-8 downloaded, 9 missing (404).
    auto prepare = [&] {
        std::filesystem::remove_all(cache().rootPath());
        for (int i = 0; i < kAddresses; ++i) {
            const int kind = i % 10;
            const std::string path = "/media/" + std::to_string(i);
            if (kind <= 3)
                cache().saveDataForKey(address(i), ns::Bytes(body.begin(), body.end()), "\"f\"", "M", 3600);
            else if (kind <= 6) {
                cache().saveDataForKey(address(i), ns::Bytes(body.begin(), body.end()), "\"s\"", "M", 0);
                server.setReply(path, {304, "", std::nullopt, std::nullopt, std::nullopt});
            } else if (kind <= 8)
                server.setReply(path, {200, body, "\"d\"", "M", std::nullopt});
        }
    };

    int sent = 0, joined = 0, dropped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        const int before = server.totalRequests();
        state.ResumeTiming();

        int issued = 0, answered = 0, expected = 0;
        int previous = 0;
        while (issued < 1000) {
            // Every tenth request asks again for the address before it, joining it when in flight.
            const int index = issued % 10 == 9 ? previous : (issued * 7) % kAddresses;
            if (!manager().getFreeTask()) {
                ns::RunLoop::main().runUntil([&] { return manager().getFreeTask() != nullptr; }, 5);
                continue;
            }
            bool inFlight = false;
            for (const auto& task : manager().existTaskArray())
                inFlight |= task->urlString() == address(index);
            joined += inFlight;
            manager().request(address(index), [&](auto&, bool, auto&) { ++answered; });
            ++expected;
            ++issued;
            previous = index;
        }
        if (!ns::RunLoop::main().runUntil([&] { return answered == expected; }, 10))
            state.SkipWithError("answers are missing");
        dropped += expected - answered;

        state.PauseTiming();
        sent += server.totalRequests() - before;
        state.ResumeTiming();
    }
    state.counters["requests/s"] = benchmark::Counter(1000.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["GETs/round"] = static_cast<double>(sent) / state.iterations();
    state.counters["joins/round"] = static_cast<double>(joined) / state.iterations();
    state.counters["unanswered"] = dropped;
}

// What the start pays to look for a killed run's temporaries in a cache of N entries (four
// files each, spread over the digest folders) that holds none.
void BM_RemoveLeftovers(benchmark::State& state)
{
    std::filesystem::remove_all(cache().rootPath());
    for (std::int64_t i = 0; i < state.range(0); ++i)
        cache().saveDataForKey("http://127.0.0.1:9/entry/" + std::to_string(i), ns::Bytes(64, 0x5a), "\"e\"", "M", 3600);
    int removed = 0;
    for (auto _ : state)
        removed += cache().removeLeftovers();
    if (removed != 0)
        state.SkipWithError("a temporary was found where none was left");
    std::filesystem::remove_all(cache().rootPath());
}

BENCHMARK(BM_ReadBodyFile)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->UseManualTime()->Iterations(300);
BENCHMARK(BM_FreshRequest)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->UseManualTime()->Iterations(300);
BENCHMARK(BM_RemoveLeftovers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ThousandMixedRequests)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // A home folder of its own, so the benchmark never touches a real cache.
    std::string home = (std::filesystem::temp_directory_path() / "pelk-cache-bench-XXXXXX").string();
    if (!::mkdtemp(home.data()))
        return 1;
    ::setenv("MARLOWEN_HOME", home.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}

// What a caller of the request manager waits for: a fresh hit against reading the same body
// file directly, and a thousand mixed requests (fresh, revalidated, downloaded, joined, failed)
// through the ten-task pool against a loopback server, and the start's look for a killed run's
// temporaries in a large cache.

#include "server/cache/PelkCache.h"
#include "server/cache/PelkCacheFile.h"
#include "server/cache/PelkRequestManager.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PelkCacheTestServer.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <vector>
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

// A loopback server that sends `size` bytes of body with their length announced, in pieces of
// a megabyte, optionally as a ready-made gzip-encoded body instead.
void streamAnswer(int fd, testsupport::LoopbackServer& self, std::uint64_t size, const std::string* encoded)
{
    self.readRequestHead(fd);
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nConnection: close\r\nContent-Length: "
        + std::to_string(encoded ? encoded->size() : size) + (encoded ? "\r\nContent-Encoding: gzip" : "") + "\r\n\r\n";
    testsupport::LoopbackServer::sendAll(fd, head);
    if (encoded) {
        testsupport::LoopbackServer::sendAll(fd, *encoded);
        return;
    }
    const std::string piece(1 << 20, 'v');
    for (std::uint64_t sent = 0; sent < size; sent += piece.size())
        if (::send(fd, piece.data(), size_t(std::min<std::uint64_t>(piece.size(), size - sent)), MSG_NOSIGNAL) <= 0)
            return;
}

// A movie of 1 GB through `requestFile`: it streams to the cache as it arrives. Beside it the
// floor, reading the same file once, and the peak memory above the start of each.
void BM_MediaDownload1GB(benchmark::State& state)
{
    constexpr std::uint64_t kSize = 1ull << 30;
    for (auto _ : state) {
        testsupport::LoopbackServer server([](int fd, testsupport::LoopbackServer& self) { streamAnswer(fd, self, kSize, nullptr); });
        const std::string address = server.url("/movie-" + std::to_string(state.iterations()) + ".mp4");
        testsupport::resetPeakResident();
        const long before = testsupport::statusKilobytes("VmRSS:");
        auto start = Clock::now();
        std::shared_ptr<const PelkCacheFile> file;
        bool answered = false;
        manager().requestFile(address, [&](auto& f, bool, auto&) { file = f, answered = true; });
        ns::RunLoop::main().runUntil([&] { return answered; }, 600);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const long peak = testsupport::statusKilobytes("VmHWM:");
        if (!file || file->size() != kSize) {
            state.SkipWithError("the download failed");
            break;
        }
        file.reset();

        // The floor: the same file read once, in pieces of a megabyte.
        const std::string body = cache().getFileForHash(cache().hashForKey(address), false) + ".dat";
        testsupport::resetPeakResident();
        const long readBefore = testsupport::statusKilobytes("VmRSS:");
        auto readStart = Clock::now();
        std::ifstream in(body, std::ios::binary);
        std::vector<char> piece(1 << 20);
        while (in.read(piece.data(), std::streamsize(piece.size())) || in.gcount() > 0) {
        }
        state.counters["read_file_s"] = std::chrono::duration<double>(Clock::now() - readStart).count();
        state.counters["read_peak_above_start_MB"] = (testsupport::statusKilobytes("VmHWM:") - readBefore) / 1024.0;
        state.counters["download_s"] = seconds;
        state.counters["download_peak_above_start_MB"] = (peak - before) / 1024.0;
        state.SetIterationTime(seconds);
        manager().removeCacheForUrl(address);
    }
}

// About 10 MB of gzip that inflates to 10 GB, sent as a movie and as a picture: how long until
// the handler hears the error, and the peak memory above the start. The program goes on.
void BM_GzipBomb10GB(benchmark::State& state)
{
    static const std::string bomb = [] {
        z_stream z {};
        deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
        const std::string zeros(1 << 24, '\0');
        std::string out;
        std::vector<char> buffer(1 << 20);
        for (int i = 0; i < 640; ++i) { // 640 x 16 MB = 10 GB
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            z.avail_in = uInt(zeros.size());
            do {
                z.next_out = reinterpret_cast<Bytef*>(buffer.data());
                z.avail_out = uInt(buffer.size());
                deflate(&z, i == 639 ? Z_FINISH : Z_NO_FLUSH);
                out.append(buffer.data(), buffer.size() - z.avail_out);
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
        return out;
    }();
    const bool asFile = state.range(0) != 0;
    for (auto _ : state) {
        testsupport::LoopbackServer server([](int fd, testsupport::LoopbackServer& self) { streamAnswer(fd, self, 0, &bomb); });
        const std::string address = server.url(asFile ? "/bomb.mp4" : "/bomb.jpg");
        testsupport::resetPeakResident();
        const long before = testsupport::statusKilobytes("VmRSS:");
        auto start = Clock::now();
        std::optional<std::string> error;
        bool answered = false;
        if (asFile)
            manager().requestFile(address, [&](auto&, bool, auto& e) { error = e, answered = true; });
        else
            manager().request(address, [&](auto&, bool, auto& e) { error = e, answered = true; });
        ns::RunLoop::main().runUntil([&] { return answered; }, 120);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!answered || !error) {
            state.SkipWithError("no error for the bomb");
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["sent_MB"] = bomb.size() / 1048576.0;
        state.counters["seconds_to_error"] = seconds;
        state.counters["peak_above_start_MB"] = (testsupport::statusKilobytes("VmHWM:") - before) / 1024.0;
    }
}

BENCHMARK(BM_ReadBodyFile)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->UseManualTime()->Iterations(300);
BENCHMARK(BM_FreshRequest)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->UseManualTime()->Iterations(300);
BENCHMARK(BM_RemoveLeftovers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ThousandMixedRequests)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_MediaDownload1GB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipBomb10GB)->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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

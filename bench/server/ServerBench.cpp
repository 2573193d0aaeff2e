// How long the server client spends on the main thread before an upload starts (the whole
// body is built in memory there), and how fast values are encoded.
#include "server/client/NSDjangoStringEncoder.h"
#include "server/client/PelkServerBody.h"

#include <benchmark/benchmark.h>

namespace {

void multipartVideo(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    const PelkServerParts parts = {{"video.mp4", ns::Bytes(size, 0x5A)}, {"text", std::string("caption")}};
    for (auto _ : state)
        benchmark::DoNotOptimize(PelkServerBody::multipart(parts));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(multipartVideo)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// The floor for the above: one copy of the same bytes into fresh memory.
void plainCopy(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    const ns::Bytes source(size, 0x5A);
    for (auto _ : state) {
        ns::Bytes copy(source.begin(), source.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(plainCopy)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

void formEncodeComment(benchmark::State& state)
{
    std::string text;
    while (text.size() < 64 * 1024)
        text += "A comment & a reply = \xC3\xA9t\xC3\xA9 / 100% sure? ";
    for (auto _ : state)
        benchmark::DoNotOptimize(PelkServerBody::form({{"text", text}}));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(formEncodeComment);

} // namespace

BENCHMARK_MAIN();

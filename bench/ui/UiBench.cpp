// Drawing a full 1280 x 800 window of labels, buttons and pictures, beside filling the same
// surface once; and laying out the same labels the first time against again (measurement cache).
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <iterator>
#include <string>

#include <unistd.h>

using namespace ui;
using cg::Color;
using cg::Rect;

namespace {

constexpr int columns = 10;
constexpr int rows = 10; // a hundred cells, each a picture, a label and a button

std::shared_ptr<cg::Image> picture()
{
    cg::beginImageContextWithOptions({64, 64}, false, 1);
    for (int i = 0; i < 4; ++i) {
        cg::setColor(Color(0.2 * i, 0.5, 1 - 0.2 * i, 1));
        cg::rectFill(Rect(i * 16, 0, 16, 64));
    }
    auto image = cg::imageFromCurrentImageContext();
    cg::endImageContext();
    return image;
}

std::shared_ptr<cg::Image> solid(Color color)
{
    cg::beginImageContextWithOptions({1, 1}, false, 1);
    cg::setColor(color);
    cg::rectFill(Rect(0, 0, 1, 1));
    auto image = cg::imageFromCurrentImageContext();
    cg::endImageContext();
    return image;
}

struct Screen {
    std::shared_ptr<Window> window = Window::make(Rect(0, 0, 1280, 800));
    std::shared_ptr<WindowBackendHeadless> backend = WindowBackendHeadless::attach(window);
    std::vector<std::shared_ptr<Label>> labels;

    explicit Screen(int salt = 0)
    {
        auto image = picture();
        auto background = solid(Color::rgb255(52, 120, 246));
        double w = 1280.0 / columns, h = 800.0 / rows;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                double x = c * w, y = r * h;
                auto face = ImageView::make(Rect(x + 6, y + 6, 36, 36));
                face->setImage(image);
                face->setContentMode(ContentMode::ScaleAspectFill);
                face->layer()->setCornerRadius(18);
                face->setClipsToBounds(true);
                auto label = Label::make(Rect(x + 46, y + 6, w - 52, 36));
                label->setFont(cg::Font::fontWithName("PingFangSC-Light", 12));
                label->setNumberOfLines(2);
                label->setText("Article " + std::to_string(r * columns + c + salt) + ": notes on the engine");
                auto button = Button::make(Rect(x + 6, y + 46, w - 12, 28));
                button->setTitle("Like " + std::to_string(c + salt), ControlState::Normal);
                button->setBackgroundImage(background, ControlState::Normal);
                button->titleLabel()->setFont(cg::Font::fontWithName("PingFangSC-Medium", 13));
                button->layer()->setCornerRadius(4);
                button->setClipsToBounds(true);
                for (auto view : std::initializer_list<std::shared_ptr<View>>{face, label, button})
                    window->addSubview(view);
                labels.push_back(label);
            }
        backend->flush();
    }
};

}

static void BM_FillSurfaceOnce(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 800);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_FillSurfaceOnce)->Unit(benchmark::kMillisecond);

static void BM_DrawFullFrame(benchmark::State& state)
{
    Screen screen;
    for (auto _ : state) {
        screen.window->setNeedsDisplayOfWindow();
        screen.window->updateIfNeeded();
    }
    state.counters["views"] = double(screen.window->subviews().size());
}
BENCHMARK(BM_DrawFullFrame)->Unit(benchmark::kMillisecond);

// Measuring every label as a fresh layout would (no cached measurement).
static void BM_LayoutLabelsFirstTime(benchmark::State& state)
{
    Screen screen;
    for (auto _ : state) {
        state.PauseTiming();
        cg::TextLayout::clearCache();
        for (auto& label : screen.labels)
            label->setText(label->text() + " "); // drops the label's own layout too
        state.ResumeTiming();
        for (auto& label : screen.labels)
            benchmark::DoNotOptimize(label->sizeThatFits({label->bounds().size.width, 1000}));
    }
}
BENCHMARK(BM_LayoutLabelsFirstTime)->Unit(benchmark::kMicrosecond);

// The same measurements again, as a re-layout after a resize asks for them.
static void BM_LayoutLabelsAgain(benchmark::State& state)
{
    Screen screen;
    for (auto& label : screen.labels)
        label->sizeThatFits({label->bounds().size.width, 1000});
    for (auto _ : state)
        for (auto& label : screen.labels)
            benchmark::DoNotOptimize(label->sizeThatFits({label->bounds().size.width, 1000}));
}
BENCHMARK(BM_LayoutLabelsAgain)->Unit(benchmark::kMicrosecond);

// Text of any length: one typed character (with its frame) in an editable 800 x 300 text view
// holding `range(0)` characters of words in paragraphs of about 500; the resident memory that
// typed characters add; a long unbroken word shown in a read-only text view of three lines.
namespace {

// Words in paragraphs of about `paragraphLength` characters (0: one paragraph), in their list's
// order over and over, or in no repeating order as prose has them.
std::string wordsText(std::size_t length, std::size_t paragraphLength = 500, bool prose = false)
{
    static const char* const words[] = {"notes", "on", "the", "engine", "and", "its", "parts", "written", "slowly"};
    std::string text;
    std::size_t paragraph = 0, i = 0;
    unsigned seed = 1;
    while (text.size() < length) {
        if (prose) {
            seed = seed * 1103515245u + 12345u;
            i = (seed >> 16) % std::size(words);
        }
        if (paragraphLength && paragraph >= paragraphLength) {
            text += "\n";
            paragraph = 0;
        } else if (paragraph > 0) {
            text += " ";
            ++paragraph;
        }
        std::string word = words[i++ % std::size(words)];
        text += word;
        paragraph += word.size();
    }
    text.resize(length);
    return text;
}

std::size_t residentBytes()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE));
}

struct Editor {
    std::shared_ptr<Window> window = Window::make(Rect(0, 0, 800, 300));
    std::shared_ptr<WindowBackendHeadless> backend = WindowBackendHeadless::attach(window);
    std::shared_ptr<TextView> view = TextView::make(Rect(0, 0, 800, 300));

    explicit Editor(std::size_t length, std::size_t paragraphLength = 500, bool prose = false)
    {
        window->addSubview(view);
        view->setFont(cg::Font::systemFontOfSize(14));
        view->setText(wordsText(length, paragraphLength, prose));
        window->makeKeyAndVisible();
        view->becomeFirstResponder();
        backend->flush();
    }
};

}

static void BM_TypeCharacter(benchmark::State& state)
{
    Editor editor(std::size_t(state.range(0)));
    int frames = editor.backend->framesDrawn();
    for (auto _ : state)
        editor.backend->typeText("a");
    if (editor.backend->framesDrawn() - frames < int(state.iterations()))
        state.SkipWithError("a typed character was not drawn");
}
BENCHMARK(BM_TypeCharacter)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same in one paragraph of `range(0)` characters of prose (text pasted without line breaks),
// typed at its end (`range(1)` 0) or in its middle (1); `range(2)` 1: the nine words over and
// over instead, whose lines, once a word that wraps has moved them, may never start where they
// did again.
static void BM_TypeCharacterInOneParagraph(benchmark::State& state)
{
    Editor editor(std::size_t(state.range(0)), 0, state.range(2) == 0);
    if (state.range(1)) {
        editor.view->setSelectedRange({std::size_t(state.range(0)) / 2, 0});
        editor.backend->flush();
    }
    int frames = editor.backend->framesDrawn();
    std::size_t made = 0;
    for (auto _ : state) {
        editor.backend->typeText("a");
        made += editor.view->textLayout()->blocksMade();
    }
    if (editor.backend->framesDrawn() - frames < int(state.iterations()))
        state.SkipWithError("a typed character was not drawn");
    // Pango layouts made a key: the pieces of about 2 KB laid out again.
    state.counters["pieces"] = double(made) / double(state.iterations());
}
BENCHMARK(BM_TypeCharacterInOneParagraph)
    ->ArgsProduct({{2000, 20000, 100000}, {0, 1}, {0, 1}})
    ->ArgNames({"length", "middle", "repeating"})
    ->Unit(benchmark::kMillisecond);

static void BM_MemoryOfTypedCharacters(benchmark::State& state)
{
    for (auto _ : state) {
        Editor editor(2000);
        std::size_t before = residentBytes();
        for (int i = 0; i < state.range(0); ++i)
            editor.backend->typeText(i % 7 == 6 ? " " : "a");
        state.counters["added_MB"] = double(residentBytes() - std::min(before, residentBytes())) / (1 << 20);
    }
}
BENCHMARK(BM_MemoryOfTypedCharacters)->Arg(1000)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_ShowLongWordInThreeLines(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = Window::make(Rect(0, 0, 800, 300));
        auto backend = WindowBackendHeadless::attach(window);
        cg::Font font = cg::Font::systemFontOfSize(14);
        auto view = TextView::make(Rect(0, 0, 400, 16 + 3 * font.lineHeight()));
        view->setFont(font);
        view->setEditable(false);
        view->setScrollEnabled(false);
        window->addSubview(view);
        backend->flush();
        view->setText(std::string(std::size_t(state.range(0)), 'w'));
        backend->flush();
    }
}
BENCHMARK(BM_ShowLongWordInThreeLines)->Arg(200000)->Arg(1 << 20)->Arg(50 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);

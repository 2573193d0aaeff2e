// Drawing a full 1280 x 800 window of labels, buttons and pictures, beside filling the same
// surface once; and laying out the same labels the first time against again (measurement cache).
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>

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

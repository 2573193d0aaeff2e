// One frame = lay out what changed and draw the window offscreen, as the desktop does per
// turn. The empty window is the fixed cost every frame pays; the table adds tiling, reuse and
// drawing its visible rows.
#include "platform/ui/Label.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"

#include <benchmark/benchmark.h>

namespace {

// Data source with 1000 rows in every section, each row a Subtitle cell. Cells are reused under
// the "row" identifier, so the table builds a new cell only when its reuse queue is empty.
class Rows : public ui::TableViewController {
public:
    long numberOfRowsInSection(ui::TableView&, long) override { return 1000; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override
    {
        // Dequeuing first lets scrolling recycle cells that have left the screen. A cell is made
        // only on a miss, and every field is set again below because a reused cell still carries
        // the previous row's text.
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell)
            cell = ui::TableViewCell::make(ui::TableViewCellStyle::Subtitle, "row");
        cell->textLabel()->setText("Article " + std::to_string(path.row));
        cell->detailTextLabel()->setText("by someone, " + std::to_string(path.row % 60) + " minutes ago");
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
};

void EmptyWindowFrame(benchmark::State& state)
{
    auto window = ui::Window::make({0, 0, 800, 600});
    auto backend = ui::WindowBackendHeadless::attach(window);
    window->setRootViewController(std::make_shared<ui::ViewController>());
    window->makeKeyAndVisible();
    // This first flush lays out and draws once before the timed loop, so setup is not counted in
    // the frame cost.
    backend->flush();
    for (auto _ : state) {
        window->setNeedsDisplayOfWindow();
        backend->flush();
    }
    state.counters["frames"] = double(backend->framesDrawn());
}
BENCHMARK(EmptyWindowFrame)->Unit(benchmark::kMicrosecond);

void ThousandRowTableScrollFrame(benchmark::State& state)
{
    auto window = ui::Window::make({0, 0, 800, 600});
    auto backend = ui::WindowBackendHeadless::attach(window);
    auto screen = std::make_shared<Rows>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    backend->flush();
    auto table = screen->tableView();
    // The largest offset that still fills the viewport: content height minus the visible height.
    // Once y passes it, the scroll wraps back to the top.
    double limit = table->contentSize().height - table->bounds().height();
    double y = 0;
    for (auto _ : state) {
        y += 8; // about 480 points a second at 60 frames
        if (y > limit)
            y = 0;
        table->setContentOffset({0, y});
        window->setNeedsDisplayOfWindow();
        backend->flush();
    }
    // Reported next to the timing: how many cells the table asked for over the whole run, and how
    // many are on screen at the end.
    state.counters["cells_asked"] = double(table->cellsRequested());
    state.counters["visible_cells"] = double(table->visibleCells().size());
}
BENCHMARK(ThousandRowTableScrollFrame)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();

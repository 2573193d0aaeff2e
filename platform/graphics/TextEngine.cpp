#include "platform/graphics/TextEngine.h"

#include "platform/foundation/RunLoop.h"

#include <pango/pangocairo.h>

#include <cassert>

namespace cg {

namespace {

struct Engine {
    PangoFontMap* map;
    PangoContext* context;

    Engine()
    {
        map = pango_cairo_font_map_new();
        context = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        // Grey anti-aliasing looks right on any background and in PNG snapshots; slight
        // hinting sharpens stems without moving glyph advances.
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 72);  // one point is one unit
        pango_context_set_round_glyph_positions(context, FALSE);
    }
};

Engine& engine()
{
    // Pango's font map is not safe across threads.
    assert(ns::isMainThread() && "measure and draw text on the main thread (ns::dispatchMain)");
    static Engine e;
    return e;
}

}

PangoFontMap* TextEngine::fontMap() { return engine().map; }
PangoContext* TextEngine::context() { return engine().context; }
PangoLayout* TextEngine::createLayout() { return pango_layout_new(engine().context); }

}

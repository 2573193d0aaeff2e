#pragma once
// The one Pango font map and context that every measurement and every drawing of text uses,
// so what is measured is what is drawn. Glyph positions are unhinted and not rounded: a text
// has the same size at every scale. Main thread.

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoLayout PangoLayout;

namespace cg {

class TextEngine {
public:
    static PangoFontMap* fontMap();
    static PangoContext* context();
    // A new layout on the shared context; the caller unrefs it.
    static PangoLayout* createLayout();
};

}

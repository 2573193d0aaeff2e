#pragma once
// The current-context stack of the drawing thread (the main thread): image contexts begun and
// ended here, and the contexts the view layer pushes while a view draws itself. Calls with no
// current context do nothing and give nullptr.

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

#include <memory>

namespace cg {

// scale 0 means the main screen's scale.
void beginImageContextWithOptions(Size size, bool opaque, double scale);
void beginImageContext(Size size);  // not opaque, scale 1
std::shared_ptr<Image> imageFromCurrentImageContext();
void endImageContext();

void pushContext(std::shared_ptr<Context> context);
void popContext();
std::shared_ptr<Context> currentContext();

// Fill with the current context's fill colour, replacing what is there (the copy blend mode),
// as the platform's rectangle fill does.
void rectFill(const Rect& rect);
void rectFillUsingBlendMode(const Rect& rect, BlendMode mode);
// Sets the colour for both fill and stroke of the current context.
void setColor(const Color& color);

}

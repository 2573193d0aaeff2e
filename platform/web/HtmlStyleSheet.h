#pragma once
// Internal: the default look of HTML elements, under every page's own styles.

namespace wk::detail {

extern const char* const defaultStyleSheet;

}

/*
 * Supplies the master stylesheet that sharedContext() loads into the litehtml context once. It
 * gives HTML elements their default display types, margins, fonts, list styles and table roles.
 */
#include "platform/web/HtmlStyleSheet.h"

namespace wk::detail {

// Page styles are applied over these rules. Table elements get explicit display values so litehtml
// builds table boxes for them. Nested lists switch from disc to circle markers and drop their
// vertical margins.
const char* const defaultStyleSheet = R"css(
html, body, div, p, h1, h2, h3, h4, h5, h6, blockquote, pre, ul, ol, dl, dt, dd, address, form,
fieldset, center, hr, header, footer, nav, article, section, aside, main, figure, figcaption,
details, summary, menu, dir { display: block; }
head, script, style, title, meta, link, base, template, noscript { display: none; }
html { background-color: white; color: black; font-family: sans-serif; font-size: 16px; line-height: 1.25; }
body { margin: 8px; }
li { display: list-item; }
ul, ol, menu, dir { margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
p, blockquote, dl, pre, figure { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { font-size: 1em; margin: 1.33em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
b, strong, th, dt { font-weight: bold; }
i, em, cite, var, address, dfn { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small, sub, sup { font-size: smaller; }
big { font-size: larger; }
pre, code, tt, kbd, samp { font-family: monospace; }
pre { white-space: pre; }
center { text-align: center; }
a { color: #0645ad; text-decoration: underline; cursor: pointer; }
hr { border-style: solid; border-width: 1px; border-color: #a0a0a0; margin: 0.5em 0; }
img { display: inline-block; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; vertical-align: inherit; }
th { text-align: center; }
)css";

} // namespace wk::detail

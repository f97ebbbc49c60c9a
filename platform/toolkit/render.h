#pragma once

// Drawing windows and views with cairo: each kind has a plain look (frames,
// titles, values), and views with kEventControlDraw handlers or draw
// handlers are drawn by them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/export.h"
#include "platform/system/output_file.h"
#include "platform/toolkit/types.h"

typedef struct _cairo cairo_t;

namespace toolkit {

class View;
class Window;

/// Draws `view` and its visible subviews into `cr`, with the view's frame
/// origin at the context's current origin.
ONDAK_PLATFORM_API void DrawView(View& view, cairo_t* cr);
/// Draws the window: title bar, background and its views.
ONDAK_PLATFORM_API void DrawWindow(Window& window, cairo_t* cr);

/// Writes the window as a PNG file at `scale` pixels per point, through the
/// one output writer (graphics::ImageCanvas::writePNG: atomic, never through
/// a link, "-" standard output, none of `inputs`). 0, kParamErr for a size
/// out of range, or a negative errno-style status with `error` (when given)
/// naming the file and the cause.
ONDAK_PLATFORM_API int32_t SaveWindowAsPNG(Window& window, const std::string& path, double scale = 1.0,
                                           const std::vector<systemfolders::RunInput>& inputs = {},
                                           std::string* error = nullptr);
/// Writes one view (and its subviews) as a PNG file, as SaveWindowAsPNG.
ONDAK_PLATFORM_API int32_t SaveViewAsPNG(View& view, const std::string& path, double scale = 1.0,
                                         const std::vector<systemfolders::RunInput>& inputs = {},
                                         std::string* error = nullptr);

/// The toolkit's text size in points.
constexpr float kStandardFontSize = 12;
/// The size `text` takes in the toolkit's font.
ONDAK_PLATFORM_API Size MeasureText(const std::string& utf8, float fontSize = kStandardFontSize);
/// Fills `r` with the window background (what erasing a control means).
ONDAK_PLATFORM_API void EraseBackground(cairo_t* cr, Rect r);

} // namespace toolkit

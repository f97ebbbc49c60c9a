#pragma once

// Between the views and the renderer: the plain look of each kind.

#include "platform/toolkit/types.h"

typedef struct _cairo cairo_t;

namespace toolkit {

class View;

/// Draws the standard look of `view` (bounds at (0, 0)); custom views call
/// their draw handler.
void DrawStandardLook(View& view, cairo_t* cr);

} // namespace toolkit

#pragma once

// The toolkit shows pictures decoded by the graphics layer.

#include "platform/graphics/image.h"

namespace toolkit {

using Image = graphics::Image;

} // namespace toolkit

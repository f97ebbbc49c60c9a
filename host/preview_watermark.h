#pragma once

// The watermark of the preview, drawn by `ondak-watermark` (the same drawing
// the watermark tool and the panel's preview use) onto a transparent page.

#include <memory>
#include <string>

namespace graphics {
class PdfDocument;
}

namespace host {

/// The watermark `name` of the shared watermarks file (below the support
/// folder the run uses) on a page of `widthPoints` × `heightPoints`, as a
/// one-page PDF with nothing but the watermark; null with `error` saying why
/// (no tool, an unknown name, a tool that failed).
std::unique_ptr<graphics::PdfDocument> RenderPreviewWatermark(const std::string& name, double widthPoints,
                                                              double heightPoints, std::string* error);

/// Where the preview looks for `ondak-watermark`; empty (the default) is the
/// running program's own folder. For a caller that is not the host itself.
void SetPreviewToolFolder(const std::string& folder);

} // namespace host

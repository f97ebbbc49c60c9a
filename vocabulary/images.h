#pragma once

// The image index: every file below the bundle's resources directory, found
// by its file name, decoded on first use and kept; and the drawing of
// pictures and icons into controls.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/toolkit/event.h"
#include "platform/toolkit/image.h"
#include "plugin/ondak_types.h"

namespace toolkit {
class View;
} // namespace toolkit

/// The icon property: creator 'OPDE', tag 'SImg', the file name as UTF-16
/// code units.
inline constexpr toolkit::FourCharCode kIconPropertyCreator = kOndakCreator;

/// The image loader. Creating one indexes the folder and makes it the
/// process-wide index that DrawImage uses; destroying it forgets the index
/// and releases the decoded images.
class ImageLoader {
public:
    /// Walks `resourcesDirectory` and every folder below it and records every
    /// file that is not a folder under its file name (a later one, in sorted
    /// path order, replaces an earlier one of the same name). A folder is
    /// walked once per process: bundle resources do not change while a
    /// dialog runs, and every open of the pane makes a loader.
    explicit ImageLoader(const std::string& resourcesDirectory);
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    /// The indexed path of `fileName`, empty when it is not in the index.
    std::string pathForName(const std::string& fileName) const;
    /// The decoded picture (decoded once per process, then cached); null
    /// when the name is not indexed or the file cannot be decoded.
    std::shared_ptr<toolkit::Image> image(const std::string& fileName);
    size_t count() const { return index_->size(); }

private:
    std::shared_ptr<const std::map<std::string, std::string>> index_;
    std::map<std::string, std::shared_ptr<toolkit::Image>> decoded_;
};

/// Makes a loader for the folder, which becomes the process-wide one; owned
/// by the caller (the shell's context), who deletes it at the end.
std::unique_ptr<ImageLoader> CreateImageLoader(const std::string& resourcesDirectory);
/// The process-wide loader (borrowed), or null while there is none.
ImageLoader* GetImageLoader();

/// Draws the picture `fileName` into `control` while it is being drawn:
/// unless `keepBackground`, erases the control's bounds first; then, when the
/// name is in the index, draws the picture at its natural size centred in
/// the bounds (offsets rounded toward zero). Nothing for a missing control
/// or outside the control's drawing.
void DrawImage(const char* fileName, toolkit::View* control, bool keepBackground);

/// Installs the shared icon draw handler on `control` (once per control).
/// -50 for a missing control.
int32_t InitializeIcon(toolkit::View* control);

/// The icon draw handler: on a draw of its control, reads the icon property
/// and, when present, draws that picture with DrawImage (erasing first) and
/// answers handled; otherwise not handled.
int32_t DrawIconEventHandler(toolkit::Event& event, void* userData);

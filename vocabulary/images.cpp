/*
 * Finds pictures by bare file name in a resources folder, decodes them once and draws them centred
 * in a view. The current ImageLoader is shared through a global that its constructor sets, and
 * DrawImage draws from it. InitializeIcon gives a view a draw handler, which reads the picture's
 * name from a property of the view at each draw and passes it to DrawImage.
 */
#include "vocabulary/images.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/toolkit/image.h"
#include "platform/toolkit/render.h"
#include "platform/toolkit/view.h"

namespace {

// The one image loader of the plug-in's resources, for the process.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
ImageLoader* gImageLoader = nullptr;

constexpr size_t kMaxIndexedFiles = 100000;
constexpr toolkit::FourCharCode kIconInstalledTag = toolkit::FourCC("SImh");

} // namespace

namespace {

// Walks a folder once per process and shares the result, so files added later are not found. An
// error during the walk ends it, and what was found by then is kept.
std::shared_ptr<const std::map<std::string, std::string>> IndexFolder(const std::string& resourcesDirectory)
{
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const std::map<std::string, std::string>>> walked;
    std::lock_guard<std::mutex> hold(lock);
    auto& slot = walked[resourcesDirectory];
    if (slot)
        return slot;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(resourcesDirectory, ec), end;
    for (; !ec && it != end && files.size() < kMaxIndexedFiles; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError))
            files.push_back(it->path());
    }
    // The order of a directory walk is not fixed. Sorting makes the choice between equal names
    // repeatable: of a/ok.png and b/ok.png the later path, b/ok.png, wins.
    std::sort(files.begin(), files.end());
    auto index = std::make_shared<std::map<std::string, std::string>>();
    for (const auto& p : files)
        (*index)[p.filename().string()] = p.string();
    slot = std::move(index);
    return slot;
}

} // namespace

ImageLoader::ImageLoader(const std::string& resourcesDirectory) : index_(IndexFolder(resourcesDirectory))
{
    // The newest loader becomes the current one.
    gImageLoader = this;
}

ImageLoader::~ImageLoader()
{
    // An older loader may go after a newer one has taken its place, and must not clear the newer
    // one's entry.
    if (gImageLoader == this)
        gImageLoader = nullptr;
}

std::string ImageLoader::pathForName(const std::string& fileName) const
{
    auto it = index_->find(fileName);
    return it == index_->end() ? std::string() : it->second;
}

// Looks in this loader's own cache first, then in the one shared by the process. Just the shared
// one is locked, so a single loader must not be used from two threads at once.
std::shared_ptr<toolkit::Image> ImageLoader::image(const std::string& fileName)
{
    auto cached = decoded_.find(fileName);
    if (cached != decoded_.end())
        return cached->second;
    std::string path = pathForName(fileName);
    if (path.empty())
        return nullptr;
    // Pictures of a bundle are decoded once per process, like its index, so
    // that opening the pane again decodes nothing.
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<toolkit::Image>> decodedFiles;
    std::shared_ptr<toolkit::Image> img;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (auto it = decodedFiles.find(path); it != decodedFiles.end())
            img = it->second;
    }
    if (!img) {
        // Decoded outside the lock, so that other threads need not wait. Two threads may then
        // decode the same file; the later entry stays, and both images remain valid.
        img = toolkit::Image::load(path);
        std::lock_guard<std::mutex> hold(lock);
        if (img)
            decodedFiles[path] = img;
    }
    decoded_[fileName] = img; // a file that cannot be decoded is not tried again
    return img;
}

std::unique_ptr<ImageLoader> CreateImageLoader(const std::string& resourcesDirectory)
{
    return std::make_unique<ImageLoader>(resourcesDirectory);
}

ImageLoader* GetImageLoader()
{
    return gImageLoader;
}

void DrawImage(const char* fileName, toolkit::View* control, bool keepBackground)
{
    if (!control)
        return;
    cairo_t* cr = control->currentDrawContext();
    if (!cr) {
        // Without a context no draw is under way, so this only asks for one.
        control->setNeedsDisplay();
        return;
    }
    toolkit::Rect bounds = control->bounds();
    // Done before the picture is looked up, so a missing one leaves an empty view and not the old
    // contents.
    if (!keepBackground)
        toolkit::EraseBackground(cr, bounds);
    if (!fileName || !gImageLoader)
        return;
    std::shared_ptr<toolkit::Image> img = gImageLoader->image(fileName);
    if (!img)
        return;
    // A picture larger than the view gets a negative offset and overhangs evenly: 32 in 20 gives
    // -6.
    int32_t dx = (int32_t(bounds.width) - img->width()) / 2;
    int32_t dy = (int32_t(bounds.height) - img->height()) / 2;
    img->draw(cr, dx, dy);
}

int32_t InitializeIcon(toolkit::View* control)
{
    if (!control)
        return toolkit::kParamErr;
    // The property marks views already set up; without it a second call would install a second
    // handler.
    if (control->hasProperty(kIconPropertyCreator, kIconInstalledTag))
        return toolkit::kNoErr;
    uint8_t mark = 1;
    control->setProperty(kIconPropertyCreator, kIconInstalledTag, &mark, 1);
    return toolkit::InstallEventHandler(control, {{toolkit::kEventClassControl, toolkit::kEventControlDraw}},
                                        &DrawIconEventHandler, nullptr);
}

int32_t DrawIconEventHandler(toolkit::Event& event, void*)
{
    toolkit::View* control = event.view;
    if (!event.is(toolkit::kEventClassControl, toolkit::kEventControlDraw) || !control)
        return toolkit::kEventNotHandledErr;
    const std::vector<uint8_t>* bytes = control->propertyBytes(kIconPropertyCreator, kIconPropertyTag);
    if (!bytes)
        return toolkit::kEventNotHandledErr;
    // Two bytes make one UTF-16 unit, and an odd last byte is dropped. memcpy is used because the
    // byte vector need not be aligned for char16_t.
    std::u16string name(bytes->size() / 2, u'\0');
    std::memcpy(name.data(), bytes->data(), name.size() * 2);
    DrawImage(toolkit::Utf16ToUtf8(name).c_str(), control, false);
    return toolkit::kNoErr;
}

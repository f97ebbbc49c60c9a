#pragma once

// One plug-in pane as the print dialog drives it through the ten slots.

#include <string>
#include <vector>

#include "platform/printing/plugin_host.h"
#include "platform/printing/print_session.h"
#include "platform/printing/pde_interface.h"

namespace host {

/// One line of a pane's summary: a setting's title and its value.
struct SummaryLine {
    std::string title;
    std::string value;
    bool operator==(const SummaryLine&) const = default;
};

class Pane {
public:
    Pane() = default;
    ~Pane();
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    /// Loads the bundle and asks it for the print-dialog-extension interface.
    int32_t load(const std::string& bundlePath, std::string* error);

    int32_t prologue();
    int32_t initialize(printing::PrintSession* session, OndakViewRef parentView);
    int32_t sync(printing::PrintSession* session, uint8_t direction);
    /// The pane's summary lines (GetSummaryText); none from a pane that is
    /// not set up or reports none. A title without a value shows an empty one.
    int32_t summary(std::vector<SummaryLine>* lines);
    int32_t open();
    int32_t close();
    int32_t terminate(int32_t status);
    /// Releases the interface object and the instance.
    void release();

    const std::string& title() const { return title_; }
    const std::string& kind() const { return kind_; }
    OSType creator() const { return creator_; }
    uint32_t maxWidth() const { return maxWidth_; }
    uint32_t maxHeight() const { return maxHeight_; }
    const std::string& bundlePath() const { return bundlePath_; }
    bool isOpen() const { return opened_; }
    bool isInitialized() const { return initialized_; }
    PlugInIntf* interface() const { return static_cast<PlugInIntf*>(plugIn_.interface); }
    /// An exported table or function of the plug-in, or null.
    void* exportedSymbol(const std::string& name) const;

private:
    std::string bundlePath_;
    printing::LoadedPlugIn plugIn_;
    PMPDEContext context_ = 0;
    std::string title_;
    std::string kind_;
    OSType creator_ = 0;
    uint32_t maxWidth_ = 0;
    uint32_t maxHeight_ = 0;
    bool prologued_ = false;
    bool initialized_ = false;
    bool opened_ = false;
    bool terminated_ = false;
};

} // namespace host

#pragma once

// Collects what is written to file descriptor 2 while alive, so tests can
// check the diagnostics a module writes (and that they hold no secret).

#include <string>
#include <vector>

namespace testsupport {

class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    /// Stops capturing (once) and returns everything captured.
    std::string text();
    /// text(), line by line without the line ends.
    std::vector<std::string> lines();

private:
    void restore();
    int fd_ = -1;
    int saved_ = -1;
    std::string text_;
};

} // namespace testsupport

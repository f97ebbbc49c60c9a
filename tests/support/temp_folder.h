#pragma once

// A fresh folder under the system's temporary folder (TMPDIR when set),
// removed with everything in it at the end of the scope. Tests write only
// here.

#include <string>

namespace testsupport {

class TempFolder {
public:
    /// `prefix` names the folder ("ondak-ppd" gives /tmp/ondak-ppd-XXXXXX).
    explicit TempFolder(const std::string& prefix = "ondak-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /// False when no folder could be made (path() is then empty).
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    /// The path of `name` inside the folder; nothing is created.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    /// Writes `bytes` to `name` (making its parent folders); its full path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

/// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

} // namespace testsupport

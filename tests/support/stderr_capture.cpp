/*
 * Points descriptor 2 at an unlinked temporary file and reads that file back once. The constructor
 * swaps it in; restore(), reached from text(), lines() and the destructor, swaps the old one back,
 * and a negative saved_ means there is nothing to undo.
 */
#include "tests/support/stderr_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace testsupport {

StderrCapture::StderrCapture()
{
    // Text still buffered from before the capture must go to the old target.
    std::fflush(stderr);
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base && *base ? base : "/tmp") + "/ondak-stderr-XXXXXX";
    fd_ = mkstemp(name.data());
    if (fd_ < 0)
        return;
    // The open descriptor keeps the nameless file alive until close().
    unlink(name.c_str());
    saved_ = dup(2);
    dup2(fd_, 2);
}

StderrCapture::~StderrCapture()
{
    restore();
}

std::string StderrCapture::text()
{
    restore();
    return text_;
}

std::vector<std::string> StderrCapture::lines()
{
    std::vector<std::string> out;
    std::istringstream in(text());
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

void StderrCapture::restore()
{
    if (saved_ < 0)
        return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
    lseek(fd_, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
        text_.append(buffer, size_t(n));
    close(fd_);
    fd_ = -1;
}

} // namespace testsupport

/*
 * Formats each printf-style message into one finished line and writes it to stderr; Report and
 * Trace only collect their arguments and pass them to WriteLine, Trace after asking TracesOn.
 */
#include "platform/system/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace diagnostics {

namespace {

// Formatted whole, then written with one call, so that lines of two threads
// never interleave.
void WriteLine(const char* format, va_list arguments)
{
    // vsnprintf uses up the list it is given, so the measuring pass runs on a copy and the writing
    // pass keeps the original.
    va_list copy;
    va_copy(copy, arguments);
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0)
        return;
    std::string line(size_t(length) + 1, '\0');
    vsnprintf(line.data(), line.size(), format, arguments);
    // The extra byte held the terminating NUL and now becomes the line break: "abc" has length 3,
    // so 4 bytes are written.
    line.back() = '\n';
    fwrite(line.data(), 1, line.size(), stderr);
    fflush(stderr);
}

} // namespace

bool TracesOn()
{
    const char* value = getenv("ONDAK_DEBUG");
    return value && *value && strcmp(value, "0") != 0;
}

void Report(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    WriteLine(format, arguments);
    va_end(arguments);
}

void Trace(const char* format, ...)
{
    if (!TracesOn())
        return;
    va_list arguments;
    va_start(arguments, format);
    WriteLine(format, arguments);
    va_end(arguments);
}

} // namespace diagnostics

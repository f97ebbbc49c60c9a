// ondak-type42: writes the Type 42 font program of a TrueType font, as the
// watermark panel stores it with a watermark definition.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/folders.h"
#include "watermark/type42.h"

#ifndef ONDAK_VERSION
// Converts one TrueType font to a Type 42 program held in memory, then writes it out. The font is
// read whole, its PostScript name comes from the command line or the font itself, and the
// converter fills a second byte vector. Output begins only after the conversion has succeeded, so
// a refused font leaves an existing output file alone. Usage errors return 2 through Usage;
// failures of reading, converting or writing return 1.
#define ONDAK_VERSION "0"
#endif

namespace {

constexpr const char* kUsage = "Usage: ondak-type42 [-o FILE] FONT.ttf [FONTNAME]\n"
                               "Writes the PostScript Type 42 font program of the TrueType font FONT.ttf to\n"
                               "standard output, or to FILE with -o.\n"
                               "FONTNAME is the PostScript name the program defines; by default the font's\n"
                               "own PostScript name from its 'name' table.\n"
                               "\n"
                               "  -o, --output FILE   write the program to FILE instead of standard output\n"
                               "  -h, --help          show this text\n"
                               "      --version       show the version\n"
                               "\n"
                               "Exit status: 0 when the font was converted, 1 when it was refused or a file\n"
                               "could not be read or written, 2 on a usage error.\n";

// Fills `bytes` with the whole file, or returns false with the reason in `error`. An empty regular
// file is a success with no bytes, so refusing it is left to the steps that follow.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string& error)
{
    // O_NONBLOCK: a FIFO named as the font must be refused, not waited on.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = strerror(errno);
        return false;
    }
    struct stat info;
    // Asks about the open descriptor and not the path, so the answer holds for the very file that
    // is read below.
    if (fstat(fd, &info) != 0) {
        // The message is taken before close, which may change errno.
        error = strerror(errno);
        close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? "is a directory" : "not a regular file";
        close(fd);
        return false;
    }
    // The size is fixed here: bytes added to the file later are not read, and a file that gets
    // shorter is reported as an error.
    bytes.resize(size_t(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        // read may return less than was asked for. With 100000 bytes wanted and 65536 returned,
        // the next round asks for the remaining 34464 at that offset.
        ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? strerror(errno) : "file shrank while being read";
            close(fd);
            return false;
        }
        done += size_t(n);
    }
    close(fd);
    return true;
}

// Repeats write until everything is out, since a pipe may take only part at a time. On failure
// errno is left for the caller's message.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Prints the problem and the usage text to standard error, and returns the status so that main can
// return it directly.
int Usage(const char* problem)
{
    fprintf(stderr, "ondak-type42: %s\n%s", problem, kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const char* outputPath = nullptr;
    std::vector<const char*> operands;
    // Set by "--". Everything after it is an operand, so a font file called "-x.ttf" can still be
    // named.
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsDone && (!strcmp(arg, "-h") || !strcmp(arg, "--help"))) {
            fputs(kUsage, stdout);
            return 0;
        }
        if (!optionsDone && !strcmp(arg, "--version")) {
            printf("ondak-type42 %s\n", ONDAK_VERSION);
            return 0;
        }
        if (!optionsDone && (!strcmp(arg, "-o") || !strcmp(arg, "--output"))) {
            if (i + 1 >= argc)
                return Usage("-o needs a file name");
            // The next argument is taken as it stands, even if it starts with a dash. When -o is
            // repeated the last one counts.
            outputPath = argv[++i];
        } else if (!optionsDone && !strcmp(arg, "--")) {
            optionsDone = true;
        } else if (!optionsDone && arg[0] == '-' && arg[1] != '\0') {
            // The temporary string lives until the end of the full expression, so its c_str()
            // stays valid while Usage prints it.
            return Usage((std::string("unknown option ") + arg).c_str());
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.empty() || operands.size() > 2)
        return Usage(operands.empty() ? "no font file given" : "too many arguments");
    const char* fontPath = operands[0];

    std::vector<uint8_t> font;
    std::string error;
    if (!ReadWholeFile(fontPath, font, error)) {
        fprintf(stderr, "ondak-type42: cannot read %s: %s\n", fontPath, error.c_str());
        return 1;
    }

    std::string fontName;
    if (operands.size() == 2) {
        // A name given by the user skips the lookup, so a font without a usable name of its own
        // can still be converted.
        fontName = operands[1];
    } else if (int32_t status = CopyTrueTypePostScriptName(font.data(), font.size(), fontName)) {
        fprintf(stderr, "ondak-type42: %s: %s; give FONTNAME\n", fontPath, GetType42StatusText(status));
        return 1;
    }

    std::vector<uint8_t> program;
    // The converter's "DEBUG:" lines are for the dialog's log; a user of the
    // command gets the one-line reason below instead.
    fflush(stderr);
    // Keeps the real standard error so it can be put back. If this or opening /dev/null fails,
    // nothing is redirected and the converter's lines are simply shown.
    const int savedStderr = dup(STDERR_FILENO);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedStderr >= 0 && quiet >= 0)
        dup2(quiet, STDERR_FILENO);
    const int32_t converted = convertTTFtoPS42(font.data(), font.size(), fontName, program);
    // Must come before the descriptor is put back, or text still buffered by the converter would
    // reach the user's standard error.
    fflush(stderr);
    if (savedStderr >= 0 && quiet >= 0)
        dup2(savedStderr, STDERR_FILENO);
    if (quiet >= 0)
        close(quiet);
    if (savedStderr >= 0)
        close(savedStderr);
    // Checked only after standard error is restored; printed any earlier, the message would go to
    // /dev/null.
    if (int32_t status = converted) {
        fprintf(stderr, "ondak-type42: %s: not converted: %s (%d)\n", fontPath, GetType42StatusText(status), status);
        return 1;
    }
    // Swapping with an empty vector gives the font's memory back before writing; clear() would
    // keep the capacity.
    std::vector<uint8_t>().swap(font);

    if (!outputPath || !strcmp(outputPath, "-")) {
        // Uses the descriptor directly. Nothing has gone to stdout through stdio on this path, so
        // there is no buffered text to fall out of order.
        if (!WriteAll(STDOUT_FILENO, program)) {
            fprintf(stderr, "ondak-type42: cannot write to standard output: %s\n", strerror(errno));
            return 1;
        }
        return 0;
    }
    // Written as the ticket files are: a new file renamed over the old one,
    // so a full disk or a size limit leaves the old file whole; a device or
    // FIFO is written as a stream and anything else is left alone.
    std::string writeError;
    // Views the program's bytes without copying, so `program` must not change until the write
    // returns.
    const std::string_view text(reinterpret_cast<const char*>(program.data()), program.size());
    if (systemfolders::WriteOutputFile(outputPath, text, 0644, &writeError) != 0) {
        fprintf(stderr, "ondak-type42: %s\n", writeError.c_str());
        return 1;
    }
    return 0;
}

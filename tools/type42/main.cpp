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

#include "platform/graphics/fonts.h"
#include "platform/system/folders.h"
#include "platform/system/output_file.h"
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
            outputPath = argv[++i];
        } else if (!optionsDone && !strcmp(arg, "--")) {
            optionsDone = true;
        } else if (!optionsDone && arg[0] == '-' && arg[1] != '\0') {
            return Usage((std::string("unknown option ") + arg).c_str());
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.empty() || operands.size() > 2)
        return Usage(operands.empty() ? "no font file given" : "too many arguments");
    const char* fontPath = operands[0];

    // An output that is the font itself would destroy it; refused before
    // anything is read.
    const std::vector<systemfolders::RunInput> inputs = {{fontPath, "the font"}};
    const systemfolders::RunInput* same = nullptr;
    if (outputPath && systemfolders::OutputIsAnInput(outputPath, inputs, &same)) {
        fprintf(stderr, "ondak-type42: %s\n", systemfolders::OutputIsInputMessage(outputPath, *same).c_str());
        return 1;
    }

    std::string error;
    if (!graphics::CheckFontFile(fontPath, &error)) {
        fprintf(stderr, "ondak-type42: cannot read %s: %s\n", fontPath, error.c_str());
        return 1;
    }
    std::string bytes;
    // Read without blocking: a FIFO named as the font is refused, not waited on.
    if (int32_t status =
            systemfolders::ReadWholeFile(fontPath, bytes, /*followLinks=*/true, graphics::kMaxFontFileBytes)) {
        fprintf(stderr, "ondak-type42: cannot read %s: %s\n", fontPath,
                status == -EFBIG    ? "larger than 64 MB, the limit for a font file"
                : status == -EINVAL ? "not a regular file"
                                    : strerror(-status));
        return 1;
    }
    std::vector<uint8_t> font(bytes.begin(), bytes.end());
    std::string().swap(bytes);

    std::string fontName;
    if (operands.size() == 2) {
        fontName = operands[1];
    } else if (int32_t status = CopyTrueTypePostScriptName(font.data(), font.size(), fontName)) {
        fprintf(stderr, "ondak-type42: %s: %s; give FONTNAME\n", fontPath, GetType42StatusText(status));
        return 1;
    }

    std::vector<uint8_t> program;
    // The converter's "DEBUG:" lines are for the dialog's log; a user of the
    // command gets the one-line reason below instead.
    fflush(stderr);
    const int savedStderr = dup(STDERR_FILENO);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedStderr >= 0 && quiet >= 0)
        dup2(quiet, STDERR_FILENO);
    const int32_t converted = convertTTFtoPS42(font.data(), font.size(), fontName, program);
    fflush(stderr);
    if (savedStderr >= 0 && quiet >= 0)
        dup2(savedStderr, STDERR_FILENO);
    if (quiet >= 0)
        close(quiet);
    if (savedStderr >= 0)
        close(savedStderr);
    if (int32_t status = converted) {
        fprintf(stderr, "ondak-type42: %s: not converted: %s (%d)\n", fontPath, GetType42StatusText(status), status);
        return 1;
    }
    std::vector<uint8_t>().swap(font);

    // Written as the ticket files are: a new file renamed over the old one,
    // so a full disk or a size limit leaves the old file whole; a device or
    // FIFO is written as a stream, "-" is standard output, anything else is
    // left alone.
    std::string writeError;
    const std::string_view text(reinterpret_cast<const char*>(program.data()), program.size());
    if (systemfolders::WriteCommandOutput(outputPath ? outputPath : "-", text, 0644, inputs, &writeError) != 0) {
        fprintf(stderr, "ondak-type42: %s\n", writeError.c_str());
        return 1;
    }
    return 0;
}

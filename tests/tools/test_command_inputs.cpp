// What the commands read whole has a limit, and a file that is no regular
// file is named as such: each refusal says which limit, before anything is
// read or decoded.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;

// exit stays -1 when the command could not be started or was killed by a signal. That also counts
// as "not 0", so it is the text in err that tells a refusal from a crash.
struct Result {
    int exit = -1;
    std::string err;
};

// Runs argv[0] as a path, without a PATH search, and waits for it to end. argv must hold at least
// one entry. It is taken by value because posix_spawn wants writable strings. The command inherits
// the test's whole environment.
Result RunCommand(const TempFolder& dir, std::vector<std::string> argv)
{
    const std::string errPath = dir.file(".stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Makes a relative output such as "out.pdf" land in the temporary folder, where the test looks
    // for it.
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, dir.file(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    Result r;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return r;
    int status = 0;
    // A signal can interrupt the wait before the command has ended, so EINTR means wait again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status))
        r.exit = WEXITSTATUS(status);
    r.err = ReadFileBytes(errPath);
    return r;
}

// A file of `size` bytes that takes no room on disk.
std::string Sparse(const TempFolder& dir, const std::string& name, off_t size)
{
    const std::string path = dir.file(name);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        // Growing the empty file sets its length without writing any data; the gap reads as zeros.
        if (ftruncate(fd, size) != 0) {}
        close(fd);
    }
    return path;
}

// Appends `v` with the most significant byte first, the order PNG uses: 60000 is 0xEA60 and
// becomes 00 00 EA 60.
void PutU32(std::string& s, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char((v >> shift) & 0xff);
}

// The PNG chunk CRC (ISO 3309), bit by bit.
uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xffffffffu;
    for (unsigned char b : bytes) {
        crc ^= b;
        // The low bit chooses the mask: 0u - 1u is all ones, so the polynomial is applied; 0u - 0u
        // is zero, which leaves the plain shift.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// The length counts `data` alone, while the CRC covers the type and the data. An empty chunk is
// therefore 12 bytes: four each for length, type and CRC.
std::string Chunk(const std::string& type, const std::string& data)
{
    std::string c;
    PutU32(c, uint32_t(data.size()));
    c += type + data;
    PutU32(c, Crc32(type + data));
    return c;
}

// A small PNG file whose header declares `width` x `height` pixels.
std::string DeclaredPNG(uint32_t width, uint32_t height)
{
    std::string header;
    PutU32(header, width);
    PutU32(header, height);
    // The explicit length keeps the zero bytes; without it the string would end after two. With
    // width and height this makes the 13 bytes an IHDR chunk must hold.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    // No pixel data: the header up to the first data chunk is all a reader
    // needs to know the size.
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", "") + Chunk("IEND", "");
}

TEST(CommandInput, FilesReadWholeAreRefusedByTheirLimitBeforeTheyAreRead)
{
    struct Case {
        const char* what;
        // A function rather than a ready list, because the input files have to be made in a folder
        // that exists only once the loop reaches the case. The lambdas capture nothing, so they
        // convert to this plain pointer.
        std::vector<std::string> (*args)(const TempFolder&);
        const char* says;
    };
    const Case cases[] = {
        {"a 64 GB font for ondak-type42",
         [](const TempFolder& d) {
             // The cast comes before the shift because 64 << 30 does not fit in an int; as off_t
             // it gives 68719476736 bytes.
             return std::vector<std::string>{ONDAK_TYPE42_COMMAND, Sparse(d, "big.ttf", off_t(64) << 30), "F"};
         },
         "larger than 64 MB, the limit for a font file"},
        {"a 64 GB font file for ondak-watermark",
         [](const TempFolder& d) {
             return std::vector<std::string>{ONDAK_WATERMARK_COMMAND,
                                             "--text",
                                             "x",
                                             "--font-file",
                                             Sparse(d, "big.ttf", off_t(64) << 30),
                                             "-o",
                                             "out.pdf"};
         },
         "larger than 64 MB, the limit for a font file"},
        {"/dev/zero as the font file",
         [](const TempFolder&) {
             // This device never reaches an end, so a command that tried to read it whole would
             // not finish and the test would hang.
             return std::vector<std::string>{
                 ONDAK_WATERMARK_COMMAND, "--text", "x", "--font-file", "/dev/zero", "-o", "out.pdf"};
         },
         "--font-file: cannot read '/dev/zero': not a regular file"},
        {"a picture declaring 60000x60000 pixels",
         [](const TempFolder& d) {
             // The file itself is only 57 bytes, so no limit on file size can refuse it: the
             // declared 3.6 billion pixels must.
             return std::vector<std::string>{ONDAK_WATERMARK_COMMAND, "--picture",
                                             d.write("huge.png", DeclaredPNG(60000, 60000)), "-o", "out.pdf"};
         },
         "the picture declares 60000x60000 pixels, more than the limit of 64 megapixels for a picture"},
        {"a picture file of 300 MB",
         [](const TempFolder& d) {
             // 300 << 20 is 314572800 bytes, just far enough over 256 MB (268435456) to meet this
             // limit.
             return std::vector<std::string>{ONDAK_WATERMARK_COMMAND, "--picture",
                                             Sparse(d, "big.png", off_t(300) << 20), "-o", "out.pdf"};
         },
         "larger than 256 MB, the limit for a picture file"},
        {"/dev/zero as the picture",
         [](const TempFolder&) {
             return std::vector<std::string>{ONDAK_WATERMARK_COMMAND, "--picture", "/dev/zero", "-o", "out.pdf"};
         },
         "--picture: '/dev/zero' is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        ASSERT_TRUE(dir.ok());
        const Result r = RunCommand(dir, c.args(dir));
        EXPECT_NE(0, r.exit);
        EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
        // Shows that the command found its input and refused it for what it is, not because of a
        // wrong path.
        EXPECT_EQ(std::string::npos, r.err.find("does not exist")) << r.err;
        EXPECT_NE(0, access(dir.file("out.pdf").c_str(), F_OK)) << "an output was written";
    }
}

} // namespace

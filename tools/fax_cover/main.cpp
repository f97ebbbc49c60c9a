// ondak-fax-cover: the cover sheet of a LAN fax job as a PDF, drawn from the
// fax options and recipients of a saved ticket set, as the setup's preview
// draws it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fax/fax_cover.h"
#include "fax/fax_options.h"
#include "platform/printing/print_session.h"
#include "platform/system/folders.h"
#include "platform/system/output_file.h"

namespace {

#ifndef ONDAK_VERSION
#define ONDAK_VERSION "0"
#endif

// Draws one fax cover page in memory and writes it out only when the PDF is complete. The
// arguments are parsed first, and an output that names the ticket set is refused before anything
// is loaded. The ticket set then fills a print session, whose fax options decide whether there is
// a cover, its size, its image and its text. Failures go through Fail, which prints the reason to
// standard error and gives exit status 2.
constexpr const char* kUsage = "Usage: ondak-fax-cover [-o FILE.pdf] [--pages N] TICKETS.plist\n"
                               "Draws the fax cover sheet of the ticket set TICKETS.plist (as ondak-print-dialog\n"
                               "writes it) from its items \"com.ondak.print.FaxOptions\" and\n"
                               "\"com.ondak.print.FaxRecipientList\", and writes it as a one-page PDF to\n"
                               "standard output, or to FILE.pdf with -o (replaced whole or not at all).\n"
                               "The cover image comes from the shared cover-image file.\n"
                               "\n"
                               "  -o, --output FILE   write the PDF to FILE instead of standard output\n"
                               "      --pages N       the fax has N pages, this cover included (shown on it)\n"
                               "  -h, --help          show this text\n"
                               "      --version       show the version\n"
                               "\n"
                               "Exit status: 0 when the cover was written, 2 on a usage error, a ticket set\n"
                               "that cannot be read, a job without a cover sheet or a file that cannot be\n"
                               "written.\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "ondak-fax-cover: %s\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string output;
    std::string input;
    // 0 means that --pages was not given; the option itself accepts nothing below 1.
    long pages = 0;
    for (int i = 1; i < argc; ++i) {
        // Arguments take effect in order, so --help after a bad option is not reached, while
        // anything after --help is ignored.
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("ondak-fax-cover %s\n", ONDAK_VERSION);
            return 0;
        }
        if (arg == "--pages") {
            char* end = nullptr;
            // With no argument left, end stays null, so the test below must check i + 1 >= argc
            // before it reads *end. "12x" stops at the x and is refused, an empty argument gives
            // 0, and a number too big for long is clamped by strtol and fails the upper limit.
            const long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
            if (i + 1 >= argc || *end != '\0' || n < 1 || n > 100000)
                return Fail("--pages needs a number of pages from 1 to 100000\n" + std::string(kUsage));
            pages = n;
            ++i;
        } else if (arg == "-o" || arg == "--output") {
            if (i + 1 >= argc)
                return Fail("-o needs a file name\n" + std::string(kUsage));
            output = argv[++i];
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            // A lone "-" is not an option and falls through to the input name. "--" is refused
            // here like any unknown option, so a ticket file whose name starts with a dash has to
            // be given as ./-name.
            return Fail("unknown option " + std::string(arg) + "\n" + kUsage);
        } else if (input.empty()) {
            input = std::string(arg);
        } else {
            return Fail("more than one ticket set given\n" + std::string(kUsage));
        }
    }
    if (input.empty())
        return Fail("no ticket set given\n" + std::string(kUsage));

    // The ticket set is the run's input: an output naming it would destroy it.
    const std::vector<systemfolders::RunInput> inputs = {{input, "the ticket set"}};
    const systemfolders::RunInput* same = nullptr;
    if (systemfolders::OutputIsAnInput(output, inputs, &same))
        return Fail(systemfolders::OutputIsInputMessage(output, *same));

    printing::PrintSession session;
    std::string error;
    if (printing::LoadTicketSet(session, input, &error) != 0)
        return Fail(error);
    const auto* options = plist::As<plist::Dictionary>(session.printSettings().getItem(kFaxOptionsKey));
    if (!options)
        return Fail(input + ": no item " + kFaxOptionsKey + " (not a LAN fax job)");
    // The default of false makes a job without this setting count as one that prints no cover.
    if (!FaxOptionBool(options, kFaxPrintCoverSheetProperty, false))
        return Fail(input + ": the job prints no cover sheet (\"CoverSheet\" is not true)");
    const FaxRecipientList recipients(plist::As<plist::Array>(session.printSettings().getItem(kFaxRecipientListKey)));

    const WatermarkRect page = FaxCoverPageRect(FaxOptionInt32(options, kFaxCoverSizeProperty, kFaxCoverSizeLetter));
    // Zeroed because FreeWatermarkGlyphs runs on it below even when no image was loaded.
    WatermarkData image{};
    // The image is loaded only if the options ask for it, and a failed load is no error: the cover
    // is then drawn without an image.
    const bool haveImage = FaxOptionBool(options, kFaxCoverShowWatermarkProperty, false) &&
                           LoadFaxCoverImage(options, 2 /* the stored name chooses */, page, &image);
    WatermarkPreviewBuffer pdf;
    if (CreateWatermarkPreviewBuffer(&pdf) != 0)
        return Fail("out of memory");
    FaxCoverContent content = FaxCoverContentFromTicket(options, &recipients);
    // Replaces the line made from the ticket: with no label stored, --pages 3 gives "Pages: 3".
    if (pages > 0) {
        const std::string label = FaxOptionString(options, kFaxCoverLocalizedPagesLabel);
        content.pagesLine = (label.empty() ? std::string("Pages:") : label) + " " + std::to_string(pages);
    }
    int32_t status = DrawFaxCover(&pdf, page, content, haveImage ? &image : nullptr);
    // Freed before status is looked at, so that the failure return below needs no cleanup of its
    // own for the image.
    FreeWatermarkGlyphs(&image);
    std::string_view bytes;
    if (status == 0)
        status = GetPreviewPdfBytes(&pdf, &bytes);
    if (status != 0) {
        ReleaseWatermarkPreviewBuffer(&pdf);
        return Fail("the cover sheet could not be drawn (" + std::to_string(status) + ")");
    }
    int rc = 0;
    // "-" and no -o are standard output; a device or FIFO is streamed, a
    // regular file replaced whole, anything else refused.
    if (systemfolders::WriteCommandOutput(output.empty() ? "-" : output, bytes, 0644, inputs, &error) != 0)
        rc = Fail(error);
    // Released only now because bytes is a view that owns no memory; a failed write sets rc
    // instead of returning, so that it gets here too.
    ReleaseWatermarkPreviewBuffer(&pdf);
    return rc;
}

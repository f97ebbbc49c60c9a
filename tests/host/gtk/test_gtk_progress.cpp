// The progress window of --print in a window: it shows while a network
// operation waits, its Cancel stops a printer that never answers, and it goes
// away by itself when the operation ends.

#include <cups/cups.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/network_deadline.h"
#include "host/progress_window.h"
#include "tests/host/gtk/gtk_test_util.h"

namespace gtk_test {
namespace {

// A listening socket on 127.0.0.1 that never accepts: the kernel completes
// the connection, and nothing ever answers on it.
struct SilentListener {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = 0;
    SilentListener()
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0 && listen(fd, 8) == 0)
            port = ntohs(addr.sin_port);
    }
    ~SilentListener() { close(fd); }
};

using GtkProgress = PresenterTest;

TEST_F(GtkProgress, CancelStopsAPrinterThatNeverAnswers)
{
    SilentListener printer;
    ASSERT_NE(0, printer.port);
    host::ProgressWindow progress(&presenter());
    // Deadlines far beyond the test: only Cancel can end the wait.
    const host::NetworkOptions network{{600, 600, 600}, &progress};
    std::string shown, why;
    bool clicked = false;
    Steps steps({[&] {
        toolkit::Window* w = progress.window();
        if (!w || !gtkWindow(w))
            return false;
        const toolkit::View* message = w->findViewByName("message");
        const toolkit::View* cancel = w->findViewByName("cancel");
        if (!message || !cancel || !widget(message) || !widget(cancel))
            return false;
        shown = gtk_label_get_text(GTK_LABEL(widget(message)));
        gtk_button_clicked(GTK_BUTTON(widget(cancel)));
        clicked = true;
        return true;
    }});
    const int status =
        host::RunNetworkOperation("Asking the printer what it supports…", network, [&](host::NetworkOperation& op) {
            const std::string who = "the printer at 127.0.0.1:" + std::to_string(printer.port);
            http_t* http = op.connect("127.0.0.1", printer.port, false, who, &why);
            if (!http)
                return 1;
            ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                         ("ipp://127.0.0.1:" + std::to_string(printer.port) + "/ipp/print").c_str());
            op.beginRequest("Get-Printer-Attributes");
            ipp_t* answer = cupsDoRequest(http, request, "/ipp/print");
            op.endRequest();
            ippDelete(answer);
            why = op.failure(who, "answered");
            op.close(http);
            return op.stopped() ? 1 : 0;
        });
    EXPECT_TRUE(steps.finished());
    EXPECT_TRUE(clicked);
    EXPECT_EQ("Asking the printer what it supports…", shown);
    EXPECT_EQ(1, status);
    EXPECT_EQ("the Get-Printer-Attributes request to the printer at 127.0.0.1:" + std::to_string(printer.port) +
                  " was cancelled",
              why);
    EXPECT_EQ(nullptr, progress.window()) << "the progress window stayed";
}

TEST_F(GtkProgress, TheWindowGoesWhenTheOperationEnds)
{
    host::ProgressWindow progress(&presenter());
    const host::NetworkOptions network{{}, &progress};
    for (int round = 0; round < 20; ++round) {
        // An end that comes before the window runs, or while it does; a
        // window that never went would abort the run (the guard), not hang it.
        Steps guard({[] { return false; }});
        const int status = host::RunNetworkOperation("Sending the job to the printer…", network,
                                                     [](host::NetworkOperation&) { return 7; });
        EXPECT_EQ(7, status);
        EXPECT_EQ(nullptr, progress.window());
    }
}

} // namespace
} // namespace gtk_test

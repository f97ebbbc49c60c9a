#pragma once

// The print dialog the host plays: a toolkit window with the printer's name,
// a popup that offers each plug-in's pane by its title, one container view
// per pane (the parent view handed to its Initialize), and Cancel and Print
// buttons. Print sends the OK command ('ok  ') through the window, where
// every pane's handler sees it first; only when none consumes it does the
// dialog close, store the panes' settings and report the job as printed.
// After the panes the chooser offers "Summary": a list of every pane's
// summary lines (setting and value), gathered each time it is shown.
//
// On a CUPS queue the printer line is a popup ("printer") of CUPS's
// destinations: choosing another one ends the panes, makes it the current
// printer and sets the bundles up again in the same window, as a print
// dialog does.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/ipp_job.h"
#include "host/pane.h"
#include "host/standard_panes.h"
#include "platform/printing/print_session.h"
#include "platform/toolkit/toolkit.h"

namespace host {

class PrintDialog {
public:
    enum class Outcome { Open, Printed, Cancelled };

    PrintDialog(printing::PrintSession& session, std::vector<std::unique_ptr<Pane>>& panes);
    ~PrintDialog();

    /// What the printer popup offers and how a destination becomes the
    /// current printer. Given before build(); without destinations the
    /// printer line is a text.
    struct PrinterChoice {
        std::vector<std::string> destinations;
        /// The bundles loaded again for a new printer.
        std::vector<std::string> pluginPaths;
        /// Finds a destination's printer: 0, or non-zero with the reason.
        std::function<int(const std::string& name, printing::Printer* out, std::string* error)> find;
    };
    void setPrinterChoice(PrinterChoice choice) { printerChoice_ = std::move(choice); }
    /// Makes destination `name` the current printer (what choosing it in
    /// the popup does): the panes store into the tickets and end, the
    /// bundles are loaded again and set up. A printer that cannot be found
    /// or that a pane refuses keeps the old one and shows a stop alert.
    /// 0, or non-zero with `error`.
    int32_t switchPrinter(const std::string& name, std::string* error);

    /// Asked when Print is pressed, after the panes took the OK and before
    /// the dialog closes: answering false keeps the dialog open.
    void setPrintCheck(std::function<bool()> check) { printCheck_ = std::move(check); }

    /// Builds the window, sets up every pane in its container (Initialize),
    /// loads them from the tickets (Sync 1), shows the window and opens the
    /// first pane. Non-zero with `error` when a pane cannot be set up.
    int32_t build(std::string* error);

    /// The document the job prints, for the preview (before build()).
    void setDocument(const std::string& path) { document_ = path; }

    toolkit::Window& window() const { return *window_; }
    /// Shows pane `index` (0-based) of the chooser: the one shown is closed,
    /// the new one opened. The plug-ins' panes come first, then the dialog's
    /// own (standardPaneIndex()), and last, at paneCount() - 1, the summary.
    int32_t selectPane(size_t index);
    /// Everything the chooser offers.
    size_t paneCount() const { return panes_.size() + StandardPanes::kCount + 1; }
    /// The chooser index of the dialog's own pane `which` (0 Copies & Pages,
    /// 1 Layout, 2 Paper, 3 Preview).
    size_t standardPaneIndex(size_t which) const { return panes_.size() + which; }
    /// The dialog's own panes; null before build().
    StandardPanes* standardPanes() const { return standard_.get(); }
    /// The pane whose title is `title` (a plug-in's pane, one of the
    /// dialog's own by key or text, "Summary": the summary); -1 when none.
    int paneIndexByTitle(const std::string& title) const;
    /// What the summary shows now, pane after pane.
    const std::vector<SummaryLine>& summaryLines() const { return summaryLines_; }
    size_t currentPane() const { return current_; }
    const std::vector<std::unique_ptr<Pane>>& panes() const { return panes_; }

    /// Presses Print: the OK command goes through the panes' handlers.
    /// Returns the outcome after it (Open when a pane kept the dialog open).
    Outcome pressPrint();
    Outcome pressCancel();
    Outcome outcome() const { return outcome_; }

    /// Stores every pane's settings into the tickets (Sync 0), the dialog's
    /// own panes first.
    void storeAll();
    /// Ends the dialog: Close, Terminate (with the outcome's status) and
    /// Release of every pane; a printed job is stored first.
    void finish();

private:
    int32_t handleCommand(toolkit::Event& event);
    void fillSummary();
    /// Loads the bundles of printerChoice_ for the current printer and sets
    /// them up in new containers (Prologue, Initialize, Sync 1, Open).
    int32_t setUpPanes(std::string* error);
    /// Close, Terminate and Release of every pane; their containers go.
    void endPanes(int32_t status);
    void makeContainers();
    void fillChooser();
    void showPrinterInPopup();
    size_t summaryIndex() const { return panes_.size() + StandardPanes::kCount; }

    printing::PrintSession& session_;
    std::vector<std::unique_ptr<Pane>>& panes_;
    std::unique_ptr<toolkit::Window> window_;
    std::vector<toolkit::View*> containers_;
    toolkit::View* chooser_ = nullptr;
    toolkit::View* summary_ = nullptr; // the summary's container
    toolkit::ListView* summaryList_ = nullptr;
    std::vector<SummaryLine> summaryLines_;
    toolkit::ScopedEventHandler commandHandler_;
    toolkit::ScopedEventHandler chooserHandler_;
    toolkit::ScopedEventHandler printerHandler_;
    toolkit::View* printerPopup_ = nullptr;
    PrinterChoice printerChoice_;
    std::function<bool()> printCheck_;
    std::unique_ptr<StandardPanes> standard_;
    std::string document_;
    float paneWidth_ = 0, paneHeight_ = 0;
    size_t current_ = 0;
    Outcome outcome_ = Outcome::Open;
    bool finished_ = false;
    bool stored_ = false;
};

/// The check Print runs before a job goes (for PrintDialog::setPrintCheck):
/// the panes store, the job is planned, and when the printer (through
/// `queue()`, else straight) does not support some of its attributes a
/// caution alert ("Unsupported") names them with Print Anyway and Cancel.
/// Cancel answers false and sets `*declined`. A printer that cannot be asked
/// (within `network`'s deadlines, shown in its waiter) lets the job go, to
/// fail with its reason when it is sent; the reason is named on stderr.
std::function<bool()> UnsupportedNotice(PrintDialog& dialog, printing::PrintSession& session,
                                        std::function<std::string()> queue, std::function<KeywordValues()> values,
                                        bool* declined, NetworkOptions network = {});

} // namespace host

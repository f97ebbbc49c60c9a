#pragma once

// The print dialog the host plays: a toolkit window with the printer's name,
// a popup that offers each plug-in's pane by its title, one container view
// per pane (the parent view handed to its Initialize), and Cancel and Print
// buttons. Print sends the OK command ('ok  ') through the window, where
// every pane's handler sees it first; only when none consumes it does the
// dialog close, store the panes' settings and report the job as printed.
// After the panes the chooser offers "Summary": a list of every pane's
// summary lines (setting and value), gathered each time it is shown.

#include <memory>
#include <string>
#include <vector>

#include "host/pane.h"
#include "platform/printing/print_session.h"
#include "platform/toolkit/toolkit.h"

namespace host {

class PrintDialog {
public:
    enum class Outcome { Open, Printed, Cancelled };

    PrintDialog(printing::PrintSession& session, std::vector<std::unique_ptr<Pane>>& panes);
    ~PrintDialog();

    /// Builds the window, sets up every pane in its container (Initialize),
    /// loads them from the tickets (Sync 1), shows the window and opens the
    /// first pane. Non-zero with `error` when a pane cannot be set up.
    int32_t build(std::string* error);

    toolkit::Window& window() const { return *window_; }
    /// Shows pane `index` (0-based): the one shown is closed, the new one
    /// opened. Index panes().size() is the summary.
    int32_t selectPane(size_t index);
    /// The pane whose title is `title` ("Summary": the summary, unless a
    /// pane has that title); -1 when none.
    int paneIndexByTitle(const std::string& title) const;
    /// What the summary shows now, pane after pane.
    const std::vector<SummaryLine>& summaryLines() const { return summaryLines_; }
    size_t currentPane() const { return current_; }

    /// Presses Print: the OK command goes through the panes' handlers.
    /// Returns the outcome after it (Open when a pane kept the dialog open).
    Outcome pressPrint();
    Outcome pressCancel();
    Outcome outcome() const { return outcome_; }

    /// Stores every pane's settings into the tickets (Sync 0).
    void storeAll();
    /// Ends the dialog: Close, Terminate (with the outcome's status) and
    /// Release of every pane; a printed job is stored first.
    void finish();

private:
    int32_t handleCommand(toolkit::Event& event);
    void fillSummary();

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
    size_t current_ = 0;
    Outcome outcome_ = Outcome::Open;
    bool finished_ = false;
    bool stored_ = false;
};

} // namespace host

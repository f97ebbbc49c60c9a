/*
 * Runs a print dialog as one window in which the plug-in panes, the dialog's own panes and a
 * summary share one rectangle and one chooser popup. build() creates the views and handlers first,
 * then initializes the plug-ins, loads them from the session's tickets and shows the window. The
 * tickets are the shared state: sync 0 and store() write them, sync 1 and load() read them, so
 * settings reach another pane or a newly chosen printer by a store followed by a load. Print and
 * Cancel arrive as commands that set the outcome, and finish() then ends the panes.
 */
#include "host/print_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/host_text.h"
#include "host/printer.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/render.h"

namespace host {

namespace {

using toolkit::FourCC;

constexpr toolkit::FourCharCode kDialogSignature = FourCC("ODlg");
constexpr toolkit::FourCharCode kOKCommand = FourCC("ok  ");
constexpr toolkit::FourCharCode kCancelCommand = FourCC("not!");
constexpr float kMargin = 20;
constexpr float kHeaderHeight = 56;
constexpr float kFooterHeight = 56;
constexpr float kButtonPadding = 28; // a push button's frame beyond its title
constexpr const char* kSummaryKey = "Summary";
constexpr toolkit::FourCharCode kSummaryTitleColumn = FourCC("titl");
constexpr toolkit::FourCharCode kSummaryValueColumn = FourCC("valu");

} // namespace

// Both arguments are kept by reference, so they must outlive the dialog. Switching the printer
// empties and refills the caller's vector.
PrintDialog::PrintDialog(printing::PrintSession& session, std::vector<std::unique_ptr<Pane>>& panes)
    : session_(session), panes_(panes)
{
}

PrintDialog::~PrintDialog()
{
    // Does nothing when finish() was already called, so the panes are not terminated and released
    // a second time.
    finish();
}

int32_t PrintDialog::build(std::string* error)
{
    // The least pane area; a pane with a larger maximum widens the window. Panes 380 and 520 wide
    // give paneWidth_ 520 and a window of 520 + 2 * 20 = 560. The size is settled here: containers
    // made after a printer switch use the same values.
    paneWidth_ = 400;
    paneHeight_ = 200;
    for (const auto& pane : panes_) {
        paneWidth_ = std::max(paneWidth_, static_cast<float>(pane->maxWidth()));
        paneHeight_ = std::max(paneHeight_, static_cast<float>(pane->maxHeight()));
    }
    const float paneWidth = paneWidth_, paneHeight = paneHeight_;
    const float width = paneWidth + 2 * kMargin;
    const float height = kHeaderHeight + paneHeight + kFooterHeight;
    window_ = toolkit::Window::create("Print", {0, 0, width, height}, toolkit::WindowKind::Document);
    window_->setLocalizedTitle(HostText("Print Window Title"), "Print Window Title");
    toolkit::View* root = window_->root();

    // In the text form printerPopup_ stays null, which is what the handler setup below and
    // showPrinterInPopup() test.
    if (printerChoice_.destinations.empty()) {
        auto printer = toolkit::View::create(toolkit::ViewKind::StaticText, {kDialogSignature, 1},
                                             {kMargin, 10, width - 2 * kMargin, 18});
        const printing::Printer& p = session_.currentPrinter();
        printer->setLocalizedTitle(
            HostFormat("Printer Line", {p.makeAndModel.empty() ? p.name : p.name + " (" + p.makeAndModel + ")"}),
            "Printer Line");
        printer->setName("printer");
        root->addSubview(std::move(printer));
    } else {
        const float labelWidth = std::max(60.0f, std::ceil(toolkit::MeasureText(HostShownTitle("Printer:")).width) + 4);
        auto label =
            toolkit::View::create(toolkit::ViewKind::StaticText, {kDialogSignature, 8}, {kMargin, 10, labelWidth, 18});
        label->setLocalizedTitleWithMnemonic(HostTitle("Printer:"), "Printer:");
        label->setLabelFor("printer");
        root->addSubview(std::move(label));
        // The popup takes what the label leaves up to the right margin, at most 320. In a window
        // 440 wide with a label of 60 that is 440 - 40 - 60 - 4 = 336, so 320 is used.
        auto popup = toolkit::View::create(
            toolkit::ViewKind::PopupButton, {kDialogSignature, 1},
            {kMargin + labelWidth + 4, 6, std::min(320.0f, width - 2 * kMargin - labelWidth - 4), 20});
        popup->setName("printer");
        // Taken before the move into root below. From then on the view tree owns the popup and
        // this pointer is borrowed, as are chooser_, summary_ and the entries of containers_.
        printerPopup_ = popup.get();
        auto* menu = toolkit::AsKind<toolkit::PopupButton>(printerPopup_)->menu();
        for (const std::string& name : printerChoice_.destinations)
            menu->appendItem(name);
        printerPopup_->setMaximum(static_cast<int32_t>(printerChoice_.destinations.size()));
        showPrinterInPopup();
        root->addSubview(std::move(popup));
    }

    auto chooser = toolkit::View::create(toolkit::ViewKind::PopupButton, {kDialogSignature, 2}, {kMargin, 30, 260, 20});
    chooser->setName("pane");
    chooser_ = chooser.get();
    // Works on chooser_, so that pointer has to be set first.
    fillChooser();
    root->addSubview(std::move(chooser));

    // summary_ is still null here, so makeContainers() leaves the summary alone; its first
    // visibility is set below.
    makeContainers();
    standard_ = std::make_unique<StandardPanes>(session_);
    standard_->setDocument(document_);
    standard_->build(root, {kMargin, kHeaderHeight, paneWidth, paneHeight});
    auto summary = toolkit::View::create(toolkit::ViewKind::Container, {kDialogSignature, 6},
                                         {kMargin, kHeaderHeight, paneWidth, paneHeight});
    summary->setName("pane.Summary");
    summary->setVisible(panes_.empty());
    auto list =
        toolkit::View::create(toolkit::ViewKind::ListView, {kDialogSignature, 7}, {0, 0, paneWidth, paneHeight});
    list->setName("summary");
    summaryList_ = toolkit::AsKind<toolkit::ListView>(list.get());
    summaryList_->addColumn({kSummaryTitleColumn, HostText("Setting"), "Setting", paneWidth * 0.4f});
    summaryList_->addColumn({kSummaryValueColumn, HostText("Value"), "Value", paneWidth * 0.6f});
    // Item ids start at 1, so item n shows summaryLines_[n - 1], and an id outside the list gives
    // an empty text. The text is read when the list asks for it, so the lines must be current
    // before items are added.
    summaryList_->setDataCallback([this](toolkit::ListView&, toolkit::ListItemID item, toolkit::FourCharCode column) {
        if (item == 0 || item > summaryLines_.size())
            return std::string();
        const SummaryLine& line = summaryLines_[item - 1];
        return column == kSummaryTitleColumn ? line.title : line.value;
    });
    summary->addSubview(std::move(list));
    summary_ = summary.get();
    root->addSubview(std::move(summary));

    // The dialog's help button sends 'help' to whichever pane handles it.
    // Buttons as wide as their titles need, in every language.
    auto buttonWidth = [](const std::string& title, float least) {
        // A Print title measuring 80.2 gives 81 + 28 = 109; one measuring 40 gives 68 and gets the
        // least width of 100.
        return std::max(least, std::ceil(toolkit::MeasureText(title).width) + kButtonPadding);
    };
    const float printWidth = buttonWidth(HostShownTitle("Print"), 100),
                cancelWidth = buttonWidth(HostShownTitle("Cancel"), 90);
    auto help = toolkit::View::create(toolkit::ViewKind::PushButton, {kDialogSignature, 5},
                                      {kMargin, height - 40, buttonWidth(HostShownTitle("Help"), 60), 24});
    help->setLocalizedTitleWithMnemonic(HostTitle("Help"), "Help");
    help->setCommand(toolkit::FourCC("help"));
    help->setName("help");
    root->addSubview(std::move(help));

    // Placed from the right edge. In a window 440 wide with Print 100 and Cancel 90, Print starts
    // at 320 and Cancel at 220, ending 10 before it.
    auto cancel =
        toolkit::View::create(toolkit::ViewKind::PushButton, {kDialogSignature, 3},
                              {width - kMargin - printWidth - 10 - cancelWidth, height - 40, cancelWidth, 24});
    cancel->setLocalizedTitleWithMnemonic(HostTitle("Cancel"), "Cancel");
    cancel->setCommand(kCancelCommand);
    cancel->setName("cancel");
    root->addSubview(std::move(cancel));
    auto print = toolkit::View::create(toolkit::ViewKind::PushButton, {kDialogSignature, 4},
                                       {width - kMargin - printWidth, height - 40, printWidth, 24});
    print->setLocalizedTitleWithMnemonic(HostTitle("Print"), "Print");
    print->setCommand(kOKCommand);
    print->setName("print");
    root->addSubview(std::move(print));

    // Installed before the panes set up theirs, so theirs see the OK first.
    commandHandler_.install(window_.get(), {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
                            [this](toolkit::Event& e) { return handleCommand(e); });
    chooserHandler_.install(chooser_, {{toolkit::kEventClassControl, toolkit::kEventControlHit}},
                            [this](toolkit::Event&) {
                                // The popup's value counts from 1 and pane indexes from 0; a value
                                // of 0 or less is taken as the first pane.
                                selectPane(static_cast<size_t>(std::max(1, chooser_->value()) - 1));
                                return toolkit::kNoErr;
                            });

    if (printerPopup_)
        printerHandler_.install(
            printerPopup_, {{toolkit::kEventClassControl, toolkit::kEventControlHit}}, [this](toolkit::Event&) {
                const int32_t index = printerPopup_->value();
                if (index >= 1 && static_cast<size_t>(index) <= printerChoice_.destinations.size()) {
                    // Not used any further: switchPrinter() shows the reason in its own alert.
                    std::string why;
                    switchPrinter(printerChoice_.destinations[static_cast<size_t>(index) - 1], &why);
                }
                return toolkit::kNoErr;
            });

    for (size_t i = 0; i < panes_.size(); ++i) {
        // containers_[i] belongs to panes_[i]; both vectors have to stay in the same order.
        auto* parent = reinterpret_cast<OndakViewRef>(containers_[i]);
        // A refusal returns before the window is shown. Ending the panes is left to finish().
        if (int32_t status = panes_[i]->initialize(&session_, parent); status != 0) {
            if (error)
                *error = "pane \"" + panes_[i]->title() + "\" could not be set up (" + std::to_string(status) + ")";
            return status;
        }
    }
    // A loop of its own, so that every pane is initialized before the first one reads the tickets.
    for (auto& pane : panes_)
        pane->sync(&session_, 1);
    standard_->load();
    // Without plug-ins the summary is the starting pane, in step with the visibility given to its
    // container above.
    if (panes_.empty()) {
        current_ = summaryIndex();
        chooser_->setValue(static_cast<int32_t>(current_) + 1);
    }
    window_->show();
    if (!panes_.empty())
        panes_[0]->open();
    return 0;
}

// The order of the items is the index scheme of the whole dialog: plug-ins, standard panes,
// summary. It has to agree with standardPaneIndex() and summaryIndex(), and the menu is rebuilt
// after a printer switch because the number of plug-ins may differ. The chooser ends on its first
// item.
void PrintDialog::fillChooser()
{
    auto* popup = toolkit::AsKind<toolkit::PopupButton>(chooser_);
    popup->menu()->deleteAllItems();
    for (const auto& pane : panes_)
        popup->menu()->appendItem(pane->title());
    for (size_t i = 0; i < StandardPanes::kCount; ++i) {
        const char* key = StandardPanes::titleKey(i);
        const uint16_t item = popup->menu()->appendItem(HostText(key));
        popup->menu()->setItemText(item, HostText(key), key);
    }
    const uint16_t summary = popup->menu()->appendItem(HostText(kSummaryKey));
    popup->menu()->setItemText(summary, HostText(kSummaryKey), kSummaryKey);
    chooser_->setMaximum(static_cast<int32_t>(paneCount()));
    chooser_->setValue(1);
}

// Only appends, so containers_ must be empty on entry, as it is in build() and after endPanes().
// The first container starts visible and the others hidden.
void PrintDialog::makeContainers()
{
    toolkit::View* root = window_->root();
    for (size_t i = 0; i < panes_.size(); ++i) {
        auto container =
            toolkit::View::create(toolkit::ViewKind::Container, {kDialogSignature, static_cast<int32_t>(100 + i)},
                                  {kMargin, kHeaderHeight, paneWidth_, paneHeight_});
        container->setName("pane." + panes_[i]->title());
        container->setVisible(i == 0);
        containers_.push_back(container.get());
        root->addSubview(std::move(container));
    }
    if (summary_)
        summary_->setVisible(panes_.empty());
}

void PrintDialog::showPrinterInPopup()
{
    if (!printerPopup_)
        return;
    const std::string& name = session_.currentPrinter().name;
    for (size_t i = 0; i < printerChoice_.destinations.size(); ++i) {
        const std::string& d = printerChoice_.destinations[i];
        // An entry may name an instance of the queue while the session's printer name has none.
        // For "lab" both "lab" and "lab/draft" match, but "lab2" does not; the first match is
        // shown, and without one the popup keeps its value.
        if (d == name || d.rfind(name + "/", 0) == 0) {
            printerPopup_->setValue(static_cast<int32_t>(i) + 1);
            return;
        }
    }
}

// Each stage runs over all panes before the next begins: close, terminate, release. The containers
// go last because the panes were given them as parent views. The window, the handlers and the
// outcome are untouched, so setUpPanes() can follow.
void PrintDialog::endPanes(int32_t status)
{
    for (auto& pane : panes_)
        if (pane->isOpen())
            pane->close();
    for (auto& pane : panes_)
        pane->terminate(status);
    for (auto& pane : panes_)
        pane->release();
    panes_.clear();
    for (toolkit::View* container : containers_)
        container->removeFromParent(); // the owner returned goes with it
    containers_.clear();
}

// Expects endPanes() to have run and the session to hold the new printer already. On failure the
// panes added so far stay in panes_ for the caller to end; one whose load or prologue failed was
// not added and is destroyed on return. Here error must not be null.
int32_t PrintDialog::setUpPanes(std::string* error)
{
    for (const std::string& path : printerChoice_.pluginPaths) {
        auto pane = std::make_unique<Pane>();
        if (pane->load(path, error) != 0)
            return 1;
        if (int32_t status = pane->prologue(); status != 0) {
            *error = path + ": Prologue failed (" + std::to_string(status) + ")";
            return status;
        }
        panes_.push_back(std::move(pane));
    }
    makeContainers();
    for (size_t i = 0; i < panes_.size(); ++i) {
        auto* parent = reinterpret_cast<OndakViewRef>(containers_[i]);
        if (int32_t status = panes_[i]->initialize(&session_, parent); status != 0) {
            *error = "the pane \"" + panes_[i]->title() + "\" cannot be used with it (" + std::to_string(status) + ")";
            return status;
        }
    }
    for (auto& pane : panes_)
        pane->sync(&session_, 1);
    standard_->load();
    fillChooser();
    current_ = 0;
    // A standard pane may have been showing when the printer changed. They are all hidden, and
    // with plug-ins loaded the dialog returns to the first of them.
    for (size_t i = 0; i < StandardPanes::kCount; ++i)
        standard_->container(i)->setVisible(false);
    if (summary_)
        summary_->setVisible(panes_.empty());
    if (!panes_.empty())
        panes_[0]->open();
    return 0;
}

int32_t PrintDialog::switchPrinter(const std::string& name, std::string* error)
{
    // A copy, because UsePrinter() replaces the session's printer below while the old one is still
    // needed for the way back and for the alert.
    const printing::Printer old = session_.currentPrinter();
    if (name == old.name || !printerChoice_.find) {
        showPrinterInPopup();
        return 0;
    }
    // The user's click has already moved the popup to the refused entry, so it is put back before
    // the alert appears. The result is 1 whatever status the failing step had.
    auto refuse = [&](const std::string& why) {
        *error = why;
        showPrinterInPopup();
        window_->changed();
        toolkit::AlertSpec alert;
        alert.type = toolkit::AlertType::Stop;
        alert.title = HostFormat("Printer Refused Header", {name});
        alert.titleKey = "Printer Refused Header";
        alert.message = HostFormat("Printer Refused Message", {why, old.name});
        alert.messageKey = "Printer Refused Message";
        alert.buttons = {{HostText("OK"), "OK"}};
        alert.windowName = "PrinterRefused";
        toolkit::RunAlert(alert, nullptr);
        fprintf(stderr, "ondak-print-dialog: printer %s: %s\n", name.c_str(), why.c_str());
        return 1;
    };
    printing::Printer next;
    std::string why;
    // Looked up before anything is torn down: a printer that cannot be found leaves the running
    // panes as they are.
    if (printerChoice_.find(name, &next, &why) != 0)
        return refuse(why);

    // What the user chose so far goes with the tickets to the new printer.
    storeAll();
    // The old panes end while the session still holds their printer, and the new ones start only
    // after it has changed.
    endPanes(0);
    UsePrinter(session_, next);
    if (setUpPanes(&why) != 0) {
        // Way back: end the partly set up panes, restore the old printer and load the bundles
        // again. A second failure goes to stderr and has its own string, so the alert and the
        // caller still get the first reason.
        endPanes(0);
        UsePrinter(session_, old);
        std::string again;
        if (setUpPanes(&again) != 0)
            fprintf(stderr, "ondak-print-dialog: the panes cannot be set up again: %s\n", again.c_str());
        return refuse(why);
    }
    showPrinterInPopup();
    window_->changed();
    return 0;
}

// Exact plug-in titles are tried over all panes before any localized form, so an exact match in a
// later pane beats a localized one in an earlier pane. Plug-ins come before the dialog's own
// panes, so a plug-in titled "Summary" hides the built-in one from this lookup.
int PrintDialog::paneIndexByTitle(const std::string& title) const
{
    for (size_t i = 0; i < panes_.size(); ++i)
        if (panes_[i]->title() == title)
            return static_cast<int>(i);
    for (size_t i = 0; i < panes_.size(); ++i)
        if (NamesLocalizedText(bundle::Bundle::open(panes_[i]->bundlePath()), panes_[i]->title(), title))
            return static_cast<int>(i);
    for (size_t i = 0; i < StandardPanes::kCount; ++i)
        if (title == StandardPanes::titleKey(i) || title == HostText(StandardPanes::titleKey(i)))
            return static_cast<int>(standardPaneIndex(i));
    if (title == kSummaryKey || title == HostText(kSummaryKey))
        return static_cast<int>(summaryIndex());
    return -1;
}

int32_t PrintDialog::selectPane(size_t index)
{
    // The summary's index is the last valid one. With 2 plug-ins, 0 and 1 are theirs and 2 is the
    // first standard pane.
    if (index > summaryIndex())
        return toolkit::kParamErr;
    const bool summary = index == summaryIndex();
    if (index == current_ && summary) {
        fillSummary(); // chosen again: what the panes report now
        return 0;
    }
    // Nothing to do for the pane already showing, except that a plug-in's pane that is not open
    // goes on and is opened below.
    if (index == current_ && (index >= panes_.size() || panes_[index]->isOpen()))
        return 0;
    if (current_ < panes_.size() && panes_[current_]->isOpen())
        panes_[current_]->close();
    // Leaving one of the dialog's own panes: what it holds goes into the
    // tickets, and the plug-ins read them again (the page size, n-up).
    if (current_ >= standardPaneIndex(0) && current_ < summaryIndex()) {
        standard_->store();
        // All panes write before any reads. Reading first would bring back older ticket values in
        // place of choices a plug-in had not stored yet.
        for (auto& pane : panes_)
            pane->sync(&session_, 0);
        for (auto& pane : panes_)
            pane->sync(&session_, 1);
    }
    // For a standard pane or the summary no container matches, so every plug-in container is
    // hidden.
    for (size_t i = 0; i < containers_.size(); ++i)
        containers_[i]->setVisible(i == index);
    for (size_t i = 0; i < StandardPanes::kCount; ++i)
        standard_->container(i)->setVisible(index == standardPaneIndex(i));
    summary_->setVisible(summary);
    current_ = index;
    // Needed when the call does not come from the popup itself; index 2 becomes value 3.
    chooser_->setValue(static_cast<int32_t>(index) + 1);
    if (summary) {
        fillSummary();
    } else if (index < panes_.size()) {
        panes_[index]->open();
    } else if (index == standardPaneIndex(3)) {
        // What the preview shows follows the tickets the plug-ins wrote.
        storeAll();
        standard_->refreshPreview();
    }
    window_->changed();
    return 0;
}

void PrintDialog::fillSummary()
{
    summaryLines_.clear();
    for (auto& pane : panes_) {
        std::vector<SummaryLine> lines;
        pane->summary(&lines);
        summaryLines_.insert(summaryLines_.end(), lines.begin(), lines.end());
    }
    if (standard_)
        standard_->summary(&summaryLines_);
    // The ids run from 1 to the number of lines, as the data callback expects: three lines get 1,
    // 2 and 3.
    summaryList_->removeAllItems();
    std::vector<toolkit::ListItemID> items;
    for (size_t i = 0; i < summaryLines_.size(); ++i)
        items.push_back(i + 1);
    summaryList_->addItems(items);
}

// Only records the outcome and ends a modal run; the settings are stored later by pressPrint() or
// finish(). A Print that a check turns down still counts as handled and leaves the outcome Open.
// The standard panes are checked first, so printCheck_ is not asked while they object.
int32_t PrintDialog::handleCommand(toolkit::Event& event)
{
    // Reached only when no pane consumed the command.
    if (event.command.id == kOKCommand) {
        if (standard_ && !standard_->check())
            return toolkit::kNoErr; // the dialog stays open
        if (printCheck_ && !printCheck_())
            return toolkit::kNoErr; // the dialog stays open
        outcome_ = Outcome::Printed;
    } else if (event.command.id == kCancelCommand) {
        outcome_ = Outcome::Cancelled;
    } else {
        // Any other command, such as 'help', is passed on as not handled.
        return toolkit::kEventNotHandledErr;
    }
    // The modal result is 1 for Print and 2 for Cancel. When the window is not running modally,
    // only outcome_ tells how the dialog ended.
    if (window_->isRunningModal())
        window_->quitModal(outcome_ == Outcome::Printed ? 1 : 2);
    return toolkit::kNoErr;
}

// The command is sent only while the outcome is Open, so a second call after a successful Print
// returns the same result without asking the panes again. stored_ keeps finish() from storing a
// second time.
PrintDialog::Outcome PrintDialog::pressPrint()
{
    if (outcome_ == Outcome::Open)
        toolkit::SendCommand(window_.get(), kOKCommand, window_->defaultButton());
    // The dialog closes: the panes store their settings for the job.
    if (outcome_ == Outcome::Printed && !stored_) {
        storeAll();
        stored_ = true;
    }
    return outcome_;
}

// Has no effect once the dialog was printed or cancelled; the earlier outcome is returned.
PrintDialog::Outcome PrintDialog::pressCancel()
{
    if (outcome_ == Outcome::Open)
        toolkit::SendCommand(window_.get(), kCancelCommand, window_->cancelButton());
    return outcome_;
}

// The plug-ins come last, so where one writes the same ticket entry as a standard pane, the
// plug-in's value stays.
void PrintDialog::storeAll()
{
    if (standard_)
        standard_->store();
    for (auto& pane : panes_)
        pane->sync(&session_, 0);
}

void PrintDialog::finish()
{
    if (finished_)
        return;
    // Set before the panes are called, so a call that comes back here while they end returns at
    // once.
    finished_ = true;
    if (outcome_ == Outcome::Printed && !stored_)
        storeAll();
    for (auto& pane : panes_)
        if (pane->isOpen())
            pane->close();
    // Only a cancelled dialog passes -128; one that is still Open ends with 0, like a printed one.
    for (auto& pane : panes_)
        pane->terminate(outcome_ == Outcome::Cancelled ? -128 : 0);
    for (auto& pane : panes_)
        pane->release();
    // The handlers capture this, so they are removed here and no later event can reach the ended
    // panes through them. The pane objects stay in the caller's vector, unlike in endPanes().
    commandHandler_.reset();
    chooserHandler_.reset();
    printerHandler_.reset();
    if (window_)
        window_->hide();
}

// The returned function holds references to dialog and session and the pointer declined, so all
// three must outlive it. queue and values are copied and called at each press of Print, so they
// answer for that moment. *declined is written only when the alert was shown.
std::function<bool()> UnsupportedNotice(PrintDialog& dialog, printing::PrintSession& session,
                                        std::function<std::string()> queue, std::function<KeywordValues()> values,
                                        bool* declined, NetworkOptions network)
{
    return [&dialog, &session, queue, values, declined, network]() {
        // Comes before PlanJob(), which plans from the session and would otherwise miss choices
        // still held by the panes.
        dialog.storeAll();
        // A queue's filters apply every choice: nothing to name.
        if (!queue().empty())
            return true;
        const JobPlan plan = PlanJob(session, session.currentPrinter().ppdPath, values());
        std::vector<std::string> unsupported;
        std::string why;
        if (UnsupportedAttributes(session.currentPrinter(), queue(), plan, &unsupported, &why, network) != 0) {
            fprintf(stderr, "ondak-print-dialog: %s\n", why.c_str());
            return true;
        }
        if (unsupported.empty())
            return true;
        std::string names;
        for (const std::string& n : unsupported)
            names += (names.empty() ? "" : ", ") + n;
        toolkit::AlertSpec alert;
        alert.type = toolkit::AlertType::Caution;
        alert.title = HostText("Unsupported Header");
        alert.titleKey = "Unsupported Header";
        alert.message = HostFormat("Unsupported Message", {names});
        alert.messageKey = "Unsupported Message";
        alert.buttons = {{HostText("Print Anyway"), "Print Anyway"}, {HostText("Cancel"), "Cancel"}};
        alert.cancelButton = 2;
        alert.windowName = "Unsupported";
        // Only button 1 prints. If the alert leaves this at 0, that counts as declined.
        int32_t button = 0;
        toolkit::RunAlert(alert, &button);
        *declined = button != 1;
        return button == 1;
    };
}

} // namespace host

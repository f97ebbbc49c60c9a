// The shell's answer to the dialog's OK: held back for a secure print job
// without passcode and a LAN fax job without recipients, with the answer the
// system version asks for.

#include <gtest/gtest.h>

#include <string>

#include "fax/fax_recipient.h"
#include "panels/paper_output/paper_output_context.h"
#include "platform/bundle/bundle.h"
#include "platform/printing/pde_interface.h"
#include "platform/system/system_info.h"
#include "platform/toolkit/script.h"
#include "shell/pde_shell.h"
#include "shell/print_confirmation.h"
#include "vocabulary/system_version.h"

namespace {

class PrintConfirmation : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        bundle_ = bundle::Bundle::open(ONDAK_FEATURES_BUNDLE, &error);
        ASSERT_NE(bundle_, nullptr) << error;
        shell_.bundle = bundle_;
        paper_.bundle = bundle_;
        PanelRecord record;
        record.entry = "GetPaperOutputPanelInterface";
        record.context = reinterpret_cast<PMPDEContext>(&paper_);
        shell_.panels.push_back(record);
        useVersion(10, 5);
    }
    void TearDown() override
    {
        delete paper_.faxRecipients;
        systeminfo::SetSystemVersion(std::nullopt);
        ForgetSystemVersionForTesting();
    }
    void useVersion(int major, int minor)
    {
        systeminfo::SetSystemVersion(systeminfo::SystemVersion{major, minor, 0});
        ForgetSystemVersionForTesting();
    }

    // Runs `script`; its command "confirm" presses OK.
    void run(const std::string& script)
    {
        toolkit::ScriptHost host;
        host.command = [this](const toolkit::ScriptCommand& c, std::string*) -> int32_t {
            if (c.name != "confirm")
                return toolkit::kScriptUnknownCommand;
            answer_ = ShellConfirmPrint(&shell_);
            return 0;
        };
        const toolkit::ScriptResult result = toolkit::RunScript(script, host);
        EXPECT_EQ(result.status, 0) << result.message;
    }

    bundle::Bundle* bundle_ = nullptr;
    PDEShellContext shell_;
    PaperOutputContext paper_;
    int32_t answer_ = 1;
};

TEST_F(PrintConfirmation, SecurePrintWithoutPasscodeShowsTheNoticeAndHoldsPrinting)
{
    struct Case {
        const char* passcode; // null: none
        int minor;
        int32_t answer;
    } cases[] = {{nullptr, 5, -12345678}, {"", 5, -12345678}, {nullptr, 4, 0}};
    for (const Case& c : cases) {
        paper_.jobType = 6;
        paper_.passcode = c.passcode ? plist::String::create(c.passcode) : nullptr;
        useVersion(10, c.minor);
        run("confirm\n"
            "expect-window \"Alert\"\n"
            "expect-text @title \"The passcode is not valid.\"\n"
            "expect-text @message \"Enter the same passcode of 4 to 10 digits in both fields.\"\n"
            "answer \"OK\"\n");
        EXPECT_EQ(answer_, c.answer) << (c.passcode ? c.passcode : "(none)") << " 10." << c.minor;
    }
}

TEST_F(PrintConfirmation, OtherJobsGoThroughWithoutADialog)
{
    struct Case {
        int32_t jobType;
        const char* passcode;
    } cases[] = {{6, "4817"}, {1, nullptr}, {8, nullptr}, {7, nullptr}, {3, nullptr}};
    for (const Case& c : cases) {
        paper_.jobType = c.jobType;
        paper_.passcode = c.passcode ? plist::String::create(c.passcode) : nullptr;
        run("confirm\nexpect-no-window \"Alert\"\n");
        EXPECT_EQ(answer_, kPMEventNotHandled) << c.jobType;
    }
}

TEST_F(PrintConfirmation, FaxWithoutRecipientsOpensTheFaxSetupAndHoldsPrinting)
{
    paper_.jobType = 5;
    run("confirm\n"
        "expect-window \"LANFaxSetup\"\n"
        "click \"Cancel Command\"\n"
        "expect-no-window \"LANFaxSetup\"\n");
    EXPECT_EQ(answer_, -12345678);
    ASSERT_NE(paper_.faxOptions.get(), nullptr);
    ASSERT_NE(paper_.faxRecipients, nullptr);
    EXPECT_EQ(paper_.faxRecipients->count(), 0u);

    // With a recipient the job goes.
    auto recipients = plist::Array::createMutable();
    auto one = plist::Dictionary::createMutable();
    one->setString("FirstName", "Erika Muster");
    one->setString("FaxNumber", "0301234567");
    recipients->append(one.get());
    delete paper_.faxRecipients;
    paper_.faxRecipients = new FaxRecipientList(recipients.get());
    ASSERT_EQ(paper_.faxRecipients->count(), 1u);
    run("confirm\nexpect-no-window \"LANFaxSetup\"\n");
    EXPECT_EQ(answer_, kPMEventNotHandled);
}

TEST_F(PrintConfirmation, WithoutThePaperOutputPanelNothingIsHeldBack)
{
    paper_.jobType = 6;
    shell_.panels.front().entry = "GetAdvancedPanelInterface";
    run("confirm\nexpect-no-window \"Alert\"\n");
    EXPECT_EQ(answer_, kPMEventNotHandled);
    shell_.panels.clear();
    run("confirm\n");
    EXPECT_EQ(answer_, kPMEventNotHandled);
}

} // namespace

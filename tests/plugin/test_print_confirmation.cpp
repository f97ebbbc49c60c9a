// The shell's answer to the dialog's OK, from the job as stored: held back
// for a secure print job without passcode and a LAN fax job without
// recipients, with the answer the system version asks for.

#include <gtest/gtest.h>

#include <string>

#include "fax/fax_recipient.h"
#include "platform/printing/print_session.h"
#include "settings/ticket_keys.h"
#include "platform/bundle/bundle.h"
#include "platform/printing/pde_interface.h"
#include "platform/system/system_info.h"
#include "platform/toolkit/script.h"
#include "shell/pde_shell.h"
#include "shell/print_confirmation.h"
#include "vocabulary/system_version.h"

namespace {

// Each test puts items into the print settings ticket of an in-memory session, runs a script that
// presses OK, and then compares answer_ and what the ticket holds.
class PrintConfirmation : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        bundle_ = bundle::Bundle::open(ONDAK_FEATURES_BUNDLE, &error);
        ASSERT_NE(bundle_, nullptr) << error;
        shell_.bundle = bundle_;
        // The shell sees the session through an opaque handle, which here is the address of the
        // fixture's own member. That member is declared before shell_ and so outlives it.
        shell_.session = reinterpret_cast<PMPrintSession>(&session_);
        useVersion(10, 5);
    }
    void TearDown() override
    {
        // The version override is process-wide; left in place it would reach tests that run later
        // in the same program.
        systeminfo::SetSystemVersion(std::nullopt);
        ForgetSystemVersionForTesting();
    }
    void useVersion(int major, int minor)
    {
        // The order matters: the new version is set first, then the remembered one is dropped, so
        // that the next lookup finds the new one.
        systeminfo::SetSystemVersion(systeminfo::SystemVersion{major, minor, 0});
        ForgetSystemVersionForTesting();
    }
    printing::Ticket& settings() { return session_.printSettings(); }
    // The job type dictionary as the panels store it.
    void storeJob(int32_t jobType, const char* passcode)
    {
        // A null passcode leaves the key out, while "" stores an empty string, so the two are
        // different inputs. The dictionary is built anew each time, so a passcode from an earlier
        // case does not linger.
        auto d = plist::Dictionary::createMutable();
        d->setInt32("JobType", jobType);
        if (passcode)
            d->setString("SecurePrintPassword", passcode);
        settings().setItem(kJobTypeKey, d.get(), kPrintingManagerClient);
    }

    // Runs `script`; its command "confirm" presses OK.
    void run(const std::string& script)
    {
        toolkit::ScriptHost host;
        host.command = [this](const toolkit::ScriptCommand& c, std::string*) -> int32_t {
            if (c.name != "confirm")
                return toolkit::kScriptUnknownCommand;
            // The answer is stored only once the shell returns, so tests read it after the whole
            // script has run.
            answer_ = ShellConfirmPrint(&shell_);
            return 0;
        };
        const toolkit::ScriptResult result = toolkit::RunScript(script, host);
        EXPECT_EQ(result.status, 0) << result.message;
    }

    bundle::Bundle* bundle_ = nullptr;
    printing::PrintSession session_;
    PDEShellContext shell_;
    // Starts at 1, which is neither of the answers for a held job, 0 and -12345678, so a
    // confirmation that never ran cannot pass for one.
    int32_t answer_ = 1;
};

TEST_F(PrintConfirmation, SecurePrintWithoutPasscodeShowsTheNoticeAndHoldsPrinting)
{
    // Absent, empty and too short passcodes are all refused alike. The last case repeats the
    // absent one under 10.4: the notice is the same, but the answer is 0 instead of -12345678.
    struct Case {
        const char* passcode; // null: none
        int minor;
        int32_t answer;
    } cases[] = {{nullptr, 5, -12345678}, {"", 5, -12345678}, {"12", 5, -12345678}, {nullptr, 4, 0}};
    for (const Case& c : cases) {
        storeJob(6, c.passcode);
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
    // Job type 6 is the secure one and passes with "4817", whose four digits are the fewest the
    // notice allows. The other types need no passcode.
    struct Case {
        int32_t jobType;
        const char* passcode;
    } cases[] = {{6, "4817"}, {1, nullptr}, {8, nullptr}, {7, nullptr}, {3, nullptr}};
    for (const Case& c : cases) {
        storeJob(c.jobType, c.passcode);
        run("confirm\nexpect-no-window \"Alert\"\n");
        EXPECT_EQ(answer_, kPMEventNotHandled) << c.jobType;
    }
    // A ticket without a job type is a normal job.
    settings().removeItem(kJobTypeKey);
    run("confirm\nexpect-no-window \"Alert\"\n");
    EXPECT_EQ(answer_, kPMEventNotHandled);
}

TEST_F(PrintConfirmation, FaxWithoutRecipientsOpensTheFaxSetupAndHoldsPrinting)
{
    // Job type 5 is the LAN fax. The ticket carries over between the three runs below, so each
    // starts from what the one before left.
    storeJob(5, nullptr);
    run("confirm\n"
        "expect-window \"LANFaxSetup\"\n"
        "click \"Cancel Command\"\n"
        "expect-no-window \"LANFaxSetup\"\n");
    EXPECT_EQ(answer_, -12345678);
    // Cancel must not leave even an empty list behind.
    EXPECT_EQ(settings().getItem(kFaxRecipientListKey), nullptr);

    // Recipients entered there go into the ticket; Print is still held once.
    run("confirm\n"
        "expect-window \"LANFaxSetup\"\n"
        "click \"Add Recipient...\"\n"
        "type \"Name:\" \"Erika Muster\"\n"
        "type \"Fax Number:\" \"0301234567\"\n"
        "click \"OK Command\"\n"
        "click \"OK Command\"\n"
        "expect-no-window \"LANFaxSetup\"\n");
    // The first OK takes the recipient, the second closes the setup. Even with the list now filled
    // the answer is still the holding one, and the user has to press Print again.
    EXPECT_EQ(answer_, -12345678);
    const auto* stored = plist::As<plist::Array>(settings().getItem(kFaxRecipientListKey));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->count(), 1u);

    // With a recipient the job goes.
    run("confirm\nexpect-no-window \"LANFaxSetup\"\n");
    EXPECT_EQ(answer_, kPMEventNotHandled);
}

TEST_F(PrintConfirmation, FaxWithMoreRecipientsThanAJobCanHaveOpensTheFaxSetup)
{
    storeJob(5, nullptr);
    // The two counts lie on either side of the limit: 1000 recipients still go, 1001 are held.
    struct Case {
        size_t count;
        bool held;
    } cases[] = {{1000, false}, {1001, true}};
    for (const Case& c : cases) {
        auto list = plist::Array::createMutable();
        for (size_t i = 0; i < c.count; ++i) {
            auto r = plist::Dictionary::createMutable();
            r->setString(kFaxRecipientLastNameProperty, std::string("R").append(std::to_string(i)));
            // Names and numbers differ for every entry, from R0 with 3010000000 to R1000 with
            // 3010001000, so no two recipients are duplicates.
            r->setString(kFaxRecipientFaxNumberProperty, std::to_string(3010000000 + i));
            list->append(r.get());
        }
        settings().setItem(kFaxRecipientListKey, list.get(), kPrintingManagerClient);
        if (c.held) {
            // The setup's OK refuses the list until some are removed.
            run("confirm\n"
                "expect-window \"LANFaxSetup\"\n"
                "click \"OK Command\"\n"
                "expect-window \"Alert\"\n"
                "answer \"OK\"\n"
                "click \"Cancel Command\"\n"
                "expect-no-window \"LANFaxSetup\"\n");
            EXPECT_EQ(answer_, -12345678) << c.count;
        } else {
            run("confirm\nexpect-no-window \"LANFaxSetup\"\n");
            EXPECT_EQ(answer_, kPMEventNotHandled) << c.count;
        }
        // The count must be unchanged in both cases: the job that goes keeps its 1000 entries, and
        // the cancelled setup neither cuts nor drops the 1001.
        const auto* stored = plist::As<plist::Array>(settings().getItem(kFaxRecipientListKey));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->count(), c.count);
    }
}

TEST_F(PrintConfirmation, WithoutASessionNothingIsHeldBack)
{
    // Without a session there is no ticket to judge the job by, so the print goes on as for a
    // normal job.
    shell_.session = nullptr;
    run("confirm\nexpect-no-window \"Alert\"\n");
    EXPECT_EQ(answer_, kPMEventNotHandled);
}

} // namespace

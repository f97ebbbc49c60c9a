// The job types' setup dialogs in GTK windows: the passcode fields never
// show their text in a screen dump.

#include <string>

#include "platform/bundle/bundle.h"
#include "platform/toolkit/description.h"
#include "tests/host/gtk/gtk_test_util.h"

namespace gtk_test {
namespace {

using namespace toolkit;

// Builds the two passcode dialogs from their descriptions, fills in a passcode and its
// confirmation, shows the window through the GTK presenter and searches the presenter's text dump.
// The base class supplies the presenter, so its SetUp runs before the bundle is opened.
class JobTypeDialogsInWindow : public PresenterTest {
protected:
    void SetUp() override
    {
        PresenterTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked here.
        if (IsSkipped())
            return;
        std::string error;
        bundle_ = bundle::Bundle::open(ONDAK_FEATURES_BUNDLE, &error);
        ASSERT_NE(bundle_, nullptr) << error;
    }
    bundle::Bundle* bundle_ = nullptr;
};

struct DialogCase {
    const char* description;
    const char* window;
    FourCharCode signature;
    int passcode;
    int confirmation;
};

TEST_F(JobTypeDialogsInWindow, ScreenDumpsWithholdThePasscodes)
{
    const DialogCase cases[] = {{"SecurePrint", "SecurePrint", FourCC("OSEC"), 4, 7},
                                {"SavedJob", "withPasscode", FourCC("OSJB"), 13, 16}};
    for (const DialogCase& c : cases) {
        std::unique_ptr<Window> w;
        std::string error;
        ASSERT_EQ(CreateWindowFromDescription(*bundle_, c.description, c.window, &w, &error), 0) << error;
        const FourCharCode sig = c.signature;
        auto* passcode = AsKind<TextField>(w->findView({sig, c.passcode}));
        auto* confirmation = AsKind<TextField>(w->findView({sig, c.confirmation}));
        ASSERT_NE(passcode, nullptr);
        ASSERT_NE(confirmation, nullptr);
        // The texts differ in the last digit, so a failure tells which field leaked.
        passcode->setText("9183726");
        confirmation->setText("9183725");
        // The window is handed over here; the field pointers are not used afterwards.
        show(std::move(w));
        const std::string screen = host::gtk::GtkPresenterDescribe(presenter());
        EXPECT_EQ(screen.find("9183726"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("9183725"), std::string::npos) << screen;
        // Without this check an empty dump would pass.
        EXPECT_NE(screen.find("text=(hidden)"), std::string::npos) << screen;
    }
}

} // namespace
} // namespace gtk_test

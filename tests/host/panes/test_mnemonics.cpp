// Mnemonics in every language the dialog ships: within one window (the
// print window with the pane and panel it shows, or a dialog) no two
// controls share a letter, and a title that has a letter in English has
// one in every language.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fax/fax_dialog_support.h"
#include "fax/fax_options.h"
#include "host/pane.h"
#include "host/print_dialog.h"
#include "host/printer.h"
#include "platform/bundle/bundle.h"
#include "platform/bundle/mnemonic.h"
#include "platform/toolkit/description.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "platform/system/utf.h"
#include "tests/host/print_window.h"
#include "tests/support/temp_folder.h"

namespace {

using toolkit::View;
using toolkit::ViewKind;

// Opens the real windows once per language and looks for letters used twice. One test walks the
// print window through its panes and panels for three PPDs, the other builds each window described
// in two plugin bundles and also compares against the English titles. Both gather what they find
// in the fixture's list and report it at the end, so one run shows all clashes of a language. The
// language has to be set before a window or bundle is loaded, which SetUp does.
const char* const kLanguages[] = {"English", "French", "German", "Japanese"};

// The views whose title can carry a mnemonic a person sees: buttons, and
// texts that label a control.
bool Candidate(const View& v)
{
    if (!toolkit::KindTakesMnemonic(v.kind()) || v.title().empty())
        return false;
    return v.kind() != ViewKind::StaticText || !v.labelFor().empty();
}

// The tab a view sits on (a tab control shows one at a time), or null.
const View* TabPane(const View& v)
{
    // Gives the child of the nearest tab control above the view, not the control itself. The climb
    // ends at the view without a parent.
    for (const View* p = &v; p->parent(); p = p->parent())
        if (p->parent()->kind() == ViewKind::TabControl)
            return p;
    return nullptr;
}

std::string Utf8(char32_t c)
{
    std::string s;
    utf::AppendUtf8(s, c);
    return s;
}

// The key is shown with the title so that the entry to change can be found in the strings of each
// language.
std::string Describe(const View& v)
{
    return "\"" + v.title() + "\" (" + v.titleKey() + ")";
}

// What `ONDAK_MNEMONIC_SCOPES` gets: each window's candidate titles by key,
// one line each, for laying out new letters.
void Dump(const std::string& scope, const View& v)
{
    // Does nothing unless the variable names a file; a view without a key has no string to give a
    // letter to.
    const char* path = std::getenv("ONDAK_MNEMONIC_SCOPES");
    if (!path || v.titleKey().empty())
        return;
    const View* tab = TabPane(v);
    // Appends one tab-separated line per call, so languages and tests add up in one file, and an
    // old file should be removed before a new run.
    std::ofstream(path, std::ios::app) << scope << '\t' << (tab ? tab->name() : std::string()) << '\t' << v.titleKey()
                                       << '\t' << toolkit::ViewKindName(v.kind()) << '\n';
}

// Two controls of one window with one letter; `shownOnly` counts only what
// is shown now (the print window holds every pane, one shown at a time).
void CollectCollisions(toolkit::Window& w, const std::string& scope, bool shownOnly, std::vector<std::string>* faults)
{
    std::vector<const View*> marked;
    w.root()->forEach([&](View& v) {
        if (!Candidate(v) || (shownOnly && !v.isVisibleInWindow()))
            return;
        // Comes before the test for a letter, so that titles still lacking one are listed too.
        Dump(scope, v);
        if (v.mnemonic())
            marked.push_back(&v);
    });
    // Each pair is looked at once, so three controls sharing a letter give three faults.
    for (size_t i = 0; i < marked.size(); ++i)
        for (size_t j = i + 1; j < marked.size(); ++j) {
            const View* a = marked[i];
            const View* b = marked[j];
            const View* ta = TabPane(*a);
            const View* tb = TabPane(*b);
            // A clash needs both views reachable together. The same letter on two different tabs
            // is fine; on one tab, or with either view outside the tabs, it is a fault.
            if (a->mnemonic() == b->mnemonic() && (!ta || !tb || ta == tb))
                faults->push_back(scope + ": Alt+" + Utf8(a->mnemonic()) + " is " + Describe(*a) + " and " +
                                  Describe(*b));
        }
}

class Mnemonics : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // A fatal failure in a helper ends only the helper; the macro makes it end SetUp as well.
        ASSERT_NO_FATAL_FAILURE(testsupport::UseHome(home));
        bundle::SetPreferredLocalization(GetParam());
    }
    void TearDown() override
    {
        // The dialog goes before the panes, and both before the localization is changed back,
        // since that setting outlives the fixture.
        dialog.reset();
        panes.clear();
        bundle::SetPreferredLocalization("");
    }

    void open(const std::string& ppdName)
    {
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenPrintWindow(session, ppdName, &panes, &dialog));
    }

    testsupport::TempFolder home{"ondak-mnemonics"};
    printing::PrintSession session;
    std::vector<std::unique_ptr<host::Pane>> panes;
    std::unique_ptr<host::PrintDialog> dialog;
    std::vector<std::string> faults;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += "\n  " + l;
    return s;
}

TEST_P(Mnemonics, NoTwoControlsOfThePrintWindowShareALetter)
{
    int states = 0;
    int lettered = 0;
    for (const char* ppd : {"ondak-c4050-mfp.ppd", "ondak-c4050-mfp-finisher.ppd", "ondak-c4050-mfp-basic.ppd"}) {
        SCOPED_TRACE(ppd);
        open(ppd);
        for (size_t p = 0; p < dialog->paneCount(); ++p) {
            ASSERT_EQ(dialog->selectPane(p), 0);
            toolkit::View* chooser = nullptr;
            // Takes the first visible view of that name, as hidden panes may hold choosers of
            // their own. A pane that yields no popup counts as a single state.
            dialog->window().root()->forEach([&](View& v) {
                if (!chooser && v.name() == "chooser" && v.isVisibleInWindow())
                    chooser = &v;
            });
            auto* popup = toolkit::AsKind<toolkit::PopupButton>(chooser);
            const std::string scope = "Print/" + std::to_string(p);
            const uint16_t panels = popup ? popup->menu()->count() : 1;
            // Menu items are numbered from 1, so the last one is `panels` itself.
            for (uint16_t i = 1; i <= panels; ++i) {
                if (popup) {
                    // Chosen the way a user would, so the window shows the panel before its
                    // letters are compared.
                    ASSERT_EQ(toolkit::UserChooseMenuItem(chooser, i), 0);
                }
                CollectCollisions(dialog->window(), scope + (popup ? "/" + popup->menu()->item(i)->text : ""), true,
                                  &faults);
                dialog->window().root()->forEach([&](View& v) {
                    if (Candidate(v) && v.isVisibleInWindow() && v.mnemonic())
                        ++lettered;
                });
                ++states;
            }
        }
    }
    // An empty fault list would also come from loops that found nothing. These floors rule that
    // out: with 12 states, more than 36 visible letters are needed.
    EXPECT_GT(states, 10);
    EXPECT_GT(lettered, 3 * states); // Help, Cancel, Print and the pane's own
    EXPECT_TRUE(faults.empty()) << faults.size() << " in " << GetParam() << ":" << Joined(faults);
}

TEST_P(Mnemonics, NoTwoControlsOfADialogShareALetterAndNoneLosesItsLetter)
{
    int windows = 0;
    for (const char* name : {"OndakFeatures", "OndakAccounting"}) {
        std::string error;
        bundle::Bundle* b = bundle::Bundle::open(std::string(ONDAK_BUNDLES) + "/" + name + ".plugin", &error);
        ASSERT_NE(b, nullptr) << error;
        // If the bundle settled on another language, the test would pass or fail on the wrong
        // titles, so it stops here.
        ASSERT_EQ(b->localization(), GetParam());
        std::vector<std::filesystem::path> layouts;
        for (const auto& entry : std::filesystem::directory_iterator(b->resourcesPath()))
            if (entry.path().extension() == ".layout")
                layouts.push_back(entry.path());
        // Directory order is unspecified; sorting keeps the reports in the same order from run to
        // run.
        std::sort(layouts.begin(), layouts.end());
        for (const auto& layout : layouts) {
            const std::string description = layout.stem().string();
            std::unique_ptr<toolkit::InterfaceDescription> desc;
            ASSERT_EQ(toolkit::InterfaceDescription::load(*b, description, &desc, &error), toolkit::kNoErr) << error;
            // The windows of this description are loaded through the fax code instead of directly,
            // and their titles are looked up in its own strings table first.
            const bool fax = description == "LANFax";
            for (const std::string& windowName : desc->windowNames()) {
                std::unique_ptr<toolkit::Window> w;
                if (fax)
                    w = faxui::LoadFaxWindow(b, windowName.c_str());
                else
                    ASSERT_EQ(desc->createWindow(windowName, &w), toolkit::kNoErr);
                ASSERT_TRUE(w) << windowName;
                const std::string scope = description + "/" + windowName;
                // These windows are never shown, so hidden views are counted as well.
                CollectCollisions(*w, scope, false, &faults);
                w->root()->forEach([&](View& v) {
                    // From here on only titles without a letter matter; they are a fault only if
                    // English has one.
                    if (!Candidate(v) || v.mnemonic())
                        return;
                    std::string english =
                        fax ? b->localizedTitleIn("English", v.titleKey(), {}, kLANFaxStrings) : std::string();
                    // A title missing from the fax table, or one of another dialog, is looked up
                    // without naming a table.
                    if (english.empty())
                        english = b->localizedTitleIn("English", v.titleKey(), {});
                    if (bundle::ParseMnemonic(english).key)
                        faults.push_back(scope + ": " + Describe(v) + " has no letter; English has \"" + english +
                                         "\"");
                });
                ++windows;
            }
        }
    }
    // Keeps the test from passing when few or no layouts were found.
    EXPECT_GT(windows, 30);
    EXPECT_TRUE(faults.empty()) << faults.size() << " in " << GetParam() << ":" << Joined(faults);
}

// Each language becomes its own set of tests named after it, so the names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Languages, Mnemonics, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace

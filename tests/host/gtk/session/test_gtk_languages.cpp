// The dialog in every language the bundles ship, shown through GTK: every
// pane and panel on the example printers, and every window of the bundles'
// interface descriptions, hold their texts without cutting them or
// overlapping what lies beside them. A picture of each is kept.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fax/fax_dialog_support.h"
#include "host/pane.h"
#include "host/print_dialog.h"
#include "host/printer.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/description.h"
#include "tests/host/gtk/gtk_test_util.h"
#include "tests/host/print_window.h"
#include "tests/host/gtk/layout_check.h"

namespace gtk_test {
namespace {

struct Language {
    const char* name;   // the localization folder
    const char* locale; // LANG
    const char* ppd;    // the example printer described in that language
};

const Language kLanguages[] = {
    {"English", "en_US.UTF-8", "ondak-c4050-mfp.ppd"},
    {"French", "fr_FR.UTF-8", "ondak-c4050-mfp-fr.ppd"},
    {"German", "de_DE.UTF-8", "ondak-c4050-mfp-de.ppd"},
    {"Japanese", "ja_JP.UTF-8", "ondak-c4050-mfp-ja.ppd"},
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += "\n  " + l;
    return s;
}

std::string FileName(std::string s)
{
    for (char& c : s)
        if (c == ' ' || c == '/' || c == '.')
            c = '-';
    return s;
}

// Windows whose rows the code stacks into a pane or panel (their rows all
// start at the top in the file).
bool IsPaneMaterial(const std::string& description, const std::string& window)
{
    static const char* const kMaterial[][2] = {
        {"Advanced", "Advanced"},           {"PaperOutput", "PaperOutput"}, {"SpecialPages", "SpecialPages"},
        {"BookletWatermarkPanel", "Panel"}, {"PDEShell", "PDEShell"},       {"Accounting", "Window"},
    };
    for (const auto& m : kMaterial)
        if (description == m[0] && window == m[1])
            return true;
    return false;
}

class GtkLanguages : public PresenterTest, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override
    {
        testsupport::UseLanguage(GetParam().locale);
        PresenterTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(testsupport::UseHome(home));
    }
    void TearDown() override
    {
        dialog.reset();
        panes.clear();
        PresenterTest::TearDown();
    }

    void open(const std::string& ppdName)
    {
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenPrintWindow(session, ppdName, &panes, &dialog));
        sync();
    }

    // Checks the print window as it is now and keeps its picture.
    void check(const std::string& what)
    {
        sync();
        WaitForDrawing(presenter(), dialog->window());
        for (const std::string& f : LayoutFaults(presenter(), dialog->window()))
            faults.push_back(what + ": " + f);
        EXPECT_EQ(host::gtk::GtkPresenterSaveWindowPNG(
                      presenter(), dialog->window(),
                      ArtifactPath(FileName(std::string("l10n-") + GetParam().name + "-" + what) + ".png")),
                  toolkit::kNoErr);
        ++shown;
    }

    TempFolder home{"ondak-gtk-languages"};
    printing::PrintSession session;
    std::vector<std::unique_ptr<host::Pane>> panes;
    std::unique_ptr<host::PrintDialog> dialog;
    std::vector<std::string> faults;
    int shown = 0;
};

TEST_P(GtkLanguages, EveryPaneAndPanelHoldsItsTexts)
{
    // The printer in the user's language, the full model with the booklet
    // finisher (the finishing menu and its summary) and the basic model.
    for (const char* ppd : {GetParam().ppd, "ondak-c4050-mfp-finisher.ppd", "ondak-c4050-mfp-basic.ppd"}) {
        SCOPED_TRACE(ppd);
        open(ppd);
        // The plug-ins' panes, the dialog's own and the summary.
        for (size_t p = 0; p < dialog->paneCount(); ++p) {
            ASSERT_EQ(dialog->selectPane(p), 0);
            const size_t own = p - panes.size();
            const std::string pane = p < panes.size()                    ? panes[p]->title()
                                     : own < host::StandardPanes::kCount ? host::StandardPanes::titleKey(own)
                                                                         : "Summary";
            sync();
            std::string why;
            toolkit::View* chooser = nullptr;
            dialog->window().root()->forEach([&](toolkit::View& v) {
                if (!chooser && v.name() == "chooser" && v.isVisibleInWindow())
                    chooser = &v;
            });
            auto* popup = toolkit::AsKind<toolkit::PopupButton>(chooser);
            if (!popup) {
                check(std::string(ppd) + "-" + pane);
                continue;
            }
            for (uint16_t i = 1; i <= popup->menu()->count(); ++i) {
                ASSERT_EQ(toolkit::UserChooseMenuItem(chooser, i), 0);
                check(std::string(ppd) + "-" + pane + "-" + popup->menu()->item(i)->text);
            }
        }
    }
    EXPECT_GT(shown, 6);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults in " << GetParam().name << ":" << Joined(faults);
}

TEST_P(GtkLanguages, EveryDialogHoldsItsTexts)
{
    for (const char* name : {"OndakFeatures", "OndakAccounting"}) {
        const std::string path = std::string(ONDAK_BUNDLES) + "/" + name + ".plugin";
        std::string error;
        bundle::Bundle* b = bundle::Bundle::open(path, &error);
        ASSERT_NE(b, nullptr) << error;
        ASSERT_EQ(b->localization(), GetParam().name);
        std::vector<std::filesystem::path> layouts;
        for (const auto& entry : std::filesystem::directory_iterator(b->resourcesPath()))
            if (entry.path().extension() == ".layout")
                layouts.push_back(entry.path());
        std::sort(layouts.begin(), layouts.end());
        for (const auto& layout : layouts) {
            const std::string description = layout.stem().string();
            std::unique_ptr<toolkit::InterfaceDescription> desc;
            ASSERT_EQ(toolkit::InterfaceDescription::load(*b, description, &desc, &error), toolkit::kNoErr) << error;
            for (const std::string& windowName : desc->windowNames()) {
                std::unique_ptr<toolkit::Window> w;
                if (description == "LANFax") {
                    // The fax dialogs take their texts from the fax table too.
                    w = faxui::LoadFaxWindow(b, windowName.c_str());
                    ASSERT_TRUE(w) << windowName;
                } else {
                    ASSERT_EQ(desc->createWindow(windowName, &w), toolkit::kNoErr);
                }
                // Alerts are GTK's own message dialogs, laid out by GTK; the
                // windows panes and panels are stacked from are checked as
                // the dialog shows them.
                if (w->kind() == toolkit::WindowKind::Alert || IsPaneMaterial(description, windowName))
                    continue;
                toolkit::Window* window = show(std::move(w));
                sync();
                WaitForDrawing(presenter(), *window);
                for (const std::string& f : LayoutFaults(presenter(), *window))
                    faults.push_back(description + "/" + windowName + ": " + f);
                EXPECT_EQ(
                    host::gtk::GtkPresenterSaveWindowPNG(presenter(), *window,
                                                         ArtifactPath(FileName(std::string("l10n-") + GetParam().name +
                                                                               "-" + description + "-" + windowName) +
                                                                      ".png")),
                    toolkit::kNoErr);
                window->hide();
                sync();
                ++shown;
            }
        }
    }
    EXPECT_GT(shown, 10);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults in " << GetParam().name << ":" << Joined(faults);
}

INSTANTIATE_TEST_SUITE_P(Languages, GtkLanguages, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

} // namespace
} // namespace gtk_test

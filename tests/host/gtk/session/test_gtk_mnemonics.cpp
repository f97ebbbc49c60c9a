// Mnemonics in the real print window, in two languages: Alt and a
// button's letter presses it, Alt and a label's letter takes the keyboard
// to the control it labels.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/pane.h"
#include "host/print_dialog.h"
#include "host/printer.h"
#include "platform/bundle/bundle.h"
#include "tests/host/gtk/gtk_test_util.h"
#include "tests/host/print_window.h"

namespace gtk_test {
namespace {

struct Language {
    const char* name;
    const char* locale;
    const char* ppd;
};

const Language kLanguages[] = {
    {"English", "en_US.UTF-8", "ondak-c4050-mfp.ppd"},
    {"Japanese", "ja_JP.UTF-8", "ondak-c4050-mfp-ja.ppd"},
};

class GtkMnemonics : public PresenterTest, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override
    {
        testsupport::UseLanguage(GetParam().locale);
        PresenterTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(testsupport::UseHome(home));
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenPrintWindow(session, GetParam().ppd, &panes, &dialog));
        sync();
        print = gtkWindow(&dialog->window());
        ASSERT_NE(print, nullptr);
        gtk_window_present(GTK_WINDOW(print));
        sync();
    }
    void TearDown() override
    {
        dialog.reset();
        panes.clear();
        PresenterTest::TearDown();
    }

    toolkit::View* named(const std::string& name) { return dialog->window().root()->findViewByName(name); }

    // Alt and the view's own letter, as the keyboard sends it.
    void pressMnemonicOf(const toolkit::View& v)
    {
        ASSERT_NE(v.mnemonic(), 0U) << v.titleKey();
        SendKey(print, gdk_unicode_to_keyval(guint32(v.mnemonic())), GDK_MOD1_MASK);
        sync();
    }

    // GTK shows a button pressed by its mnemonic for a moment and clicks it
    // then: waits for that click's outcome (a guard ends a wait that would
    // never end).
    host::PrintDialog::Outcome outcomeAfterClick()
    {
        bool late = false;
        guint guard = g_timeout_add_seconds(
            20,
            [](gpointer flag) {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &late);
        while (dialog->outcome() == host::PrintDialog::Outcome::Open && !late)
            gtk_main_iteration_do(TRUE);
        if (!late)
            g_source_remove(guard);
        return dialog->outcome();
    }

    // The letter GTK underlines in the label of `w` (a label, or a button's
    // label).
    static guint UnderlinedKey(GtkWidget* w)
    {
        if (GTK_IS_BIN(w))
            w = gtk_bin_get_child(GTK_BIN(w));
        return GTK_IS_LABEL(w) ? gtk_label_get_mnemonic_keyval(GTK_LABEL(w)) : GDK_KEY_VoidSymbol;
    }

    TempFolder home{"ondak-gtk-mnemonics"};
    printing::PrintSession session;
    std::vector<std::unique_ptr<host::Pane>> panes;
    std::unique_ptr<host::PrintDialog> dialog;
    GtkWidget* print = nullptr;
};

TEST_P(GtkMnemonics, AltAndALetterPressesTheButtonOrFocusesWhatItsLabelNames)
{
    ASSERT_EQ(dialog->selectPane(dialog->standardPaneIndex(0)), 0); // Copies & Pages
    sync();

    // The letter is the language's: GTK underlines the one the table marks.
    toolkit::View* collated = named("collated");
    ASSERT_NE(collated, nullptr);
    EXPECT_EQ(UnderlinedKey(widget(collated)), gdk_unicode_to_keyval(guint32(collated->mnemonic())));
    const int32_t was = collated->value();
    pressMnemonicOf(*collated);
    EXPECT_EQ(collated->value(), was ? 0 : 1) << "Alt+letter turns the check box over";
    pressMnemonicOf(*collated);
    EXPECT_EQ(collated->value(), was);

    // A caption's letter focuses its field; the field is not typed into.
    toolkit::View* copiesLabel = named("copyCount.label");
    toolkit::View* copies = named("copyCount");
    ASSERT_NE(copiesLabel, nullptr);
    ASSERT_NE(copies, nullptr);
    GtkWidget* field = widget(copies);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(GTK_IS_LABEL(widget(copiesLabel)));
    EXPECT_EQ(gtk_label_get_mnemonic_widget(GTK_LABEL(widget(copiesLabel))), field);
    const std::string copiesText = gtk_entry_get_text(GTK_ENTRY(field));
    pressMnemonicOf(*copiesLabel);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(print)), field);
    EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(field)), copiesText);

    // A popup's caption focuses the popup without opening its menu.
    ASSERT_EQ(dialog->selectPane(dialog->standardPaneIndex(2)), 0); // Paper
    sync();
    toolkit::View* sizeLabel = named("paperSize.label");
    toolkit::View* size = named("paperSize");
    ASSERT_NE(sizeLabel, nullptr);
    ASSERT_NE(size, nullptr);
    pressMnemonicOf(*sizeLabel);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(print)), widget(size));
    EXPECT_EQ(gtk_grab_get_current(), nullptr) << "a menu popped up";
    EXPECT_EQ(dialog->outcome(), host::PrintDialog::Outcome::Open);

    // Cancel's letter cancels the dialog.
    toolkit::View* cancel = named("cancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(UnderlinedKey(widget(cancel)), gdk_unicode_to_keyval(guint32(cancel->mnemonic())));
    pressMnemonicOf(*cancel);
    EXPECT_EQ(outcomeAfterClick(), host::PrintDialog::Outcome::Cancelled);
}

TEST_P(GtkMnemonics, PrintsLetterPrints)
{
    toolkit::View* printButton = named("print");
    ASSERT_NE(printButton, nullptr);
    EXPECT_EQ(UnderlinedKey(widget(printButton)), gdk_unicode_to_keyval(guint32(printButton->mnemonic())));
    pressMnemonicOf(*printButton);
    EXPECT_EQ(outcomeAfterClick(), host::PrintDialog::Outcome::Printed);
}

INSTANTIATE_TEST_SUITE_P(Languages, GtkMnemonics, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

} // namespace
} // namespace gtk_test

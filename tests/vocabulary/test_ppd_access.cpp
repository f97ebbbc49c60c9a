/*
 * Checks how texts, choices, defaults and size limits are read from PPD files that libcups has
 * parsed, and how choices become menu items. Many tests open a file directly and pass it to the
 * function under test; those for PPDGetCurrent and GetMediaLimits go through the current print
 * session instead. That path has state which outlives a call: the current PPD is kept until
 * PPDCloseCurrent, and the system version decides whether a localization hook may edit it. Tests
 * that change the system version or the locale variables put the old values back, because both
 * belong to the whole process.
 */
#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/bundle/bundle.h"
#include "platform/printing/shared_ppd.h"
#include "platform/system/system_info.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/views.h"
#include "plugin/ticket_access.h"
#include "ppd_test_support.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/ppd_access.h"
#include "platform/system/c_ptr.h"

namespace {

using ppdtest::CurrentPrinter;
using ppdtest::ExamplePPD;
using ppdtest::MiniPPD;
using ppdtest::StderrCapture;
using ppdtest::TempDir;

using PPDPtr = CPtr<ppd_file_t, ppdClose>;

// Yields null when libcups cannot read the file, hence the ASSERT_TRUE after most calls. The PPD
// is closed when the pointer leaves scope, so options and marked choices found in it must not be
// used after that.
PPDPtr Open(const std::string& path)
{
    return PPDPtr(ppdOpenFile(path.c_str()));
}

// The two texts go into the file byte for byte, so the caller must pass them in the encoding the
// PPD declares. The choices are None, which is the default, and EndOfSet.
std::string JogOption(const std::string& none, const std::string& endOfSet)
{
    return "*OpenUI *Jog/Offset: PickOne\n*DefaultJog: None\n*Jog None/" + none + ": \"\"\n*Jog EndOfSet/" + endOfSet +
           ": \"\"\n*CloseUI: *Jog\n";
}

// ---- encodings ------------------------------------------------------------------

struct EncodingCase {
    const char* declaration; // null: none
    PPDTextEncoding encoding;
    const char* fileBytes; // the EndOfSet text as the file holds it
    const char* expected;  // that text as UTF-8
};

class PPDEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Decoding exactly once matters: an é that is already UTF-8, bytes C3 A9, would turn into two
// characters if it were decoded again as Latin 1.
TEST_P(PPDEncoding, FollowsTheDeclarationAndDecodesTheFileBytesOnce)
{
    const EncodingCase& c = GetParam();
    TempDir dir;
    // A null declaration leaves the whole line out of the file, which is a different case from
    // declaring an encoding that is not recognized.
    const std::string declaration = c.declaration ? std::string("*LanguageEncoding: ") + c.declaration + "\n" : "";
    PPDPtr ppd = Open(dir.write("t.ppd", MiniPPD(declaration, JogOption("Off", c.fileBytes))));
    ASSERT_TRUE(ppd);
    EXPECT_EQ(PPDGetEncoding(ppd.get()), c.encoding);
    plist::Ref<plist::String> text = PPDCopyChoiceText(ppd.get(), "Jog", "EndOfSet");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->utf8(), c.expected);
    // Plain ASCII reads the same in all the encodings listed, so this text must survive whichever
    // decoder was chosen.
    EXPECT_EQ(PPDCopyChoiceText(ppd.get(), "Jog", "None")->utf8(), "Off");
}

// The byte E9 tells the decoders apart: it is é in Latin 1 but È in Mac OS Roman. The lower-case
// isolatin1 row expects È, so declarations are matched with regard to case. Several literals are
// split after a hex escape because C++ takes as many hex digits as follow: in one piece, \xEA and
// the c of "cie" would merge into a single escape.
INSTANTIATE_TEST_SUITE_P(
    Declarations, PPDEncoding,
    ::testing::Values(EncodingCase{"ISOLatin1", PPDTextEncoding::ISOLatin1, "Fin de s\xE9rie", "Fin de série"},
                      EncodingCase{"ISOLatin2", PPDTextEncoding::ISOLatin2,
                                   "Przesuni\xEA"
                                   "cie",
                                   "Przesunięcie"},
                      // libcups reads this declaration as ISO 8859-5; the file means 8859-9.
                      EncodingCase{"ISOLatin5", PPDTextEncoding::ISOLatin5,
                                   "D\xFD\xFE"
                                   "ar\xFD \xFE\xF0",
                                   "Dışarı şğ"},
                      EncodingCase{"JIS83-RKSJ", PPDTextEncoding::ShiftJIS, "\x95\x94\x92P\x88\xCA", "部単位"},
                      EncodingCase{"UTF-8", PPDTextEncoding::UTF8,
                                   "Gr\xC3\xB6\xC3\x9F"
                                   "e",
                                   "Größe"},
                      EncodingCase{"UTF8", PPDTextEncoding::UTF8,
                                   "Gr\xC3\xB6\xC3\x9F"
                                   "e",
                                   "Größe"},
                      // Without a declaration the family's files are Mac OS Roman.
                      EncodingCase{nullptr, PPDTextEncoding::MacRoman, "Cr\x8Fme", "Crème"},
                      EncodingCase{"MacStandard", PPDTextEncoding::MacRoman, "Cr\x8Fme", "Crème"},
                      // Any other declaration is read as Mac OS Roman too.
                      EncodingCase{"WindowsANSI", PPDTextEncoding::MacRoman, "Fin \x80 s\xE9rie", "Fin Ä sÈrie"},
                      EncodingCase{"isolatin1", PPDTextEncoding::MacRoman, "s\xE9rie", "sÈrie"},
                      // Bytes that are not UTF-8 in a UTF-8 file are replaced, not passed on.
                      EncodingCase{"UTF-8", PPDTextEncoding::UTF8, "bad \xFF byte", "bad \xEF\xBF\xBD byte"}));

TEST(PPDGetEncoding, WithoutAPPDIsMacRoman)
{
    EXPECT_EQ(PPDGetEncoding(nullptr), PPDTextEncoding::MacRoman);
}

TEST(PPDTextToUTF8, ExampleFilesReachUsersInTheirOwnLanguage)
{
    const struct {
        const char* file;
        const char* choice;
        const char* expected;
    } cases[] = {
        {"ondak-c4050-mfp-fr.ppd", "EndOfSet", "Décaler chaque jeu"},
        {"ondak-c4050-mfp-fr.ppd", "None", "Désactivé"},
        {"ondak-c4050-mfp-ja.ppd", "EndOfSet", "部単位"},
        {"ondak-c4050-mfp-ja.ppd", "None", "しない"},
        {"ondak-c4050-mfp-de.ppd", "EndOfSet", "Jeden Satz versetzen"},
        {"ondak-c4050-mfp.ppd", "EndOfSet", "Offset Each Set"},
    };
    // The cases cover accented Latin text, Japanese and plain ASCII; the file name is added to
    // each failure since the loop shares one set of checks.
    for (const auto& c : cases) {
        PPDPtr ppd = Open(ExamplePPD(c.file));
        ASSERT_TRUE(ppd) << c.file;
        plist::Ref<plist::String> text = PPDCopyChoiceText(ppd.get(), "Jog", c.choice);
        ASSERT_TRUE(text) << c.file;
        EXPECT_EQ(text->utf8(), c.expected) << c.file;
    }
    // The è in this text is what shows which decoder ran, as the rest of it is ASCII.
    PPDPtr macRoman = Open(ExamplePPD("ondak-c2030-noencoding.ppd"));
    ASSERT_TRUE(macRoman);
    EXPECT_EQ(PPDCopyChoiceText(macRoman.get(), "MediaColor", "Ivory")->utf8(), "Ivory (Crème)");
    // The German text in the table above is pure ASCII and would pass with a wrong decoder, so a
    // text with ß is checked as well.
    PPDPtr german = Open(ExamplePPD("ondak-c4050-mfp-de.ppd"));
    ASSERT_TRUE(german);
    EXPECT_EQ(PPDCopyChoiceText(german.get(), "MediaColor", "White")->utf8(), "Weiß");
}

// ---- choice texts and defaults ----------------------------------------------------

TEST(PPDCopyChoiceText, MissingArgumentsOptionsOrChoicesYieldNone)
{
    PPDPtr ppd = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    ASSERT_TRUE(ppd);
    // An empty reference is the one answer for a null PPD, option or choice and for a keyword the
    // file lacks. Callers must test the result before they call utf8() on it.
    EXPECT_FALSE(PPDCopyChoiceText(nullptr, "Jog", "None"));
    EXPECT_FALSE(PPDCopyChoiceText(ppd.get(), nullptr, "None"));
    EXPECT_FALSE(PPDCopyChoiceText(ppd.get(), "Jog", nullptr));
    EXPECT_FALSE(PPDCopyChoiceText(ppd.get(), "NoSuchOption", "None"));
    EXPECT_FALSE(PPDCopyChoiceText(ppd.get(), "Jog", "NoSuchChoice"));
    // The lookup goes by keyword, DuplexTumble, and returns the text meant for people.
    EXPECT_EQ(PPDCopyChoiceText(ppd.get(), "Duplex", "DuplexTumble")->utf8(), "Short-Edge Binding");
}

TEST(PPDCopyDefaultChoice, IsTheOptionsDefaultKeyword)
{
    PPDPtr ppd = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    ASSERT_TRUE(ppd);
    // The result is the choice's keyword, not its displayed text: for Jog the default is None,
    // which the menus show as Off. It can be passed on to PPDCopyChoiceText as it is.
    EXPECT_EQ(PPDCopyDefaultChoice(ppd.get(), "Jog")->utf8(), "None");
    EXPECT_EQ(PPDCopyDefaultChoice(ppd.get(), "ODImageQuality")->utf8(), "Normal");
    EXPECT_EQ(PPDCopyDefaultChoice(ppd.get(), "Option5")->utf8(), "True");
    EXPECT_FALSE(PPDCopyDefaultChoice(ppd.get(), "NoSuchOption"));
    EXPECT_FALSE(PPDCopyDefaultChoice(ppd.get(), nullptr));
    EXPECT_FALSE(PPDCopyDefaultChoice(nullptr, "Jog"));
}

// ---- the current PPD ----------------------------------------------------------------

TEST(PPDGetCurrent, WithoutSessionOrPrinterPPDYieldsNone)
{
    // Covers two separate cases: no session at all, then a session whose printer has an empty PPD
    // path.
    gCurrentPrintSession = nullptr;
    EXPECT_EQ(PPDGetCurrent(), nullptr);
    CurrentPrinter noPPD("");
    EXPECT_EQ(PPDGetCurrent(), nullptr);
}

TEST(PPDGetCurrent, OpensOnceAndKeepsThePPDUntilClosed)
{
    CurrentPrinter printer(ExamplePPD("ondak-c4050-mfp.ppd"));
    ppd_file_t* first = PPDGetCurrent();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->manufacturer, "Ondak");
    // The same pointer shows that the second call did not parse the file again. Callers may hold
    // the pointer only until PPDCloseCurrent.
    EXPECT_EQ(PPDGetCurrent(), first);
    // Comes before the change of printer because the open PPD is kept until it is closed; the next
    // PPDGetCurrent then reads the new path.
    PPDCloseCurrent();
    // This is a copy, so changing its path has no effect until setCurrentPrinter hands it back to
    // the session.
    printing::Printer other = printer.session().currentPrinter();
    other.ppdPath = ExamplePPD("quillmark-ql2600.ppd");
    printer.session().setCurrentPrinter(other);
    ppd_file_t* second = PPDGetCurrent();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->manufacturer, "Quillmark");
    PPDCloseCurrent();
    // The second call has nothing left to close and must be harmless.
    PPDCloseCurrent();
}

// The host reads the printer's PPD before it loads the bundles: the pane
// goes on with that parse instead of reading the file again.
TEST(PPDGetCurrent, SharesTheParseOfTheHostAndTheOtherBundle)
{
    const std::optional<systeminfo::SystemVersion> saved = systeminfo::GetSystemVersion();
    // With the version unknown the localization hook stays out of play. This is needed here
    // because a PPD that the hook edits is a separate parse, and the pointers below could not be
    // equal.
    systeminfo::SetSystemVersion(std::nullopt);
    CurrentPrinter printer(ExamplePPD("ondak-c4050-mfp.ppd"));
    // Held for the rest of the test: this reference keeps the parse alive across PPDCloseCurrent,
    // so opening again finds it and returns the same pointer.
    std::shared_ptr<ppd_file_t> host = printing::OpenSharedPPD(ExamplePPD("ondak-c4050-mfp.ppd"));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(PPDGetCurrent(), host.get());
    PPDCloseCurrent();
    EXPECT_EQ(PPDGetCurrent(), host.get()) << "opened again: still the one parse";
    PPDCloseCurrent();
    // The version is a setting of the whole process, and later tests depend on it for the hook.
    systeminfo::SetSystemVersion(saved);
}

TEST(PPDGetCurrent, AFileThatCannotBeOpenedIsTriedAgainLater)
{
    TempDir dir;
    const std::string path = dir.path() + "/later.ppd";
    CurrentPrinter printer(path);
    // The path does not exist yet. Neither this failure nor the next, with a file that is no PPD,
    // may be remembered: the third call has to succeed with the same printer and without a
    // PPDCloseCurrent in between.
    EXPECT_EQ(PPDGetCurrent(), nullptr);
    dir.write("later.ppd", "This is not a printer description.\n");
    EXPECT_EQ(PPDGetCurrent(), nullptr);
    dir.write("later.ppd", MiniPPD("*LanguageEncoding: ISOLatin1\n", JogOption("Off", "On")));
    EXPECT_NE(PPDGetCurrent(), nullptr);
}

TEST(PPDGetCurrent, RefusesAPathLongerThanItsBuffer)
{
    TempDir dir;
    std::string folder = dir.path();
    // Builds the length from many folders of 100 characters each, because file systems commonly
    // limit a single name to 255. The loop ends at 1100 or more, well past the 1023 checked below.
    while (folder.size() < 1100)
        folder += "/" + std::string(100, 'd');
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/long.ppd";
    {
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before libcups opens it.
        std::ofstream(path) << MiniPPD("*LanguageEncoding: ISOLatin1\n", JogOption("Off", "On"));
    }
    ASSERT_GT(path.size(), 1023u);
    // Rules out other causes: as libcups can open this file itself, the null from PPDGetCurrent
    // must come from the length of the path. A path that is too long is refused outright, not cut
    // short, which could name a different file.
    PPDPtr direct = Open(path);
    ASSERT_TRUE(direct) << "libcups itself opens the file";
    CurrentPrinter printer(path);
    EXPECT_EQ(PPDGetCurrent(), nullptr);
}

class LocalizationHook : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before anything that can fail, since gtest runs TearDown even when an ASSERT ends
        // SetUp early, and TearDown writes this value back.
        savedVersion_ = systeminfo::GetSystemVersion();
        std::string error;
        fixture_ = bundle::Bundle::open(ppdtest::FixtureBundlePath(), &error);
        ASSERT_NE(fixture_, nullptr) << error;
        // The hook is reached through the plug-in's bundle identifier, so the tests mean something
        // only if that identifier leads to the fixture bundle.
        ASSERT_EQ(bundle::Bundle::findByIdentifier(kOndakFeaturesBundleIdentifier), fixture_)
            << "another bundle with the plug-in's identifier was opened first";
        // The hook is a bundle nested in the resources of the fixture. Opening it here gives the
        // tests access to the two functions with which it reports its calls.
        hook_ = bundle::Bundle::open(fixture_->path() + "/Contents/Resources/VeyCups.plugin", &error);
        ASSERT_NE(hook_, nullptr) << error;
        // The cast is not checked in any way: the signatures written here must be kept equal to
        // those of the functions that the fixture exports.
        calls_ = reinterpret_cast<int (*)()>(hook_->symbol("FixtureHookCallCount", &error));
        lastPPD_ = reinterpret_cast<void* (*)()>(hook_->symbol("FixtureHookLastPPD", &error));
        ASSERT_TRUE(calls_ && lastPPD_) << error;
    }
    // Puts back the version that was set before the test, including the state of having none.
    void TearDown() override { systeminfo::SetSystemVersion(savedVersion_); }

    std::optional<systeminfo::SystemVersion> savedVersion_;
    // Both bundles are plain pointers that TearDown does not close.
    bundle::Bundle* fixture_ = nullptr;
    bundle::Bundle* hook_ = nullptr;
    int (*calls_)() = nullptr;
    void* (*lastPPD_)() = nullptr;
};

TEST_F(LocalizationHook, IsCalledOnceWithTheFreshlyOpenedPPD)
{
    // Hooks are called from 10.5 on, so the version has to be set before the PPD is opened.
    systeminfo::SetSystemVersion(systeminfo::SystemVersion{10, 5, 8});
    CurrentPrinter printer(ExamplePPD("ondak-c4050-mfp.ppd"));
    // The count belongs to the loaded hook and runs on from test to test, so it is compared with
    // this starting value and not with zero.
    const int before = calls_();
    ppd_file_t* ppd = PPDGetCurrent();
    ASSERT_NE(ppd, nullptr);
    EXPECT_EQ(calls_(), before + 1);
    EXPECT_EQ(lastPPD_(), ppd);
    EXPECT_EQ(PPDCopyChoiceText(ppd, "Jog", "EndOfSet")->utf8(), "Offset Each Set (translated)");
    // Asking again returns the kept PPD without another hook call. The hook belongs to opening,
    // not to access, so only the reopening after PPDCloseCurrent raises the count to before + 2.
    EXPECT_EQ(PPDGetCurrent(), ppd);
    EXPECT_EQ(calls_(), before + 1);
    PPDCloseCurrent();
    ASSERT_NE(PPDGetCurrent(), nullptr);
    EXPECT_EQ(calls_(), before + 2);
}

// The hook edits the PPD in place: it gets a parse no one else reads.
TEST_F(LocalizationHook, EditsAParseOfItsOwnNotTheSharedOne)
{
    systeminfo::SetSystemVersion(systeminfo::SystemVersion{10, 5, 8});
    CurrentPrinter printer(ExamplePPD("ondak-c4050-mfp.ppd"));
    // A shared parse exists before PPDGetCurrent runs, so reusing it would be possible; with the
    // hook active that must not happen.
    std::shared_ptr<ppd_file_t> shared = printing::OpenSharedPPD(ExamplePPD("ondak-c4050-mfp.ppd"));
    ASSERT_NE(shared, nullptr);
    ppd_file_t* ppd = PPDGetCurrent();
    ASSERT_NE(ppd, nullptr);
    EXPECT_NE(ppd, shared.get());
    EXPECT_EQ(PPDCopyChoiceText(ppd, "Jog", "EndOfSet")->utf8(), "Offset Each Set (translated)");
    // The shared parse still has the text from the file. Had the hook worked on it, the other
    // holders would see the translated text as well.
    EXPECT_EQ(PPDCopyChoiceText(shared.get(), "Jog", "EndOfSet")->utf8(), "Offset Each Set");
    PPDCloseCurrent();
}

TEST_F(LocalizationHook, IsNotCalledBefore105OrWhenTheVersionIsUnknown)
{
    CurrentPrinter printer(ExamplePPD("ondak-c4050-mfp.ppd"));
    const int before = calls_();
    // 10.4.11 is the last kind of system without the hook; an unknown version must be treated the
    // same way.
    for (std::optional<systeminfo::SystemVersion> version :
         {std::optional<systeminfo::SystemVersion>(systeminfo::SystemVersion{10, 4, 11}),
          std::optional<systeminfo::SystemVersion>()}) {
        systeminfo::SetSystemVersion(version);
        ppd_file_t* ppd = PPDGetCurrent();
        ASSERT_NE(ppd, nullptr);
        EXPECT_EQ(PPDCopyChoiceText(ppd, "Jog", "EndOfSet")->utf8(), "Offset Each Set");
        // Needed in each round: a PPD kept from the first version would be returned for the
        // second, and the opening step would go untested.
        PPDCloseCurrent();
    }
    EXPECT_EQ(calls_(), before);
}

// ---- menus of PPD choices -------------------------------------------------------------

std::vector<std::string> Titles(const toolkit::Menu& menu)
{
    std::vector<std::string> out;
    // Menu items are numbered from 1, so the loop includes count() itself.
    for (uint16_t i = 1; i <= menu.count(); ++i)
        out.push_back(menu.item(i)->text);
    return out;
}

std::vector<int64_t> Values(const toolkit::Menu& menu)
{
    // The stored value is the number that belongs to a choice's keyword. It need not follow the
    // position in the menu, as the image quality test shows with numbers from -5 to 5.
    std::vector<int64_t> out;
    for (uint16_t i = 1; i <= menu.count(); ++i)
        out.push_back(menu.item(i)->storedValue);
    return out;
}

TEST(PPDPopulateMenuWithChoices, OffersEachChoiceWithItsTextCommandAndNumber)
{
    PPDPtr ppd = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    ASSERT_TRUE(ppd);
    auto menu = toolkit::Menu::create();
    // An item left from an earlier fill, which must be gone afterwards: the titles below list the
    // three new ones alone.
    menu->appendItem("stale");
    StderrCapture err;
    // The result is the number of items added. The last argument is false, so no defaults are
    // marked and conflicts between options play no part.
    EXPECT_EQ(PPDPopulateMenuWithChoices(menu.get(), ppd.get(), "Duplex", toolkit::FourCC("ODpx"), false), 3);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Off", "Long-Edge Binding", "Short-Edge Binding"}));
    EXPECT_EQ(Values(*menu), (std::vector<int64_t>{1, 2, 3}));
    for (uint16_t i = 1; i <= menu->count(); ++i)
        EXPECT_EQ(menu->item(i)->command, toolkit::FourCC("ODpx"));
    // The key is the PPD keyword, not the shown text, so an item can be found again whatever
    // language the menu is in.
    EXPECT_EQ(menu->item(2)->textKey, "DuplexNoTumble");
}

TEST(PPDPopulateMenuWithChoices, OffersTheChoiceNumberedMinusOne)
{
    PPDPtr ppd = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    ASSERT_TRUE(ppd);
    auto menu = toolkit::Menu::create();
    StderrCapture err;
    // The number -1 is a proper choice here, although the ticket lookup also gives -1 for a choice
    // it does not know. Filling a menu must therefore tell an unknown keyword from the value -1,
    // or this menu would have ten items and a diagnostic.
    EXPECT_EQ(PPDPopulateMenuWithChoices(menu.get(), ppd.get(), "ODImageQuality", 0, false), 11);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(Values(*menu), (std::vector<int64_t>{-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}));
}

TEST(PPDPopulateMenuWithChoices, AMissingOptionGivesAnEmptyMenuAndADiagnostic)
{
    PPDPtr ppd = Open(ExamplePPD("quillmark-ql2600.ppd"));
    ASSERT_TRUE(ppd);
    auto menu = toolkit::Menu::create();
    menu->appendItem("stale");
    StderrCapture err;
    // Unlike a null argument, an option that the printer lacks still clears the menu: the stale
    // item goes, nothing is added and the missing option is named on stderr.
    EXPECT_EQ(PPDPopulateMenuWithChoices(menu.get(), ppd.get(), "ODFold", 0, false), 0);
    EXPECT_EQ(err.text(), "Expected PPD option not found: ODFold\n");
    EXPECT_EQ(menu->count(), 0);
}

TEST(PPDPopulateMenuWithChoices, MissingArgumentsAddNothing)
{
    PPDPtr ppd = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    auto menu = toolkit::Menu::create();
    menu->appendItem("kept");
    // Each call has one null argument and must return 0 before it touches the menu, so the item
    // that was there stays.
    EXPECT_EQ(PPDPopulateMenuWithChoices(nullptr, ppd.get(), "Jog", 0, false), 0);
    EXPECT_EQ(PPDPopulateMenuWithChoices(menu.get(), nullptr, "Jog", 0, false), 0);
    EXPECT_EQ(PPDPopulateMenuWithChoices(menu.get(), ppd.get(), nullptr, 0, false), 0);
    EXPECT_EQ(menu->count(), 1);
}

TEST(PPDPopulateMenuWithChoices, SkipsChoicesTheKeywordMapLacks)
{
    TempDir dir;
    PPDPtr ppd =
        Open(dir.write("t.ppd", MiniPPD("*LanguageEncoding: ISOLatin1\n",
                                        "*OpenUI *Jog/Offset: PickOne\n*DefaultJog: None\n*Jog None/Off: \"\"\n"
                                        "*Jog Shift/Shift: \"\"\n*Jog EndOfSet/On: \"\"\n*CloseUI: *Jog\n")));
    ASSERT_TRUE(ppd);
    auto menu = toolkit::Menu::create();
    StderrCapture err;
    // The unknown Shift stands between two known choices, so a count of 2 shows that it is passed
    // over and does not end the loop. Its text never reaches the menu, as there is no number to
    // store for it.
    EXPECT_EQ(PPDPopulateMenuWithChoices(menu.get(), ppd.get(), "Jog", 0, false), 2);
    EXPECT_EQ(err.text(), "Skipped unrecognized choice in PPD: Shift\n");
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Off", "On"}));
}

TEST(PPDPopulateMenuWithChoices, AFloodOfUnknownChoicesIsReportedOnceWithACount)
{
    // Pairs the number of unknown choices with the exact stderr output. The first unknown choice
    // is named; a closing line with the total, which includes that first one, appears only when
    // there are two or more. So 5000 unknown choices still give just two lines.
    struct Case {
        int unknown;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {1, {"Skipped unrecognized choice in PPD: Odd0"}},
        {2, {"Skipped unrecognized choice in PPD: Odd0", "Skipped 2 unrecognized choices of PPD option Jog in all"}},
        {5000,
         {"Skipped unrecognized choice in PPD: Odd0", "Skipped 5000 unrecognized choices of PPD option Jog in all"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unknown);
        std::string body = "*OpenUI *Jog/Offset: PickOne\n*DefaultJog: None\n*Jog None/Off: \"\"\n";
        // Each keyword is different, from Odd0 upwards, so these are distinct choices and not one
        // repeated.
        for (int i = 0; i < c.unknown; ++i)
            body += "*Jog Odd" + std::to_string(i) + "/Odd: \"\"\n";
        // EndOfSet comes after the flood, so the count of 2 below holds only if the loop reads
        // through all the unknown choices.
        body += "*Jog EndOfSet/On: \"\"\n*CloseUI: *Jog\n";
        TempDir dir;
        PPDPtr ppd = Open(dir.write("flood.ppd", MiniPPD("*LanguageEncoding: ISOLatin1\n", body)));
        ASSERT_TRUE(ppd);
        auto menu = toolkit::Menu::create();
        StderrCapture err;
        EXPECT_EQ(PPDPopulateMenuWithChoices(menu.get(), ppd.get(), "Jog", 0, false), 2);
        EXPECT_EQ(err.lines(), c.lines);
    }
}

TEST(PPDPopulateMenuWithChoices, MarkingDefaultsLeavesOutConflictingChoices)
{
    PPDPtr ppd = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    ASSERT_TRUE(ppd);
    auto menu = toolkit::Menu::create();
    // The folding unit is not installed: every fold but "None" conflicts.
    EXPECT_EQ(PPDPopulateMenuWithChoices(menu.get(), ppd.get(), "ODFold", 0, true), 1);
    EXPECT_EQ(menu->item(1)->textKey, "None");
    // The same PPD without marking: conflicts are now ignored and all five choices are offered,
    // even though the previous call left its marks behind.
    EXPECT_EQ(PPDPopulateMenuWithChoices(menu.get(), ppd.get(), "ODFold", 0, false), 5);
    // Hole punching is installed: nothing conflicts.
    EXPECT_EQ(PPDPopulateMenuWithChoices(menu.get(), ppd.get(), "ODPunch", 0, true), 4);
    // The option's last examined choice stays marked.
    ppd_choice_t* marked = ppdFindMarkedChoice(ppd.get(), "ODPunch");
    // Filling a menu this way changes the PPD's marks and does not undo them: 4HolePunch stays
    // marked without anyone having chosen it. Code that afterwards relies on marked defaults has
    // to mark them again.
    ASSERT_NE(marked, nullptr);
    EXPECT_STREQ(marked->choice, "4HolePunch");
}

TEST(PPDPopulateMenuWithChoices, ConflictRuleOnTheNeutralSampleDriver)
{
    // The test depends on an installed tool and a system file, so it is skipped where either is
    // absent instead of failing.
    if (!std::filesystem::exists("/usr/share/cups/drv/sample.drv") || std::system("command -v ppdc >/dev/null") != 0)
        GTEST_SKIP() << "needs ppdc and /usr/share/cups/drv/sample.drv (packages cups-ppdc, cups-common)";
    TempDir dir;
    // ppdc writes the PPDs into the temporary directory, which is removed from the shell's word
    // splitting by the single quotes. Its output is discarded, so the exit status checked next is
    // the only sign of trouble.
    const std::string command = "ppdc -d '" + dir.path() + "' /usr/share/cups/drv/sample.drv >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    PPDPtr ppd = Open(dir.path() + "/generic.ppd");
    ASSERT_TRUE(ppd);
    auto menu = toolkit::Menu::create();
    // The duplexer ("Option1") is off by default: two-sided choices conflict.
    EXPECT_EQ(PPDPopulateMenuWithChoices(menu.get(), ppd.get(), "Duplex", 0, true), 1);
    EXPECT_EQ(menu->item(1)->textKey, "None");
    // Zero means not found, which is unambiguous because items are numbered from 1.
    EXPECT_EQ(menu->findItemByKeyOrText("DuplexNoTumble"), 0);
    EXPECT_EQ(PPDPopulateMenuWithChoices(menu.get(), ppd.get(), "Duplex", 0, false), 3);
}

TEST(PPDPopulateMenuWithChoices, AConflictAmongOtherOptionsDoesNotEmptyTheMenu)
{
    // A and B both default to True and exclude each other, so conflicts exist whichever Jog choice
    // is marked. A rule that asked whether the file has any conflict would drop both Jog choices
    // and return 0 in place of 2.
    TempDir dir;
    // The defaults of A and B conflict with each other; Jog has no part in it.
    PPDPtr ppd = Open(
        dir.write("t.ppd", MiniPPD("*LanguageEncoding: ISOLatin1\n",
                                   JogOption("Off", "On") +
                                       "*OpenUI *A/A: Boolean\n*DefaultA: True\n*A True/On: \"\"\n*A False/Off: \"\"\n"
                                       "*CloseUI: *A\n*OpenUI *B/B: Boolean\n*DefaultB: True\n*B True/On: \"\"\n"
                                       "*B False/Off: \"\"\n*CloseUI: *B\n*UIConstraints: *A True *B True\n"
                                       "*UIConstraints: *B True *A True\n")));
    ASSERT_TRUE(ppd);
    auto menu = toolkit::Menu::create();
    EXPECT_EQ(PPDPopulateMenuWithChoices(menu.get(), ppd.get(), "Jog", 0, true), 2);
}

TEST(PPDPopulatePopupWithChoices, SetsThePopupsMaximum)
{
    PPDPtr ppd = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    ASSERT_TRUE(ppd);
    toolkit::ViewPtr popup = toolkit::View::create(toolkit::ViewKind::PopupButton);
    EXPECT_EQ(PPDPopulatePopupWithChoices(popup.get(), ppd.get(), "OutputBin", false), 5);
    // The maximum equals the number of items, which makes positions 1 to 5 valid values for the
    // control.
    EXPECT_EQ(popup->maximum(), 5);
    auto* control = toolkit::AsKind<toolkit::MenuControl>(popup.get());
    // The popup variant takes no command argument and its items carry command 0.
    EXPECT_EQ(control->menu()->item(1)->command, 0u);
    EXPECT_EQ(PPDPopulatePopupWithChoices(nullptr, ppd.get(), "OutputBin", false), 0);
    EXPECT_EQ(PPDPopulatePopupWithChoices(popup.get(), nullptr, "OutputBin", false), 0);
    // A check box is a valid view but has no menu to fill, so it is turned away with 0 just as a
    // null popup is.
    toolkit::ViewPtr checkBox = toolkit::View::create(toolkit::ViewKind::CheckBox);
    EXPECT_EQ(PPDPopulatePopupWithChoices(checkBox.get(), ppd.get(), "OutputBin", false), 0);
}

// ---- ticket values and limits -----------------------------------------------------------

TEST(PPDGetTicketValueForChoiceOrDefault, TicketChoiceThenDefaultThenUnchanged)
{
    PPDPtr ppd = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    ASSERT_TRUE(ppd);
    printing::Ticket ticket("PMPrintSettingsTicket", true);
    // A value that no Jog choice has, so that a default, a ticket value and an untouched output
    // can be told apart.
    int32_t value = 42;
    EXPECT_EQ(PPDGetTicketValueForChoiceOrDefault(ppd.get(), &ticket, "Jog", &value), 0);
    EXPECT_EQ(value, 0) << "the PPD's default None";
    PPDSetCurrentChoice(&ticket, "Jog", "EndOfSet");
    EXPECT_EQ(PPDGetTicketValueForChoiceOrDefault(ppd.get(), &ticket, "Jog", &value), 0);
    EXPECT_EQ(value, 1);
    // The ticket already names a choice, so no PPD is needed and the result is still 1.
    EXPECT_EQ(PPDGetTicketValueForChoiceOrDefault(nullptr, &ticket, "Jog", &value), 0);
    EXPECT_EQ(value, 1);
    // A choice in the ticket that has no number gives -1 together with success. It does not fall
    // back on the PPD's default, so a caller must look at the value as well as the status.
    PPDSetCurrentChoice(&ticket, "Jog", "Sideways");
    EXPECT_EQ(PPDGetTicketValueForChoiceOrDefault(ppd.get(), &ticket, "Jog", &value), 0);
    EXPECT_EQ(value, -1);
    // Reset because the previous step left -1 here. The two failing calls that follow must leave
    // 42 in place: one asks for an option found in neither ticket nor PPD, the other has neither
    // source.
    value = 42;
    EXPECT_NE(PPDGetTicketValueForChoiceOrDefault(ppd.get(), &ticket, "ODNoSuch", &value), 0);
    EXPECT_EQ(PPDGetTicketValueForChoiceOrDefault(nullptr, nullptr, "Jog", &value), -9589);
    EXPECT_EQ(value, 42);
    // Without a ticket the PPD's default alone decides, and this counts as success.
    EXPECT_EQ(PPDGetTicketValueForChoiceOrDefault(ppd.get(), nullptr, "OutputBin", &value), 0);
    EXPECT_EQ(value, 1) << "the PPD's default Auto";
    EXPECT_EQ(PPDGetTicketValueForChoiceOrDefault(ppd.get(), &ticket, "Jog", nullptr), -50);
}

TEST(GetMediaLimits, WithoutAPPDGivesTheFamilysDefaults)
{
    // No session means no current PPD, which sends the function to its built-in limits.
    gCurrentPrintSession = nullptr;
    // Starting from zero shows that all four outputs are written. The defaults are 432 for both
    // minimums and 864 for both maximums, and success is reported although no PPD was read.
    float limits[4] = {0, 0, 0, 0};
    EXPECT_EQ(GetMediaLimits(&limits[0], &limits[1], &limits[2], &limits[3]), 0);
    EXPECT_EQ(limits[0], 432.0f);
    EXPECT_EQ(limits[1], 432.0f);
    EXPECT_EQ(limits[2], 864.0f);
    EXPECT_EQ(limits[3], 864.0f);
    // Each output pointer may be null, even all of them at once.
    EXPECT_EQ(GetMediaLimits(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(GetMediaLimits, ReadsTheCurrentPPDsCustomSizeRange)
{
    CurrentPrinter printer(ExamplePPD("ondak-c2030-noencoding.ppd"));
    // The order is minimum width, minimum length, maximum width, maximum length. The file's four
    // limits all differ, so a swap of two outputs would be noticed, which the equal defaults of
    // the test above cannot show.
    float minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
    EXPECT_EQ(GetMediaLimits(&minWidth, &minLength, &maxWidth, &maxLength), 0);
    EXPECT_EQ(minWidth, 288.0f);
    EXPECT_EQ(minLength, 432.0f);
    EXPECT_EQ(maxWidth, 842.0f);
    EXPECT_EQ(maxLength, 1224.0f);
    float onlyMax = 0;
    // Asks for a single limit, to check that a null pointer before or after it neither stops nor
    // shifts the rest.
    EXPECT_EQ(GetMediaLimits(nullptr, nullptr, &onlyMax, nullptr), 0);
    EXPECT_EQ(onlyMax, 842.0f);
}

} // namespace

// ---- the language of the texts ---------------------------------------------------

namespace {

// The message locale's variables for one case; libcups reads them when it
// opens a file, the platform when it picks the user's languages.
class ScopedMessageLocale {
public:
    // Must be constructed before the PPD is opened, since the translations to keep are picked at
    // that moment. A null argument leaves its variable unset.
    ScopedMessageLocale(const char* lang, const char* language = nullptr)
    {
        // All four are cleared, not just the two that get new values: LC_ALL and LC_MESSAGES take
        // precedence over LANG, so a value inherited from the developer's shell would decide the
        // cases.
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
            const char* v = getenv(var);
            // The flag records whether the variable existed, because an empty value and an unset
            // variable are different things when they are restored. The value is copied at once,
            // as getenv's pointer may not outlive the changes that follow.
            saved_.emplace_back(var, v ? std::string(v) : std::string(), v != nullptr);
            unsetenv(var);
        }
        if (lang)
            setenv("LANG", lang, 1);
        if (language)
            setenv("LANGUAGE", language, 1);
        bundle::SetPreferredLocalization("");
    }
    ~ScopedMessageLocale()
    {
        // A variable that was not set before is removed again instead of being set to an empty
        // text.
        for (const auto& [var, value, set] : saved_)
            set ? setenv(var.c_str(), value.c_str(), 1) : unsetenv(var.c_str());
    }

private:
    std::vector<std::tuple<std::string, std::string, bool>> saved_;
};

// An English file translated into French and German ("*cupsLanguages").
std::string TranslatedPPD()
{
    // The translated texts are UTF-8 even though the file declares ISOLatin1, so they must not be
    // run through the Latin 1 decoder. The file's own Jog texts are English and serve when no
    // translation applies.
    return MiniPPD("*LanguageEncoding: ISOLatin1\n*cupsLanguages: \"fr de\"\n",
                   JogOption("Off", "Offset Each Set") +
                       "*fr.Translation Jog/D\xC3\xA9"
                       "calage: \"\"\n*fr.Jog None/D\xC3\xA9sactiv\xC3\xA9: \"\"\n"
                       "*fr.Jog EndOfSet/D\xC3\xA9"
                       "caler chaque jeu: \"\"\n"
                       "*de.Translation Jog/Versetzte Ablage: \"\"\n*de.Jog None/Aus: \"\"\n"
                       "*de.Jog EndOfSet/Jeden Satz versetzen: \"\"\n");
}

} // namespace

TEST(PPDTextLanguage, TheUsersLanguageWhenTheFileHasItElseTheFilesOwnTexts)
{
    // French and German users get their language from the translated file, while Japanese falls
    // back to the English texts. With LANG set to C, LANGUAGE has no effect, so that row stays
    // English too. The file written in French has no translations and keeps its French texts even
    // for a German user. An empty expected language stands for the file's own texts.
    const struct {
        const char* lang;
        const char* language; // LANGUAGE, or null
        const char* file;     // null: TranslatedPPD()
        const char* expected;
        std::vector<std::string> titles;
    } cases[] = {
        {"fr_FR.UTF-8",
         nullptr,
         nullptr,
         "fr",
         {"D\xC3\xA9sactiv\xC3\xA9", "D\xC3\xA9"
                                     "caler chaque jeu"}},
        {"de_DE.UTF-8", nullptr, nullptr, "de", {"Aus", "Jeden Satz versetzen"}},
        {"ja_JP.UTF-8", nullptr, nullptr, "", {"Off", "Offset Each Set"}},
        {"C", "fr", nullptr, "", {"Off", "Offset Each Set"}},
        {nullptr, nullptr, nullptr, "", {"Off", "Offset Each Set"}},
        // libcups kept only the Spanish translations (there are none): the
        // whole file stays in its own language rather than half French.
        {"es_ES.UTF-8", "fr", nullptr, "", {"Off", "Offset Each Set"}},
        {"fr_FR.UTF-8",
         nullptr,
         "ondak-c4050-mfp-fr.ppd",
         "",
         {"D\xC3\xA9sactiv\xC3\xA9", "D\xC3\xA9"
                                     "caler chaque jeu"}},
        {"de_DE.UTF-8",
         nullptr,
         "ondak-c4050-mfp-fr.ppd",
         "",
         {"D\xC3\xA9sactiv\xC3\xA9", "D\xC3\xA9"
                                     "caler chaque jeu"}},
    };
    TempDir dir;
    // Written once and opened anew for each case, because the same file must give different texts
    // depending on the locale at the time of opening.
    const std::string translated = dir.write("translated.ppd", TranslatedPPD());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang ? c.lang : "(no LANG)") + " " + (c.file ? c.file : "translated.ppd"));
        // Declared ahead of the PPD in the loop body, so the locale is in place for the opening
        // and is restored after each case, before the next one saves the variables again.
        ScopedMessageLocale locale(c.lang, c.language);
        PPDPtr ppd = Open(c.file ? ExamplePPD(c.file) : translated);
        ASSERT_TRUE(ppd);
        EXPECT_EQ(PPDTextLanguage(ppd.get()), c.expected);
        auto menu = toolkit::Menu::create();
        // Fatal on a wrong count, since item 2 is used just below.
        ASSERT_EQ(PPDPopulateMenuWithChoices(menu.get(), ppd.get(), "Jog", 0, false), 2);
        EXPECT_EQ(Titles(*menu), c.titles);
        EXPECT_EQ(menu->item(2)->textKey, "EndOfSet") << "scripts name the choice by its keyword";
        // The single lookup must agree with the menu: both have to use the language that
        // PPDTextLanguage reports, or the same choice would appear in two languages.
        plist::Ref<plist::String> text = PPDCopyChoiceText(ppd.get(), "Jog", "EndOfSet");
        ASSERT_TRUE(text);
        EXPECT_EQ(text->utf8(), c.titles[1]);
    }
}

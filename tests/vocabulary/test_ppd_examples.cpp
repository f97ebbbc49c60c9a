/*
 * Opens example printer descriptions through CUPS and checks both what the raw PPD data holds and
 * what the vocabulary functions make of it. The parameterized tests take one ExampleCase per file,
 * open it under strict conformance and compare it with the values written down for it. The tests
 * after them open a few models by name and look at menus, installable options, constraints and
 * default choices. The keyword and feature tables are walked up to a row with a null key, and an
 * opened file is closed when its PPDPtr goes out of scope.
 */
#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "platform/toolkit/menu.h"
#include "ppd_test_support.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/keyword_maps.h"
#include "vocabulary/ppd_access.h"
#include "platform/system/c_ptr.h"

// The example printer descriptions are what a printer maker would ship for
// this family; these tests hold them to the vocabulary's expectations.

namespace {

using ppdtest::ExamplePPD;

using PPDPtr = CPtr<ppd_file_t, ppdClose>;

struct ExampleCase {
    const char* file;
    const char* manufacturer;
    const char* declaredEncoding; // null: none
    // The expected result of PPDGetEncoding, kept apart from the declared string because the two
    // differ in form: "JIS83-RKSJ" has to give ShiftJIS, and the file that declares nothing has to
    // give MacRoman.
    PPDTextEncoding encoding;
    bool installableGroup;
};

class ExamplePrinter : public ::testing::TestWithParam<ExampleCase> {
protected:
    PPDPtr Open() const
    {
        // The conformance level is CUPS state that outlasts the call, so it goes back to relaxed
        // directly after the open, whether or not that worked. Left strict, it would also govern
        // the files that later tests open.
        ppdSetConformance(PPD_CONFORM_STRICT);
        PPDPtr ppd(ppdOpenFile(ExamplePPD(GetParam().file).c_str()));
        ppdSetConformance(PPD_CONFORM_RELAXED);
        return ppd;
    }
};

TEST_P(ExamplePrinter, OpensStrictlyWithWhatItDeclares)
{
    const ExampleCase& c = GetParam();
    PPDPtr ppd = Open();
    int line = 0;
    // The message is built only on failure. ppdLastError fills line before it is printed, because
    // the operands of << are evaluated from left to right.
    ASSERT_TRUE(ppd) << ppdErrorString(ppdLastError(&line)) << " at line " << line;
    EXPECT_STREQ(ppd->manufacturer, c.manufacturer);
    ppd_attr_t* declared = ppdFindAttr(ppd.get(), "LanguageEncoding", nullptr);
    if (c.declaredEncoding) {
        ASSERT_NE(declared, nullptr);
        EXPECT_STREQ(declared->value, c.declaredEncoding);
    } else {
        EXPECT_EQ(declared, nullptr);
    }
    EXPECT_EQ(PPDGetEncoding(ppd.get()), c.encoding);
    bool group = false;
    for (int g = 0; g < ppd->num_groups; ++g)
        group = group || std::strcmp(ppd->groups[g].name, "InstallableOptions") == 0;
    EXPECT_EQ(group, c.installableGroup);
    // Index 0 is the width and index 1 the length. A file without custom page sizes leaves minimum
    // and maximum at 0, and 0 > 0 fails.
    EXPECT_GT(ppd->custom_max[0], ppd->custom_min[0]);
    EXPECT_GT(ppd->custom_max[1], ppd->custom_min[1]);
}

TEST_P(ExamplePrinter, EveryChoiceOfAMainKeywordHasANumberAndAText)
{
    PPDPtr ppd = Open();
    ASSERT_TRUE(ppd);
    for (const PPDKeywordMap* entry = MainKeywordMap; entry->keyword; ++entry) {
        ppd_option_t* option = ppdFindOption(ppd.get(), entry->keyword);
        // A model may lack a main keyword, so an absent option is passed over here; only the full
        // MFP model is required to have them all.
        if (!option)
            continue;
        for (int i = 0; i < option->num_choices; ++i) {
            int32_t value = 0;
            EXPECT_TRUE(PPDFindTicketValueForChoice(entry->keyword, option->choices[i].choice, &value))
                << entry->keyword << " " << option->choices[i].choice;
            plist::Ref<plist::String> text = PPDCopyChoiceText(ppd.get(), entry->keyword, option->choices[i].choice);
            ASSERT_TRUE(text);
            EXPECT_FALSE(text->utf8().empty());
            // The three bytes are U+FFFD in UTF-8, the character that stands in for undecodable
            // input. Finding it would mean the text was read with the wrong encoding.
            EXPECT_EQ(text->utf8().find("\xEF\xBF\xBD"), std::string::npos) << text->utf8();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExamplePrinter,
    ::testing::Values(ExampleCase{"ondak-c4050-mfp.ppd", "Ondak", "ISOLatin1", PPDTextEncoding::ISOLatin1, true},
                      ExampleCase{"ondak-c4050-mfp-basic.ppd", "Ondak", "ISOLatin1", PPDTextEncoding::ISOLatin1, true},
                      ExampleCase{"ondak-c4050-mfp-fr.ppd", "Ondak", "ISOLatin1", PPDTextEncoding::ISOLatin1, true},
                      ExampleCase{"ondak-c4050-mfp-de.ppd", "Ondak", "UTF8", PPDTextEncoding::UTF8, true},
                      ExampleCase{"ondak-c4050-mfp-ja.ppd", "Ondak", "JIS83-RKSJ", PPDTextEncoding::ShiftJIS, true},
                      ExampleCase{"ondak-c2030-noencoding.ppd", "Ondak", nullptr, PPDTextEncoding::MacRoman, true},
                      ExampleCase{"ondak-c1010-noinstallable.ppd", "Ondak", "ISOLatin1", PPDTextEncoding::ISOLatin1,
                                  false},
                      ExampleCase{"quillmark-ql2600.ppd", "Quillmark", "ISOLatin1", PPDTextEncoding::ISOLatin1, true}),
    [](const ::testing::TestParamInfo<ExampleCase>& info) {
        // Test names may hold only letters, digits and underscores and must be unique, so
        // "ondak-c4050-mfp.ppd" is cut at the dot and becomes "ondak_c4050_mfp".
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(ExampleMFP, CoversEveryMainKeywordWithoutDiagnostics)
{
    PPDPtr ppd(ppdOpenFile(ExamplePPD("ondak-c4050-mfp.ppd").c_str()));
    ASSERT_TRUE(ppd);
    auto menu = toolkit::Menu::create();
    ppdtest::StderrCapture err;
    for (const PPDKeywordMap* entry = MainKeywordMap; entry->keyword; ++entry) {
        ppd_option_t* option = ppdFindOption(ppd.get(), entry->keyword);
        ASSERT_NE(option, nullptr) << entry->keyword;
        // One menu serves all the keywords, yet the result is compared with the choices of this
        // option alone, so it has to count what a single call added.
        EXPECT_EQ(PPDPopulateMenuWithChoices(menu.get(), ppd.get(), entry->keyword, 0, false), option->num_choices)
            << entry->keyword;
    }
    EXPECT_EQ(err.text(), "");
}

TEST(ExampleMFP, HasTheInstallableOptionsTheFeatureTableReads)
{
    // Every row is decided by an installable option of the full model or of
    // the model with the booklet finisher, with the row's choice among the
    // option's choices.
    PPDPtr full(ppdOpenFile(ExamplePPD("ondak-c4050-mfp.ppd").c_str()));
    PPDPtr finisher(ppdOpenFile(ExamplePPD("ondak-c4050-mfp-finisher.ppd").c_str()));
    ASSERT_TRUE(full);
    ASSERT_TRUE(finisher);
    for (const InstalledFeatureMap* row = InstalledFeatures; row->featureKey; ++row) {
        bool found = false;
        for (ppd_file_t* ppd : {full.get(), finisher.get()}) {
            for (int g = 0; g < ppd->num_groups; ++g) {
                if (std::strcmp(ppd->groups[g].name, "InstallableOptions") != 0)
                    continue;
                for (int o = 0; o < ppd->groups[g].num_options; ++o) {
                    ppd_option_t* option = &ppd->groups[g].options[o];
                    // Keyword and choice must match within the same option; a choice of that name
                    // under another installable option does not decide the row.
                    if (std::strcmp(option->keyword, row->optionKeyword) == 0 &&
                        ppdFindChoice(option, row->requiredChoice))
                        found = true;
                }
            }
        }
        EXPECT_TRUE(found) << row->featureKey << ": " << row->optionKeyword << " " << row->requiredChoice;
    }
}

TEST(ExampleMFP, ItsConstraintsMakeConflicts)
{
    PPDPtr ppd(ppdOpenFile(ExamplePPD("ondak-c4050-mfp.ppd").c_str()));
    ASSERT_TRUE(ppd);
    ppdMarkDefaults(ppd.get());
    EXPECT_EQ(ppdConflicts(ppd.get()), 0) << "the defaults agree";
    // ppdMarkOption returns the number of conflicts after marking, and marks stay set. The steps
    // therefore build on each other: Z folding conflicts until Option10 is marked, and the later
    // stapling check starts from that state free of conflicts.
    EXPECT_GT(ppdMarkOption(ppd.get(), "ODFold", "Z"), 0) << "no folding unit";
    ppdMarkOption(ppd.get(), "Option10", "True");
    EXPECT_EQ(ppdConflicts(ppd.get()), 0);
    EXPECT_EQ(ppdMarkOption(ppd.get(), "StapleLocation", "SinglePortrait"), 0);
    EXPECT_GT(ppdMarkOption(ppd.get(), "MediaType", "Transparency"), 0) << "transparencies are not stapled";
}

TEST(ExampleMFP, VariantsDifferOnlyWhereTheyShould)
{
    PPDPtr full(ppdOpenFile(ExamplePPD("ondak-c4050-mfp.ppd").c_str()));
    PPDPtr basic(ppdOpenFile(ExamplePPD("ondak-c4050-mfp-basic.ppd").c_str()));
    ASSERT_TRUE(full && basic);
    EXPECT_EQ(full->num_groups, basic->num_groups);
    EXPECT_EQ(full->num_consts, basic->num_consts);
    // With equal counts of groups and constraints, the two models are told apart by the defaults
    // of these options.
    for (const char* option : {"Option5", "Option8"}) {
        EXPECT_STREQ(ppdFindOption(full.get(), option)->defchoice, "True") << option;
        EXPECT_STREQ(ppdFindOption(basic.get(), option)->defchoice, "False") << option;
    }
}

} // namespace

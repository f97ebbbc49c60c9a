// The cover sheet: the sender text, the setup dialog's keys both ways, the
// user's own card, the cover images, and the page as drawn into a PDF (read
// back through poppler).

#include "tests/fax/fax_test_support.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <poppler.h>

#include "fax/fax_cover.h"
#include "platform/graphics/pdf.h"
#include "platform/graphics/text.h"
#include "platform/system/locale.h"
#include "watermark/watermark_storage.h"

namespace {

using faxtest::FaxWorld;
using faxtest::MakeRecipient;
using faxtest::Str;
namespace fs = faxtest::fs;

// A null argument gives an empty reference whose get() is null, so the table below can tell an
// absent value from an empty one. The reference returned is a temporary that lives to the end of
// the calling expression, which keeps the raw pointers valid while CreateLANFaxSenderInformation
// runs.
plist::Ref<plist::String> S(const char* t)
{
    return t ? plist::String::create(t) : plist::Ref<plist::String>();
}

// Name, organization and e-mail stand bare on their lines, while phone and fax get their label, "
// : " and the number. Null and "" both drop a line together with its label, so a card with just an
// organization gives "Org\n". With nothing present the result is an empty string, not a null
// reference, since the loop dereferences it unchecked.
TEST(FaxSenderInformation, JoinsThePresentLinesEachWithANewline)
{
    // The members follow the order of the lines in the text. The two labels are not part of a row
    // because the call passes fixed ones.
    struct Case {
        const char *name, *org, *email, *phone, *fax, *expected;
    } cases[] = {
        {"Sabine Sender", nullptr, nullptr, nullptr, "040 555 7398", "Sabine Sender\nFax : 040 555 7398\n"},
        {"A", "B", "c@d", "1", "2", "A\nB\nc@d\nPhone : 1\nFax : 2\n"},
        {"", "Org", "", "", "", "Org\n"},
        {nullptr, nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        plist::Ref<plist::String> text =
            CreateLANFaxSenderInformation(S(c.name).get(), S(c.org).get(), S(c.email).get(), S("Phone").get(),
                                          S(c.phone).get(), S("Fax").get(), S(c.fax).get());
        EXPECT_EQ(text->utf8(), c.expected);
    }
}

// The own card is found in two ways: by its mark, then, in a book where no card is marked, by
// comparing the user's full name. Both are tried on the same people so that the mark is what
// differs.
TEST(FaxSenderInformation, TheUsersOwnCardByMarkOrByFullName)
{
    const fs::path book = fs::path(ONDAK_TEST_DATA) / "faxbook";
    std::unique_ptr<addressbook::AddressBook> b = addressbook::AddressBook::open(book.string());
    plist::Ref<plist::Dictionary> o = plist::Dictionary::createMutable();
    // The full name is passed empty here, so a hit can come from the mark and not from a name that
    // happens to match.
    ASSERT_TRUE(CopySenderInformationFromPhonebook(o.get(), *b, ""));
    EXPECT_EQ(Str(o.get(), kFaxSenderNameProperty), "Sabine Sender");
    EXPECT_EQ(Str(o.get(), kFaxSenderOrganizationProperty), "Ondak Test GmbH");
    EXPECT_EQ(Str(o.get(), kFaxSenderPhoneNumberProperty), "+49 40 555 7399");
    EXPECT_EQ(Str(o.get(), kFaxSenderEmailAddressProperty), "sabine@example.com");
    // The marked card in the test data yields no fax number. The key has to be absent then,
    // because a stored empty string would look like a value the user had cleared.
    EXPECT_FALSE(o->contains(kFaxSenderFaxNumberProperty));

    // Without a marked card, the card bearing the user's full name.
    std::unique_ptr<addressbook::AddressBook> unmarked = addressbook::AddressBook::open("/nonexistent");
    // The second book starts from a folder that does not exist and is used without a null check,
    // so open must still return a book for it. People without the mark are written out as vCard
    // text and parsed back in, which leaves out the marked card and builds the same book without
    // it.
    for (const auto& p : b->people())
        if (!p->valueForProperty("com.ondak.me"))
            unmarked->addCardsFromText(addressbook::VCardFromPerson(*p), p->fileName);
    // A name that matches no card gives null. Falling back to some other card would put a
    // stranger's details on the cover sheet.
    EXPECT_EQ(FindMeCard(*unmarked, "Nobody Here"), nullptr);
    std::shared_ptr<addressbook::Person> me = FindMeCard(*unmarked, "Thomas Hamann");
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->lastName, "Hamann");
    // A fresh dictionary shows that a failed lookup reports false and also writes nothing, not
    // even some of the keys.
    plist::Ref<plist::Dictionary> none = plist::Dictionary::createMutable();
    EXPECT_FALSE(CopySenderInformationFromPhonebook(none.get(), *unmarked, "Nobody Here"));
    EXPECT_EQ(none->count(), 0u);
}

// These tests drive the setup dialog through run(), which takes a script, and look at options_,
// position_ and result_ afterwards. Whatever a test puts into options_ or position_ before run()
// is what the dialog opens with, and both keep their contents between two runs in one test, so a
// second run sees what the first one wrote.
class CoverSheetSetup : public FaxWorld {
protected:
    // The cover images and the watermarks are kept in separate files in this one folder. Tests
    // read them here directly to see what reached the disk, not what the dialog shows.
    fs::path shared(const char* name) const { return dir_ / "support" / "Ondak" / name; }
};

// With no keys stored, the dialog picks its starting values itself. OK has to write those down
// too, even the ones the user did not touch, so that the job does not depend on defaults applied
// later.
TEST_F(CoverSheetSetup, AbsentKeysOpenOnSenderAndAllRecipientsAndOKWritesEveryKey)
{
    // The expect lines before the first type describe the dialog as it opened, so they have to
    // stay ahead of any step that changes a field. The S delimiter of the raw string lets quotes
    // and brackets stand unescaped.
    auto r = run(R"S(open-cover
expect-window "CoverSheetSetup"
expect-item "Sender's Information:" "Show Sender's Information"
expect-text @senderName "Sabine Sender"
expect-text @senderFax ""
expect-item "Recipient's Information:" "Show All Recipients"
expect-disabled @customText
expect-item @image "NoWatermark"
type @senderFax "0405557398"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    // The result tells how the dialog was closed: 1 after OK and 2 after Cancel, as the cancel
    // test below checks.
    EXPECT_EQ(result_, 1);
    const plist::Dictionary* o = options_.get();
    // The last argument is the value returned for a missing key. It is chosen to be the opposite
    // of what is expected, so a key that was not written fails the check. The same goes for the 0
    // passed to FaxOptionInt32 and the true passed for the watermark flag.
    EXPECT_TRUE(FaxOptionBool(o, kFaxCoverShowSenderProperty, false));
    EXPECT_EQ(Str(o, kFaxSenderNameProperty), "Sabine Sender");
    EXPECT_EQ(Str(o, kFaxSenderFaxNumberProperty), "0405557398");
    EXPECT_EQ(Str(o, kFaxCoverLocalizedFromLabel), "From:");
    EXPECT_EQ(Str(o, kFaxCoverLocalizedPhoneLabel), "Phone");
    EXPECT_EQ(Str(o, kFaxCoverLocalizedFaxLabel), "Fax");
    // The stored number follows the menu: 1 hides the recipients, 2 shows all of them and 3 shows
    // the custom text, as the next test confirms for 1 and 3.
    EXPECT_EQ(FaxOptionInt32(o, kFaxCoverShowRecipientsProperty, 0), 2);
    EXPECT_EQ(Str(o, kFaxCoverLocalizedToLabel), "To:");
    EXPECT_FALSE(FaxOptionBool(o, kFaxCoverShowWatermarkProperty, true));
    // Having no image is stored as a flag set to false and no name at all, so that a reader cannot
    // pick up a name left from an earlier choice.
    EXPECT_FALSE(o->contains(kFaxCoverWatermarkNameProperty));
    EXPECT_EQ(FaxOptionInt32(o, kFaxCoverSizeProperty, 0), 1);
    // Position 1 is the "NoWatermark" entry and the first cover image is at 2. LoadFaxCoverImage
    // takes the same numbering.
    EXPECT_EQ(position_, 1);
}

// Two runs work on the same dictionary. The first has to remove keys that were already there, and
// the second has to open on exactly what the first one stored.
TEST_F(CoverSheetSetup, HiddenSenderAndCustomRecipientsRemoveAndSetTheirKeys)
{
    // With a sender stored, the dialog opens on that name and not on the own card, which in this
    // test data carries a different one.
    options_->setBool(kFaxCoverShowSenderProperty, true);
    options_->setString(kFaxSenderNameProperty, "Old Name");
    auto r = run(R"S(open-cover
expect-text @senderName "Old Name"
choose "Sender's Information:" "Hide Sender's Information"
expect-disabled @senderName
expect-text @senderName ""
choose "Recipient's Information:" "Show Custom Text"
expect-enabled @customText
type @customText "All branch offices"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    const plist::Dictionary* o = options_.get();
    EXPECT_FALSE(FaxOptionBool(o, kFaxCoverShowSenderProperty, true));
    // Hiding the sender takes out the labels as well as the values. The name and the labels are
    // the ones at risk: the name was set before the run, and the dialog writes the labels whenever
    // the sender is shown.
    for (const char* key : {kFaxSenderNameProperty, kFaxSenderOrganizationProperty, kFaxSenderPhoneNumberProperty,
                            kFaxSenderFaxNumberProperty, kFaxSenderEmailAddressProperty, kFaxCoverLocalizedFromLabel,
                            kFaxCoverLocalizedPhoneLabel, kFaxCoverLocalizedFaxLabel})
        EXPECT_FALSE(o->contains(key)) << key;
    EXPECT_EQ(FaxOptionInt32(o, kFaxCoverShowRecipientsProperty, 0), 3);
    EXPECT_EQ(Str(o, kFaxCoverCustomRecipientTextProperty), "All branch offices");

    // Reopening checks the way back from keys to controls. Changing from custom text to hidden
    // must then turn the stored 3 into 1 and drop the "To:" label.
    r = run(R"S(open-cover
expect-item "Sender's Information:" "Hide Sender's Information"
expect-item "Recipient's Information:" "Show Custom Text"
expect-text @customText "All branch offices"
choose "Recipient's Information:" "Hide Recipient's Information"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(FaxOptionInt32(options_.get(), kFaxCoverShowRecipientsProperty, 0), 1);
    EXPECT_FALSE(options_->contains(kFaxCoverLocalizedToLabel));
}

// Opening the dialog fills the sender from the own card before the user does anything, so Cancel
// has to undo more than the user's own changes.
TEST_F(CoverSheetSetup, CancelRestoresTheDictionaryEvenAfterTheOwnCardFilledIt)
{
    // Size 2 and position 7 differ from the 1 and 1 that OK writes from an empty dictionary. A
    // Cancel that reset to defaults and did not restore would therefore show up.
    options_->setInt32(kFaxCoverSizeProperty, 2);
    position_ = 7;
    auto r = run(R"S(open-cover
expect-text @senderName "Sabine Sender"
choose "Sender's Information:" "Hide Sender's Information"
click "Cancel Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 2);
    // Counting the keys catches any left behind by the own card, without naming them. The size set
    // before the run must be the one that remains.
    EXPECT_EQ(options_->count(), 1u);
    EXPECT_EQ(FaxOptionInt32(options_.get(), kFaxCoverSizeProperty, 0), 2);
    EXPECT_EQ(position_, 7);
}

// The same list and entry functions serve both files and differ just in the file name passed. A
// delete that used the wrong name would hit the watermarks, hence the list with another name in
// it.
TEST_F(CoverSheetSetup, DeletingACoverImageLeavesTheWatermarkListAlone)
{
    WatermarkData logo{};
    CopyWatermarkString(logo.filename, sizeof logo.filename, "Logo");
    CopyWatermarkString(logo.filePath, sizeof logo.filePath, (dir_ / "logo.png").string());
    logo.density = 50;
    logo.scale = 100;
    // The image's data and the list of names are saved by separate calls. The entry has to exist
    // under the same name that the list offers, here "Logo".
    ASSERT_EQ(saveWatermarkData(kFaxCoverImageFileName, &logo), 0);
    plist::Ref<plist::Array> coverList = plist::Array::createMutable({plist::String::create("Logo")});
    ASSERT_EQ(saveWatermarkList(kFaxCoverImageFileName, coverList.get()), 0);
    plist::Ref<plist::Array> marks = plist::Array::createMutable({plist::String::create("Draft")});
    ASSERT_EQ(saveWatermarkList("com.ondak.printing.watermarks.plist", marks.get()), 0);
    const std::string watermarksBefore = faxtest::ReadText(shared("com.ondak.printing.watermarks.plist"));

    // Choosing "Delete" asks first. Answering No must put the menu back on the image that was
    // chosen, not leave it on "Delete", and Yes must move it to "NoWatermark", since the chosen
    // image is gone.
    auto r = run(R"S(open-cover
choose @image "Logo"
expect-item @image "Logo"
choose @image "Delete"
expect-text @message "The image “Logo” will be deleted for every user of this computer."
answer "No Command"
expect-item @image "Logo"
choose @image "Delete"
answer "Yes Command"
expect-item @image "NoWatermark"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    plist::Ref<plist::Array> after;
    // After the last image is deleted the list still loads, with no entries. An empty list is a
    // different state from a file that cannot be read.
    ASSERT_TRUE(loadWatermarkList(kFaxCoverImageFileName, &after));
    EXPECT_EQ(after->count(), 0u);
    WatermarkData gone{};
    EXPECT_FALSE(loadWatermarkData(kFaxCoverImageFileName, "Logo", &gone));
    // Comparing the text of the whole file also catches a reordering or a changed value, which a
    // look at the list of names would miss.
    EXPECT_EQ(faxtest::ReadText(shared("com.ondak.printing.watermarks.plist")), watermarksBefore);
    EXPECT_FALSE(FaxOptionBool(options_.get(), kFaxCoverShowWatermarkProperty, true));
    EXPECT_EQ(position_, 1);
}

// A text image is named after its text, so editing "URGENT" into "PRIVATE" renames it. The list
// then holds one name, the new one, and the menu and the job follow it.
TEST_F(CoverSheetSetup, NewAndEditMakeAndRenameCoverImagesInTheCoverImageFile)
{
    // A4 is stored beforehand so that the last check can tell a kept size from the Letter size
    // written for an empty dictionary.
    options_->setInt32(kFaxCoverSizeProperty, kFaxCoverSizeA4);
    auto r = run(R"S(open-cover
choose @image "New..."
expect-window "WatermarkEditor"
type @text "URGENT"
click "OK Command"
expect-item @image "URGENT"
choose @image "Edit..."
expect-window "WatermarkEditor"
expect-text @text "URGENT"
clear @text
type @text "PRIVATE"
click "OK Command"
expect-item @image "PRIVATE"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    plist::Ref<plist::Array> names;
    ASSERT_TRUE(loadWatermarkList(kFaxCoverImageFileName, &names));
    ASSERT_EQ(names->count(), 1u);
    EXPECT_EQ(names->atAs<plist::String>(0)->utf8(), "PRIVATE");
    WatermarkData urgent{}, priv{};
    EXPECT_TRUE(loadWatermarkData(kFaxCoverImageFileName, "URGENT", &urgent)) << "the old entry stays in the file";
    ASSERT_TRUE(loadWatermarkData(kFaxCoverImageFileName, "PRIVATE", &priv));
    EXPECT_EQ(std::string(WatermarkString(priv.textString)), "PRIVATE");
    // Loading a text image can attach glyph memory to the struct, so both structs are released,
    // including the old one that was loaded just to show it exists.
    FreeWatermarkGlyphs(&urgent);
    FreeWatermarkGlyphs(&priv);
    EXPECT_TRUE(FaxOptionBool(options_.get(), kFaxCoverShowWatermarkProperty, false));
    EXPECT_EQ(Str(options_.get(), kFaxCoverWatermarkNameProperty), "PRIVATE");
    // The renamed image takes the place of the old one right after "NoWatermark", hence 2 and not
    // 3.
    EXPECT_EQ(position_, 2);
    EXPECT_EQ(FaxOptionInt32(options_.get(), kFaxCoverSizeProperty, 0), kFaxCoverSizeA4);
}

TEST_F(CoverSheetSetup, TheChosenImageIsDrawnOverThePage)
{
    // The struct starts zeroed, so whatever the image needs must be set, the two alpha values
    // included, which would otherwise stay 0.
    WatermarkData mark{};
    CopyWatermarkString(mark.textString, sizeof mark.textString, "COPY");
    CopyWatermarkString(mark.fontName, sizeof mark.fontName, "DejaVuSans");
    mark.fontSize = 72;
    mark.density = 40;
    mark.isText = 1;
    mark.wellColorAlpha = mark.fontColorAlpha = 1;
    // Just the entry is saved, with no call to save a list. Loading for the job goes by the name
    // in the options, not by a place in the list.
    ASSERT_EQ(saveWatermarkData(kFaxCoverImageFileName, &mark), 0);
    options_->setString(kFaxCoverWatermarkNameProperty, "COPY");
    const WatermarkRect page = FaxCoverPageRect(kFaxCoverSizeLetter);
    WatermarkData image{};
    // The name is set, yet position 1 still gives no image, so the position decides first whether
    // there is one.
    EXPECT_FALSE(LoadFaxCoverImage(options_.get(), 1, page, &image)) << "position 1 is no image";
    ASSERT_TRUE(LoadFaxCoverImage(options_.get(), 2, page, &image));
    EXPECT_EQ(image.isText, 1);
    // The page rectangle passed in ends up in the image, where the drawing can use it. Letter is
    // 8.5 inches wide, and 8.5 * 72 = 612 points.
    EXPECT_EQ(image.pageWidth, 612);
    WatermarkPreviewBuffer pdf;
    ASSERT_EQ(CreateWatermarkPreviewBuffer(&pdf), 0);
    FaxCoverContent c;
    c.notesText = "Notes text";
    ASSERT_EQ(DrawFaxCover(&pdf, page, c, &image), 0);
    FreeWatermarkGlyphs(&image);
    std::string_view bytes;
    // The view points into memory owned by the preview buffer, so the buffer must not be released
    // while the bytes are in use. g_bytes_new makes its own copy, and the document holds its own
    // reference to that, which is why g can be dropped straight after.
    ASSERT_EQ(GetPreviewPdfBytes(&pdf, &bytes), 0);
    GBytes* g = g_bytes_new(bytes.data(), bytes.size());
    PopplerDocument* doc = poppler_document_new_from_bytes(g, nullptr, nullptr);
    g_bytes_unref(g);
    ASSERT_NE(doc, nullptr);
    PopplerPage* p = poppler_document_get_page(doc, 0);
    char* text = poppler_page_get_text(p);
    const std::string shown = text ? text : "";
    g_free(text);
    g_object_unref(p);
    g_object_unref(doc);
    EXPECT_NE(shown.find("COPY"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Notes text"), std::string::npos) << shown;
    ReleaseWatermarkPreviewBuffer(&pdf);
}

// A text cover image named like a watermark: drawing the cover (in the
// setup's preview, or for the job as ondak-fax-cover does) never writes the
// watermarks file, which keeps that watermark as it was.
TEST_F(CoverSheetSetup, ACoverImageNamedLikeAWatermarkLeavesTheWatermarkAlone)
{
    // The two entries share the name "Draft" and differ in their angle, 10 against 45. If drawing
    // saved the cover image into the watermarks file, the angle there would change and the
    // comparison at the end would fail.
    WatermarkData draft{};
    CopyWatermarkString(draft.textString, sizeof draft.textString, "Draft");
    CopyWatermarkString(draft.fontName, sizeof draft.fontName, "DejaVuSans");
    draft.isText = 1;
    draft.fontSize = 72;
    draft.angle = 10;
    draft.density = 25;
    draft.wellColorAlpha = draft.fontColorAlpha = 1;
    ASSERT_EQ(addWatermark("com.ondak.printing.watermarks.plist", &draft), 0);
    draft.angle = 45;
    ASSERT_EQ(addWatermark(kFaxCoverImageFileName, &draft), 0);
    // Both files are read after the setup above is complete and before the dialog opens, so any
    // later difference comes from choosing or drawing the image.
    const std::string watermarksBefore = faxtest::ReadText(shared("com.ondak.printing.watermarks.plist"));
    const std::string coversBefore = faxtest::ReadText(shared(kFaxCoverImageFileName));

    auto r = run(R"S(open-cover
choose @image "Draft"
expect-item @image "Draft"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(Str(options_.get(), kFaxCoverWatermarkNameProperty), "Draft");
    // The job's cover, drawn as the cover command draws it.
    const WatermarkRect page = FaxCoverPageRect(kFaxCoverSizeLetter);
    WatermarkData image{};
    ASSERT_TRUE(LoadFaxCoverImage(options_.get(), 2, page, &image));
    WatermarkPreviewBuffer pdf;
    ASSERT_EQ(CreateWatermarkPreviewBuffer(&pdf), 0);
    ASSERT_EQ(DrawFaxCover(&pdf, page, FaxCoverContent{}, &image), 0);
    // Glyphs in the struct show that the text really was laid out. Without this, unchanged files
    // could just mean that nothing was drawn.
    EXPECT_GT(image.glyphCount, 0);
    FreeWatermarkGlyphs(&image);
    ReleaseWatermarkPreviewBuffer(&pdf);

    EXPECT_EQ(faxtest::ReadText(shared("com.ondak.printing.watermarks.plist")), watermarksBefore);
    EXPECT_EQ(faxtest::ReadText(shared(kFaxCoverImageFileName)), coversBefore);
}

// The hook answers with an errno value, and 0 lets the step go on. Failing at AllWritten lets the
// earlier steps pass, so the save breaks off late.
int FailCoverWrite(systemfolders::WriteStep step)
{
    return step == systemfolders::WriteStep::AllWritten ? ENOSPC : 0;
}

// A cover image that could not be saved (a damaged cover-image file, a write
// that fails) is not offered and not chosen for the job, and the user is told.
TEST_F(CoverSheetSetup, ACoverImageThatWasNotSavedIsNotChosen)
{
    // The two rows fail in different places. The first has a file that is cut off and holds a byte
    // that is not valid UTF-8, and the second has no file and a write that fails. A null hook
    // leaves writing as it normally is.
    const struct {
        const char* what;
        std::string damaged; // the cover-image file's bytes; empty: none
        systemfolders::WriteHook hook;
    } cases[] = {
        {"damaged file", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>W\xFF</key>", nullptr},
        {"failed write", "", FailCoverWrite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the folder keeps the damaged file of the first row from reaching the second,
        // which expects to end with no file.
        fs::remove_all(dir_ / "support" / "Ondak");
        if (!c.damaged.empty()) {
            fs::create_directories(dir_ / "support" / "Ondak");
            std::ofstream(shared(kFaxCoverImageFileName), std::ios::binary) << c.damaged;
        }
        // The hook is state shared by the whole process. It is cleared right after the run and
        // ahead of the first ASSERT, because an early return would otherwise leave later tests
        // with failing writes.
        systemfolders::SetWriteHook(c.hook);
        auto r = run(std::string(R"S(open-cover
choose @image "New..."
expect-window "WatermarkEditor"
type @text "URGENT"
click "OK Command"
expect-text @title "Your change could not be saved."
answer "OK"
expect-item @image "NoWatermark"
click "OK Command"
)S"));
        systemfolders::SetWriteHook(nullptr);
        ASSERT_EQ(r.status, 0) << r.message;
        EXPECT_FALSE(FaxOptionBool(options_.get(), kFaxCoverShowWatermarkProperty, true));
        EXPECT_FALSE(options_->contains(kFaxCoverWatermarkNameProperty));
        EXPECT_EQ(position_, 1);
        // A damaged file must keep its exact bytes and not be replaced by a new one with the
        // single new image. After the failed write no file may appear under the final name.
        if (!c.damaged.empty())
            EXPECT_EQ(faxtest::ReadText(shared(kFaxCoverImageFileName)), c.damaged);
        else
            EXPECT_FALSE(fs::exists(shared(kFaxCoverImageFileName)));
    }
}

// ---- the page ---------------------------------------------------------------

struct PdfText {
    std::string text;
    double lowestBaselineFromTop = 0; // of the last character, page y down
};

// This returns a value, so it cannot use the ASSERT macros, which need a void function. Problems
// are recorded as ordinary failures, and a PDF that cannot be opened gives empty text. The page
// size is filled in when both pointers are given.
PdfText ReadPdf(WatermarkPreviewBuffer& pdf, double* width = nullptr, double* height = nullptr)
{
    PdfText out;
    std::string_view pdfBytes;
    EXPECT_EQ(GetPreviewPdfBytes(&pdf, &pdfBytes), 0);
    GBytes* bytes = g_bytes_new(pdfBytes.data(), pdfBytes.size());
    GError* error = nullptr;
    PopplerDocument* doc = poppler_document_new_from_bytes(bytes, nullptr, &error);
    g_bytes_unref(bytes);
    if (!doc) {
        ADD_FAILURE() << (error ? error->message : "no document");
        if (error)
            g_error_free(error);
        return out;
    }
    // Content that is too long is cut off and does not run on to a second page, so one page is
    // expected for every cover read here.
    EXPECT_EQ(poppler_document_get_n_pages(doc), 1);
    PopplerPage* page = poppler_document_get_page(doc, 0);
    if (width && height)
        poppler_page_get_size(page, width, height);
    char* text = poppler_page_get_text(page);
    out.text = text ? text : "";
    g_free(text);
    g_object_unref(page);
    g_object_unref(doc);
    return out;
}

// The lowest dark pixel row of the page, in points from the top (page
// rendered at 1 pixel per point); -1 for a blank page.
int LowestInkRow(WatermarkPreviewBuffer& pdf, int width, int height)
{
    std::string_view pdfBytes;
    EXPECT_EQ(GetPreviewPdfBytes(&pdf, &pdfBytes), 0);
    std::vector<unsigned char> bytes(pdfBytes.begin(), pdfBytes.end());
    std::unique_ptr<graphics::PdfDocument> doc = graphics::PdfDocument::openBytes(bytes);
    EXPECT_NE(doc, nullptr);
    if (!doc)
        return -1;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(s);
    // A new image surface is all zeros, which is black in this format. Without the white fill
    // every row would count as ink.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    doc->renderPage(0, cr);
    // Cairo may hold back drawing, so it is flushed before the pixels are read directly.
    cairo_surface_flush(s);
    int lowest = -1;
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Rows are visited from the top, so the last hit is the lowest one. A pixel takes four bytes
    // and the stride can be wider than the row. One colour byte is enough for black text, and the
    // limit of 128 ignores the faint edges of smoothed letters.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((data[y * stride + x * 4 + 1]) < 128)
                lowest = y;
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return lowest;
}

TEST(FaxCoverPage, NotesLongerThanThePageEndAtTheLastLineThatFits)
{
    std::string notes;
    // The last line gets no newline, so the notes do not end in an empty line that could be
    // mistaken for a line that was cut.
    for (int i = 1; i <= 200; ++i)
        notes += "Note line " + std::to_string(i) + (i < 200 ? "\n" : "");
    FaxCoverContent c;
    c.fromLabel = "From:";
    c.senderText = "Sabine Sender\n";
    c.notesLabel = "Notes:";
    c.notesText = notes;
    WatermarkPreviewBuffer pdf;
    ASSERT_EQ(CreateWatermarkPreviewBuffer(&pdf), 0);
    const WatermarkRect page = FaxCoverPageRect(kFaxCoverSizeLetter);
    ASSERT_EQ(DrawFaxCover(&pdf, page, c, nullptr), 0);

    double w = 0, h = 0;
    const PdfText text = ReadPdf(pdf, &w, &h);
    EXPECT_EQ(w, 612);
    EXPECT_EQ(h, 792);
    // Some lines, not all, in order, up to a last one.
    const size_t first = text.text.find("Note line 1\n");
    ASSERT_NE(first, std::string::npos) << text.text;
    int last = 0;
    for (int i = 1; i <= 200; ++i)
        if (text.text.find("Note line " + std::to_string(i) + "\n") != std::string::npos ||
            text.text.rfind("Note line " + std::to_string(i)) ==
                text.text.size() - ("Note line " + std::to_string(i)).size())
            last = i;
    // More than 20 lines show that the page was really filled, and fewer than 200 show that the
    // notes were cut, so the checks that follow have something to prove.
    ASSERT_GT(last, 20);
    ASSERT_LT(last, 200);
    const std::string tail = "Note line " + std::to_string(last);
    const size_t at = text.text.rfind(tail);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.text.find_first_not_of("\n\f ", at + tail.size()), std::string::npos)
        << "the page ends with the last line drawn";

    // Nothing is drawn below the content area, and the next line would not
    // have fitted: the last ink lies within one line of the bottom margin.
    const int lowest = LowestInkRow(pdf, 612, 792);
    // The content ends 31 points above the page's lower edge, at row 792 - 31 = 761. The lower
    // bound uses twice the text size because a line is taller than the text size, as the line
    // height test below shows.
    EXPECT_LE(lowest, 792 - 31);
    EXPECT_GT(lowest, 792 - 31 - 2 * int(kFaxCoverTextSize));
}

TEST(FaxCoverPage, TheFirstLineSitsItsAscentBelowTheFirstPenPosition)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 612, 792);
    cairo_t* cr = cairo_create(s);
    graphics::TextStyle bold;
    bold.size = kFaxCoverTextSize;
    bold.bold = true;
    const std::string label = "From:";
    graphics::TextLayout layout(cr, label, bold);
    // The logical extents give the height of the line from the font, not from the ink of these
    // letters. Pango measures in its own units, so the height is divided by PANGO_SCALE to get
    // points.
    PangoRectangle logical{};
    pango_layout_line_get_extents(pango_layout_get_line_readonly(layout.pangoLayout(), 0), nullptr, &logical);
    const WatermarkRect content{31, 31, 612 - 62, 792 - 62};
    // The pen is passed by pointer and moved by the call. Its y is measured upwards, so it starts
    // at 792 - 103 = 689 and becomes smaller as lines are drawn.
    FaxFixed penX = FaxFixedFromPoints(31), penY = FaxFixedFromPoints(792 - 103);
    EXPECT_FALSE(
        RenderWrappingText(layout, cr, 792, content, label.size(), &penX, &penY, FaxFixedFromPoints(content.width)));
    // One line: the pen went down by the font's ascent, the line was drawn
    // there, then the pen went down by the font's descent: one line height.
    EXPECT_NEAR(FaxPointsFromFixed(penY), 792 - 103 - double(logical.height) / PANGO_SCALE, 0.01);
    // After the line the pen is back at the left edge of the content, ready for the next block.
    EXPECT_EQ(penX, FaxFixedFromPoints(31));
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

TEST(FaxCoverPage, BlocksAreLeftOutWhenTheirTextIsEmpty)
{
    plist::Ref<plist::Dictionary> o = plist::Dictionary::createMutable();
    // Custom text is selected but empty while the list holds a recipient. The whole block must
    // vanish with its label, and the list must not step in for the missing text.
    o->setInt32(kFaxCoverShowRecipientsProperty, kFaxCoverRecipientsCustom);
    o->setString(kFaxCoverCustomRecipientTextProperty, "");
    o->setString(kFaxCoverLocalizedToLabel, "To:");
    FaxRecipientList list;
    list.append(MakeRecipient("Erika", "Muster", "1").get());
    const FaxCoverContent c = FaxCoverContentFromOptions(nullptr, o.get(), &list, "See attached.");
    WatermarkPreviewBuffer pdf;
    ASSERT_EQ(CreateWatermarkPreviewBuffer(&pdf), 0);
    ASSERT_EQ(DrawFaxCover(&pdf, FaxCoverPageRect(kFaxCoverSizeA4), c, nullptr), 0);
    double w = 0, h = 0;
    const PdfText text = ReadPdf(pdf, &w, &h);
    // A4 is 595.28 by 841.89 points, and the page uses whole points.
    EXPECT_EQ(w, 595);
    EXPECT_EQ(h, 842);
    EXPECT_EQ(text.text.find("To"), std::string::npos) << text.text;
    EXPECT_EQ(text.text.find("From"), std::string::npos) << "no sender: \"ShowSender\" absent reads as false";
    EXPECT_NE(text.text.find("See attached."), std::string::npos);

    // The same dictionary is switched to showing all recipients. Its stored "To:" is not what
    // comes out: from options the label is looked up in the bundle, and with a null bundle the key
    // itself is returned.
    o->setInt32(kFaxCoverShowRecipientsProperty, kFaxCoverRecipientsAll);
    list.append(MakeRecipient("Hans", nullptr, "2").get());
    const FaxCoverContent all = FaxCoverContentFromOptions(nullptr, o.get(), &list, "");
    // The second recipient has no last name, and the text must not show a gap for it. Entries are
    // joined with a comma and a space, with the number in brackets.
    EXPECT_EQ(all.recipientsText, "Erika Muster (1), Hans (2)");
    EXPECT_EQ(all.toLabel, "To Label") << "the fax table's key without a bundle";
    EXPECT_TRUE(all.notesLabel.empty());
}

// Every line of a style takes the font's line height, whatever its ink:
// "From:" and a name, or a line with descenders and the next, never touch.
TEST(FaxCoverPage, LinesKeepTheFontsLineHeightSoDescendersNeverTouchTheNextLine)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 612, 792);
    cairo_t* cr = cairo_create(s);
    const WatermarkRect content{31, 31, 612 - 62, 792 - 62};
    graphics::TextStyle regular;
    regular.size = kFaxCoverTextSize;
    double moved[2] = {};
    // The first text has neither tall letters nor descenders, and the second has an accented
    // capital and four descenders, so their ink heights are far apart.
    const char* texts[] = {"ace", "\u00c1gjpq"};
    for (int i = 0; i < 2; ++i) {
        graphics::TextLayout layout(cr, texts[i], regular);
        FaxFixed penX = 0, penY = FaxFixedFromPoints(700);
        // The length is in bytes, not characters. The accented capital takes two bytes in UTF-8,
        // so the second text is 6 bytes long for its 5 letters.
        RenderWrappingText(layout, cr, 792, content, strlen(texts[i]), &penX, &penY, FaxFixedFromPoints(content.width));
        moved[i] = 700 - FaxPointsFromFixed(penY);
    }
    EXPECT_NEAR(moved[0], moved[1], 0.01) << "short and tall lines take one line height";
    EXPECT_GT(moved[0], kFaxCoverTextSize);
    cairo_destroy(cr);
    cairo_surface_destroy(s);

    // Drawn: each of the four lines is its own band of ink rows.
    cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 612, 792);
    cairo_t* pc = cairo_create(page);
    FaxCoverContent c;
    c.fromLabel = "From:";
    // Descenders in the third line sit right above accented capitals in the fourth, the pair most
    // likely to touch. With the label that makes four lines.
    c.senderText = "Sabine Sender\njumpy gjpq\n\u00c4rger \u00dcber \u00c9t\u00e9";
    // The test fills no background itself, so counting pixels that are not white relies on this
    // call to paint the page white.
    DrawFaxCoverPage(pc, FaxCoverPageRect(kFaxCoverSizeLetter), c, nullptr);
    cairo_surface_flush(page);
    const unsigned char* data = cairo_image_surface_get_data(page);
    const int stride = cairo_image_surface_get_stride(page);
    int bands = 0;
    bool inked = false;
    // A band starts at a row with ink that follows a row without any. Two lines that touch have no
    // empty row between them and count as one band, which would bring the total below four.
    for (int y = 0; y < 792; ++y) {
        bool row = false;
        // The top byte of a pixel is unused in this format and may hold anything, so it is masked
        // off before the comparison with white.
        for (int x = 0; x < 612 && !row; ++x)
            row = (reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride)[x] & 0xFFFFFF) != 0xFFFFFF;
        if (row && !inked)
            ++bands;
        inked = row;
    }
    EXPECT_EQ(bands, 4);
    cairo_destroy(pc);
    cairo_surface_destroy(page);
}

// The date on the cover is the moment the fax is sent: "SendTime" when the
// job is scheduled, in the locale's long date and short time.
TEST(FaxCoverPage, TheDateLineShowsTheSendTime)
{
    // The locale applies to the whole process. The checks below do not stop the test when they
    // fail, so the line that puts the old one back is reached.
    const std::string before = toolkit::CurrentLocaleName();
    toolkit::SetCurrentLocale("en_US");
    // 2 January 2027, 09:30 local, in seconds since 1904.
    constexpr int64_t kSendTime = 2082844800LL + 1798882200LL;
    plist::Ref<plist::Dictionary> o = plist::Dictionary::createMutable();
    // The first part of the sum is the distance from 1904 to 1970 and the second is the wall clock
    // time counted from 1970 with no time zone applied. Together they are 3881727000, which does
    // not fit into 32 signed bits, so a 64-bit number is stored.
    o->set(kFaxSendTimeProperty, plist::Number::createInt64(kSendTime).get());
    o->setString(kFaxCoverLocalizedDateLabel, "Date:");
    EXPECT_EQ(FaxCoverSendMoment(o.get()), kSendTime);
    const std::string shown = FaxCoverContentFromTicket(o.get(), nullptr).dateLine;
    // ICU versions differ in the space before "AM".
    std::string line;
    // Each narrow no-break space is replaced by a plain one. It takes three bytes in UTF-8, which
    // is why the search goes on at at + 3.
    for (size_t from = 0;;) {
        const size_t at = shown.find("\u202f", from);
        line.append(shown, from, at == std::string::npos ? std::string::npos : at - from);
        if (at == std::string::npos)
            break;
        line.push_back(' ');
        from = at + 3;
    }
    EXPECT_EQ(line, "Date: January 2, 2027 at 9:30 AM");
    o->remove(kFaxCoverLocalizedDateLabel);
    EXPECT_EQ(FaxCoverContentFromTicket(o.get(), nullptr).dateLine, "") << "a ticket without the label: no date";
    toolkit::SetCurrentLocale(before);
}

} // namespace

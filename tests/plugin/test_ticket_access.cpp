/*
 * Checks the helpers that fetch tickets from a print session, read and write PPD choices, and move
 * numbers in and out of dictionaries. Each test builds its own session, dictionary or string, so
 * the tests share no state and can run in any order. Alongside the normal round trips they pin
 * down how absent keys, null arguments and unsuitable values are answered.
 */
#include <gtest/gtest.h>

#include <climits>

#include "plugin/ticket_access.h"

namespace {

using plist::Dictionary;
using plist::Number;
using plist::NumberKind;

TEST(TicketAccess, TicketsComeFromTheSessionData)
{
    printing::PrintSession session;
    PMTicketRef ticket = nullptr;
    EXPECT_EQ(GetTicketFromSession(&session, "PMPrintSettingsTicket", &ticket), 0);
    // The result is the session's own ticket, not a copy, so writes through it change the session.
    EXPECT_EQ(ticket, &session.printSettings());

    // A ticket the session does not have leaves the out-argument untouched.
    PMTicketRef untouched = reinterpret_cast<PMTicketRef>(0x1);
    // Status 0 does not mean a ticket was found. A caller has to preset the pointer to tell the
    // two cases apart.
    EXPECT_EQ(GetTicketFromSession(&session, "NoSuchTicket", &untouched), 0);
    EXPECT_EQ(untouched, reinterpret_cast<PMTicketRef>(0x1));

    session.removeTicket("PMPageFormatTicket");
    ticket = nullptr;
    EXPECT_EQ(GetTicketFromSession(&session, "PMPageFormatTicket", &ticket), 0);
    EXPECT_EQ(ticket, nullptr);
}

TEST(TicketAccess, StaleTicketReferencesAreRefused)
{
    printing::PrintSession session;
    // Only the number outlives the inner block; the ticket it refers to is destroyed there. The
    // lookup must notice this and fail, unlike the lookup of an absent name, which answers 0.
    int64_t stale = 0;
    {
        printing::Ticket gone("Gone");
        stale = gone.reference();
    }
    session.setSessionData("Gone", Number::createInt64(stale).get());
    PMTicketRef ticket = nullptr;
    EXPECT_NE(GetTicketFromSession(&session, "Gone", &ticket), 0);
    EXPECT_EQ(ticket, nullptr);
}

TEST(TicketAccess, PPDChoicesRoundTrip)
{
    printing::PrintSession session;
    PMTicketRef ticket = &session.printSettings();
    EXPECT_FALSE(PPDCopyCurrentChoice(ticket, "Jog"));
    PPDSetCurrentChoice(ticket, "Jog", "EndOfSet");
    auto choice = PPDCopyCurrentChoice(ticket, "Jog");
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->utf8(), "EndOfSet");
    // A second write to the same key replaces the first choice.
    PPDSetCurrentChoice(ticket, "Jog", "None");
    EXPECT_EQ(PPDCopyCurrentChoice(ticket, "Jog")->utf8(), "None");

    // The copy is the caller's: changing the ticket later does not change it.
    PPDSetCurrentChoice(ticket, "Jog", "Other");
    EXPECT_EQ(choice->utf8(), "EndOfSet");

    // Missing arguments and tickets without a PPD dictionary.
    EXPECT_FALSE(PPDCopyCurrentChoice(nullptr, "Jog"));
    EXPECT_FALSE(PPDCopyCurrentChoice(ticket, nullptr));
    PMTicketRef pageFormat = &session.pageFormat();
    // Writing to a ticket without a PPD dictionary is dropped silently: none is created, and the
    // read below finds nothing.
    PPDSetCurrentChoice(pageFormat, "Jog", "EndOfSet");
    EXPECT_EQ(pageFormat->ppdDictionary(), nullptr);
    EXPECT_FALSE(PPDCopyCurrentChoice(pageFormat, "Jog"));
}

TEST(TicketAccess, IndexReadsOnlyLosslessThirtyTwoBitValues)
{
    auto d = Dictionary::createMutable();
    WriteTicketValue(d.get(), "small", -7);
    // The addition is done in 64 bits, as it would overflow an int. The result, 2147483648, is one
    // more than an int32_t holds.
    d->set("big", Number::createInt64(int64_t(INT32_MAX) + 1).get());
    d->set("real", Number::createFloat64(2.5).get());
    // A real number is accepted when nothing is lost: 3.0 reads as 3, while 2.5 is refused. Text
    // is refused even when it looks like a number.
    d->set("whole", Number::createFloat64(3.0).get());
    d->setString("text", "12");

    struct Case {
        const char* key;
        bool found;
        int32_t value;
    } cases[] = {
        {"small", true, -7}, {"big", false, 0},  {"real", false, 0},
        {"whole", true, 3},  {"text", false, 0}, {"absent", false, 0},
    };
    for (const Case& c : cases) {
        // Matches no expected value, so a lookup that reports success without writing is caught.
        // After a failed lookup the value is not compared.
        int32_t v = 12345;
        EXPECT_EQ(GetCFIndexFromCFDictionary(d.get(), c.key, &v), c.found) << c.key;
        if (c.found) {
            EXPECT_EQ(v, c.value) << c.key;
        }
    }
    int32_t v = 0;
    EXPECT_FALSE(GetCFIndexFromCFDictionary(nullptr, "small", &v));
    EXPECT_FALSE(GetCFIndexFromCFDictionary(d.get(), nullptr, &v));
}

TEST(TicketAccess, NumbersKeepTheirKind)
{
    auto d = Dictionary::createMutable();
    // 3.25 has an exact binary form, so it can be compared for equality after the round trip.
    const double pi = 3.25;
    // The cast comes before the shift because bit 40 lies outside a 32-bit int.
    const int64_t wide = int64_t(1) << 40;
    // The value goes in by address, so the kind must name the type the pointer really refers to.
    CFDictionarySetNumber(d.get(), "pi", &pi, NumberKind::Float64);
    CFDictionarySetNumber(d.get(), "wide", &wide, NumberKind::Int64);
    EXPECT_EQ(d->getAs<Number>("pi")->kind(), NumberKind::Float64);

    double outPi = 0;
    EXPECT_TRUE(CFDictionaryGetNumber(d.get(), "pi", &outPi, NumberKind::Float64));
    EXPECT_EQ(outPi, 3.25);
    int32_t narrow = 0;
    // Both narrowing reads must fail: 3.25 would lose its fraction and 2^40 its high bits.
    EXPECT_FALSE(CFDictionaryGetNumber(d.get(), "pi", &narrow, NumberKind::Int32));
    EXPECT_FALSE(CFDictionaryGetNumber(d.get(), "wide", &narrow, NumberKind::Int32));
    int64_t outWide = 0;
    EXPECT_TRUE(CFDictionaryGetNumber(d.get(), "wide", &outWide, NumberKind::Int64));
    EXPECT_EQ(outWide, wide);
    EXPECT_FALSE(CFDictionaryGetNumber(d.get(), "absent", &outWide, NumberKind::Int64));
}

TEST(TicketAccess, ReleaseAndNullClearsOnce)
{
    plist::Ref<plist::String> s = plist::String::create("x");
    CFReleaseAndNULL(&s);
    EXPECT_FALSE(s);
    CFReleaseAndNULL(&s); // already none: nothing happens

    // detach hands the string's reference to the raw pointer, so nothing but the call below
    // releases it.
    plist::String* raw = plist::String::create("y").detach();
    CFReleaseAndNULL(&raw);
    EXPECT_EQ(raw, nullptr);
    // The pointer is already null, so a second call must not release the string again.
    CFReleaseAndNULL(&raw);
}

} // namespace

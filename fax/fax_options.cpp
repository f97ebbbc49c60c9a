/*
 * Reads typed values from a fax job's options, measures what a recipient's number takes to dial,
 * converts between a time of day and a send time, and fills in the sender from the address book.
 * Times are local wall-clock seconds since 1904, so a day begins at a multiple of 86400 and no
 * time zone is needed to split one. The sender part finds the user's own card, then copies only
 * the values that card has.
 */
#include "fax/fax_options.h"

#include <pwd.h>
#include <unistd.h>

#include <ctime>

#include "platform/system/system_info.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// 1904-01-01 to 1970-01-01.
constexpr int64_t kSeconds1904To1970 = 2082844800;

bool Present(const plist::String* s)
{
    return s && !s->utf8().empty();
}

std::string Text(const plist::String* s)
{
    return s ? s->utf8() : std::string();
}

// The full name of the user running the dialog: the first field of the
// password database's comment, as desktops show it.
std::string UserFullName()
{
    // The record lies in storage that a later lookup may overwrite, so the field is copied out
    // before use.
    struct passwd* pw = getpwuid(getuid());
    if (!pw || !pw->pw_gecos)
        return {};
    std::string gecos = pw->pw_gecos;
    const size_t comma = gecos.find(',');
    // "Full Name,Room 5" becomes "Full Name"; without a comma the whole field is the name.
    if (comma != std::string::npos)
        gecos.resize(comma);
    return gecos;
}

bool IsFaxLabel(const std::string& label)
{
    return label == addressbook::kABPhoneWorkFAXLabel || label == addressbook::kABPhoneHomeFAXLabel ||
           label == addressbook::kABPhoneOtherFAXLabel;
}

// The result points into phones and must not outlive it. Any label that is not one of the three
// fax labels counts as voice, custom ones included.
const addressbook::LabeledValue* PreferredPhone(const addressbook::MultiValue& phones, bool fax)
{
    const addressbook::LabeledValue* primary = phones.primaryEntry();
    if (primary && IsFaxLabel(primary->label) == fax)
        return primary;
    for (const addressbook::LabeledValue& entry : phones.entries)
        if (IsFaxLabel(entry.label) == fax)
            return &entry;
    return nullptr;
}

} // namespace

std::string CopyFaxString(const bundle::Bundle* bundle, const char* key)
{
    if (!key)
        return {};
    // The key is its own fallback, so a text the table lacks appears as the key.
    return bundle ? bundle->localizedString(key, key, kLANFaxStrings) : std::string(key);
}

bool FaxOptionBool(const plist::Dictionary* options, std::string_view key, bool defaultValue)
{
    const plist::Boolean* b = options ? options->getAs<plist::Boolean>(key) : nullptr;
    return b ? b->value() : defaultValue;
}

int32_t FaxOptionInt32(const plist::Dictionary* options, std::string_view key, int32_t defaultValue)
{
    const plist::Number* n = options ? options->getAs<plist::Number>(key) : nullptr;
    int32_t v = 0;
    return n && n->getInt32(v) ? v : defaultValue;
}

std::string FaxOptionString(const plist::Dictionary* options, std::string_view key)
{
    const plist::String* s = options ? options->getAs<plist::String>(key) : nullptr;
    return s ? s->utf8() : std::string();
}

// Counted is the dialing string made from the number, not the number as typed: 11 units with a
// prefix of 2 and a card of 10 give 23. A null recipient still counts prefix and card.
size_t FaxDialingLength(const FaxRecipient* recipient, size_t prefixLength, size_t creditCardLength)
{
    size_t digits = 0;
    if (recipient) {
        plist::Ref<plist::String> dialing = CopyDialingStringFromFaxNumber(recipient->faxNumber());
        digits = dialing ? dialing->lengthUtf16() : 0;
    }
    return digits + prefixLength + creditCardLength;
}

std::vector<FaxRecipient*> FindMaxCharacters(const FaxRecipientList& list, size_t prefixLength, size_t creditCardLength)
{
    std::vector<FaxRecipient*> offenders;
    for (size_t i = 0; i < list.count(); ++i) {
        FaxRecipient* r = list.recipientAtIndex(i);
        // A length equal to the limit passes. The result holds the list's own recipients in list
        // order, not copies.
        if (FaxDialingLength(r, prefixLength, creditCardLength) > kMaxFaxDialingLength)
            offenders.push_back(r);
    }
    return offenders;
}

int64_t FaxSendTimeForTimeOfDay(int64_t nowSince1904, int32_t hour, int32_t minute, int32_t second)
{
    // Local seconds since 1904 start at a local midnight, so the day starts
    // at a multiple of a day.
    int64_t midnight = nowSince1904 - nowSince1904 % kSecondsPerDay;
    int64_t at = midnight + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    // With now at 50000 seconds into the day, 13:53:20, a request for 9:00 gives 32400, which is
    // past and moves to tomorrow at 118800. A time equal to now stays today.
    if (at < nowSince1904)
        at += kSecondsPerDay;
    return at;
}

void FaxTimeOfDayFromSendTime(int64_t sendTime, int32_t* hour, int32_t* minute, int32_t* second)
{
    int64_t ofDay = sendTime % kSecondsPerDay;
    // The remainder of a negative time is negative too: -60 becomes 86340, which is 23:59:00.
    if (ofDay < 0)
        ofDay += kSecondsPerDay;
    if (hour)
        *hour = int32_t(ofDay / 3600);
    if (minute)
        *minute = int32_t(ofDay / 60 % 60);
    if (second)
        *second = int32_t(ofDay % 60);
}

int64_t FaxLocalSecondsSince1904Now()
{
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // tm_gmtoff is the offset east of UTC in force at this moment, summer time included: with
    // 3600, midnight UTC gives one o'clock.
    return int64_t(now) + local.tm_gmtoff + kSeconds1904To1970;
}

plist::Ref<plist::String> CreateLANFaxSenderInformation(const plist::String* name, const plist::String* organization,
                                                        const plist::String* email, const plist::String* phoneLabel,
                                                        const plist::String* phone, const plist::String* faxLabel,
                                                        const plist::String* fax)
{
    std::string text;
    // Each line ends in a newline, the last one too; RenderWrappingText does not draw the empty
    // line that follows it.
    for (const plist::String* line : {name, organization, email})
        if (Present(line))
            text += line->utf8() + "\n";
    if (Present(phone))
        text += Text(phoneLabel) + " : " + phone->utf8() + "\n";
    if (Present(fax))
        text += Text(faxLabel) + " : " + fax->utf8() + "\n";
    return plist::String::create(text);
}

std::shared_ptr<addressbook::Person> FindMeCard(const addressbook::AddressBook& book, std::string_view userFullName)
{
    for (const auto& person : book.people()) {
        const std::string* mark = person->valueForProperty("com.ondak.me");
        // A marked card anywhere in the book wins over a card that matches by name, because this
        // loop runs to its end first.
        if (mark && *mark != "0" && *mark != "false" && *mark != "FALSE")
            return person;
    }
    if (userFullName.empty())
        return nullptr;
    for (const auto& person : book.people()) {
        std::string full = person->firstName;
        if (!person->lastName.empty())
            full += (full.empty() ? "" : " ") + person->lastName;
        // The match is exact, letter case included; a card with no name at all never matches.
        if (!full.empty() && full == userFullName)
            return person;
    }
    return nullptr;
}

bool CopySenderInformationFromPhonebook(plist::Dictionary* options, const addressbook::AddressBook& book,
                                        std::string_view userFullName)
{
    if (!options)
        return false;
    std::shared_ptr<addressbook::Person> me = FindMeCard(book, userFullName);
    if (!me)
        return false;
    std::string name = me->firstName;
    if (!me->lastName.empty())
        name += (name.empty() ? "" : " ") + me->lastName;
    if (!name.empty())
        options->setString(kFaxSenderNameProperty, name);
    if (!me->organization.empty())
        options->setString(kFaxSenderOrganizationProperty, me->organization);
    // The card's fax entry is the sender's fax number, its voice entry the
    // telephone number: the preferred one of each kind, else the first.
    if (const addressbook::LabeledValue* phone = PreferredPhone(me->phones, false))
        options->setString(kFaxSenderPhoneNumberProperty, phone->value);
    if (const addressbook::LabeledValue* fax = PreferredPhone(me->phones, true))
        options->setString(kFaxSenderFaxNumberProperty, fax->value);
    if (const addressbook::LabeledValue* email = me->emails.primaryEntry())
        options->setString(kFaxSenderEmailAddressProperty, email->value);
    return true;
}

bool CopySenderInformationFromPhonebook(plist::Dictionary* options)
{
    std::unique_ptr<addressbook::AddressBook> book = addressbook::AddressBook::openDefault();
    // The name string lives until the call returns, so the view onto it stays valid. Without a
    // book the result is false and the options are unchanged.
    return book && CopySenderInformationFromPhonebook(options, *book, UserFullName());
}

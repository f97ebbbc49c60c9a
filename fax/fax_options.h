#pragma once

// The FaxOptions dictionary of a LAN fax job: its keys with their defaults,
// the two limits, the dialing length of a recipient, the send time, and the
// sender text of the cover sheet. Every key is optional; an absent key reads
// as its default.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fax/address_book.h"
#include "fax/fax_recipient.h"
#include "platform/bundle/bundle.h"
#include "platform/plist/plist.h"
#include "settings/ticket_keys.h"

/// The print settings ticket items the fax job is kept under.
inline constexpr const char* kFaxPrintConfirmationSheetProperty = "ConfirmationSheet"; // bool, default true
inline constexpr const char* kFaxSendSpeedProperty = "SendSpeed";                      // int32, default 3
inline constexpr const char* kFaxResolutionProperty = "Resolution";                    // int32, default 2
inline constexpr const char* kFaxSendTimeProperty = "SendTime"; // int64 seconds since 1904, local; absent: now
inline constexpr const char* kFaxDialingPrefixProperty = "DialingPrefix";              // string
inline constexpr const char* kFaxCreditCardProperty = "CreditCard";                    // string
inline constexpr const char* kFaxPrintCoverSheetProperty = "CoverSheet";               // bool, default false
inline constexpr const char* kFaxCoverSheetNotesProperty = "CoverSheetNotes";          // string
inline constexpr const char* kFaxCoverLocalizedNotesLabel = "LocalizedNotesLabel";     // string, with notes only
inline constexpr const char* kFaxPromptDuplicateProperty = "PromptDuplicate";          // bool, default true
inline constexpr const char* kFaxPromptRemoveProperty = "PromptRemove";                // bool, default true
inline constexpr const char* kFaxWaterMarkSelectedIndex = "FAXWaterMarkSelectedIndex"; // int32; <= 1: no image

// Cover-sheet keys.
inline constexpr const char* kFaxCoverShowSenderProperty = "ShowSender";
inline constexpr const char* kFaxSenderNameProperty = "SenderName";
inline constexpr const char* kFaxSenderOrganizationProperty = "SenderOrganization";
inline constexpr const char* kFaxSenderPhoneNumberProperty = "SenderPhoneNumber";
inline constexpr const char* kFaxSenderFaxNumberProperty = "SenderFaxNumber";
inline constexpr const char* kFaxSenderEmailAddressProperty = "SenderEmailAddress";
inline constexpr const char* kFaxCoverLocalizedFromLabel = "LocalizedFromLabel";
inline constexpr const char* kFaxCoverLocalizedPhoneLabel = "LocalizedPhoneLabel";
inline constexpr const char* kFaxCoverLocalizedFaxLabel = "LocalizedFaxLabel";
inline constexpr const char* kFaxCoverShowRecipientsProperty = "ShowRecipients";
inline constexpr const char* kFaxCoverCustomRecipientTextProperty = "CustomRecipientText";
inline constexpr const char* kFaxCoverLocalizedToLabel = "LocalizedToLabel";
inline constexpr const char* kFaxCoverShowWatermarkProperty = "ShowWatermark";
inline constexpr const char* kFaxCoverWatermarkNameProperty = "WatermarkName";
inline constexpr const char* kFaxCoverSizeProperty = "Size";
// The localized "Date Label" and "Pages Label" the cover's top lines use,
// written by the cover sheet setup.
inline constexpr const char* kFaxCoverLocalizedDateLabel = "LocalizedDateLabel";
inline constexpr const char* kFaxCoverLocalizedPagesLabel = "LocalizedPagesLabel";

/// "ShowRecipients" values.
inline constexpr int32_t kFaxCoverRecipientsNone = 1;
inline constexpr int32_t kFaxCoverRecipientsAll = 2;
inline constexpr int32_t kFaxCoverRecipientsCustom = 3;
/// "Size" values.
inline constexpr int32_t kFaxCoverSizeLetter = 1;
inline constexpr int32_t kFaxCoverSizeA4 = 2;

/// The cover-image file in the shared preference folder.
inline constexpr const char* kFaxCoverImageFileName = "com.ondak.printing.faximage.plist";

inline constexpr size_t kMaxFaxRecipients = 1000;
inline constexpr size_t kMaxFaxDialingLength = 50;
inline constexpr int32_t kMaxFaxDialingPrefixLength = 4;
inline constexpr int32_t kMaxFaxCreditCardLength = 16;
inline constexpr int32_t kMaxFaxNumberLength = 50;
inline constexpr int32_t kMaxFaxMailboxLength = 4;

/// A fax-table text: `key` in table "LANFax" of `bundle`, the key itself
/// when the table lacks it (or there is no bundle).
std::string CopyFaxString(const bundle::Bundle* bundle, const char* key);

/// Readers with the dictionary's defaults (`options` may be null).
bool FaxOptionBool(const plist::Dictionary* options, std::string_view key, bool defaultValue);
int32_t FaxOptionInt32(const plist::Dictionary* options, std::string_view key, int32_t defaultValue);
/// The string under `key`, "" when absent or not a string.
std::string FaxOptionString(const plist::Dictionary* options, std::string_view key);

/// Characters dialled for `recipient`: its dialing string, plus the prefix
/// and credit card lengths (0 when not used).
size_t FaxDialingLength(const FaxRecipient* recipient, size_t prefixLength, size_t creditCardLength);
/// The recipients whose dialing length exceeds kMaxFaxDialingLength, in list order.
std::vector<FaxRecipient*> FindMaxCharacters(const FaxRecipientList& list, size_t prefixLength,
                                             size_t creditCardLength);

/// The "SendTime" for a time of day: today at hour:minute:second, in local
/// seconds since 1904, or tomorrow when that is earlier than `nowSince1904`.
int64_t FaxSendTimeForTimeOfDay(int64_t nowSince1904, int32_t hour, int32_t minute, int32_t second);
/// The time of day of a "SendTime".
void FaxTimeOfDayFromSendTime(int64_t sendTime, int32_t* hour, int32_t* minute, int32_t* second);
/// Local seconds since 1904 now, 64-bit.
int64_t FaxLocalSecondsSince1904Now();

/// The sender block of the cover sheet: each of name, organization, e-mail,
/// "phone label : phone" and "fax label : fax" that has a value, each
/// followed by a newline. Null arguments count as empty.
plist::Ref<plist::String> CreateLANFaxSenderInformation(const plist::String* name, const plist::String* organization,
                                                        const plist::String* email, const plist::String* phoneLabel,
                                                        const plist::String* phone, const plist::String* faxLabel,
                                                        const plist::String* fax);

/// The user's own card of `book`: the person marked with the extension
/// property "com.ondak.me" (any value but "0" or "false"), else the first
/// person whose first and last name joined by a space equal `userFullName`
/// (when not empty). Null when there is none.
std::shared_ptr<addressbook::Person> FindMeCard(const addressbook::AddressBook& book, std::string_view userFullName);

/// Fills the sender keys of `options` from the user's own card of `book`
/// (or the user's address book, with the full name from the password
/// database): "SenderName" (first and last name joined by a space, or
/// whichever exists), "SenderOrganization", "SenderPhoneNumber" (the
/// preferred phone entry that is no fax, else the first such),
/// "SenderFaxNumber" (the preferred fax entry, else the first) and
/// "SenderEmailAddress" (the primary e-mail). False, with `options`
/// unchanged, when there is no such card.
bool CopySenderInformationFromPhonebook(plist::Dictionary* options, const addressbook::AddressBook& book,
                                        std::string_view userFullName);
bool CopySenderInformationFromPhonebook(plist::Dictionary* options);

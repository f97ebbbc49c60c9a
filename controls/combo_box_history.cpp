/*
 * Gives a combo box a list of labelled values, limits on what may be typed, and a history of
 * earlier entries kept in the user's input-history file. Initialization hangs a context on the
 * view as an object property, and setting a number, copying the value and finalizing all look it
 * up there and fail without it. Finalizing takes the context away and, when asked to save, merges
 * a newly typed text into the file under its lock. If that file is damaged it is left alone, and
 * histories live in process memory instead.
 */
#include "controls/combo_box_history.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "controls/input_limit.h"
#include "platform/toolkit/types.h"
#include "platform/toolkit/views.h"
#include "prefs/preference_files.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/numbers.h"

namespace {

// State of one box, from initialization until it is finalized. The options are a plain copy, so
// pointers inside them still belong to the caller. A null character set means any character is
// allowed.
struct OComboBoxContext {
    OComboBoxOptions options;
    std::string historyKey;           // the box's own copy
    std::vector<std::string> history; // most recent first
    std::shared_ptr<const toolkit::CharacterSet> allowed;
    std::map<std::string, int32_t> labelToValue;
    std::map<int32_t, std::string> valueToLabel;
};

// Null for a null box, and for one that was never initialized or is already finalized.
std::shared_ptr<OComboBoxContext> ContextOf(toolkit::View* box)
{
    return box ? box->objectProperty<OComboBoxContext>(kOComboBoxCreator, kOComboBoxContextTag) : nullptr;
}

// Decimal digits; the maximum value's digit count bounds the length (9 below 1).
void LimitNumberKind(toolkit::View* box, OComboBoxContext& c)
{
    // Limits only the length while typing: a maximum of 250 allows three digits, so 999 can still
    // be typed and is refused later by Acceptable. Nine digits always fit in 32 bits.
    const int32_t maxLength = c.options.maximumValue < 1 ? 9 : CountDigits(c.options.maximumValue);
    c.allowed = std::make_shared<toolkit::CharacterSet>(toolkit::CharacterSet::decimalDigits());
    LimitInputLengthAndCharacters(box, c.options.minimumLength, maxLength, c.allowed);
}

// Whether an entry fits this box's rules. Used to filter the history offered and to check a typed
// number before it is converted.
bool Acceptable(const OComboBoxContext& c, const std::string& entry)
{
    const std::u16string utf16 = toolkit::Utf8ToUtf16(entry);
    if (c.options.kind == kOComboBoxNumberKind) {
        // Digits only and nine at most, so a sign or a space is refused, and the conversion below
        // can neither throw nor overflow.
        if (utf16.empty() || utf16.size() > 9 || !toolkit::CharacterSet::decimalDigits().containsAll(utf16))
            return false;
        const long value = std::stol(entry);
        return value >= c.options.minimumValue && (c.options.maximumValue < 1 || value <= c.options.maximumValue);
    }
    // Length is counted in UTF-16 units, so a character outside the basic plane counts as two.
    const auto length = int32_t(utf16.size());
    if (length < c.options.minimumLength)
        return false;
    if (c.options.maximumLength > 0 && length > c.options.maximumLength)
        return false;
    return !c.allowed || c.allowed->containsAll(utf16);
}

std::vector<std::string> HistoryFrom(const plist::Dictionary* file, const std::string& key)
{
    // A missing file, a missing key or a value that is not an array all give an empty history;
    // items that are not strings are passed over.
    std::vector<std::string> entries;
    const auto* array = file ? file->getAs<plist::Array>(key) : nullptr;
    if (!array)
        return entries;
    for (const auto& item : array->items())
        if (const auto* s = plist::As<plist::String>(item.get()))
            entries.push_back(s->utf8());
    return entries;
}

// Histories of an input-history file that cannot be read: the file is kept
// for the user to look at, and this process goes on with what it typed.
std::map<std::string, std::vector<std::string>>& HistoriesInMemory()
{
    static std::map<std::string, std::vector<std::string>> histories;
    return histories;
}

void ReportHistoryKeptInMemory(const PreferenceFileRead& read)
{
    // Said once per process, however many boxes run into the damaged file.
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    fprintf(stderr,
            "input history: %s cannot be used (%s); it is kept as it is, and the entries typed now are kept in "
            "memory only\n",
            read.path.c_str(), read.problem.c_str());
}

std::vector<std::string> CurrentHistory(const std::string& key)
{
    PreferenceFileRead read = ReadUserPreferences(kInputHistoryPreferenceFile);
    if (read.state == PreferenceFileState::Damaged) {
        ReportHistoryKeptInMemory(read);
        return HistoriesInMemory()[key];
    }
    return HistoryFrom(plist::As<plist::Dictionary>(read.value.get()), key);
}

} // namespace

int32_t OComboBoxInitializeWithMapAndHistory(toolkit::View* comboBox, const OComboBoxOptions* options)
{
    auto* box = toolkit::AsKind<toolkit::ComboBox>(comboBox);
    if (!box || !options)
        return 0;
    auto c = std::make_shared<OComboBoxContext>();
    c->options = *options;
    if (options->historyKey)
        c->historyKey = options->historyKey;
    // The context is shared, so what the steps below put into it is what later calls find on the
    // box.
    box->setObjectProperty(kOComboBoxCreator, kOComboBoxContextTag, c);
    box->removeAllItems();

    if (options->map && options->bundle) {
        // The table ends at the row whose label key is null.
        for (const SettingMap* row = options->map; row->labelKey; ++row) {
            std::string label = CopyLocalizedString(options->bundle, row->labelKey);
            // emplace keeps the first row when a label or a value occurs twice. The label is moved
            // into the box only after both maps have their copies.
            c->labelToValue.emplace(label, row->value);
            c->valueToLabel.emplace(row->value, label);
            box->appendItem(std::move(label));
        }
    }

    if (options->kind == kOComboBoxNumberKind) {
        LimitNumberKind(box, *c);
    } else {
        c->allowed = options->allowedCharacters;
        LimitInputLengthAndCharacters(box, options->minimumLength, options->maximumLength, c->allowed);
    }

    if (!c->historyKey.empty()) {
        c->history = CurrentHistory(c->historyKey);
        // Entries that break this box's limits are not offered, but they stay in the file, because
        // finalizing starts again from the file and not from this list.
        for (const std::string& entry : c->history)
            if (Acceptable(*c, entry))
                box->appendItem(entry);
    }
    return 0;
}

int32_t OComboBoxSetValue(toolkit::View* comboBox, const std::string& text)
{
    auto* box = toolkit::AsKind<toolkit::ComboBox>(comboBox);
    if (!box)
        return platformstatus::kParamErr;
    box->setText(text);
    return 0;
}

// Shows the label when the number has one, otherwise the number itself in localized form without
// decimals.
int32_t OComboBoxSetValue(toolkit::View* comboBox, int32_t number)
{
    auto* box = toolkit::AsKind<toolkit::ComboBox>(comboBox);
    if (!box)
        return platformstatus::kParamErr;
    auto c = ContextOf(box);
    if (!c)
        return platformstatus::kParamErr;
    const auto label = c->valueToLabel.find(number);
    if (label != c->valueToLabel.end())
        box->setText(label->second);
    else
        box->setText(CreateLocalizedCFStringFromNumberWithDecimals(number, 0)->utf8());
    return 0;
}

// Labels are looked up first, even in a number box. With a range of 1 to 99 and no labels, "42"
// gives the number 42 and "120" gives kParamErr. In other boxes, text that is no label comes back
// as text. On any non-zero result, out is left untouched.
int32_t OComboBoxCopyValue(toolkit::View* comboBox, OComboBoxValue* out)
{
    auto* box = toolkit::AsKind<toolkit::ComboBox>(comboBox);
    if (!box || !out)
        return platformstatus::kParamErr;
    auto c = ContextOf(box);
    if (!c)
        return platformstatus::kParamErr;
    const std::string text = box->text();
    if (text.empty())
        return kOComboBoxEmptyValue;
    const auto value = c->labelToValue.find(text);
    if (value != c->labelToValue.end()) {
        *out = {true, value->second, {}};
        return 0;
    }
    if (c->options.kind == kOComboBoxNumberKind) {
        if (!Acceptable(*c, text))
            return platformstatus::kParamErr;
        *out = {true, int32_t(std::stol(text)), {}};
        return 0;
    }
    *out = {false, 0, text};
    return 0;
}

int32_t OComboBoxFinalize(toolkit::View* comboBox, bool save)
{
    auto* box = toolkit::AsKind<toolkit::ComboBox>(comboBox);
    if (!box)
        return platformstatus::kParamErr;
    auto c = ContextOf(box);
    if (!c)
        return platformstatus::kParamErr;
    // The local pointer keeps the context alive for the rest of this call. A second finalize finds
    // none and returns kParamErr.
    box->removeObjectProperty(kOComboBoxCreator, kOComboBoxContextTag);
    if (!save || c->historyKey.empty())
        return 0;
    const std::string text = box->text();
    const auto& items = box->items();
    // Text that is already an item, be it a label or an earlier entry, is not saved again, so
    // picking an old entry does not move it to the front.
    if (text.empty() || std::find(items.begin(), items.end(), text) != items.end())
        return 0;

    // Another dialog may have added names since this one opened: merge into
    // what the file holds now, under the file's lock.
    auto lock = LockUserPreferences(kInputHistoryPreferenceFile);
    if (!lock)
        return platformstatus::kFileNotFoundErr;
    if (!lock->locked()) {
        fprintf(stderr, "%s\n", DescribeUnheldLock("input history", kInputHistoryPreferenceFile, lock.get()).c_str());
        // A timeout has its own status, so a caller can tell a busy file from a lock that failed
        // with a system error.
        return lock->state() == systemfolders::FileLock::State::TimedOut ? kPreferenceFileBusy : -lock->error();
    }
    PreferenceFileRead read = ReadUserPreferences(kInputHistoryPreferenceFile);
    const bool inMemory = read.state == PreferenceFileState::Damaged;
    if (inMemory)
        ReportHistoryKeptInMemory(read);
    auto* file = plist::As<plist::Dictionary>(read.value.get());
    if (!file && !inMemory)
        return platformstatus::kFileNotFoundErr;
    std::vector<std::string> history = inMemory ? HistoriesInMemory()[c->historyKey] : HistoryFrom(file, c->historyKey);
    // The same text may have been added by another dialog, or be an entry this box did not offer.
    // Removing it first keeps it in the list once, at the front.
    history.erase(std::remove(history.begin(), history.end(), text), history.end());
    history.insert(history.begin(), text);
    // The oldest entries drop off the end: with a limit of 3, adding D to A, B, C leaves D, A, B.
    // A limit of 0 or less keeps everything.
    if (c->options.historyLimit > 0 && history.size() > size_t(c->options.historyLimit))
        history.resize(size_t(c->options.historyLimit));
    if (inMemory) {
        // Never written over: what the damaged file holds is the user's to recover.
        HistoriesInMemory()[c->historyKey] = history;
        // The entry is remembered for this process, yet the caller still learns that nothing
        // reached the disk.
        return kPreferenceFileDamaged;
    }
    plist::Ref<plist::Array> array = plist::Array::createMutable();
    for (const std::string& entry : history)
        array->append(plist::String::create(entry));
    // Only this key is replaced, so the histories of other boxes in the file survive. The lock is
    // held until the function returns, which covers the write.
    file->set(c->historyKey, array.get());
    return WriteUserPreferences(kInputHistoryPreferenceFile, file) ? 0 : platformstatus::kFileNotFoundErr;
}

// Returns the stored history as it is, without any box's limits applied; a null key gives an empty
// list.
std::vector<std::string> OComboBoxReadHistory(const char* key)
{
    if (!key)
        return {};
    return CurrentHistory(key);
}

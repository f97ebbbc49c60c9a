/*
 * Limits typing in a field by keeping the limits as properties on the field and checking them in
 * an event handler. Setting limits writes or removes the properties and installs the handler if it
 * is not there yet. For each typed text the handler reads the properties, refuses the text or
 * passes it on, and then notifies the field of its new state. Because nothing is cached between
 * events, limits can be changed at any time.
 */
#include "controls/input_limit.h"

#include "platform/toolkit/application.h"
#include "platform/toolkit/views.h"

namespace {

// Marks a field that already has the handler, so that limiting it again
// does not send every notification twice.
constexpr toolkit::FourCharCode kHandlerInstalledTag = toolkit::FourCC("Olih");

// Also true for empty text, which therefore skips the length and character checks.
bool OnlyControlCharacters(const std::u16string& text)
{
    for (char16_t c : text)
        if (!toolkit::IsControlCharacter(c))
            return false;
    return true;
}

void Notify(toolkit::View* field, uint32_t kind)
{
    toolkit::Event note(kEventClassInputLimit, kind);
    note.view = field;
    note.window = field->window();
    toolkit::SendEvent(field, note);
}

// The optional flag tells an absent property from a stored value that equals the fallback.
int32_t Int32Property(const toolkit::View* v, toolkit::FourCharCode tag, int32_t fallback, bool* present = nullptr)
{
    int32_t value = fallback;
    bool ok = v->getPropertyValue(kInputLimitCreator, tag, &value) == toolkit::kNoErr;
    if (present)
        *present = ok;
    return ok ? value : fallback;
}

} // namespace

void LimitInputLengthAndCharacters(toolkit::View* field, int32_t minLength, int32_t maxLength,
                                   std::shared_ptr<const toolkit::CharacterSet> allowed)
{
    if (!field)
        return;
    // Removing the property matters as much as setting it: it clears a limit left by an earlier
    // call on the same field.
    if (maxLength >= 1)
        field->setPropertyValue(kInputLimitCreator, kInputLimitMaxLengthTag, maxLength);
    else
        field->removeProperty(kInputLimitCreator, kInputLimitMaxLengthTag);
    if (minLength >= 1)
        field->setPropertyValue(kInputLimitCreator, kInputLimitMinLengthTag, minLength);
    else
        field->removeProperty(kInputLimitCreator, kInputLimitMinLengthTag);
    if (allowed)
        field->setObjectProperty(kInputLimitCreator, kInputLimitCharactersTag, std::move(allowed));
    else
        field->removeObjectProperty(kInputLimitCreator, kInputLimitCharactersTag);

    toolkit::EventHandlerRef installed;
    // A stored id alone proves nothing, as it may name a handler that is gone, so the toolkit is
    // asked as well. When the handler is still there, the new properties are all it needs.
    if (field->getPropertyValue(kInputLimitCreator, kHandlerInstalledTag, &installed.id) == toolkit::kNoErr &&
        toolkit::IsEventHandlerInstalled(installed))
        return;
    toolkit::EventHandlerRef ref;
    if (toolkit::InstallEventHandler(field,
                                     {{toolkit::kEventClassTextInput, toolkit::kEventTextInputUnicodeForKeyEvent},
                                      {toolkit::kEventClassControl, toolkit::kEventControlDispose},
                                      {toolkit::kEventClassComboBox, toolkit::kEventComboBoxListItemSelected}},
                                     &LimitInputEventHandler, nullptr, &ref) == toolkit::kNoErr)
        field->setPropertyValue(kInputLimitCreator, kHandlerInstalledTag, ref.id);
}

int32_t LimitInputEventHandler(toolkit::Event& event, void*)
{
    toolkit::View* field = event.view;
    if (!field)
        return toolkit::kEventNotHandledErr;
    // Reported as not handled, so that the disposal continues to other handlers.
    if (event.is(toolkit::kEventClassControl, toolkit::kEventControlDispose)) {
        field->removeObjectProperty(kInputLimitCreator, kInputLimitCharactersTag);
        return toolkit::kEventNotHandledErr;
    }
    // A chosen list item is not measured against the limits; it counts as sufficient.
    if (event.is(toolkit::kEventClassComboBox, toolkit::kEventComboBoxListItemSelected)) {
        Notify(field, kEventInputSufficient);
        return toolkit::kEventNotHandledErr;
    }
    if (!event.is(toolkit::kEventClassTextInput, toolkit::kEventTextInputUnicodeForKeyEvent))
        return toolkit::kEventNotHandledErr;
    auto* text = toolkit::AsKind<toolkit::TextField>(field);
    if (!text)
        return toolkit::kEventNotHandledErr;

    const std::u16string typed = event.text;
    if (!OnlyControlCharacters(typed)) {
        bool hasMax = false;
        int32_t maxLength = Int32Property(field, kInputLimitMaxLengthTag, 0, &hasMax);
        if (hasMax) {
            int64_t selection = int64_t(text->selectionEnd() - text->selectionStart());
            // Typing replaces the selection. With a maximum of 5 and a full field, one character
            // over two selected ones gives 5 + 1 - 2 = 4 and passes; with no selection it gives 6
            // and is refused.
            int64_t after = int64_t(text->length()) + int64_t(typed.size()) - selection;
            if (after > maxLength) {
                toolkit::Beep();
                // Reporting the event as handled ends it here, so the field does not receive the
                // refused text.
                return toolkit::kNoErr;
            }
        }
        auto allowed = field->objectProperty<const toolkit::CharacterSet>(kInputLimitCreator, kInputLimitCharactersTag);
        if (allowed && !allowed->containsAll(typed)) {
            toolkit::Beep();
            return toolkit::kNoErr;
        }
    }
    // Let the field apply the typing, then report what it holds now.
    int32_t result = event.callNextHandler();
    // Applying the typing can run code that destroys the field, so it must not be touched before
    // this test.
    if (!toolkit::IsLiveView(field))
        return result;
    // With a minimum of 3, lengths 0, 2 and 3 report empty, too short and sufficient. Deletions
    // get here too, since control characters skip only the checks above.
    int32_t minLength = Int32Property(field, kInputLimitMinLengthTag, 1);
    size_t length = text->length();
    if (length == 0)
        Notify(field, kEventInputEmpty);
    else if (int64_t(length) < minLength)
        Notify(field, kEventInputTooShort);
    else
        Notify(field, kEventInputSufficient);
    return result;
}

// The cover sheet setup dialog: who is shown as sender and recipients, the
// cover image from the cover-image file, and the page size.

#include <cstdio>
#include <cstring>
#include <vector>

#include "fax/fax_cover.h"
#include "fax/fax_dialog_support.h"
#include "fax/fax_text.h"
#include "fax/lan_fax_setup.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "vocabulary/help.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/settings_maps.h"
#include "watermark/editor/watermark_editor.h"
#include "watermark/watermark_storage.h"

using faxui::FieldText;
using faxui::Find;
using faxui::SetFieldText;
using toolkit::FourCC;
using toolkit::FourCharCode;
using toolkit::View;

namespace {

constexpr const char* kCoverHelpPage = "Paper_Output/Job_Type/Fax/M_Cover_Sheet_Setup.htm";

// command() tells the dialog's commands apart by these codes. All cover images share
// kImageCommand, so the code alone does not say which image was picked; command() reads the
// pop-up's value for that.
constexpr FourCharCode kRecipientsCommand = FourCC("LFrp");
constexpr FourCharCode kSenderCommand = FourCC("LFsp");
constexpr FourCharCode kNoImageCommand = FourCC("OWmX");
constexpr FourCharCode kImageCommand = FourCC("OWmS");
constexpr FourCharCode kSizeMenuCommand = FourCC("OWmO");
constexpr FourCharCode kNewImageCommand = FourCC("LFin");
constexpr FourCharCode kEditImageCommand = FourCC("LFie");
constexpr FourCharCode kDeleteImageCommand = FourCC("LFid");
constexpr FourCharCode kLetterCommand = FourCC("FwmL");
constexpr FourCharCode kA4Command = FourCC("FwmA");

// The recipients and sender pop-ups are set to these numbers and compared with them, so they must
// follow the item order of CoverSheetRecipientMap and CoverSheetSenderMap.
constexpr int32_t kRecipientsItemAll = 1;
constexpr int32_t kRecipientsItemHide = 2;
constexpr int32_t kRecipientsItemCustom = 3;
constexpr int32_t kSenderItemShow = 1;
constexpr int32_t kSenderItemHide = 2;

// Ties a text field in the window to the option key it is filled from and stored under.
struct SenderField {
    const char* view;
    const char* key;
};
// This table drives the completeness check, showSender() and store(). A new row needs a view of
// that name in the window, or the dialog refuses to open. The field names for live preview
// redrawing are listed separately in RunModalCoverSheetSetupDialog().
constexpr SenderField kSenderFields[] = {
    {"senderName", kFaxSenderNameProperty},
    {"senderFax", kFaxSenderFaxNumberProperty},
    {"senderOrganization", kFaxSenderOrganizationProperty},
    {"senderPhone", kFaxSenderPhoneNumberProperty},
    {"senderEmail", kFaxSenderEmailAddressProperty},
};

// State and actions of one run of the dialog. The caller fills the pointers and the starting
// choices, then command() changes the state and redraws the preview from the controls. The job
// options are written by store() on OK, though showSender() may fill in sender details earlier.
// bundle, options, w, list and the views are borrowed; the glyphs of `record` and the preview
// buffer have no destructor here and are released when the dialog ends.
struct CoverDialog {
    bundle::Bundle* bundle = nullptr;
    plist::Dictionary* options = nullptr;
    toolkit::Window* w = nullptr;
    View* recipients = nullptr;
    View* customText = nullptr;
    View* sender = nullptr;
    View* image = nullptr;
    plist::Ref<plist::Array> names; // cover image names, in menu order
    int32_t chosen = 1;             // menu position of the chosen image; 1: none
    int32_t size = kFaxCoverSizeLetter;
    const FaxRecipientList* list = nullptr;
    std::string notes;
    WatermarkData record{}; // the chosen image's record
    bool haveRecord = false;
    WatermarkPreviewBuffer preview;

    // Makes `record` match `chosen`, so it must run after each change of `chosen` or `names`. The
    // old glyphs are freed before the record is overwritten, as their pointer would be lost
    // otherwise. With no image chosen the name is empty, nothing is loaded and haveRecord becomes
    // false.
    void loadRecord()
    {
        FreeWatermarkGlyphs(&record);
        record = WatermarkData{};
        const std::string name = imageName(chosen);
        haveRecord = !name.empty() && loadWatermarkData(kFaxCoverImageFileName, name, &record);
        // The file does not keep the kind; a text record is one with text.
        record.isText = record.textString[0] != '\0' ? 1 : 0;
    }

    // The cover as the dialog's controls have it now.
    void refreshPreview()
    {
        // Starts from blank content on each call, so a hidden sender or hidden recipients simply
        // leave their text and label unset.
        FaxCoverContent c;
        if (sender->value() == kSenderItemShow) {
            // The strings made here are temporaries whose get() pointers are borrowed by the call
            // below. They live until the end of that full expression, which is long enough for
            // utf8() to take the result.
            auto field = [&](const char* name) { return plist::String::create(FieldText(Find(w, name))); };
            c.senderText =
                CreateLANFaxSenderInformation(
                    field("senderName").get(), field("senderOrganization").get(), field("senderEmail").get(),
                    plist::String::create(CopyFaxString(bundle, "Phone Label")).get(), field("senderPhone").get(),
                    plist::String::create(CopyFaxString(bundle, "Fax Label")).get(), field("senderFax").get())
                    ->utf8();
            c.fromLabel = CopyFaxString(bundle, "From Label");
        }
        // Three cases: "all" takes the text from the recipient list, "custom" takes what is typed
        // in the field, and "hide" sets neither text nor label. The label test below therefore
        // covers the first two together.
        const int32_t r = recipients->value();
        if (r == kRecipientsItemAll) {
            c.recipientsText = CopyFaxCoverRecipientsText(list);
        } else if (r == kRecipientsItemCustom) {
            c.recipientsText = FieldText(customText);
        }
        if (r != kRecipientsItemHide)
            c.toLabel = CopyFaxString(bundle, "To Label");
        c.notesText = notes;
        if (!notes.empty())
            c.notesLabel = CopyFaxString(bundle, "Notes Label");
        c.dateLine = CopyFaxCoverDateLine(CopyFaxString(bundle, "Date Label"), FaxCoverSendMoment(options));
        const WatermarkRect page = FaxCoverPageRect(size);
        // The record takes on the page size of the cover before drawing, so a switch between
        // Letter and A4 reaches the image as well.
        record.pageWidth = page.width;
        record.pageHeight = page.height;
        DrawFaxCover(&preview, page, c, haveRecord && chosen > 1 ? &record : nullptr);
        if (View* area = Find(w, "preview"))
            area->setNeedsDisplay();
    }

    toolkit::Menu* menu() const
    {
        auto* m = toolkit::AsKind<toolkit::MenuControl>(image);
        return m ? m->menu() : nullptr;
    }
    size_t imageCount() const { return names ? names->count() : 0; }
    // Menu position 1 means no image, so position p stands for names[p - 2]: with three images,
    // positions 2, 3 and 4 give indexes 0, 1 and 2. Positions below 2 give an empty string, which
    // callers take as "no image"; the test also keeps the subtraction from going negative before
    // the cast.
    std::string imageName(int32_t position) const
    {
        const plist::String* s = names && position >= 2 ? names->atAs<plist::String>(size_t(position - 2)) : nullptr;
        return s ? s->utf8() : std::string();
    }

    // "NoWatermark", the images, a separator, the size submenu, New, Edit, Delete.
    void buildMenu()
    {
        // Refills the pop-up from its map before the images are put in, so that a later rebuild
        // does not start from the earlier image items.
        PopulatePopupButtonFromMap(bundle, image, CoverSheetImageMap, 0, 0);
        toolkit::Menu* m = menu();
        if (!m)
            return;
        // Images go in one after another behind the first item, so each item's number equals the i
        // + 2 that imageName() expects. Two images become items 2 and 3, and command() can use the
        // pop-up's value directly as `chosen`.
        for (size_t i = 0; i < imageCount(); ++i)
            m->insertItem(uint16_t(1 + i), imageName(int32_t(i + 2)), kImageCommand, int64_t(i + 2));
        // Looked up by command after the images are in, because each inserted image moves the size
        // item further down.
        const uint16_t sizeItem = m->findItemByCommand(kSizeMenuCommand);
        std::unique_ptr<toolkit::Menu> sizes = toolkit::Menu::create();
        PopulateMenuFromMap(bundle, sizes.get(), FaxCoverSizeMap, 0, 0);
        m->setItemSubmenu(sizeItem, std::move(sizes));
        // The number of items depends on the images, so the control's range is updated before
        // showChoice() sets its value.
        image->setMaximum(m->count());
        showChoice();
    }

    // Brings the pop-up back in line with `chosen` and `size`. Picking New, Edit, Delete or a size
    // leaves `chosen` alone, so those commands end here to keep the control from resting on an
    // item that is no image.
    void showChoice()
    {
        toolkit::Menu* m = menu();
        if (!m)
            return;
        image->setValue(chosen);
        // Edit and Delete act on the chosen image, so they are disabled while position 1 is
        // chosen.
        const bool any = chosen > 1;
        m->setItemEnabled(m->findItemByCommand(kEditImageCommand), any);
        m->setItemEnabled(m->findItemByCommand(kDeleteImageCommand), any);
        // The item number is compared with `size` itself, so the kFaxCoverSize values must equal
        // the 1-based positions in FaxCoverSizeMap.
        if (toolkit::MenuItem* sizeItem = m->item(m->findItemByCommand(kSizeMenuCommand)))
            if (sizeItem->submenu)
                for (uint16_t i = 1; i <= sizeItem->submenu->count(); ++i)
                    sizeItem->submenu->setItemMark(i, int32_t(i) == size ? toolkit::kMarkCheck : toolkit::kMarkNone);
    }

    void enableCustomText() { customText->setEnabled(recipients->value() == kRecipientsItemCustom); }

    // Sender fields serve only while the sender is shown; hidden, they are empty.
    void showSender(bool fillFromCard)
    {
        const bool shown = sender->value() == kSenderItemShow;
        // The address book is consulted only when the options hold neither a sender name nor an
        // organization. The test is for the key, so a stored empty text also counts as present.
        // The details go into the options at once, before OK, which is one reason the caller keeps
        // a backup.
        if (shown && fillFromCard && !options->contains(kFaxSenderNameProperty) &&
            !options->contains(kFaxSenderOrganizationProperty))
            CopySenderInformationFromPhonebook(options);
        // Fields are filled from the options, not from their earlier contents: hiding the sender
        // and showing it again brings back the stored values rather than text typed since.
        for (const SenderField& f : kSenderFields) {
            View* field = Find(w, f.view);
            field->setEnabled(shown);
            SetFieldText(field, shown ? FaxOptionString(options, f.key) : std::string());
        }
    }

    // The editor on `data`, on a page of the cover's size, its name checked
    // against the cover images. True for OK.
    bool edit(WatermarkData* data, const std::string& originalName)
    {
        const WatermarkRect page = FaxCoverPageRect(size);
        data->pageWidth = page.width;
        data->pageHeight = page.height;
        WatermarkNameRules rules{kFaxCoverImageFileName, originalName, {}};
        for (size_t i = 0; i < imageCount(); ++i)
            rules.names.push_back(imageName(int32_t(i + 2)));
        // Starts as cancelled, so an editor that fails without setting a result is not taken for
        // OK.
        int32_t result = 2;
        const int32_t status = RunModalWatermarkEditorDialog(
            bundle, data, w, CopyFaxString(bundle, "Image Editor Title"), &result, &rules);
        return status == 0 && result == 1;
    }

    // The file's list again (other dialogs may have changed it), with the
    // image `name` chosen.
    void reloadChoosing(const std::string& name)
    {
        // Loaded into a separate reference so that a failed read keeps the list already in use.
        plist::Ref<plist::Array> fresh;
        if (loadWatermarkList(kFaxCoverImageFileName, &fresh) && fresh)
            names = fresh;
        // Falls back to no image when the name is not in the list. The loop runs to its end, so of
        // two equal names the later one is chosen.
        chosen = 1;
        for (size_t i = 0; i < imageCount(); ++i)
            if (imageName(int32_t(i + 2)) == name)
                chosen = int32_t(i + 2);
        // Both calls depend on the new `names` and `chosen`: the menu shows them and the record is
        // loaded by them.
        buildMenu();
        loadRecord();
    }

    void newImage()
    {
        WatermarkData data{};
        SetNewWatermarkDefaults(&data, DefaultWatermarkUnits());
        if (edit(&data, "")) {
            // The kind is derived from the text before saving, by the same rule loadRecord()
            // applies: a record with text is a text record.
            data.isText = WatermarkString(data.textString).empty() ? 0 : 1;
            const std::string name(WatermarkName(data));
            // Record and list in one write; an image that was not saved is
            // not offered, nor chosen for the job.
            if (const int32_t status = addWatermark(kFaxCoverImageFileName, &data))
                ShowSharedFileNotSavedNotice(bundle, kFaxCoverImageFileName, status);
            else
                reloadChoosing(name);
        }
        // `data` belongs to this method, so its glyphs are freed on OK, on cancel and after a
        // failed save alike.
        FreeWatermarkGlyphs(&data);
        showChoice();
    }

    void editChosen()
    {
        // Without a loaded record there is nothing to edit; the pop-up is only put back on the
        // current choice.
        if (chosen <= 1 || !haveRecord) {
            showChoice();
            return;
        }
        const std::string oldName = imageName(chosen);
        // The editor changes the record as the user works: edit a copy.
        WatermarkData data = record;
        // The struct copy shares the glyph pointer with `record`. Clearing it leaves the glyphs to
        // `record` alone; otherwise the FreeWatermarkGlyphs() call below would free them while
        // `record` still points to them, and they would be freed again later.
        data.glyphs = nullptr;
        data.glyphCount = 0;
        if (edit(&data, oldName)) {
            data.isText = WatermarkString(data.textString).empty() ? 0 : 1;
            const std::string name(WatermarkName(data));
            // The entry under the old name stays in the file.
            if (const int32_t status = replaceWatermark(kFaxCoverImageFileName, oldName, &data, true))
                ShowSharedFileNotSavedNotice(bundle, kFaxCoverImageFileName, status);
            else
                reloadChoosing(name);
        }
        FreeWatermarkGlyphs(&data);
        showChoice();
    }

    void deleteChosen()
    {
        const std::string name = imageName(chosen);
        if (name.empty())
            return;
        const std::string message = FormatLocalizedString(CopyFaxString(bundle, "Delete Cover Sheet Message"), {name});
        const int32_t button =
            RunFaxAlert(bundle, "Delete Cover Sheet Header", CopyFaxString(bundle, "Delete Cover Sheet Header"),
                        "Delete Cover Sheet Message", message, {"Yes Command", "No Command"});
        // Button 1 is the first one listed, "Yes Command". Any other answer keeps the image and
        // resets the pop-up.
        if (button != 1) {
            showChoice();
            return;
        }
        // The record and its name in the list go in one locked write.
        if (const int32_t status = removeWatermarkData(kFaxCoverImageFileName, name)) {
            ShowSharedFileNotSavedNotice(bundle, kFaxCoverImageFileName, status);
            showChoice();
            return;
        }
        reloadChoosing("");
    }

    // Copies the dialog's state into the options; called for OK only. `imagePosition` may be null,
    // and it receives the menu position, where 1 means no image.
    void store(int32_t* imagePosition)
    {
        if (sender->value() == kSenderItemShow) {
            options->setBool(kFaxCoverShowSenderProperty, true);
            options->setString(kFaxCoverLocalizedFromLabel, CopyFaxString(bundle, "From Label"));
            options->setString(kFaxCoverLocalizedPhoneLabel, CopyFaxString(bundle, "Phone Label"));
            options->setString(kFaxCoverLocalizedFaxLabel, CopyFaxString(bundle, "Fax Label"));
            for (const SenderField& f : kSenderFields)
                options->setString(f.key, CleanFaxText(FieldText(Find(w, f.view))));
        } else {
            // With the sender hidden, its details and labels are removed rather than left behind,
            // so the job does not carry values the user chose not to show.
            options->setBool(kFaxCoverShowSenderProperty, false);
            for (const SenderField& f : kSenderFields)
                options->remove(f.key);
            options->remove(kFaxCoverLocalizedFromLabel);
            options->remove(kFaxCoverLocalizedPhoneLabel);
            options->remove(kFaxCoverLocalizedFaxLabel);
        }
        const int32_t r = recipients->value();
        if (r == kRecipientsItemHide) {
            options->remove(kFaxCoverLocalizedToLabel);
            options->setInt32(kFaxCoverShowRecipientsProperty, kFaxCoverRecipientsNone);
        } else {
            options->setString(kFaxCoverLocalizedToLabel, CopyFaxString(bundle, "To Label"));
            if (r == kRecipientsItemCustom) {
                options->setInt32(kFaxCoverShowRecipientsProperty, kFaxCoverRecipientsCustom);
                options->setString(kFaxCoverCustomRecipientTextProperty, CleanFaxText(FieldText(customText), true));
            } else {
                options->setInt32(kFaxCoverShowRecipientsProperty, kFaxCoverRecipientsAll);
            }
        }
        // The flag and the name change together: without an image the name is removed, so no
        // earlier choice lingers in the options.
        options->setBool(kFaxCoverShowWatermarkProperty, chosen > 1);
        if (chosen > 1)
            options->setString(kFaxCoverWatermarkNameProperty, imageName(chosen));
        else
            options->remove(kFaxCoverWatermarkNameProperty);
        options->setInt32(kFaxCoverSizeProperty, size);
        options->setString(kFaxCoverLocalizedDateLabel, CopyFaxString(bundle, "Date Label"));
        options->setString(kFaxCoverLocalizedPagesLabel, CopyFaxString(bundle, "Pages Label"));
        if (imagePosition)
            *imagePosition = chosen;
    }

    // Handles one command and returns 0, or kEventNotHandledErr for a code it does not know so
    // that it can be handled elsewhere.
    int32_t command(FourCharCode c, int32_t* imagePosition)
    {
        if (c == kRecipientsCommand) {
            enableCustomText();
        } else if (c == kSenderCommand) {
            showSender(true);
        } else if (c == kNoImageCommand) {
            chosen = 1;
            // Must follow the change of `chosen`, which decides what is loaded; here it clears the
            // record.
            loadRecord();
            showChoice();
        } else if (c == kImageCommand) {
            chosen = image->value();
            loadRecord();
            showChoice();
        } else if (c == kDeleteImageCommand) {
            deleteChosen();
        } else if (c == kLetterCommand || c == kA4Command) {
            size = c == kA4Command ? kFaxCoverSizeA4 : kFaxCoverSizeLetter;
            showChoice();
        } else if (c == kNewImageCommand) {
            newImage();
        } else if (c == kEditImageCommand) {
            editChosen();
        } else if (c == kSizeMenuCommand) {
            showChoice();
        } else if (c == faxui::kHelpCommand) {
            DisplayHelp(bundle, kCoverHelpPage, nullptr);
        } else if (c == faxui::kOKCommand) {
            store(imagePosition);
            w->quitModal(1);
        } else if (c == faxui::kCancelCommand) {
            w->quitModal(2);
        } else {
            return toolkit::kEventNotHandledErr;
        }
        // Handled commands share this redraw, so the branches above need not ask for one. It is
        // skipped when the window is not running modally.
        if (w->isRunningModal())
            refreshPreview();
        return 0;
    }
};

} // namespace

// Runs the dialog and returns 1 for OK, 2 for cancel, null options or a window that could not be
// set up. On OK the options hold the new settings; on cancel their earlier contents are put back.
// A null `imagePosition` is allowed.
int32_t RunModalCoverSheetSetupDialog(bundle::Bundle* bundle, const FaxRecipientList* recipients,
                                      plist::Dictionary* options, const std::string& notes, int32_t* imagePosition)
{
    if (!options)
        return 2;
    // Taken before anything can touch the options, and deep, so that changes inside nested values
    // cannot reach the copy.
    plist::Ref<plist::Value> backup = plist::DeepCopy(options, true);
    std::unique_ptr<toolkit::Window> window = faxui::LoadFaxWindow(bundle, "CoverSheetSetup");
    CoverDialog d;
    d.list = recipients;
    d.notes = notes;
    d.bundle = bundle;
    d.options = options;
    d.w = window.get();
    if (window) {
        d.recipients = Find(d.w, "recipients");
        d.customText = Find(d.w, "customText");
        d.sender = Find(d.w, "sender");
        d.image = Find(d.w, "image");
    }
    // Stays false when the window did not load, since the view pointers are then still null. The
    // && in the loop below then also keeps Find() from being called with a null window.
    bool complete = d.recipients && d.customText && d.sender && d.image;
    for (const SenderField& f : kSenderFields)
        complete = complete && Find(d.w, f.view);
    if (!complete) {
        std::fprintf(stderr, "LAN fax: the cover sheet setup could not be made\n");
        return 2;
    }

    // A list that cannot be read becomes an empty one, so the dialog still opens and offers New.
    if (!loadWatermarkList(kFaxCoverImageFileName, &d.names) || !d.names)
        d.names = plist::Array::createMutable();
    PopulatePopupButtonFromMap(bundle, d.recipients, CoverSheetRecipientMap, 0, kRecipientsCommand);
    PopulatePopupButtonFromMap(bundle, d.sender, CoverSheetSenderMap, 0, kSenderCommand);

    d.sender->setValue(FaxOptionBool(options, kFaxCoverShowSenderProperty, true) ? kSenderItemShow : kSenderItemHide);
    const int32_t show = FaxOptionInt32(options, kFaxCoverShowRecipientsProperty, kFaxCoverRecipientsAll);
    // A value that is neither custom nor none is treated as "all".
    d.recipients->setValue(show == kFaxCoverRecipientsCustom ? kRecipientsItemCustom
                           : show == kFaxCoverRecipientsNone ? kRecipientsItemHide
                                                             : kRecipientsItemAll);
    SetFieldText(d.customText, show == kFaxCoverRecipientsCustom
                                   ? FaxOptionString(options, kFaxCoverCustomRecipientTextProperty)
                                   : std::string());
    if (FaxOptionBool(options, kFaxCoverShowWatermarkProperty, false)) {
        const std::string name = FaxOptionString(options, kFaxCoverWatermarkNameProperty);
        for (size_t i = 0; i < d.imageCount(); ++i)
            if (d.imageName(int32_t(i + 2)) == name)
                d.chosen = int32_t(i + 2);
    }
    // Any stored value other than A4 counts as Letter, so `size` holds one of the two known sizes.
    d.size = FaxOptionInt32(options, kFaxCoverSizeProperty, kFaxCoverSizeLetter) == kFaxCoverSizeA4
                 ? kFaxCoverSizeA4
                 : kFaxCoverSizeLetter;
    // A valid position from the caller wins over the name in the options. With three images 2 to 4
    // are accepted, while 5 gives index 3 and is ignored. Testing for more than 1 first keeps the
    // cast to size_t from wrapping.
    if (imagePosition && *imagePosition > 1 && size_t(*imagePosition - 2) < d.imageCount())
        d.chosen = *imagePosition;
    // The record and menu rely on the choices made above, and the first preview reads the record,
    // the pop-ups and the sender fields, so it comes last, once the buffer exists.
    d.loadRecord();
    d.buildMenu();
    d.enableCustomText();
    d.showSender(true);
    CreateWatermarkPreviewBuffer(&d.preview);
    InstallFaxCoverPreview(Find(d.w, "preview"), &d.preview);
    d.refreshPreview();
    // Every key typed in a text field redraws the preview.
    std::vector<toolkit::ScopedEventHandler> typing;
    for (const char* name :
         {"customText", "senderName", "senderFax", "senderOrganization", "senderPhone", "senderEmail"}) {
        toolkit::ScopedEventHandler h;
        h.install(Find(d.w, name), {{toolkit::kEventClassTextInput, toolkit::kEventTextInputUnicodeForKeyEvent}},
                  [&d](toolkit::Event& e) {
                      // The field handles the key first; only then does its text include the new
                      // character that refreshPreview() reads. The field's own status is passed on
                      // unchanged.
                      const int32_t status = e.callNextHandler();
                      d.refreshPreview();
                      return status;
                  });
        typing.push_back(std::move(h));
    }

    toolkit::ScopedEventHandler handler =
        faxui::OnCommand(d.w, [&](FourCharCode c) { return d.command(c, imagePosition); });
    // Starts as cancelled, so a modal run that sets no result restores the options.
    int32_t result = 2;
    window->runModal(&result);
    // The typing handlers hold a reference to `d` and redraw into its preview, so they go before
    // the buffer is released. The view's draw handler is removed for the same reason, as the
    // window outlives the buffer.
    typing.clear();
    if (auto* area = toolkit::AsKind<toolkit::CustomView>(Find(d.w, "preview")))
        area->setDrawHandler({});
    ReleaseWatermarkPreviewBuffer(&d.preview);
    FreeWatermarkGlyphs(&d.record);
    if (result != 1) {
        // Restored in place because the caller keeps this same dictionary. Clearing it first also
        // drops keys added during the dialog, such as sender details from the address book.
        options->removeAll();
        if (const auto* b = plist::As<plist::Dictionary>(backup.get()))
            for (const auto& [key, value] : b->items())
                options->set(key, value);
        return 2;
    }
    return 1;
}

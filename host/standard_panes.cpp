/*
 * Builds the print dialog's own four panes and moves settings between their controls and the
 * session's tickets. build() creates the controls and has to run first; load() then fills them
 * from the tickets, check() reports the first bad entry, and store() writes the entries back. The
 * readers copiesAndPages(), sheetLayout() and pageFormat() take their values from the controls, so
 * the summary and the preview show what is entered before it is stored. The document is read in
 * setDocument(), but PostScript waits until a drawing or a page range check needs it.
 */
#include "host/standard_panes.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include "host/child_output.h"
#include "host/host_text.h"
#include "platform/printing/shared_ppd.h"
#include "host/preview_watermark.h"
#include "platform/graphics/pdf.h"
#include "platform/toolkit/render.h"
#include "settings/ticket_keys.h"

namespace host {

namespace {

using toolkit::FourCC;
using toolkit::View;
using toolkit::ViewKind;

// Shared by the views of all four panes. Their numbers start again at 1 in each pane, so across
// panes it is the view name that tells two controls apart.
constexpr toolkit::FourCharCode kSignature = FourCC("OStd");
// The order is that of the containers: build() fills container 0 with the copies pane, 1 with the
// layout, 2 with the paper and 3 with the preview.
constexpr const char* kTitleKeys[StandardPanes::kCount] = {"Copies & Pages", "Layout", "Paper", "Preview"};
// Popup item n stands for entry n - 1, so item 4 means 6 pages per sheet. load() and sheetLayout()
// both count on this order.
constexpr int32_t kPagesPerSheet[] = {1, 2, 4, 6, 9, 16};
// Indexed by the value of settings::SheetBorder; the border popup shows the same order, with item
// 1 for no border.
constexpr const char* kBorderKeys[] = {"Border None", "Single Hairline", "Single Thin Line", "Double Hairline",
                                       "Double Thin Line"};
// Indexed by the value of settings::Orientation less one, since those values start at 1 and serve
// directly as the popup's item numbers.
constexpr const char* kOrientationKeys[] = {"Portrait", "Landscape", "Reverse Portrait", "Reverse Landscape"};
constexpr float kRow = 30;
constexpr float kLeft = 20;

// The paper names as libcups localizes them, a parse of their own.
struct PpdFile {
    // This member keeps the parsed file alive, while the plain pointer beside it is what the
    // libcups calls take. It must be declared first, because the pointer is initialized from it.
    std::shared_ptr<ppd_file_t> shared;
    ppd_file_t* file = nullptr;
    explicit PpdFile(const std::string& path)
        : shared(printing::OpenSharedPPD(path, printing::PPDReading::Localized)), file(shared.get())
    {
    }
};

// Gives the labels of a pane one common column: the widest text rounded up plus 8, and at least
// 60. Texts of 45.2 and 71.3 give 72 + 8 = 80.
float LabelWidth(std::initializer_list<const char*> keys)
{
    float width = 60;
    for (const char* key : keys)
        width = std::max(width, std::ceil(toolkit::MeasureText(HostShownTitle(key)).width) + 8);
    return width;
}

// Creates a view, names it and hands it to its parent, which owns it from then on; the returned
// pointer is borrowed. Without a title key the view stays untitled.
View* Add(View* parent, ViewKind kind, int32_t number, toolkit::Rect frame, const std::string& name,
          const char* titleKey = nullptr)
{
    toolkit::ViewPtr v = View::create(kind, {kSignature, number}, frame);
    v->setName(name);
    if (titleKey && toolkit::KindTakesMnemonic(kind))
        v->setLocalizedTitleWithMnemonic(HostTitle(titleKey), titleKey);
    else if (titleKey)
        v->setLocalizedTitle(HostText(titleKey), titleKey);
    View* raw = v.get();
    parent->addSubview(std::move(v));
    return raw;
}

// Ties the label to its field by name, not by pointer, so the label can be made before the field
// exists.
View* Label(View* parent, int32_t number, toolkit::Rect frame, const char* key, const std::string& forName)
{
    View* label = Add(parent, ViewKind::StaticText, number, frame, forName + ".label", key);
    label->setLabelFor(forName);
    return label;
}

// Digits only, and the keys that edit or move.
toolkit::KeyFilterResult DigitsOnly(View&, char16_t* c, uint32_t*)
{
    // Codes below 0x20 and 0x7f are let through because keys such as backspace, tab and return
    // arrive as control characters; blocking them would leave the field impossible to edit or
    // leave.
    return (*c < 0x20 || *c == 0x7f || (*c >= u'0' && *c <= u'9')) ? toolkit::KeyFilterResult::Pass
                                                                   : toolkit::KeyFilterResult::Block;
}

void AppendItems(View* popup, std::initializer_list<std::pair<std::string, std::string>> items)
{
    toolkit::Menu* menu = toolkit::AsKind<toolkit::PopupButton>(popup)->menu();
    for (const auto& [text, key] : items) {
        const uint16_t i = menu->appendItem(text);
        if (!key.empty())
            menu->setItemText(i, text, key);
    }
    // The control's maximum follows the item count, so an item added later, like the custom paper
    // in load(), can be selected too.
    popup->setMaximum(menu->count());
}

std::string FieldText(View* field)
{
    const auto* f = toolkit::AsKind<toolkit::TextField>(field);
    return f ? f->text() : std::string();
}

void SetFieldText(View* field, const std::string& text)
{
    if (auto* f = toolkit::AsKind<toolkit::TextField>(field))
        f->setText(text);
}

// Lines of a border: count and width in points.
void BorderLines(settings::SheetBorder border, int* count, double* width)
{
    *count = border == settings::SheetBorder::DoubleHairline || border == settings::SheetBorder::DoubleThin ? 2 : 1;
    *width = border == settings::SheetBorder::SingleThin || border == settings::SheetBorder::DoubleThin ? 1.0 : 0.25;
}

// How large a w × h page can be drawn in a boxW × boxH box, turned or not.
double QuarterTurnFits(double boxW, double boxH, double w, double h)
{
    // Takes the better of the upright and the turned fit. A 200 × 300 page in a 300 × 200 box fits
    // at 0.67 upright and at 1.0 turned, so the result is 1.0.
    return std::max(std::min(boxW / w, boxH / h), std::min(boxW / h, boxH / w));
}

// Maps a w × h page (y down) into the box, centred, as large as it fits,
// turned a quarter (counter-clockwise, or clockwise with `clockwise`) when
// that fits better.
void PlaceInBox(cairo_t* cr, double boxX, double boxY, double boxW, double boxH, double w, double h,
                bool clockwise = false)
{
    const double upright = std::min(boxW / w, boxH / h), turned = std::min(boxW / h, boxH / w);
    // Cairo applies these steps to the page in reverse order: the page is first centred on the
    // origin, then scaled and perhaps turned, and last moved to the middle of the box. Changing
    // their order would turn the page about a corner instead of its centre.
    cairo_translate(cr, boxX + boxW / 2, boxY + boxH / 2);
    // The small margin keeps a page upright when both ways fit equally well, as with a square box,
    // where rounding could otherwise decide.
    if (turned > upright * 1.0001) {
        cairo_rotate(cr, clockwise ? M_PI / 2 : -M_PI / 2);
        cairo_scale(cr, turned, turned);
    } else {
        cairo_scale(cr, upright, upright);
    }
    cairo_translate(cr, -w / 2, -h / 2);
}

// The longest a PostScript document may take to become the preview's PDF,
// and the most bytes that PDF may have.
constexpr int kPostScriptSeconds = 60;
// 512 × 1,048,576 = 536,870,912 bytes. The message for an oversized PDF in PostScriptAsPdf states
// this limit in words and has to change with it.
constexpr size_t kPostScriptMostBytes = size_t(512) << 20;

// A PostScript document as PDF, made by Ghostscript ("gs" on the PATH) in
// its safe mode; empty with `why` ("" when Ghostscript is not installed).
std::vector<unsigned char> PostScriptAsPdf(const std::string& path, std::string* why)
{
    // An argument vector, never a shell; "-f" so that no name is an option.
    ChildOutput gs = RunForOutput({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                                   "-sstdout=%stderr", "-sOutputFile=-", "-f", path},
                                  true, kPostScriptMostBytes, kPostScriptSeconds);
    // Ghostscript writes the PDF to its standard output, which is why the document's own messages
    // are sent to standard error above; mixed in, they would damage the PDF. A failed start is
    // examined first, since the exit status means nothing then.
    if (gs.spawnError != 0)
        *why = gs.spawnError == ENOENT ? "" : std::string("gs: ") + strerror(gs.spawnError);
    else if (gs.timedOut)
        *why = "Ghostscript took longer than " + std::to_string(kPostScriptSeconds) + " s";
    else if (gs.tooLarge)
        *why = "its PDF is larger than 512 MB";
    else if (gs.exitStatus != 0)
        *why = "Ghostscript cannot read it (exit status " + std::to_string(gs.exitStatus) + ")";
    // A member of a local object is not moved by a plain return, so without the explicit move up
    // to 512 MB would be copied.
    return std::move(gs.bytes);
}

} // namespace

// Converts a PostScript document that setDocument() has put aside, and does nothing when none is
// waiting. drawPreview() and check() both call it, whichever comes first.
void StandardPanes::readPostScript()
{
    if (postScript_.empty())
        return;
    // The path is taken out before the conversion, so a document that fails is tried once and not
    // again at each drawing.
    const std::string path = std::exchange(postScript_, std::string());
    std::string why;
    const std::vector<unsigned char> bytes = PostScriptAsPdf(path, &why);
    if (!bytes.empty())
        pdf_ = graphics::PdfDocument::openBytes(bytes, &why);
    if (pdf_) {
        documentNote_.clear();
        return;
    }
    // An empty reason stands for a missing Ghostscript and gets its own note; other failures,
    // including a PDF that does not open, share the second one.
    documentNote_ = why.empty() ? "Preview No Ghostscript" : "Preview PostScript Failed";
    fprintf(stderr, "ondak-print-dialog: the preview cannot show %s: %s\n", path.c_str(),
            why.empty() ? "Ghostscript (gs) is not installed" : why.c_str());
}

// Keeps the last watermark rendered, keyed by its name and the sheet size. The page stays null
// after a failed rendering, and that result is kept as well.
struct StandardPanes::WatermarkCache {
    std::string key;
    std::unique_ptr<graphics::PdfDocument> page;
};

// The session is held by reference and must outlive the panes. The watermark cache is made here so
// that drawPreview() can use it without a null test.
StandardPanes::StandardPanes(printing::PrintSession& session)
    : session_(session), watermark_(std::make_unique<WatermarkCache>())
{
}

// Defined here, after WatermarkCache, because the smart pointer can delete the cache only where
// its type is complete.
StandardPanes::~StandardPanes() = default;

const char* StandardPanes::titleKey(size_t index)
{
    return index < kCount ? kTitleKeys[index] : "";
}

// Forgets the previous document and decides by the first five bytes: "%!" marks PostScript,
// "%PDF-" a PDF. Other content, a file shorter than five bytes or one that cannot be opened leaves
// the note that it is no PDF. An empty path leaves no note here, and updateNote() then says that
// there is no document.
void StandardPanes::setDocument(const std::string& path)
{
    document_ = path;
    pdf_.reset();
    documentNote_.clear();
    postScript_.clear();
    if (path.empty())
        return;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes;
    char head[5] = {};
    const bool read = bool(in.read(head, 5));
    if (read && head[0] == '%' && head[1] == '!') {
        // Made into PDF by Ghostscript when the preview is first drawn, not
        // before: most runs never show it.
        postScript_ = path;
        documentNote_ = "Preview Reading PostScript";
        return;
    }
    if (read && std::string(head, 5) == "%PDF-") {
        // The stream already stands behind the five bytes of the header, so they are put back in
        // front of the rest.
        bytes.assign(head, head + 5);
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::string why;
        pdf_ = graphics::PdfDocument::openBytes(bytes, &why);
        if (!pdf_)
            fprintf(stderr, "ondak-print-dialog: the preview cannot read %s: %s\n", path.c_str(), why.c_str());
    }
    if (!pdf_)
        documentNote_ = "Preview Not PDF";
}

// Creates the panes on top of one another in the same frame, all hidden; showing one is left to
// the caller. The control pointers that the other methods use without null tests are set here.
void StandardPanes::build(View* root, toolkit::Rect frame)
{
    for (size_t i = 0; i < kCount; ++i) {
        View* pane = Add(root, ViewKind::Container, 300 + int32_t(i), frame, std::string("pane.") + kTitleKeys[i]);
        pane->setVisible(false);
        containers_.push_back(pane);
    }
    buildCopies(containers_[0]);
    buildLayout(containers_[1]);
    buildPaper(containers_[2]);
    buildPreview(containers_[3]);
}

void StandardPanes::buildCopies(View* pane)
{
    const float label = LabelWidth({"Copies:", "Pages:"});
    const float x = kLeft + label;
    Label(pane, 1, {kLeft, 22, label, 18}, "Copies:", "copyCount");
    copies_ = Add(pane, ViewKind::TextField, 2, {x, 20, 60, 22}, "copyCount");
    toolkit::AsKind<toolkit::TextField>(copies_)->setKeyFilter(DigitsOnly);
    collate_ = Add(pane, ViewKind::CheckBox, 3, {x + 80, 21, 200, 20}, "collated", "Collated");
    collate_->setMaximum(1);

    Label(pane, 4, {kLeft, 22 + kRow + 2, label, 18}, "Pages:", "pageRange");
    pageChoice_ = Add(pane, ViewKind::RadioGroup, 5, {x, 20 + kRow, 300, 2 * kRow}, "pageRange");
    View* all = Add(pageChoice_, ViewKind::RadioButton, 6, {0, 0, 200, 20}, "allPages", "All Pages");
    all->setMaximum(1);
    const float fromWidth = std::ceil(toolkit::MeasureText(HostShownTitle("Pages From")).width) + 28;
    View* range = Add(pageChoice_, ViewKind::RadioButton, 7, {0, kRow, fromWidth, 20}, "somePages", "Pages From");
    range->setMaximum(1);
    pageChoice_->setMaximum(2);
    // The group's value is 1 for all pages and 2 for a range; the readers look at this value and
    // not at the single buttons.
    pageChoice_->setValue(1);
    // Typing a page chooses the range, as the fields mean nothing otherwise.
    auto chooseRange = [this](View&, char16_t* c, uint32_t* m) {
        // DigitsOnly ignores the view it is given, so any view would do as its first argument.
        // Only an accepted digit switches to the range: moving through the field with tab or
        // deleting in it leaves the choice alone.
        const toolkit::KeyFilterResult r = DigitsOnly(*copies_, c, m);
        if (r == toolkit::KeyFilterResult::Pass && *c >= u'0' && *c <= u'9' && pageChoice_->value() != 2) {
            pageChoice_->setValue(2);
            // The buttons are set along with the group so that the marks on screen agree with its
            // value. Number 7 is the range button made above.
            for (View* b : toolkit::AsKind<toolkit::RadioGroup>(pageChoice_)->buttons())
                b->setValue(b->viewID().id == 7 ? 1 : 0);
        }
        return r;
    };
    const float fieldX = x + fromWidth + 4;
    from_ = Add(pane, ViewKind::TextField, 8, {fieldX, 20 + 2 * kRow - 2, 60, 22}, "firstPage");
    const float toWidth = std::ceil(toolkit::MeasureText(HostShownTitle("Pages To")).width) + 8;
    Label(pane, 9, {fieldX + 68, 22 + 2 * kRow, toWidth, 18}, "Pages To", "lastPage");
    to_ = Add(pane, ViewKind::TextField, 10, {fieldX + 72 + toWidth, 20 + 2 * kRow - 2, 60, 22}, "lastPage");
    range->setLabelFor("firstPage");
    toolkit::AsKind<toolkit::TextField>(from_)->setKeyFilter(chooseRange);
    toolkit::AsKind<toolkit::TextField>(to_)->setKeyFilter(chooseRange);
}

// The popups get their items before their values, since the maximum comes from the number of
// items. Widths are measured from the translated texts, with 40 added for the popup's own parts.
void StandardPanes::buildLayout(View* pane)
{
    const float label = LabelWidth({"Pages per Sheet:", "Border:"});
    const float x = kLeft + label;
    Label(pane, 1, {kLeft, 22, label, 18}, "Pages per Sheet:", "pagesPerSheet");
    pagesPerSheet_ = Add(pane, ViewKind::PopupButton, 2, {x, 20, 100, 22}, "pagesPerSheet");
    for (int32_t n : kPagesPerSheet)
        AppendItems(pagesPerSheet_, {{std::to_string(n), ""}});
    pagesPerSheet_->setValue(1);
    Label(pane, 3, {kLeft, 22 + kRow, label, 18}, "Border:", "sheetBorder");
    float width = 120;
    for (const char* key : kBorderKeys)
        width = std::max(width, std::ceil(toolkit::MeasureText(HostText(key)).width) + 40);
    border_ = Add(pane, ViewKind::PopupButton, 4, {x, 20 + kRow, width, 22}, "sheetBorder");
    for (const char* key : kBorderKeys)
        AppendItems(border_, {{HostText(key), key}});
    border_->setValue(1);
    handlers_.emplace_back();
    // The border popup is enabled or disabled as the page count changes. The event is reported as
    // not handled, so that other handlers still receive the hit.
    handlers_.back().install(pagesPerSheet_, {{toolkit::kEventClassControl, toolkit::kEventControlHit}},
                             [this](toolkit::Event&) {
                                 updateEnabling();
                                 return toolkit::kEventNotHandledErr;
                             });
}

// The paper popup stays empty here, because its items depend on the printer's PPD; load() fills it
// through fillPapers().
void StandardPanes::buildPaper(View* pane)
{
    const float label = LabelWidth({"Paper Size:", "Orientation:", "Scale:"});
    const float x = kLeft + label;
    Label(pane, 1, {kLeft, 22, label, 18}, "Paper Size:", "paperSize");
    paper_ = Add(pane, ViewKind::PopupButton, 2, {x, 20, 240, 22}, "paperSize");
    Label(pane, 3, {kLeft, 22 + kRow, label, 18}, "Orientation:", "pageOrientation");
    float width = 120;
    for (const char* key : kOrientationKeys)
        width = std::max(width, std::ceil(toolkit::MeasureText(HostText(key)).width) + 40);
    orientation_ = Add(pane, ViewKind::PopupButton, 4, {x, 20 + kRow, width, 22}, "pageOrientation");
    for (const char* key : kOrientationKeys)
        AppendItems(orientation_, {{HostText(key), key}});
    orientation_->setValue(1);
    Label(pane, 5, {kLeft, 22 + 2 * kRow, label, 18}, "Scale:", "pageScale");
    scale_ = Add(pane, ViewKind::TextField, 6, {x, 20 + 2 * kRow, 60, 22}, "pageScale");
    toolkit::AsKind<toolkit::TextField>(scale_)->setKeyFilter(DigitsOnly);
    SetFieldText(scale_, "100");
    Add(pane, ViewKind::StaticText, 7, {x + 64, 22 + 2 * kRow, 30, 18}, "pageScale.unit", "Percent Sign");
}

void StandardPanes::buildPreview(View* pane)
{
    const toolkit::Rect area = pane->bounds();
    // The space left below holds two rows. The preview ends at height - 66, the buttons reach from
    // height - 60 to height - 36, and the note from height - 28 to height - 10.
    preview_ = Add(pane, ViewKind::Custom, 1, {10, 10, area.width - 20, area.height - 76}, "printPreview");
    preview_->setLocalizedTitle(HostText("Preview"), "Preview");
    toolkit::AsKind<toolkit::CustomView>(preview_)->setDrawHandler(
        [this](View& view, cairo_t* cr) { drawPreview(view, cr); });
    // One sheet at a time, as it prints; the buttons page through them all.
    const float button = std::max(LabelWidth({"Previous Sheet", "Next Sheet"}) + 24, 90.0f);
    const float row = area.height - 60;
    previousSheet_ = Add(pane, ViewKind::PushButton, 3, {10, row, button, 24}, "previousSheet", "Previous Sheet");
    nextSheet_ =
        Add(pane, ViewKind::PushButton, 4, {area.width - 10 - button, row, button, 24}, "nextSheet", "Next Sheet");
    sheetLine_ =
        Add(pane, ViewKind::StaticText, 5, {20 + button, row + 3, area.width - 40 - 2 * button, 18}, "previewSheet");
    previewNote_ = Add(pane, ViewKind::StaticText, 2, {10, area.height - 28, area.width - 20, 18}, "previewNote");
    for (View* b : {previousSheet_, nextSheet_}) {
        // The step is captured by value for each button: +1 for the next sheet, -1 for the
        // previous one. Here the hit is reported as handled.
        const int step = b == nextSheet_ ? 1 : -1;
        handlers_.emplace_back();
        handlers_.back().install(b, {{toolkit::kEventClassControl, toolkit::kEventControlHit}},
                                 [this, step](toolkit::Event&) {
                                     showSheet(step);
                                     return toolkit::kNoErr;
                                 });
    }
}

// Starts from the sheet really shown, not from the stored index, which may lie past the end after
// the page range has shrunk. The sum is signed, so going back from sheet 0 gives -1 and is clamped
// to 0 instead of wrapping around. With no sheets the index becomes 0.
void StandardPanes::showSheet(int step)
{
    const int64_t wanted = int64_t(shownSheet()) + step;
    const int32_t count = sheetCount();
    shownSheet_ = size_t(std::clamp<int64_t>(wanted, 0, std::max(0, count - 1)));
    refreshPreview();
}

// Rebuilds the paper list from the PPD at ppdPath_, which must be set before. Popup item n always
// stands for papers_[n - 1], so the list and the menu have to be changed together. Names are
// copied into strings because the PPD is released at the end of the method.
void StandardPanes::fillPapers()
{
    papers_.clear();
    defaultPaper_.clear();
    const PpdFile ppd(ppdPath_);
    if (ppd_option_t* option = ppd.file ? ppdFindOption(ppd.file, kPPDPageSize) : nullptr) {
        defaultPaper_ = option->defchoice;
        for (int i = 0; i < option->num_choices; ++i) {
            const ppd_choice_t& c = option->choices[i];
            // A choice without a page size in the PPD is left out. A choice without a text is
            // shown by its keyword.
            if (ppdPageSize(ppd.file, c.choice))
                papers_.push_back({c.choice, c.text[0] ? c.text : c.choice});
        }
    }
    auto* popup = toolkit::AsKind<toolkit::PopupButton>(paper_);
    popup->menu()->deleteAllItems();
    for (const Paper& p : papers_)
        popup->menu()->appendItem(p.text);
    paper_->setMaximum(int32_t(papers_.size()));
    // A printer without a PPD, or a PPD without usable sizes, leaves the popup empty and disabled.
    paper_->setEnabled(!papers_.empty());
}

// Fills the controls from the tickets and notes what store() later compares with: the paper item
// chosen here and the page format as found. The PPD path is taken from the current printer, so
// after a change of printer this has to run again.
void StandardPanes::load()
{
    const printing::Ticket& printSettings = session_.printSettings();
    const settings::CopiesAndPages pages = settings::ReadCopiesAndPages(printSettings);
    SetFieldText(copies_, std::to_string(pages.copies));
    collate_->setValue(pages.collate ? 1 : 0);
    const bool all = pages.allPages();
    pageChoice_->setValue(all ? 1 : 2);
    for (View* b : toolkit::AsKind<toolkit::RadioGroup>(pageChoice_)->buttons())
        b->setValue((b->viewID().id == 6) == all ? 1 : 0);
    SetFieldText(from_, all ? "" : std::to_string(pages.firstPage));
    // An empty last page field means "to the end of the document", and copiesAndPages() reads it
    // back that way.
    SetFieldText(to_, all || pages.lastPage == settings::kLastPageOfDocument ? "" : std::to_string(pages.lastPage));

    const settings::SheetLayout layout = settings::ReadSheetLayout(printSettings);
    // A page count that is not in the list matches nothing, and the popup keeps the item it had.
    for (size_t i = 0; i < std::size(kPagesPerSheet); ++i)
        if (kPagesPerSheet[i] == layout.pagesPerSheet)
            pagesPerSheet_->setValue(int32_t(i) + 1);
    border_->setValue(int32_t(layout.border) + 1);

    ppdPath_ = session_.currentPrinter().ppdPath;
    fillPapers();
    // The page format's paper, else the PPD choice of the print settings,
    // else the PPD's default. A custom size the PPD allows is offered as it
    // is, so a ticket's own size is never replaced unasked.
    const settings::PageFormat format = settings::ReadPageFormat(session_.pageFormat());
    std::string name = format.paperName;
    if (name.empty())
        if (const plist::Dictionary* ppd = printSettings.ppdDictionary())
            if (const auto* choice = ppd->getAs<plist::String>(kPPDPageSize))
                name = choice->utf8();
    // Returns the popup item of a paper, counted from 1, or 0 when the list does not have it.
    auto indexOf = [this](const std::string& paper) {
        for (size_t i = 0; i < papers_.size(); ++i)
            if (papers_[i].name == paper)
                return int32_t(i) + 1;
        return 0;
    };
    int32_t chosen = name.empty() ? 0 : indexOf(name);
    if (!chosen && !name.empty()) {
        const PpdFile ppd(ppdPath_);
        // A size that the PPD can describe but does not list is added to both the list and the
        // popup, and becomes the last item. A name that it cannot describe falls through to the
        // default paper, with a message.
        if (settings::PageFormatOfPaper(ppd.file, name)) {
            papers_.push_back({name, name});
            AppendItems(paper_, {{name, ""}});
            paper_->setEnabled(true);
            chosen = int32_t(papers_.size());
        } else {
            fprintf(stderr, "ondak-print-dialog: the printer has no paper \"%s\"; its default is used\n", name.c_str());
        }
    }
    if (!chosen)
        chosen = indexOf(defaultPaper_);
    // If the PPD's default is not among the papers either, the first one is taken; the value stays
    // 0 only when there are none.
    if (!chosen && !papers_.empty())
        chosen = 1;
    // store() compares the popup with this item to tell whether the user picked another paper.
    loadedPaper_ = chosen;
    paper_->setValue(chosen);
    orientation_->setValue(int32_t(format.orientation));
    SetFieldText(scale_, std::to_string(int(std::lround(format.scale * 100))));
    haveStored_ = format.hasPaper;
    stored_ = format;
    updateEnabling();
    updateNote();
}

// Accepts a text made up of digits alone and within the limits; an empty field, "-1" and "12a" are
// refused. On failure the output is left untouched, which callers rely on to keep their defaults.
bool StandardPanes::FieldNumber(View* field, int32_t least, int32_t most, int32_t* out)
{
    const std::string text = FieldText(field);
    // Nine digits give at most 999,999,999, which fits both std::stol and int32_t, so no input can
    // overflow.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long n = std::stol(text);
    if (n < least || n > most)
        return false;
    *out = int32_t(n);
    return true;
}

// An entry that is not valid leaves the default in place without a message, so the preview and the
// summary work while a number is half typed. Reporting errors is the task of check().
settings::CopiesAndPages StandardPanes::copiesAndPages() const
{
    settings::CopiesAndPages pages;
    int32_t n = 0;
    if (FieldNumber(copies_, 1, settings::kMaxCopies, &n))
        pages.copies = n;
    pages.collate = collate_->value() != 0;
    if (pageChoice_->value() == 2) {
        if (FieldNumber(from_, 1, INT32_MAX - 1, &n))
            pages.firstPage = n;
        if (FieldText(to_).empty())
            pages.lastPage = settings::kLastPageOfDocument;
        else if (FieldNumber(to_, pages.firstPage, INT32_MAX - 1, &n))
            pages.lastPage = n;
    }
    return pages;
}

// With one page per sheet the border choice is passed over, though the popup keeps it for when the
// count goes up again. Item 1 is no border, hence the value less one.
settings::SheetLayout StandardPanes::sheetLayout() const
{
    settings::SheetLayout layout;
    const int32_t item = pagesPerSheet_->value();
    if (item >= 1 && size_t(item) <= std::size(kPagesPerSheet))
        layout.pagesPerSheet = kPagesPerSheet[item - 1];
    if (layout.pagesPerSheet > 1 && border_->value() >= 1 && border_->value() <= 5)
        layout.border = settings::SheetBorder(border_->value() - 1);
    return layout;
}

// Starts from the format that was loaded, so a printer without papers keeps its size, and then
// takes the size of the chosen paper. That replaces the whole format, which is why orientation and
// scale are set after it.
settings::PageFormat StandardPanes::pageFormat() const
{
    settings::PageFormat format = haveStored_ ? stored_ : settings::PageFormat{};
    const int32_t item = paper_->value();
    if (item >= 1 && size_t(item) <= papers_.size()) {
        const PpdFile ppd(ppdPath_);
        if (std::optional<settings::PageFormat> paper =
                settings::PageFormatOfPaper(ppd.file, papers_[size_t(item) - 1].name))
            format = *paper;
    }
    const int32_t orientation = orientation_->value();
    format.orientation =
        orientation >= 1 && orientation <= 4 ? settings::Orientation(orientation) : settings::Orientation::Portrait;
    int32_t percent = 100;
    // An entry of 85 becomes 0.85; an empty one or one outside 1 to 400 counts as 100 %.
    format.scale = FieldNumber(scale_, 1, 400, &percent) ? percent / 100.0 : 1.0;
    return format;
}

// The condition matches sheetLayout(), which ignores the border when there is one page per sheet.
void StandardPanes::updateEnabling()
{
    border_->setEnabled(sheetLayout().pagesPerSheet > 1);
}

// Looks through the copies, the page range and the scale in that order and reports the first
// problem found, then returns false. It changes no ticket.
bool StandardPanes::check()
{
    if (pageChoice_->value() == 2)
        readPostScript(); // its pages limit the range
    int32_t n = 0;
    const char* problem = nullptr;
    View* field = nullptr;
    if (!FieldNumber(copies_, 1, settings::kMaxCopies, &n)) {
        problem = "Invalid Copies Message";
        field = copies_;
    } else if (pageChoice_->value() == 2) {
        int32_t first = 0, last = 0;
        const bool haveFirst = FieldNumber(from_, 1, INT32_MAX - 1, &first);
        const bool haveLast = FieldText(to_).empty() || FieldNumber(to_, 1, INT32_MAX - 1, &last);
        // Since the field accepts nothing below 1, a last page of 0 can only mean that the field
        // is empty, and an open range has no end to compare. A range from 5 to 3 is reported on
        // the last page field.
        if (!haveFirst || !haveLast || (last && last < first)) {
            problem = "Invalid Pages Message";
            field = haveFirst && haveLast ? to_ : (haveFirst ? to_ : from_);
        } else if (pdf_ && first > pdf_->pageCount()) {
            problem = "Pages Beyond Document Message";
            field = from_;
        }
    }
    int32_t scale = 0;
    if (!problem && !FieldNumber(scale_, 1, 400, &scale)) {
        problem = "Invalid Scale Message";
        field = scale_;
    }
    if (!problem)
        return true;
    toolkit::AlertSpec alert;
    alert.type = toolkit::AlertType::Stop;
    alert.title = HostText("Invalid Print Setting Header");
    alert.titleKey = "Invalid Print Setting Header";
    // The page count is passed along for the message about pages beyond the document; a question
    // mark stands in when no PDF is open.
    alert.message = pdf_ ? HostFormat(problem, {std::to_string(pdf_->pageCount())}) : HostFormat(problem, {"?"});
    alert.messageKey = problem;
    alert.buttons = {{HostText("OK"), "OK"}};
    alert.windowName = "InvalidPrintSetting";
    toolkit::RunAlert(alert, nullptr);
    // The field to mend gets the keyboard, its text selected, when its pane
    // is the one shown.
    if (field->isVisibleInWindow() && field->window()) {
        field->window()->setFocus(field);
        if (auto* f = toolkit::AsKind<toolkit::TextField>(field))
            f->selectAll();
    }
    return false;
}

// Writes the controls into the session's tickets and returns whether the page format changed; new
// copies or a new layout alone give false. Invalid entries are stored as defaults without a
// message, so check() has to come first.
bool StandardPanes::store()
{
    printing::Ticket& printSettings = session_.printSettings();
    settings::WriteCopiesAndPages(printSettings, copiesAndPages());
    settings::WriteSheetLayout(printSettings, sheetLayout());
    if (papers_.empty() && !haveStored_)
        return false; // no PPD sizes and nothing stored: the page format stays as it is
    const settings::PageFormat format = pageFormat();
    // The comparison must happen before stored_ is replaced below, or no change would ever be
    // found.
    const bool changed = !haveStored_ || format.paperName != stored_.paperName ||
                         format.orientation != stored_.orientation || format.widthPoints != stored_.widthPoints ||
                         format.heightPoints != stored_.heightPoints || format.scale != stored_.scale;
    settings::WritePageFormat(session_.pageFormat(), format);
    // The job's paper size is the page format's: the PPD choice follows a
    // paper chosen here, and a page format from elsewhere that the PPD
    // choices do not name yet.
    if (plist::Dictionary* ppd = printSettings.ppdDictionary()) {
        // The PPD choice is written in two cases: the user moved the popup away from the item that
        // load() chose, or the dictionary names no page size and the paper is not the PPD's
        // default. Otherwise an existing choice stays as it was.
        const bool chosenHere = paper_->value() != loadedPaper_;
        const bool unnamed = !ppd->get(kPPDPageSize) && format.paperName != defaultPaper_;
        if (!format.paperName.empty() && (chosenHere || unnamed))
            ppd->setString(kPPDPageSize, format.paperName);
        loadedPaper_ = paper_->value();
    }
    stored_ = format;
    haveStored_ = true;
    return changed;
}

// Appends lines for what the controls say now, stored or not. The border is listed only with
// several pages per sheet, and the paper only when one is chosen.
void StandardPanes::summary(std::vector<SummaryLine>* lines) const
{
    const settings::CopiesAndPages pages = copiesAndPages();
    lines->push_back(
        {HostText("Summary Copies"), pages.copies > 1 && pages.collate
                                         ? HostFormat("Summary Collated Copies", {std::to_string(pages.copies)})
                                         : std::to_string(pages.copies)});
    std::string range = HostText("All Pages");
    if (!pages.allPages())
        range =
            pages.lastPage == settings::kLastPageOfDocument
                ? HostFormat("Summary From Page", {std::to_string(pages.firstPage)})
                : HostFormat("Summary Page Range", {std::to_string(pages.firstPage), std::to_string(pages.lastPage)});
    lines->push_back({HostText("Summary Pages"), range});
    const settings::SheetLayout layout = sheetLayout();
    lines->push_back({HostText("Summary Pages per Sheet"), std::to_string(layout.pagesPerSheet)});
    if (layout.pagesPerSheet > 1)
        lines->push_back({HostText("Summary Border"), HostText(kBorderKeys[int(layout.border)])});
    const int32_t paper = paper_->value();
    if (paper >= 1 && size_t(paper) <= papers_.size())
        lines->push_back({HostText("Summary Paper Size"), papers_[size_t(paper) - 1].text});
    const settings::PageFormat format = pageFormat();
    lines->push_back({HostText("Summary Orientation"), HostText(kOrientationKeys[int(format.orientation) - 1])});
    lines->push_back({HostText("Summary Scale"),
                      HostFormat("Summary Percent", {std::to_string(int(std::lround(format.scale * 100)))})});
}

// Counts the sheets by rounding up: pages 3 to 12 are 10 pages, and at 4 per sheet (10 + 3) / 4
// gives 3. A range that begins after the document's last page gives 0, while having no document
// gives one blank sheet.
int32_t StandardPanes::sheetCount() const
{
    if (!pdf_)
        return 1; // a blank page
    const settings::CopiesAndPages pages = copiesAndPages();
    const int64_t printed = int64_t(std::min(pdf_->pageCount(), pages.lastPage)) - pages.firstPage + 1;
    const int32_t perSheet = sheetLayout().pagesPerSheet;
    return printed <= 0 ? 0 : int32_t((printed + perSheet - 1) / perSheet);
}

// Limits the index without changing the stored one, so a range that is narrowed and widened again
// returns to the same sheet.
size_t StandardPanes::shownSheet() const
{
    const int32_t count = sheetCount();
    return count <= 0 ? 0 : std::min(shownSheet_, size_t(count - 1));
}

std::vector<std::vector<int32_t>> StandardPanes::previewSheets() const
{
    if (sheetCount() == 0)
        return {};
    // Page 0 stands for the blank page; pageSize() in drawPreview() refuses it, so nothing is
    // rendered for it.
    if (!pdf_)
        return {{0}};
    // Only the sheet shown: its pages follow from the range and the layout.
    const settings::CopiesAndPages pages = copiesAndPages();
    const int32_t perSheet = sheetLayout().pagesPerSheet;
    // With a range from 3 to 12 and 4 pages per sheet, the third sheet (index 2) starts at 3 + 2 ×
    // 4 = 11. Its last cell would hold page 14, but the range ends at 12, so the cells are 11 and
    // 12.
    const int64_t first = int64_t(pages.firstPage) + int64_t(shownSheet()) * perSheet;
    const int64_t last = std::min<int64_t>({first + perSheet - 1, pdf_->pageCount(), pages.lastPage});
    std::vector<int32_t> cells;
    for (int64_t p = first; p <= last; ++p)
        cells.push_back(int32_t(p));
    return {cells};
}

// Draws the shown sheet from the bottom up: grey background, shadow, paper, watermark if it lies
// behind, pages with their borders, watermark if it lies on top, and last the paper's edge. A
// document still waiting to be converted is read first, because the sheets depend on its page
// count.
void StandardPanes::drawPreview(View& view, cairo_t* cr)
{
    readPostScript();
    const toolkit::Rect b = view.bounds();
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.87);
    cairo_rectangle(cr, 0, 0, b.width, b.height);
    cairo_fill(cr);

    const settings::PageFormat format = pageFormat();
    const settings::SheetLayout layout = sheetLayout();
    const std::vector<std::vector<int32_t>> sheets = previewSheets();
    const double sheetW = format.orientedWidth(), sheetH = format.orientedHeight();
    // At least one sheet is drawn, so a range without pages shows empty paper.
    const size_t shown = std::max<size_t>(1, sheets.size());
    const double gap = 16;
    // The smaller of the two ratios fits the sheet both ways. For a 612 × 792 sheet in a 500 × 400
    // view the width allows 468 / 612 = 0.76 and the height 368 / 792 = 0.46, so 0.46 is used.
    const double fit =
        std::min((b.width - gap * double(shown + 1)) / (sheetW * double(shown)), (b.height - 2 * gap) / sheetH);
    // Written as a negation so that a NaN from a sheet without size is caught along with a view
    // too small for the gaps.
    if (!(fit > 0)) {
        cairo_restore(cr);
        return;
    }

    // The watermark as the shared watermarks file describes it.
    const printing::Ticket& ps = session_.printSettings();
    const auto* name = plist::As<plist::String>(ps.getItem(kWatermarkKey));
    const auto* firstOnly = plist::As<plist::Number>(ps.getItem(kWatermarkFirstPageOnlyKey));
    const auto* option = plist::As<plist::Number>(ps.getItem(kWatermarkOptionKey));
    // A layering of 1 puts the watermark behind the pages; any other value, like the 2 assumed
    // when the ticket has none, puts it on top.
    int32_t onlyFirst = 0, layering = 2;
    if (firstOnly)
        firstOnly->getInt32(onlyFirst);
    if (option)
        option->getInt32(layering);
    // The logical page is the page format's, turned a quarter where that
    // fits a cell better (two or six pages per sheet), as the pages are
    // placed on the sheet when they print.
    int32_t rows = 1, columns = 1;
    settings::SheetGrid(layout.pagesPerSheet, &rows, &columns);
    // Tries the grid with rows and columns exchanged. On a 612 × 792 sheet, one row of two cells
    // holds the page at 0.50, two rows of one hold it turned at 0.65, so the exchange is made. The
    // margin keeps the grid as it is when both are equal.
    if (QuarterTurnFits(sheetW / rows, sheetH / columns, sheetW, sheetH) >
        QuarterTurnFits(sheetW / columns, sheetH / rows, sheetW, sheetH) * 1.0001)
        std::swap(rows, columns);
    const double cellW = sheetW / columns, cellH = sheetH / rows;
    const graphics::PdfDocument* mark = nullptr;
    if (name && !name->utf8().empty()) {
        const std::string key = name->utf8() + "@" + std::to_string(sheetW) + "x" + std::to_string(sheetH);
        if (watermark_->key != key) {
            // The key is set before rendering, so a watermark that cannot be drawn is tried, and
            // its error printed, once per name and sheet size.
            watermark_->key = key;
            std::string why;
            watermark_->page = RenderPreviewWatermark(name->utf8(), sheetW, sheetH, &why);
            if (!watermark_->page)
                fprintf(stderr, "ondak-print-dialog: the preview shows no watermark: %s\n", why.c_str());
        }
        mark = watermark_->page.get();
    }

    // The cell of a page on the sheet, turned and reversed as it prints:
    // afterwards the user space is the page format's logical page (y down).
    auto cellSpace = [&](size_t c) {
        // Cells run from left to right and then down: with two columns, cell 3 lies in column 1 of
        // row 1.
        const size_t column = c % size_t(columns), row = c / size_t(columns);
        const double cx = double(column) * cellW, cy = double(row) * cellH;
        // The clip is set while the coordinates are still those of the sheet. It stays in force
        // with the transformation, so callers wrap this in cairo_save and cairo_restore.
        cairo_rectangle(cr, cx, cy, cellW, cellH);
        cairo_clip(cr);
        // Pages turned onto a sheet turn back the document's own turn.
        PlaceInBox(cr, cx, cy, cellW, cellH, sheetW, sheetH, true);
        // The reversed orientations print the page upside down.
        if (format.orientation == settings::Orientation::ReversePortrait ||
            format.orientation == settings::Orientation::ReverseLandscape) {
            // Moving to the far corner and turning by half a circle brings the page back onto the
            // same area upside down.
            cairo_translate(cr, sheetW, sheetH);
            cairo_rotate(cr, M_PI);
        }
    };
    // A document page in the logical page: a portrait document on a
    // landscape page turns, as it prints.
    auto pageSize = [&](int32_t page, double* w, double* h) {
        if (!pdf_ || page < 1 || !pdf_->pageSize(page - 1, w, h) || !(*w > 0) || !(*h > 0)) {
            *w = sheetW;
            *h = sheetH;
            return false;
        }
        return true;
    };

    // What the sheets and gaps leave free in the width is split evenly on both sides. In the
    // example above the sheet is about 284 wide, so x is 16 + (468 - 284) / 2 = 108.
    double x = gap + (b.width - gap * double(shown + 1) - sheetW * fit * double(shown)) / 2;
    const double y = (b.height - sheetH * fit) / 2;
    for (size_t s = 0; s < shown; ++s) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, fit, fit);
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
        // Dividing by the fit cancels the scale, so the shadow is offset by two view units
        // whatever the size of the sheet.
        cairo_rectangle(cr, 2 / fit, 2 / fit, sheetW, sheetH); // shadow
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 0, 0, sheetW, sheetH);
        cairo_fill(cr);
        const std::vector<int32_t> cells = s < sheets.size() ? sheets[s] : std::vector<int32_t>{};

        // The scale shrinks or grows what the sheet holds, not the paper or
        // the watermark, about the corner of the paper as it feeds (its top
        // left, the bottom right when the pages print upside down), as the
        // printing stage does: in a landscape sheet that corner is on the
        // left, below (a portrait page turned a quarter to the left).
        const bool reversed = format.orientation == settings::Orientation::ReversePortrait ||
                              format.orientation == settings::Orientation::ReverseLandscape;
        const bool landscape = format.orientation == settings::Orientation::Landscape ||
                               format.orientation == settings::Orientation::ReverseLandscape;
        const double anchorX = reversed ? sheetW : 0;
        // The fixed corner is the top left for portrait, the bottom left for landscape, the bottom
        // right for reverse portrait and the top right for reverse landscape.
        const double anchorY = landscape != reversed ? sheetH : 0;
        auto scaled = [&] {
            // Moving the corner to the origin, scaling and moving back leaves that corner in place
            // while everything else shrinks toward it or grows away from it.
            cairo_translate(cr, anchorX, anchorY);
            cairo_scale(cr, format.scale, format.scale);
            cairo_translate(cr, -anchorX, -anchorY);
        };
        auto drawMarks = [&](bool behind) {
            // Called once before and once after the pages; the test lets exactly one of the two
            // calls draw.
            if (!mark || (layering == 1) != behind)
                return;
            for (size_t c = 0; c < cells.size(); ++c)
                if (!onlyFirst || cells[c] <= 1) {
                    cairo_save(cr);
                    cellSpace(c);
                    mark->renderPage(0, cr);
                    cairo_restore(cr);
                }
        };

        drawMarks(true);
        cairo_save(cr);
        // The clip to the paper is set before the scale, so pages enlarged beyond 100 % are cut
        // off at the paper's edge.
        cairo_rectangle(cr, 0, 0, sheetW, sheetH);
        cairo_clip(cr);
        scaled();
        for (size_t c = 0; c < cells.size(); ++c) {
            double w = 0, h = 0;
            if (pageSize(cells[c], &w, &h)) {
                cairo_save(cr);
                cellSpace(c);
                // Places the document's page within the logical page that cellSpace() has set up,
                // turning it if that fits better. Page numbers count from 1 and the PDF's pages
                // from 0.
                PlaceInBox(cr, 0, 0, sheetW, sheetH, w, h);
                pdf_->renderPage(cells[c] - 1, cr);
                cairo_restore(cr);
            }
            if (layout.border != settings::SheetBorder::None) {
                const size_t column = c % size_t(columns), row = c / size_t(columns);
                const double cx = double(column) * cellW, cy = double(row) * cellH;
                int lines = 1;
                double width = 0.25;
                BorderLines(layout.border, &lines, &width);
                cairo_set_source_rgb(cr, 0, 0, 0);
                // A hairline of 0.25 points would fade away in a small preview, so the line is at
                // least half a view unit wide: at a fit of 0.5 that is 1 point.
                cairo_set_line_width(cr, std::max(width, 0.5 / fit));
                for (int l = 0; l < lines; ++l) {
                    // The first line lies 4 points inside the cell and the second, for double
                    // borders, 7 points.
                    const double inset = 4 + 3 * l;
                    cairo_rectangle(cr, cx + inset, cy + inset, cellW - 2 * inset, cellH - 2 * inset);
                    cairo_stroke(cr);
                }
            }
        }
        // Drops the scale and its clip, so a watermark on top is drawn at its full size.
        cairo_restore(cr);
        drawMarks(false);

        // The paper's edge: what the scale puts beyond it does not print.
        cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
        cairo_set_line_width(cr, 1 / fit);
        cairo_rectangle(cr, 0, 0, sheetW, sheetH);
        cairo_stroke(cr);
        cairo_restore(cr);
        x += sheetW * fit + gap;
    }
    cairo_restore(cr);
    // The conversion at the start may have changed the document and its note, so the texts below
    // the preview are brought up to date after drawing.
    updateNote();
}

// Sets the line about the document, the sheet counter and the two buttons from the same state the
// preview draws. A note about the document itself goes before the others, since it explains why no
// pages are seen.
void StandardPanes::updateNote()
{
    const std::vector<std::vector<int32_t>> sheets = previewSheets();
    std::string note;
    if (!documentNote_.empty())
        note = HostText(documentNote_);
    else if (!pdf_)
        note = HostText("Preview No Document");
    else if (sheets.empty())
        note = HostText("Preview No Pages");
    else {
        // The pages the job prints; the sheets show the first of them.
        const settings::CopiesAndPages pages = copiesAndPages();
        note = HostFormat("Preview Pages",
                          {std::to_string(pages.firstPage), std::to_string(std::min(pages.lastPage, pdf_->pageCount())),
                           std::to_string(pdf_->pageCount())});
    }
    // A title that has not changed is left alone, because this runs at the end of the drawing as
    // well as after load().
    if (previewNote_->title() != note)
        previewNote_->setTitle(note);
    const int32_t count = sheetCount();
    const std::string line =
        count > 0 ? HostFormat("Preview Sheet", {std::to_string(shownSheet() + 1), std::to_string(count)}) : "";
    if (sheetLine_->title() != line)
        sheetLine_->setTitle(line);
    // With no sheets both buttons are disabled and the counter is empty: the shown index is 0, and
    // the count fails the test for a next sheet.
    previousSheet_->setEnabled(shownSheet() > 0);
    nextSheet_->setEnabled(count > 0 && shownSheet() + 1 < size_t(count));
}

} // namespace host

#pragma GCC diagnostic pop

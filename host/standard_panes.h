#pragma once

// The print dialog's own panes, beside the plug-ins' ones: Copies & Pages
// (copies, collation, all pages or a range), Layout (pages per sheet and
// their border), Paper (the page format: the PPD's paper sizes, orientation
// and scale) and Preview (the document's sheets as they will print, one at
// a time, with the watermark). They are toolkit views in containers of the print
// window, read from the tickets and written back to them with the platform's
// own keys, so the plug-ins and the job see what the user chose.

#include <memory>
#include <string>
#include <vector>

#include "host/pane.h"
#include "platform/printing/print_session.h"
#include "platform/toolkit/toolkit.h"
#include "settings/print_settings.h"

typedef struct _cairo cairo_t;

namespace graphics {
class PdfDocument;
}

namespace host {

class StandardPanes {
public:
    static constexpr size_t kCount = 4;

    explicit StandardPanes(printing::PrintSession& session);
    ~StandardPanes();
    StandardPanes(const StandardPanes&) = delete;
    StandardPanes& operator=(const StandardPanes&) = delete;

    /// The document the preview shows (PDF or PostScript; empty for none).
    void setDocument(const std::string& path);

    /// Builds the panes' containers in `root`, each at `frame`, hidden.
    void build(toolkit::View* root, toolkit::Rect frame);
    /// The localization key of pane `index`'s title ("Copies & Pages"...).
    static const char* titleKey(size_t index);
    toolkit::View* container(size_t index) const { return containers_[index]; }

    /// Reads the tickets into the controls; the paper sizes come from the
    /// current printer's PPD (read again after a printer change).
    void load();
    /// Writes the controls into the tickets. Returns true when the page
    /// format changed (the plug-ins then read it again).
    bool store();
    /// Whether the typed copies and page range can print; otherwise a stop
    /// alert says what to type and false is returned.
    bool check();

    /// The summary lines of what the panes hold: copies, pages, pages per
    /// sheet, paper size, orientation and scale.
    void summary(std::vector<SummaryLine>* lines) const;
    /// Shows what the other panes hold now in the preview (when it is shown).
    void refreshPreview()
    {
        updateNote();
        preview_->setNeedsDisplay();
    }
    /// What the panes hold now (for tests and the preview).
    settings::CopiesAndPages copiesAndPages() const;
    settings::SheetLayout sheetLayout() const;
    settings::PageFormat pageFormat() const;
    /// The preview's sheet shown: its document pages (1-based, 0 for a
    /// blank page); empty when the range holds no page.
    std::vector<std::vector<int32_t>> previewSheets() const;
    /// How many sheets the job prints (one blank sheet without a document),
    /// and which of them the preview shows (0-based).
    int32_t sheetCount() const;
    size_t shownSheet() const;
    /// Shows the sheet `step` sheets on (back when negative), within the job.
    void showSheet(int step);

private:
    struct Paper {
        std::string name; ///< the PPD's choice keyword
        std::string text; ///< its text, as the PPD gives it
    };
    void buildCopies(toolkit::View* pane);
    void buildLayout(toolkit::View* pane);
    void buildPaper(toolkit::View* pane);
    void buildPreview(toolkit::View* pane);
    void fillPapers();
    void updateEnabling();
    void drawPreview(toolkit::View& view, cairo_t* cr);
    void updateNote();
    /// A PostScript document becomes the preview's PDF (through Ghostscript)
    /// the first time the preview or the page check needs its pages.
    void readPostScript();
    /// Whether a field holds a whole number from `least` to `most`.
    static bool FieldNumber(toolkit::View* field, int32_t least, int32_t most, int32_t* out);

    printing::PrintSession& session_;
    std::vector<toolkit::View*> containers_;
    std::vector<Paper> papers_;
    std::string ppdPath_;
    std::string defaultPaper_;
    std::string document_;
    std::unique_ptr<graphics::PdfDocument> pdf_;
    std::string documentNote_;
    std::string postScript_; ///< a PostScript document not read yet
    settings::PageFormat stored_;
    int32_t loadedPaper_ = 0; ///< the paper item the tickets named
    bool haveStored_ = false;

    toolkit::View* copies_ = nullptr;
    toolkit::View* collate_ = nullptr;
    toolkit::View* pageChoice_ = nullptr;
    toolkit::View* from_ = nullptr;
    toolkit::View* to_ = nullptr;
    toolkit::View* pagesPerSheet_ = nullptr;
    toolkit::View* border_ = nullptr;
    toolkit::View* paper_ = nullptr;
    toolkit::View* orientation_ = nullptr;
    toolkit::View* scale_ = nullptr;
    toolkit::View* preview_ = nullptr;
    toolkit::View* previewNote_ = nullptr;
    toolkit::View* previousSheet_ = nullptr;
    toolkit::View* nextSheet_ = nullptr;
    toolkit::View* sheetLine_ = nullptr;
    size_t shownSheet_ = 0; ///< kept within the sheets when they change
    std::vector<toolkit::ScopedEventHandler> handlers_;

    struct WatermarkCache;
    std::unique_ptr<WatermarkCache> watermark_;
};

} // namespace host

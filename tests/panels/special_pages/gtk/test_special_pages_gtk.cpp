// The Special Pages panel in a GTK window: the list shows its three columns
// with their headers and the rows of the ticket's special pages.

#include <string>

#include "model/special_pages_ticket.h"
#include "panels/special_pages/special_pages_panel.h"
#include "platform/bundle/bundle.h"
#include "platform/printing/print_session.h"
#include "tests/host/gtk/gtk_test_util.h"
#include "vocabulary/images.h"

namespace gtk_test {
namespace {

using namespace toolkit;

// Drives the panel through its operation table inside a shown GTK window and reads the result back
// from the native widgets. The fixture opens the plug-in bundle and ends the panel context; the
// test fills a print ticket, runs Prologue, Initialize and Open in that order, then finds the
// GtkTreeView under the panel's list and compares headers and cell texts. The records go into the
// ticket before Initialize, which loads them; a later change to the context reaches GTK through a
// rebuild and sync().
plist::Ref<plist::Dictionary> Record(std::initializer_list<std::pair<const char*, int32_t>> numbers)
{
    auto d = plist::Dictionary::createMutable();
    for (const auto& [key, value] : numbers)
        WriteTicketValue(d.get(), key, value);
    return d;
}

// gtk_tree_model_get hands out a newly allocated copy of a string column, so the text is copied
// once more and freed; g_free accepts null. A missing row answers "(no row)" and a null cell an
// empty string, which a failed comparison can tell apart.
std::string Cell(GtkTreeModel* model, int row, int column)
{
    GtkTreeIter it;
    if (!gtk_tree_model_iter_nth_child(model, &it, nullptr, row))
        return "(no row)";
    gchar* text = nullptr;
    gtk_tree_model_get(model, &it, column, &text, -1);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Goes down through single-child containers, such as a scrolled window, until it meets the tree
// view. A container that is not a GtkBin ends the search with null.
GtkTreeView* FindTreeView(GtkWidget* w)
{
    if (!w)
        return nullptr;
    if (GTK_IS_TREE_VIEW(w))
        return GTK_TREE_VIEW(w);
    if (GTK_IS_BIN(w))
        return FindTreeView(gtk_bin_get_child(GTK_BIN(w)));
    return nullptr;
}

class SpecialPagesInWindow : public PresenterTest {
protected:
    void SetUp() override
    {
        PresenterTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be tested here
        // before going on.
        if (IsSkipped())
            return;
        std::string error;
        bundle_ = bundle::Bundle::open(ONDAK_FEATURES_BUNDLE, &error);
        ASSERT_NE(bundle_, nullptr) << error;
        images_ = CreateImageLoader(bundle_->resourcesPath());
    }
    void TearDown() override
    {
        // Both members start at zero, so a test that stopped before Prologue ends nothing here.
        if (table_.Terminate && context_)
            table_.Terminate(context_, 0);
        PresenterTest::TearDown();
    }

    bundle::Bundle* bundle_ = nullptr;
    std::unique_ptr<ImageLoader> images_;
    PlugInIntfVTable table_{};
    PMPDEContext context_ = 0;
};

TEST_F(SpecialPagesInWindow, TheListShowsThreeColumnsAndTheTicketsRows)
{
    printing::PrintSession session;
    printing::Ticket& ticket = session.printSettings();
    auto front = Record({{"StartPage", 0}, {"SidesImaged", 1}});
    ticket.setItem(kSpecialPagesFrontCoverKey, front.get(), kSpecialPagesClient);
    auto inserts = plist::Array::createMutable();
    inserts->append(Record({{"StartPage", 4}, {"Quantity", 2}}));
    ticket.setItem(kSpecialPagesInsertListKey, inserts.get(), kSpecialPagesClient);
    auto ranges = plist::Array::createMutable();
    ranges->append(Record({{"StartPage", 2}, {"EndPage", 6}, {"SidesImaged", 3}}));
    ticket.setItem(kSpecialPagesExceptionListKey, ranges.get(), kSpecialPagesClient);

    PanelInterface* object = nullptr;
    ASSERT_EQ(GetSpecialPagesPanelInterface(&object), 0);
    table_ = *object->vtable; // the panel's own object: copied, never freed
    OndakValueRef kind = nullptr, title = nullptr;
    OSType creator = 0;
    uint32_t h = 0, v = 0;
    ASSERT_EQ(table_.Prologue(&context_, &creator, &kind, &title, &h, &v), 0);
    OndakValueRelease(kind);
    OndakValueRelease(title);
    auto* c = reinterpret_cast<SpecialPagesContext*>(context_);
    c->bundle = bundle_;

    auto window = Window::create("Print", {0, 0, 540, 455});
    auto host = View::create(ViewKind::Container, {}, {0, 0, 540, 455});
    View* hostView = host.get();
    window->root()->addSubview(std::move(host));
    auto* s = reinterpret_cast<OndakPrintSessionRef>(&session);
    ASSERT_EQ(table_.Initialize(context_, nullptr, 0, reinterpret_cast<OndakViewRef>(hostView), s), 0);
    ASSERT_EQ(table_.Open(context_), 0);
    show(std::move(window));

    GtkTreeView* tree = FindTreeView(widget(c->listView));
    ASSERT_NE(tree, nullptr);
    // Fatal, because the header loop would otherwise ask for columns that do not exist and get
    // null.
    ASSERT_EQ(gtk_tree_view_get_n_columns(tree), 3u);
    const char* headers[] = {"Page(s)", "Type", "Attributes"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(gtk_tree_view_column_get_title(gtk_tree_view_get_column(tree, i)), headers[i]);
    EXPECT_EQ(gtk_tree_view_column_get_fixed_width(gtk_tree_view_get_column(tree, 2)), 450);
    GtkTreeModel* model = gtk_tree_view_get_model(tree);
    // The rows come as the cover, the range from page 2, then the insert at page 4. Model columns
    // run one ahead of view columns: the "Page(s)" texts are in model column 1.
    ASSERT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 3);
    EXPECT_EQ(Cell(model, 0, 1), "Front");
    EXPECT_EQ(Cell(model, 0, 2), "Cover");
    EXPECT_EQ(Cell(model, 0, 3), "Blank or Preprinted");
    EXPECT_EQ(Cell(model, 1, 1), "2-6");
    EXPECT_EQ(Cell(model, 1, 3), "2-Sided, Short Edge");
    EXPECT_EQ(Cell(model, 2, 1), "4");
    EXPECT_EQ(Cell(model, 2, 2), "Insert");
    EXPECT_EQ(Cell(model, 2, 3), "Sheets [2]");

    // Deleting everything through the panel empties what GTK shows.
    TakeSpecialPagesUndoSnapshot(c);
    c->inserts->clear();
    RebuildSpecialPagesList(c);
    sync();
    EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 2);
}

} // namespace
} // namespace gtk_test

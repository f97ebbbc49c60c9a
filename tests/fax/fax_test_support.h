/*
 * Drives the LAN fax and cover sheet dialogs from text scripts and keeps their results where a
 * test can inspect them. FaxWorld's SetUp points the address book folder, the support folder and
 * the URL opener at a fresh temporary tree, and TearDown undoes that. In between, a test calls
 * run(), whose command callback opens a dialog on the fixture's own options and recipients or
 * works a list control. Those members outlive the script, so a second run() in the same test
 * starts from what the first one left.
 */
#pragma once

// A temporary world for the fax dialogs: the fixture address book copied into
// a private contacts folder, a private shared folder, the built test pane's
// bundle (it carries the plug-in's layouts, tables and help), recorded URLs,
// and scripts run as a user against the dialogs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fax/lan_fax_setup.h"
#include "platform/bundle/bundle.h"
#include "platform/system/folders.h"
#include "platform/toolkit/script.h"
#include "platform/system/services.h"
#include "platform/toolkit/user_actions.h"
#include "platform/toolkit/views.h"

namespace faxtest {

namespace fs = std::filesystem;

// Reads in binary, so line ends arrive unchanged. A file that cannot be opened yields an empty
// string, the same as an empty file.
inline std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A null dictionary and a missing key both give "<absent>", which keeps them apart from a string
// that is present but empty.
inline std::string Str(const plist::Dictionary* d, const char* key)
{
    const plist::String* s = d ? d->getAs<plist::String>(key) : nullptr;
    return s ? s->utf8() : std::string("<absent>");
}

inline FaxRecipientRef MakeRecipient(const char* first, const char* last, const char* fax)
{
    // A null argument becomes a null reference, so the recipient gets an unset field and not an
    // empty one.
    auto s = [](const char* t) { return t ? plist::String::create(t) : plist::Ref<plist::String>(); };
    // The temporaries from s() live to the end of the full expression, so the raw pointers stay
    // valid throughout the constructor call.
    return FaxRecipientRef::adopt(new FaxRecipient(s(first).get(), s(last).get(), s(fax).get()));
}

class FaxWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/ondak-fax-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        contacts_ = dir_ / "contacts";
        fs::create_directories(contacts_);
        for (const auto& e : fs::directory_iterator(fs::path(ONDAK_TEST_DATA) / "faxbook"))
            fs::copy_file(e.path(), contacts_ / e.path().filename());
        fs::create_directories(dir_ / "support");
        systemfolders::SetAddressBookFolder(contacts_.string());
        systemfolders::SetSupportFolder((dir_ / "support").string());
        std::string error;
        bundle_ = bundle::Bundle::open(ONDAK_FAX_PANE, &error);
        ASSERT_NE(bundle_, nullptr) << error;
        // The callback holds `this`, so TearDown must replace it before the fixture is destroyed.
        // It records the URL and returns 0 without opening anything.
        toolkit::SetURLOpener([this](const std::string& url) {
            opened_.push_back(url);
            return 0;
        });
        options_ = plist::Dictionary::createMutable();
    }
    // GoogleTest calls this even when an ASSERT ended SetUp early, so the overrides do not leak
    // into the next test.
    void TearDown() override
    {
        toolkit::SetURLOpener({});
        systemfolders::SetAddressBookFolder(std::nullopt);
        systemfolders::SetSupportFolder(std::nullopt);
        fs::remove_all(dir_);
    }

    // "open-setup" runs the setup on options_ and list_; "open-cover" the
    // cover sheet setup; "select-rows LIST ROW..." selects several rows.
    toolkit::ScriptResult run(const std::string& script)
    {
        toolkit::ScriptHost host;
        host.baseFolder = dir_.string();
        host.command = [this](const toolkit::ScriptCommand& c, std::string* message) -> int32_t {
            if (c.name == "open-setup") {
                // The dialog's own result goes to result_ while the command reports 0, so a
                // cancelled dialog does not count as a script failure.
                result_ = RunModalLANFaxSetup(bundle_, options_.get(), &list_);
                return 0;
            }
            if (c.name == "open-cover") {
                result_ = RunModalCoverSheetSetupDialog(bundle_, &list_, options_.get(), notes_, &position_);
                return 0;
            }
            // "sort-by LIST PROP [descending]" as a click on a column
            // header does; "check-names LIST "A|B|C"" the names in row order.
            if ((c.name == "sort-by" || c.name == "check-names") && c.args.size() >= 2) {
                std::string why;
                auto* lv =
                    toolkit::AsKind<toolkit::ListView>(toolkit::FindControlForScript(c.args[0], c.quoted[0], &why));
                // lv is null both for a control that was not found and for one of another kind; an
                // empty `why` tells the second case.
                if (!lv) {
                    *message = why.empty() ? "not a list" : why;
                    return -1;
                }
                if (c.name == "sort-by") {
                    const std::string& p = c.args[1];
                    toolkit::FourCharCode code = 0;
                    // Packs up to four characters, first one highest: "name" becomes 0x6E616D65.
                    // Further characters are ignored.
                    for (size_t i = 0; i < 4 && i < p.size(); ++i)
                        code = code << 8 | uint8_t(p[i]);
                    // Any third argument, whatever its text, turns the ascending flag off.
                    lv->setSortColumn(code, c.args.size() < 3);
                    return 0;
                }
                std::string shown;
                // Joins the name column from the top row down, so the check covers order as well
                // as content. An empty list matches an empty argument.
                for (size_t r = 0; r < lv->itemCount(); ++r)
                    shown.append(r ? "|" : "").append(lv->cellText(lv->itemAtRow(r), toolkit::FourCC("name")));
                if (shown == c.args[1])
                    return 0;
                *message = "rows are " + shown;
                return -1;
            }
            if (c.name == "select-rows" && !c.args.empty()) {
                std::string why;
                toolkit::View* list = toolkit::FindControlForScript(c.args[0], c.quoted[0], &why);
                if (!list) {
                    *message = why;
                    return -1;
                }
                auto* lv = toolkit::AsKind<toolkit::ListView>(list);
                std::vector<size_t> rows;
                for (size_t i = 1; i < c.args.size(); ++i) {
                    if (c.quoted[i]) {
                        // Quoted text selects every row that shows exactly this text in one of its
                        // columns; text found nowhere adds no row.
                        for (size_t r = 0; lv && r < lv->itemCount(); ++r)
                            for (const auto& col : lv->columns())
                                if (lv->cellText(lv->itemAtRow(r), col.property) == c.args[i])
                                    rows.push_back(r);
                    } else {
                        // Unquoted arguments are row numbers counted from 1, so "3" selects index
                        // 2. std::stoul throws on text that is not a number.
                        rows.push_back(size_t(std::stoul(c.args[i]) - 1));
                    }
                }
                return toolkit::UserSelectListRows(list, rows);
            }
            return toolkit::kScriptUnknownCommand;
        };
        return toolkit::RunScript(script, host);
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < list_.count(); ++i)
            out.push_back(DisplayNameFromRecipient(list_.recipientAtIndex(i))->utf8());
        return out;
    }

    fs::path dir_;
    fs::path contacts_;
    bundle::Bundle* bundle_ = nullptr;
    std::vector<std::string> opened_;
    plist::Ref<plist::Dictionary> options_;
    FaxRecipientList list_;
    std::string notes_;
    // Handed to the cover sheet dialog by address, unlike notes_, so the dialog can change it.
    int32_t position_ = 0;
    // What the latest open-setup or open-cover returned.
    int32_t result_ = 0;
};

} // namespace faxtest

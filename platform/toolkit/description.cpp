/*
 * Turns layout text into live windows in two stages. Lexer and Parser read the text into a tree of
 * WindowNode and Node records and check names, identifiers and references; Build later walks that
 * tree and makes the views, getting texts and pictures through the localizer and image resolver
 * held in Impl. A parsed tree is const and shared, so several descriptions and the cache behind
 * loadFile can use one parse while each description keeps its own localizer. The path from a
 * bundle is load, loadFile, parse when the cache has no match, then createWindow.
 */
#include "platform/toolkit/description.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/bundle/bundle.h"
#include "platform/bundle/mnemonic.h"
#include "platform/toolkit/image.h"
#include "platform/toolkit/views.h"
#include "platform/system/utf.h"

namespace toolkit {

namespace {

constexpr size_t kMaxFileBytes = size_t(4) << 20;
// Bounds the recursion of parseView, and with it that of the checks in parseWindow and of Build,
// which go one call deeper for each level of nesting.
constexpr int kMaxDepth = 32;
// Counted over the whole file, not for each window, because the parser's counter is not reset
// between windows.
constexpr size_t kMaxViews = 20000;

// End is a newline or ';' and closes a statement; Eos is the end of the text. The parser treats
// them differently: End is consumed, while Eos is left in place for the enclosing block to report
// as unclosed.
enum class Tok { Word, Name, String, Code, Number, LBrace, RBrace, End, Eos };

// The position is that of the token's first character, counted from 1, and is what error messages
// show.
struct Token {
    Tok type = Tok::Eos;
    std::string text; // words, names (without '@'), decoded strings, codes, number text
    int line = 1;
    int col = 1;
};

// The bytes are final: parseProperty has already converted the typed value, and Build hands them
// to setProperty without looking at them.
struct PropertyNode {
    FourCharCode creator = 0;
    FourCharCode tag = 0;
    std::vector<uint8_t> bytes;
};

// Serves menus and combo boxes alike, but a combo box takes just the text of each item that is not
// a separator.
struct MenuItemNode {
    std::string key;
    FourCharCode command = 0;
    int64_t value = 0;
    char16_t mark = kMarkNone;
    bool enabled = true;
    bool separator = false;
};

struct ColumnNode {
    FourCharCode property = 0;
    std::string titleKey;
    float width = 100;
};

} // namespace

// One view as the file states it. Texts are still keys, looked up when Build runs, so one tree can
// serve descriptions with different localizers. An attribute that does not fit the kind is refused
// by parseAttribute, so such fields keep the defaults given here.
struct InterfaceDescription::Node {
    ViewKind kind = ViewKind::Container;
    int line = 0, col = 0;
    std::string name;
    bool hasID = false;
    ViewID id;
    Rect frame;
    std::string title, text, label, help, labelFor, image, time;
    // Tells a text attribute with an empty string from no text attribute at all: in the first case
    // Build still sets the text.
    bool hasText = false;
    FourCharCode command = 0;
    // Unset means the file said nothing, and Build then leaves the view's own setting alone. The
    // exceptions are the maximum parseView presets for check boxes and radio buttons, and the
    // range Build works out for radio groups.
    std::optional<int32_t> value, minimum, maximum;
    bool visible = true, enabled = true, active = true;
    bool password = false, secret = false, readOnly = false, multiple = false, focusable = false, wrap = true;
    int32_t increment = 1, ticks = 0;
    // 0 stands for "not given"; parseFontSize refuses 0, so the two cannot be confused.
    float fontSize = 0;
    std::vector<PropertyNode> properties;
    std::vector<MenuItemNode> items;
    std::vector<ColumnNode> columns;
    std::vector<std::string> tabs;
    std::vector<Node> children;
};

// The frame and kind here are what a window gets when the file leaves them out. The two button
// names are stored without '@', and once parsing has succeeded each is empty or the name of a view
// in this window.
struct InterfaceDescription::WindowNode {
    std::string name;
    int line = 0, col = 0;
    std::string title;
    Rect frame{0, 0, 400, 300};
    WindowKind kind = WindowKind::Modal;
    std::string defaultName, cancelName;
    std::vector<Node> views;
};

// The localizer and the image resolver belong to one description; only the window tree is shared.
// That is why it is const: a change made through one description would show up in the others and
// in the cache.
struct InterfaceDescription::Impl {
    std::string fileName;
    std::string folder; // for pictures named relative to the file
    // Shared by every description made from one version of a file.
    std::shared_ptr<const std::vector<WindowNode>> windows = std::make_shared<std::vector<WindowNode>>();
    Localizer localizer;
    std::function<std::string(const std::string&)> resolveImage;
};

namespace {

using Node = InterfaceDescription::Node;
using WindowNode = InterfaceDescription::WindowNode;

struct ParseError {
    int line, col;
    std::string message;
};

// Splits the text into tokens in one pass without going back. It holds a view of the text, not a
// copy, so the text must outlive it; token texts are copies and may be kept.
class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) {}

    // Reads the next token; false (with `err`) on a malformed one.
    bool next(Token* t, ParseError* err)
    {
        for (;;) {
            while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r'))
                advance();
            // A comment is skipped up to its newline but not over it, so the newline still yields
            // an End token and closes a statement that has a comment behind it.
            if (i_ < s_.size() && s_[i_] == '#') {
                while (i_ < s_.size() && s_[i_] != '\n')
                    advance();
                continue;
            }
            break;
        }
        // Taken before anything is consumed, so a fault deep inside a string or code is reported
        // where that token starts.
        t->line = line_;
        t->col = col_;
        t->text.clear();
        if (i_ >= s_.size()) {
            t->type = Tok::Eos;
            return true;
        }
        char c = s_[i_];
        if (c == '\n' || c == ';') {
            advance();
            t->type = Tok::End;
            return true;
        }
        if (c == '{' || c == '}') {
            advance();
            t->type = c == '{' ? Tok::LBrace : Tok::RBrace;
            return true;
        }
        if (c == '"')
            return readString(t, err);
        if (c == '\'')
            return readCode(t, err);
        if (c == '@') {
            advance();
            size_t start = i_;
            // Names may contain '.', which words may not. An '@' with nothing usable after it is
            // an error rather than an empty name, since empty means "no name" in the tree.
            while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' ||
                                      s_[i_] == '-' || s_[i_] == '.'))
                advance();
            if (i_ == start)
                return fail(err, t, "a name must follow '@'");
            t->type = Tok::Name;
            t->text.assign(s_.substr(start, i_ - start));
            return true;
        }
        // Checks just the rough shape. A lone "-" or "1.2.3" gets through as a Number and is
        // refused later by integer or real, which demand that the conversion use up the whole
        // text.
        if (c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = i_;
            advance();
            while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.'))
                advance();
            t->type = Tok::Number;
            t->text.assign(s_.substr(start, i_ - start));
            return true;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = i_;
            while (i_ < s_.size() &&
                   (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' || s_[i_] == '-'))
                advance();
            t->type = Tok::Word;
            t->text.assign(s_.substr(start, i_ - start));
            return true;
        }
        return fail(err, t,
                    std::string("unexpected character '") +
                        (std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : "?") + "'");
    }

private:
    // Moves over one byte and must be called with i_ inside the text. UTF-8 continuation bytes
    // leave the column alone, so a two-byte letter such as U+00E9 counts as one column.
    void advance()
    {
        if (s_[i_] == '\n') {
            ++line_;
            col_ = 1;
        } else if ((static_cast<unsigned char>(s_[i_]) & 0xC0) != 0x80) {
            ++col_;
        }
        ++i_;
    }

    bool fail(ParseError* err, const Token* t, std::string msg)
    {
        *err = {t->line, t->col, std::move(msg)};
        return false;
    }

    static int Hex(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Starts on the opening quote and decodes escapes as it goes. A raw newline is an error, so a
    // forgotten closing quote is reported at that string and does not swallow the lines below; a
    // line break has to be written as an escape.
    bool readString(Token* t, ParseError* err)
    {
        advance();
        std::u16string pendingNothing;
        for (;;) {
            if (i_ >= s_.size() || s_[i_] == '\n')
                return fail(err, t, "unterminated string");
            char c = s_[i_];
            if (c == '"') {
                advance();
                break;
            }
            if (c == '\\') {
                advance();
                if (i_ >= s_.size())
                    return fail(err, t, "unterminated string");
                char e = s_[i_];
                advance();
                switch (e) {
                case 'n':
                    t->text.push_back('\n');
                    break;
                case 't':
                    t->text.push_back('\t');
                    break;
                case '"':
                    t->text.push_back('"');
                    break;
                case '\\':
                    t->text.push_back('\\');
                    break;
                // Exactly four digits are read, so a digit after them is ordinary text. For
                // example 00e9 gives 0xE9, which is stored as the UTF-8 bytes C3 A9.
                case 'u': {
                    uint32_t cp = 0;
                    for (int k = 0; k < 4; ++k) {
                        if (i_ >= s_.size() || Hex(s_[i_]) < 0)
                            return fail(err, t, "\\u needs four hex digits");
                        cp = cp * 16 + uint32_t(Hex(s_[i_]));
                        advance();
                    }
                    // One escape holds a single UTF-16 unit, and half of a pair has no UTF-8 form.
                    // Characters above U+FFFF are written directly in the file, whose bytes are
                    // copied as they are.
                    if (utf::IsSurrogate(cp))
                        return fail(err, t, "\\u of a surrogate");
                    char16_t u[1] = {char16_t(cp)};
                    t->text += Utf16ToUtf8(std::u16string_view(u, 1));
                    break;
                }
                default:
                    return fail(err, t,
                                std::string("unknown escape \\") +
                                    (std::isprint(static_cast<unsigned char>(e)) ? std::string(1, e) : "?"));
                }
                continue;
            }
            t->text.push_back(c);
            advance();
        }
        t->type = Tok::String;
        return true;
    }

    bool readCode(Token* t, ParseError* err)
    {
        advance();
        std::string bytes;
        // Reading goes on to a fifth byte so that 'abcde' reaches its closing quote and gets the
        // message about the length. With six characters the loop stops before the quote, and the
        // message is about the missing quote. The count is in bytes, so a character outside ASCII
        // uses up more than one of the four.
        while (i_ < s_.size() && s_[i_] != '\'' && s_[i_] != '\n' && bytes.size() <= 4) {
            // A backslash is dropped only in front of a quote or another backslash; anywhere else
            // it is one of the four characters.
            if (s_[i_] == '\\' && i_ + 1 < s_.size() && (s_[i_ + 1] == '\'' || s_[i_ + 1] == '\\'))
                advance();
            bytes.push_back(s_[i_]);
            advance();
        }
        if (i_ >= s_.size() || s_[i_] != '\'')
            return fail(err, t, "a four-character code needs a closing quote");
        advance();
        if (bytes.size() != 4)
            return fail(err, t, "a four-character code has exactly four characters");
        t->type = Tok::Code;
        t->text = bytes;
        return true;
    }

    std::string_view s_;
    size_t i_ = 0;
    int line_ = 1;
    int col_ = 1;
};

// A recursive descent parser with one token of lookahead. cur_ is the next token, not yet
// consumed, and prev_ is the one just taken, used to point at a value that turns out to be wrong
// after it was read. A method that returns false has recorded the error, and its caller returns
// false at once.
class Parser {
public:
    Parser(std::string_view text) : lex_(text) {}

    // Appends windows to the list as they are completed. After a failure the list may hold the
    // windows before the fault; parse throws it away in that case.
    bool parseFile(std::vector<WindowNode>* windows, ParseError* err)
    {
        err_ = err;
        if (!advance())
            return false;
        if (failed_)
            return false;
        for (;;) {
            if (!skipEnds())
                return false;
            if (cur_.type == Tok::Eos)
                return true;
            if (cur_.type != Tok::Word || cur_.text != "window")
                return fail("expected 'window'");
            WindowNode w;
            if (!parseWindow(&w))
                return false;
            // Window names are unique in a file, which lets createWindow stop at the first match.
            // The message gives the position of the earlier window as well.
            for (const WindowNode& other : *windows)
                if (other.name == w.name)
                    return failAt(w.line, w.col,
                                  "duplicate window \"" + w.name + "\" (first at " + std::to_string(other.line) + ":" +
                                      std::to_string(other.col) + ")");
            windows->push_back(std::move(w));
        }
    }

private:
    // A lexer fault ends the parse: the token becomes the end of the file and
    // the first fault is the one reported.
    bool advance()
    {
        // After this, prev_ is the token the caller has just dealt with, also when reading the
        // next one fails.
        prev_ = cur_;
        if (failed_)
            return false;
        if (lex_.next(&cur_, err_))
            return true;
        failed_ = true;
        cur_.type = Tok::Eos;
        return false;
    }
    // Blank lines and repeated ';' arrive as runs of End tokens and are dropped here, between
    // statements.
    bool skipEnds()
    {
        while (cur_.type == Tok::End)
            if (!advance())
                return false;
        return !failed_;
    }
    bool fail(const std::string& msg) { return failAt(cur_.line, cur_.col, msg); }
    // Keeps the first error. A lexer fault has already filled err_ by the time the parser
    // complains about the token that follows, and the later complaint would hide the cause.
    bool failAt(int line, int col, const std::string& msg)
    {
        if (!failed_)
            *err_ = {line, col, msg};
        failed_ = true;
        return false;
    }
    // A closing brace or the end of the file also ends a statement but is left unconsumed, because
    // the enclosing loop has to see it. This is what lets a block such as { title "A" } stand on
    // one line.
    bool expectEnd()
    {
        if (cur_.type == Tok::End)
            return advance();
        if (cur_.type == Tok::RBrace || cur_.type == Tok::Eos)
            return true;
        return fail("unexpected " + describe(cur_) + " at the end of a statement");
    }
    static std::string describe(const Token& t)
    {
        switch (t.type) {
        case Tok::Word:
            return "'" + t.text + "'";
        case Tok::Name:
            return "@" + t.text;
        case Tok::String:
            // Cut at 40 bytes so that a long text does not flood the message.
            return "string \"" + t.text.substr(0, 40) + "\"";
        case Tok::Code:
            return "code '" + t.text + "'";
        case Tok::Number:
            return "number " + t.text;
        case Tok::LBrace:
            return "'{'";
        case Tok::RBrace:
            return "'}'";
        case Tok::End:
            return "end of line";
        case Tok::Eos:
            return "end of file";
        }
        return "token";
    }

    // Like the other value readers below, this stores the value and then reads the next token. It
    // can therefore return false after storing, when the token behind the value is malformed.
    bool string(std::string* out)
    {
        if (cur_.type != Tok::String)
            return fail("expected a string in double quotes, found " + describe(cur_));
        *out = cur_.text;
        return advance();
    }
    bool code(FourCharCode* out)
    {
        if (cur_.type != Tok::Code)
            return fail("expected a four-character code in single quotes, found " + describe(cur_));
        // The lexer has already made sure that the text is exactly four bytes long, so no length
        // check is needed here.
        ParseFourCC(cur_.text, out);
        return advance();
    }
    // The bounds are inclusive. errno catches numbers too large for 64 bits, and the test for
    // leftover text catches "1.5" and a lone sign.
    bool integer(int64_t* out, int64_t lo, int64_t hi)
    {
        if (cur_.type != Tok::Number)
            return fail("expected a whole number, found " + describe(cur_));
        const std::string& s = cur_.text;
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(s.c_str(), &end, 10);
        if (errno || !end || *end || s.empty())
            return fail("\"" + s + "\" is not a whole number");
        if (v < lo || v > hi)
            return fail(s + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
        *out = v;
        return advance();
    }
    bool int32(int32_t* out)
    {
        int64_t v;
        if (!integer(&v, INT32_MIN, INT32_MAX))
            return false;
        *out = int32_t(v);
        return true;
    }
    bool real(double* out)
    {
        if (cur_.type != Tok::Number)
            return fail("expected a number, found " + describe(cur_));
        const std::string& s = cur_.text;
        char* end = nullptr;
        errno = 0;
        double v = std::strtod(s.c_str(), &end);
        // The limit of one million either way also suits the callers that narrow the result to
        // float, where whole numbers of that size are still exact.
        if (errno || !end || *end || !std::isfinite(v) || std::fabs(v) > 1e6)
            return fail("\"" + s + "\" is not a usable number");
        *out = v;
        return advance();
    }
    bool boolean(bool* out)
    {
        if (cur_.type == Tok::Word && (cur_.text == "yes" || cur_.text == "true"))
            *out = true;
        else if (cur_.type == Tok::Word && (cur_.text == "no" || cur_.text == "false"))
            *out = false;
        else
            return fail("expected yes or no, found " + describe(cur_));
        return advance();
    }
    bool rect(Rect* out)
    {
        double v[4];
        // Remembers where each number stood, because by the time the size is checked all four have
        // been consumed. The first two, the position, may be negative.
        Token at[4];
        for (int i = 0; i < 4; ++i) {
            at[i] = cur_;
            if (!real(&v[i]))
                return false;
        }
        for (int i = 2; i < 4; ++i)
            if (v[i] < 0)
                return failAt(at[i].line, at[i].col, "a frame's width and height cannot be negative");
        *out = {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
        return true;
    }

    // Reads from the word "window" to its closing brace. Attributes and views may come in any
    // order, and references are checked after the brace, so the default button can be named before
    // it is declared.
    bool parseWindow(WindowNode* w)
    {
        w->line = cur_.line;
        w->col = cur_.col;
        if (!advance() || !string(&w->name))
            return false;
        if (w->name.empty())
            return failAt(prev_.line, prev_.col, "a window needs a name");
        if (cur_.type != Tok::LBrace)
            return fail("expected '{' after the window's name");
        if (!advance())
            return false;
        // Both maps keep the position of the first use, which the messages about duplicates quote.
        // They are local, so different windows may reuse names and identifiers.
        std::map<std::pair<FourCharCode, int32_t>, std::pair<int, int>> ids;
        std::map<std::string, std::pair<int, int>> names;
        std::vector<std::pair<const Node*, Token>> labelRefs;
        for (;;) {
            if (!skipEnds())
                return false;
            if (cur_.type == Tok::RBrace) {
                if (!advance())
                    return false;
                break;
            }
            if (cur_.type == Tok::Eos)
                return fail("the window \"" + w->name + "\" is not closed with '}'");
            if (cur_.type != Tok::Word)
                return fail("expected an attribute or a view, found " + describe(cur_));
            Token word = cur_;
            if (!advance())
                return false;
            // A button reference such as default @ok looks just like the start of a named view.
            // Without this test it would go to parseView as a view of kind "default".
            bool buttonRef = (word.text == "default" || word.text == "cancel") && cur_.type == Tok::Name;
            // parseView consumes the end of its own statement, so this branch goes straight to the
            // next one and skips the expectEnd at the bottom of the loop.
            if (isViewStart() && !buttonRef) {
                Node n;
                if (!parseView(word, &n, 1))
                    return false;
                w->views.push_back(std::move(n));
                continue;
            }
            const std::string& a = word.text;
            if (a == "title") {
                if (!string(&w->title))
                    return false;
            } else if (a == "frame") {
                if (!rect(&w->frame))
                    return false;
            } else if (a == "kind") {
                if (cur_.type != Tok::Word)
                    return fail("expected a window kind");
                static const std::pair<const char*, WindowKind> kinds[] = {{"document", WindowKind::Document},
                                                                           {"modal", WindowKind::Modal},
                                                                           {"sheet", WindowKind::Sheet},
                                                                           {"alert", WindowKind::Alert}};
                bool found = false;
                for (const auto& k : kinds)
                    if (cur_.text == k.first) {
                        w->kind = k.second;
                        found = true;
                    }
                if (!found)
                    return fail("unknown window kind '" + cur_.text + "' (document, modal, sheet or alert)");
                if (!advance())
                    return false;
            } else if (a == "default" || a == "cancel") {
                if (cur_.type != Tok::Name)
                    return fail("expected @name of a button");
                (a == "default" ? w->defaultName : w->cancelName) = cur_.text;
                if (!advance())
                    return false;
            } else {
                return failAt(word.line, word.col, "unknown window attribute or view kind '" + a + "'");
            }
            if (!expectEnd())
                return false;
        }
        // Identifiers and names are unique within a window.
        bool ok = true;
        std::vector<std::pair<std::string, Token>> forRefs;
        // Walks the views depth first, so uniqueness covers nested views too. An identifier is the
        // pair of signature and number: the same number under another signature is no clash. The
        // lambda returns nothing, so a failure travels in ok and stops the rest of the walk.
        std::function<void(const Node&)> check = [&](const Node& n) {
            if (!ok)
                return;
            if (n.hasID) {
                auto key = std::make_pair(n.id.signature, n.id.id);
                auto it = ids.find(key);
                if (it != ids.end()) {
                    ok = failAt(n.line, n.col,
                                "duplicate identifier '" + FourCCString(n.id.signature) + "' " +
                                    std::to_string(n.id.id) + " (first at " + std::to_string(it->second.first) + ":" +
                                    std::to_string(it->second.second) + ")");
                    return;
                }
                ids[key] = {n.line, n.col};
            }
            if (!n.name.empty()) {
                auto it = names.find(n.name);
                if (it != names.end()) {
                    ok = failAt(n.line, n.col,
                                "duplicate name @" + n.name + " (first at " + std::to_string(it->second.first) + ":" +
                                    std::to_string(it->second.second) + ")");
                    return;
                }
                names[n.name] = {n.line, n.col};
            }
            for (const Node& c : n.children)
                check(c);
        };
        for (const Node& n : w->views)
            check(n);
        if (!ok)
            return false;
        // A second walk, because a "for" may name a view that comes later in the file or sits in
        // another branch; names is complete only after the first.
        std::function<void(const Node&)> checkRefs = [&](const Node& n) {
            if (!ok)
                return;
            if (!n.labelFor.empty() && !names.count(n.labelFor))
                ok = failAt(n.line, n.col, "'for' names @" + n.labelFor + ", which is not in the window");
            for (const Node& c : n.children)
                checkRefs(c);
        };
        for (const Node& n : w->views)
            checkRefs(n);
        if (!ok)
            return false;
        // An empty name means that the window declares no such button, and it passes.
        for (const std::string* ref : {&w->defaultName, &w->cancelName})
            if (!ref->empty() && !names.count(*ref))
                return failAt(w->line, w->col,
                              "the window's default or cancel button @" + *ref + " is not in the window");
        return true;
    }

    // Decides, with cur_ on the token after a word, whether that word starts a view. A view is
    // followed by a name, a brace or the end of the statement, an attribute by its value. So
    // userpane @box is a view and title "A" an attribute, while a bare title without a value
    // counts as a view and is reported as one.
    bool isViewStart() const
    {
        return cur_.type == Tok::Name || cur_.type == Tok::LBrace || cur_.type == Tok::End ||
               cur_.type == Tok::RBrace || cur_.type == Tok::Eos;
    }

    static bool HoldsViews(ViewKind k)
    {
        return k == ViewKind::Container || k == ViewKind::GroupBox || k == ViewKind::RadioGroup ||
               k == ViewKind::TabControl || k == ViewKind::Custom;
    }

    // Takes over after the kind word has been consumed. The name and the braces are both optional,
    // so a kind word alone on its line is a complete view. On success the end of the statement has
    // been consumed too, unless it was a brace or the end of the file that belongs to the caller.
    bool parseView(const Token& kindWord, Node* n, int depth)
    {
        if (depth > kMaxDepth)
            return failAt(kindWord.line, kindWord.col, "views nested too deeply");
        // Counts before comparing, so the 20000th view is accepted and the next one refused.
        if (++viewCount_ > kMaxViews)
            return failAt(kindWord.line, kindWord.col, "too many views");
        n->line = kindWord.line;
        n->col = kindWord.col;
        // "userpane" is another word for a container. Messages use the word as written, not the
        // replacement.
        std::string kindName = kindWord.text == "userpane" ? "container" : kindWord.text;
        if (!ViewKindFromName(kindName, &n->kind))
            return failAt(kindWord.line, kindWord.col, "unknown view kind '" + kindWord.text + "'");
        // Preset before the attributes are read, so a "max" in the block replaces it.
        if (n->kind == ViewKind::CheckBox)
            n->maximum = 2;
        if (n->kind == ViewKind::RadioButton)
            n->maximum = 1;
        if (cur_.type == Tok::Name) {
            n->name = cur_.text;
            if (!advance())
                return false;
        }
        if (cur_.type != Tok::LBrace)
            return expectEnd();
        if (!advance())
            return false;
        for (;;) {
            if (!skipEnds())
                return false;
            if (cur_.type == Tok::RBrace) {
                if (!advance())
                    return false;
                return expectEnd();
            }
            if (cur_.type == Tok::Eos)
                return failAt(n->line, n->col, "the " + kindWord.text + " is not closed with '}'");
            if (cur_.type != Tok::Word)
                return fail("expected an attribute or a view, found " + describe(cur_));
            Token word = cur_;
            if (!advance())
                return false;
            // These attributes are followed by a name or a brace, which isViewStart would take for
            // a view. A "for" with any other value falls through to parseAttribute, which reports
            // it.
            bool attribute = (word.text == "for" && cur_.type == Tok::Name) ||
                             ((word.text == "menu" || word.text == "items") && cur_.type == Tok::LBrace);
            if (isViewStart() && !attribute) {
                ViewKind k;
                std::string childKind = word.text == "userpane" ? "container" : word.text;
                // Checked before the question whether this view can hold others, so a misspelt
                // attribute is reported as unknown and not as a child in the wrong place.
                if (!ViewKindFromName(childKind, &k))
                    return failAt(word.line, word.col, "unknown view kind or attribute '" + word.text + "'");
                if (!HoldsViews(n->kind))
                    return failAt(word.line, word.col,
                                  std::string("a ") + ViewKindName(n->kind) + " cannot hold views");
                Node c;
                if (!parseView(word, &c, depth + 1))
                    return false;
                n->children.push_back(std::move(c));
                continue;
            }
            if (!parseAttribute(word, n))
                return false;
            if (!expectEnd())
                return false;
        }
    }

    bool notFor(const Token& word, const Node& n)
    {
        return failAt(word.line, word.col, "'" + word.text + "' is not an attribute of a " + ViewKindName(n.kind));
    }

    // Called with cur_ on the value; reads the value and leaves the end of the statement to
    // parseView. Repeating an attribute replaces the earlier value, except for properties, menu
    // items, columns and tabs, which are added to those already there.
    bool parseAttribute(const Token& word, Node* n)
    {
        const std::string& a = word.text;
        ViewKind k = n->kind;
        bool isField = k == ViewKind::TextField || k == ViewKind::ComboBox || k == ViewKind::TextView;
        if (a == "id") {
            int32_t number;
            if (!code(&n->id.signature) || !int32(&number))
                return false;
            n->id.id = number;
            n->hasID = true;
        } else if (a == "frame") {
            return rect(&n->frame);
        } else if (a == "title") {
            return string(&n->title);
        } else if (a == "text") {
            if (k != ViewKind::StaticText && !isField)
                return notFor(word, *n);
            n->hasText = true;
            return string(&n->text);
        } else if (a == "label") {
            return string(&n->label);
        } else if (a == "help") {
            return string(&n->help);
        } else if (a == "for") {
            if (k != ViewKind::StaticText)
                return notFor(word, *n);
            if (cur_.type != Tok::Name)
                return fail("expected @name of the view this text labels");
            n->labelFor = cur_.text;
            return advance();
        } else if (a == "command") {
            return code(&n->command);
        } else if (a == "value" || a == "min" || a == "max") {
            int32_t v;
            if (!int32(&v))
                return false;
            (a == "value" ? n->value : a == "min" ? n->minimum : n->maximum) = v;
        } else if (a == "visible") {
            return boolean(&n->visible);
        } else if (a == "enabled") {
            return boolean(&n->enabled);
        } else if (a == "active") {
            return boolean(&n->active);
        } else if (a == "property") {
            return parseProperty(n);
        } else if (a == "password" || a == "secret" || a == "readonly") {
            if (!isField)
                return notFor(word, *n);
            return boolean(a == "password" ? &n->password : a == "secret" ? &n->secret : &n->readOnly);
        } else if (a == "menu" || a == "items") {
            if (k != ViewKind::PopupButton && k != ViewKind::MenuButton && k != ViewKind::ComboBox)
                return notFor(word, *n);
            return parseMenu(n);
        } else if (a == "increment") {
            if (k != ViewKind::LittleArrows)
                return notFor(word, *n);
            return int32(&n->increment);
        } else if (a == "ticks") {
            if (k != ViewKind::Slider)
                return notFor(word, *n);
            // Read in 64 bits with the range check first, so the narrowing to 32 bits below cannot
            // change the value.
            int64_t v;
            if (!integer(&v, 0, 1000))
                return false;
            n->ticks = int32_t(v);
        } else if (a == "column") {
            if (k != ViewKind::ListView)
                return notFor(word, *n);
            return parseColumn(n);
        } else if (a == "multiple") {
            if (k != ViewKind::ListView)
                return notFor(word, *n);
            return boolean(&n->multiple);
        } else if (a == "tab") {
            if (k != ViewKind::TabControl)
                return notFor(word, *n);
            std::string t;
            if (!string(&t))
                return false;
            n->tabs.push_back(std::move(t));
        } else if (a == "image") {
            if (k != ViewKind::ImageView)
                return notFor(word, *n);
            return string(&n->image);
        } else if (a == "fontsize") {
            if (k != ViewKind::TextView)
                return notFor(word, *n);
            return parseFontSize(n);
        } else if (a == "wrap") {
            if (k != ViewKind::TextView)
                return notFor(word, *n);
            return boolean(&n->wrap);
        } else if (a == "time") {
            if (k != ViewKind::TimeField)
                return notFor(word, *n);
            return parseTime(n);
        } else if (a == "focusable") {
            if (k != ViewKind::Custom)
                return notFor(word, *n);
            return boolean(&n->focusable);
        } else {
            return failAt(word.line, word.col, "unknown attribute '" + a + "'");
        }
        return true;
    }

    // column 'PROP' "Title key" [width W]
    bool parseColumn(Node* n)
    {
        ColumnNode c;
        if (!code(&c.property) || !string(&c.titleKey))
            return false;
        // The width is optional, and 100 stands when it is missing. The negative check points at
        // prev_, since reading the number has already moved cur_ past it.
        if (cur_.type == Tok::Word && cur_.text == "width") {
            double w;
            if (!advance() || !real(&w))
                return false;
            if (w < 0)
                return failAt(prev_.line, prev_.col, "a column's width cannot be negative");
            c.width = float(w);
        }
        n->columns.push_back(std::move(c));
        return true;
    }

    bool parseFontSize(Node* n)
    {
        double v;
        if (!real(&v))
            return false;
        // 0 is refused because Build reads a size of 0 as "keep the view's own size".
        if (v <= 0 || v > 200)
            return failAt(prev_.line, prev_.col, "a font size lies between 0 and 200");
        n->fontSize = float(v);
        return true;
    }

    bool parseTime(Node* n)
    {
        // Kept for the message, as reading the string moves cur_ on.
        Token at = cur_;
        if (!string(&n->time))
            return false;
        int h, m, s;
        char extra;
        // The extra character catches trailing text: "12:30:00" converts three fields and passes,
        // "12:30:00x" converts four and is refused. Leading zeros are not required, so "9:5:0"
        // passes. The count is tested first, so the numbers are compared only once all three are
        // set.
        if (std::sscanf(n->time.c_str(), "%d:%d:%d%c", &h, &m, &s, &extra) != 3 || h < 0 || h > 23 || m < 0 || m > 59 ||
            s < 0 || s > 59)
            return failAt(at.line, at.col, "a time is written \"HH:MM:SS\"");
        return true;
    }

    // Converts a typed value into the raw bytes of the property. Numbers keep the machine's own
    // byte order, so an int16 of 258 is stored as 02 01 on a little-endian machine. A reader has
    // to use the same type and size, because the type word itself is not stored.
    bool parseProperty(Node* n)
    {
        PropertyNode p;
        if (!code(&p.creator) || !code(&p.tag))
            return false;
        if (cur_.type != Tok::Word)
            return fail("expected a property type (int32, int16, uint32, bool, float32, float64, string, utf16, "
                        "fourcc, bytes)");
        std::string type = cur_.text;
        if (!advance())
            return false;
        auto put = [&p](const void* b, size_t size) {
            const auto* u = static_cast<const uint8_t*>(b);
            p.bytes.assign(u, u + size);
        };
        if (type == "int32" || type == "int16" || type == "uint32") {
            int64_t v;
            // The value is read as 64 bits, wide enough for both the negative int32 range and the
            // top of uint32, and narrowed only after it has passed these bounds.
            int64_t lo = type == "int32" ? INT32_MIN : type == "int16" ? INT16_MIN : 0;
            int64_t hi = type == "int32" ? INT32_MAX : type == "int16" ? INT16_MAX : UINT32_MAX;
            if (!integer(&v, lo, hi))
                return false;
            if (type == "int32") {
                int32_t x = int32_t(v);
                put(&x, 4);
            } else if (type == "int16") {
                int16_t x = int16_t(v);
                put(&x, 2);
            } else {
                uint32_t x = uint32_t(v);
                put(&x, 4);
            }
        } else if (type == "bool") {
            bool b;
            if (!boolean(&b))
                return false;
            // Goes through a uint8_t so that the property is one byte, 0 or 1, whatever size the
            // compiler gives bool.
            uint8_t x = b ? 1 : 0;
            put(&x, 1);
        } else if (type == "float32" || type == "float64") {
            double d;
            if (!real(&d))
                return false;
            if (type == "float32") {
                float f = float(d);
                put(&f, 4);
            } else
                put(&d, 8);
        } else if (type == "string") {
            std::string s;
            if (!string(&s))
                return false;
            // Stores the UTF-8 bytes without a terminating zero; the length is the size of the
            // property. An empty string gives a property of no bytes.
            p.bytes.assign(s.begin(), s.end());
        } else if (type == "utf16") {
            std::string s;
            if (!string(&s))
                return false;
            std::u16string u = Utf8ToUtf16(s);
            // Two bytes for each UTF-16 unit, again in the machine's order and without a
            // terminator. "ab" takes four bytes.
            put(u.data(), u.size() * 2);
        } else if (type == "fourcc") {
            FourCharCode c;
            if (!code(&c))
                return false;
            put(&c, 4);
        } else if (type == "bytes") {
            std::string hex;
            Token at = cur_;
            if (!string(&hex))
                return false;
            // An odd length is refused first, so reading the digit at i + 1 below stays inside the
            // string.
            if (hex.size() % 2)
                return failAt(at.line, at.col, "bytes are written as pairs of hex digits");
            for (size_t i = 0; i < hex.size(); i += 2) {
                auto h = [](char c) {
                    return c >= '0' && c <= '9'   ? c - '0'
                           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
                };
                int hi = h(hex[i]), lo = h(hex[i + 1]);
                if (hi < 0 || lo < 0)
                    return failAt(at.line, at.col, "bytes are written as pairs of hex digits");
                // Two digits make one byte: "0aFF" gives 0 * 16 + 10 = 10 and 15 * 16 + 15 = 255.
                p.bytes.push_back(uint8_t(hi * 16 + lo));
            }
        } else {
            // By now cur_ is on the value, so prev_ is the type word the message is about.
            return failAt(prev_.line, prev_.col, "unknown property type '" + type + "'");
        }
        n->properties.push_back(std::move(p));
        return true;
    }

    // Reads the items between the braces and appends them to those the view already has. The
    // closing brace is consumed here; the end of the statement after it is left to parseView.
    bool parseMenu(Node* n)
    {
        if (cur_.type != Tok::LBrace)
            return fail("expected '{' to start the items");
        if (!advance())
            return false;
        for (;;) {
            if (!skipEnds())
                return false;
            if (cur_.type == Tok::RBrace)
                return advance();
            if (cur_.type == Tok::Eos)
                return fail("the items are not closed with '}'");
            if (cur_.type != Tok::Word)
                return fail("expected 'item' or 'separator', found " + describe(cur_));
            // Build keeps an item's index in a uint16_t, so the list stops at 65535 entries,
            // separators included.
            if (n->items.size() >= 0xFFFF)
                return fail("too many items");
            MenuItemNode it;
            if (cur_.text == "separator") {
                it.separator = true;
                it.enabled = false;
                if (!advance())
                    return false;
            } else if (cur_.text == "item") {
                if (!advance() || !string(&it.key))
                    return false;
                // Options follow the text in any order until something other than a word turns up,
                // normally the end of the statement. A repeated option replaces the earlier one,
                // and an unknown one is an error instead of being skipped.
                while (cur_.type == Tok::Word) {
                    std::string opt = cur_.text;
                    if (!advance())
                        return false;
                    if (opt == "command") {
                        if (!code(&it.command))
                            return false;
                    } else if (opt == "value") {
                        if (!integer(&it.value, INT64_MIN / 2, INT64_MAX / 2))
                            return false;
                    } else if (opt == "mark") {
                        if (cur_.type != Tok::Word)
                            return fail("expected check, dash or none");
                        if (cur_.text == "check")
                            it.mark = kMarkCheck;
                        else if (cur_.text == "dash")
                            it.mark = kMarkDash;
                        else if (cur_.text == "none")
                            it.mark = kMarkNone;
                        else
                            return fail("unknown mark '" + cur_.text + "'");
                        if (!advance())
                            return false;
                    } else if (opt == "disabled") {
                        it.enabled = false;
                    } else {
                        return failAt(prev_.line, prev_.col, "unknown item option '" + opt + "'");
                    }
                }
            } else {
                return fail("expected 'item' or 'separator', found '" + cur_.text + "'");
            }
            n->items.push_back(std::move(it));
            if (!expectEnd())
                return false;
        }
    }

    Lexer lex_;
    Token cur_;
    Token prev_;
    ParseError* err_ = nullptr;
    bool failed_ = false;
    size_t viewCount_ = 0;
};

// The text of `key` with its mnemonic marker, if the table gives one; a key
// shown as written has none.
std::string LocalizeMarked(const Localizer& l, const std::string& key)
{
    if (key.empty())
        return key;
    // Without a localizer the key itself is shown. It is escaped so that a marker character in it
    // is taken as plain text, here and when Localize strips the markers.
    return l ? l(key) : bundle::EscapeMnemonic(key);
}

// For texts that show no mnemonic, such as labels, help tags, tabs and menu items: the same lookup
// with the marker removed.
std::string Localize(const Localizer& l, const std::string& key)
{
    return bundle::StripMnemonic(LocalizeMarked(l, key));
}

void SetTitle(View& v, const InterfaceDescription::Impl& impl, const std::string& key)
{
    // The mnemonic is kept only for kinds that can use one; for the others the marker has to go,
    // or it would appear in the title. The key is passed along in both cases.
    if (KindTakesMnemonic(v.kind()))
        v.setLocalizedTitleWithMnemonic(LocalizeMarked(impl.localizer, key), key);
    else
        v.setLocalizedTitle(Localize(impl.localizer, key), key);
}

// Makes one view and, by recursion, everything inside it. The order matters: the range and the
// contents come first and the value near the end, as the value may refer to them. Each AsKind
// block below applies to the kinds it matches and is passed over for the rest.
ViewPtr Build(const Node& n, const InterfaceDescription::Impl& impl)
{
    ViewPtr v = View::create(n.kind, n.id, n.frame);
    v->setName(n.name);
    // Set before the value further down, so that the value meets the range from the file and not
    // the view's initial one.
    if (n.minimum)
        v->setMinimum(*n.minimum);
    if (n.maximum)
        v->setMaximum(*n.maximum);
    if (!n.title.empty())
        SetTitle(*v, impl, n.title);
    // For static text, "text" is another way to give the title. It comes after "title" and wins
    // when both are present, even if it is empty.
    if (n.kind == ViewKind::StaticText && n.hasText)
        SetTitle(*v, impl, n.text);
    if (!n.label.empty()) {
        v->setLabelKey(n.label);
        v->setLabelText(Localize(impl.localizer, n.label));
    }
    if (!n.help.empty())
        v->setHelpTag(Localize(impl.localizer, n.help));
    v->setLabelFor(n.labelFor);
    v->setCommand(n.command);
    for (const PropertyNode& p : n.properties)
        v->setProperty(p.creator, p.tag, p.bytes.data(), p.bytes.size());
    // Items are added in file order, and the index returned by the append is used to set the key,
    // mark and enabled state. Separators take none of these.
    if (auto* mc = AsKind<MenuControl>(v.get())) {
        Menu* m = mc->menu();
        for (const MenuItemNode& it : n.items) {
            uint16_t index = it.separator ? m->appendSeparator()
                                          : m->appendItem(Localize(impl.localizer, it.key), it.command, it.value);
            if (!it.separator) {
                m->setItemText(index, Localize(impl.localizer, it.key), it.key);
                m->setItemMark(index, it.mark);
                m->setItemEnabled(index, it.enabled);
            }
        }
    }
    if (auto* tf = AsKind<TextField>(v.get())) {
        if (n.hasText)
            tf->setText(Localize(impl.localizer, n.text));
        tf->setPassword(n.password);
        tf->setSecret(n.secret);
        tf->setReadOnly(n.readOnly);
    }
    // The list of a combo box holds texts alone, so commands, values and marks written on its
    // items have no effect here.
    if (auto* cb = AsKind<ComboBox>(v.get()))
        for (const MenuItemNode& it : n.items)
            if (!it.separator)
                cb->appendItem(Localize(impl.localizer, it.key));
    if (auto* a = AsKind<LittleArrows>(v.get()))
        a->setIncrement(n.increment);
    if (auto* s = AsKind<Slider>(v.get()))
        s->setTickCount(n.ticks);
    if (auto* l = AsKind<ListView>(v.get())) {
        for (const ColumnNode& c : n.columns)
            l->addColumn({c.property, Localize(impl.localizer, c.titleKey), c.titleKey, c.width, true});
        l->setAllowsMultipleSelection(n.multiple);
    }
    if (auto* t = AsKind<TabControl>(v.get()))
        for (const std::string& key : n.tabs)
            t->addTab(Localize(impl.localizer, key), key);
    // The name is set even when no file is found for it. The picture is loaded only when the
    // resolver returns a path, so a missing image does not make the window fail.
    if (auto* iv = AsKind<ImageView>(v.get()); iv && !n.image.empty()) {
        iv->setImageName(n.image);
        std::string path = impl.resolveImage ? impl.resolveImage(n.image) : std::string();
        if (!path.empty())
            iv->setImage(Image::load(path));
    }
    if (auto* tv = AsKind<TextView>(v.get())) {
        if (n.fontSize > 0)
            tv->setFontSize(n.fontSize);
        tv->setWrapsLines(n.wrap);
    }
    if (auto* tf = AsKind<TimeField>(v.get()); tf && !n.time.empty()) {
        int h = 0, m = 0, s = 0;
        // parseTime has already checked the format and the ranges, so this reads the same three
        // numbers again without a message of its own.
        if (std::sscanf(n.time.c_str(), "%d:%d:%d", &h, &m, &s) == 3)
            tf->setTime(h, m, s);
    }
    if (auto* cv = AsKind<CustomView>(v.get()))
        cv->setAcceptsFocus(n.focusable);
    // Children are added in file order and each comes complete with its own contents.
    for (const Node& c : n.children)
        v->addSubview(Build(c, impl));
    // The value last: radio groups need their buttons, popups their items.
    if (auto* rg = AsKind<RadioGroup>(v.get())) {
        // Relies on the buttons having been added just above. With three buttons and no range in
        // the file, the group runs from 0 to 3; a "max" or "min" in the file takes precedence.
        if (!n.maximum)
            rg->setMaximum(int32_t(rg->buttons().size()));
        if (!n.minimum)
            rg->setMinimum(0);
    }
    if (n.value)
        v->setValue(*n.value);
    v->setVisible(n.visible);
    v->setEnabled(n.enabled);
    v->setActive(n.active);
    return v;
}

} // namespace

// Defined here, as is the destructor, because creating and deleting Impl needs its full
// definition, which is in this source file.
InterfaceDescription::InterfaceDescription() : impl_(std::make_unique<Impl>()) {}
InterfaceDescription::~InterfaceDescription() = default;

// Empties the result first, so after any failure it is null and not a leftover from an earlier
// call. A parse error is reported as file:line:col: message, and the error string is optional.
int32_t InterfaceDescription::parse(std::string_view text, const std::string& fileName,
                                    std::unique_ptr<InterfaceDescription>* out, std::string* error)
{
    if (out)
        out->reset();
    if (!out)
        return kParamErr;
    if (text.size() > kMaxFileBytes) {
        if (error)
            *error = fileName + ":1:1: the file is larger than 4 MiB";
        return kDescriptionErr;
    }
    // Held by a shared pointer from the start, so the finished tree can go to the description and
    // to the cache without being copied.
    auto windows = std::make_shared<std::vector<WindowNode>>();
    Parser p(text);
    ParseError err{0, 0, {}};
    if (!p.parseFile(windows.get(), &err)) {
        if (error)
            *error = fileName + ":" + std::to_string(err.line) + ":" + std::to_string(err.col) + ": " + err.message;
        return kDescriptionErr;
    }
    *out = MakeDescription(fileName, std::move(windows));
    return kNoErr;
}

// The last step both for a fresh parse and for a cache hit. The description starts without a
// localizer, so keys appear as written until load or setLocalizer supplies one.
std::unique_ptr<InterfaceDescription>
InterfaceDescription::MakeDescription(const std::string& fileName,
                                      std::shared_ptr<const std::vector<WindowNode>> windows)
{
    std::unique_ptr<InterfaceDescription> d(new InterfaceDescription());
    d->impl_->fileName = fileName;
    d->impl_->windows = std::move(windows);
    std::string folder = std::filesystem::path(fileName).parent_path().string();
    d->impl_->folder = folder;
    // Copies the folder into the function so that it does not refer back to the description; load
    // keeps a copy of it as a fallback. An empty result means that there is no picture.
    d->impl_->resolveImage = [folder](const std::string& name) -> std::string {
        if (name.empty() || name.find("..") != std::string::npos)
            return {};
        // A file name without a folder part is taken relative to the current directory. The error
        // code form of is_regular_file reports trouble as false instead of throwing.
        std::filesystem::path p = std::filesystem::path(folder.empty() ? "." : folder) / name;
        std::error_code ec;
        return std::filesystem::is_regular_file(p, ec) ? p.string() : std::string();
    };
    return d;
}

namespace {

// Layout files parsed in this process, by path and with the text parsed: a
// pane opened again (or the other bundle's pane) takes the parse while the
// file still holds that text. Reading a layout costs a small part of
// parsing it.
struct ParsedLayout {
    // The whole text is compared, not a time stamp, so an edited file is parsed again even if its
    // size and date are unchanged.
    std::string text;
    std::shared_ptr<const std::vector<WindowNode>> windows;
};

// The mutex covers the map. The trees it points to are const and are read without the lock by the
// descriptions that share them.
struct ParsedLayouts {
    std::mutex mutex;
    std::map<std::string, ParsedLayout> byPath;
};

ParsedLayouts& Parsed()
{
    // Never destroyed: descriptions may be loaded from destructors at exit.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static auto* parsed = new ParsedLayouts;
    return *parsed;
}

} // namespace

// Reads the file every time but parses it only when the text differs from the one remembered for
// that path. The path is used as given, so two spellings of one file have separate entries.
int32_t InterfaceDescription::loadFile(const std::string& path, std::unique_ptr<InterfaceDescription>* out,
                                       std::string* error)
{
    if (out)
        out->reset();
    if (!out)
        return kParamErr;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = path + ": cannot be opened";
        return kFileNotFoundErr;
    }

    // Read at the file's size, never more than one byte past the limit (so
    // parse sees that it is too large), whatever the size claimed.
    std::string text;
    std::error_code sizeError;
    const uintmax_t claimed = std::filesystem::file_size(path, sizeError);
    // The reported size is just a hint for the reservation, capped so that a huge value does not
    // reserve huge memory. When the size cannot be had, the string simply grows.
    text.reserve(sizeError ? 0 : size_t(std::min<uintmax_t>(claimed, kMaxFileBytes + 1)));
    char chunk[65536];
    while (in && text.size() <= kMaxFileBytes) {
        // Asks for no more than what is left up to one byte past 4 MiB. A larger file thus ends
        // with 4194305 bytes in memory, which parse refuses.
        in.read(chunk, std::streamsize(std::min(sizeof chunk, kMaxFileBytes + 1 - text.size())));
        text.append(chunk, size_t(in.gcount()));
    }
    ParsedLayouts& parsed = Parsed();
    {
        // Held for the lookup alone and released before parsing, so a long parse does not keep
        // other threads waiting. Two threads may parse the same new file; the later one then
        // replaces the entry.
        std::lock_guard<std::mutex> hold(parsed.mutex);
        auto it = parsed.byPath.find(path);
        if (it != parsed.byPath.end() && it->second.text == text) {
            *out = MakeDescription(path, it->second.windows);
            return kNoErr;
        }
    }
    const int32_t status = parse(text, path, out, error);
    // Failures are not remembered, so a broken file is parsed again and yields its message on each
    // call. The text can be moved into the cache because the tree owns copies of its strings and
    // does not point into it.
    if (status == kNoErr) {
        std::lock_guard<std::mutex> hold(parsed.mutex);
        parsed.byPath[path] = {std::move(text), (*out)->impl_->windows};
    }
    return status;
}

// Finds the layout among the bundle's resources and ties the description to that bundle for texts
// and pictures. The name comes without the ".layout" extension and may not contain a '/'.
int32_t InterfaceDescription::load(const bundle::Bundle& bundle, const std::string& name,
                                   std::unique_ptr<InterfaceDescription>* out, std::string* error)
{
    if (out)
        out->reset();
    if (name.empty() || name.find('/') != std::string::npos) {
        if (error)
            *error = "interface description \"" + name + "\": not a usable name";
        return kParamErr;
    }
    std::string path = bundle.resourcePath(name, "layout");
    if (path.empty()) {
        if (error)
            *error = "interface description \"" + name + ".layout\" not found in " + bundle.resourcesPath();
        return kFileNotFoundErr;
    }
    int32_t st = loadFile(path, out, error);
    // This also returns for a null out, which loadFile refuses, so the lines below can rely on a
    // description being there.
    if (st)
        return st;
    // The two functions below keep this pointer, not a copy, so the bundle must outlive the
    // description and any createWindow call on it. They are set on this description's own Impl and
    // leave others that share the tree untouched.
    const bundle::Bundle* b = &bundle;
    (*out)->impl_->localizer = [b](const std::string& key) {
        return b->localizedTitle(key, bundle::EscapeMnemonic(key));
    };
    // Copied out before the member is replaced, because the new function calls it when the bundle
    // has no such picture. The bundle's resources are tried first, then the layout's own folder.
    auto fallback = (*out)->impl_->resolveImage;
    (*out)->impl_->resolveImage = [b, fallback](const std::string& file) {
        std::string p = b->resourcePath(file, "");
        return p.empty() ? fallback(file) : p;
    };
    return kNoErr;
}

const std::string& InterfaceDescription::fileName() const
{
    return impl_->fileName;
}

std::vector<std::string> InterfaceDescription::windowNames() const
{
    std::vector<std::string> names;
    for (const WindowNode& w : *impl_->windows)
        names.push_back(w.name);
    return names;
}

// Takes effect for windows created afterwards; Build looks texts up as it makes each view. An
// empty function goes back to showing the keys as written.
void InterfaceDescription::setLocalizer(Localizer localizer)
{
    impl_->localizer = std::move(localizer);
}

// Builds a new window on each call and leaves the description unchanged, so it can be called
// again. The result is emptied first and stays null when no window has that name.
int32_t InterfaceDescription::createWindow(const std::string& windowName, std::unique_ptr<Window>* out) const
{
    if (!out)
        return kParamErr;
    out->reset();
    for (const WindowNode& w : *impl_->windows) {
        if (w.name != windowName)
            continue;
        std::unique_ptr<Window> win = Window::create(w.name, w.frame, w.kind);
        if (!w.title.empty())
            win->setLocalizedTitle(Localize(impl_->localizer, w.title), w.title);
        for (const Node& n : w.views)
            win->root()->addSubview(Build(n, *impl_));
        // The buttons are looked up by name, so this has to come after the views have been added.
        // The parser has already checked that the names occur in the window.
        if (!w.defaultName.empty())
            win->setDefaultButton(win->findViewByName(w.defaultName));
        if (!w.cancelName.empty())
            win->setCancelButton(win->findViewByName(w.cancelName));
        *out = std::move(win);
        return kNoErr;
    }
    return kWindowNotFoundErr;
}

// Loads the description for this one call and drops it on return. A caller that wants several
// windows from one layout, or its own localizer, goes through InterfaceDescription instead.
int32_t CreateWindowFromDescription(const bundle::Bundle& bundle, const std::string& description,
                                    const std::string& windowName, std::unique_ptr<Window>* out, std::string* error)
{
    if (out)
        out->reset();
    std::unique_ptr<InterfaceDescription> d;
    int32_t st = InterfaceDescription::load(bundle, description, &d, error);
    if (st)
        return st;
    st = d->createWindow(windowName, out);
    // createWindow reports only a status, so the message is put together here; failures in load
    // have already written theirs.
    if (st && error)
        *error = d->fileName() + ": no window \"" + windowName + "\"";
    return st;
}

} // namespace toolkit

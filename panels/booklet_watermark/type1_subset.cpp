// A Type 1 font program from the 'CFF ' table of a subset font (name-keyed,
// without subroutines): each Type 2 charstring is turned into the Type 1
// operators that draw the same outline (hints are left out), encrypted as
// Type 1 charstrings are.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "panels/booklet_watermark/booklet_watermark_panel.h"
#include "watermark/type42.h"

namespace {

// Returned when the table itself can't be parsed or a code names a glyph it does not have; the
// next constant covers tables that parse but can't be converted, meaning CID-keyed fonts and any
// charstring the conversion refuses.
constexpr int32_t kBadCFFErr = kType42MalformedErr;
constexpr int32_t kUnsupportedCFFErr = kType42NoOutlinesErr;

// Bounds-checked big-endian reads of the table.
class Reader {
public:
    // Keeps a reference and not a copy, so the vector must outlive the reader and stay unchanged
    // while it is in use.
    Reader(const std::vector<uint8_t>& data) : d_(data) {}
    // Compares n with the space left instead of testing at + n, which could wrap around for huge
    // offsets and pass.
    bool has(size_t at, size_t n) const { return at <= d_.size() && n <= d_.size() - at; }
    // Does no bounds check itself: callers call has() for the same range first. More than four
    // bytes would push the leading ones out of the 32-bit result.
    uint32_t be(size_t at, size_t n) const
    {
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | d_[at + i];
        return v;
    }
    const std::vector<uint8_t>& d_;
};

// One INDEX: its items as [start, end) offsets into the table.
struct Index {
    std::vector<std::pair<size_t, size_t>> items;
    size_t end = 0; // first byte after the INDEX
};

// Reads the count, the offset size and count + 1 offsets, and turns neighbouring offsets into item
// ranges. Every range is checked against the table here, so later code can read inside an item
// without checking again. On false, out may hold some of the items.
bool ReadIndex(const Reader& r, size_t at, Index* out)
{
    if (!r.has(at, 2))
        return false;
    const uint32_t count = r.be(at, 2);
    out->items.clear();
    // An empty INDEX is just its two count bytes, with no offset size or offsets after them, so
    // the next structure starts right there.
    if (count == 0) {
        out->end = at + 2;
        return true;
    }
    if (!r.has(at + 2, 1))
        return false;
    const uint32_t offSize = r.be(at + 2, 1);
    if (offSize < 1 || offSize > 4 || !r.has(at + 3, size_t(count + 1) * offSize))
        return false;
    // Offsets count from the byte before the data, hence the - 1. With at = 4, two items and
    // one-byte offsets, the offsets fill bytes 7 to 9 and base is 9, so an item with offset 1
    // starts at byte 10.
    const size_t base = at + 3 + size_t(count + 1) * offSize - 1;
    uint32_t previous = r.be(at + 3, offSize);
    if (previous != 1)
        return false;
    for (uint32_t i = 1; i <= count; ++i) {
        const uint32_t next = r.be(at + 3 + size_t(i) * offSize, offSize);
        // Offsets may repeat, which gives an empty item, but not go backwards; the test also keeps
        // next - previous from wrapping.
        if (next < previous || !r.has(base + previous, next - previous))
            return false;
        out->items.push_back({base + previous, base + next});
        previous = next;
    }
    // The last offset points just past the data, which is how the caller finds the INDEX that
    // follows.
    out->end = base + previous;
    return true;
}

// A DICT: operator (escaped ones as 1200 + b1) to its operands.
using Dict = std::vector<std::pair<int, std::vector<double>>>;

// Operands come before their operator, so numbers pile up until an operator byte takes them all.
// The range from..to must already be known to lie inside the table, because bytes are read here
// without has(). Numbers left at the end with no operator are dropped.
bool ReadDict(const Reader& r, size_t from, size_t to, Dict* out)
{
    std::vector<double> operands;
    size_t at = from;
    while (at < to) {
        const uint8_t b0 = r.d_[at];
        if (b0 <= 21) {
            int op = b0;
            ++at;
            if (b0 == 12) {
                if (at >= to)
                    return false;
                // Moves two-byte operators out of the range of the one-byte ones: 12 7 becomes
                // 1207, which can't be confused with operator 7.
                op = 1200 + r.d_[at++];
            }
            out->push_back({op, operands});
            operands.clear();
        } else if (b0 == 28 && at + 3 <= to) {
            // The int16_t cast restores the sign: FF FF reads as 65535 and becomes -1.
            operands.push_back(int16_t(r.be(at + 1, 2)));
            at += 3;
        } else if (b0 == 29 && at + 5 <= to) {
            operands.push_back(int32_t(r.be(at + 1, 4)));
            at += 5;
        } else if (b0 == 30) {
            // A real number is packed as decimal digits, two to a byte, and ends at a nibble of
            // 15. The bytes 0A 5F give the nibbles 0, 10, 5, 15 and so the text "0.5".
            std::string text;
            bool done = false;
            for (++at; at < to && !done; ++at) {
                for (int shift : {4, 0}) {
                    const int nibble = (r.d_[at] >> shift) & 15;
                    if (nibble <= 9)
                        text += char('0' + nibble);
                    else if (nibble == 10)
                        text += '.';
                    else if (nibble == 11)
                        text += 'E';
                    else if (nibble == 12)
                        text += "E-";
                    else if (nibble == 14)
                        text += '-';
                    else if (nibble == 15) {
                        done = true;
                        // Leaves only the inner loop; the outer one still advances once before it
                        // sees done, so at ends on the byte after the terminator, and a low nibble
                        // after a high terminator is ignored.
                        break;
                    }
                }
            }
            if (!done)
                return false;
            operands.push_back(std::strtod(text.c_str(), nullptr));
        } else if (b0 >= 32 && b0 <= 246) {
            operands.push_back(int(b0) - 139);
            ++at;
        } else if (b0 >= 247 && b0 <= 250 && at + 2 <= to) {
            // The two-byte forms continue where the one-byte range of -107 to 107 stops. 250 124
            // gives 3 * 256 + 124 + 108 = 1000, and 254 124 in the next branch gives -1000.
            operands.push_back((int(b0) - 247) * 256 + r.d_[at + 1] + 108);
            at += 2;
        } else if (b0 >= 251 && b0 <= 254 && at + 2 <= to) {
            operands.push_back(-(int(b0) - 251) * 256 - r.d_[at + 1] - 108);
            at += 2;
        } else {
            return false;
        }
    }
    return true;
}

// Returns the first match if an operator is repeated, and null if it is absent. The pointer goes
// into dict, so it is valid only while dict lives and is not changed.
const std::vector<double>* Find(const Dict& dict, int op)
{
    for (const auto& [o, operands] : dict)
        if (o == op)
            return &operands;
    return nullptr;
}

// ---- Type 1 charstring writing ------------------------------------------------

void PutNumber(std::vector<uint8_t>& out, double value)
{
    // Picks the shortest encoding for the value. 1000 becomes 892 after subtracting 108, written
    // as 247 + 3 = 250 and then 124; values beyond 1131 either way take a 255 byte and four bytes,
    // highest first.
    auto integer = [&out](int32_t v) {
        if (v >= -107 && v <= 107) {
            out.push_back(uint8_t(v + 139));
        } else if (v >= 108 && v <= 1131) {
            v -= 108;
            out.push_back(uint8_t(247 + v / 256));
            out.push_back(uint8_t(v % 256));
        } else if (v >= -1131 && v <= -108) {
            v = -v - 108;
            out.push_back(uint8_t(251 + v / 256));
            out.push_back(uint8_t(v % 256));
        } else {
            out.push_back(255);
            for (int shift : {24, 16, 8, 0})
                out.push_back(uint8_t(uint32_t(v) >> shift));
        }
    };
    const double rounded = std::round(value);
    // The tolerance is below 1 / 65536, the smallest step of a Type 2 fixed number, so a real
    // fraction from a charstring is not mistaken for an integer.
    if (std::fabs(value - rounded) < 1e-6) {
        integer(int32_t(rounded));
        return;
    }
    // A fraction as n / 256 with the div operator.
    integer(int32_t(std::lround(value * 256)));
    integer(256);
    out.push_back(12);
    out.push_back(12);
}

// Builds the plain, still unencrypted charstring. The constructor writes the width first, because
// hsbw has to be the first command; path calls follow, and end() must come once, last.
class Type1Writer {
public:
    explicit Type1Writer(double width)
    {
        // A left side bearing of 0 puts the starting point at the origin, where Type 2 outlines
        // start too, so the first relative move can be copied as it is.
        PutNumber(out, 0);
        PutNumber(out, width);
        out.push_back(13); // hsbw
    }
    void moveTo(double dx, double dy)
    {
        // Type 2 closes a contour implicitly at the next move, while Type 1 needs the command.
        // closepath leaves the current point where it was in Type 1, so dx and dy still count from
        // the last point drawn.
        if (open)
            out.push_back(9); // closepath
        x += dx, y += dy;
        PutNumber(out, dx);
        PutNumber(out, dy);
        out.push_back(21); // rmoveto
        open = true;
    }
    void lineTo(double dx, double dy)
    {
        x += dx, y += dy;
        PutNumber(out, dx);
        PutNumber(out, dy);
        out.push_back(5); // rlineto
    }
    void curveTo(double a, double b, double c, double d, double e, double f)
    {
        x += a + c + e, y += b + d + f;
        for (double v : {a, b, c, d, e, f})
            PutNumber(out, v);
        out.push_back(8); // rrcurveto
    }
    void end()
    {
        // The last contour has no move after it to close it. A glyph without a contour, such as a
        // space, gets only endchar.
        if (open)
            out.push_back(9);
        out.push_back(14); // endchar
    }
    std::vector<uint8_t> out;
    double x = 0, y = 0;
    bool open = false;
};

using CharStringOps = std::vector<std::pair<int, std::vector<double>>>;

// Step 1: the Type 2 charstring's path operators with their operands, and the
// glyph's width; hints are counted (for the masks) and left out.
bool ReadType2Operators(const uint8_t* p, size_t n, double defaultWidth, double nominalWidth, CharStringOps* opsOut,
                        double* widthOut)
{
    std::vector<double> stack;
    CharStringOps& ops = *opsOut; // collected first, for the width
    size_t stems = 0;
    bool widthTaken = false;
    double& width = *widthOut;
    width = defaultWidth;
    // The first stack-clearing operator may carry the width first.
    auto takeWidth = [&](bool extra) {
        if (widthTaken)
            return;
        widthTaken = true;
        if (extra && !stack.empty()) {
            // The stored number is a difference from the nominal width: with nominalWidth 500 and
            // the operands -20 100 0 before rmoveto, the width is 480 and 100 0 remain.
            width = nominalWidth + stack.front();
            stack.erase(stack.begin());
        }
    };
    for (size_t at = 0; at < n;) {
        const uint8_t b0 = p[at];
        if (b0 == 28) {
            if (at + 3 > n)
                return false;
            stack.push_back(int16_t(uint16_t(p[at + 1] << 8 | p[at + 2])));
            at += 3;
            continue;
        }
        if (b0 >= 32) {
            if (b0 <= 246) {
                stack.push_back(int(b0) - 139);
                at += 1;
            } else if (b0 <= 250) {
                if (at + 2 > n)
                    return false;
                stack.push_back((int(b0) - 247) * 256 + p[at + 1] + 108);
                at += 2;
            } else if (b0 <= 254) {
                if (at + 2 > n)
                    return false;
                stack.push_back(-(int(b0) - 251) * 256 - p[at + 1] - 108);
                at += 2;
            } else {
                if (at + 5 > n)
                    return false;
                // The bytes are joined as unsigned to avoid shifting into a sign bit, then read as
                // 16.16 fixed point: 00 01 80 00 is 98304, and 98304 / 65536 = 1.5.
                const int32_t fixed = int32_t(uint32_t(p[at + 1]) << 24 | uint32_t(p[at + 2]) << 16 |
                                              uint32_t(p[at + 3]) << 8 | p[at + 4]);
                stack.push_back(fixed / 65536.0);
                at += 5;
            }
            // Caps the pending operands, so a long run of numbers without an operator is refused.
            if (stack.size() > 513)
                return false;
            continue;
        }
        int op = b0;
        ++at;
        if (b0 == 12) {
            if (at >= n)
                return false;
            op = 1200 + p[at++];
        }
        switch (op) {
        case 1:
        case 3:
        case 18:
        case 23: // stems
            // Stems come as pairs of position and size, so an odd number of operands means a width
            // is in front.
            takeWidth(stack.size() % 2 == 1);
            stems += stack.size() / 2;
            stack.clear();
            break;
        case 19:
        case 20: { // hintmask, cntrmask (with implicit vstems)
            takeWidth(stack.size() % 2 == 1);
            // Operands still pending here are vertical stems whose operator was omitted. They must
            // be counted before the mask is skipped, because the mask's length depends on the
            // total.
            stems += stack.size() / 2;
            stack.clear();
            // The mask has one bit per stem, rounded up to whole bytes: 10 stems take (10 + 7) / 8
            // = 2 bytes. A wrong count would make mask bytes be read as operators.
            at += (stems + 7) / 8;
            if (at > n)
                return false;
            break;
        }
        case 21:
            takeWidth(stack.size() > 2);
            ops.push_back({op, stack});
            stack.clear();
            break;
        case 4:
        case 22:
            takeWidth(stack.size() > 1);
            ops.push_back({op, stack});
            stack.clear();
            break;
        case 14:
            // One operand can only be the width; five are a width and the four of an accented
            // glyph, which are still there afterwards and are refused below.
            takeWidth(stack.size() == 1 || stack.size() == 5);
            if (!stack.empty())
                return false; // accented glyphs built from two (seac) are not made here
            ops.push_back({op, {}});
            // Ends the loop, so whatever follows endchar is ignored and 14 can only be the last
            // entry in ops.
            at = n;
            break;
        case 10:
        case 29:
        case 11:
            return false; // subroutines: the subset has none
        default:
            // Line and curve operators keep all their operands, and unknown operators pass through
            // as well; the second step checks the counts and refuses what it can't draw.
            ops.push_back({op, stack});
            stack.clear();
            break;
        }
    }
    return true;
}

// vhcurveto and hvcurveto: curves that start vertical and horizontal by
// turns, the last with its final delta.
bool AlternatingCurves(const std::vector<double>& a, bool startHorizontal, Type1Writer& w)
{
    const size_t k = a.size();
    size_t i = 0;
    bool horizontal = startHorizontal;
    while (i + 4 <= k) {
        // Fewer than eight operands left means no full group follows this one. With nine, the
        // first pass sees 9 and takes four; the second sees 5, so a[8] becomes the final delta
        // that lets the curve end off its axis.
        const bool lastGroup = k - i < 8;
        const double last = lastGroup && k - i == 5 ? a[i + 4] : 0;
        if (horizontal)
            w.curveTo(a[i], 0, a[i + 1], a[i + 2], last, a[i + 3]);
        else
            w.curveTo(0, a[i], a[i + 1], a[i + 2], a[i + 3], last);
        i += 4;
        horizontal = !horizontal;
        if (lastGroup) {
            if (k - i == 1)
                ++i;
            break;
        }
    }
    return i == k;
}

// Step 2: the operators drawn as Type 1 path commands.
bool WriteType1Operators(const CharStringOps& ops, Type1Writer& w)
{
    for (const auto& [op, a] : ops) {
        const size_t k = a.size();
        switch (op) {
        case 21:
            if (k != 2)
                return false;
            w.moveTo(a[0], a[1]);
            break;
        case 22:
            if (k != 1)
                return false;
            w.moveTo(a[0], 0);
            break;
        case 4:
            if (k != 1)
                return false;
            w.moveTo(0, a[0]);
            break;
        case 5:
            if (k % 2)
                return false;
            for (size_t i = 0; i < k; i += 2)
                w.lineTo(a[i], a[i + 1]);
            break;
        case 6:
        case 7: {
            // The operator gives only the first direction, then the lines alternate: 10 20 30 with
            // operator 6 goes right 10, up 20, right 30.
            bool horizontal = op == 6;
            for (size_t i = 0; i < k; ++i, horizontal = !horizontal)
                horizontal ? w.lineTo(a[i], 0) : w.lineTo(0, a[i]);
            break;
        }
        case 8:
            if (k % 6)
                return false;
            for (size_t i = 0; i < k; i += 6)
                w.curveTo(a[i], a[i + 1], a[i + 2], a[i + 3], a[i + 4], a[i + 5]);
            break;
        case 24: // rcurveline
            // Whole curves plus one closing line: with 14 operands the curves start at 0 and 6,
            // and the line takes 12 and 13.
            if (k < 8 || (k - 2) % 6)
                return false;
            for (size_t i = 0; i + 2 < k; i += 6)
                w.curveTo(a[i], a[i + 1], a[i + 2], a[i + 3], a[i + 4], a[i + 5]);
            w.lineTo(a[k - 2], a[k - 1]);
            break;
        case 25: // rlinecurve
            // The reverse layout: with 10 operands the lines take 0 to 3 and the curve the last
            // six.
            if (k < 8 || (k - 6) % 2)
                return false;
            for (size_t i = 0; i + 6 < k; i += 2)
                w.lineTo(a[i], a[i + 1]);
            w.curveTo(a[k - 6], a[k - 5], a[k - 4], a[k - 3], a[k - 2], a[k - 1]);
            break;
        case 26: { // vvcurveto
            size_t i = 0;
            double dx1 = 0;
            // One operand beyond a multiple of four is the sideways start of the first curve. The
            // loop resets dx1 to 0, so later curves start straight up or down.
            if (k % 4 == 1)
                dx1 = a[i++];
            if ((k - i) % 4)
                return false;
            for (; i < k; i += 4, dx1 = 0)
                w.curveTo(dx1, a[i], a[i + 1], a[i + 2], 0, a[i + 3]);
            break;
        }
        case 27: { // hhcurveto
            size_t i = 0;
            double dy1 = 0;
            if (k % 4 == 1)
                dy1 = a[i++];
            if ((k - i) % 4)
                return false;
            for (; i < k; i += 4, dy1 = 0)
                w.curveTo(a[i], dy1, a[i + 1], a[i + 2], a[i + 3], 0);
            break;
        }
        case 30:
        case 31: // vhcurveto, hvcurveto
            if (!AlternatingCurves(a, op == 31, w))
                return false;
            break;
        case 1235: // flex
            if (k != 13)
                return false;
            w.curveTo(a[0], a[1], a[2], a[3], a[4], a[5]);
            w.curveTo(a[6], a[7], a[8], a[9], a[10], a[11]);
            break;
        case 1234: // hflex
            if (k != 7)
                return false;
            w.curveTo(a[0], 0, a[1], a[2], a[3], 0);
            // The second curve undoes the height of the first with -a[2], so the pair ends at the
            // height where it started.
            w.curveTo(a[4], 0, a[5], -a[2], a[6], 0);
            break;
        case 1236: // hflex1
            if (k != 9)
                return false;
            w.curveTo(a[0], a[1], a[2], a[3], a[4], 0);
            // The last vertical delta is not stored; it is the negated sum of the other three,
            // which brings the end back to the starting height.
            w.curveTo(a[5], 0, a[6], a[7], a[8], -(a[1] + a[3] + a[7]));
            break;
        case 1237: { // flex1
            if (k != 11)
                return false;
            // Sums the first five points to find the main direction. The last operand belongs to
            // the longer axis; on the other axis the pair returns to its start, so that delta is
            // the negated sum. With dx = 100 and dy = 5, the last point moves by a[10] and -5.
            const double dx = a[0] + a[2] + a[4] + a[6] + a[8], dy = a[1] + a[3] + a[5] + a[7] + a[9];
            w.curveTo(a[0], a[1], a[2], a[3], a[4], a[5]);
            if (std::fabs(dx) > std::fabs(dy))
                w.curveTo(a[6], a[7], a[8], a[9], a[10], -dy);
            else
                w.curveTo(a[6], a[7], a[8], a[9], -dx, a[10]);
            break;
        }
        case 14:
            w.end();
            break;
        default:
            return false; // arithmetic and storage operators are not used by subsets
        }
    }
    return true;
}

// Converts one Type 2 charstring (no subroutine calls) into a Type 1 one.
bool ConvertCharString(const uint8_t* p, size_t n, double defaultWidth, double nominalWidth, std::vector<uint8_t>* out)
{
    CharStringOps ops;
    double width = 0;
    if (!ReadType2Operators(p, n, defaultWidth, nominalWidth, &ops, &width))
        return false;
    Type1Writer w(width);
    if (!WriteType1Operators(ops, w))
        return false;
    if (ops.empty() || ops.back().first != 14)
        w.end();
    // Type 1 charstring encryption, four leading bytes.
    std::vector<uint8_t> plain(4, 0);
    plain.insert(plain.end(), w.out.begin(), w.out.end());
    uint16_t key = 4330;
    out->clear();
    for (uint8_t byte : plain) {
        const uint8_t cipher = uint8_t(byte ^ (key >> 8));
        // The key advances with the encrypted byte, so a decoder can follow it from the data
        // alone. The first byte is 0 ^ (4330 >> 8) = 16, the key becomes 48945, and the second
        // byte is 191. The unsigned constants matter, as the product can exceed a signed int.
        key = uint16_t((cipher + key) * 52845u + 22719u);
        out->push_back(cipher);
    }
    return true;
}

std::string Number(double v)
{
    char text[64];
    // Keeps ten significant digits, where std::to_string would stop at six decimals: 0.00048828125
    // survives and does not become 0.000488.
    snprintf(text, sizeof text, "%.10g", v);
    return text;
}

} // namespace

// Parses the table, then writes the whole font program as text into a local string. output is
// appended to only once everything has succeeded, so its earlier contents stay and an error leaves
// it untouched. Returns 0 on success.
int32_t CreateType1Subset(const std::vector<uint8_t>& cff, std::string_view fontName,
                          const std::vector<uint32_t>& codeGlyphs, std::vector<uint8_t>& output)
{
    Reader r(cff);
    if (!r.has(0, 4) || r.be(0, 1) != 1)
        return kBadCFFErr;
    Index names, topDicts, strings, globals, charStrings;
    // Byte 2 of the header is its size and so the position of the first INDEX. The four follow
    // each other without a directory, so each can be found only by reading the one before it.
    // Exactly one Top DICT is accepted, that is, a table with a single font.
    if (!ReadIndex(r, r.be(2, 1), &names) || !ReadIndex(r, names.end, &topDicts) || topDicts.items.size() != 1 ||
        !ReadIndex(r, topDicts.end, &strings) || !ReadIndex(r, strings.end, &globals))
        return kBadCFFErr;
    Dict top;
    if (!ReadDict(r, topDicts.items[0].first, topDicts.items[0].second, &top))
        return kBadCFFErr;
    if (Find(top, 1230) || Find(top, 1236)) // ROS, FDArray: a CID-keyed font
        return kUnsupportedCFFErr;
    const std::vector<double>* charStringsAt = Find(top, 17);
    const std::vector<double>* privateAt = Find(top, 18);
    if (!charStringsAt || charStringsAt->size() != 1 || !ReadIndex(r, size_t((*charStringsAt)[0]), &charStrings) ||
        charStrings.items.empty())
        return kBadCFFErr;
    double defaultWidth = 0, nominalWidth = 0;
    if (privateAt && privateAt->size() == 2) {
        // The operands are size first, then offset. ReadDict does not check bounds, so the range
        // is checked before the call.
        const size_t size = size_t((*privateAt)[0]), offset = size_t((*privateAt)[1]);
        Dict priv;
        if (!r.has(offset, size) || !ReadDict(r, offset, offset + size, &priv))
            return kBadCFFErr;
        if (const auto* v = Find(priv, 20); v && v->size() == 1)
            defaultWidth = (*v)[0];
        if (const auto* v = Find(priv, 21); v && v->size() == 1)
            nominalWidth = (*v)[0];
    }
    std::vector<double> matrix = {0.001, 0, 0, 0.001, 0, 0};
    if (const auto* m = Find(top, 1207); m && m->size() == 6)
        matrix = *m;
    std::vector<double> box = {0, 0, 0, 0};
    if (const auto* b = Find(top, 5); b && b->size() == 4)
        box = *b;

    // Used for both /Encoding and /CharStrings, because the interpreter joins the two by name: a
    // code mapped to glyph 7 finds its outline under /g7. Glyph 0 needs the name .notdef, which
    // Type 1 requires.
    auto name = [](uint32_t glyph) {
        return glyph == 0 ? std::string(".notdef") : std::string("g").append(std::to_string(glyph));
    };
    std::string program = "%!FontType1-1.0: " + std::string(fontName) + "\n12 dict begin\n/FontName /" +
                          std::string(fontName) + " def\n/FontType 1 def\n/PaintType 0 def\n/FontMatrix [";
    for (size_t i = 0; i < 6; ++i)
        program.append(i ? " " : "").append(Number(matrix[i]));
    program += "] readonly def\n/FontBBox {";
    for (size_t i = 0; i < 4; ++i)
        program.append(i ? " " : "").append(Number(box[i]));
    program += "} readonly def\n/Encoding 256 array\n";
    for (size_t code = 0; code < 256; ++code) {
        // Codes past the end of codeGlyphs show glyph 0, and entries from 256 on are not used.
        const uint32_t glyph = code < codeGlyphs.size() ? codeGlyphs[code] : 0;
        if (glyph >= charStrings.items.size())
            return kBadCFFErr;
        program += "dup " + std::to_string(code) + " /" + name(glyph) + " put\n";
    }
    program += "readonly def\n/Private 8 dict dup begin\n/BlueValues [] def\n/lenIV 4 def\n/MinFeature {16 16} def\n"
               "/password 5839 def\nend def\n/CharStrings " +
               std::to_string(charStrings.items.size()) + " dict dup begin\n";
    static const char* hex = "0123456789ABCDEF";
    for (size_t glyph = 0; glyph < charStrings.items.size(); ++glyph) {
        const auto [from, to] = charStrings.items[glyph];
        std::vector<uint8_t> encoded;
        // One glyph that can't be converted fails the whole font, so no font is made with glyphs
        // missing.
        if (!ConvertCharString(cff.data() + from, to - from, defaultWidth, nominalWidth, &encoded))
            return kUnsupportedCFFErr;
        program += "/" + name(uint32_t(glyph)) + " <";
        // The encrypted bytes can have any value, so they are written as hexadecimal strings,
        // which keeps the program plain text.
        for (uint8_t b : encoded)
            program += std::string{hex[b >> 4], hex[b & 15]};
        program += "> def\n";
    }
    // FontName is looked up while the font dictionary is still open, which leaves its value on the
    // stack as the key for definefont; after end the name would no longer be found there.
    program += "end readonly def\nFontName currentdict end definefont pop\n";
    output.insert(output.end(), program.begin(), program.end());
    return 0;
}

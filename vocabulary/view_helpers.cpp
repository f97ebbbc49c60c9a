/*
 * Lays out and fills the views of panels and dialogs. The text helpers share a marker property:
 * SetupTextViewControl tags the text view it creates inside another view, and
 * UpdateSummaryTextView finds it again through that tag, so setup must come first for such a view.
 * The layout helpers keep no state; running offsets are passed in and out by pointer, so that a
 * caller can stack or shift several views in turn.
 */
#include "vocabulary/view_helpers.h"

#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "plugin/ondak_types.h"

namespace {

// Marks the text view that SetupTextViewControl put inside another view.
constexpr toolkit::FourCharCode kKitCreator = kOndakCreator;
constexpr toolkit::FourCharCode kKitTextViewTag = toolkit::FourCC("TXNv");

toolkit::TextView* TextViewOf(toolkit::View* control)
{
    // The control itself wins if it is a text view. Otherwise only a direct child carrying the
    // marker counts, so an unmarked text view among the children is not picked up.
    if (auto* tv = toolkit::AsKind<toolkit::TextView>(control))
        return tv;
    if (!control)
        return nullptr;
    for (const auto& child : control->children())
        if (child->hasProperty(kKitCreator, kKitTextViewTag))
            if (auto* tv = toolkit::AsKind<toolkit::TextView>(child.get()))
                return tv;
    return nullptr;
}

} // namespace

int32_t SetupTextViewControl(toolkit::View* control, float fontSize)
{
    if (!control)
        return toolkit::kParamErr;
    toolkit::TextView* tv = TextViewOf(control);
    // A second setup of the same control finds the marked child and reuses it instead of adding
    // another.
    if (!tv) {
        toolkit::ViewPtr made = toolkit::View::create(toolkit::ViewKind::TextView, {}, control->bounds());
        // A control named "summary" gets a child named "summary.text"; an unnamed one gets an
        // unnamed child.
        made->setName(control->name().empty() ? std::string() : control->name() + ".text");
        // Only the presence of the property is tested, so the byte's value does not matter.
        uint8_t mark = 1;
        made->setProperty(kKitCreator, kKitTextViewTag, &mark, 1);
        // Taken before the move below, which hands the view over to the control.
        tv = toolkit::AsKind<toolkit::TextView>(made.get());
        if (int32_t st = control->addSubview(std::move(made)))
            return st;
    }
    tv->setFontSize(fontSize);
    tv->setOption(kTextViewOptionWordWrapDefault, false);
    tv->setOption(kTextViewOptionDrawCaret, false);
    tv->setText("");
    tv->setReadOnly(true);
    return toolkit::kNoErr;
}

int32_t UpdateSummaryTextView(toolkit::View* view, const plist::String* text)
{
    if (!text)
        return toolkit::kParamErr;
    // The text is read within this one call, so a temporary returned by utf8() would live long
    // enough.
    return UpdateSummaryTextView(view, std::string_view(text->utf8()));
}

int32_t UpdateSummaryTextView(toolkit::View* view, std::string_view text)
{
    toolkit::TextView* tv = TextViewOf(view);
    if (!tv)
        return toolkit::kParamErr;
    tv->setReadOnly(false);
    tv->setText(text);
    tv->setReadOnly(true);
    return toolkit::kNoErr;
}

int32_t EmbedAndShowControl(toolkit::View* control, toolkit::View* parent)
{
    if (!control || !parent)
        return toolkit::kParamErr;
    int32_t st = control->embedIn(parent);
    // Done whether or not the embedding succeeded; the caller learns of a failure only from the
    // status.
    control->setVisible(true);
    return st;
}

int32_t UpdateTabControl(toolkit::View* tabControl, int32_t count, toolkit::View* const* panes)
{
    // A null pane list is accepted when count is 0.
    if (!tabControl || (!panes && count > 0))
        return toolkit::kParamErr;
    int32_t chosen = tabControl->value();
    for (int32_t i = 0; i < count; ++i) {
        toolkit::View* pane = panes[i];
        if (!pane)
            continue;
        // Tab values count from 1 and the array from 0: value 2 shows panes[1]. A value outside 1
        // to count hides every pane.
        bool on = i + 1 == chosen;
        pane->setVisible(on);
        pane->setActive(on);
        pane->setEnabled(on);
    }
    tabControl->setNeedsDisplay();
    return toolkit::kNoErr;
}

int32_t SetControlBestRect(toolkit::View* control, uint32_t flags, float* ioH, float* ioV)
{
    if (!control)
        return toolkit::kParamErr;
    toolkit::Rect old = control->frame();
    toolkit::Size best = control->bestSize();
    toolkit::Rect r = old;
    bool left = flags & kBestRectKeepLeft, right = flags & kBestRectKeepRight;
    bool top = flags & kBestRectKeepTop, bottom = flags & kBestRectKeepBottom;
    float height = best.height;
    if (left && right) {
        // Keeps both edges; a text wider than the room wraps onto more height.
        if (best.width > old.width && old.width > 0)
            height = old.height + old.height * best.width / old.width;
    } else if (left) {
        r.width = best.width;
    } else if (right) {
        // With x 10, width 100 and best width 60, the right edge stays at 110 and x becomes 50;
        // centring below gives 30.
        r.x = old.right() - best.width;
        r.width = best.width;
    } else {
        r.x = old.x + (old.width - best.width) / 2;
        r.width = best.width;
    }
    if (top && bottom) {
        // Both edges stay.
    } else if (top) {
        r.height = height;
    } else if (bottom) {
        r.y = old.bottom() - height;
        r.height = height;
    } else {
        r.y = old.y + (old.height - height) / 2;
        r.height = height;
    }
    // Passing the same offset for a row of controls makes room for growth: one that widens from
    // 100 to 120 leaves 20 more in it, and the next control moves right by that much.
    if (ioH) {
        r.x += *ioH;
        *ioH += r.width - old.width;
    }
    if (ioV) {
        r.y += *ioV;
        *ioV += r.height - old.height;
    }
    control->setFrame(r);
    return toolkit::kNoErr;
}

int32_t AppendViewFromWindowAndUnpack(toolkit::View* parent, toolkit::Window* window, toolkit::ViewID id,
                                      float* ioVertical)
{
    if (!parent || !window || !ioVertical)
        return toolkit::kParamErr;
    toolkit::View* group = window->findView(id);
    if (!group)
        return toolkit::kViewNotFoundErr;
    toolkit::Rect f = group->frame();
    float top = *ioVertical;
    // The offset advances before the subviews move, so it stays advanced if embedding one of them
    // fails. Starting at 40 with a group 100 high, it ends at 140.
    group->setFrame({0, top, f.width, f.height});
    *ioVertical += f.height;
    // The subviews keep their places relative to the group, now at `top` in the parent.
    while (group->childCount() > 0) {
        // Index 0 each time, because embedding a child elsewhere takes it out of the group; the
        // loop ends through that shrinking count. After a failure the children not yet reached
        // stay in the group.
        toolkit::View* child = group->childAt(0);
        child->setFrame(child->frame().offsetBy(0, top));
        if (int32_t st = child->embedIn(parent))
            return st;
    }
    return toolkit::kNoErr;
}

void TranslateView(toolkit::View* view, float dx, float dy)
{
    if (view)
        view->moveBy(dx, dy);
}

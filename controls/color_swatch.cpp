/*
 * Turns a custom view into a colour button by hanging a shared state object and a colour property
 * on it and routing its events to one handler. Clicks and the space key run the colour picker,
 * while drags carry the colour out or bring one in; both ways of changing it store the colour
 * first and then send the view's command. The public functions read and write the same property,
 * and a set through them redraws but sends no command. The state object doubles as the mark of a
 * swatch, so a view has to be attached before the colour functions accept it.
 */
#include "controls/color_swatch.h"

#include <cairo.h>
#include <cstring>
#include <memory>

namespace {

using namespace toolkit;

constexpr int32_t kUnknownTagErr = -5603;
constexpr int32_t kInvalidPartErr = -30560;

// What a swatch remembers between events, apart from its colour, which is a property of the view.
// Draw reads the two flags, so whoever changes one must also ask for a redraw.
struct SwatchState {
    bool highlighted = false;   // pressed while a click is on it
    bool dropHighlight = false; // an acceptable drag is over it
    uint64_t lastDrag = 0;      // the drag whose answer is cached
    bool lastDragAcceptable = false;
    // Holds this drag's colour only while lastDragAcceptable is true; a refused drag leaves an
    // earlier value here.
    RGBColor16 lastDragColor;
    ScopedEventHandler handler;
};

// Null for a null view and for a view without the property, which is how the other functions tell
// that a view is not a swatch.
std::shared_ptr<SwatchState> StateOf(const View* view)
{
    return view ? view->objectProperty<SwatchState>(kColorSwatchSignature, kColorSwatchKind) : nullptr;
}

RGBColor16 ColorOf(const View* view)
{
    RGBColor16 c;
    view->getPropertyValue(kColorSwatchSignature, kColorSwatchColorTag, &c);
    return c;
}

// Stores and redraws but sends no command; Pick and the drop send it themselves afterwards.
void StoreColor(View* view, RGBColor16 c)
{
    view->setPropertyValue(kColorSwatchSignature, kColorSwatchColorTag, c);
    view->setNeedsDisplay();
}

// The size must match exactly, and out is left untouched otherwise. The bytes are taken in memory
// order, the same form in which the drag start writes them.
bool ColorFromBytes(const std::vector<uint8_t>* bytes, RGBColor16* out)
{
    if (!bytes || bytes->size() != sizeof(RGBColor16))
        return false;
    std::memcpy(out, bytes->data(), sizeof *out);
    return true;
}

void SetSource(cairo_t* cr, RGBColor16 c)
{
    // Dividing by 65535 maps the full 16-bit range onto cairo's 0 to 1, so 65535 gives exactly
    // 1.0.
    cairo_set_source_rgb(cr, c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0);
}

void Draw(View& view, cairo_t* cr, const SwatchState& state)
{
    Rect b = view.bounds();
    bool focused = view.window() && view.window()->focus() == &view;
    bool inactive = !view.isActive() || (view.window() && !view.window()->isVisible());
    // A small bevel button.
    cairo_rectangle(cr, 0.5, 0.5, b.width - 1, b.height - 1);
    if (state.highlighted)
        cairo_set_source_rgb(cr, 0.70, 0.70, 0.72);
    else
        cairo_set_source_rgb(cr, inactive ? 0.92 : 0.97, inactive ? 0.92 : 0.97, inactive ? 0.92 : 0.98);
    // Keeps the path for the outline. Its half-unit offset puts the one-unit line on whole pixels:
    // at width 20 the edges run at 0.5 and 19.5.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.58);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    Rect area = b.insetBy(kColorSwatchInset, kColorSwatchInset);
    // A view of 10 units or less in either direction has no room inside the inset of 5, and the
    // rectangle would be empty or inverted.
    if (area.width > 0 && area.height > 0) {
        cairo_rectangle(cr, area.x, area.y, area.width, area.height);
        SetSource(cr, ColorOf(&view));
        cairo_fill(cr);
    }
    // The two-unit line is centred one unit inside r, so it covers r's outermost two units. The
    // drop ring, inset by 2, therefore lies just inside the focus ring and ends at 4, short of the
    // colour area at 5.
    auto ring = [cr](Rect r) {
        cairo_rectangle(cr, r.x + 1, r.y + 1, r.width - 2, r.height - 2);
        cairo_set_source_rgba(cr, 0.18, 0.48, 0.96, 0.85);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    };
    if (focused)
        ring(b);
    if (state.dropHighlight)
        ring(b.insetBy(2, 2));
}

// The colour picker with the current colour; a new colour is stored and
// announced with the swatch's command.
void Pick(View* view, SwatchState& state)
{
    RGBColor16 current = ColorOf(view), chosen = current;
    state.highlighted = true;
    view->setNeedsDisplay();
    int32_t st = RunColorPicker({}, current, &chosen);
    // The view may be gone when the picker returns, so nothing on it is touched before this check.
    // The state itself is still there, because Handle holds a shared pointer to it.
    if (!IsLiveView(view))
        return;
    // Cleared before the status is looked at, so the button also comes back up when the picker was
    // cancelled or failed.
    state.highlighted = false;
    view->setNeedsDisplay();
    if (st != kNoErr)
        return;
    // The colour is stored before the command goes out, so a receiver that reads the swatch gets
    // the new one. The command is sent even when the chosen colour equals the old one.
    StoreColor(view, chosen);
    SendCommand(view, view->command(), view);
}

// Whether the drag carries a colour: the first 'colr' flavour of exactly six
// bytes among its items. Cached per drag.
bool DragColor(SwatchState& state, const Drag& drag, RGBColor16* color)
{
    // An id of 0 is not cached, so such a drag is examined on every event.
    if (drag.id && drag.id == state.lastDrag) {
        *color = state.lastDragColor;
        return state.lastDragAcceptable;
    }
    state.lastDrag = drag.id;
    state.lastDragAcceptable = false;
    for (const DragItem& item : drag.items) {
        const std::vector<uint8_t>* bytes = item.flavor(kColorSwatchDragFlavor);
        if (!bytes)
            continue;
        // The first item that has the flavour settles the answer. If it holds 8 bytes the drag is
        // refused, and later items are not looked at.
        state.lastDragAcceptable = ColorFromBytes(bytes, &state.lastDragColor);
        break;
    }
    *color = state.lastDragColor;
    return state.lastDragAcceptable;
}

int32_t Handle(View* view, Event& e)
{
    // This local pointer keeps the state alive until the handler returns, even if the view goes
    // away while the picker is open.
    std::shared_ptr<SwatchState> state = StateOf(view);
    if (!state)
        return kEventNotHandledErr;
    if (e.is(kEventClassControl, kEventControlDraw)) {
        if (e.context)
            Draw(*view, e.context, *state);
        // Counts as handled even without a context to draw into.
        return kNoErr;
    }
    if (e.is(kEventClassControl, kEventControlHit)) {
        Pick(view, *state);
        return kNoErr;
    }
    if (e.is(kEventClassKeyboard, kEventRawKeyDown) && e.charCode == u' ') {
        Pick(view, *state);
        return kNoErr;
    }
    if (e.is(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent)) {
        // Typing does nothing to a swatch; it is not passed on to the window.
        return e.charCode == u' ' ? kNoErr : kEventNotHandledErr;
    }
    // Has to come before the general drag branch, which would cache an answer for this drag before
    // its colour item was added.
    if (e.is(kEventClassControl, kEventControlDragStart) && e.drag) {
        RGBColor16 c = ColorOf(view);
        DragItem item;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&c);
        item.flavors.emplace_back(kColorSwatchDragFlavor, std::vector<uint8_t>(bytes, bytes + sizeof c));
        e.drag->items.push_back(std::move(item));
        e.drag->imageSize = {10, 10};
        // The colour is captured by value because the drawing function is kept in the drag and can
        // run after this handler has returned.
        e.drag->drawImage = [c](cairo_t* cr) {
            cairo_rectangle(cr, 0.5, 0.5, 9, 9);
            SetSource(cr, c);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        };
        return kNoErr;
    }
    if (e.drag && e.eventClass() == kEventClassControl) {
        RGBColor16 c;
        // The colour is used only when the answer is true, since a refused drag gives back an old
        // value.
        bool acceptable = DragColor(*state, *e.drag, &c);
        switch (e.kind()) {
        case kEventControlDragEnter:
            if (!acceptable)
                return kDragNotAcceptedErr;
            state->dropHighlight = true;
            view->setNeedsDisplay();
            return kNoErr;
        case kEventControlDragWithin:
            return kNoErr;
        case kEventControlDragLeave:
            state->dropHighlight = false;
            view->setNeedsDisplay();
            return kNoErr;
        case kEventControlDragReceive:
            if (!acceptable)
                return kDragNotAcceptedErr;
            // The drop takes the ring away itself and does not count on a leave event.
            state->dropHighlight = false;
            StoreColor(view, c);
            SendCommand(view, view->command(), view);
            return kNoErr;
        default:
            break;
        }
    }
    return kEventNotHandledErr;
}

} // namespace

bool IsColorSwatch(const View* view)
{
    return StateOf(view) != nullptr;
}

int32_t AttachColorSwatch(View* view, RGBColor16 color)
{
    if (!view)
        return kParamErr;
    auto* custom = AsKind<CustomView>(view);
    // A second attach is refused, so an existing swatch keeps its state, handler and colour.
    if (!custom || IsColorSwatch(view))
        return kViewCannotErr;
    auto state = std::make_shared<SwatchState>();
    custom->setClassKind(kColorSwatchKind);
    custom->setAcceptsFocus(true);
    view->setPropertyValue(kColorSwatchSignature, kColorSwatchColorTag, color);
    // Drawing goes through the draw event; the draw handler stays empty.
    custom->setDrawHandler({});
    // The callback holds only the view and finds the state through StateOf on each event, so it
    // does not itself keep the state alive.
    int32_t st = state->handler.install(view,
                                        {{kEventClassControl, kEventControlDraw},
                                         {kEventClassControl, kEventControlHit},
                                         {kEventClassKeyboard, kEventRawKeyDown},
                                         {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
                                         {kEventClassControl, kEventControlDragStart},
                                         {kEventClassControl, kEventControlDragEnter},
                                         {kEventClassControl, kEventControlDragWithin},
                                         {kEventClassControl, kEventControlDragLeave},
                                         {kEventClassControl, kEventControlDragReceive}},
                                        [view](Event& e) { return Handle(view, e); });
    if (st)
        return st;
    // Set only after the handler is installed, so a view whose installation failed does not pass
    // for a swatch.
    view->setObjectProperty(kColorSwatchSignature, kColorSwatchKind, state);
    // Each side grows on its own and the origin stays: a 12 by 40 frame becomes 20 by 40.
    if (view->frame().width < kColorSwatchMinimumSize || view->frame().height < kColorSwatchMinimumSize) {
        Rect f = view->frame();
        f.width = std::max(f.width, kColorSwatchMinimumSize);
        f.height = std::max(f.height, kColorSwatchMinimumSize);
        view->setFrame(f);
    }
    view->setNeedsDisplay();
    return kNoErr;
}

int32_t HIColorSwatchCreate(Window* window, Rect frame, const RGBColor16* color, View** outView)
{
    if (!window || !outView)
        return kParamErr;
    ViewPtr v = View::create(ViewKind::Custom, {kColorSwatchSignature, 0}, frame);
    // The pointer is taken before the view is moved into the root view, which owns it from then
    // on.
    View* raw = v.get();
    if (int32_t st = window->root()->addSubview(std::move(v)))
        return st;
    // A null color stands for a default RGBColor16, and outView is written only on success.
    if (int32_t st = AttachColorSwatch(raw, color ? *color : RGBColor16{}))
        return st;
    *outView = raw;
    return kNoErr;
}

int32_t HIColorSwatchGetColor(const View* view, RGBColor16* color)
{
    if (!view || !color)
        return kParamErr;
    if (!IsColorSwatch(view))
        return kViewCannotErr;
    *color = ColorOf(view);
    return kNoErr;
}

int32_t HIColorSwatchSetColor(View* view, const RGBColor16* color)
{
    if (!view || !color)
        return kParamErr;
    // Goes through the tag function, so both ways of setting share its swatch check, store and
    // redraw.
    return HIColorSwatchSetData(view, kColorSwatchPart, kColorSwatchColorTag, color, sizeof *color);
}

int32_t HIColorSwatchSetData(View* view, int16_t, FourCharCode tag, const void* bytes, size_t size)
{
    // Null bytes with size 0 pass this check; for the colour tag they then fail the size check
    // with kDataSizeErr.
    if (!view || (!bytes && size))
        return kParamErr;
    if (!IsColorSwatch(view))
        return kViewCannotErr;
    if (tag == kColorSwatchKindTag)
        return kViewCannotErr;
    if (tag != kColorSwatchColorTag)
        return kUnknownTagErr;
    if (size != sizeof(RGBColor16))
        return kDataSizeErr;
    RGBColor16 c;
    std::memcpy(&c, bytes, sizeof c);
    StoreColor(view, c);
    return kNoErr;
}

int32_t HIColorSwatchGetData(const View* view, int16_t, FourCharCode tag, size_t size, void* buffer, size_t* actualSize)
{
    if (!view)
        return kParamErr;
    if (!IsColorSwatch(view))
        return kViewCannotErr;
    // Eight bytes hold the larger of the two tags.
    uint8_t bytes[8];
    size_t n = 0;
    if (tag == kColorSwatchColorTag) {
        RGBColor16 c = ColorOf(view);
        std::memcpy(bytes, &c, sizeof c);
        n = sizeof c;
    } else if (tag == kColorSwatchKindTag) {
        for (int i = 0; i < 4; ++i) {
            // The shifts 24, 16, 8 and 0 put the high byte first whatever the machine's byte
            // order, unlike the colour, which is copied as it lies in memory.
            bytes[i] = uint8_t(kColorSwatchSignature >> (24 - 8 * i));
            bytes[4 + i] = uint8_t(kColorSwatchKind >> (24 - 8 * i));
        }
        n = 8;
    } else {
        return kUnknownTagErr;
    }
    if (actualSize)
        *actualSize = n;
    // A short buffer gets the leading bytes while actualSize still tells the full size: 'kind'
    // read with size 4 copies the signature and reports 8. A null buffer asks for the size alone.
    if (buffer)
        std::memcpy(buffer, bytes, std::min(size, n));
    return kNoErr;
}

int32_t HIColorSwatchGetRegion(const View* view, int16_t part, Rect* region)
{
    if (!view || !region)
        return kParamErr;
    // The part numbers for the whole view share one answer, the bounds, which include the bevel
    // around the colour area.
    if (part == kColorSwatchPart || part == kPartNone || part == -1 || part == -2) {
        *region = view->bounds();
        return kNoErr;
    }
    if (part == kPartContent) {
        *region = view->bounds().insetBy(kColorSwatchInset, kColorSwatchInset);
        return kNoErr;
    }
    return kInvalidPartErr;
}

int16_t HIColorSwatchHitTest(const View* view, Point p)
{
    if (!view)
        return kPartNone;
    Rect b = view->bounds();
    // The right and bottom edges are outside, so two views side by side do not both claim the
    // shared edge: with bounds from 0 to 20, x = 19.9 hits and x = 20 misses.
    return p.x >= b.x && p.y >= b.y && p.x < b.right() && p.y < b.bottom() ? kColorSwatchPart : kPartNone;
}

Size HIColorSwatchGetMinimumSize()
{
    // The same minimum that AttachColorSwatch enforces; it leaves a colour area of 10 by 10 inside
    // the inset.
    return {kColorSwatchMinimumSize, kColorSwatchMinimumSize};
}

/*
 * Builds views by kind, keeps them in an owning tree and holds the state the kinds share: frame,
 * flags, clamped value, title and tagged properties. A parent owns its subviews through ViewPtr,
 * while parent_ and window_ are borrowed back pointers that addSubview, embedIn and
 * removeFromParent must keep in step with children_. Changes to what a view shows go through
 * setNeedsDisplay, which counts the request and tells the window. Destruction runs in two passes:
 * dispose events go down the intact tree first, then the views are deleted. A process-wide set of
 * live addresses lets a raw pointer be checked before use.
 */
#include "platform/toolkit/view.h"

#include <algorithm>
#include <unordered_set>

#include "platform/bundle/mnemonic.h"
#include "platform/toolkit/application.h"
#include "platform/toolkit/render_internal.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"

namespace toolkit {

namespace {

// An address is in the set from View's constructor until its destructor starts, whatever the
// view's kind.
std::unordered_set<const void*>& LiveViews()
{
    // Function-local and never destroyed: nothing that runs at exit finds it gone.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static auto* views = new std::unordered_set<const void*>();
    return *views;
}

struct KindName {
    ViewKind kind;
    const char* name;
};

// Read in both directions, so a new ViewKind needs an entry here. Without one ViewKindName falls
// back to "view", a name ViewKindFromName does not accept.
constexpr KindName kKindNames[] = {
    {ViewKind::Container, "container"},   {ViewKind::GroupBox, "group"},    {ViewKind::StaticText, "text"},
    {ViewKind::PushButton, "button"},     {ViewKind::CheckBox, "checkbox"}, {ViewKind::RadioButton, "radio"},
    {ViewKind::RadioGroup, "radiogroup"}, {ViewKind::PopupButton, "popup"}, {ViewKind::MenuButton, "menubutton"},
    {ViewKind::TextField, "field"},       {ViewKind::ComboBox, "combobox"}, {ViewKind::LittleArrows, "arrows"},
    {ViewKind::Slider, "slider"},         {ViewKind::ListView, "list"},     {ViewKind::TabControl, "tabs"},
    {ViewKind::ImageView, "image"},       {ViewKind::TextView, "textview"}, {ViewKind::TimeField, "timefield"},
    {ViewKind::Custom, "custom"},
};

} // namespace

const char* ViewKindName(ViewKind kind)
{
    for (const KindName& k : kKindNames)
        if (k.kind == kind)
            return k.name;
    return "view";
}

bool ViewKindFromName(std::string_view name, ViewKind* out)
{
    for (const KindName& k : kKindNames) {
        if (name == k.name) {
            if (out)
                *out = k.kind;
            return true;
        }
    }
    return false;
}

// Only compares the address and never follows it, so a pointer to a view already destroyed may be
// passed. Null gives false.
bool IsLiveView(const void* view)
{
    return view && LiveViews().count(view) != 0;
}

void ViewDeleter::operator()(View* view) const
{
    if (!view)
        return;
    // The events must go out before the delete: once ~View runs, the subclass part is already
    // gone. A subview destroyed along with its parent already has disposing_ set from the parent's
    // pass, so it does not get the event twice.
    if (!view->disposing_)
        view->sendDisposeEvents();
    delete view;
}

View::View(ViewKind kind, ViewID id, Rect frame) : kind_(kind), id_(id), frame_(frame)
{
    LiveViews().insert(this);
}

View::~View()
{
    // Erased first, so IsLiveView already answers false for this view while the window is told
    // that it leaves.
    LiveViews().erase(this);
    if (window_)
        window_->viewLeaving(this);
    // Children go first, each through its deleter (already disposed).
    children_.clear();
}

// Kinds without a class of their own (containers, group boxes, static texts, push buttons, check
// boxes, radio buttons) become a plain View. A kind that has a class needs its case here, because
// AsKind casts on the kind alone and would otherwise treat a plain View as that class.
ViewPtr View::create(ViewKind kind, ViewID id, Rect frame)
{
    View* v = nullptr;
    switch (kind) {
    case ViewKind::RadioGroup:
        v = new RadioGroup(kind, id, frame);
        break;
    case ViewKind::PopupButton:
        v = new PopupButton(kind, id, frame);
        break;
    case ViewKind::MenuButton:
        v = new MenuButton(kind, id, frame);
        break;
    case ViewKind::TextField:
        v = new TextField(kind, id, frame);
        break;
    case ViewKind::ComboBox:
        v = new ComboBox(kind, id, frame);
        break;
    case ViewKind::LittleArrows:
        v = new LittleArrows(kind, id, frame);
        break;
    case ViewKind::Slider:
        v = new Slider(kind, id, frame);
        break;
    case ViewKind::ListView:
        v = new ListView(kind, id, frame);
        break;
    case ViewKind::TabControl:
        v = new TabControl(kind, id, frame);
        break;
    case ViewKind::ImageView:
        v = new ImageView(kind, id, frame);
        break;
    case ViewKind::TextView:
        v = new TextView(kind, id, frame);
        break;
    case ViewKind::TimeField:
        v = new TimeField(kind, id, frame);
        break;
    case ViewKind::Custom:
        v = new CustomView(kind, id, frame);
        break;
    default:
        v = new View(kind, id, frame);
        break;
    }
    // The range starts as 0 to 0, and setValue would clamp every value to 0. Check boxes need 2
    // for the mixed state, radio buttons 1.
    if (kind == ViewKind::CheckBox || kind == ViewKind::RadioButton)
        v->maximum_ = kind == ViewKind::CheckBox ? 2 : 1;
    return ViewPtr(v);
}

void View::setFrame(Rect frame)
{
    frame_ = frame;
    setNeedsDisplay();
}

// Adds the origin of each ancestor. A view at (5, 5) in a parent at (10, 20), under a root at (0,
// 0), comes out at (15, 25) with its size unchanged.
Rect View::frameInWindow() const
{
    Rect r = frame_;
    for (const View* p = parent_; p; p = p->parent_)
        r = r.offsetBy(p->frame_.x, p->frame_.y);
    return r;
}

// Hiding a parent leaves the flags of its subviews alone, so showing it again brings back just
// those that were visible before.
bool View::isVisibleInWindow() const
{
    for (const View* v = this; v; v = v->parent_)
        if (!v->visible_)
            return false;
    return true;
}

void View::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    setNeedsDisplay();
}

bool View::isEnabledInWindow() const
{
    for (const View* v = this; v; v = v->parent_)
        if (!v->enabled_)
            return false;
    return true;
}

void View::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    setNeedsDisplay();
}

void View::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    setNeedsDisplay();
}

// Brings the value back into range after a limit moved. The minimum is applied last and wins while
// the limits are crossed: with minimum 5 and maximum 3, a value of 4 goes to 3 and then to 5.
void View::clampValue()
{
    int32_t v = value_;
    if (v > maximum_)
        v = maximum_;
    if (v < minimum_)
        v = minimum_;
    if (v != value_) {
        value_ = v;
        valueDidChange();
    }
}

void View::setValue(int32_t value)
{
    int32_t old = value_;
    value_ = value;
    if (value_ > maximum_)
        value_ = maximum_;
    if (value_ < minimum_)
        value_ = minimum_;
    // Compares the clamped result, not the request: at value 2 with maximum 2, setValue(5) changes
    // nothing and neither calls the hook nor asks for a redraw.
    if (value_ != old) {
        valueDidChange();
        setNeedsDisplay();
    }
}

void View::setMinimum(int32_t minimum)
{
    minimum_ = minimum;
    clampValue();
    setNeedsDisplay();
}

void View::setMaximum(int32_t maximum)
{
    maximum_ = maximum;
    clampValue();
    setNeedsDisplay();
}

// The title setters do not ask this; setLocalizedTitleWithMnemonic parses the marker for a view of
// any kind.
bool KindTakesMnemonic(ViewKind kind)
{
    return kind == ViewKind::PushButton || kind == ViewKind::CheckBox || kind == ViewKind::RadioButton ||
           kind == ViewKind::StaticText;
}

void View::setTitle(std::string utf8)
{
    title_ = std::move(utf8);
    titleKey_.clear();
    // The offset indexes into the old title, so letter and offset must go whenever the text is
    // replaced.
    mnemonic_ = 0;
    mnemonicOffset_ = std::string::npos;
    setNeedsDisplay();
}

void View::setLocalizedTitle(std::string utf8, std::string key)
{
    title_ = std::move(utf8);
    titleKey_ = std::move(key);
    mnemonic_ = 0;
    mnemonicOffset_ = std::string::npos;
    setNeedsDisplay();
}

// "_Print" gives the title "Print", the mnemonic 'p' and the offset 0. Text, letter and offset
// come from one parse and must be stored together.
void View::setLocalizedTitleWithMnemonic(std::string_view marked, std::string key)
{
    bundle::MnemonicTitle parsed = bundle::ParseMnemonic(marked);
    title_ = std::move(parsed.text);
    titleKey_ = std::move(key);
    mnemonic_ = parsed.key;
    mnemonicOffset_ = parsed.offset;
    setNeedsDisplay();
}

int32_t View::setProperty(FourCharCode creator, FourCharCode tag, const void* bytes, size_t size)
{
    if (!bytes && size)
        return kParamErr;
    const auto* b = static_cast<const uint8_t*>(bytes);
    // A size of 0 stores an empty property, which hasProperty still reports as present. An
    // existing value under the same pair is replaced.
    properties_[{creator, tag}] = size ? std::vector<uint8_t>(b, b + size) : std::vector<uint8_t>();
    return kNoErr;
}

int32_t View::getProperty(FourCharCode creator, FourCharCode tag, size_t bufferSize, size_t* actualSize,
                          void* buffer) const
{
    const std::vector<uint8_t>* b = propertyBytes(creator, tag);
    if (!b)
        return kPropertyNotFoundErr;
    // Reports the full stored size even when the buffer is smaller: for an 8-byte property and a
    // 4-byte buffer, 4 bytes are copied, 8 is reported and the result is still kNoErr.
    if (actualSize)
        *actualSize = b->size();
    if (buffer && bufferSize)
        std::memcpy(buffer, b->data(), std::min(bufferSize, b->size()));
    return kNoErr;
}

int32_t View::getPropertySize(FourCharCode creator, FourCharCode tag, size_t* size) const
{
    const std::vector<uint8_t>* b = propertyBytes(creator, tag);
    if (!b)
        return kPropertyNotFoundErr;
    if (size)
        *size = b->size();
    return kNoErr;
}

bool View::hasProperty(FourCharCode creator, FourCharCode tag) const
{
    return propertyBytes(creator, tag) != nullptr;
}

int32_t View::removeProperty(FourCharCode creator, FourCharCode tag)
{
    return properties_.erase({creator, tag}) ? kNoErr : kPropertyNotFoundErr;
}

// The pointer leads into the map: adding other properties leaves it valid, removing this one does
// not, and setting it again changes the bytes behind it.
const std::vector<uint8_t>* View::propertyBytes(FourCharCode creator, FourCharCode tag) const
{
    auto it = properties_.find({creator, tag});
    return it == properties_.end() ? nullptr : &it->second;
}

// Objects live in a map apart from the byte properties, so one (creator, tag) pair can hold both.
// A null object removes the entry.
void View::setObjectPropertyImpl(FourCharCode creator, FourCharCode tag, std::shared_ptr<void> object,
                                 const char* typeName)
{
    if (!object) {
        objects_.erase({creator, tag});
        return;
    }
    objects_[{creator, tag}] = ObjectProperty{std::move(object), typeName};
}

std::shared_ptr<void> View::objectPropertyImpl(FourCharCode creator, FourCharCode tag, const char* typeName) const
{
    auto it = objects_.find({creator, tag});
    // Compares the text of the type names, since typeName is kept as a string. A mismatch looks
    // the same to the caller as an absent object.
    if (it == objects_.end() || it->second.typeName != typeName)
        return nullptr;
    return it->second.object;
}

bool View::removeObjectProperty(FourCharCode creator, FourCharCode tag)
{
    return objects_.erase({creator, tag}) != 0;
}

void View::setWindowRecursive(Window* window)
{
    forEach([window](View& v) {
        // The old window must hear of the departure while v.window_ still names it. A move within
        // one window skips the call.
        if (v.window_ && v.window_ != window)
            v.window_->viewLeaving(&v);
        v.window_ = window;
    });
}

int32_t View::addSubview(ViewPtr child)
{
    if (!child)
        return kParamErr;
    // A parented view already has an owner in its parent's children_; embedIn is the call that
    // moves it.
    if (child->parent_ || child.get() == this)
        return kEmbedErr;
    View* c = child.get();
    c->parent_ = this;
    children_.push_back(std::move(child));
    c->setWindowRecursive(window_);
    setNeedsDisplay();
    return kNoErr;
}

int32_t View::embedIn(View* newParent)
{
    if (!newParent)
        return kParamErr;
    // Embedding a view into itself or its own subtree would cut that branch loose as a cycle that
    // owns itself.
    if (!parent_ || contains(newParent))
        return kEmbedErr;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const ViewPtr& p) { return p.get() == this; });
    if (it == siblings.end())
        return kEmbedErr;
    // Ownership moves to a local first, so erase drops an empty pointer and the view is neither
    // destroyed nor sent a dispose event.
    ViewPtr self = std::move(*it);
    siblings.erase(it);
    parent_->setNeedsDisplay();
    parent_ = newParent;
    newParent->children_.push_back(std::move(self));
    setWindowRecursive(newParent->window_);
    newParent->setNeedsDisplay();
    return kNoErr;
}

// The caller receives the only owner; letting the result go destroys the view and its subviews,
// dispose events included.
ViewPtr View::removeFromParent()
{
    if (!parent_)
        return nullptr;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const ViewPtr& p) { return p.get() == this; });
    if (it == siblings.end())
        return nullptr;
    ViewPtr self = std::move(*it);
    siblings.erase(it);
    parent_->setNeedsDisplay();
    parent_ = nullptr;
    setWindowRecursive(nullptr);
    return self;
}

// With duplicate identifiers the first match wins, parents before their subviews and earlier
// siblings before later ones.
View* View::findView(ViewID id)
{
    if (id_ == id)
        return this;
    for (auto& c : children_)
        if (View* v = c->findView(id))
            return v;
    return nullptr;
}

View* View::findViewByName(std::string_view name)
{
    // Unnamed views have an empty name, so an empty search would otherwise match the first of
    // them.
    if (name.empty())
        return nullptr;
    if (name_ == name)
        return this;
    for (auto& c : children_)
        if (View* v = c->findViewByName(name))
            return v;
    return nullptr;
}

// Climbs from `other` through its parents, so the cost depends on depth rather than on the size of
// the tree. Null gives false.
bool View::contains(const View* other) const
{
    for (const View* v = other; v; v = v->parent_)
        if (v == this)
            return true;
    return false;
}

void View::forEach(const std::function<void(View&)>& fn)
{
    fn(*this);
    // Indexes and rereads the size each time, so `fn` may append subviews, which are then visited
    // too. It must not destroy the view it is given, whose children_ is read right after.
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->forEach(fn);
}

void View::setNeedsDisplay()
{
    // Counted even when the view is in no window and nobody is told.
    ++displayRequests_;
    if (window_)
        window_->viewChanged(this);
}

void View::noteChanged()
{
    setNeedsDisplay();
}

// Gives the next target up: the parent view, for a root view its window, and the shared
// application for a view in neither.
EventTarget* View::parentTarget() const
{
    if (parent_)
        return parent_;
    if (window_)
        return window_;
    return &Application::shared();
}

int32_t View::standardHandler(Event& e)
{
    // Draws only for an event that names this very view and carries a context; a draw event for
    // another view stays unhandled here.
    if (e.is(kEventClassControl, kEventControlDraw) && e.view == this && e.context) {
        DrawStandardLook(*this, e.context);
        return kNoErr;
    }
    return kEventNotHandledErr;
}

void View::sendDisposeEvents()
{
    // Set before the event goes out, so a pass that reaches this view again skips it. The view
    // hears first and its subviews after, all of them still whole.
    disposing_ = true;
    Event e(kEventClassControl, kEventControlDispose);
    e.view = this;
    e.window = window_;
    SendEvent(this, e);
    for (size_t i = 0; i < children_.size(); ++i) {
        View* c = children_[i].get();
        if (c && !c->disposing_)
            c->sendDisposeEvents();
    }
}

} // namespace toolkit

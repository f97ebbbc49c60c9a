#pragma once

// The kinds of views with calls of their own. Every class is made by
// View::create with its kind (or its own create); AsKind<T>(view) gives the
// class for a View* (null when the view is of another kind).

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/system/export.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/view.h"

typedef struct _cairo_surface cairo_surface_t;

#include "platform/toolkit/image.h"

namespace toolkit {

/// Static texts, push buttons, check boxes, radio buttons, group boxes and
/// containers need nothing beyond View. A check box's value is 0 (off), 1
/// (on) or 2 (mixed); clicking one toggles it between 0 and 1. A radio
/// button's value is 0 or 1.

/// A radio group holds radio buttons as subviews; its value is the 1-based
/// index (among its radio buttons) of the button that is on, 0 for none.
class ONDAK_PLATFORM_API RadioGroup final : public View {
public:
    static constexpr ViewKind kKind = ViewKind::RadioGroup;
    /// The radio buttons among the subviews, in order (borrowed).
    std::vector<View*> buttons() const;

private:
    friend class View;
    using View::View;
    void valueDidChange() override;
    int32_t standardHandler(Event& event) override;
};

/// Popup buttons and menu buttons own a menu. A popup's value is the chosen
/// item; its maximum follows the menu's item count.
class ONDAK_PLATFORM_API MenuControl : public View {
public:
    /// Borrowed; never null (an empty menu until one is given).
    Menu* menu() const { return menu_.get(); }
    /// Replaces the menu; the control owns it.
    void setMenu(std::unique_ptr<Menu> menu);
    /// Menu buttons: the item last chosen (0 before any).
    uint16_t menuValue() const { return menuValue_; }
    void setMenuValue(uint16_t item) { menuValue_ = item; }
    /// The chosen item of a popup (borrowed) or null.
    MenuItem* selectedItem() const;

protected:
    MenuControl(ViewKind kind, ViewID id, Rect frame);
    ~MenuControl() override;

private:
    friend class View;
    friend class Menu;
    void menuChanged();
    std::unique_ptr<Menu> menu_;
    uint16_t menuValue_ = 0;
};

class ONDAK_PLATFORM_API PopupButton final : public MenuControl {
public:
    static constexpr ViewKind kKind = ViewKind::PopupButton;

private:
    friend class View;
    using MenuControl::MenuControl;
};

class ONDAK_PLATFORM_API MenuButton final : public MenuControl {
public:
    static constexpr ViewKind kKind = ViewKind::MenuButton;

private:
    friend class View;
    using MenuControl::MenuControl;
};

/// What a key filter answers.
enum class KeyFilterResult { Pass, Block };
/// Runs for every key the field is about to handle; it may change the
/// character. Part of the field's own handling of typed text.
using KeyFilter = std::function<KeyFilterResult(View& field, char16_t* charCode, uint32_t* modifiers)>;

/// Editable text. The text is kept as UTF-16; lengths and the selection
/// count UTF-16 code units.
class ONDAK_PLATFORM_API TextField : public View {
public:
    static constexpr ViewKind kKind = ViewKind::TextField;

    std::string text() const;
    const std::u16string& textUtf16() const { return text_; }
    /// Replaces the whole text; the caret goes to the end. No event is sent.
    void setText(std::string_view utf8);
    void setTextUtf16(std::u16string text);
    /// Length in UTF-16 code units.
    size_t length() const { return text_.size(); }

    /// Selection [start, end) in code units; start == end is the caret.
    size_t selectionStart() const { return selStart_; }
    size_t selectionEnd() const { return selEnd_; }
    /// Clamped to the text.
    void setSelection(size_t start, size_t end);
    void selectAll() { setSelection(0, text_.size()); }

    /// Replaces the selection with `text` (the edit a typed key makes).
    void insertText(std::u16string_view text);
    /// The edit the key `charCode` makes (backspace, delete, arrows, home,
    /// end, or a printable character). False when the key is not an edit
    /// (return, tab, escape...).
    bool applyKey(char16_t charCode);

    bool isPassword() const { return password_; }
    /// A password field draws bullets; its text() is the typed text.
    void setPassword(bool password)
    {
        password_ = password;
        setNeedsDisplay();
    }
    /// A secret field (an accounting code) may show its text, but the text
    /// never goes into diagnostics; a password field is always secret.
    bool isSecret() const { return secret_ || password_; }
    void setSecret(bool secret) { secret_ = secret; }
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    const KeyFilter& keyFilter() const { return keyFilter_; }
    void setKeyFilter(KeyFilter filter) { keyFilter_ = std::move(filter); }

    bool acceptsFocus() const override { return true; }

protected:
    friend class View;
    using View::View;
    int32_t standardHandler(Event& event) override;

private:
    std::u16string text_;
    size_t selStart_ = 0;
    size_t selEnd_ = 0;
    bool password_ = false;
    bool secret_ = false;
    bool readOnly_ = false;
    KeyFilter keyFilter_;
};

/// A text field with a list of items to choose from.
class ONDAK_PLATFORM_API ComboBox final : public TextField {
public:
    static constexpr ViewKind kKind = ViewKind::ComboBox;

    size_t itemCount() const { return items_.size(); }
    /// UTF-8 text of item `index` (0-based); empty when out of range.
    std::string itemText(size_t index) const;
    void appendItem(std::string text)
    {
        items_.push_back(std::move(text));
        setNeedsDisplay();
    }
    /// Inserts before `index` (0-based; clamped to the end).
    void insertItem(size_t index, std::string text);
    /// False when out of range.
    bool removeItem(size_t index);
    void removeAllItems()
    {
        items_.clear();
        setNeedsDisplay();
    }
    const std::vector<std::string>& items() const { return items_; }

private:
    friend class View;
    using TextField::TextField;
    std::vector<std::string> items_;
};

/// Up and down arrows; value, minimum, maximum and the step (increment).
class ONDAK_PLATFORM_API LittleArrows final : public View {
public:
    static constexpr ViewKind kKind = ViewKind::LittleArrows;
    int32_t increment() const { return increment_; }
    void setIncrement(int32_t step) { increment_ = step; }

private:
    friend class View;
    using View::View;
    int32_t increment_ = 1;
};

class ONDAK_PLATFORM_API Slider final : public View {
public:
    static constexpr ViewKind kKind = ViewKind::Slider;
    /// Tick marks shown under the track (0 for none).
    int32_t tickCount() const { return ticks_; }
    void setTickCount(int32_t ticks) { ticks_ = ticks; }

private:
    friend class View;
    using View::View;
    int32_t ticks_ = 0;
};

/// An opaque row identity (a pointer or number the caller chooses; never 0).
using ListItemID = uintptr_t;

enum class ListNotification {
    ItemSelected,
    ItemDeselected,
    SelectionChanged,
    ItemDoubleClicked,
};

struct ListColumn {
    FourCharCode property = 0; ///< names the column in data callbacks
    std::string title;         ///< header text shown
    std::string titleKey;      ///< its localization key
    float width = 100;
    bool truncateEnd = true; ///< long texts end with an ellipsis
};

/// Columns and rows of items; rows show what the data callback gives.
class ONDAK_PLATFORM_API ListView final : public View {
public:
    static constexpr ViewKind kKind = ViewKind::ListView;
    /// The text of a cell.
    using DataCallback = std::function<std::string(ListView& list, ListItemID item, FourCharCode property)>;
    /// Called after the selection changes (item 0 for SelectionChanged).
    using NotificationCallback = std::function<void(ListView& list, ListItemID item, ListNotification what)>;
    /// Sort order of two items in a column: negative, 0 or positive.
    using CompareCallback = std::function<int(ListView& list, ListItemID a, ListItemID b, FourCharCode property)>;

    void addColumn(ListColumn column)
    {
        columns_.push_back(std::move(column));
        setNeedsDisplay();
    }
    const std::vector<ListColumn>& columns() const { return columns_; }
    void removeAllColumns()
    {
        columns_.clear();
        setNeedsDisplay();
    }

    void setDataCallback(DataCallback cb) { data_ = std::move(cb); }
    void setNotificationCallback(NotificationCallback cb) { notify_ = std::move(cb); }
    void setCompareCallback(CompareCallback cb) { compare_ = std::move(cb); }

    /// Appends items (0 and items already present are ignored); rows keep the
    /// sort order when a sort column is set.
    void addItems(const std::vector<ListItemID>& items);
    /// Removes items (also from the selection, with notifications).
    void removeItems(const std::vector<ListItemID>& items);
    void removeAllItems();
    size_t itemCount() const { return rows_.size(); }
    /// The item of row `row` (0-based, in shown order), 0 when out of range.
    ListItemID itemAtRow(size_t row) const { return row < rows_.size() ? rows_[row] : 0; }
    /// Row of `item`, or -1.
    int64_t rowOfItem(ListItemID item) const;
    const std::vector<ListItemID>& rows() const { return rows_; }
    /// Asks for the rows to be shown again (data changed).
    void updateItems()
    {
        resort();
        setNeedsDisplay();
    }
    /// The text the data callback gives (empty without one).
    std::string cellText(ListItemID item, FourCharCode property);

    /// Selected items in row order.
    std::vector<ListItemID> selectedItems() const;
    bool isSelected(ListItemID item) const { return selection_.count(item) != 0; }
    /// Replaces the selection (unknown items are ignored; more than one only
    /// with multiple selection); sends the notifications.
    void setSelection(const std::vector<ListItemID>& items);
    bool allowsMultipleSelection() const { return multiple_; }
    void setAllowsMultipleSelection(bool allow) { multiple_ = allow; }

    /// Sorting: by the column's property, ascending unless told otherwise;
    /// property 0 keeps insertion order.
    void setSortColumn(FourCharCode property, bool ascending = true);
    FourCharCode sortColumn() const { return sortProperty_; }
    bool sortAscending() const { return ascending_; }

    /// The notification callback for a double click on `item`.
    void notifyDoubleClick(ListItemID item);

    bool acceptsFocus() const override { return true; }

private:
    friend class View;
    using View::View;
    void resort();
    std::vector<ListColumn> columns_;
    std::vector<ListItemID> rows_;
    std::set<ListItemID> selection_;
    DataCallback data_;
    NotificationCallback notify_;
    CompareCallback compare_;
    FourCharCode sortProperty_ = 0;
    bool ascending_ = true;
    bool multiple_ = false;
};

/// Tabs along the top; the panes are ordinary subviews that the system
/// shows and hides (UpdateTabControl).
class ONDAK_PLATFORM_API TabControl final : public View {
public:
    static constexpr ViewKind kKind = ViewKind::TabControl;
    struct Tab {
        std::string title;
        std::string titleKey;
        bool enabled = true;
    };
    /// Appends a tab; the maximum follows the tab count.
    void addTab(std::string title, std::string key = {});
    int32_t setTabTitle(size_t index1, std::string title, std::string key = {});
    const std::vector<Tab>& tabs() const { return tabs_; }
    /// 1-based index of the tab with that key (or title); 0 when none.
    int32_t findTab(const std::string& keyOrTitle) const;

private:
    friend class View;
    using View::View;
    std::vector<Tab> tabs_;
};

/// Shows a picture: a decoded image (shared) drawn at its natural size,
/// centred.
class ONDAK_PLATFORM_API ImageView final : public View {
public:
    static constexpr ViewKind kKind = ViewKind::ImageView;
    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image)
    {
        image_ = std::move(image);
        setNeedsDisplay();
    }
    /// The file name the image came from (for scripts and diagnostics).
    const std::string& imageName() const { return imageName_; }
    void setImageName(std::string name) { imageName_ = std::move(name); }

private:
    friend class View;
    using View::View;
    std::shared_ptr<Image> image_;
    std::string imageName_;
};

/// Scrolling multi-line text. Read-only views refuse typed text but take
/// setText.
class ONDAK_PLATFORM_API TextView final : public TextField {
public:
    static constexpr ViewKind kKind = ViewKind::TextView;
    float fontSize() const { return fontSize_; }
    void setFontSize(float points)
    {
        fontSize_ = points;
        setNeedsDisplay();
    }
    bool wrapsLines() const { return wraps_; }
    void setWrapsLines(bool wraps) { wraps_ = wraps; }
    /// Options of the text view kit by tag, on or off.
    void setOption(FourCharCode tag, bool on);
    bool option(FourCharCode tag) const;
    /// First line shown (scrolling).
    int32_t firstVisibleLine() const { return firstLine_; }
    void scrollToLine(int32_t line)
    {
        firstLine_ = line < 0 ? 0 : line;
        setNeedsDisplay();
    }

private:
    friend class View;
    using TextField::TextField;
    float fontSize_ = 12;
    bool wraps_ = true;
    int32_t firstLine_ = 0;
    std::map<FourCharCode, bool> options_;
};

/// Hours, minutes and seconds of a day.
class ONDAK_PLATFORM_API TimeField final : public View {
public:
    static constexpr ViewKind kKind = ViewKind::TimeField;
    int32_t hour() const { return hour_; }
    int32_t minute() const { return minute_; }
    int32_t second() const { return second_; }
    /// kParamErr (and nothing changed) outside 0-23, 0-59, 0-59.
    int32_t setTime(int32_t hour, int32_t minute, int32_t second);
    /// Empties the field (shows --:--:--); the time reads 0:00:00.
    void clear();
    bool isCleared() const { return cleared_; }
    bool acceptsFocus() const override { return true; }

private:
    friend class View;
    using View::View;
    int32_t hour_ = 0;
    int32_t minute_ = 0;
    int32_t second_ = 0;
    bool cleared_ = true;
};

/// A view drawn by its owner: the draw handler runs for every drawing (after
/// any kEventControlDraw handlers that leave the event unhandled).
class ONDAK_PLATFORM_API CustomView final : public View {
public:
    static constexpr ViewKind kKind = ViewKind::Custom;
    /// Draws the view into `cr`, bounds at (0, 0).
    using DrawHandler = std::function<void(View& view, cairo_t* cr)>;
    void setDrawHandler(DrawHandler handler)
    {
        draw_ = std::move(handler);
        setNeedsDisplay();
    }
    const DrawHandler& drawHandler() const { return draw_; }
    /// Whether the view takes the keyboard focus (a swatch does).
    void setAcceptsFocus(bool accepts) { focusable_ = accepts; }
    bool acceptsFocus() const override { return focusable_; }
    /// The kind code the system gives its custom class ('cSwh').
    FourCharCode classKind() const { return classKind_; }
    void setClassKind(FourCharCode kind) { classKind_ = kind; }

private:
    friend class View;
    using View::View;
    DrawHandler draw_;
    bool focusable_ = false;
    FourCharCode classKind_ = 0;
};

template <class T>
struct KindOf {
    static constexpr bool matches(ViewKind k) { return k == T::kKind; }
};
template <>
struct KindOf<MenuControl> {
    static constexpr bool matches(ViewKind k) { return k == ViewKind::PopupButton || k == ViewKind::MenuButton; }
};
template <>
struct KindOf<TextField> {
    static constexpr bool matches(ViewKind k)
    {
        return k == ViewKind::TextField || k == ViewKind::ComboBox || k == ViewKind::TextView;
    }
};

/// The view as class T when its kind matches, else null. Borrowed.
template <class T>
T* AsKind(View* view)
{
    return view && KindOf<T>::matches(view->kind()) ? static_cast<T*>(view) : nullptr;
}
template <class T>
const T* AsKind(const View* view)
{
    return view && KindOf<T>::matches(view->kind()) ? static_cast<const T*>(view) : nullptr;
}

} // namespace toolkit

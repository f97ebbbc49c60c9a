#pragma once

// A print dialog of our own around the built OndakAccounting bundle: a
// "Print" window with a container for the pane and Cancel and Print
// buttons, a print session, and an event source that carries out queued
// user actions while a dialog of the plug-in runs modally.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "accounting/accounting_context.h"
#include "platform/plist/plist.h"
#include "platform/printing/plugin_host.h"
#include "platform/printing/print_session.h"
#include "platform/toolkit/toolkit.h"
#include "platform/printing/pde_interface.h"

namespace accounting_test {

using toolkit::View;
using toolkit::Window;

/// Carries out one queued action per step of a modal loop and records the
/// windows that were shown.
class QueuedUser final : public toolkit::EventSource {
public:
    using Action = std::function<void(Window& modal)>;
    std::deque<Action> actions;
    std::vector<std::string> shownWindows;
    std::vector<std::string> shownTitles;
    int beeps = 0;

    int32_t runNextEvent(Window& modal) override
    {
        if (actions.empty())
            return -1;
        Action next = std::move(actions.front());
        actions.pop_front();
        next(modal);
        return 0;
    }
    void windowShown(Window& window) override
    {
        shownWindows.push_back(window.name());
        shownTitles.push_back(window.title());
    }
    void beeped() override { ++beeps; }
};

inline std::string BundlePath()
{
    return std::string(ONDAK_BINARY_DIR) + "/bundles/OndakAccounting.plugin";
}

/// One dialog with the accounting pane; the pane is set up and opened by
/// start(), torn down by the destructor.
class AccountingDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_EQ(
            printing::LoadPlugIn(BundlePath(), kOndakPDEPlugInTypeString, kOndakPDEInterfaceString, &plugIn_, &error),
            0)
            << error;
        window_ = Window::create("Print", {0, 0, 460, 460}, toolkit::WindowKind::Document);
        auto pane = View::create(toolkit::ViewKind::Container, {toolkit::FourCC("TDlg"), 1}, {20, 20, 420, 380});
        pane_ = pane.get();
        window_->root()->addSubview(std::move(pane));
        auto cancel = View::create(toolkit::ViewKind::PushButton, {toolkit::FourCC("TDlg"), 2}, {260, 420, 80, 24});
        cancel->setCommand(toolkit::FourCC("not!"));
        window_->root()->addSubview(std::move(cancel));
        auto print = View::create(toolkit::ViewKind::PushButton, {toolkit::FourCC("TDlg"), 3}, {350, 420, 80, 24});
        print->setCommand(toolkit::FourCC("ok  "));
        print_ = print.get();
        window_->root()->addSubview(std::move(print));
        previousSource_ = toolkit::Application::shared().setEventSource(&user_);
    }

    void TearDown() override
    {
        finish();
        toolkit::Application::shared().setEventSource(previousSource_);
        window_.reset();
    }

    PlugInIntfVTable& table() const { return *static_cast<PlugInIntf*>(plugIn_.interface)->vtable; }

    /// Prologue, Initialize with the container and the session, the
    /// dialog's load and (unless told not to) Open.
    void start(bool open = true)
    {
        OndakValueRef kind = nullptr;
        OndakValueRef title = nullptr;
        ASSERT_EQ(table().Prologue(&context_, &creator_, &kind, &title, &maxWidth_, &maxHeight_), 0);
        kind_ = TakeString(kind);
        title_ = TakeString(title);
        prologued_ = true;
        PMPDEFlags flags = 0;
        ASSERT_EQ(table().Initialize(context_, &flags, 0, reinterpret_cast<OndakViewRef>(pane_), sessionRef()), 0);
        ASSERT_EQ(table().Sync(context_, sessionRef(), 1), 0);
        if (!open)
            return;
        ASSERT_EQ(table().Open(context_), 0);
        opened_ = true;
    }

    /// Presses Print: the OK command through the window. The answer the
    /// dialog sees (-9874: nobody stopped the print).
    int32_t pressPrint() { return toolkit::SendCommand(window_.get(), toolkit::FourCC("ok  "), print_); }

    /// Stores the pane into the tickets (Sync 0).
    int32_t store() { return table().Sync(context_, sessionRef(), 0); }

    void finish()
    {
        if (opened_) {
            table().Close(context_);
            opened_ = false;
        }
        if (prologued_) {
            table().Terminate(context_, 0);
            prologued_ = false;
        }
        if (plugIn_.interface) {
            void* object = plugIn_.interface;
            table().plugInHeader.Release(&object);
            plugIn_.interface = nullptr;
        }
        printing::ReleasePlugInInstance(&plugIn_);
    }

    OndakPrintSessionRef sessionRef() { return reinterpret_cast<OndakPrintSessionRef>(&session_); }
    printing::Ticket& settings() { return session_.printSettings(); }

    void setNumber(const char* key, int32_t value)
    {
        settings().setItem(key, plist::Number::createInt32(value).get(), "test");
    }
    void setString(const char* key, const std::string& value)
    {
        settings().setItem(key, plist::String::create(value).get(), "test");
    }
    /// The number stored under `key`; INT32_MIN when there is none.
    int32_t number(const char* key)
    {
        const auto* n = plist::As<plist::Number>(settings().getItem(key));
        int32_t v = INT32_MIN;
        if (!n || !n->getInt32(v))
            return INT32_MIN;
        return v;
    }
    /// The string stored under `key`; "<none>" when there is none.
    std::string string(const char* key)
    {
        const auto* s = plist::As<plist::String>(settings().getItem(key));
        return s ? s->utf8() : "<none>";
    }

    /// A view of the pane (or of the running accounting dialog) by number.
    View* pane(int32_t id) const { return window_->findView({kAccountingSignature, id}); }
    AccountingContext* record() const { return reinterpret_cast<AccountingContext*>(context_); }

    static std::string TakeString(OndakValueRef value)
    {
        std::string text;
        const long length = OndakStringGetUTF8(value, nullptr, 0);
        if (length >= 0) {
            text.resize(static_cast<size_t>(length) + 1);
            OndakStringGetUTF8(value, text.data(), text.size());
            text.resize(static_cast<size_t>(length));
        }
        OndakValueRelease(value);
        return text;
    }

    printing::LoadedPlugIn plugIn_;
    printing::PrintSession session_;
    std::unique_ptr<Window> window_;
    View* pane_ = nullptr;
    View* print_ = nullptr;
    QueuedUser user_;
    toolkit::EventSource* previousSource_ = nullptr;
    PMPDEContext context_ = 0;
    OSType creator_ = 0;
    std::string kind_;
    std::string title_;
    uint32_t maxWidth_ = 0;
    uint32_t maxHeight_ = 0;
    bool prologued_ = false;
    bool opened_ = false;
};

/// The view of a modal window by number.
inline View* In(Window& window, int32_t id)
{
    return window.findView({kAccountingSignature, id});
}

inline std::string FieldText(View* view)
{
    auto* field = toolkit::AsKind<toolkit::TextField>(view);
    return field ? field->text() : "<not a field>";
}

} // namespace accounting_test

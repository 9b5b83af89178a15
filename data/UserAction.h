// Every user action (a slot, a menu or toolbar action, a dialog button) runs inside
// runUserAction: a handler that has said what it had to say ends the whole action with
// Abort(), and nothing after it runs, in the handler or its callers. An error nobody handled
// is shown once as an error box. Nothing of this ever crosses Qt's event loop.
#pragma once

#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>

struct SilentAbort
{
};

// Ends the current user action without a further message.
[[noreturn]] void Abort();

// Runs one user action; returns false when it was aborted or failed.
bool runUserAction(const std::function<void()> &action);

namespace UserActionDetail {
// Calls the slot with the signal's arguments, or with none when it takes none. A function
// template of its own: clang does not discard the other branch of an "if constexpr" that sits
// in a lambda nested in a generic lambda.
template <typename Fn, typename... Args>
void invoke(const Fn &fn, Args &&...args)
{
    if constexpr (std::is_invocable_v<const Fn &, Args...>)
        runUserAction([&] { fn(std::forward<Args>(args)...); });
    else
        runUserAction([&] { fn(); }); // the slot does not want the signal's arguments
}
} // namespace UserActionDetail

// connect() for user actions: the slot runs inside runUserAction.
template <typename Sender, typename Signal, typename Fn>
QMetaObject::Connection connectAction(const Sender *sender, Signal signal, const QObject *context, Fn fn)
{
    return QObject::connect(sender, signal, context, [fn = std::move(fn)](auto &&...args) -> void {
        UserActionDetail::invoke(fn, std::forward<decltype(args)>(args)...);
    });
}

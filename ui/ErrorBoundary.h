#pragma once

#include "store/Errors.h"

#include <type_traits>
#include <utility>

namespace glucalog {

// What the program's application implements to show a failure that ended a handler.
class FailureDisplay
{
public:
    virtual void displayFailure(const QString &message) = 0;

protected:
    ~FailureDisplay() = default;
};

// Shows a failure that ended a handler: through the application when it is a
// FailureDisplay, else in a message box; without a screen (the offscreen
// platform of glucalog-cli) on the error output, since no one could close a box.
void showHandlerFailure(const QString &message);

// A screen's handler as a slot: connect(button, &QPushButton::clicked, this,
// guarded([this] { btnSaveClick(); })). The handler runs inside runHandler and
// takes the signal's arguments as a plain lambda would (all of them, or as many
// leading ones as it declares).
template <typename Handler>
auto guarded(Handler handler)
{
    return [handler = std::move(handler)]<typename... Args>(Args &&...args) -> void
        requires std::is_invocable_v<const Handler &, Args...>
    {
        runHandler([&] { handler(std::forward<Args>(args)...); }, showHandlerFailure);
    };
}

} // namespace glucalog

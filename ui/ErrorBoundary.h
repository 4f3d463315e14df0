#pragma once

#include "store/Errors.h"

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

// A screen's handler as a slot, its failure shown:
// connect(button, &QPushButton::clicked, this, guarded([this] { btnSaveClick(); })).
template <typename Handler>
auto guarded(Handler handler)
{
    return insideBoundary(std::move(handler), showHandlerFailure);
}

} // namespace glucalog

#pragma once

#include <QString>

#include <stdexcept>
#include <type_traits>
#include <utility>

namespace glucalog {

// An operation that fails raises this with the text the user should read;
// the application's handler shows it in a message box.
class GlucalogError : public std::runtime_error
{
public:
    explicit GlucalogError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The one error boundary of a handler: runs it, gives the message of a failure
// it raises to `show`, and returns. Every slot runs its handler through this
// (ui/ErrorBoundary.h for the screens), so no exception crosses Qt's signal
// dispatch; the application's notify only catches what an event handler lets out.
template <typename Handler, typename Show>
void runHandler(Handler &&handler, Show &&show)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const GlucalogError &e) {
        show(e.message());
    } catch (const std::exception &e) {
        show(QString::fromLocal8Bit(e.what()));
    }
}

// A slot for connect(): the handler inside runHandler. It takes the signal's
// arguments as a plain lambda would (all of them, or as many leading ones as
// it declares).
template <typename Handler, typename Show>
auto insideBoundary(Handler handler, Show show)
{
    return [handler = std::move(handler), show = std::move(show)]<typename... Args>(Args &&...args) -> void
        requires std::is_invocable_v<const Handler &, Args...>
    {
        runHandler([&] { handler(std::forward<Args>(args)...); }, show);
    };
}

} // namespace glucalog

#pragma once

#include <QString>
#include <stdexcept>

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

} // namespace glucalog

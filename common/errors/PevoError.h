#pragma once

#include <QString>
#include <stdexcept>

namespace pevo {

// Failure of the table layer or of a rule; the command that caused it decides what the user sees.
class PevoError : public std::runtime_error {
public:
    explicit PevoError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) { }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace pevo

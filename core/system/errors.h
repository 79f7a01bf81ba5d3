#pragma once

#include <QString>

#include <stdexcept>

namespace orvik {

// Base of the hub's own exceptions: carries a ready text (UTF-8 in what()).
class HubError : public std::runtime_error {
public:
    explicit HubError(const QString& message)
        : std::runtime_error(message.toStdString()), _message(message) {}
    const QString& message() const noexcept { return _message; }

private:
    QString _message;
};

// The platform's format error: malformed outside input.
class FormatError : public HubError {
public:
    using HubError::HubError;
};

// The platform's type error: a value of the wrong type.
class TypeError : public HubError {
public:
    using HubError::HubError;
};

// An operation this platform does not offer.
class UnsupportedError : public HubError {
public:
    using HubError::HubError;
};

// A programming error: a rule of use was broken (not for the user's eyes).
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

} // namespace orvik

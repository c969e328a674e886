#pragma once
// The program's own error family. Every failure Quillon detects itself is thrown as one of these,
// by value, and caught by reference; each carries exactly one message text for the user.
#include <stdexcept>
#include <string>

class Error : public std::exception {
public:
    explicit Error(std::string message) : text_(std::move(message)) {}
    const std::string& message() const noexcept { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// Raised by the table layer and by field access by name.
class DatabaseError : public Error {
public:
    using Error::Error;
    // "<name>: Invalid Field."
    static DatabaseError invalidField(const std::string& name) { return DatabaseError(name + ": Invalid Field."); }
};

// Raised by the directory scanner.
class FileBufferError : public Error {
public:
    using Error::Error;
};

// A failed library file operation: the standard text for errno, taken when the object is made.
class SystemError : public Error {
public:
    SystemError();                               // strerror(errno)
    explicit SystemError(int errorNumber);       // strerror(errorNumber)
    SystemError(std::string message, int errorNumber);   // a message of its own, and the cause
    int errorNumber() const noexcept { return errorNumber_; }

private:
    int errorNumber_;
};

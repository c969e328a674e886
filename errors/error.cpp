/*
 * Builds each SystemError's message from strerror's text or from the caller's own message, keeping
 * the number.
 */
#include "errors/error.h"

#include <cerrno>
#include <cstring>
#include <utility>

// Reads errno when the object is built, so it must be made before another library call can change
// it.
SystemError::SystemError() : SystemError(errno) {}

SystemError::SystemError(int errorNumber) : Error(std::strerror(errorNumber)), errorNumber_(errorNumber) {}

SystemError::SystemError(std::string message, int errorNumber) : Error(std::move(message)), errorNumber_(errorNumber) {}

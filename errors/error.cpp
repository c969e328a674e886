#include "errors/error.h"

#include <cerrno>
#include <cstring>

SystemError::SystemError() : SystemError(errno) {}

SystemError::SystemError(int errorNumber) : Error(std::strerror(errorNumber)), errorNumber_(errorNumber) {}

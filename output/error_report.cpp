/*
 * Reports an error by writing its message text to the screen.
 */
#include "output/error_report.h"

#include "ui/screen.h"

void reportLine(const Error& error) {
    theScreen->newLine(1);
    theScreen->writeTty(error.message().c_str());
}

/*
 * Builds "Quillon v" plus the application's revision printed with three decimals, and paints it as
 * the desktop's status line.
 */
#include "shell/banner.h"

#include <cstdio>

#include "shell/application.h"
#include "ui/screen.h"

std::string bannerText(const Application& application)
{
    char revision[32];
    std::snprintf(revision, sizeof revision, "%.*f", 3, static_cast<double>(application.revision));
    return std::string("Quillon v") + revision;
}

void showBanner(const Application& application)
{
    theScreen->paintDesktop(bannerText(application).c_str());
}

#pragma once
// The banner on the desktop's status line: the product name and the program revision.
#include <string>

class Application;

// "Quillon v" and the revision with exactly three decimals: "Quillon v1.000" for revision 1.0.
std::string bannerText(const Application& application);

// Paints the desktop with the banner on its status line. The status line stays for the rest of the
// run: every later repaint of the desktop (the menu's, after each action) shows it again.
void showBanner(const Application& application);

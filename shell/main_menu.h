#pragma once
// The interactive mode: the desktop with the banner and the "Quillon Main Menu" with its two entries,
// until Escape.
#include "ui/menu.h"

class Application;
class RetryPrompt;

// "Edit Configuration": the configuration editor on the application's settings.
class EditConfigItem : public MenuItem {
public:
    explicit EditConfigItem(Application& application) : application_(application) {}
    int execute() override;

private:
    Application& application_;
};

// "Sort TICs": one sort run on a screen of its own (shell/sort_action.h).
class SortTicsItem : public MenuItem {
public:
    // Both must outlive the entry.
    SortTicsItem(const Application& application, RetryPrompt& prompt) : application_(application), prompt_(prompt) {}
    int execute() override;

private:
    const Application& application_;
    RetryPrompt& prompt_;
};

// Paints the desktop with the banner, then runs the main menu until Escape. Errors other than those
// the sort action shows in its box pass on.
void runMainMenu(Application& application);

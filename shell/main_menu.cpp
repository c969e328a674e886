/*
 * Builds the main menu with two entries, one running the configuration editor and one running a
 * sort with the interactive retry prompt, and runs it until Escape.
 */
#include "shell/main_menu.h"

#include "shell/application.h"
#include "shell/banner.h"
#include "shell/configuration_editor.h"
#include "shell/interactive_retry_prompt.h"
#include "shell/sort_action.h"

int EditConfigItem::execute()
{
    editConfiguration(application_);
    return 0;
}

int SortTicsItem::execute()
{
    sortTics(application_, prompt_);
    return 0;
}

void runMainMenu(Application& application)
{
    showBanner(application);

    // The prompt and both items are locals that must outlive menu.execute(), since the menu keeps
    // them and SortTicsItem holds a reference to the prompt.
    InteractiveRetryPrompt prompt;
    Menu menu("Quillon Main Menu");
    menu.setPosition(20, 8);
    menu.setWidth(40);
    menu.setColors(14, 1);
    // In this order, so that the digits 1 and 2 choose them.
    EditConfigItem editConfig(application);
    SortTicsItem sortTics(application, prompt);
    editConfig.label = "Edit Configuration";
    sortTics.label = "Sort TICs";
    menu.addItem(editConfig);
    menu.addItem(sortTics);
    menu.execute();
}

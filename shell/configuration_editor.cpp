#include "shell/configuration_editor.h"

#include <memory>

#include "data/database.h"
#include "shell/application.h"
#include "shell/configuration.h"
#include "ui/key_reader.h"
#include "ui/platform/key_codes.h"
#include "ui/screen.h"
#include "ui/table_form.h"
#include "ui/text_window.h"

namespace {

// Both labels are 29 characters, so that the two input areas start in the same column.
constexpr const char* homeLabel = "       Path to VELSETUP.EXE: ";
constexpr const char* fileAreaLabel = " File Area for new TIC dirs: ";

// Runs the form until Escape: Enter on the last field starts it again at the first.
void editFields(TableForm& form)
{
    while (form.run() != Key::escape) {
    }
}

bool confirmSave()
{
    FramedTextWindow question(28, 4, 50, 6);
    question.setColors(15, 2);
    question.open();
    question.clear();
    question.nextLine();
    question.print(" Save changes (Y/N)? ");
    const int key = question.readKey(std::make_unique<KeyReader>("YNyn"));
    question.close();
    return key == 'Y' || key == 'y';
}

}  // namespace

bool normalizeHomePath(std::string* path)
{
    const std::size_t end = path->find_last_not_of(' ');
    path->erase(end == std::string::npos ? 0 : end + 1);
    if (!path->empty() && path->back() != '\\' && path->back() != '/')
        path->push_back('\\');
    return false;
}

void editConfiguration(Application& application)
{
    FramedTextWindow window(2, 3, 77, 9);
    window.frame().setTitle("Quillon Configuration");
    window.setColors(15, 3);

    Database& table = application.configurationTable;
    table.open();   // a table still open since it was created only goes to its first record

    TableForm form(table, 4, 7);
    LabeledField& home = form.addField("VELSETPATH", homeLabel, 3, 5);
    home.input().setStringCheck(normalizeHomePath);
    form.addField("TICAREA", fileAreaLabel, 3, 6);

    window.open();
    window.clear();
    window.print(" <ESC> to return");
    theScreen->setBackground(3);   // the labels take the screen's colours: they stand on cyan
    editFields(form);
    theScreen->setBackground(1);

    if (confirmSave()) {
        // Escape leaves the home field unchecked; the check runs once more before storing.
        home.input().rejects();
        form.storeAll();
        readSettings(application);
    }
    table.close();   // a changed record reaches the file here
    window.close();
}

/*
 * Draws and runs forms. A FieldGroup owns LabeledFields, and each LabeledField wraps one
 * InputField at a fixed label position. run() draws every field, then edits one field at a time
 * through LabeledField::editField, which hands the screen cursor to InputField::edit and puts the
 * colours and cursor back afterwards. The key that ended a field decides the next step: navigation
 * keys and Enter move on once validation passes, and any other key ends the form. The navigation
 * keys are hot keys of theKeyboard only while run() is on the stack, so InputField::edit stops at
 * them only inside a form.
 */
#include "ui/form.h"

#include <algorithm>

#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {
// Tab and Shift-Tab move between fields as Down and Up do, as a terminal user expects.
constexpr int navigationKeys[] = {Key::pageUp, Key::up, Key::pageDown, Key::down, Key::tab, Key::shiftTab};

// The navigation keys end a field only while a form runs; removed again however the form ends.
class NavigationHotKeys {
public:
    NavigationHotKeys() {
        // Adding them makes InputField::isExitKey end a field on these keys; outside a form they
        // reach handleKey, which ignores them.
        for (int key : navigationKeys) theKeyboard->addHotKey(key);
    }
    ~NavigationHotKeys() {
        for (int key : navigationKeys) theKeyboard->removeHotKey(key);
    }
    NavigationHotKeys(const NavigationHotKeys&) = delete;
    NavigationHotKeys& operator=(const NavigationHotKeys&) = delete;
};
}  // namespace

// Column and row come from the screen cursor at construction; addField overwrites both afterwards.
LabeledField::LabeledField(std::unique_ptr<InputField> input)
    : column(theScreen->cursorColumn()), row(theScreen->cursorRow()), input_(std::move(input)) {}

void LabeledField::prepareInputArea() {
    // A foreground of -1 leaves the current colours and whatever is already on screen in the input
    // area.
    if (inputForeground == -1) return;
    theScreen->setForeground(static_cast<std::uint8_t>(inputForeground));
    theScreen->setBackground(static_cast<std::uint8_t>(inputBackground));
    theScreen->setCursor(inputColumn(), row);
    // Blanking the whole width first wipes any longer value drawn there earlier; max keeps a
    // negative width from becoming a huge size_t.
    theScreen->write(std::string(static_cast<std::size_t>(std::max(0, input_->width())), ' '));
}

void LabeledField::drawField() {
    theScreen->setCursor(column, row);
    theScreen->write(label);
    ScreenState state;
    // Saved after the label is written, so the label keeps the current colours and restoreState
    // undoes only the input colours and cursor.
    theScreen->saveState(state);
    prepareInputArea();
    theScreen->setCursor(inputColumn(), row);
    input_->load();
    theScreen->write(input_->text());
    theScreen->restoreState(state);
}

int LabeledField::editField() {
    ScreenState state;
    theScreen->saveState(state);
    prepareInputArea();
    // InputField::edit takes its column and row from the screen cursor, so the cursor must stand
    // on the input column first.
    theScreen->setCursor(inputColumn(), row);
    int key = input_->edit(*theKeyboard);
    theScreen->restoreState(state);
    return key;
}

FieldGroup::FieldGroup(std::uint8_t inputForeground, std::uint8_t inputBackground)
    : inputForeground_(inputForeground), inputBackground_(inputBackground) {}

LabeledField& FieldGroup::addField(std::unique_ptr<InputField> input, const std::string& label, std::uint16_t column,
                                   std::uint16_t row) {
    auto field = std::make_unique<LabeledField>(std::move(input));
    // The trailing blank puts the input one column after the label: "First:" at column 2 becomes
    // "First: ", giving input column 2 + 7 = 9.
    field->label = label + " ";
    field->column = column;
    field->row = row;
    field->inputForeground = inputForeground_;
    field->inputBackground = inputBackground_;
    fields_.push_back(std::move(field));
    return *fields_.back();
}

void FieldGroup::drawAll() {
    for (auto& field : fields_) field->drawField();
}

int FieldGroup::run(LabeledField* start) {
    drawAll();
    // Built before the empty check, so even an empty group adds the keys, and the destructor
    // removes them on every return path.
    NavigationHotKeys navigation;
    if (fields_.empty()) return 0;
    std::size_t count = fields_.size();
    std::size_t current = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // A start that is not in this group leaves editing at the first field.
        if (fields_[i].get() == start) current = i;
    }
    for (;;) {
        // Taken before editing; by the time rejects() runs, edit has already stored the text into
        // the bound value it checks.
        InputField& input = fields_[current]->input();
        int key = fields_[current]->editField();
        bool backwards = key == Key::up || key == Key::pageUp || key == Key::shiftTab;
        bool forwards = key == Key::down || key == Key::pageDown || key == Key::tab;
        if (backwards || forwards || key == Key::enter) {
            // A rejected value re-edits the same field at its kept position.
            if (input.rejects()) continue;
        } else {
            return key;   // Escape or another hot key: no validation on this way out
        }
        if (key == Key::enter && current + 1 == count) return Key::enter;
        int kept = input.position();
        // Wraps both ways: with three fields, Up from index 0 gives (0 + 3 - 1) % 3 = 2, and Down
        // from index 2 gives (2 + 1) % 3 = 0.
        current = backwards ? (current + count - 1) % count : (current + 1) % count;
        InputField& next = fields_[current]->input();
        if (key == Key::enter) {
            next.setPosition(0);
        } else if (keepColumn) {
            next.setPosition(kept);
        }
        if (key == Key::enter || keepColumn) {
            // Keeps the position inside the next field's width and text: position 7 carried into
            // width 4 with four characters gives min(7, min(3, 3)) = 3; an empty text gives a
            // limit of -1, raised to 0.
            int limit = std::min(next.width() - 1, static_cast<int>(next.text().size()) - 1);
            next.setPosition(std::max(0, std::min(next.position(), limit)));
        }
    }
}

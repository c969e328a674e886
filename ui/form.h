#pragma once
// Forms: labelled input fields at fixed places, edited one after another. Enter and Down go to the
// next field, Up to the previous one (both wrapping), PgDn and PgUp likewise; Enter on the last field
// or Escape (or another hot key) ends the form. A field whose value its validation rejects keeps the
// user for the moving keys; Escape leaves anyway, with what was typed already stored.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/input_field.h"

// A label followed by an input field. The input area starts right after the label.
class LabeledField {
public:
    // At the screen cursor, no label, input in red on light grey.
    explicit LabeledField(std::unique_ptr<InputField> input);
    virtual ~LabeledField() = default;

    // The label in the current colours, then the value in the input colours (a foreground of -1:
    // in the current colours). The screen's colours and cursor are put back.
    void drawField();
    // Edits the value in the input area; returns the key that ended editing. Colours and cursor are
    // put back.
    int editField();

    InputField& input() { return *input_; }

    std::uint16_t column;
    std::uint16_t row;
    std::string label;
    int inputForeground = 4;
    int inputBackground = 7;

private:
    void prepareInputArea();   // input colours and a blank input area, when the field has colours
    std::uint16_t inputColumn() const { return static_cast<std::uint16_t>(column + label.size()); }

    std::unique_ptr<InputField> input_;
};

class FieldGroup {
public:
    FieldGroup(std::uint8_t inputForeground, std::uint8_t inputBackground);
    virtual ~FieldGroup() = default;

    // Takes the input field; the label gets one blank after it. Returns the new labelled field.
    LabeledField& addField(std::unique_ptr<InputField> input, const std::string& label, std::uint16_t column,
                           std::uint16_t row);
    void drawAll();
    // Draws every field, then edits from `start` (or the first field). Returns Enter when Enter was
    // pressed on the last field, Escape or another hot key that ended it, 0 for an empty group.
    // Up, Down, PgUp and PgDn are hot keys of theKeyboard while it runs.
    int run(LabeledField* start = nullptr);

    // When true, Up, Down, PgUp and PgDn carry the cursor position over to the next field.
    bool keepColumn = false;

private:
    std::uint8_t inputForeground_;
    std::uint8_t inputBackground_;
    std::vector<std::unique_ptr<LabeledField>> fields_;
};

#pragma once
// NumberField: a double edited with a fixed count of decimals. The decimal point is a landmark, not
// a character: digits left of it are inserted or overwritten, digits right of it always overwrite,
// Backspace and Delete there pull in a "0" so the count of decimals stays. With no decimals the value
// is shown with six decimals less their trailing zeros (the point stays) and edited as plain text.
#include <string>

#include "ui/input_field.h"

class NumberField : public InputField {
public:
    NumberField(double& value, int width, int decimals) : InputField(width), value_(value), decimals_(decimals) {}

    void load() override { text_ = format(value_, decimals_); }
    bool rejects() override { return numberCheck_ != nullptr && numberCheck_(&value_); }
    void insertChar(char character, Keyboard& keyboard) override;
    void handleKey(Keyboard& keyboard) override;

    // "%.*f" with `decimals` digits; with 0, six digits and then trailing zeros removed.
    static std::string format(double value, int decimals);

protected:
    bool acceptsCharacter(int key) const override { return isNumberCharacterAt(key, position_); }
    // The minus sign wipes too, wherever the cursor was left; the loop then takes it at position 0.
    bool clearsOnFirstKey(int key) const override { return isNumberKey(key); }
    void clearForFirstKey() override;
    // Stores the value, then shows it formatted afresh, blanks up to the width.
    void store() override;

private:
    int pointPosition() const;   // -1 without a point
    bool roomLeftOfPoint(int point) const { return point < width_ - decimals_ - 1; }

    double& value_;
    int decimals_;
};

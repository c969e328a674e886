#pragma once
// The input fields for text, whole numbers and yes/no values. The number field with decimals is in
// number_field.h.
#include <cstdint>
#include <string>

#include "ui/input_field.h"

// Text of exactly `width` characters, blank-padded; stored without its trailing blanks.
class StringField : public InputField {
public:
    StringField(std::string& value, int width) : InputField(width), value_(value) {}
    void load() override;
    bool rejects() override { return stringCheck_ != nullptr && stringCheck_(&value_); }

protected:
    bool acceptsCharacter(int key) const override { return isPrintableKey(key); }
    void clearForFirstKey() override;
    void afterEditingKey() override { fitToWidth(); }
    void store() override;

private:
    void fitToWidth();
    std::string& value_;
};

// Decimal digits and a leading minus sign; an empty text stores 0.
class IntegerField : public InputField {
public:
    IntegerField(std::int32_t& value, int width) : InputField(width), value_(value) {}
    void load() override { text_ = std::to_string(value_); }
    bool rejects() override { return integerCheck_ != nullptr && integerCheck_(&value_); }

protected:
    bool acceptsCharacter(int key) const override { return isNumberCharacterAt(key, position_); }
    // The minus sign wipes too, wherever the cursor was left; the loop then takes it at position 0.
    bool clearsOnFirstKey(int key) const override { return isNumberKey(key); }
    void store() override;

private:
    std::int32_t& value_;
};

// One letter, Y or N (y and n are taken as upper case); stores true exactly for Y.
class YesNoField : public InputField {
public:
    explicit YesNoField(bool& value) : InputField(1), value_(value) {}
    void load() override { text_.assign(1, value_ ? 'Y' : 'N'); }
    bool rejects() override { return logicalCheck_ != nullptr && logicalCheck_(&value_); }
    void handleKey(Keyboard&) override {}     // no editing keys in a one-letter field

protected:
    bool acceptsCharacter(int key) const override;
    bool clearsOnFirstKey(int) const override { return false; }
    void putCharacter(int key, Keyboard& keyboard) override;
    void store() override { value_ = !text_.empty() && text_[0] == 'Y'; }

private:
    bool& value_;
};

// The decimal conversion of the editing fields: leading blanks skipped, conversion stops at the first
// character that does not fit, empty text gives 0.
std::int32_t integerFromText(const std::string& text);
double numberFromText(const std::string& text);

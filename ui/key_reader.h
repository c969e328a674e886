#pragma once
// KeyReader: the input field that edits nothing: the program's way of reading one key.
#include <string>
#include <vector>

#include "ui/input_field.h"

class KeyReader : public InputField {
public:
    KeyReader() : InputField(0) {}                       // any key
    explicit KeyReader(std::vector<int> acceptedKeys) : InputField(0), accepted_(std::move(acceptedKeys)) {}
    // The codes of the text's characters: "YNyn" accepts exactly those four keys.
    explicit KeyReader(const std::string& acceptedCharacters);

    void load() override {}
    // Reads keys until one is accepted (no key is special, Escape included) and returns it.
    int edit(Keyboard& keyboard) override;
    bool rejects() override { return false; }

protected:
    bool acceptsCharacter(int) const override { return false; }
    void store() override {}

private:
    std::vector<int> accepted_;                          // empty: any key
};

// One key of any kind from `theKeyboard`, waiting for it.
int waitKey();

#pragma once
// MemoryScreen: a screen driver with no terminal behind it, for tests. The cells, cursor and shape are
// the model that tests assert on; presents are counted.
#include "ui/platform/screen_driver.h"
#include "ui/platform/screen_model.h"

class MemoryScreen : public ScreenDriver {
public:
    void writeCells(int column, int row, const std::uint8_t* cells, int count) override {
        model_.putCells(column, row, cells, count);
    }
    void readCells(int column, int row, std::uint8_t* cells, int count) override {
        model_.getCells(column, row, cells, count);
    }
    void setCursor(int column, int row) override { model_.setCursor(column, row); }
    int cursorColumn() override { return model_.column(); }
    int cursorRow() override { return model_.row(); }
    void setCursorShape(std::uint16_t shape) override { model_.setShape(shape); }
    std::uint16_t cursorShape() override { return model_.shape(); }
    void carriageReturn() override { model_.carriageReturn(); }
    void lineFeed(int count, std::uint8_t fillAttribute) override { model_.lineFeed(count, fillAttribute); }
    void teletype(const char* text, std::size_t length) override { model_.teletype(text, length); }
    void scrollUp(int left, int top, int right, int bottom, int lines, std::uint8_t attribute) override {
        model_.scrollUp(left, top, right, bottom, lines, attribute);
    }
    void present() override { ++presents_; }

    ScreenModel& model() { return model_; }
    int presents() const { return presents_; }

    // Convenience for assertions: `length` characters of one row from `column`.
    std::string text(int column, int row, int length) const {
        return model_.rowText(row).substr(static_cast<std::size_t>(column), static_cast<std::size_t>(length));
    }
    std::uint8_t attribute(int column, int row) const { return model_.attribute(column, row); }

private:
    ScreenModel model_;
    int presents_ = 0;
};

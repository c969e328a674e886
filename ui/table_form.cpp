/*
 * Binds the fields of a table record to form input fields. addField picks a BoundField subclass
 * from the table field's type and builds an input field on its `value` member. It then fetches the
 * record value at once and keeps the binding, while the input field goes to FieldGroup. loadAll
 * and storeAll then move every bound value between the record and those members.
 */
#include "ui/table_form.h"

#include <cctype>

#include "ui/number_field.h"
#include "ui/value_fields.h"

void BoundLogical::fetch() {
    // The cast to unsigned char keeps toupper defined for bytes above 127. Only 'Y', 'y', 'T' and
    // 't' give true; any other first character gives false.
    int first = std::toupper(static_cast<unsigned char>(field_.firstChar()));
    value = first == 'Y' || first == 'T';
}

TableForm::TableForm(Database& table, std::uint8_t inputForeground, std::uint8_t inputBackground)
    : FieldGroup(inputForeground, inputBackground), table_(table) {}

LabeledField& TableForm::addField(const std::string& name, const std::string& label, std::uint16_t column,
                                  std::uint16_t row) {
    const DataField& field = table_.field(name);
    std::unique_ptr<InputField> input;
    std::unique_ptr<BoundField> bound;
    // A numeric field with decimals is tested before plain numeric, so only a field with zero
    // decimals becomes an integer field.
    if (field.type() == 'L') {
        auto logical = std::make_unique<BoundLogical>(field);
        input = std::make_unique<YesNoField>(logical->value);
        bound = std::move(logical);
    } else if (field.type() == 'N' && field.decimals() > 0) {
        auto number = std::make_unique<BoundNumber>(field);
        input = std::make_unique<NumberField>(number->value, field.length(), field.decimals());
        bound = std::move(number);
    } else if (field.type() == 'N') {
        auto integer = std::make_unique<BoundInteger>(field);
        input = std::make_unique<IntegerField>(integer->value, field.length());
        bound = std::move(integer);
    } else {
        auto text = std::make_unique<BoundString>(field);
        input = std::make_unique<StringField>(text->value, field.length());
        bound = std::move(text);
    }
    // The field has been looked up before this point, so an unknown name throws before anything is
    // fetched or kept.
    bound->fetch();
    bound_.push_back(std::move(bound));
    // bound_ owns the binding for the form's lifetime; ownership of the input field passes to
    // FieldGroup.
    return FieldGroup::addField(std::move(input), label, column, row);
}

void TableForm::loadAll() {
    for (auto& bound : bound_) bound->fetch();
}

void TableForm::storeAll() {
    for (auto& bound : bound_) bound->store();
}

#pragma once
// The xBase expressions that tag keys and FOR conditions are written in, compiled against a record
// layout and evaluated on raw record buffers.
//
// Supported: field names (case-insensitive), string/number/logical literals, + (strings: concatenation;
// numbers: sum), - * / on numbers, UPPER, LOWER, DTOS, STR, SUBSTR, LEFT, RIGHT, TRIM/RTRIM, LTRIM,
// ALLTRIM, DELETED(), RECNO(), the comparisons = == != # <> (and < > <= >= on numbers and dates),
// .AND. .OR. .NOT. !. Function names may be cut to four letters, as the dialect allows.
// Anything else is refused at compile time with DatabaseError carrying the reason, so that an index
// whose expression we cannot evaluate exactly is never written.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/field_layout.h"

namespace xbase::cdx {

enum class ValueType { character, numeric, date, logical };

struct Value {
    ValueType type = ValueType::logical;
    std::string text;      // character values; dates as stored CCYYMMDD (blanks when empty)
    double number = 0;     // numeric values
    bool flag = false;     // logical values
};

struct ExpressionNode;

class Expression {
public:
    // Throws DatabaseError (the reason only) when the text uses anything outside the supported set.
    static Expression compile(std::string_view text, const RecordLayout& layout);

    ValueType type() const;
    // Character results: the width every result has; fixedWidth() is false when trimming makes the
    // width depend on the data (acceptable in conditions, never as a whole key).
    int width() const;
    bool fixedWidth() const;

    // record: the whole record buffer, deletion flag at byte 0; recno counts from 1.
    // Throws DatabaseError when a stored value cannot be read (a date that is not a date).
    Value evaluate(const char* record, std::uint32_t recno) const;

    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;
    ~Expression();

private:
    explicit Expression(std::unique_ptr<ExpressionNode> root);
    std::unique_ptr<ExpressionNode> root_;
};

}  // namespace xbase::cdx

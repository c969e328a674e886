// Evaluation of compiled expressions on raw record buffers.
#include "xbase/cdx/expression.h"

#include <cmath>
#include <cstdlib>

#include "errors/error.h"
#include "xbase/cdx/expression_node.h"
#include "xbase/cdx/key_encoding.h"

namespace xbase::cdx {
namespace {

Value character(std::string text) {
    Value v;
    v.type = ValueType::character;
    v.text = std::move(text);
    return v;
}

Value numeric(double number) {
    Value v;
    v.type = ValueType::numeric;
    v.number = number;
    return v;
}

Value logical(bool flag) {
    Value v;
    v.type = ValueType::logical;
    v.flag = flag;
    return v;
}

// All blanks read as 0. strtod takes the longest number it can parse after the leading blanks and
// ignores the rest.
double storedNumber(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return 0;
    const std::string trimmed(text.substr(first));
    return std::strtod(trimmed.c_str(), nullptr);   // an overflow marker of '*' reads as 0
}

std::int64_t dayOf(const Value& date) {
    const auto day = julianDayOfStoredDate(date.text);
    // Any text julianDayOfStoredDate() rejects throws, so one bad stored date makes date
    // comparisons and DTOS() throw.
    if (!day) throw DatabaseError("invalid date \"" + date.text + "\"");
    return *day;
}

// STR(): right-justified, rounded half away from zero; decimals give way before the integer part
// does, and an integer part that does not fit gives all asterisks.
std::string formatStr(double value, int width, int decimals) {
    const double magnitude = std::fabs(value);
    // Decimals are dropped one at a time until the result fits. 3.14159 with width 5 and 2
    // decimals gives " 3.14". 123.456 with width 5 gives "123.5". 123456 with width 4 gives
    // "****".
    for (int dec = decimals; dec >= 0; --dec) {
        const double scaled = std::round(magnitude * std::pow(10.0, dec));
        std::string digits = std::to_string(static_cast<long long>(scaled));
        if (dec > 0) {
            // Values below 1 get leading zeros: 0.05 at 2 decimals scales to 5, becomes "005" and
            // then "0.05".
            if (int(digits.size()) <= dec) digits.insert(0, size_t(dec + 1 - digits.size()), '0');
            digits.insert(digits.size() - size_t(dec), ".");
        }
        // A negative value that rounds to zero prints with no sign: -0.004 at 2 decimals gives
        // "0.00".
        if (value < 0 && scaled != 0) digits.insert(0, "-");
        if (int(digits.size()) <= width) return std::string(size_t(width) - digits.size(), ' ') + digits;
        if (dec == 0) break;
    }
    return std::string(size_t(width), '*');
}

std::string trimRight(std::string s) {
    // For all blanks, find_last_not_of returns npos, and npos+1 wraps to 0, so the whole string is
    // erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string trimLeft(std::string s) {
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

// Not-exact string equality: the right side is a prefix of the left (an empty right side matches).
bool looseEqual(const std::string& a, const std::string& b) {
    // "ABC" = "AB" is true and "AB" = "ABC" is false.
    return b.size() <= a.size() && a.compare(0, b.size(), b) == 0;
}

int compareValues(const Value& a, const Value& b) {
    // b is read as a's type, without checking b.type. Dates compare by day number, so an invalid
    // date on either side throws. Logical false sorts before true, and text compares by bytes.
    switch (a.type) {
    case ValueType::numeric: return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    case ValueType::date: {
        const auto x = dayOf(a), y = dayOf(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case ValueType::logical: return int(a.flag) - int(b.flag);
    case ValueType::character: return a.text.compare(b.text);
    }
    return 0;
}

Value eval(const ExpressionNode& n, const char* record, std::uint32_t recno) {
    // Each arg(i) call evaluates that operand afresh. Because && and || short-circuit, the right
    // operand of .AND./.OR. is evaluated only when needed, so an error there is not raised when
    // the left side already decides.
    const auto arg = [&](int i) { return eval(*n.args[size_t(i)], record, recno); };
    switch (n.kind) {
    case NodeKind::field: {
        // The field's bytes are taken from offset and length in the record. Character fields keep
        // their padding.
        const std::string_view raw(record + n.offset, size_t(n.length));
        switch (n.type) {
        case ValueType::character: return character(std::string(raw));
        case ValueType::numeric: return numeric(storedNumber(raw));
        case ValueType::date: {
            Value v;
            v.type = ValueType::date;
            v.text = std::string(raw);
            return v;
        }
        case ValueType::logical: {
            const char c = raw.empty() ? ' ' : raw[0];
            // Only T, t, Y and y are true. A blank or any other byte is false.
            return logical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
        }
        }
        break;
    }
    case NodeKind::literal: return n.constant;
    case NodeKind::concat: return character(arg(0).text + arg(1).text);
    case NodeKind::add: return numeric(arg(0).number + arg(1).number);
    case NodeKind::subtract: return numeric(arg(0).number - arg(1).number);
    case NodeKind::multiply: return numeric(arg(0).number * arg(1).number);
    case NodeKind::divide: {
        const double d = arg(1).number;
        // Division by zero throws, so no infinite or NaN value reaches a key.
        if (d == 0) throw DatabaseError("division by zero");
        return numeric(arg(0).number / d);
    }
    case NodeKind::upper:
    case NodeKind::lower: {
        std::string s = arg(0).text;
        for (char& c : s) {
            // Only ASCII letters change case; every other byte is kept as is.
            if (n.kind == NodeKind::upper && c >= 'a' && c <= 'z') c = char(c - 32);
            if (n.kind == NodeKind::lower && c >= 'A' && c <= 'Z') c = char(c + 32);
        }
        return character(std::move(s));
    }
    case NodeKind::dtos: {
        const Value d = arg(0);
        // A day number of 0 gives eight blanks rather than the stored text.
        if (dayOf(d) == 0) return character(std::string(8, ' '));
        return character(d.text);
    }
    case NodeKind::str: return character(formatStr(arg(0).number, n.count, n.decimals));
    case NodeKind::substr: {
        const std::string s = arg(0).text;
        // start counts from 1. A start past the end, or a start of 0, which wraps to a huge
        // size_t, gives "". A count past the end is clamped: SUBSTR("ABCDE",2,3) is "BCD".
        if (size_t(n.start - 1) >= s.size()) return character("");
        return character(s.substr(size_t(n.start - 1), size_t(n.count)));
    }
    case NodeKind::left: {
        const std::string s = arg(0).text;
        return character(s.substr(0, std::min(s.size(), size_t(n.count))));
    }
    case NodeKind::right: {
        const std::string s = arg(0).text;
        // RIGHT("ABCDE",2) is "DE". A count larger than the string returns the whole string.
        return character(s.substr(s.size() - std::min(s.size(), size_t(n.count))));
    }
    case NodeKind::rtrim: return character(trimRight(arg(0).text));
    case NodeKind::ltrim: return character(trimLeft(arg(0).text));
    case NodeKind::alltrim: return character(trimLeft(trimRight(arg(0).text)));
    // Any deletion flag byte other than a blank counts as deleted.
    case NodeKind::deleted: return logical(record[0] != ' ');
    case NodeKind::recno: return numeric(double(recno));
    case NodeKind::equal:
    case NodeKind::notEqual: {
        const Value a = arg(0), b = arg(1);
        // Character = uses the prefix rule of looseEqual, and != is its negation. Every other type
        // uses compareValues(). == below is exact for text.
        const bool same = a.type == ValueType::character ? looseEqual(a.text, b.text) : compareValues(a, b) == 0;
        return logical(n.kind == NodeKind::equal ? same : !same);
    }
    case NodeKind::exactEqual: {
        const Value a = arg(0), b = arg(1);
        return logical(a.type == ValueType::character ? a.text == b.text : compareValues(a, b) == 0);
    }
    case NodeKind::less: return logical(compareValues(arg(0), arg(1)) < 0);
    case NodeKind::lessEqual: return logical(compareValues(arg(0), arg(1)) <= 0);
    case NodeKind::greater: return logical(compareValues(arg(0), arg(1)) > 0);
    case NodeKind::greaterEqual: return logical(compareValues(arg(0), arg(1)) >= 0);
    case NodeKind::logicalAnd: return logical(arg(0).flag && arg(1).flag);
    case NodeKind::logicalOr: return logical(arg(0).flag || arg(1).flag);
    case NodeKind::logicalNot: return logical(!arg(0).flag);
    }
    // Reached for a kind the switch does not handle, or a field of a type it does not list.
    throw DatabaseError("unknown expression node");
}

}  // namespace

Expression::Expression(std::unique_ptr<ExpressionNode> root) : root_(std::move(root)) {}
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

// These report what compile recorded on the root node and do not evaluate anything.
ValueType Expression::type() const { return root_->type; }
int Expression::width() const { return root_->width; }
bool Expression::fixedWidth() const { return root_->fixedWidth; }

Value Expression::evaluate(const char* record, std::uint32_t recno) const { return eval(*root_, record, recno); }

}  // namespace xbase::cdx

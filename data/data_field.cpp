#include "data/data_field.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "data/database.h"
#include "errors/error.h"
#include "xbase/table.h"

namespace {

// One buffer for every accessor's text(): each call overwrites what the last one returned, as
// data_field.h tells callers.
char sharedText[257];

// charAt out of range is a fault in the program: it ends with an assertion report in the C runtime's
// form and "ABNORMAL TERMINATION", exit status 255.
[[noreturn]] void charAtAssertionFailed()
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", "i < len()", "datfield", 50);
    std::fflush(stderr);
    std::cout.flush();
    std::fflush(stdout);
    std::fputs("ABNORMAL TERMINATION\r\n", stdout);
    std::fflush(stdout);
    // Like abort(): no static destructors, so a half-changed record is not written at exit.
    std::_Exit(255);
}

void fillField(char* field, int width, const char* text, std::size_t n)
{
    if (n <= static_cast<std::size_t>(width)) {
        std::memset(field, ' ', static_cast<std::size_t>(width));
        std::memcpy(field, text, n);
    } else {
        std::memcpy(field, text, static_cast<std::size_t>(width));
    }
}

void rightJustify(char* field, int width, const char* digits, std::size_t n)
{
    if (n > static_cast<std::size_t>(width)) {
        std::memset(field, '*', static_cast<std::size_t>(width));
        return;
    }
    std::memset(field, ' ', static_cast<std::size_t>(width) - n);
    std::memcpy(field + width - n, digits, n);
}

// strtol's reading of the first `n` characters (white space, a sign, digits up to the first
// non-digit; out of range clamps), without copying them out first.
long parseLong(const char* p, int n)
{
    int i = 0;
    while (i < n && (p[i] == ' ' || (p[i] >= '\t' && p[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
    unsigned long magnitude = 0;
    const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
    bool overflow = false;
    for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) {
        unsigned digit = static_cast<unsigned>(p[i] - '0');
        if (magnitude > (limit - digit) / 10) overflow = true;
        else magnitude = magnitude * 10 + digit;
    }
    if (overflow) return negative ? LONG_MIN : LONG_MAX;
    return negative ? static_cast<long>(0 - magnitude) : static_cast<long>(magnitude);
}

bool isTrue(char c)
{
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c == 'Y' || c == 'T';
}

// The longest prefix of `text` in the usual decimal notation: [blanks][sign]digits[.digits][e[sign]digits].
// strtod alone would also take "inf", "nan" and hexadecimal forms, which no stored number uses.
std::size_t numberPrefix(const char* text)
{
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '+' || *p == '-') ++p;
    const char* digitsStart = p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    bool digits = p > digitsStart;
    if (*p == '.') {
        const char* afterPoint = ++p;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        digits = digits || p > afterPoint;
        if (!digits) return 0;
    }
    if (!digits) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (std::isdigit(static_cast<unsigned char>(*e))) {
            while (std::isdigit(static_cast<unsigned char>(*e))) ++e;
            p = e;
        }
    }
    return static_cast<std::size_t>(p - text);
}

}  // namespace

// ---- binding ----

DataField::DataField(const DataField& other) { *this = other; }

DataField& DataField::operator=(const DataField& other)
{
    if (this == &other) return *this;
    table_ = other.table_;
    index_ = -1;
    if (other.table_ && other.index_ >= 0 && other.table_->tableHandle_) {
        const xbase::RecordLayout& layout = other.table_->tableHandle_->layout();
        if (static_cast<std::size_t>(other.index_) < layout.size())
            index_ = other.table_->tableHandle_->fieldIndex(layout[static_cast<std::size_t>(other.index_)].name);
    }
    return *this;
}

namespace {

// The accessor's table and field, or DatabaseError when its table has been closed or it points at no
// field. Every operation resolves them once, here.
struct Bound {
    xbase::Table* table;
    const xbase::FieldInfo& field;
    char* contents() const { return table->recordBuffer() + field.offset; }
    char type() const { return field.type == 'F' ? 'N' : field.type; }
};

[[noreturn, gnu::noinline, gnu::cold]] void invalidAccess() { throw DatabaseError("Attempt to access invalid database."); }

inline Bound bind(const Database* owner, int index)
{
    xbase::Table* table = owner ? owner->handle() : nullptr;
    if (!table || index < 0 || static_cast<std::size_t>(index) >= table->layout().size()) invalidAccess();
    return Bound{table, table->layout()[static_cast<std::size_t>(index)]};
}

}  // namespace

// ---- properties ----

char DataField::type() const { return bind(table_, index_).type(); }
int DataField::length() const { return bind(table_, index_).field.length; }
int DataField::decimals() const { return bind(table_, index_).field.decimals; }
std::string DataField::name() const { return bind(table_, index_).field.name; }
char* DataField::contents() const { return bind(table_, index_).contents(); }

void DataField::markChanged()
{
    bind(table_, index_);
    table_->setChanged();
}

// ---- reading ----

void DataField::get(std::string& text, StripMode strip) const
{
    Bound f = bind(table_, index_);
    const char* c = f.contents();
    const int width = f.field.length;
    if (f.type() == 'D' && width >= 8) {
        text.assign({c[4], c[5], '/', c[6], c[7], '/', c[2], c[3]});
        return;
    }
    std::size_t begin = 0, end = static_cast<std::size_t>(width);
    if (static_cast<int>(strip) & static_cast<int>(StripMode::leading))
        while (begin < end && c[begin] == ' ') ++begin;
    if (static_cast<int>(strip) & static_cast<int>(StripMode::trailing))
        while (end > begin && c[end - 1] == ' ') --end;
    text.assign(c + begin, end - begin);
}

const char* DataField::text() const
{
    Bound f = bind(table_, index_);
    const char* c = f.contents();
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(f.field.length), sizeof sharedText - 1);
    std::memcpy(sharedText, c, n);
    sharedText[n] = '\0';
    return sharedText;
}

long DataField::asLong() const
{
    Bound f = bind(table_, index_);
    const char* c = f.contents();
    const int width = f.field.length;
    if (f.type() == 'L') return width > 0 && isTrue(c[0]) ? 1 : 0;
    return parseLong(c, std::min(width, 127));
}

double DataField::asDouble() const
{
    Bound f = bind(table_, index_);
    const char* c = f.contents();
    char digits[50];
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(f.field.length), sizeof digits - 1);
    std::memcpy(digits, c, n);
    digits[n] = '\0';
    std::size_t prefix = numberPrefix(digits);
    if (prefix == 0) return 0.0;
    digits[prefix] = '\0';
    return std::strtod(digits, nullptr);
}

char DataField::firstChar() const
{
    Bound f = bind(table_, index_);
    return f.field.length == 0 ? 0 : f.contents()[0];
}

char DataField::charAt(int i) const
{
    Bound f = bind(table_, index_);
    // A negative index fails too: it would read before the field.
    if (i < 0 || i >= f.field.length) charAtAssertionFailed();
    return f.contents()[i];
}

// ---- writing ----

void DataField::assign(const char* text)
{
    if (text == nullptr) throw DatabaseError("Tried to assign a NULL pointer to DataField");
    Bound f = bind(table_, index_);
    const int width = f.field.length;
    std::size_t n = std::strlen(text);
    char date[9];
    if (f.type() == 'D' && n >= 3 && (text[2] == '/' || text[2] == '-')) {
        // MM/DD/YY to 19YYMMDD by position. A shorter text is padded with blanks rather than read past.
        char given[8];
        std::memset(given, ' ', sizeof given);
        std::memcpy(given, text, std::min<std::size_t>(n, sizeof given));
        const char converted[9] = {'1', '9', given[6], given[7], given[0], given[1], given[3], given[4], '\0'};
        std::memcpy(date, converted, sizeof date);
        text = date;
        n = 8;
    }
    markChanged();
    fillField(f.contents(), width, text, n);
}

void DataField::assignLong(long v)
{
    Bound f = bind(table_, index_);
    const int width = f.field.length;
    if (f.type() == 'L') {
        markChanged();
        if (width > 0) f.contents()[0] = v != 0 ? 'Y' : 'N';
        return;
    }
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, v);
    markChanged();
    rightJustify(f.contents(), width, digits, static_cast<std::size_t>(result.ptr - digits));
}

void DataField::assignDouble(double v)
{
    Bound f = bind(table_, index_);
    const int width = f.field.length;
    char digits[352];   // the widest double in %f notation fits with room to spare
    int n = std::isfinite(v) ? std::snprintf(digits, sizeof digits, "%.*f", f.field.decimals, v) : -1;
    markChanged();
    if (n < 0) n = width + 1;   // no finite value: asterisks, as for any value that does not fit
    rightJustify(f.contents(), width, digits, static_cast<std::size_t>(n));
}

void DataField::assign(const DataField& source)
{
    switch (type()) {
    case 'C':
    case 'D': assign(source.text()); break;
    case 'L': {
        char first = source.length() > 0 ? source.contents()[0] : ' ';
        markChanged();
        if (length() > 0) contents()[0] = isTrue(first) ? 'Y' : 'N';
        break;
    }
    case 'N': assignLong(source.asLong()); break;   // asLong reads an L source as 1 or 0; fractions drop
    default: break;
    }
}

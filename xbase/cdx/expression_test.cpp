/*
 * Checks the expression compiler and the key codecs against a four-field record layout: two sample
 * records are evaluated for character results, their widths and fixedness, and for the truth of
 * conditions. A further test lists expressions that compile must refuse, and another checks that
 * trimmed results lose their fixed width. The last test compares numeric keys byte for byte with
 * expected hex and round-trips them, then checks stored-date parsing, including blank and
 * malformed text.
 */
#include "xbase/cdx/expression.h"

#include <gtest/gtest.h>

#include "errors/error.h"
#include "xbase/cdx/key_encoding.h"

namespace xbase::cdx {
namespace {

// NAME C(8) | QTY N(6,2) | BORN D | OK L, flag byte first.
const RecordLayout layout = {{"NAME", 'C', 1, 8, 0}, {"QTY", 'N', 9, 6, 2}, {"BORN", 'D', 15, 8, 0}, {"OK", 'L', 23, 1, 0}};
// Both records are 24 bytes: flag, NAME 8, QTY 6, BORN 8, OK 1, matching the offsets in layout.
// The dead record has a '*' flag, a negative quantity and a blank date.
const std::string live = std::string(" ") + "abc.Zip " + " 12.50" + "20240309" + "T";
const std::string dead = std::string("*") + "X       " + " -7.00" + "        " + "F";

bool truth(const std::string& expr, const std::string& record) {
    // Passes record number 1 and reads only `flag`, so it suits logical expressions only.
    return Expression::compile(expr, layout).evaluate(record.data(), 1).flag;
}

TEST(Expression, CharacterResultsAndTheirWidths) {
    struct Case { const char* expr; std::string record; std::string value; int width; };
    const Case cases[] = {
        {"UPPER(name)", live, "ABC.ZIP ", 8},
        {"upper(NAME)+name", live, "ABC.ZIP abc.Zip ", 16},
        {"DTOS(born)", live, "20240309", 8},
        {"DTOS(born)", dead, "        ", 8},
        {"STR(qty)", live, "        13", 10},
        {"STR(qty,7,2)", dead, "  -7.00", 7},
        {"STR(qty,4,2)", live, "12.5", 4},          // decimals give way before the integer part
        {"STR(qty*1000,4)", live, "****", 4},
        {"SUBSTR(name,2,3)", live, "bc.", 3},
        {"SUBS(name,7)", live, "p ", 2},             // four-letter cut of the name, length to the end
        {"LEFT(name,3)+RIGHT(name,2)", live, "abcp ", 5},
        {"STR(RECNO(),5)", live, "   42", 5},
    };
    for (const Case& c : cases) {
        const Expression e = Expression::compile(c.expr, layout);
        EXPECT_EQ(e.type(), ValueType::character) << c.expr;
        EXPECT_EQ(e.width(), c.width) << c.expr;
        EXPECT_TRUE(e.fixedWidth()) << c.expr;
        // Record number 42 is passed, which is why STR(RECNO(),5) yields "   42".
        EXPECT_EQ(e.evaluate(c.record.data(), 42).text, c.value) << c.expr;
    }
}

TEST(Expression, ConditionsFollowTheNotExactStringRules) {
    struct Case { const char* expr; bool onLive; bool onDead; };
    const Case cases[] = {
        {"!DELETED()", true, false},
        {".NOT. DELETED()", true, false},
        {"DELETED().AND.qty<0", false, true},
        {"TRIM(UPPER(name))==\"ABC.ZIP\"", true, false},
        {"UPPER(name)==\"ABC.ZIP\"", false, false},   // == compares trailing blanks too
        {"name=\"abc\"", true, false},                // = : the right side is a prefix
        {"\"abc\"=name", false, false},
        {"name=\"\"", true, true},
        {"name#'abc' .OR. ok", true, true},
        {"born > born .OR. qty >= 12.5", true, false},
        {"ALLTRIM(' x ')=='x' .AND. LTRIM(' x')='x'", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(truth(c.expr, live), c.onLive) << c.expr;
        EXPECT_EQ(truth(c.expr, dead), c.onDead) << c.expr;
    }
}

TEST(Expression, RefusesWhatItCannotEvaluateExactly) {
    const char* refused[] = {"SOUNDEX(name)", "name+qty", "people.name", "people->name", "nosuch",
                             "name<\"x\"", "SUBSTR(name,qty)", "STR(qty,len)", "UPPER(name", "name .XOR. ok",
                             "DTOC(born)", "IIF(ok,name,name)", "qty $ name"};
    // Each is refused at compile time, whether by the tokenizer, by type checks or by an unknown
    // function, rather than at evaluation.
    for (const char* expr : refused) EXPECT_THROW(Expression::compile(expr, layout), DatabaseError) << expr;
}

TEST(Expression, TrimmedResultsHaveNoFixedWidth) {
    EXPECT_FALSE(Expression::compile("TRIM(name)+name", layout).fixedWidth());
    EXPECT_FALSE(Expression::compile("LEFT(ALLTRIM(name),3)", layout).fixedWidth());
}

TEST(KeyEncoding, NumbersAndDatesAsDocumented) {
    struct Case { double value; const char* hex; };
    const Case cases[] = {{0, "8000000000000000"}, {-0.0, "8000000000000000"}, {1, "bff0000000000000"},
                          {42, "c045000000000000"}, {-1, "400fffffffffffff"}, {-7, "3fe3ffffffffffff"},
                          {12.5, "c029000000000000"}, {2451545, "c142b42c80000000"}, {2460379, "c142c56d80000000"}};
    for (const Case& c : cases) {
        std::string hex;
        char buf[3];
        for (unsigned char b : encodeNumericKey(c.value)) {
            std::snprintf(buf, sizeof buf, "%02x", b);
            hex += buf;
        }
        EXPECT_EQ(hex, c.hex) << c.value;
        // A -0.0 input is expected back as +0.0, since encoding folds the sign away.
        EXPECT_EQ(decodeNumericKey(encodeNumericKey(c.value)), c.value == 0 ? 0.0 : c.value);
    }
    EXPECT_LT(encodeNumericKey(-1e9), encodeNumericKey(-1));
    EXPECT_LT(encodeNumericKey(0.001), encodeNumericKey(1e9));
    EXPECT_EQ(julianDayOfStoredDate("20000101"), 2451545);
    EXPECT_EQ(julianDayOfStoredDate("        "), 0);
    EXPECT_EQ(julianDayOfStoredDate("2000-1-1"), std::nullopt);
}

}  // namespace
}  // namespace xbase::cdx

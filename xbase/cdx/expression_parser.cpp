// Parsing and type checking of tag expressions. Precedence, loosest first: .OR., .AND., .NOT./!,
// comparisons, + -, * /, unary minus, primaries.
#include <cctype>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "errors/error.h"
#include "xbase/cdx/expression.h"
#include "xbase/cdx/expression_node.h"

namespace xbase::cdx {
namespace {

// The `op` kind covers symbolic operators and also the dotted words, including the logical
// constants .T., .F., .Y. and .N., which parsePrimary turns into literals.
enum class Tok { ident, number, string, op, lparen, rparen, comma, end };

struct Token {
    Tok kind;
    std::string text;   // identifiers upper-cased; operators in canonical form
};

// Upper-cases byte by byte, so identifiers, function names and dotted words match regardless of
// case.
std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Every tokenizing, parsing or type error ends here, so compile either returns a whole tree or
// throws DatabaseError.
[[noreturn]] void refuse(const std::string& reason) { throw DatabaseError(reason); }

// ".AND." and its kin; they may follow a name without a blank ("name.AND.x").
bool startsDotWord(std::string_view s) {
    // Five characters are enough because ".AND." is the longest word. For "name.AND.x" looked at
    // from the dot, head is ".AND." and the test succeeds.
    const std::string head = upperAscii(s.substr(0, 5));
    for (const char* w : {".AND.", ".OR.", ".NOT.", ".T.", ".F.", ".Y.", ".N."})
        if (head.compare(0, std::strlen(w), w) == 0) return true;
    return false;
}

// Tokenizes in one pass and always appends an `end` token. The parser stops on that token instead
// of running off the list.
std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t') { ++i; continue; }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
            // A name followed directly by "->", or by a dot that does not open a dotted word, is
            // refused. For "people.name", the text after the name is ".name", which is not a
            // dotted word, so it is refused.
            if (j + 1 < s.size() && ((s[j] == '.' && !startsDotWord(s.substr(j))) || (s[j] == '-' && s[j + 1] == '>')))
                refuse("alias-qualified name \"" + std::string(s.substr(i)) + "\"");
            out.push_back({Tok::ident, upperAscii(s.substr(i, j - i))});
            i = j;
            continue;
        }
        // A number starts with a digit, or with a dot followed by a digit. Digits and dots are
        // gathered without counting the dots; strtod later reads only the longest valid prefix.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i;
            while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
            out.push_back({Tok::number, std::string(s.substr(i, j - i))});
            i = j;
            continue;
        }
        // A string has no escapes and ends at the first matching closer, with '[' closed by ']'.
        // Its text is kept as written, not upper-cased.
        if (c == '"' || c == '\'' || c == '[') {
            const char close = c == '[' ? ']' : c;
            const size_t j = s.find(close, i + 1);
            if (j == std::string_view::npos) refuse("unterminated string");
            out.push_back({Tok::string, std::string(s.substr(i + 1, j - i - 1))});
            i = j + 1;
            continue;
        }
        // A dot not followed by a digit must begin a dotted word closed by a second dot. ".XOR."
        // reads the word XOR and is refused.
        if (c == '.') {
            const size_t j = s.find('.', i + 1);
            const std::string word = j == std::string_view::npos ? "" : upperAscii(s.substr(i + 1, j - i - 1));
            if (word == "AND" || word == "OR" || word == "NOT" || word == "T" || word == "F" ||
                word == "Y" || word == "N") {
                out.push_back({Tok::op, "." + word + "."});
                i = j + 1;
                continue;
            }
            refuse("unknown operator \"" + std::string(s.substr(i)) + "\"");
        }
        if (c == '(') { out.push_back({Tok::lparen, "("}); ++i; continue; }
        if (c == ')') { out.push_back({Tok::rparen, ")"}); ++i; continue; }
        if (c == ',') { out.push_back({Tok::comma, ","}); ++i; continue; }
        // Two-character operators are tried first so "<=" is not split into "<" and "=". "<>" is
        // stored as "!=" so the parser matches one spelling.
        const std::string_view two = s.substr(i, 2);
        if (two == "==" || two == "!=" || two == "<>" || two == "<=" || two == ">=") {
            out.push_back({Tok::op, two == "<>" ? "!=" : std::string(two)});
            i += 2;
            continue;
        }
        if (c == '=' || c == '<' || c == '>' || c == '+' || c == '-' || c == '*' || c == '/' || c == '!') {
            out.push_back({Tok::op, std::string(1, c)});
            ++i;
            continue;
        }
        // '#' is a third spelling of not-equal, stored the same way.
        if (c == '#') { out.push_back({Tok::op, "!="}); ++i; continue; }
        refuse(std::string("unsupported character '") + c + "'");
    }
    out.push_back({Tok::end, ""});
    return out;
}

using NodePtr = std::unique_ptr<ExpressionNode>;

// A fresh node keeps the struct defaults: width 0, fixedWidth true, no arguments.
NodePtr makeNode(NodeKind kind, ValueType type) {
    auto n = std::make_unique<ExpressionNode>();
    n->kind = kind;
    n->type = type;
    return n;
}

// Used only to build error messages.
const char* typeName(ValueType t) {
    switch (t) {
    case ValueType::character: return "character";
    case ValueType::numeric: return "numeric";
    case ValueType::date: return "date";
    case ValueType::logical: return "logical";
    }
    return "?";
}

// The functions we evaluate, matched on their full name or on a cut of at least four letters.
const char* const functionNames[] = {"UPPER", "LOWER", "DTOS", "STR", "SUBSTR", "LEFT", "RIGHT",
                                     "TRIM", "RTRIM", "LTRIM", "ALLTRIM", "DELETED", "RECNO"};

// Returns the first entry that equals the name or begins with a cut of at least four letters.
// "SUBS" gives SUBSTR, and "TRIM" matches TRIM exactly before RTRIM is reached. Shorter names must
// match exactly, as "STR" does. An empty result means the function is unknown, and parseCall
// refuses it.
std::string resolveFunction(const std::string& name) {
    for (const char* f : functionNames) {
        const std::string full(f);
        if (name == full || (name.size() >= 4 && full.compare(0, name.size(), name) == 0)) return full;
    }
    return {};
}

// Recursive descent with one method per precedence level, each calling the next tighter one. Types
// are checked as each node is built, so a parent always sees its children's final types and
// widths.
class Parser {
public:
    // Tokenizing happens in the constructor, so a lexical error is thrown before any parsing.
    // layout_ is held by reference and used only during compile.
    Parser(std::string_view text, const RecordLayout& layout) : tokens_(tokenize(text)), layout_(layout) {}

    // After the top level returns, the next token must be `end`. "name name" parses one field,
    // then stops on the second identifier and is refused.
    NodePtr parseAll() {
        NodePtr n = parseOr();
        if (peek().kind != Tok::end) refuse("unexpected \"" + peek().text + "\"");
        return n;
    }

private:
    const Token& peek() const { return tokens_[pos_]; }
    Token take() { return tokens_[pos_++]; }
    // Compares canonical text, so "<>" and "#" both match "!=".
    bool takeOp(const char* op) {
        if (peek().kind == Tok::op && peek().text == op) { ++pos_; return true; }
        return false;
    }
    void expect(Tok kind, const char* what) {
        if (peek().kind != kind) refuse(std::string("expected ") + what);
        ++pos_;
    }

    static void requireType(const ExpressionNode& n, ValueType t, const char* where) {
        if (n.type != t)
            refuse(std::string(where) + " needs a " + typeName(t) + " value, not " + typeName(n.type));
    }

    NodePtr binary(NodeKind kind, ValueType type, NodePtr a, NodePtr b) {
        auto n = makeNode(kind, type);
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }

    NodePtr parseOr() {
        NodePtr left = parseAnd();
        while (takeOp(".OR.")) {
            NodePtr right = parseAnd();
            // Both sides are parsed before the check, so the error names the operator. "name .OR.
            // ok" is refused because NAME is character.
            requireType(*left, ValueType::logical, ".OR.");
            requireType(*right, ValueType::logical, ".OR.");
            left = binary(NodeKind::logicalOr, ValueType::logical, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseAnd() {
        NodePtr left = parseNot();
        while (takeOp(".AND.")) {
            NodePtr right = parseNot();
            requireType(*left, ValueType::logical, ".AND.");
            requireType(*right, ValueType::logical, ".AND.");
            left = binary(NodeKind::logicalAnd, ValueType::logical, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseNot() {
        // The operand is parsed by parseNot again, so "!!x" nests. .NOT. binds looser than
        // comparisons, so "!qty<0" negates the whole comparison.
        if (takeOp(".NOT.") || takeOp("!")) {
            NodePtr operand = parseNot();
            requireType(*operand, ValueType::logical, ".NOT.");
            auto n = makeNode(NodeKind::logicalNot, ValueType::logical);
            n->args.push_back(std::move(operand));
            return n;
        }
        return parseComparison();
    }

    NodePtr parseComparison() {
        NodePtr left = parseAdditive();
        // The order of this table does not matter, because takeOp matches the whole canonical
        // token text.
        static const std::pair<const char*, NodeKind> ops[] = {
            {"==", NodeKind::exactEqual}, {"!=", NodeKind::notEqual}, {"<=", NodeKind::lessEqual},
            {">=", NodeKind::greaterEqual}, {"=", NodeKind::equal}, {"<", NodeKind::less},
            {">", NodeKind::greater}};
        for (const auto& [text, kind] : ops) {
            if (!takeOp(text)) continue;
            NodePtr right = parseAdditive();
            // Both sides must share a type. Equality is allowed on any type, but ordering only on
            // numbers and dates, so "name<\"x\"" is refused.
            if (left->type != right->type)
                refuse(std::string("comparison of ") + typeName(left->type) + " with " + typeName(right->type));
            const bool ordering = kind == NodeKind::less || kind == NodeKind::lessEqual ||
                                  kind == NodeKind::greater || kind == NodeKind::greaterEqual;
            // String ordering depends on settings (exactness, collation) we cannot see.
            if (ordering && left->type != ValueType::numeric && left->type != ValueType::date)
                refuse(std::string("ordering comparison of ") + typeName(left->type) + " values");
            // Only one comparison is taken per level. In "a<b<c" the second "<" is left
            // unconsumed, and parseAll refuses it.
            return binary(kind, ValueType::logical, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseAdditive() {
        NodePtr left = parseMultiplicative();
        for (;;) {
            if (takeOp("+")) {
                NodePtr right = parseMultiplicative();
                // Character + character is concatenation. Widths add (8 + 8 = 16 for
                // "upper(NAME)+name"), and the result is fixed only if both sides are.
                if (left->type == ValueType::character && right->type == ValueType::character) {
                    auto n = binary(NodeKind::concat, ValueType::character, std::move(left), std::move(right));
                    n->width = n->args[0]->width + n->args[1]->width;
                    n->fixedWidth = n->args[0]->fixedWidth && n->args[1]->fixedWidth;
                    left = std::move(n);
                } else if (left->type == ValueType::numeric && right->type == ValueType::numeric) {
                    left = binary(NodeKind::add, ValueType::numeric, std::move(left), std::move(right));
                } else {
                    refuse(std::string("+ of ") + typeName(left->type) + " and " + typeName(right->type));
                }
            } else if (takeOp("-")) {
                NodePtr right = parseMultiplicative();
                // Minus takes only numbers, so there is no date or string subtraction.
                requireType(*left, ValueType::numeric, "-");
                requireType(*right, ValueType::numeric, "-");
                left = binary(NodeKind::subtract, ValueType::numeric, std::move(left), std::move(right));
            } else {
                return left;
            }
        }
    }

    NodePtr parseMultiplicative() {
        NodePtr left = parseUnary();
        for (;;) {
            NodeKind kind;
            if (takeOp("*")) kind = NodeKind::multiply;
            else if (takeOp("/")) kind = NodeKind::divide;
            else return left;
            NodePtr right = parseUnary();
            requireType(*left, ValueType::numeric, kind == NodeKind::multiply ? "*" : "/");
            requireType(*right, ValueType::numeric, kind == NodeKind::multiply ? "*" : "/");
            left = binary(kind, ValueType::numeric, std::move(left), std::move(right));
        }
    }

    NodePtr parseUnary() {
        // Unary minus becomes a subtract node whose left side is a numeric literal with no number
        // assigned. The evaluator therefore needs no separate negate kind.
        if (takeOp("-")) {
            NodePtr operand = parseUnary();
            requireType(*operand, ValueType::numeric, "unary -");
            auto zero = makeNode(NodeKind::literal, ValueType::numeric);
            zero->constant.type = ValueType::numeric;
            return binary(NodeKind::subtract, ValueType::numeric, std::move(zero), std::move(operand));
        }
        return parsePrimary();
    }

    NodePtr parsePrimary() {
        Token t = take();
        switch (t.kind) {
        case Tok::lparen: {
            NodePtr inner = parseOr();
            expect(Tok::rparen, "\")\"");
            return inner;
        }
        case Tok::number: {
            auto n = makeNode(NodeKind::literal, ValueType::numeric);
            n->constant.type = ValueType::numeric;
            // strtod reads the leading valid part of the token, so "1.2.3" yields 1.2.
            n->constant.number = std::strtod(t.text.c_str(), nullptr);
            return n;
        }
        case Tok::string: {
            auto n = makeNode(NodeKind::literal, ValueType::character);
            n->constant.type = ValueType::character;
            n->constant.text = t.text;
            // A string literal's width is its length, and it stays fixed-width.
            n->width = int(t.text.size());
            return n;
        }
        case Tok::op:
            if (t.text == ".T." || t.text == ".F." || t.text == ".Y." || t.text == ".N.") {
                auto n = makeNode(NodeKind::literal, ValueType::logical);
                n->constant.type = ValueType::logical;
                n->constant.flag = t.text == ".T." || t.text == ".Y.";
                return n;
            }
            refuse("unexpected \"" + t.text + "\"");
        case Tok::ident:
            // An identifier followed by "(" is a call; otherwise it must name a field.
            if (peek().kind == Tok::lparen) return parseCall(t.text);
            return fieldNode(t.text);
        default:
            refuse(t.kind == Tok::end ? std::string("incomplete expression") : "unexpected \"" + t.text + "\"");
        }
    }

    // Searches the layout in order, comparing upper-cased names, and the first match wins. Only
    // types C, N, F, D and L are accepted; any other field type, or a name not in the layout, is
    // refused. Width is the field's stored length.
    NodePtr fieldNode(const std::string& name) {
        for (const FieldInfo& f : layout_) {
            if (upperAscii(f.name) != name) continue;
            ValueType type;
            switch (f.type) {
            case 'C': type = ValueType::character; break;
            case 'N': case 'F': type = ValueType::numeric; break;
            case 'D': type = ValueType::date; break;
            case 'L': type = ValueType::logical; break;
            default: refuse("field " + name + " of type " + std::string(1, f.type));
            }
            auto n = makeNode(NodeKind::field, type);
            n->offset = f.offset;
            n->length = f.length;
            n->fieldType = f.type;
            n->fieldName = f.name;
            n->width = f.length;
            return n;
        }
        refuse("unknown field " + name);
    }

    // Accepts only a bare numeric literal. "-1" is parsed as a subtract node, so it is refused, as
    // are "qty" or "len". The int cast truncates toward zero.
    int constantInt(const ExpressionNode& n, const char* where) {
        if (n.kind != NodeKind::literal || n.type != ValueType::numeric)
            refuse(std::string(where) + " with an argument that is not a number constant");
        return int(n.constant.number);
    }

    NodePtr parseCall(const std::string& name) {
        // All arguments are parsed as full expressions before the name is resolved, so errors
        // inside the arguments are reported before an unknown function name.
        expect(Tok::lparen, "\"(\"");
        std::vector<NodePtr> args;
        if (peek().kind != Tok::rparen) {
            args.push_back(parseOr());
            while (peek().kind == Tok::comma) {
                ++pos_;
                args.push_back(parseOr());
            }
        }
        expect(Tok::rparen, "\")\"");
        const std::string fn = resolveFunction(name);
        if (fn.empty()) refuse("function " + name + "()");
        const auto arity = [&](size_t lo, size_t hi) {
            if (args.size() < lo || args.size() > hi) refuse(fn + "() with " + std::to_string(args.size()) + " arguments");
        };

        NodePtr n;
        // These take no arguments and return at once, so their node has an empty args vector.
        if (fn == "DELETED" || fn == "RECNO") {
            arity(0, 0);
            return makeNode(fn == "DELETED" ? NodeKind::deleted : NodeKind::recno,
                            fn == "DELETED" ? ValueType::logical : ValueType::numeric);
        }
        if (fn == "UPPER" || fn == "LOWER" || fn == "TRIM" || fn == "RTRIM" || fn == "LTRIM" || fn == "ALLTRIM") {
            arity(1, 1);
            requireType(*args[0], ValueType::character, (fn + "()").c_str());
            // TRIM and RTRIM both fall through to rtrim. Every trimming kind keeps the argument's
            // width as an upper bound but loses fixedWidth.
            const NodeKind kind = fn == "UPPER" ? NodeKind::upper : fn == "LOWER" ? NodeKind::lower
                                : fn == "LTRIM" ? NodeKind::ltrim : fn == "ALLTRIM" ? NodeKind::alltrim
                                : NodeKind::rtrim;
            n = makeNode(kind, ValueType::character);
            n->width = args[0]->width;
            n->fixedWidth = args[0]->fixedWidth && (kind == NodeKind::upper || kind == NodeKind::lower);
        } else if (fn == "DTOS") {
            arity(1, 1);
            requireType(*args[0], ValueType::date, "DTOS()");
            n = makeNode(NodeKind::dtos, ValueType::character);
            n->width = 8;
        } else if (fn == "STR") {
            arity(1, 3);
            requireType(*args[0], ValueType::numeric, "STR()");
            n = makeNode(NodeKind::str, ValueType::character);
            // The defaults are width 10 and no decimals. The width must be 1 to 255. With
            // decimals, there must be room for a digit and the point: STR(qty,4,2) passes because
            // 2 < 3, while STR(qty,3,2) is refused.
            n->count = args.size() > 1 ? constantInt(*args[1], "STR()") : 10;
            n->decimals = args.size() > 2 ? constantInt(*args[2], "STR()") : 0;
            if (n->count < 1 || n->count > 255 || n->decimals < 0) refuse("STR() with a width out of range");
            if (n->decimals > 0 && n->decimals >= n->count - 1) refuse("STR() with more decimals than room");
            n->width = n->count;
            // The constant arguments now live in count and decimals, so only the numeric operand
            // remains.
            args.resize(1);
        } else if (fn == "SUBSTR") {
            arity(2, 3);
            requireType(*args[0], ValueType::character, "SUBSTR()");
            n = makeNode(NodeKind::substr, ValueType::character);
            n->start = constantInt(*args[1], "SUBSTR()");
            if (n->start < 1) refuse("SUBSTR() starting before the first character");
            // The characters from start to the end of the argument's width. For NAME (8) and start
            // 7, rest is 2, which is the width of "SUBS(name,7)". A start past the end gives 0.
            const int rest = std::max(0, args[0]->width - n->start + 1);
            n->count = args.size() > 2 ? constantInt(*args[2], "SUBSTR()") : rest;
            if (n->count < 0) refuse("SUBSTR() with a negative length");
            // An explicit count larger than what remains is clipped, so SUBSTR(name,7,5) has width
            // 2.
            n->width = std::min(n->count, rest);
            n->fixedWidth = args[0]->fixedWidth;
            args.resize(1);
        } else {   // LEFT, RIGHT
            arity(2, 2);
            requireType(*args[0], ValueType::character, (fn + "()").c_str());
            n = makeNode(fn == "LEFT" ? NodeKind::left : NodeKind::right, ValueType::character);
            n->count = constantInt(*args[1], (fn + "()").c_str());
            if (n->count < 0) refuse(fn + "() with a negative length");
            // LEFT(name,3) has width 3. A count above the argument's width is clipped to that
            // width.
            n->width = std::min(n->count, args[0]->width);
            n->fixedWidth = args[0]->fixedWidth;
            args.resize(1);
        }
        // For STR, SUBSTR, LEFT and RIGHT, only the first argument is kept as a child.
        n->args = std::move(args);
        return n;
    }

    std::vector<Token> tokens_;
    size_t pos_ = 0;
    const RecordLayout& layout_;
};

}  // namespace

Expression Expression::compile(std::string_view text, const RecordLayout& layout) {
    Parser parser(text, layout);
    // The tree is handed to Expression only after parseAll has confirmed every token was consumed.
    return Expression(parser.parseAll());
}

}  // namespace xbase::cdx

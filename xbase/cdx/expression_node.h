#pragma once
// The compiled form of an expression: a typed tree. Private to the expression parser and evaluator.
#include <memory>
#include <string>
#include <vector>

#include "xbase/cdx/expression.h"

namespace xbase::cdx {

enum class NodeKind {
    field, literal,
    concat, add, subtract, multiply, divide,
    upper, lower, dtos, str, substr, left, right, rtrim, ltrim, alltrim,
    deleted, recno,
    equal, exactEqual, notEqual, less, lessEqual, greater, greaterEqual,
    logicalAnd, logicalOr, logicalNot,
};

struct ExpressionNode {
    NodeKind kind;
    ValueType type;
    int width = 0;             // character results
    bool fixedWidth = true;
    // field
    int offset = 0;
    int length = 0;
    char fieldType = 0;
    std::string fieldName;
    // literal
    Value constant;
    // STR, SUBSTR, LEFT, RIGHT: their constant numeric arguments
    int start = 0;
    int count = 0;
    int decimals = 0;
    std::vector<std::unique_ptr<ExpressionNode>> args;
};

}  // namespace xbase::cdx

#pragma once
// The engine's two kinds of failure beyond a plain refusal. Both leave the state of a table uncertain,
// so the table layer stops using the engine after either; a refusal (a read-only table, an index that
// cannot take a change) is a plain DatabaseError and touches nothing.
#include "errors/error.h"

namespace xbase {

// A file that is damaged, or of a kind the engine does not handle.
class FormatError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The system refused a read or a write on a table's files.
class IoError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// Field definitions that no FoxPro table can hold (a bad name, type or width).
class DefinitionError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

}  // namespace xbase

#pragma once
// The production index (.CDX) of a file list after its working copy has been put in place.
// A working copy ("$$$") never touches the list's index while it is edited; once the copy has been
// renamed to the list's name, or the list has been rewritten from a copied structure (sortList),
// the list's index must be rebuilt from the list's final records.
#include <string>

// When a .CDX of the table's base name lies beside it, rebuilds every tag from the table's records
// and marks the table's header as having a production index; does nothing otherwise. The table must
// be closed. Throws DatabaseError naming the table (and the tag at fault) when the index cannot be
// rebuilt exactly; the index is then left as it was.
void rebuildIndexOf(const std::string& os2Path);

#pragma once
// The menu's "Edit Configuration": a framed screen with the two settings bound to the configuration
// table, then "Save changes (Y/N)?". Y stores both fields and reloads the settings from the record;
// N discards everything typed. The screen under the boxes is put back; the table is closed again.
// Table errors (a missing field, a table that cannot be opened) pass on as DatabaseError.
#include <string>

class Application;

void editConfiguration(Application& application);

// The home directory's check: trailing blanks go, and a path that does not end in a separator gets a
// backslash ('/' counts as a separator too). An empty path stays empty. Returns false: the user is
// never kept in the field.
bool normalizeHomePath(std::string* path);

#pragma once
// The configuration table CTL\_GSET.DBF (REVISION N 6.3, VELSETPATH C 45, TICAREA C 8), first record.
#include "shell/application.h"

// Creates the table when it is missing (both settings stay empty); otherwise refuses a table without a
// record with an Error that says how to mend it, a REVISION below the program's revision (blank or not
// a number included) with Error "REVISION", and reads both settings, trimmed at both ends. Table errors
// pass as DatabaseError.
void loadConfiguration(Application& application);

// Reads both settings from the current record of the open table, trimmed at both ends.
void readSettings(Application& application);

// Creates CTL\ and the table with one record holding the program's revision and both settings, written
// and synced to the disk; the table stays open.
void createConfiguration(Application& application);

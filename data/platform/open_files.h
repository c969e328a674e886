#pragma once
// How many files this process may hold open at once.

// Raises the soft limit on open files to the hard limit and returns the soft limit then in force.
long raiseOpenFileLimit();

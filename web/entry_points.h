#pragma once
// A program's entry point in a module that holds several: its main(), renamed.
struct EntryPoint {
  const char* name;
  int (*main)(int, char**);
};

// Ends with an entry whose name is null.
extern const EntryPoint kEntryPoints[];

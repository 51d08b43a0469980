/*
 * Prints a run-time error line whose address is derived from its own source position.
 */
#include <cstdio>

#include "runtime/error_address.h"

int main() {
  std::printf("Runtime error 204 at %s.\n",
              rt::ErrorAddress(std::source_location::current()).c_str());
}

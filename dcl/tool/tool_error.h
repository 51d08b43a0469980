// The error the tool reports for one file: "dcl: <message>".
#pragma once

#include <stdexcept>
#include <string>

namespace dcl::tool {

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace dcl::tool

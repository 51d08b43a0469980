# Doxygen's input filter: the headers' own comments, read as documentation, with every line
# kept where it was. The comment right under "#pragma once" describes the file; a line comment
# describes what follows it, and one after code on the same line that line's declaration. A
# comment over a run of one-line declarations describes each of them (a member group, whose
# documentation doxygen gives every member).
function trailing(line) {
  if (line ~ /^[ \t]*}/) return line
  sub(/[ \t]\/\/ /, " ///< ", line)
  return line
}
function is_comment(line) { return line ~ /^[ \t]*\/\// }
# A line that can be part of a run of declarations.
function is_declaration(line) {
  return line !~ /^[ \t]*$/ && !is_comment(line) && line !~ /^[ \t]*#/ && line !~ /[{}]/
}
function flush(    i, declarations, grouped, line, at) {
  declarations = 0
  for (i = 1; i <= n; ++i) if (run[i] ~ /;[ \t]*(\/\/.*)?$/) ++declarations
  grouped = after_comment && declarations >= 2
  for (i = 1; i <= n; ++i) {
    line = trailing(run[i])
    if (grouped && i == 1) {
      match(line, /^[ \t]*/)
      line = substr(line, 1, RLENGTH) "/**@{*/ " substr(line, RLENGTH + 1)
    }
    if (grouped && i == n) {
      # The group ends after the declaration and its own comment, if it has one, which
      # becomes a block comment so that the end marker can follow it on the line.
      at = index(line, " ///< ")
      if (at) line = substr(line, 1, at - 1) " /**< " substr(line, at + 6) " */"
      line = line " /**@}*/"
    }
    print line
  }
  n = 0
  after_comment = 0
}
/^#pragma once/ { print "/// \\file"; in_file_comment = 1; next }
in_file_comment && is_comment($0) { sub(/\/\//, "///"); print; next }
{ in_file_comment = 0 }
is_declaration($0) { run[++n] = $0; next }
{
  if (n > 0) flush()
  line = $0
  if (is_comment(line)) {
    sub(/\/\//, "///", line)
    print line
    after_comment = 1
    next
  }
  after_comment = 0
  print trailing(line)
}
END { if (n > 0) flush() }

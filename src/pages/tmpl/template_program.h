#pragma once
// A template file made ready to render: read, includes expanded, tags checked and paired, and
// turned into a flat list of nodes that the renderer walks once. Internal to the engine; a
// Program belongs to one rendering and nothing in this file keeps state between calls.

#include <cstddef>
#include <string>
#include <vector>

namespace tmpl {

enum EscapeMode { kEscapeNone = 0, kEscapeJs = 1, kEscapeHtml = 2, kEscapeUrl = 3 };

// The variables every loop row sets, replacing cells and parameters of the same name.
enum LoopVariable {
  kNotLoopVariable = -1,
  kLoopFirst,
  kLoopLast,
  kLoopInner,
  kLoopOdd,
  kLoopEven,
  kLoopCount,
  kLoopCounter,
  kLoopTotal,
};

// One step of the rendering. Blocks hold their contents as the nodes that follow them:
// a condition's true part is [index + 1, elseAt) and its false part [elseAt, end); a loop's
// body is [index + 1, end).
struct Node {
  enum class Kind { kText, kVar, kIf, kUnless, kLoop };
  Kind kind = Kind::kText;
  // kText: the stretch of the program's text copied unchanged.
  std::size_t textBegin = 0;
  std::size_t textLength = 0;
  // The other kinds: the upper-case name looked up, and whether it is a loop variable.
  std::string name;
  LoopVariable loopVariable = kNotLoopVariable;
  EscapeMode escape = kEscapeNone;  // kVar only
  std::size_t elseAt = 0;
  std::size_t end = 0;
};

struct Program {
  std::string text;  // the template with every include expanded
  std::vector<Node> nodes;
};

// Reads `fileName`, expands its includes and checks its tags. Throws runtime_ex when a file
// cannot be read or includes nest too deeply, and syntax_ex for a tag or block error; both
// carry `fileName`, also for errors inside included text.
Program LoadProgram(const std::string& fileName);

// Upper-cases the ASCII letters only, whatever the locale: tag words and variable names.
std::string UpperAscii(std::string text);

}  // namespace tmpl

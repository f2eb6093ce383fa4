#include "formats/postscript.h"

#include <algorithm>
#include <array>
#include <optional>

#include "formats/decimal.h"

namespace truv {
namespace {

using Text = std::string_view;

constexpr size_t kMaxStatement = 4999;  // characters
constexpr Text kDef = " def";

// Definitions can name each other, in a circle too. These limits are far beyond what a real prologue needs.
constexpr int kMaxNesting = 32;
constexpr int64_t kMaxEffort = 1 << 23;  // names compared and characters substituted

// An operand of 0 leaves the width or height to the word so many places on, in the image matrix.
constexpr int kWidthInMatrix = 3;
constexpr int kHeightInMatrix = 7;

// ---- Words, which single blanks part ----

bool IsLetter(char c) { return (c | ' ') >= 'a' && (c | ' ') <= 'z'; }

Text AfterFirstWord(Text text) { return text.substr(std::min(text.find(' '), text.size() - 1) + 1); }

// Word `n`, counted from 0; empty if there is none.
Text PickWord(Text text, int n) {
  for (; n > 0; --n) text = AfterFirstWord(text);
  return text.substr(0, text.find(' '));
}

Text CutLastWord(Text& text) {
  const size_t start = text.rfind(' ') + 1;
  const Text word = text.substr(start);
  text = text.substr(0, start > 0 ? start - 1 : 0);
  return word;
}

// ---- Statements ----

// A line or, once a definition has begun, all up to its end; without braces and with single blanks.
struct Statement {
  std::span<char> buffer;
  size_t size = 0;
  int brace_depth = 0;
  int open_definitions = 0;
  bool has_letter = false;
  bool has_inner_name = false;  // a "/" after the start, whose `def` may stand inside braces
  bool blank_due = false;
  bool slash_due = false;

  Text text() const { return {buffer.data(), size}; }
};

// Returns false if there is no room.
bool Store(Statement& statement, char c) {
  const bool blank = std::exchange(statement.blank_due, false) && statement.size > 0;
  const bool slash = std::exchange(statement.slash_due, false);
  if (statement.size + blank + slash >= statement.buffer.size()) return false;
  if (blank) statement.buffer[statement.size++] = ' ';
  if (slash) statement.buffer[statement.size++] = '/';
  statement.buffer[statement.size++] = c;
  if (slash && IsDigit(c)) --statement.open_definitions;  // a date or a fraction
  statement.has_letter |= IsLetter(c);
  return true;
}

// Tells whether the character just stored has closed the last open definition.
bool CloseDefinition(Statement& statement, Text terminator) {
  if (statement.open_definitions == 0) return false;
  const Text text = statement.text();
  const bool outside_braces = statement.brace_depth == 0;
  if ((outside_braces || statement.has_inner_name) && text.ends_with("def")) {
    --statement.open_definitions;
  } else if (outside_braces && !terminator.empty() && text.ends_with(terminator)) {
    const bool is_alias = !PickWord(text, 2).empty() && PickWord(text, 3).empty();  // "/new /old ld"
    statement.open_definitions = is_alias ? 0 : statement.open_definitions - 1;
  }
  return statement.open_definitions == 0;
}

// `terminator` is the program's own word for `def`, if it has one. Returns nothing at the end of the file,
// at a carriage return on its own, and for a statement that the buffer cannot hold.
std::optional<Text> ReadPsStatement(ByteReader& in, std::span<char> buffer, Text terminator) {
  Statement statement = {buffer};
  while (true) {
    char c = ReadByte(in);
    if (c == '\r' && (c = ReadByte(in)) != '\n') return std::nullopt;
    if (in.status != SUCCESS) return std::nullopt;
    const bool in_comment = statement.text().starts_with('%');

    if (c == '\n' && statement.open_definitions == 0 && (statement.has_letter || in_comment)) break;
    if (in_comment) continue;
    if (c == '\n' || c == ' ' || c == '\t') {
      statement.blank_due = true;
    } else if (c == '{' || c == '}') {
      statement.brace_depth += c == '{' ? 1 : -1;
    } else if (c == '/') {
      ++statement.open_definitions;
      statement.slash_due = true;
      statement.has_inner_name = statement.size > 0;
    } else if (!Store(statement, c)) {
      return std::nullopt;
    } else if (CloseDefinition(statement, terminator) && !Peek(in).empty() && *in.next >= ' ') {
      break;
    }
  }
  return statement.text();
}

// ---- Definitions ----

// Its name and, after a blank, its value lie in Program::texts.
struct PsDefinition {
  size_t start;
  size_t name_size;
  size_t size;
};

// What is known of the program so far.
struct Program {
  std::array<char, kMaxStatement> statement;
  Buffer<char> texts;
  size_t texts_size = 0;
  Buffer<PsDefinition> definitions;
  size_t count = 0;
  PsDefinition terminator = {};
  int64_t effort = 0;
};

Text NameOf(const Program& program, const PsDefinition& definition) {
  return {program.texts.data() + definition.start, definition.name_size};
}

template <class T>
int Reserve(Buffer<T>& buffer, size_t count) {
  return count <= buffer.size() ? SUCCESS : buffer.Resize(2 * static_cast<int64_t>(count));
}

// `text` is what stands between the slash and the `def`.
int Define(Program& program, Text text) {
  const Text name = PickWord(text, 0);
  const bool renames_def = text.find("bind def", 1) != Text::npos || text.find("load def", 1) != Text::npos;
  if (renames_def) text = name;

  TRY(Reserve(program.texts, program.texts_size + text.size()));
  TRY(Reserve(program.definitions, program.count + 1));
  const PsDefinition definition = {program.texts_size, name.size(), text.size()};
  std::ranges::copy(text, program.texts.data() + definition.start);
  program.texts_size += text.size();
  program.definitions[program.count++] = definition;
  if (renames_def) program.terminator = definition;
  return SUCCESS;
}

// The value that a name was given last.
std::optional<Text> LookUp(Program& program, Text name) {
  for (size_t i = program.count; i-- > 0 && ++program.effort < kMaxEffort;) {
    const PsDefinition& definition = program.definitions[i];
    if (NameOf(program, definition) != name) continue;
    program.effort += definition.size;
    return AfterFirstWord({&program.texts[definition.start], definition.size});
  }
  return std::nullopt;
}

// ---- The image operator ----

// The number that a word is or stands for.
std::optional<int> Evaluate(Program& program, Text word) {
  for (int nesting = 0; nesting < kMaxNesting && !word.empty(); ++nesting) {
    if (const std::optional number = ParseNumber(word)) return number;
    word = PickWord(LookUp(program, word).value_or(""), 0);
  }
  return std::nullopt;
}

// 0 if it cannot be told.
int EvaluateSize(Program& program, Text operands, int place, int to_matrix) {
  std::optional size = Evaluate(program, PickWord(operands, place));
  if (size == 0) size = Evaluate(program, PickWord(operands, place + to_matrix));
  return size.value_or(0);
}

// `operands` are: width, height, bits per sample, matrix, source and, for colorimage, two more.
int DescribeImage(Program& program, Text operands, bool color, PsImage& image) {
  int channels = 1;
  if (color) {
    channels = Evaluate(program, CutLastWord(operands)).value_or(0);
    const bool has_planes = CutLastWord(operands).ends_with("true");
    if (channels > 4 || (channels > 1 && has_planes)) return ERR_UNKNOWN_FORMAT;
  }
  if (operands.starts_with("gsave")) operands = AfterFirstWord(operands);
  const int bits = Evaluate(program, PickWord(operands, 2)).value_or(0);
  if (channels != 1 && bits != 8) return ERR_UNKNOWN_FORMAT;

  image = {EvaluateSize(program, operands, 0, kWidthInMatrix),
           EvaluateSize(program, operands, 1, kHeightInMatrix), bits * channels};
  return image.width > 0 && image.height > 0 && image.bpp > 0 ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

// Goes through a statement from its end, and into the first procedure that it meets there. Returns the
// result of the search, or nothing if that is to go on.
std::optional<int> Examine(Program& program, Text text, PsImage& image) {
  for (int nesting = 0; !text.empty();) {
    const Text word = CutLastWord(text);
    if (word == "image" || word == "colorimage") return DescribeImage(program, text, word != "image", image);
    if (const std::optional value = LookUp(program, word)) {
      text = *value;
      ++nesting;
    }
    if (nesting > kMaxNesting || program.effort >= kMaxEffort) return ERR_UNKNOWN_FORMAT;
  }
  return std::nullopt;
}

}  // namespace

int FindPsImage(ByteReader& in, PsImage& image) {
  Record<Program> program;
  TRY(program.Allocate());
  while (const auto text = ReadPsStatement(in, program->statement, NameOf(*program, program->terminator))) {
    if (text->starts_with('%')) continue;
    if (text->starts_with('/') && text->ends_with("def") && text->size() > kDef.size() + 1) {
      TRY(Define(*program, text->substr(1, text->size() - kDef.size() - 1)));
    } else if (const std::optional result = Examine(*program, *text, image)) {
      return *result;
    }
  }
  return ERR_UNKNOWN_FORMAT;
}

}  // namespace truv

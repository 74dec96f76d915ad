// TextLines: the lines of an image file's text, held once in memory and handed out one at a
// time as views, so a reader never keeps a second copy of a large file.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TextLines {
 public:
  TextLines() = default;
  explicit TextLines(std::string text) : m_text(std::move(text)) {}
  // Texts put together line by line (small inputs, tests): each line gets an LF after it.
  TextLines(std::initializer_list<std::string> lines);
  TextLines(const std::vector<std::string>& lines);  // NOLINT: same as the list form

  // The line that starts at pos; pos moves to the next one. Lines end at LF, CR LF or CR; a
  // line end at the end of the text adds no empty line. False once the text is used up.
  bool Next(size_t& pos, std::string_view& line) const;

  // False when the text stops inside its last line, with no line end after it: how a file
  // cut short mid-line ends (but also one saved without a final line end).
  bool LastLineEnded() const {
    return m_text.empty() || m_text.back() == '\n' || m_text.back() == '\r';
  }

  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

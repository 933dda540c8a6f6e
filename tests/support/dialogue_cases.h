#pragma once

// The rows of dialogues.txt, which the console suites and the page's browser
// test share: each row's name, table, standard input and whole expected
// standard output. The file says how a row is written.

#include <cstddef>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogue_texts.h"

namespace dialogue_cases {

struct dialogue_case {
  std::string name;
  std::string table;  // "small", "wide" or "full"
  std::string input;  // the whole standard input
  std::string want;   // the whole standard output
};

// The row's text with its escapes and repetitions expanded.
inline std::string expand(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      const char e = text[++i];
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == '0' ? '\0' : e;
    } else if (c == '{') {
      const std::size_t star = text.find('*', i);
      const std::size_t end = text.find('}', i);
      if (star == std::string::npos || end == std::string::npos || star > end) {
        throw std::runtime_error("dialogues.txt: a { without k*text}: " + text);
      }
      const int times = std::stoi(text.substr(i + 1, star - i - 1));
      const std::string unit = expand(text.substr(star + 1, end - star - 1));
      for (int k = 0; k < times; ++k) out += unit;
      i = end;
    } else {
      out += c;
    }
  }
  return out;
}

// The whole output a row's answer stands for.
inline std::string answer_text(const std::string& answer) {
  using namespace dialogue_texts;
  if (answer == "range") return range_text;
  if (answer.rfind("too_short ", 0) == 0) return too_short_text(answer.substr(10));
  if (answer.rfind("factors ", 0) == 0) {
    const std::size_t open = answer.find(" [");
    if (open != std::string::npos && answer.back() == ']') {
      return factors_text(answer.substr(8, open - 8),
                          expand(answer.substr(open + 2, answer.size() - open - 3)));
    }
  }
  throw std::runtime_error("dialogues.txt: an answer of no known form: " + answer);
}

// The rows of the file's [section].
inline std::vector<dialogue_case> load(const std::string& file, const std::string& section) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file);
  std::vector<dialogue_case> rows;
  std::string current;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      current = line.substr(1, line.size() - 2);
      continue;
    }
    if (current != section) continue;
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
      const std::size_t bar = line.find(" | ", at);
      fields.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
      if (bar == std::string::npos) break;
      at = bar + 3;
    }
    if (fields.size() != 5) throw std::runtime_error("dialogues.txt: not five fields: " + line);
    rows.push_back({fields[0], fields[1], expand(fields[2]), answer_text(fields[3])});
  }
  if (rows.empty()) throw std::runtime_error("dialogues.txt: no rows in [" + section + "]");
  return rows;
}

}  // namespace dialogue_cases

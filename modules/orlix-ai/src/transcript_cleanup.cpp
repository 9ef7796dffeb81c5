/*
 * Splits a long text into chunks that fit a byte limit, cutting at the coarsest boundary that
 * works. split_into_chunks() packs whole paragraphs together, sentence_pieces() breaks up a
 * paragraph that is too long, and push_character_runs() cuts a sentence that is still too long
 * between characters. Chunks keep the order of the text.
 */
#include "orlix/ai/transcript_cleanup.h"

#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"

namespace orlix::ai::transcript_cleanup {
namespace {

// The pieces of `text` between occurrences of `separator`, empty pieces included.
std::vector<std::string_view> cut(std::string_view text, std::string_view separator) {
  // Yields at least one piece, the whole text when the separator is absent. The separator must not
  // be empty, or the search would never advance.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + separator.size()) {
    pieces.push_back(text.substr(start, at - start));
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

void push_trimmed(std::vector<std::string>& out, std::string_view text) {
  const std::string_view trimmed = text::trim_white_space(text);
  if (!trimmed.empty()) out.emplace_back(trimmed);
}

// Consecutive runs of whole characters of at most `limit` bytes each, untrimmed.
void push_character_runs(std::vector<std::string>& out, std::string_view text, std::size_t limit) {
  std::string run;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    text::utf8::next(text, pos);
    const std::string_view character = text.substr(start, pos - start);
    // The check for an empty run lets a character wider than `limit` through as a run of its own.
    // With a limit of 4, three two-byte characters become runs of 4 and 2 bytes.
    if (!run.empty() && run.size() + character.size() > limit) out.push_back(std::move(run)), run.clear();
    run += character;
  }
  if (!run.empty()) out.push_back(std::move(run));
}

// A paragraph longer than `limit`, as sentence groups of at most `limit` bytes.
std::vector<std::string> sentence_pieces(std::string_view paragraph, std::size_t limit) {
  std::vector<std::string> pieces;
  std::string sentences;
  for (std::string_view piece : cut(paragraph, ". ")) {
    const std::string sentence = std::string(piece) + ". ";
    if (sentence.size() > limit) {
      // Sentences gathered so far go out first, so that the pieces stay in text order.
      push_trimmed(pieces, sentences);
      sentences.clear();
      push_character_runs(pieces, sentence, limit);
      continue;
    }
    // With a limit of 10, a group of 7 bytes and a sentence of 4 make 11, so the group is closed
    // and the sentence starts the next one.
    if (sentences.size() + sentence.size() > limit) {
      push_trimmed(pieces, sentences);
      sentences.clear();
    }
    sentences += sentence;
  }
  push_trimmed(pieces, sentences);
  return pieces;
}

}  // namespace

std::vector<std::string> split_into_chunks(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return {std::string(text)};
  std::vector<std::string> chunks;
  std::string current;
  const auto flush = [&] {
    push_trimmed(chunks, current);
    current.clear();
  };
  for (std::string_view piece : cut(text, "\n\n")) {
    const std::string_view paragraph = text::trim_white_space(piece);
    if (paragraph.empty()) continue;
    // The 2 stands for the blank line put between paragraphs. A paragraph over the limit always
    // flushes here, so its sentences start in an empty chunk.
    if (!current.empty() && current.size() + paragraph.size() + 2 > limit) flush();
    if (paragraph.size() > limit) {
      for (const std::string& sentence : sentence_pieces(paragraph, limit)) {
        // Equality flushes too, because the joining space needs a byte: with a limit of 10, 5 and
        // 4 bytes join to exactly 10, while 5 and 5 would make 11.
        if (!current.empty() && current.size() + sentence.size() >= limit) {
          flush();
        } else if (!current.empty()) {
          current += ' ';
        }
        current += sentence;
      }
    } else {
      if (!current.empty()) current += "\n\n";
      current += paragraph;
    }
  }
  flush();
  // A text of nothing but white space leaves no chunks; returning it whole keeps the result from
  // ever being empty.
  if (chunks.empty()) return {std::string(text)};
  return chunks;
}

}  // namespace orlix::ai::transcript_cleanup

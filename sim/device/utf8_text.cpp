/*
 * Decodes UTF-8 one sequence at a time: good sequences are copied through byte for byte, and a
 * failed decode puts U+FFFD in their place.
 */
#include "sim/device/utf8_text.h"

#include "models/midi/utf8.h"

namespace sim {

char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  return midi::decodeUtf8At(text, i).value_or(kReplacement);
}

std::string validUtf8(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    if (midi::decodeUtf8At(text, i)) {
      out.append(text.substr(start, i - start));
    } else {
      midi::appendUtf8(out, kReplacement);
    }
  }
  return out;
}

}  // namespace sim

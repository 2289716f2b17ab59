#include "label.h"

#include <cstring>
#include <utility>

std::string ComposeLabel(const char* labelTemplate, int32_t total) {
  static const char kToken[] = "{new}";
  const std::size_t tokenLength = sizeof kToken - 1;
  const std::string templateText(labelTemplate, strnlen(labelTemplate, kMaxLabelLength));
  const std::string number = std::to_string(total);
  std::string result;
  for (std::size_t p = 0; p < templateText.size();) {
    if (templateText.compare(p, tokenLength, kToken) == 0) {
      result += number;
      p += tokenLength;
    } else {
      result += templateText[p++];
    }
  }
  return CutLabel(std::move(result));
}

std::string CutLabel(std::string label, unsigned codePage) {
  if (label.size() <= kMaxLabelLength) return label;
  return ansi_text::CutToFit(label, kMaxLabelLength, codePage);
}

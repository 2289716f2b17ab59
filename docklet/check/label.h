// Label composition: "{new}" in a template stands for the total message count.
#pragma once
#include <cstdint>
#include <string>

constexpr std::size_t kMaxLabelLength = 1023;

// Replaces every "{new}" (exact case, left to right, without overlap) with the decimal total. The
// template is read up to 1023 characters; the result is cut at 1023 characters.
std::string ComposeLabel(const char* labelTemplate, int32_t total);

// Label composition: "{new}" in a template stands for the total message count.
#pragma once
#include <cstdint>
#include <string>

#include "ansi_text_cut.h"

constexpr std::size_t kMaxLabelLength = 1023;

// `label` cut to at most 1023 bytes between two characters of `codePage` (labels are ANSI text).
std::string CutLabel(std::string label, unsigned codePage = ansi_text::AnsiCodePage());

// Replaces every "{new}" (exact case, left to right, without overlap) with the decimal total. The
// template is read up to 1023 characters; the result is cut as CutLabel cuts.
std::string ComposeLabel(const char* labelTemplate, int32_t total);

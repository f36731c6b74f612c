// The words and widths halo_bench's text reporters share: the block table
// (report.cpp) and the summary over runs (runs_report.cpp).
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <string>

#include "analysis.hpp"

namespace halobench {

inline std::string fixed(double value, int precision) {
    return fmt::format("{:.{}f}", value, precision);
}

inline std::string padded(const std::string& text, std::size_t width) {
    return fmt::format("{:>{}}", text, width);
}

// ", scheme direct" after a block by the direct scheme; nothing by phases.
inline std::string schemeOf(const BlockResult& b) {
    return b.scheme == &halo::kByPhases ? "" : std::string(", scheme ") + b.scheme->name;
}

// "of 8 descriptions: 2 faster in every repetition, 5 slower, 1 neither"
inline std::string text(const Tally& t, const char* of, const char* every) {
    return "of " + std::to_string(t.total()) + " " + of + ": " + std::to_string(t.count[0]) +
           " faster in every " + every + ", " + std::to_string(t.count[1]) + " slower, " +
           std::to_string(t.count[2]) + " neither";
}

inline constexpr std::size_t kNameWidth = 16;  // the longest mode name and a space
inline constexpr std::size_t kFigureWidth = 11;

}  // namespace halobench

#pragma once

#include <QString>

#include <string_view>

namespace tarvolin {

// Layouts are given in twips; at 96 dots per inch a pixel is 15 twips.
constexpr int Px(int twips) {
    return twips / 15;
}

inline QString Qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace tarvolin

#pragma once
#include <QFont>
#include <algorithm>
#include <utility>
#include <vector>

// Values kept per font for a grid's cells, which come in one font or few
// (each shared by its style): a list compared from the front.
template <typename T>
using PerFont = std::vector<std::pair<QFont, T>>;

// The font's entry, made when missing; the list starts again once it holds
// `massimo` fonts.
template <typename T>
T& voceDelFont(PerFont<T>& voci, const QFont& font, size_t massimo) {
    auto stessa = std::find_if(voci.begin(), voci.end(), [&](const auto& v) { return v.first == font; });
    if (stessa != voci.end()) return stessa->second;
    if (voci.size() >= massimo) voci.clear();
    return voci.emplace_back(font, T{}).second;
}

// Many short texts kept one after the other in blocks of 1 MiB: a million texts take a few hundred
// allocations and no copy of what was kept when more is added (a text that only grows would be
// copied at each doubling, fresh memory being the costly part on Windows and under Wine).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TextBlocks {
public:
    // Where a text was put.
    struct Place {
        std::uint32_t block;
        std::uint32_t at;
    };

    // Puts first and second one after the other (a text of less than 4 GiB).
    Place Append(std::string_view first, std::string_view second = {}) {
        constexpr std::size_t BlockBytes = 1 << 20;
        const std::size_t length = first.size() + second.size();
        if (length > UINT32_MAX) throw std::length_error("TextBlocks: text too long");
        if (blocks_.empty() || blocks_.back().size() + length > std::max(blocks_.back().capacity(), BlockBytes)) {
            if (blocks_.size() >= UINT32_MAX) throw std::length_error("TextBlocks: too many blocks");
            blocks_.emplace_back().reserve(std::max(length, BlockBytes));
        }
        std::string& block = blocks_.back();
        const Place place{static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.size())};
        block += first;
        block += second;
        return place;
    }

    // The length bytes put at place, from offset on.
    std::string_view View(Place place, std::size_t offset, std::size_t length) const {
        return std::string_view(blocks_[place.block]).substr(place.at + offset, length);
    }

private:
    std::vector<std::string> blocks_;
};

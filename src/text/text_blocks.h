// Many short texts kept one after the other in blocks of 1 MiB: a million texts take a few hundred
// allocations and no copy of what was kept when more is added (a text that only grows would be
// copied at each doubling, fresh memory being the costly part on Windows and under Wine).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TextBlocks {
public:
    // Where a text was put.
    struct Place {
        std::uint32_t block;
        std::uint32_t at;
    };

    TextBlocks() = default;
    // A copy's blocks have the room of the originals, so that what is added to the copy never moves
    // what it already holds.
    TextBlocks(const TextBlocks& other) {
        blocks_.reserve(other.blocks_.size());
        for (const std::string& block : other.blocks_) {
            std::string& copy = blocks_.emplace_back();
            copy.reserve(std::max(block.size(), BlockBytes));
            copy.append(block);
        }
    }
    TextBlocks& operator=(const TextBlocks& other) {
        if (this != &other) *this = TextBlocks(other);
        return *this;
    }
    // A move takes the blocks over where they are: views of the texts stay valid.
    TextBlocks(TextBlocks&&) noexcept = default;
    TextBlocks& operator=(TextBlocks&&) noexcept = default;

    // Puts first and second one after the other (a text of less than 4 GiB).
    Place Append(std::string_view first, std::string_view second = {}) {
        const std::size_t length = first.size() + second.size();
        if (length > UINT32_MAX) throw std::length_error("TextBlocks: text too long");
        if (blocks_.empty() || blocks_.back().size() + length > blocks_.back().capacity()) {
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
    static constexpr std::size_t BlockBytes = 1 << 20;

    // Each block is reserved once and never grows past its room: its texts never move, not even
    // when blocks_ grows or the whole is moved.
    std::vector<std::string> blocks_;
};

// The iterator of a container that hands out its elements by value, by index: operator[](size_t)
// and size(). What it gives is the container's element (a view), made when it is read.
template <class Container>
class IndexIterator {
public:
    using value_type = decltype(std::declval<const Container&>()[std::size_t{0}]);
    using reference = value_type;
    using pointer = void;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::input_iterator_tag;

    IndexIterator() = default;
    IndexIterator(const Container& container, std::size_t k) : container_(&container), k_(k) {}
    value_type operator*() const { return (*container_)[k_]; }
    IndexIterator& operator++() {
        ++k_;
        return *this;
    }
    IndexIterator operator++(int) {
        IndexIterator before = *this;
        ++k_;
        return before;
    }
    bool operator==(const IndexIterator& other) const { return k_ == other.k_; }

private:
    const Container* container_ = nullptr;
    std::size_t k_ = 0;
};

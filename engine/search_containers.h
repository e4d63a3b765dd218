// Containers of the search's working memory: emptied in the time of their
// size and keeping their memory from one utterance to the next.
#ifndef ENGINE_SEARCH_CONTAINERS_H
#define ENGINE_SEARCH_CONTAINERS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace slu::internal::engine {

// A growing array in blocks of a fixed size: it grows without copying, and
// its blocks are small enough for the allocator to hand the same memory from
// one call to the next (large blocks would be new pages, each call).
template <class T>
class BlockVector {
 public:
  int size() const { return size_; }
  T &operator[](int i) { return blocks_[i >> kShift][i & kMask]; }
  const T &operator[](int i) const { return blocks_[i >> kShift][i & kMask]; }
  void push_back(const T &value) {
    if ((size_ >> kShift) == static_cast<int>(blocks_.size())) blocks_.emplace_back(new T[kMask + 1]);
    (*this)[size_++] = value;
  }
  // Empties the array, keeping its blocks for what comes next.
  void clear() { size_ = 0; }
  std::size_t bytes() const { return blocks_.size() * sizeof(T) * (kMask + 1); }

 private:
  static constexpr int kShift = 11;
  static constexpr int kMask = (1 << kShift) - 1;
  std::vector<std::unique_ptr<T[]>> blocks_;
  int size_ = 0;
};

// A hash table from keys (never ~0) to ints, by open addressing, that can
// be emptied in the time of its size: the nodes of a large layer by model
// state, the action sequences met and those given.
class KeyTable {
 public:
  static constexpr std::uint64_t kNoKey = ~std::uint64_t{0};

  KeyTable() : slots_(64, {kNoKey, 0}) {}

  // The value of key, after adding (key, value) if key had none.
  int find_or_add(std::uint64_t key, int value) {
    std::size_t k = slot(key);
    while (slots_[k].first != kNoKey) {
      if (slots_[k].first == key) return slots_[k].second;
      k = (k + 1) & (slots_.size() - 1);
    }
    slots_[k] = {key, value};
    used_.push_back(k);
    if (2 * used_.size() > slots_.size()) grow();
    return value;
  }

  // Adds key; false when it was there already.
  bool insert(std::uint64_t key) {
    const int before = size();
    find_or_add(key, 0);
    return size() > before;
  }

  // The value of key, -1 when it has none.
  int find(std::uint64_t key) const {
    for (std::size_t k = slot(key); slots_[k].first != kNoKey; k = (k + 1) & (slots_.size() - 1)) {
      if (slots_[k].first == key) return slots_[k].second;
    }
    return -1;
  }

  int size() const { return static_cast<int>(used_.size()); }
  std::size_t bytes() const { return slots_.size() * sizeof(slots_[0]); }

  void clear() {
    for (std::size_t k : used_) slots_[k].first = kNoKey;
    used_.clear();
  }

 private:
  std::size_t slot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> shift_);
  }

  void grow() {
    std::vector<std::pair<std::uint64_t, int>> old(slots_.size() * 2, {kNoKey, 0});
    old.swap(slots_);
    --shift_;
    std::vector<std::size_t> used;
    used.swap(used_);
    for (std::size_t k : used) find_or_add(old[k].first, old[k].second);
  }

  std::vector<std::pair<std::uint64_t, int>> slots_;
  std::vector<std::size_t> used_;
  int shift_ = 64 - 6;  // 64 slots
};

// Two ints as one key.
inline std::uint64_t pair_key(int a, int b) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
         static_cast<std::uint32_t>(b);
}

}  // namespace slu::internal::engine

#endif  // ENGINE_SEARCH_CONTAINERS_H

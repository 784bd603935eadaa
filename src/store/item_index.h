// The item list's node slots and the flat hash index that chains the nodes
// sharing a handle or a uid (internal to the store).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "syncml/store_item.h"

namespace syncml::store::list {

// Nodes are addressed by their slot number, which never changes while the
// node is in the list (the slot array may move; the items it owns do not).
using Pos = uint32_t;
constexpr Pos kNone = UINT32_MAX;  // "no node": the end of the list or of a chain

// Neighbours of a node among the nodes sharing one key, in list order.
struct Link {
    Pos prev = kNone;
    Pos next = kNone;
};

struct Node {
    std::unique_ptr<SSyncML_CT_Item> item;  // null while the slot is free
    uint64_t seq = 0;                       // grows with every append: list order is seq order
    Link order;                             // list order; a free slot's next is the next free slot
    Link byHandle;
    Link byUid;
};

using Nodes = std::vector<Node>;

// Keys of the two indexes: the tag kept in the table (the handle itself, or a
// hash of the uid) and whether equal tags already mean equal keys.
struct HandleKey {
    using Key = int;
    static constexpr bool kTagIsKey = true;
    static constexpr Link Node::*kLink = &Node::byHandle;
    // Handles mostly come in runs of consecutive numbers: each aligned group
    // of 8 lands in 8 neighbouring slots, so a store loaded in handle order
    // touches a new stretch of the table once per 8 items instead of once per
    // item. Groups are spread like any hashed key, so clustering stays bounded.
    static constexpr int kGroupBits = 3;
    static uint32_t Tag(int key) { return static_cast<uint32_t>(key); }
    static bool Same(const Node&, int) { return true; }
};

struct UidKey {
    using Key = std::string;
    static constexpr bool kTagIsKey = false;
    static constexpr Link Node::*kLink = &Node::byUid;
    // Uids too mostly come in runs, differing in their last character
    // ("...17", "...18"): a group is the uids equal but for that character,
    // its low bits the place in the group.
    static constexpr int kGroupBits = 3;
    static uint32_t Tag(const std::string& key) {
        const std::string_view rest(key.data(), key.empty() ? 0 : key.size() - 1);
        const std::size_t h = std::hash<std::string_view>{}(rest);
        const uint32_t last = key.empty() ? 0 : static_cast<unsigned char>(key.back());
        return static_cast<uint32_t>(h ^ (static_cast<uint64_t>(h) >> 32)) << kGroupBits | (last & 7u);
    }
    static bool Same(const Node& node, const std::string& key) { return node.item->uid == key; }
};

// A hash index from a key to the chain of nodes holding it, the chain linked
// through the nodes themselves. The table is open-addressed with linear
// probing and kept at most half full, so an entry costs no allocation of its
// own; a removed entry's followers are shifted back (no tombstones).
// The index refers to the slot array it was made with; a chained node must
// stay in that array, with its key unchanged, until it is erased. Not thread-safe.
template <typename K>
class Index {
public:
    using Key = typename K::Key;

    explicit Index(Nodes& nodes) : nodes_(nodes) {}

    void Reserve(std::size_t n) {
        if (n * 2 > slots_.size()) Rehash(n * 2);
    }
    void Clear() {
        std::fill(slots_.begin(), slots_.end(), Slot{});
        size_ = 0;
    }

    Pos First(const Key& key) const {
        const std::size_t at = Find(key, K::Tag(key));
        return at == kMissing ? kNone : slots_[at].head;
    }
    Pos Next(Pos pos) const { return Of(pos).next; }

    // Adds a node that comes after every node already in the index.
    void Append(const Key& key, Pos pos) {
        Link& link = Of(pos);
        link = Link{};
        Slot& slot = Entry(key);
        if (slot.head == kNone) {
            slot.head = slot.tail = pos;
            return;
        }
        link.prev = slot.tail;
        Of(slot.tail).next = pos;
        slot.tail = pos;
    }

    // Adds a node at its place in list order (after a key change).
    void Insert(const Key& key, Pos pos) {
        Link& link = Of(pos);
        link = Link{};
        Slot& slot = Entry(key);
        if (slot.head == kNone) {
            slot.head = slot.tail = pos;
            return;
        }
        Pos before = slot.tail;
        while (before != kNone && nodes_[before].seq > nodes_[pos].seq) before = Of(before).prev;
        const Pos after = before == kNone ? slot.head : Of(before).next;
        link = Link{before, after};
        if (before == kNone) {
            slot.head = pos;
        } else {
            Of(before).next = pos;
        }
        if (after == kNone) {
            slot.tail = pos;
        } else {
            Of(after).prev = pos;
        }
    }

    void Erase(const Key& key, Pos pos) {
        const std::size_t at = Find(key, K::Tag(key));
        if (at == kMissing) return;
        Slot& slot = slots_[at];
        const Link link = Of(pos);
        if (link.prev == kNone) {
            slot.head = link.next;
        } else {
            Of(link.prev).next = link.next;
        }
        if (link.next == kNone) {
            slot.tail = link.prev;
        } else {
            Of(link.next).prev = link.prev;
        }
        if (slot.head == kNone) Vacate(at);
    }

private:
    struct Slot {
        uint32_t tag = 0;
        Pos head = kNone;  // kNone: the slot is empty
        Pos tail = kNone;
    };
    static constexpr std::size_t kMissing = SIZE_MAX;

    Link& Of(Pos pos) const { return nodes_[pos].*K::kLink; }

    // The group number hashed to the high bits of the slot, the place in the
    // group kept as the low bits.
    std::size_t Home(uint32_t tag) const {
        constexpr uint32_t kInGroup = (uint32_t{1} << K::kGroupBits) - 1;
        const uint64_t group = (uint64_t{tag >> K::kGroupBits} * 0x9E3779B97F4A7C15ull) >> shift_;
        return static_cast<std::size_t>(group << K::kGroupBits | (tag & kInGroup));
    }

    std::size_t Find(const Key& key, uint32_t tag) const {
        if (slots_.empty()) return kMissing;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = Home(tag);; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.head == kNone) return kMissing;
            if (slot.tag == tag && (K::kTagIsKey || K::Same(nodes_[slot.head], key))) return at;
        }
    }

    // The slot of `key`, claimed (empty, tag set) when the key is new.
    Slot& Entry(const Key& key) {
        const uint32_t tag = K::Tag(key);
        const std::size_t found = Find(key, tag);
        if (found != kMissing) return slots_[found];
        if ((size_ + 1) * 2 > slots_.size()) Rehash((size_ + 1) * 2);
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = Home(tag);
        while (slots_[at].head != kNone) at = (at + 1) & mask;
        ++size_;
        slots_[at].tag = tag;
        return slots_[at];
    }

    void Vacate(std::size_t hole) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = (hole + 1) & mask; slots_[at].head != kNone; at = (at + 1) & mask) {
            // An entry may move back into the hole unless its home lies
            // (cyclically) after the hole and at or before where it sits.
            const std::size_t home = Home(slots_[at].tag);
            const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
            if (stays) continue;
            slots_[hole] = slots_[at];
            hole = at;
        }
        slots_[hole] = Slot{};
        --size_;
    }

    // Makes room for at least `wanted` slots (a power of two, 16 or more).
    void Rehash(std::size_t wanted) {
        std::size_t capacity = 16;
        int bits = 4;
        while (capacity < wanted) {
            capacity *= 2;
            ++bits;
        }
        if (capacity <= slots_.size()) return;
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        shift_ = 64 - (bits - K::kGroupBits);
        const std::size_t mask = capacity - 1;
        for (const Slot& slot : old) {
            if (slot.head == kNone) continue;
            std::size_t at = Home(slot.tag);
            while (slots_[at].head != kNone) at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }

    Nodes& nodes_;
    std::vector<Slot> slots_;
    std::size_t size_ = 0;  // keys held
    int shift_ = 60;
};

}  // namespace syncml::store::list

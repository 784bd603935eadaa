// The store's ordered item list: a linked list of owned records with hash
// indexes by handle and uid, per-state counts and remembered positions.
#include "syncml/store_item_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>

namespace {

struct Node;
using NodeList = std::list<Node>;
using Pos = NodeList::iterator;

// Neighbours of a node among the nodes sharing one key, in list order.
struct Link {
    Pos prev;
    Pos next;
};

struct Node {
    std::unique_ptr<SSyncML_CT_Item> item;
    uint64_t seq = 0;  // grows with every append: list order is seq order
    Link byHandle;
    Link byUid;
};

// First and last node holding one key.
struct Ends {
    Pos head;
    Pos tail;
};

// A hash index from a key to the chain of nodes holding it, the chain linked
// through the nodes themselves (no allocation beyond the map entry). `none`
// is the list's end, which marks "no neighbour".
template <typename Key, Link Node::*L>
class Index {
public:
    explicit Index(Pos none) : none_(none) {}

    void Reserve(std::size_t n) { map_.reserve(n); }
    void Clear() { map_.clear(); }

    Pos First(const Key& key) const {
        auto found = map_.find(key);
        return found == map_.end() ? none_ : found->second.head;
    }
    Pos Next(Pos pos) const { return ((*pos).*L).next; }
    Pos None() const { return none_; }

    // Adds a node that comes after every node already in the index.
    void Append(const Key& key, Pos pos) {
        Link& link = (*pos).*L;
        link = Link{none_, none_};
        auto [entry, fresh] = map_.try_emplace(key, Ends{pos, pos});
        if (fresh) return;
        link.prev = entry->second.tail;
        ((*entry->second.tail).*L).next = pos;
        entry->second.tail = pos;
    }

    // Adds a node at its place in list order (after a key change).
    void Insert(const Key& key, Pos pos) {
        auto [entry, fresh] = map_.try_emplace(key, Ends{pos, pos});
        Link& link = (*pos).*L;
        link = Link{none_, none_};
        if (fresh) return;
        Pos before = entry->second.tail;
        while (before != none_ && before->seq > pos->seq) before = ((*before).*L).prev;
        const Pos after = before == none_ ? entry->second.head : ((*before).*L).next;
        link = Link{before, after};
        if (before == none_) {
            entry->second.head = pos;
        } else {
            ((*before).*L).next = pos;
        }
        if (after == none_) {
            entry->second.tail = pos;
        } else {
            ((*after).*L).prev = pos;
        }
    }

    void Erase(const Key& key, Pos pos) {
        auto entry = map_.find(key);
        if (entry == map_.end()) return;
        const Link link = (*pos).*L;
        if (link.prev == none_) {
            entry->second.head = link.next;
        } else {
            ((*link.prev).*L).next = link.next;
        }
        if (link.next == none_) {
            entry->second.tail = link.prev;
        } else {
            ((*link.next).*L).prev = link.prev;
        }
        if (entry->second.head == none_) map_.erase(entry);
    }

private:
    std::unordered_map<Key, Ends> map_;
    Pos none_;
};

constexpr int kStateSlots = 7;

int Slot(SYNCML_CT_ITEM_STATUS status) {
    const int value = static_cast<int>(status);
    return value >= 1 && value < kStateSlots ? value : 0;
}

// A remembered position: valid while `version` matches the list's.
struct Cursor {
    uint64_t version = UINT64_MAX;
    int index = 0;
    Pos pos;
};

// Where a walk for the first item in one state may start: no node before `pos` is in that
// state. Kept across status changes (unlike a Cursor), so that walks after items left the
// state (sent changes completed) do not pass the same leading nodes again and again.
struct Floor {
    bool set = false;
    Pos pos;
};

}  // namespace

struct CSyncMLItemList::Impl {
    NodeList nodes;
    uint64_t nextSeq = 0;
    Index<int, &Node::byHandle> byHandle{nodes.end()};
    Index<std::string, &Node::byUid> byUid{nodes.end()};
    int counts[kStateSlots] = {};
    uint64_t orderVersion = 0;  // changes when an item comes or goes
    uint64_t stateVersion = 0;  // changes also when a status changes
    Cursor at;
    Cursor inState[kStateSlots];
    Floor floor[kStateSlots];

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    Pos Locate(const SSyncML_CT_Item* item) {
        if (item == nullptr) return nodes.end();
        for (Pos p = byHandle.First(item->handle); p != nodes.end(); p = byHandle.Next(p)) {
            if (p->item.get() == item) return p;
        }
        return nodes.end();
    }

    // Before `pos` leaves the list: a floor on it moves to the next node.
    void Unindex(Pos pos) {
        for (Floor& f : floor) {
            if (f.set && f.pos == pos) f.pos = std::next(pos);
        }
        const SSyncML_CT_Item* item = pos->item.get();
        byHandle.Erase(item->handle, pos);
        if (!item->uid.empty()) byUid.Erase(item->uid, pos);
        --counts[Slot(item->status)];
        ++orderVersion;
        ++stateVersion;
    }

    void Clear() {
        nodes.clear();
        byHandle.Clear();
        byUid.Clear();
        std::fill(std::begin(counts), std::end(counts), 0);
        std::fill(std::begin(floor), std::end(floor), Floor{});
        ++orderVersion;
        ++stateVersion;
    }
};

CSyncMLItemList::CSyncMLItemList() : m_pImpl(std::make_unique<Impl>()) {}

CSyncMLItemList::~CSyncMLItemList() = default;

CSyncMLItemList::CSyncMLItemList(const CSyncMLItemList& other) : CSyncMLItemList() {
    for (const Node& node : other.m_pImpl->nodes) {
        Append(std::make_unique<SSyncML_CT_Item>(*node.item));
    }
}

CSyncMLItemList& CSyncMLItemList::operator=(const CSyncMLItemList& other) {
    if (this != &other) {
        CSyncMLItemList copy(other);
        std::swap(m_pImpl, copy.m_pImpl);
    }
    return *this;
}

// A moved-from list is left empty and usable.
CSyncMLItemList::CSyncMLItemList(CSyncMLItemList&& other) : CSyncMLItemList() {
    std::swap(m_pImpl, other.m_pImpl);
}

CSyncMLItemList& CSyncMLItemList::operator=(CSyncMLItemList&& other) {
    if (this != &other) {
        std::swap(m_pImpl, other.m_pImpl);
        other.RemoveAll();
    }
    return *this;
}

int CSyncMLItemList::GetCount() const {
    return static_cast<int>(m_pImpl->nodes.size());
}

bool CSyncMLItemList::IsEmpty() const {
    return m_pImpl->nodes.empty();
}

SSyncML_CT_Item* CSyncMLItemList::GetAt(int index) const {
    Impl& d = *m_pImpl;
    const int count = GetCount();
    if (index < 0 || index >= count) return nullptr;
    // Start from whichever known position is nearest: the front, the back or
    // the remembered one.
    int from = 0;
    Pos pos = d.nodes.begin();
    if (count - 1 - index < index) {
        from = count - 1;
        pos = std::prev(d.nodes.end());
    }
    if (d.at.version == d.orderVersion && std::abs(index - d.at.index) < std::abs(index - from)) {
        from = d.at.index;
        pos = d.at.pos;
    }
    std::advance(pos, index - from);
    d.at = Cursor{d.orderVersion, index, pos};
    return pos->item.get();
}

SSyncML_CT_Item* CSyncMLItemList::Append(std::unique_ptr<SSyncML_CT_Item> item) {
    if (!item) return nullptr;
    Impl& d = *m_pImpl;
    Pos pos = d.nodes.emplace(d.nodes.end());
    pos->item = std::move(item);
    pos->seq = d.nextSeq++;
    SSyncML_CT_Item* raw = pos->item.get();
    d.byHandle.Append(raw->handle, pos);
    if (!raw->uid.empty()) d.byUid.Append(raw->uid, pos);
    ++d.counts[Slot(raw->status)];
    // A floor past every node (no item was in the state) stays true only below the new one.
    Floor& f = d.floor[Slot(raw->status)];
    if (f.set && f.pos == d.nodes.end()) f.pos = pos;
    ++d.orderVersion;
    ++d.stateVersion;
    return raw;
}

std::unique_ptr<SSyncML_CT_Item> CSyncMLItemList::Remove(SSyncML_CT_Item* item) {
    Impl& d = *m_pImpl;
    Pos pos = d.Locate(item);
    if (pos == d.nodes.end()) return nullptr;
    d.Unindex(pos);
    std::unique_ptr<SSyncML_CT_Item> owned = std::move(pos->item);
    d.nodes.erase(pos);
    return owned;
}

void CSyncMLItemList::RemoveAll() {
    m_pImpl->Clear();
}

int CSyncMLItemList::RemoveAllNotInState(SYNCML_CT_ITEM_STATUS keep) {
    Impl& d = *m_pImpl;
    int removed = 0;
    for (Pos pos = d.nodes.begin(); pos != d.nodes.end();) {
        if (pos->item->status == keep) {
            ++pos;
            continue;
        }
        d.Unindex(pos);
        pos = d.nodes.erase(pos);
        ++removed;
    }
    return removed;
}

SSyncML_CT_Item* CSyncMLItemList::FindByHandle(int handle) const {
    const Pos p = m_pImpl->byHandle.First(handle);
    return p == m_pImpl->nodes.end() ? nullptr : p->item.get();
}

SSyncML_CT_Item* CSyncMLItemList::FindByUid(const CxString& uid) const {
    if (uid.empty()) return nullptr;
    const Pos p = m_pImpl->byUid.First(uid);
    return p == m_pImpl->nodes.end() ? nullptr : p->item.get();
}

SSyncML_CT_Item* CSyncMLItemList::FindByUidInState(const CxString& uid, SYNCML_CT_ITEM_STATUS state) const {
    if (uid.empty()) return nullptr;
    const Impl& d = *m_pImpl;
    for (Pos p = d.byUid.First(uid); p != d.nodes.end(); p = d.byUid.Next(p)) {
        if (p->item->status == state) return p->item.get();
    }
    return nullptr;
}

void CSyncMLItemList::Reserve(int count) {
    if (count <= 0) return;
    const std::size_t total = m_pImpl->nodes.size() + static_cast<std::size_t>(count);
    m_pImpl->byHandle.Reserve(total);
    m_pImpl->byUid.Reserve(total);
}

bool CSyncMLItemList::SetUid(SSyncML_CT_Item* item, const CxString& uid) {
    Impl& d = *m_pImpl;
    Pos pos = d.Locate(item);
    if (pos == d.nodes.end()) return false;
    if (item->uid == uid) return true;
    if (!item->uid.empty()) d.byUid.Erase(item->uid, pos);
    item->uid = uid;
    if (!uid.empty()) d.byUid.Insert(uid, pos);
    return true;
}

bool CSyncMLItemList::SetStatus(SSyncML_CT_Item* item, SYNCML_CT_ITEM_STATUS status) {
    Impl& d = *m_pImpl;
    const Pos pos = d.Locate(item);
    if (pos == d.nodes.end()) return false;
    if (item->status == status) return true;
    // An item entering a state ahead of that state's floor lowers the floor to it.
    Floor& f = d.floor[Slot(status)];
    if (f.set && (f.pos == d.nodes.end() || pos->seq < f.pos->seq)) f.pos = pos;
    --d.counts[Slot(item->status)];
    ++d.counts[Slot(status)];
    item->status = status;
    ++d.stateVersion;
    return true;
}

int CSyncMLItemList::CountInState(SYNCML_CT_ITEM_STATUS state) const {
    const int slot = Slot(state);
    return slot == 0 ? 0 : m_pImpl->counts[slot];
}

SSyncML_CT_Item* CSyncMLItemList::GetInState(SYNCML_CT_ITEM_STATUS state, int index) const {
    Impl& d = *m_pImpl;
    const int slot = Slot(state);
    if (slot == 0 || index < 0 || index >= d.counts[slot]) return nullptr;
    Cursor& cursor = d.inState[slot];
    Floor& floor = d.floor[slot];
    int seen = 0;  // items in the state before `pos`
    Pos pos = floor.set ? floor.pos : d.nodes.begin();
    if (cursor.version == d.stateVersion && cursor.index <= index) {
        seen = cursor.index;
        pos = cursor.pos;
    }
    for (; pos != d.nodes.end(); ++pos) {
        if (pos->item->status != state) continue;
        if (seen == 0) floor = Floor{true, pos};
        if (seen == index) {
            cursor = Cursor{d.stateVersion, index, pos};
            return pos->item.get();
        }
        ++seen;
    }
    return nullptr;
}

// The store's ordered item list: owned records in one slot array, linked in
// list order, with flat hash indexes by handle and uid, per-state counts and
// remembered positions.
#include "syncml/store_item_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "store/item_index.h"

using namespace syncml::store::list;

namespace {

constexpr int kStateSlots = 7;

int StateSlot(SYNCML_CT_ITEM_STATUS status) {
    const int value = static_cast<int>(status);
    return value >= 1 && value < kStateSlots ? value : 0;
}

// A remembered position: valid while `version` matches the list's.
struct Cursor {
    uint64_t version = UINT64_MAX;
    int index = 0;
    Pos pos = kNone;
};

// Where a walk for the first item in one state may start: no node before `pos` is in that
// state (kNone: none at all). Kept across status changes (unlike a Cursor), so that walks
// after items left the state (sent changes completed) do not pass the same leading nodes
// again and again.
struct Floor {
    bool set = false;
    Pos pos = kNone;
};

}  // namespace

struct CSyncMLItemList::Impl {
    Nodes nodes;
    Pos first = kNone;
    Pos last = kNone;
    Pos freeSlots = kNone;  // free slots, chained through order.next
    int count = 0;
    uint64_t nextSeq = 0;
    Index<HandleKey> byHandle{nodes};
    Index<UidKey> byUid{nodes};
    int counts[kStateSlots] = {};
    uint64_t orderVersion = 0;  // changes when an item comes or goes
    uint64_t stateVersion = 0;  // changes also when a status changes
    Cursor at;
    Cursor inState[kStateSlots];
    Floor floor[kStateSlots];

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    SSyncML_CT_Item* ItemAt(Pos pos) const { return nodes[pos].item.get(); }
    Pos Next(Pos pos) const { return nodes[pos].order.next; }
    Pos Prev(Pos pos) const { return nodes[pos].order.prev; }

    Pos Locate(const SSyncML_CT_Item* item) const {
        if (item == nullptr) return kNone;
        for (Pos p = byHandle.First(item->handle); p != kNone; p = byHandle.Next(p)) {
            if (ItemAt(p) == item) return p;
        }
        return kNone;
    }

    // A slot for a new last node, taken from the free ones when there are.
    Pos Attach(std::unique_ptr<SSyncML_CT_Item> item) {
        Pos pos = freeSlots;
        if (pos != kNone) {
            freeSlots = nodes[pos].order.next;
        } else {
            pos = static_cast<Pos>(nodes.size());
            nodes.emplace_back();
        }
        Node& node = nodes[pos];
        node.item = std::move(item);
        node.seq = nextSeq++;
        node.order = Link{last, kNone};
        if (last == kNone) {
            first = pos;
        } else {
            nodes[last].order.next = pos;
        }
        last = pos;
        ++count;
        return pos;
    }

    // Takes `pos` out of the order and frees its slot; returns the node after it.
    std::unique_ptr<SSyncML_CT_Item> Detach(Pos pos, Pos& after) {
        Node& node = nodes[pos];
        after = node.order.next;
        if (node.order.prev == kNone) {
            first = node.order.next;
        } else {
            nodes[node.order.prev].order.next = node.order.next;
        }
        if (node.order.next == kNone) {
            last = node.order.prev;
        } else {
            nodes[node.order.next].order.prev = node.order.prev;
        }
        std::unique_ptr<SSyncML_CT_Item> owned = std::move(node.item);
        node.order = Link{kNone, freeSlots};
        freeSlots = pos;
        --count;
        return owned;
    }

    // Before `pos` leaves the list: a floor on it moves to the next node.
    void Unindex(Pos pos) {
        for (Floor& f : floor) {
            if (f.set && f.pos == pos) f.pos = Next(pos);
        }
        const SSyncML_CT_Item* item = ItemAt(pos);
        byHandle.Erase(item->handle, pos);
        if (!item->uid.empty()) byUid.Erase(item->uid, pos);
        --counts[StateSlot(item->status)];
        ++orderVersion;
        ++stateVersion;
    }

    void Clear() {
        nodes.clear();
        first = last = freeSlots = kNone;
        count = 0;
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
    const Impl& from = *other.m_pImpl;
    Reserve(from.count);
    for (Pos p = from.first; p != kNone; p = from.Next(p)) {
        Append(std::make_unique<SSyncML_CT_Item>(*from.ItemAt(p)));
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
    return m_pImpl->count;
}

bool CSyncMLItemList::IsEmpty() const {
    return m_pImpl->count == 0;
}

SSyncML_CT_Item* CSyncMLItemList::GetAt(int index) const {
    Impl& d = *m_pImpl;
    const int count = d.count;
    if (index < 0 || index >= count) return nullptr;
    // Start from whichever known position is nearest: the front, the back or
    // the remembered one.
    int from = 0;
    Pos pos = d.first;
    if (count - 1 - index < index) {
        from = count - 1;
        pos = d.last;
    }
    if (d.at.version == d.orderVersion && std::abs(index - d.at.index) < std::abs(index - from)) {
        from = d.at.index;
        pos = d.at.pos;
    }
    for (; from < index; ++from) pos = d.Next(pos);
    for (; from > index; --from) pos = d.Prev(pos);
    d.at = Cursor{d.orderVersion, index, pos};
    return d.ItemAt(pos);
}

SSyncML_CT_Item* CSyncMLItemList::Append(std::unique_ptr<SSyncML_CT_Item> item) {
    if (!item) return nullptr;
    Impl& d = *m_pImpl;
    const Pos pos = d.Attach(std::move(item));
    SSyncML_CT_Item* raw = d.ItemAt(pos);
    d.byHandle.Append(raw->handle, pos);
    if (!raw->uid.empty()) d.byUid.Append(raw->uid, pos);
    ++d.counts[StateSlot(raw->status)];
    // A floor past every node (no item was in the state) stays true only below the new one.
    Floor& f = d.floor[StateSlot(raw->status)];
    if (f.set && f.pos == kNone) f.pos = pos;
    ++d.orderVersion;
    ++d.stateVersion;
    return raw;
}

std::unique_ptr<SSyncML_CT_Item> CSyncMLItemList::Remove(SSyncML_CT_Item* item) {
    Impl& d = *m_pImpl;
    const Pos pos = d.Locate(item);
    if (pos == kNone) return nullptr;
    d.Unindex(pos);
    Pos after = kNone;
    return d.Detach(pos, after);
}

void CSyncMLItemList::RemoveAll() {
    m_pImpl->Clear();
}

int CSyncMLItemList::RemoveAllNotInState(SYNCML_CT_ITEM_STATUS keep) {
    Impl& d = *m_pImpl;
    int removed = 0;
    for (Pos pos = d.first; pos != kNone;) {
        if (d.ItemAt(pos)->status == keep) {
            pos = d.Next(pos);
            continue;
        }
        d.Unindex(pos);
        d.Detach(pos, pos);
        ++removed;
    }
    return removed;
}

SSyncML_CT_Item* CSyncMLItemList::FindByHandle(int handle) const {
    const Pos p = m_pImpl->byHandle.First(handle);
    return p == kNone ? nullptr : m_pImpl->ItemAt(p);
}

SSyncML_CT_Item* CSyncMLItemList::FindByUid(const CxString& uid) const {
    if (uid.empty()) return nullptr;
    const Pos p = m_pImpl->byUid.First(uid);
    return p == kNone ? nullptr : m_pImpl->ItemAt(p);
}

SSyncML_CT_Item* CSyncMLItemList::FindByUidInState(const CxString& uid, SYNCML_CT_ITEM_STATUS state) const {
    if (uid.empty()) return nullptr;
    const Impl& d = *m_pImpl;
    for (Pos p = d.byUid.First(uid); p != kNone; p = d.byUid.Next(p)) {
        if (d.ItemAt(p)->status == state) return d.ItemAt(p);
    }
    return nullptr;
}

void CSyncMLItemList::Reserve(int count) {
    if (count <= 0) return;
    Impl& d = *m_pImpl;
    const std::size_t total = static_cast<std::size_t>(d.count) + static_cast<std::size_t>(count);
    d.nodes.reserve(total);
    d.byHandle.Reserve(total);
    d.byUid.Reserve(total);
}

bool CSyncMLItemList::SetUid(SSyncML_CT_Item* item, const CxString& uid) {
    Impl& d = *m_pImpl;
    const Pos pos = d.Locate(item);
    if (pos == kNone) return false;
    if (item->uid == uid) return true;
    if (!item->uid.empty()) d.byUid.Erase(item->uid, pos);
    item->uid = uid;
    if (!uid.empty()) d.byUid.Insert(uid, pos);
    return true;
}

bool CSyncMLItemList::SetStatus(SSyncML_CT_Item* item, SYNCML_CT_ITEM_STATUS status) {
    Impl& d = *m_pImpl;
    const Pos pos = d.Locate(item);
    if (pos == kNone) return false;
    if (item->status == status) return true;
    // An item entering a state ahead of that state's floor lowers the floor to it.
    Floor& f = d.floor[StateSlot(status)];
    if (f.set && (f.pos == kNone || d.nodes[pos].seq < d.nodes[f.pos].seq)) f.pos = pos;
    --d.counts[StateSlot(item->status)];
    ++d.counts[StateSlot(status)];
    item->status = status;
    ++d.stateVersion;
    return true;
}

int CSyncMLItemList::CountInState(SYNCML_CT_ITEM_STATUS state) const {
    const int slot = StateSlot(state);
    return slot == 0 ? 0 : m_pImpl->counts[slot];
}

SSyncML_CT_Item* CSyncMLItemList::GetInState(SYNCML_CT_ITEM_STATUS state, int index) const {
    Impl& d = *m_pImpl;
    const int slot = StateSlot(state);
    if (slot == 0 || index < 0 || index >= d.counts[slot]) return nullptr;
    Cursor& cursor = d.inState[slot];
    Floor& floor = d.floor[slot];
    int seen = 0;  // items in the state before `pos`
    Pos pos = floor.set ? floor.pos : d.first;
    if (cursor.version == d.stateVersion && cursor.index <= index) {
        seen = cursor.index;
        pos = cursor.pos;
    }
    for (; pos != kNone; pos = d.Next(pos)) {
        if (d.ItemAt(pos)->status != state) continue;
        if (seen == 0) floor = Floor{true, pos};
        if (seen == index) {
            cursor = Cursor{d.stateVersion, index, pos};
            return d.ItemAt(pos);
        }
        ++seen;
    }
    return nullptr;
}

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
#include <vector>

namespace {

struct Node {
    std::unique_ptr<SSyncML_CT_Item> item;
    uint64_t seq;  // grows with every append: list order is seq order
};
using NodeList = std::list<Node>;
using Pos = NodeList::iterator;
// Every position holding one key, in list order (usually just one).
using Chain = std::vector<Pos>;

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

void InsertInOrder(Chain& chain, Pos pos) {
    auto at = std::upper_bound(chain.begin(), chain.end(), pos->seq,
                               [](uint64_t seq, const Pos& p) { return seq < p->seq; });
    chain.insert(at, pos);
}

template <typename Map, typename Key>
void EraseFromChain(Map& map, const Key& key, const SSyncML_CT_Item* item) {
    auto found = map.find(key);
    if (found == map.end()) return;
    Chain& chain = found->second;
    auto at = std::find_if(chain.begin(), chain.end(), [item](const Pos& p) { return p->item.get() == item; });
    if (at != chain.end()) chain.erase(at);
    if (chain.empty()) map.erase(found);
}

}  // namespace

struct CSyncMLItemList::Impl {
    NodeList nodes;
    uint64_t nextSeq = 0;
    std::unordered_map<int, Chain> byHandle;
    std::unordered_map<std::string, Chain> byUid;
    int counts[kStateSlots] = {};
    uint64_t orderVersion = 0;  // changes when an item comes or goes
    uint64_t stateVersion = 0;  // changes also when a status changes
    Cursor at;
    Cursor inState[kStateSlots];

    Pos Locate(const SSyncML_CT_Item* item) {
        if (item == nullptr) return nodes.end();
        auto found = byHandle.find(item->handle);
        if (found == byHandle.end()) return nodes.end();
        for (const Pos& p : found->second) {
            if (p->item.get() == item) return p;
        }
        return nodes.end();
    }

    void Unindex(Pos pos) {
        const SSyncML_CT_Item* item = pos->item.get();
        EraseFromChain(byHandle, item->handle, item);
        if (!item->uid.empty()) EraseFromChain(byUid, item->uid, item);
        --counts[Slot(item->status)];
        ++orderVersion;
        ++stateVersion;
    }

    void Clear() {
        nodes.clear();
        byHandle.clear();
        byUid.clear();
        std::fill(std::begin(counts), std::end(counts), 0);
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
    Pos pos = d.nodes.insert(d.nodes.end(), Node{std::move(item), d.nextSeq++});
    SSyncML_CT_Item* raw = pos->item.get();
    d.byHandle[raw->handle].push_back(pos);
    if (!raw->uid.empty()) d.byUid[raw->uid].push_back(pos);
    ++d.counts[Slot(raw->status)];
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
    auto found = m_pImpl->byHandle.find(handle);
    return found == m_pImpl->byHandle.end() ? nullptr : found->second.front()->item.get();
}

SSyncML_CT_Item* CSyncMLItemList::FindByUid(const CxString& uid) const {
    if (uid.empty()) return nullptr;
    auto found = m_pImpl->byUid.find(uid);
    return found == m_pImpl->byUid.end() ? nullptr : found->second.front()->item.get();
}

SSyncML_CT_Item* CSyncMLItemList::FindByUidInState(const CxString& uid, SYNCML_CT_ITEM_STATUS state) const {
    if (uid.empty()) return nullptr;
    auto found = m_pImpl->byUid.find(uid);
    if (found == m_pImpl->byUid.end()) return nullptr;
    for (const Pos& p : found->second) {
        if (p->item->status == state) return p->item.get();
    }
    return nullptr;
}

bool CSyncMLItemList::SetUid(SSyncML_CT_Item* item, const CxString& uid) {
    Impl& d = *m_pImpl;
    Pos pos = d.Locate(item);
    if (pos == d.nodes.end()) return false;
    if (item->uid == uid) return true;
    if (!item->uid.empty()) EraseFromChain(d.byUid, item->uid, item);
    item->uid = uid;
    if (!uid.empty()) InsertInOrder(d.byUid[uid], pos);
    return true;
}

bool CSyncMLItemList::SetStatus(SSyncML_CT_Item* item, SYNCML_CT_ITEM_STATUS status) {
    Impl& d = *m_pImpl;
    if (d.Locate(item) == d.nodes.end()) return false;
    if (item->status == status) return true;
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
    int seen = 0;  // items in the state before `pos`
    Pos pos = d.nodes.begin();
    if (cursor.version == d.stateVersion && cursor.index <= index) {
        seen = cursor.index;
        pos = cursor.pos;
    }
    for (; pos != d.nodes.end(); ++pos) {
        if (pos->item->status != state) continue;
        if (seen == index) {
            cursor = Cursor{d.stateVersion, index, pos};
            return pos->item.get();
        }
        ++seen;
    }
    return nullptr;
}

// Tag tables of SyncML 1.1/1.2 (pages 0 and 1) and DevInf 1.1/1.2, with a hashed name lookup.
#include "wbxml/code_pages.h"

#include <array>

#include "wbxml/wbxml_format.h"

namespace syncml::wbxml {
namespace {

// Tokens start at 0x05; an empty entry is an unassigned token.
constexpr std::string_view kSyncML12Page0[] = {
    "Add", "Alert", "Archive", "Atomic", "Chal", "Cmd", "CmdID", "CmdRef", "Copy", "Cred",  // 05-0E
    "Data", "Delete", "Exec", "Final", "Get", "Item", "Lang", "LocName", "LocURI",          // 0F-17
    "Map", "MapItem", "Meta", "MsgID", "MsgRef", "NoResp", "NoResults", "Put", "Replace",   // 18-20
    "RespURI", "Results", "Search", "Sequence", "SessionID", "SftDel", "Source",            // 21-27
    "SourceRef", "Status", "Sync", "SyncBody", "SyncHdr", "SyncML", "Target", "TargetRef",  // 28-2F
    "", "VerDTD", "VerProto", "NumberOfChanges", "MoreData",                                // 30-34
    "Field", "Filter", "Record", "FilterType", "SourceParent", "TargetParent", "Move",      // 35-3B
    "Correlator",                                                                           // 3C
};
constexpr size_t kSyncML11Page0Count = 0x34 - 0x05 + 1;  // SyncML 1.1 ends with MoreData

// One array serves both versions. MetInf 1.1 takes only a leading count of its entries.
constexpr std::string_view kMetInf12Page1[] = {
    "Anchor", "EMI", "Format", "FreeID", "FreeMem", "Last", "Mark", "MaxMsgSize", "Mem",    // 05-0D
    "MetInf", "Next", "NextNonce", "SharedMem", "Size", "Type", "Version", "MaxObjSize",     // 0E-15
    "FieldLevel",                                                                           // 16
};
// 0x15 - 0x05 + 1 = 17 entries, ending at MaxObjSize, so FieldLevel exists only in 1.2.
constexpr size_t kMetInf11Page1Count = 0x15 - 0x05 + 1;

constexpr std::string_view kDevInf12Page0[] = {
    "CTCap", "CTType", "DataStore", "DataType", "DevID", "DevInf", "DevTyp", "DisplayName",  // 05-0C
    "DSMem", "Ext", "FwV", "HwV", "Man", "MaxGUIDSize", "MaxID", "MaxMem", "Mod", "OEM",      // 0D-16
    "ParamName", "PropName", "Rx", "Rx-Pref", "SharedMem", "MaxSize", "SourceRef", "SwV",    // 17-1E
    "SyncCap", "SyncType", "Tx", "Tx-Pref", "ValEnum", "VerCT", "VerDTD", "XNam", "XVal",     // 1F-27
    "UTC", "SupportNumberOfChanges", "SupportLargeObjs",                                     // 28-2A
    "Property", "PropParam", "MaxOccur", "NoTruncate", "", "Filter-Rx", "FilterCap",         // 2B-31
    "FilterKeyword", "FieldLevel", "SupportHierarchicalSync",                                // 32-34
};
// 0x2A - 0x05 + 1 = 38 entries, ending at SupportLargeObjs.
constexpr size_t kDevInf11Count = 0x2A - 0x05 + 1;
constexpr uint8_t kDevInfSizeToken = 0x1C;  // "Size" in DevInf 1.1, "MaxSize" in 1.2

// A token is used directly as the index, so indexes 0 to 4 stay empty. The highest token listed,
// 0x3C, fits.
constexpr size_t kTokensPerPage = 64;
// Masking with kHashSlots - 1 acts as a modulo only because the count is a power of two. Keeping
// the load under half leaves free slots, and the probe loops in Add and FindTag stop only when
// they reach one.
constexpr size_t kHashSlots = 256;  // more than twice the largest set; a power of two

// An empty name marks a free slot. That works because Add never stores an empty name.
struct Slot {
    std::string_view name;
    TagCode code{};
};

// names is indexed [page][token]. pages limits both TagName and the page switch in the decoder.
struct Tables {
    std::array<std::array<std::string_view, kTokensPerPage>, 2> names{};
    std::array<Slot, kHashSlots> slots{};
    uint8_t pages = 1;
};

// Each byte is xor-ed into the hash, which is then multiplied. Add and FindTag use the same
// function, so they walk the same probe sequence, and constexpr lets the tables be built at
// compile time.
constexpr uint32_t HashName(std::string_view name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

// Uses linear probing from the name's hash, wrapping through the mask. Empty names are skipped, so
// unassigned tokens stay empty in names and never enter the hash. A name added twice takes two
// slots, and FindTag returns the one added first.
constexpr void Add(Tables& t, uint8_t page, uint8_t token, std::string_view name) {
    if (name.empty()) return;
    t.names[page][token] = name;
    for (uint32_t i = HashName(name);; ++i) {
        Slot& s = t.slots[i & (kHashSlots - 1)];
        if (s.name.empty()) {
            s.name = name;
            s.code = TagCode{page, token};
            return;
        }
    }
}

// count lets a 1.1 set take a leading part of a 1.2 array, and i < N keeps it inside the array.
template <size_t N>
constexpr void AddPage(Tables& t, uint8_t page, const std::string_view (&names)[N], size_t count) {
    for (size_t i = 0; i < count && i < N; ++i) {
        Add(t, page, static_cast<uint8_t>(kFirstTagToken + i), names[i]);
    }
}

// pages keeps its default of 1 for the DevInf sets, so only the SyncML sets have page 1.
constexpr Tables Build(TagSet set) {
    Tables t;
    switch (set) {
        case TagSet::SyncML11:
            t.pages = 2;
            AddPage(t, kPageSyncML, kSyncML12Page0, kSyncML11Page0Count);
            AddPage(t, kPageMetInf, kMetInf12Page1, kMetInf11Page1Count);
            break;
        case TagSet::SyncML12:
            t.pages = 2;
            AddPage(t, kPageSyncML, kSyncML12Page0, std::size(kSyncML12Page0));
            AddPage(t, kPageMetInf, kMetInf12Page1, std::size(kMetInf12Page1));
            break;
        case TagSet::DevInf11:
            // This is a loop rather than AddPage so that one entry, at kDevInfSizeToken, can be
            // replaced.
            for (size_t i = 0; i < kDevInf11Count; ++i) {
                const auto token = static_cast<uint8_t>(kFirstTagToken + i);
                Add(t, 0, token, token == kDevInfSizeToken ? "Size" : kDevInf12Page0[i]);
            }
            break;
        case TagSet::DevInf12:
            AddPage(t, 0, kDevInf12Page0, std::size(kDevInf12Page0));
            break;
    }
    return t;
}

// Built by the compiler: no initialization (nor its guard) at run time.
constexpr Tables kTables[] = {Build(TagSet::SyncML11), Build(TagSet::SyncML12), Build(TagSet::DevInf11),
                              Build(TagSet::DevInf12)};

// The enum value is used as the index, so the order of kTables must match the order of the TagSet
// enumerators.
const Tables& TablesOf(TagSet set) {
    return kTables[static_cast<size_t>(set)];
}

}  // namespace

// The 1.0 languages read with the 1.1 tables. Both MetInf languages map to the SyncML sets of
// their version, whose page 1 holds the MetInf tags.
TagSet TagSetOf(Language language) {
    switch (language) {
        case Language::SyncML10:
        case Language::SyncML11:
        case Language::MetInf11: return TagSet::SyncML11;
        case Language::SyncML12:
        case Language::MetInf12: return TagSet::SyncML12;
        case Language::DevInf10:
        case Language::DevInf11: return TagSet::DevInf11;
        case Language::DevInf12: return TagSet::DevInf12;
    }
    // Reached only for a value outside the enumerators.
    return TagSet::SyncML12;
}

bool IsSyncML(Language language) {
    return language == Language::SyncML10 || language == Language::SyncML11 || language == Language::SyncML12;
}

bool IsDevInf(Language language) {
    return language == Language::DevInf10 || language == Language::DevInf11 || language == Language::DevInf12;
}

uint32_t PublicIdOf(Language language) {
    switch (language) {
        case Language::SyncML10: return kPublicIdSyncML10;
        case Language::DevInf10: return kPublicIdDevInf10;
        case Language::SyncML11: return kPublicIdSyncML11;
        case Language::SyncML12: return kPublicIdSyncML12;
        case Language::DevInf11: return kPublicIdDevInf11;
        case Language::DevInf12: return kPublicIdDevInf12;
        // MetInf 1.1 has no numeric id here. The document names its language with the FPI string
        // in its string table instead.
        case Language::MetInf11: return kPublicIdLiteral;
        case Language::MetInf12: return kPublicIdMetInf12;
    }
    return kPublicIdUnknown;
}

std::string_view FpiOf(Language language) {
    switch (language) {
        case Language::SyncML10: return kFpiSyncML10;
        case Language::DevInf10: return kFpiDevInf10;
        case Language::SyncML11: return kFpiSyncML11;
        case Language::SyncML12: return kFpiSyncML12;
        case Language::DevInf11: return kFpiDevInf11;
        case Language::DevInf12: return kFpiDevInf12;
        case Language::MetInf11: return kFpiMetInf11;
        case Language::MetInf12: return kFpiMetInf12;
    }
    // Reached only for a value outside the enumerators.
    return {};
}

uint8_t PageCount(TagSet set) { return TablesOf(set).pages; }

// Page 1 of a DevInf set, and tokens 0 to 4 on any page, give an empty view.
std::string_view TagName(TagSet set, uint8_t page, uint8_t token) {
    const Tables& t = TablesOf(set);
    if (page >= t.pages || token >= kTokensPerPage) return {};
    return t.names[page][token];
}

// Probes from the name's hash until it finds the name or a free slot. The loop always ends because
// each set leaves free slots.
bool FindTag(TagSet set, std::string_view name, TagCode& code) {
    if (name.empty()) return false;
    const Tables& t = TablesOf(set);
    for (uint32_t i = HashName(name);; ++i) {
        const Slot& s = t.slots[i & (kHashSlots - 1)];
        if (s.name.empty()) return false;
        if (s.name == name) {
            code = s.code;
            return true;
        }
    }
}

}  // namespace syncml::wbxml

// Merging of items field by field.
#include "content/merge.h"

#include <algorithm>

#include "content/match.h"

namespace syncml::content {
namespace {

// Keys are sorted, so two groups of one field compare equal whatever their order.
std::vector<std::string> Keys(const std::vector<const Property*>& props) {
    std::vector<std::string> keys;
    for (const Property* p : props) keys.push_back(PropertyKey(*p));
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<std::string> Keys(const std::vector<const Component*>& comps) {
    std::vector<std::string> keys;
    for (const Component* c : comps) keys.push_back(ComponentKey(*c));
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<const Property*> Named(const Component& c, const std::string& name) {
    std::vector<const Property*> out;
    for (const Property& p : c.props)
        if (p.name == name) out.push_back(&p);
    return out;
}

// Children are fields by identity: an event by its RECURRENCE-ID (the master
// has none), any other component (VALARM, VTIMEZONE) by its name and TZID.
std::string ChildField(const Component& c) {
    // An event is identified as, for example, "VEVENT|" for the master and "VEVENT|" plus its
    // RECURRENCE-ID for an exception. Two VALARMs without TZID share one identity and are handled
    // as a group.
    if (c.name == "VEVENT" || c.name == "VTODO") return c.name + "|" + c.Get("RECURRENCE-ID");
    return c.name + "|" + c.Get("TZID");
}

std::vector<const Component*> Children(const Component& c, const std::string& field) {
    std::vector<const Component*> out;
    for (const Component& child : c.children)
        if (ChildField(child) == field) out.push_back(&child);
    return out;
}

// Collects distinct field names in first-seen order. The PC's fields come first and fields found
// only on the other side follow.
template <typename T>
void AddField(std::vector<std::string>& order, const std::vector<T>& items, std::string (*field)(const T&)) {
    for (const T& i : items) {
        std::string f = field(i);
        if (std::find(order.begin(), order.end(), f) == order.end()) order.push_back(std::move(f));
    }
}

std::string PropField(const Property& p) { return p.name; }

// TYPE values of the PC's property that the phone cannot hold, added to the phone's.
Property Enriched(const Property& phone, const std::vector<const Property*>& pc, const FormatCaps* caps) {
    Property out = phone;
    const PropertyCap* cap = caps ? caps->Find(phone.name) : nullptr;
    const ParamCap* types = cap ? cap->FindParam("TYPE") : nullptr;
    if (!types || types->valEnum.empty()) return out;
    for (const Property* p : pc) {
        if (p->values != phone.values) continue;
        if (const Param* t = p->FindParam("TYPE"))
            for (const std::string& v : t->values)
                if (std::find(types->valEnum.begin(), types->valEnum.end(), v) == types->valEnum.end()) out.AddType(v);
        break;
    }
    return out;
}

// trip is the PC item as it looks after passing through the peer's format. When a field on the
// phone equals its trip form, the phone did not change it, and the PC version is kept with the
// detail the peer cannot hold.
Component MergeComponent(const Component& pc, const Component* trip, const Component& phone, const Target& target) {
    static const Component kEmpty;
    const Component& r = trip ? *trip : kEmpty;
    Component out{pc.name, {}, {}};
    std::vector<std::string> fields;
    AddField(fields, pc.props, &PropField);
    AddField(fields, phone.props, &PropField);
    for (const std::string& name : fields) {
        const auto p = Named(pc, name), t = Named(r, name), f = Named(phone, name);
        // Unchanged on the phone, or never there; a UID is the item's identity
        // on the PC, whatever the phone kept of it.
        if (Keys(t) == Keys(f) || (name == "UID" && !p.empty())) {
            for (const Property* x : p) out.props.push_back(*x);
            continue;
        }
        // A field the phone changed takes the phone's properties. PC properties beyond the trip's
        // count are then appended. If the PC has 4 TEL, the trip keeps 2 and the phone sends 2
        // changed ones, the result is the phone's 2 plus the PC's 3rd and 4th.
        for (const Property* x : f) out.props.push_back(Enriched(*x, p, target.caps));
        for (std::size_t i = t.size(); i < p.size(); ++i) out.props.push_back(*p[i]);  // beyond the phone's limit
    }
    std::vector<std::string> childFields;
    AddField(childFields, pc.children, &ChildField);
    AddField(childFields, phone.children, &ChildField);
    for (const std::string& field : childFields) {
        const auto p = Children(pc, field), t = Children(r, field), f = Children(phone, field);
        if (Keys(t) == Keys(f)) {
            for (const Component* x : p) out.children.push_back(*x);
        } else if (p.size() == 1 && t.size() == 1 && f.size() == 1 && pc.name == "VCALENDAR") {
            out.children.push_back(MergeComponent(*p[0], t[0], *f[0], target));  // one event, changed in places
        } else {
            for (const Component* x : f) out.children.push_back(*x);
            for (std::size_t i = t.size(); i < p.size(); ++i) out.children.push_back(*p[i]);
        }
    }
    return out;
}

}  // namespace

Component Merge(const Component& pc, const Component& phone, const Target& target) {
    Error error;
    // The PC item is converted for the peer and read back. If that fails, trip is empty, so every
    // field the phone carries is taken from the phone, and every field it lacks stays as the PC
    // has it.
    const std::vector<Component> trip = ReadItems(ToPeer(pc, target).text, error);
    return MergeComponent(pc, trip.empty() ? nullptr : &trip.front(), phone, target);
}

ThreeWay Merge3(const Component& base, const Component& pc, const Component& phone) {
    ThreeWay result{Component{pc.name, {}, {}}, {}};
    std::vector<std::string> fields;
    AddField(fields, pc.props, &PropField);
    AddField(fields, phone.props, &PropField);
    AddField(fields, base.props, &PropField);
    for (const std::string& name : fields) {
        const auto b = Keys(Named(base, name)), p = Keys(Named(pc, name)), f = Keys(Named(phone, name));
        // If the PC equals the base, the phone's version is taken. Otherwise the PC's is taken. A
        // field counts as a conflict only when base, PC and phone all differ, and the PC's version
        // then wins.
        const Component& from = p == b ? phone : pc;  // the side that changed it (the PC when both did)
        if (p != b && f != b && p != f) result.conflicts.push_back(name);
        for (const Property* x : Named(from, name)) result.merged.props.push_back(*x);
    }
    std::vector<std::string> childFields;
    AddField(childFields, pc.children, &ChildField);
    AddField(childFields, phone.children, &ChildField);
    AddField(childFields, base.children, &ChildField);
    for (const std::string& field : childFields) {
        const auto bc = Children(base, field), pcc = Children(pc, field), fc = Children(phone, field);
        const auto b = Keys(bc), p = Keys(pcc), f = Keys(fc);
        // A child identity present once on all three sides is merged recursively, with conflicts
        // prefixed by the identity. VALARMs are compared and chosen whole.
        if (bc.size() == 1 && pcc.size() == 1 && fc.size() == 1 && field.rfind("VALARM", 0) != 0) {
            ThreeWay inner = Merge3(*bc[0], *pcc[0], *fc[0]);
            for (std::string& c : inner.conflicts) result.conflicts.push_back(field + "/" + c);
            result.merged.children.push_back(std::move(inner.merged));
            continue;
        }
        if (p != b && f != b && p != f) result.conflicts.push_back(field);
        // A child group removed on the side that changed it leaves nothing in the merged item.
        for (const Component* x : p == b ? fc : pcc) result.merged.children.push_back(*x);
    }
    return result;
}

}  // namespace syncml::content

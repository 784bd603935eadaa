// Helpers for the owned child lists of the element classes.
#pragma once

#include <memory>
#include <new>
#include <vector>

namespace syncml::model {

// Appends a new default-constructed element and returns it; NULL (list unchanged) when memory
// runs out.
template <class T>
T* AppendNew(std::vector<std::unique_ptr<T>>& list) noexcept {
    try {
        list.push_back(std::make_unique<T>());
        return list.back().get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Creates a T, appends it to the owning list all and to the typed view typed, and returns it;
// NULL (both lists unchanged) when memory runs out.
template <class T, class Base>
T* AppendTyped(std::vector<std::unique_ptr<Base>>& all, std::vector<T*>& typed) noexcept {
    try {
        auto element = std::make_unique<T>();
        T* raw = element.get();
        typed.push_back(raw);
        try {
            all.push_back(std::move(element));
        } catch (const std::bad_alloc&) {
            typed.pop_back();
            throw;
        }
        return raw;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The i-th element, NULL when i is out of range.
template <class T>
T* At(const std::vector<std::unique_ptr<T>>& list, int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(i)].get();
}

// An element created while parsing: memory running out ends the parse.
template <class T>
T& Require(T* element) {
    if (!element) throw std::bad_alloc();
    return *element;
}

}  // namespace syncml::model

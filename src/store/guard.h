// Keeps exceptions (running out of memory) from crossing the store's exported
// operations: the operation gives its failure result instead.
#pragma once

namespace syncml::store {

template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace syncml::store

// Where the store's handles and temporary uids come from: the tick count of
// the store's environment, kept positive, and the last ones it handed out.
#pragma once

#include <cstdint>

#include "platform/environment.h"

namespace syncml::store {

// A tick as a handle: the low 31 bits, and 1 for zero. A handle is always in
// 1..INT32_MAX, so a wrapped (negative) or zero tick never becomes a handle
// that makes the store file fail to load.
int HandleFromTick(int32_t tick);

// The next handle after `handle`, wrapping from INT32_MAX to 1.
int NextHandle(int handle);

// The number a new temporary uid starts from: the tick as a handle, or the
// number after `last` (the last one handed out) when the tick has not moved
// past it (several uids made within one tick). A tick far below the last
// number is taken as a wrapped clock and used as it is.
int UidNumberFromTick(int32_t tick, int last);

}  // namespace syncml::store

// Where the store's handles and temporary uids come from: the tick count,
// kept positive, with a seam through which tests set the ticks.
#pragma once

#include <cstdint>

namespace syncml::store {

using TickFunction = int32_t (*)();

// Replaces the tick count that handles and temporary uids are made from;
// null restores the platform's. Internal to the library (tests use it to
// replay a wrapped or stuck tick count); not thread-safe.
void SetTickFunctionForTesting(TickFunction tick);

// The current tick count (the platform's, or the test's).
int32_t ReadTick();

// A tick as a handle: the low 31 bits, and 1 for zero. A handle is always in
// 1..INT32_MAX, so a wrapped (negative) or zero tick never becomes a handle
// that makes the store file fail to load.
int HandleFromTick(int32_t tick);

// The next handle after `handle`, wrapping from INT32_MAX to 1.
int NextHandle(int handle);

// The last handle the process handed out (0 before the first), and a way to
// record one. Lets a burst of new items that all read the same tick take
// consecutive free handles instead of waiting for the tick to move.
int LastHandle();
void RememberHandle(int handle);

// The same for the numbers of temporary uids.
int LastUidNumber();
void RememberUidNumber(int number);

// The number a new temporary uid starts from: the tick as a handle, or the
// number after the last one handed out when the tick has not moved past it
// (several uids made within one tick). A tick far below the last number is
// taken as a wrapped clock and used as it is.
int UidNumberFromTick(int32_t tick);

}  // namespace syncml::store

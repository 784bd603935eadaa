// The golden bytes of a small store file, written out by hand.
#pragma once

#include <string>

#include "store_probe.h"

namespace syncml::test {

// Anchor "A1", then two records:
//   handle 7, uid "u1", data "ab", no parent
//   handle 0x01020304, uid "x", no data, parent "p"
inline const std::string kGolden = Bytes({
    0x02, 0x00, 0x00, 0x00,                          // 0: N = 2
    0x02, 0x00, 0x00, 0x00, 'A', '1', 0x00,          // 4: anchor
    0x07, 0x00, 0x00, 0x00,                          // 11: handle
    0x02, 0x00, 0x00, 0x00, 'u', '1', 0x00,          // 15: uid
    0x02, 0x00, 0x00, 0x00, 'a', 'b',                // 22: data
    0x00, 0x00, 0x00, 0x00,                          // 28: no parent
    0x04, 0x03, 0x02, 0x01,                          // 32: handle
    0x01, 0x00, 0x00, 0x00, 'x', 0x00,               // 36: uid
    0x00, 0x00, 0x00, 0x00,                          // 42: no data
    0x01, 0x00, 0x00, 0x00, 'p', 0x00,               // 46: parent
});                                                  // 52: end
inline constexpr std::size_t kFirstRecordEnd = 32;

}  // namespace syncml::test

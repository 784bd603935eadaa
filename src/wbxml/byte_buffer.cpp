// ByteBuffer growth and hand-over.
#include "wbxml/byte_buffer.h"

#include <new>

#include "wbxml/wbxml_format.h"

namespace syncml::wbxml {

void ByteBuffer::AppendMbUInt32(uint32_t value) {
    uint8_t tmp[kMaxMbUInt32Bytes];
    Append(tmp, WriteMbUInt32(value, tmp));
}

bool ByteBuffer::Grow(size_t needed) {
    // One spare byte always stays free for the terminator Release() adds.
    if (failed_ || needed < size_ || needed > limit_ || needed >= SIZE_MAX / 2) {
        failed_ = true;
        return false;
    }
    size_t capacity = capacity_ < 256 ? 256 : capacity_ * 2;
    if (capacity < needed) capacity = needed;
    if (capacity > limit_) capacity = limit_;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity + 1]);
    if (!grown) {
        failed_ = true;
        return false;
    }
    if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
    return true;
}

unsigned char* ByteBuffer::Release() {
    if (failed_) return nullptr;
    if (!data_ && !Grow(1)) return nullptr;
    data_[size_] = 0;  // the spare byte reserved by Grow
    size_ = 0;
    capacity_ = 0;
    return data_.release();
}

}  // namespace syncml::wbxml

// ByteBuffer: the growable output buffer of the converter, with a size limit and hand-over to a caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace syncml::wbxml {

// Appends never throw: a failed growth (limit reached or no memory) sets failed() and drops the
// bytes, so a writer checks once at the end instead of after every append.
class ByteBuffer {
public:
    explicit ByteBuffer(size_t limit = SIZE_MAX) : limit_(limit) {}

    void Reserve(size_t capacity) {
        if (capacity > capacity_) Grow(capacity);
    }

    void Append(const void* data, size_t n) {
        if (n == 0) return;
        if (n > capacity_ - size_ && !Grow(size_ + n)) return;
        std::memcpy(data_.get() + size_, data, n);
        size_ += n;
    }
    void Append(std::string_view s) { Append(s.data(), s.size()); }
    void Push(uint8_t b) {
        if (size_ == capacity_ && !Grow(size_ + 1)) return;
        data_[size_++] = b;
    }
    void Fill(uint8_t b, size_t n) {
        if (n > capacity_ - size_ && !Grow(size_ + n)) return;
        std::memset(data_.get() + size_, b, n);
        size_ += n;
    }
    void AppendMbUInt32(uint32_t value);

    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }
    bool failed() const { return failed_; }
    void Truncate(size_t size) {
        if (size < size_) size_ = size;
    }

    // Hands the bytes over with one zero byte after them (not counted); the buffer is empty
    // afterwards. The block is made with new unsigned char[]. Null after a failure.
    unsigned char* Release();

private:
    bool Grow(size_t needed);

    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t limit_;
    bool failed_ = false;
};

}  // namespace syncml::wbxml

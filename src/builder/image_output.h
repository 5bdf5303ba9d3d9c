#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os.h"

// Where a built image goes: runs of bytes, each at an offset of its own, so
// that two write handles can fill two tables side by side. A file, or bytes
// in memory for the tests and the fuzz targets. Nothing is read back.
class ImageOutput {
public:
    virtual ~ImageOutput() = default;
    // False when the bytes did not all go; errno says why.
    virtual bool write_at(std::int64_t offset, const unsigned char* data, std::size_t size) = 0;
};

class FileImageOutput : public ImageOutput {
public:
    explicit FileImageOutput(os::File file) : file_(file) {}
    bool write_at(std::int64_t offset, const unsigned char* data, std::size_t size) override
    {
        return os::write_bytes_at(file_, data, size, offset);
    }

private:
    os::File file_;
};

// Grows the string as the writes reach further, zero bytes between.
class MemoryImageOutput : public ImageOutput {
public:
    explicit MemoryImageOutput(std::string& bytes) : bytes_(bytes) {}
    bool write_at(std::int64_t offset, const unsigned char* data, std::size_t size) override;

private:
    std::string& bytes_;
};

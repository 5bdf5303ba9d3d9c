#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os.h"

// Where a built image goes: runs of bytes, each at an offset of its own, so
// that two write handles can fill two tables side by side. A file, or bytes
// in memory for the tests and the fuzz targets.
class ImageOutput {
public:
    virtual ~ImageOutput() = default;
    // False when the bytes did not all go; errno says why.
    virtual bool write_at(std::int64_t offset, const unsigned char* data, std::size_t size) = 0;
    // Reads back what was written: the count read, -1 when the read failed.
    virtual std::int64_t read_at(std::int64_t offset, unsigned char* data, std::size_t size) = 0;
    // Cuts what was written to size bytes.
    virtual bool set_size(std::int64_t size) = 0;
};

class FileImageOutput : public ImageOutput {
public:
    explicit FileImageOutput(os::File file) : file_(file) {}
    bool write_at(std::int64_t offset, const unsigned char* data, std::size_t size) override
    {
        return os::write_bytes_at(file_, data, size, offset);
    }
    std::int64_t read_at(std::int64_t offset, unsigned char* data, std::size_t size) override
    {
        return os::read_at(file_, data, size, offset);
    }
    bool set_size(std::int64_t size) override { return os::set_size(file_, size); }

private:
    os::File file_;
};

// Grows the string as the writes reach further, zero bytes between.
class MemoryImageOutput : public ImageOutput {
public:
    explicit MemoryImageOutput(std::string& bytes) : bytes_(bytes) {}
    bool write_at(std::int64_t offset, const unsigned char* data, std::size_t size) override;
    std::int64_t read_at(std::int64_t offset, unsigned char* data, std::size_t size) override;
    bool set_size(std::int64_t size) override
    {
        bytes_.resize(static_cast<std::size_t>(size));
        return true;
    }

private:
    std::string& bytes_;
};

#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os.h"

// Where an in-process sink hands its bytes, a buffer at a time: a test or a
// fuzz target that checks the text as it streams past, or that plays a full
// disk. False: the write failed.
class BlockConsumer {
public:
    virtual ~BlockConsumer() = default;
    virtual bool consume(const char* data, std::size_t size) = 0;
};

// A buffered byte stream that notices a failed write. It writes text to an
// open file (where the system's text mode does, each LF goes out as CR LF) or, for in-process runs, appends to a string or hands its
// buffers to a consumer. Once a write has failed, everything after it is
// dropped and failed() stays true, so a conversion can stop and report
// instead of writing on into the void.
class OutputSink {
public:
    // Writes to file, which the sink closes in close() only when it owns it.
    OutputSink(os::File file, bool owns_file);
    // Appends to memory, which must outlive the sink.
    explicit OutputSink(std::string& memory);
    // Hands every buffer to consumer, which must outlive the sink.
    explicit OutputSink(BlockConsumer& consumer);
    ~OutputSink();
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    // Creates or empties the file at path for writing; nullptr when that fails.
    static std::unique_ptr<OutputSink> create_file(const std::string& path);

    void put(char c)
    {
        if (used_ == capacity_) make_room();
        buffer_[used_++] = c;
    }
    void write(const char* data, std::size_t size);
    void write(std::string_view text) { write(text.data(), text.size()); }

    // Free room at the end of the buffer (at least one byte), for a writer
    // that fills it in place and then commits what it filled.
    char* room(std::size_t& size);
    void commit(std::size_t size) { used_ += size; }

    // Hands the buffer to the file; false when any write so far has failed.
    bool flush();
    // Flushes, and closes the file when the sink owns it; false when
    // any write or the close failed. Nothing is written after it.
    bool close();

    bool failed() const { return failed_; }
    // Why the first write or the close to a file failed (an errno value); 0
    // when none did, or the system gave no reason.
    int error() const { return error_; }
    // How many full or final buffers have been handed on (or dropped after
    // a failure): the writes a run attempted, a block at a time.
    std::size_t blocks() const { return blocks_; }
    os::File file() const { return file_; }

private:
    void make_room();
    void drain();

    os::File file_ = os::kNoFile;
    bool owns_file_ = false;
    std::string* memory_ = nullptr;
    BlockConsumer* consumer_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::size_t blocks_ = 0;
    bool failed_ = false;
    int error_ = 0;
    bool closed_ = false;
};

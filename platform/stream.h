// Byte streams: the common data abstraction of the container and the programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class SeekOrigin { Beginning, Current, End };

// A stream reads, writes and seeks. Read and Write may transfer fewer bytes
// than asked; ReadBuffer and WriteBuffer insist on the whole count.
// Position and Size go through Seek, so a stream that answers Seek defines them.
class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
    virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    // Streams of fixed size ignore this.
    virtual void SetSize(std::int64_t newSize);

    // Raise EReadError / EWriteError on a short transfer.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);

    std::int64_t Position();
    void SetPosition(std::int64_t pos);
    // Position, seek to the end, seek back.
    std::int64_t Size();

    // Copies count bytes from source's current position; count 0 copies all
    // of source from its start. Answers the bytes copied.
    std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// A growable stream in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetSize(std::int64_t newSize) override;

    const std::vector<std::uint8_t>& Data() const { return data_; }
    std::vector<std::uint8_t>& Data() { return data_; }
    std::string ToString() const { return std::string(data_.begin(), data_.end()); }
    void Clear();

private:
    std::vector<std::uint8_t> data_;
    std::int64_t pos_ = 0;
};

// A read-only view of bytes the caller keeps alive.
class TReadOnlyMemoryStream : public TStream {
public:
    TReadOnlyMemoryStream(const void* data, std::int64_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

    std::int32_t Read(void* buffer, std::int32_t count) override;
    // Writing a read-only view raises EWriteError.
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

private:
    const std::uint8_t* data_;
    std::int64_t size_;
    std::int64_t pos_ = 0;
};

}  // namespace plat

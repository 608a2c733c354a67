/*
 * Converts between the byte layout on disk and the header structs, using the big-endian helpers of
 * FileFormat.h, and maps result codes to messages. Each parse and store reads or writes exactly 8
 * bytes at the pointer and does not check the buffer's length.
 */
#include "FileFormat.h"

#include <cstring>

bool fileErrorText(int code, char* out, std::size_t outSize)
{
    static const char* const kMessages[] = {
        "Not enough memory!",
        "Failed to open file!",
        "Failed to write file!",
        "Failed to read file!",
    };
    // Codes index kMessages as code - 1, so code 1 gives the first message; outSize 0 is refused
    // because it leaves no room for the terminator.
    if (code < 1 || code > 4 || out == nullptr || outSize == 0) {
        return false;
    }
    const char* text = kMessages[code - 1];
    std::size_t n = std::strlen(text);
    // Example: code 1 with outSize 8 copies "Not eno" and then the NUL.
    if (n > outSize - 1) {
        n = outSize - 1;
    }
    std::memcpy(out, text, n);
    out[n] = '\0';
    return true;
}

ChunkHeader ChunkHeader::parse(const std::uint8_t* bytes)
{
    ChunkHeader h;
    // Bytes 1-3 are skipped, so a nonzero value there parses the same as zero.
    h.kind = bytes[0];
    h.length = readBe32(bytes + 4);
    return h;
}

void ChunkHeader::store(std::uint8_t* bytes) const
{
    bytes[0] = kind;
    // Store writes zeros into the three bytes that parse skips.
    bytes[1] = 0;
    bytes[2] = 0;
    bytes[3] = 0;
    writeBe32(bytes + 4, length);
}

FileHeader FileHeader::parse(const std::uint8_t* bytes)
{
    FileHeader h;
    h.formatWord = readBe16(bytes);
    h.fileKind = bytes[2];
    h.reserved = bytes[3];
    h.entryCount = readBe16(bytes + 4);
    h.capacityWord = readBe16(bytes + 6);
    return h;
}

void FileHeader::store(std::uint8_t* bytes) const
{
    writeBe16(bytes, formatWord);
    bytes[2] = fileKind;
    bytes[3] = reserved;
    writeBe16(bytes + 4, entryCount);
    writeBe16(bytes + 6, capacityWord);
}

IndexEntry IndexEntry::parse(const std::uint8_t* bytes)
{
    IndexEntry e;
    e.entryWord = readBe16(bytes);
    e.reserved1 = bytes[2];
    e.reserved2 = bytes[3];
    e.offset = readBe32(bytes + 4);
    return e;
}

void IndexEntry::store(std::uint8_t* bytes) const
{
    writeBe16(bytes, entryWord);
    bytes[2] = reserved1;
    bytes[3] = reserved2;
    writeBe32(bytes + 4, offset);
}

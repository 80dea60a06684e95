/*
 * Writes and reads the fixed records at the start of an edit journal. BuildJournalHeader lays out
 * the 500-byte session header field by field, and MakeJournalIdentity fills the "NAME" record. The
 * two readers copy these records back out of a chunk's bytes and end every text inside its field.
 */
#include "JournalHeader.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies at most the field's size less one characters and ends them (the field is zeroed).
template <size_t N>
void CopyText(char (&field)[N], const char* text)
{
    // The field arrives zeroed, so copying at most N-1 bytes keeps its terminator: a 300-character
    // path put into path[260] keeps 259 characters.
    if (text)
        std::memcpy(field, text, strnlen(text, N - 1));
}

template <size_t N>
void Terminate(char (&text)[N])
{
    text[N - 1] = 0;
}

} // namespace

std::array<uint8_t, kJournalHeaderSize> BuildJournalHeader(const JournalHeaderValues& v)
{
    std::array<uint8_t, kJournalHeaderSize> h{};
    auto put = [&h](size_t at, size_t room, const char* text) {
        size_t n = text ? std::strlen(text) : 0;
        // Text is cut to room with no terminator of its own: a 128-byte title fills its field
        // exactly, and ReadSessionHeader ends it when reading.
        std::memcpy(&h[at], text ? text : "", n < room ? n : room);
    };
    put(0, 32, "5.00");
    put(32, 32, "J");
    put(64, 32, "R4");
    const char* path = v.path ? v.path : "";
    const char* slash = std::strrchr(path, '\\');
    // With an empty path the given title is used; otherwise the caller's name, or else what
    // follows the last backslash. "C:\a\b.wav" gives "b.wav", but a backslash found only in the
    // first byte keeps the whole path.
    const char* title = !*path ? v.title : v.name ? v.name : (slash && slash > path ? slash + 1 : path);
    put(96, 128, title);
    put(224, 260, path);
    // Offset 484 is 224 + 260, the end of the path field; the five values fill 484..499 as
    // SessionHeader's documentType, sampleRate, bitsPerSample, channels and splitChannels.
    std::memcpy(&h[484], &v.multichannel, 4);
    std::memcpy(&h[488], &v.samplesPerSec, 4);
    std::memcpy(&h[492], &v.bitsPerSample, 2);
    std::memcpy(&h[494], &v.channels, 2);
    std::memcpy(&h[496], &v.channelSplit, 4);
    return h;
}

JournalIdentity MakeJournalIdentity(const char* path, const char* title, const FileInfoRecord& fileInfo)
{
    JournalIdentity identity{};
    std::memcpy(identity.tag, kJournalIdentityTag, sizeof identity.tag);
    CopyText(identity.path, path);
    CopyText(identity.title, title);
    identity.fileInfo = fileInfo;
    return identity;
}

bool ReadJournalIdentity(const uint8_t* data, size_t size, JournalIdentity* identity)
{
    // The data must hold the whole session header and then the whole name record; anything shorter
    // reads as having no name record.
    if (size < kJournalHeaderSize + sizeof(JournalIdentity))
        return false;
    std::memcpy(identity, data + kJournalHeaderSize, sizeof *identity);
    if (std::memcmp(identity->tag, kJournalIdentityTag, sizeof identity->tag) != 0)
        return false;
    // The bytes come from a file, so each text is ended inside its field before use.
    identity->path[sizeof identity->path - 1] = 0;
    identity->title[sizeof identity->title - 1] = 0;
    return true;
}

SessionHeader ReadSessionHeader(const uint8_t* data, size_t size)
{
    SessionHeader header{};
    // A shorter chunk leaves the remaining fields zero; a size of 0 copies nothing.
    if (size)
        std::memcpy(&header, data, std::min(size, sizeof header));
    Terminate(header.version);
    Terminate(header.edition);
    Terminate(header.release);
    Terminate(header.title);
    Terminate(header.path);
    return header;
}

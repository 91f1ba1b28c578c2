/*
 * Tells whether a file or its memory copy has changed by comparing SHA-256 hashes, so a rewrite
 * with the same bytes is no change. MarkSynced records both sides, and later checks compare
 * against that record.
 */
#include "core/files/synced_file.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/files/atomic_file.h"

ContentHash HashOf(std::string_view bytes) {
    ContentHash hash{};
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), hash.data(), &length, EVP_sha256(), nullptr);
    return hash;
}

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path) {
    FileIdentity identity;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return identity;
        return std::nullopt;
    }
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    identity.exists = true;
    // Taken from the bytes read, not from stat, so that size and hash describe the same content.
    identity.size = bytes->size();
    identity.modified = info.st_mtim.tv_sec;
    identity.hash = HashOf(*bytes);
    return identity;
}

bool SyncedFile::MarkSynced(std::string_view ourText) {
    ours_ = HashOf(ourText);
    onDisk_ = IdentifyFile(path_);
    return onDisk_.has_value();
}

std::optional<FileIdentity> SyncedFile::ChangeOnDisk() const {
    const std::optional<FileIdentity> now = IdentifyFile(path_);
    // A file missing both then and now compares equal, since both identities hold only defaults.
    if (now && onDisk_ && now->SameContent(*onDisk_)) return std::nullopt;
    if (now) return now;
    // A file that cannot be read is no proof that nothing changed.
    FileIdentity unreadable;
    unreadable.exists = true;
    return unreadable;
}

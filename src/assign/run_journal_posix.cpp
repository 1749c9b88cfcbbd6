#include "assign/run_journal.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records are a few lines; anything longer is not one.
constexpr std::size_t kLargestRecord = 4096;

std::string Failure(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Makes a rename or removal in `directory` as lasting as the files themselves.
bool SyncDirectory(const std::string& directory, std::string& error) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = Failure(directory, errno);
        return false;
    }
    const bool synced = fsync(fd) == 0;
    const int syncError = errno;
    close(fd);
    if (!synced) {
        error = Failure(directory, syncError);
    }
    return synced;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The whole file at `path` when it is a regular file of at most kLargestRecord bytes.
std::optional<std::string> ReadSmallFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[512];
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        ok = text.size() <= kLargestRecord;
    }
    close(fd);
    if (!ok) {
        return std::nullopt;
    }
    return text;
}

// Whether a record the size of a real one can be written and synced in `directory`, by writing
// one under a name no reader takes for a record.
bool CanKeepRecords(const std::string& directory, std::string& error) {
    const std::string probe = directory + "/.probe-" + std::to_string(getpid());
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = Failure(directory, errno);
        return false;
    }
    const bool written = WriteAll(fd, std::string(256, '\n')) && fsync(fd) == 0;
    const int writeError = errno;
    close(fd);
    unlink(probe.c_str());
    if (!written) {
        error = Failure(directory, writeError);
    }
    return written;
}

} // namespace

std::optional<RunJournal> RunJournal::Open(const std::string& directory, std::string& error) {
    if (directory.empty()) {
        error = "no directory to keep the record of a run in";
        return std::nullopt;
    }
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        error = Failure(directory, errno);
        return std::nullopt;
    }
    // Whoever may write here may plant records that make a later start delete entries, so the
    // directory must be this user's alone.
    struct stat info {};
    if (lstat(directory.c_str(), &info) != 0) {
        error = Failure(directory, errno);
        return std::nullopt;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = directory + " is not a directory";
        return std::nullopt;
    }
    if (info.st_uid != geteuid()) {
        error = directory + " belongs to another user";
        return std::nullopt;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = directory + " may be written by other users";
        return std::nullopt;
    }
    // A read-only or full directory takes no record: found now, not when a run is killed.
    if (!CanKeepRecords(directory, error)) {
        return std::nullopt;
    }
    return RunJournal(directory);
}

bool RunJournal::Write(const RunRecord& record, std::string& error) const {
    const std::string path =
        m_directory + "/" + RunRecordFileName(record.process.pid, record.target);
    const std::string temporary =
        m_directory + "/." + RunRecordFileName(record.process.pid, record.target) + ".new";
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = Failure(temporary, errno);
        return false;
    }
    // The record reaches the disk before its name does, so no name ever shows half a record.
    const bool written = WriteAll(fd, FormatRunRecord(record)) && fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = close(fd) == 0 || errno == EINTR;
    if (!written || !closed) {
        error = Failure(temporary, written ? errno : writeError);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = Failure(path, errno);
        unlink(temporary.c_str());
        return false;
    }
    return SyncDirectory(m_directory, error);
}

bool RunJournal::Remove(const ProcessStamp& process, Ipv4 target, std::string& error) const {
    const std::string path = m_directory + "/" + RunRecordFileName(process.pid, target);
    if (unlink(path.c_str()) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        error = Failure(path, errno);
        return false;
    }
    return SyncDirectory(m_directory, error);
}

bool RunJournal::RemoveFile(const std::string& name, std::string& error) const {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        error = name + " is not a file of the journal";
        return false;
    }
    const std::string path = m_directory + "/" + name;
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = Failure(path, errno);
        return false;
    }
    return SyncDirectory(m_directory, error);
}

std::vector<RunRecord> RunJournal::Records(std::vector<std::string>* junk) const {
    std::vector<RunRecord> records;
    DIR* dir = opendir(m_directory.c_str());
    if (dir == nullptr) {
        return records;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with("run-") || !name.ends_with(".record")) {
            continue;
        }
        const std::optional<std::string> text = ReadSmallFile(m_directory + "/" + entry->d_name);
        // A record is filed under its own process id; one under another name was not written
        // here and is not trusted.
        std::optional<RunRecord> record = text ? ParseRunRecord(*text) : std::nullopt;
        if (record && name == RunRecordFileName(record->process.pid, record->target)) {
            records.push_back(std::move(*record));
        } else if (junk != nullptr) {
            junk->emplace_back(name);
        }
    }
    closedir(dir);
    return records;
}

/*
 * Replaces a file by writing a neighbour named after the process id and renaming it over the
 * target; a failure removes the neighbour and returns the system's words.
 */
#include "whole_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace a6 {

namespace {

std::string asideOf(const std::string& path) {
    return path + ".writing." + std::to_string(static_cast<long>(getpid()));
}

std::string failed(const std::string& aside, int fd) {
    // Taken first, since close and unlink may change errno.
    const std::string why = std::strerror(errno);
    if (fd >= 0) {
        close(fd);
    }
    unlink(aside.c_str());
    return why;
}

}  // namespace

std::string writeWhole(const std::string& path, const std::string& text) {
    const std::string aside = asideOf(path);
    const int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return std::strerror(errno);
    }
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked, so done moves on by what it took.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return failed(aside, fd);
        }
        done += static_cast<std::size_t>(n);
    }
    // close can still report a failed write; -1 then keeps failed from closing the descriptor
    // twice.
    if (close(fd) != 0) {
        return failed(aside, -1);
    }
    if (std::rename(aside.c_str(), path.c_str()) != 0) {
        return failed(aside, -1);
    }
    return "";
}

std::string cannotWrite(const std::string& path) {
    const std::string aside = asideOf(path);
    // O_EXCL refuses an existing neighbour instead of emptying it.
    const int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return std::strerror(errno);
    }
    close(fd);
    unlink(aside.c_str());
    return "";
}

}  // namespace a6

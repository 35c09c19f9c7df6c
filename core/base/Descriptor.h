#pragma once

#include <utility>

namespace vellumtide {

// An owned file descriptor, closed when it goes. The one owner of descriptors that the program opens
// itself; close() is there for a writer that must see a failure the file system reports only then.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    Descriptor(Descriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    void reset(int fd = -1);
    // Closes now: 0, or the errno value of the close. The descriptor is gone either way (a close is
    // never retried).
    int close();
    // Hands the descriptor over to a caller that closes it itself.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

} // namespace vellumtide

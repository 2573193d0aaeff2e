#pragma once
// Notes whether anybody opens a FIFO for reading, and lets such a reader go at once (it then
// reads an empty file) instead of leaving it blocked: code that wrongly opens a FIFO makes its
// test fail rather than hang. Watches from a thread of its own until it is destroyed.

#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class FifoReaderWatch {
public:
    explicit FifoReaderWatch(std::string path);
    ~FifoReaderWatch();
    bool opened() const { return m_opened; }

    FifoReaderWatch(const FifoReaderWatch&) = delete;
    FifoReaderWatch& operator=(const FifoReaderWatch&) = delete;

private:
    std::string m_path;
    std::atomic<bool> m_stop{false}, m_opened{false};
    std::thread m_thread;
};

} // namespace testsupport

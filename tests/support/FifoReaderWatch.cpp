#include "tests/support/FifoReaderWatch.h"

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

FifoReaderWatch::FifoReaderWatch(std::string path)
    : m_path(std::move(path))
    , m_thread([this] {
        while (!m_stop) {
            // Opening for writing without waiting succeeds only while a reader holds it.
            int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                struct stat info {};
                // A regular file may have taken the FIFO's place since.
                if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))
                    m_opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    })
{
}

FifoReaderWatch::~FifoReaderWatch()
{
    m_stop = true;
    m_thread.join();
}

} // namespace testsupport

#include "output/ConsoleOutput.h"

#include "productapi/Timing.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace quarn {

namespace {

// Larger than any one text the program shows, so that each is one write.
constexpr size_t kOutputBufferSize = 4096;

std::atomic<unsigned long> textCount{0};
// Whether standard output is in binary mode, so that writeText makes the line ends.
bool binaryMode = false;

void writeOut(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// Writes the texts handed to it in order, on a thread of its own.
class OutputThread {
  public:
    OutputThread() : thread_([this] { run(); }) {}
    ~OutputThread() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
            changed_.notify_all();
        }
        thread_.join();
    }
    OutputThread(const OutputThread&) = delete;
    OutputThread& operator=(const OutputThread&) = delete;

    void add(const std::string& bytes) {
        std::lock_guard lock(mutex_);
        pending_ += bytes;
        changed_.notify_all();
    }
    // Until nothing is left to write and nothing is being written.
    void drain() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return pending_.empty() && !writing_; });
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return ending_ || !pending_.empty(); });
            if (pending_.empty())
                return;
            // Whatever came meanwhile goes out in one write.
            const std::string bytes = std::move(pending_);
            pending_.clear();
            writing_ = true;
            lock.unlock();
            writeOut(bytes);
            lock.lock();
            writing_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string pending_;
    bool writing_ = false;
    bool ending_ = false;
    std::thread thread_;
};

// While standard output is a console whose texts go out through the thread.
std::mutex outputMutex;
std::unique_ptr<OutputThread> outputThread;

} // namespace

void setUpStandardOutput() {
    binaryMode = _setmode(_fileno(stdout), _O_BINARY) != -1;
    std::setvbuf(stdout, nullptr, _IOFBF, kOutputBufferSize);
    // A console is a character device (a pipe or a file never waits).
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) {
        outputThread = std::make_unique<OutputThread>();
        std::atexit(settleOutput);
    }
}

void writeText(const std::string& text) {
    QUARN_TIMED(console);
    std::string bytes;
    bytes.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n' && binaryMode)
            bytes += '\r';
        bytes += c;
    }
    {
        std::lock_guard lock(outputMutex);
        ++textCount;
        if (outputThread) {
            outputThread->add(bytes);
            return;
        }
    }
    writeOut(bytes);
}

void writeLine(const std::string& text) {
    writeText(text + '\n');
}

void waitForOutput() {
    QUARN_TIMED(console);
    {
        std::lock_guard lock(outputMutex);
        if (outputThread) {
            outputThread->drain();
            return;
        }
    }
    std::fflush(stdout);
}

void settleOutput() {
    QUARN_TIMED(console);
    std::lock_guard lock(outputMutex);
    outputThread.reset();
    std::fflush(stdout);
}

unsigned long textsWritten() {
    return textCount;
}

} // namespace quarn

#include "output/ConsoleOutput.h"

#include "productapi/Timing.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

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

unsigned long textCount = 0;
// Whether standard output is in binary mode, so that writeText makes the line ends.
bool binaryMode = false;

void writeOut(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// The texts of the start, written by a thread of their own until settleOutput.
class EarlyWriter {
  public:
    EarlyWriter() : thread_([this] { run(); }) {}
    void add(const std::string& bytes) {
        std::lock_guard lock(mutex_);
        pending_ += bytes;
        wake_.notify_one();
    }
    // Writes what is left and ends the thread.
    void finish() {
        {
            std::lock_guard lock(mutex_);
            finishing_ = true;
            wake_.notify_one();
        }
        thread_.join();
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return finishing_ || !pending_.empty(); });
            if (pending_.empty())
                return;
            const std::string bytes = std::move(pending_);
            pending_.clear();
            lock.unlock();
            writeOut(bytes);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::string pending_;
    bool finishing_ = false;
    std::thread thread_;
};

std::mutex earlyMutex;
std::unique_ptr<EarlyWriter> early;

} // namespace

void setUpStandardOutput() {
    binaryMode = _setmode(_fileno(stdout), _O_BINARY) != -1;
    std::setvbuf(stdout, nullptr, _IOFBF, kOutputBufferSize);
    // A console (a character device; a pipe or a file never waits).
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) {
        early = std::make_unique<EarlyWriter>();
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
        std::lock_guard lock(earlyMutex);
        ++textCount;
        if (early) {
            early->add(bytes);
            return;
        }
    }
    writeOut(bytes);
}

void writeLine(const std::string& text) {
    writeText(text + '\n');
}

void settleOutput() {
    std::lock_guard lock(earlyMutex);
    if (!early)
        return;
    early->finish();
    early.reset();
}

unsigned long textsWritten() {
    return textCount;
}

} // namespace quarn

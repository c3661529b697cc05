#pragma once

#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// Connection sharing: listens on 127.0.0.1:port for up to `maxClients` tracing
// clients and sends each of them every operation's journal line as it happens.
class SharingServer {
  public:
    // Raises SimError when the port cannot be bound (taken) or winsock fails.
    SharingServer(long port, long maxClients);
    ~SharingServer();
    SharingServer(const SharingServer&) = delete;
    SharingServer& operator=(const SharingServer&) = delete;

    void send(const std::string& line);

  private:
    void acceptLoop();

    SOCKET listener_ = INVALID_SOCKET;
    long maxClients_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<SOCKET> clients_;
    std::thread thread_;
};

} // namespace sim

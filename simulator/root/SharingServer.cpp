/*
 * Accepts tracing clients on a background thread and writes lines to them from whichever thread
 * calls send. Both sides use the client list under `mutex_`. The constructor either leaves a
 * listening socket and a running thread or cleans up and raises an error, and the destructor stops
 * the thread before closing the sockets.
 */
#include "root/SharingServer.h"

#include "common/OperationGate.h"

#include <ws2tcpip.h>

namespace sim {

SharingServer::SharingServer(long port, long maxClients) : maxClients_(maxClients) {
    if (port <= 0 || port > 65535)
        fail("Invalid connection sharing port " + std::to_string(port), E_INVALIDARG);
    WSADATA data;
    if (int error = WSAStartup(MAKEWORD(2, 2), &data))
        fail("Winsock is not available", HRESULT_FROM_WIN32(error));
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Exclusive use keeps another socket from binding the same port while this one holds it; it
    // must be set before bind.
    BOOL exclusive = TRUE;
    setsockopt(listener_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener_ == INVALID_SOCKET ||
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == SOCKET_ERROR ||
        listen(listener_, SOMAXCONN) == SOCKET_ERROR) {
        // Read the error first, since the cleanup calls can replace it. The cleanup is done here
        // because a constructor that throws never gets its destructor run.
        int error = WSAGetLastError();
        if (listener_ != INVALID_SOCKET)
            closesocket(listener_);
        WSACleanup();
        fail("Connection sharing cannot use port " + std::to_string(port) +
                 (error == WSAEADDRINUSE ? ": the port is in use" : ""),
             HRESULT_FROM_WIN32(error));
    }
    // Started last, when the listener and the other members are ready for acceptLoop.
    thread_ = std::thread([this] { acceptLoop(); });
}

SharingServer::~SharingServer() {
    stopping_ = true;
    // The join comes before closing, so acceptLoop can no longer use the listener or add a client.
    thread_.join();
    closesocket(listener_);
    for (SOCKET client : clients_)
        closesocket(client);
    WSACleanup();
}

void SharingServer::acceptLoop() {
    while (!stopping_) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener_, &readable);
        // Waits at most 50 ms (50 * 1000 microseconds), so the loop notices `stopping_` soon; a
        // bare accept could block the destructor's join indefinitely. The set is rebuilt each
        // round because select overwrites it.
        timeval wait{0, 50 * 1000};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
            continue;
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            continue;
        std::lock_guard lock(mutex_);
        // With a limit of 2, a third client is accepted and closed at once instead of waiting in
        // the backlog.
        if (static_cast<long>(clients_.size()) >= maxClients_)
            closesocket(client);
        else
            clients_.push_back(client);
    }
}

void SharingServer::send(const std::string& line) {
    std::string text = line + "\n";
    std::lock_guard lock(mutex_);
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (::send(*it, text.data(), static_cast<int>(text.size()), 0) == SOCKET_ERROR) {
            closesocket(*it);
            // A client whose send fails is dropped, which frees its place; erase returns the next
            // element, so nothing is skipped.
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace sim

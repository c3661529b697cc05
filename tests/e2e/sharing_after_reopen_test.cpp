// After a failed flash closed the connection and the next package opened it
// again, a tracing tool on the sharing port follows the phone again: it can
// connect and receives the operations of the packages that follow.

#include "SampleBatch.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarn::e2e {
namespace {

// A tracing tool: keeps connecting to the port while the run goes on and
// keeps what each connection received.
class TracingClient {
  public:
    explicit TracingClient(int port) : port_(port) {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        thread_ = std::thread([this] { follow(); });
    }
    ~TracingClient() {
        stop();
        WSACleanup();
    }

    void stop() {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // Everything received, over all connections.
    std::string received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

  private:
    void follow() {
        while (!stopping_) {
            SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<u_short>(port_));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                // Read until the server or quarn ends the connection; a
                // pause lets stop() end a connection that stays up.
                DWORD pause = 100;
                setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&pause),
                           sizeof pause);
                char chunk[4096];
                while (!stopping_) {
                    const int n = recv(client, chunk, sizeof chunk, 0);
                    if (n > 0) {
                        std::lock_guard lock(mutex_);
                        received_.append(chunk, static_cast<std::size_t>(n));
                    } else if (n == 0 || WSAGetLastError() != WSAETIMEDOUT) {
                        break;
                    }
                }
            }
            closesocket(client);
            Sleep(20);
        }
    }

    int port_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

using SharingAfterReopen = SampleBatch;

TEST_F(SharingAfterReopen, TracingToolFollowsThePackagesAfterTheReopen) {
    const int port = freeLoopbackPort();
    TracingClient client(port);
    // A's flash fails and closes the connection; B and C run on the
    // connection opened again. The power-down pause after B leaves the tool
    // time to connect before C starts.
    RunResult result = run({"A.vpl", "B.vpl", "C.vpl"},
                           {"-ss", "-cs", std::to_string(port) + ",r,1", "-pwrd", "-pwrt", "3000"},
                           "fail.IFlasher.Flash.1 = 0x80004005 Flash broke\n");
    client.stop();
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    ASSERT_TRUE(contains(result.output, "Successful : 2    Failed : 1")) << result.output;
    ASSERT_TRUE(logHas("Connection reopened."));

    const std::string received = client.received();
    const std::string loadC = "IVariantPackageLoader.Load(\"" + dir_.file("C.vpl") + "\"";
    EXPECT_NE(received.find(loadC), std::string::npos) << received;
    EXPECT_NE(received.find("IFlasher.Flash(", received.find(loadC)), std::string::npos)
        << received;
}

} // namespace
} // namespace quarn::e2e

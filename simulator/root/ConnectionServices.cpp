// The connection, its sharing over TCP, and the raw message channel.

#include "root/MessageCheck.h"
#include "root/Objects.h"
#include "root/SharingServer.h"
#include "root/SimObject.h"

namespace sim {

namespace {

// Send compares the session's mode with this value and answers a message only when they are equal.
constexpr long kLocalMode = 5;
// Reply status for a message that checkSimLockMessage finds a problem in; the profile's
// "reply_status" is not consulted then.
constexpr std::uint8_t kMalformedStatus = 2;

// Private identifier that hands out the implementation object of a message.
const IID kMessageImplementation = {
    0x8d2e61b4, 0x47c3, 0x4f0e, {0x9a, 0x6d, 0x13, 0xb8, 0x5f, 0x02, 0xe7, 0x4c}};

// A byte buffer that grows as the client writes to it. Its own mutex guards the bytes, so a
// message can be filled on one thread while Send reads it on another.
class Message : public SimObject<IMessage> {
  public:
    Message(SessionPtr session, std::vector<std::uint8_t> bytes = {})
        : SimObject(std::move(session)), bytes_(std::move(bytes)) {}

    // Accepts indexes 0 to 65535, which caps a message at 65536 bytes. Writing past the end
    // extends the buffer and fills the gap with zeros: SetByte(3, 7) on an empty message gives the
    // four bytes 0, 0, 0, 7. Writing below the end changes one byte and keeps the length.
    STDMETHODIMP SetByte(LONG index, BYTE value) override {
        return op<IMessage>("IMessage.SetByte", args(index, value), [&] {
            if (index < 0 || index > 0xFFFF)
                fail("Message index out of range: " + std::to_string(index), E_INVALIDARG);
            std::lock_guard lock(mutex_);
            if (static_cast<size_t>(index) >= bytes_.size())
                bytes_.resize(static_cast<size_t>(index) + 1, 0);
            bytes_[static_cast<size_t>(index)] = value;
        });
    }
    STDMETHODIMP GetByte(LONG index, BYTE* value) override {
        return opOut<IMessage>("IMessage.GetByte", args(index), value, [&] {
            std::lock_guard lock(mutex_);
            // Reading never extends the buffer, unlike SetByte. The check runs under the lock so
            // that the size tested is still the size when the byte is read.
            if (index < 0 || static_cast<size_t>(index) >= bytes_.size())
                fail("Message index out of range: " + std::to_string(index), E_INVALIDARG);
            *value = bytes_[static_cast<size_t>(index)];
        });
    }
    STDMETHODIMP get_Length(LONG* length) override {
        return opOut<IMessage>("IMessage.Length", "", length, [&] {
            std::lock_guard lock(mutex_);
            *length = static_cast<LONG>(bytes_.size());
        });
    }

    // Returns a copy, so the caller can work on the bytes without holding this message's mutex.
    std::vector<std::uint8_t> bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

  protected:
    // Stores a plain Message pointer in `out`, not an interface pointer. Whoever asks for the
    // private identifier must therefore cast the result straight back to Message, as bytesOf does.
    HRESULT queryOther(REFIID iid, void** out) override {
        if (iid != kMessageImplementation)
            return E_NOINTERFACE;
        AddRef();
        *out = this;
        return S_OK;
    }

  private:
    std::mutex mutex_;
    std::vector<std::uint8_t> bytes_;
};

// Gives an empty vector for a null message and for an object that does not know the private
// identifier. Callers cannot tell these cases from a message without bytes, so Send tests for null
// itself.
std::vector<std::uint8_t> bytesOf(IMessage* message) {
    void* object = nullptr;
    if (!message || FAILED(message->QueryInterface(kMessageImplementation, &object)))
        return {};
    // Takes over the reference that queryOther added, so it is released when this function
    // returns.
    auto owned = quarn::ComPtr<Message>::attach(static_cast<Message*>(object));
    return owned->bytes();
}

class MessageChannel : public SimObject<IMessageChannel> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP Request(IMessage** message) override {
        return opOut<IMessageChannel>("IMessageChannel.Request", "", message,
                                      [&] { *message = new Message(sessionPtr()); });
    }
    STDMETHODIMP Send(IMessage* message) override {
        // Read before the operation starts because the bytes are part of the text that describes
        // the call. A null message gives no bytes here and is rejected inside the operation.
        std::vector<std::uint8_t> bytes = bytesOf(message);
        return op<IMessageChannel>("IMessageChannel.Send", hexBytes(bytes), [&] {
            if (!message)
                fail("No message given", E_POINTER);
            session().requireOnline();
            Session& s = session();
            // Held to the end of the operation, so the sequence check, the new sequence and the
            // stored reply belong to one message even when two threads send at once.
            std::lock_guard lock(s.mutex);
            if (s.mode != kLocalMode)
                fail("The product answers messages only in Local mode (mode is " +
                     std::to_string(s.mode) + ")");
            std::string problem = checkSimLockMessage(bytes, s.lastSequence);
            // Starts as malformed and is replaced only when the check reports no problem. A
            // rejected message is thus still answered with a reply; it does not make Send fail.
            std::uint8_t status = kMalformedStatus;
            if (problem.empty())
                status = static_cast<std::uint8_t>(s.profile().number("reply_status", 0));
            // The byte at index 8 becomes the last sequence, so at least nine bytes are needed;
            // shorter messages leave it alone. This must follow the check, which compares against
            // the previous value. A message that failed the check moves the sequence on too.
            if (bytes.size() > 8)
                s.lastSequence = bytes[8];
            // Replaces the reply to the previous message; there is no queue. A Send that fails
            // earlier leaves the old reply in place.
            s.lastReply = replyTo(bytes, status);
        });
    }
    // Wraps the reply left by the last Send in a new message. The stored reply is not consumed, so
    // repeated calls return equal but separate objects, and changing one does not affect the next.
    STDMETHODIMP Response(IMessage** message) override {
        return opOut<IMessageChannel>("IMessageChannel.Response", "", message, [&] {
            std::vector<std::uint8_t> reply;
            {
                std::lock_guard lock(session().mutex);
                reply = session().lastReply;
            }
            if (reply.empty())
                fail("No response: no message was sent");
            *message = new Message(sessionPtr(), reply);
        });
    }
};

class Messaging : public SimObject<IMessaging> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_Channel(IMessageChannel** channel) override {
        return opOut<IMessaging>("IMessaging.Channel", "", channel,
                                 [&] { *channel = new MessageChannel(sessionPtr()); });
    }
};

class ConnectionSharing : public SimObject<IConnectionSharing> {
  public:
    using SimObject::SimObject;

    // Needs an open connection, a mode of 0 or 1 and room for at least one client. The arguments
    // are judged before any server is created, so a rejected call leaves the session as it was.
    STDMETHODIMP Start(LONG port, LONG mode, LONG maxClients) override {
        return op<IConnectionSharing>(
            "IConnectionSharing.Start", args(port, mode, maxClients), [&] {
                session().requireConnection();
                if (mode != 0 && mode != 1)
                    fail("Invalid connection sharing mode " + std::to_string(mode), E_INVALIDARG);
                if (maxClients < 1)
                    fail("Invalid connection sharing client limit", E_INVALIDARG);
                {
                    std::lock_guard lock(session().mutex);
                    if (session().sharing)
                        fail("Connection sharing is already started");
                }
                auto server = std::make_shared<SharingServer>(port, maxClients);
                std::lock_guard lock(session().mutex);
                session().sharing = server;
                // The listener holds its own share of the server, so a line being sent cannot meet
                // a destroyed server, even after the session has dropped its pointer.
                session().gate().setLineListener(
                    [server](const std::string& line) { server->send(line); });
            });
    }
    STDMETHODIMP Stop() override {
        return op<IConnectionSharing>("IConnectionSharing.Stop", "", [&] {
            // Without the strict rule, stopping when nothing is shared succeeds: the steps below
            // then clear an empty listener and move an empty pointer.
            if (session().profile().strict("connection_states")) {
                session().requireConnection();
                std::lock_guard lock(session().mutex);
                if (!session().sharing)
                    fail("Connection sharing is not started");
            }
            // Detaches the listener first, because its captured pointer would otherwise keep the
            // server alive after the session lets go of it.
            session().gate().setLineListener(nullptr);
            // Declared before the lock on purpose: locals are destroyed in reverse order, so the
            // mutex is released before this pointer can destroy the server.
            std::shared_ptr<SharingServer> server;
            std::lock_guard lock(session().mutex);
            server = std::move(session().sharing);
        });
    }
};

class Connection : public SimObject<IConnection> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP Open(BSTR connectionString) override {
        // The connection string names the phone, whose own keys judge the
        // Open itself and every call after it.
        session().selectPhone(utf8(connectionString));
        return op<IConnection>("IConnection.Open", args(connectionString), [&] {
            if (!connectionString || !*connectionString)
                fail("No connection string given", E_INVALIDARG);
            std::lock_guard lock(session().mutex);
            // Without the strict rule a second Open succeeds and leaves the connection open.
            if (session().connectionOpen && session().profile().strict("connection_states"))
                fail("The connection is already open");
            session().connectionOpen = true;
        });
    }
    STDMETHODIMP IsOpen(VARIANT_BOOL* open) override {
        return opOut<IConnection>("IConnection.IsOpen", "", open, [&] {
            std::lock_guard lock(session().mutex);
            *open = session().connectionOpen ? VARIANT_TRUE : VARIANT_FALSE;
        });
    }
    STDMETHODIMP Close() override {
        return op<IConnection>("IConnection.Close", "", [&] {
            std::lock_guard lock(session().mutex);
            if (!session().connectionOpen && session().profile().strict("connection_states"))
                fail("The connection to the product is not open");
            session().connectionOpen = false;
        });
    }
    // Each read creates a new object. The running server is kept in the session, so Stop works on
    // a different sharing object than the one that was started.
    STDMETHODIMP get_Sharing(IConnectionSharing** sharing) override {
        return opOut<IConnection>("IConnection.Sharing", "", sharing,
                                  [&] { *sharing = new ConnectionSharing(sessionPtr()); });
    }
};

class ConnectionServices : public SimObject<IConnectionServices> {
  public:
    using SimObject::SimObject;

    STDMETHODIMP get_Connection(IConnection** connection) override {
        return opOut<IConnectionServices>("IConnectionServices.Connection", "", connection,
                                          [&] { *connection = new Connection(sessionPtr()); });
    }
    STDMETHODIMP get_Messaging(IMessaging** messaging) override {
        return opOut<IConnectionServices>("IConnectionServices.Messaging", "", messaging,
                                          [&] { *messaging = new Messaging(sessionPtr()); });
    }
};

} // namespace

IConnectionServices* newConnectionServices(SessionPtr session) {
    return new ConnectionServices(std::move(session));
}

} // namespace sim

#pragma once

// A message channel for the SIM lock tests: records every byte setting of
// every request message, answers each Send with the next scripted reply
// status, and counts the message objects still alive.

#include "core/SimLockMessages.h"
#include "steps_fake_com.h"

#include <ProductApi.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace quarn::test {

class FakeMessage final : public FakeObject<IMessage> {
  public:
    FakeMessage(int& liveCount, std::uint8_t replyStatus)
        : liveCount_(liveCount), replyStatus_(replyStatus) {
        ++liveCount_;
    }
    ~FakeMessage() { --liveCount_; }

    HRESULT STDMETHODCALLTYPE SetByte(LONG index, BYTE value) override {
        settings.push_back({index, value});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetByte(LONG index, BYTE* value) override {
        *value = index == 10 ? replyStatus_ : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Length(LONG* length) override {
        *length = 11;
        return S_OK;
    }

    MessageLayout settings;

  private:
    int& liveCount_;
    std::uint8_t replyStatus_;
};

// Lives on the test's stack; references are counted only to be checked.
class FakeChannel final : public ComObject<IMessageChannel> {
  public:
    FakeChannel() : ComObject(Lifetime::Stack) {}

    HRESULT STDMETHODCALLTYPE Request(IMessage** message) override {
        auto* request = new FakeMessage(liveMessages, 0);
        request->AddRef(); // the channel keeps one to read the settings back
        requests_.push_back(request);
        *message = request;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Send(IMessage* message) override {
        if (FAILED(sendResult))
            return sendResult;
        for (FakeMessage* request : requests_)
            if (static_cast<IMessage*>(request) == message)
                sent.push_back(request->settings);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Response(IMessage** message) override {
        std::uint8_t status = 0;
        if (!replies.empty()) {
            status = replies.front();
            replies.pop_front();
        }
        *message = new FakeMessage(liveMessages, status);
        return S_OK;
    }

    // Drops the channel's own references to the requests.
    void releaseRequests() {
        for (FakeMessage* request : requests_)
            request->Release();
        requests_.clear();
    }
    ~FakeChannel() { releaseRequests(); }

    std::deque<std::uint8_t> replies; // reply statuses, in order; 0 when exhausted
    std::vector<MessageLayout> sent;  // the byte settings of each sent message
    HRESULT sendResult = S_OK;
    int liveMessages = 0;

  private:
    std::vector<FakeMessage*> requests_;
};

} // namespace quarn::test

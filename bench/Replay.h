#pragma once

#include "JournalLine.h"

#include "productapi/ComPtr.h"
#include "productapi/Events.h"

#include <ProductApi.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

namespace bench {

// Makes the Product API calls of a journal, one line after the other, on the
// objects that the earlier calls gave: every interface's latest object is kept
// until a later call replaces it. No logging, console output or checks.
class Replay {
  public:
    // `certificate`: the bytes that the journal's certificate writes carry
    // (the journal shows only their length and digest).
    Replay(quarn::ComPtr<IProductApiLoader> loader, std::vector<std::uint8_t> certificate);
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Makes the call of one line. A failure is not checked: the line of a
    // failed call says that it failed. Raises std::invalid_argument for an
    // operation it does not know, so that no call is ever left out unseen.
    void perform(const JournalLine& line);

    // The latest object kept as I (empty when there is none).
    template <class I>
    quarn::ComPtr<I> use() const;
    // Keeps `object` as each of the interfaces I that it offers.
    template <class... I>
    void keep(const quarn::ComPtr<IUnknown>& object);
    template <class I>
    void keep(const quarn::ComPtr<I>& object) requires(!std::is_same_v<I, IUnknown>);

    const std::vector<std::uint8_t>& certificate() const { return certificate_; }
    // Connects the do-nothing progress sink to a new flasher or SPR generator,
    // as quarn connects its own, so the Product API fires the same events.
    void listenTo(IUnknown* source, REFIID events);
    // Lets go of every object but the loader, as quarn does before unloading.
    void releaseAll();

  private:
    struct IidLess {
        bool operator()(const IID& a, const IID& b) const { return memcmp(&a, &b, sizeof a) < 0; }
    };

    quarn::ComPtr<IProductApiLoader> loader_;
    std::vector<std::uint8_t> certificate_;
    std::map<IID, quarn::ComPtr<IUnknown>, IidLess> objects_;
    DWORD flasherCookie_ = quarn::kNotConnected;
    DWORD sprCookie_ = quarn::kNotConnected;
    quarn::EventConnection flasherEvents_;
    quarn::EventConnection sprEvents_;
};

template <class I>
quarn::ComPtr<I> Replay::use() const {
    if constexpr (std::is_same_v<I, IProductApiLoader>) {
        return loader_;
    } else {
        auto found = objects_.find(__uuidof(I));
        if (found == objects_.end())
            return {};
        return quarn::ComPtr<I>::share(static_cast<I*>(found->second.get()));
    }
}

template <class... I>
void Replay::keep(const quarn::ComPtr<IUnknown>& object) {
    (
        [&] {
            I* typed = nullptr;
            if (object &&
                SUCCEEDED(object->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&typed))))
                objects_[__uuidof(I)] = quarn::ComPtr<IUnknown>::attach(typed);
            else
                objects_.erase(__uuidof(I));
        }(),
        ...);
}

template <class I>
void Replay::keep(const quarn::ComPtr<I>& object) requires(!std::is_same_v<I, IUnknown>) {
    objects_[__uuidof(I)] = quarn::ComPtr<IUnknown>::share(object.get());
}

} // namespace bench

#pragma once

// SHA-256 of data given in pieces, as lower-case hex: how the run report
// names a package's files by content.

#include <memory>
#include <string>
#include <string_view>

namespace quarn {

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // The digest of everything given so far, 64 lower-case hex digits.
    std::string hexDigest();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quarn

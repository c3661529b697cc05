#pragma once

#include "core/RunOptions.h"
#include "productapi/ComPtr.h"
#include "driver/PhoneRun.h"

#include <ProductApi.h>

#include <string>

namespace quarn {

// The program's main object: loads and unloads the Product API, and runs the
// batch of variant packages on the connected phone, or the package check.
class GeneratorApp {
  public:
    explicit GeneratorApp(std::string version) : phone_(std::move(version)) {}
    GeneratorApp(const GeneratorApp&) = delete;
    GeneratorApp& operator=(const GeneratorApp&) = delete;

    void writeLogLine(const std::string& text) const { phone_.writeLogLine(text); }
    // A station drives this phone (before startup).
    void setStationLink(StationLink* link) { phone_.setStationLink(link); }
    // Loads the Product API and begins the phone's run on its product.
    void startup(const std::string& commandLine, RunOptions options);
    void unload();
    // The run or the package check; returns the exit code, or raises the
    // failure that ended it early.
    int runOrCheck() { return phone_.runOrCheck(); }

  private:
    ComPtr<IProductApiLoader> loader_;
    PhoneRun phone_;
};

} // namespace quarn

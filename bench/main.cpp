// The benchmark's minimal client: makes exactly the Product API calls that a
// journal of the simulated Product API records, in the same order, through
// the same COM objects, with nothing else: no logging, console output or
// checks. Timed side by side with quarn on the same batch, it is the yardstick
// of quarn's own cost.
//
//   bench_client.exe JOURNAL [CERTIFICATE]
//
// CERTIFICATE is the file whose bytes the journal's certificate writes carry.

#include "JournalLine.h"
#include "Replay.h"

#include "productapi/CreateInstance.h"

#include <objbase.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<bench::JournalLine> readJournal(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot read the journal ") + path);
    std::vector<bench::JournalLine> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(bench::parseJournalLine(line));
    }
    return lines;
}

std::vector<std::uint8_t> readBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot read the certificate ") + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int replay(const std::vector<bench::JournalLine>& journal, std::vector<std::uint8_t> certificate) {
    // Created as quarn creates it: by its ProgID, in every server context.
    constexpr DWORD everyContext =
        CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
    quarn::ComPtr<IProductApiLoader> loader;
    HRESULT hr =
        quarn::createInstance(L"Torvane.Trevik.ProductApiLoader", everyContext,
                              IID_IProductApiLoader, reinterpret_cast<void**>(loader.put()));
    if (FAILED(hr)) {
        std::fprintf(stderr, "bench_client: cannot create the loader (0x%lX)\n",
                     static_cast<unsigned long>(hr));
        return 3;
    }
    bench::Replay calls(std::move(loader), std::move(certificate));
    for (const bench::JournalLine& line : journal)
        calls.perform(line);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_client JOURNAL [CERTIFICATE]\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int exitCode;
    try {
        // The whole journal is read first, so that the replay is calls only.
        auto journal = readJournal(argv[1]);
        exitCode = replay(journal, argc == 3 ? readBytes(argv[2]) : std::vector<std::uint8_t>{});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_client: %s\n", e.what());
        exitCode = 2;
    }
    CoUninitialize();
    return exitCode;
}

// Hands arbitrary bytes to an instance's clap.state load, through a host
// stream that moves a few bytes per read (the first input byte sets how
// many). A refused load leaves the state as it was; a load that succeeds
// saves again, and that state loads again.

#include "clap/ClapPluginAdapter.h"
#include "clap/ClapProduct.h"
#include "fuzz/FuzzModel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

using fuzz::check;

// The plug-in model that the product's factory creates, with two float parameters named Gain and
// Pan, the same names FuzzProcessor declares.
class FuzzPlugin : public fuzz::FuzzModel {
public:
    FloatPluginParameter gain{this, "Gain"};
    FloatPluginParameter pan{this, "Pan"};
};

class FuzzProcessor : public GenericPluginProcessor {
public:
    // The id and name match those that clapProduct fills into the plug-in info, and initProcessing
    // runs once the fields are set.
    FuzzProcessor() {
        pluginId = "TsPl";
        pluginName = "Fuzz";
        initProcessing();
    }
    FloatPluginParameter gain{this, "Gain"};
    FloatPluginParameter pan{this, "Pan"};
};

// Cursor over one input: step caps the bytes any single read hands out, and position counts the
// bytes handed out so far.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t step;
    size_t position = 0;
};

int64_t readSome(const clap_istream_t* stream, void* buffer, uint64_t size) {
    auto* reader = static_cast<Reader*>(stream->ctx);
    // The read returns the least of the bytes asked for, the step and the bytes left; for example
    // a request for 100 with step 3 and 10 bytes left gives 3, and it gives 0 once the input is
    // used up.
    const size_t n = std::min({size_t(size), reader->step, reader->size - reader->position});
    std::memcpy(buffer, reader->data + reader->position, n);
    reader->position += n;
    return static_cast<int64_t>(n);
}

// Appends every byte and reports the full size, so a save never sees a short write.
int64_t writeAll(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
    static_cast<std::string*>(stream->ctx)->append(static_cast<const char*>(buffer), size);
    return static_cast<int64_t>(size);
}

// A host that offers no extensions: get_extension returns nullptr, and the other callbacks do
// nothing.
const clap_host_t host{CLAP_VERSION_INIT,
                       nullptr,
                       "fuzz",
                       "",
                       "",
                       "",
                       [](const clap_host_t*, const char*) -> const void* { return nullptr; },
                       [](const clap_host_t*) {},
                       [](const clap_host_t*) {},
                       nullptr};

// The adapter is built once, on the first call, and serves every later input, so a successful
// load's state carries into the next run; init must succeed.
ClapPluginAdapter& instance() {
    static std::unique_ptr<ClapPluginAdapter> adapter = [] {
        GenericPluginInfo info;
        clapProduct().fillInfo(info);
        auto made = std::make_unique<ClapPluginAdapter>(&host, nullptr, info);
        check(made->init());
        return made;
    }();
    return *adapter;
}

bool load(const uint8_t* data, size_t size, size_t step) {
    Reader reader{data, size, step};
    const clap_istream_t stream{&reader, readSome};
    return instance().loadState(&stream);
}

} // namespace

const ClapProduct& clapProduct() {
    static const ClapProduct product{[](GenericPluginInfo& info) {
                                         info.pluginId = "TsPl";
                                         info.pluginName = "Fuzz";
                                     },
                                     []() -> GenericPlugin* { return new FuzzPlugin(); },
                                     [](int32_t) -> GenericPluginProcessor* { return new FuzzProcessor(); }};
    return product;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses a step from 1 to 64; for example 130 % 64 = 2 gives reads of at most
    // 3 bytes.
    const size_t step = 1 + data[0] % 64;
    std::string before;
    const clap_ostream_t beforeOut{&before, writeAll};
    // The state is saved before loading so that a refused load can be compared with it.
    check(instance().saveState(&beforeOut));
    std::string saved;
    const clap_ostream_t out{&saved, writeAll};
    if (!load(data + 1, size - 1, step)) {
        check(instance().saveState(&out));
        // A refused load must leave the saved state byte for byte as it was.
        check(saved == before);
        return 0;
    }
    check(instance().saveState(&out));
    // The state just saved must load again, here through large reads of up to 4096 bytes.
    check(load(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), 4096));
    return 0;
}

// Setup bundles: any input gives true or false without a crash, an unbounded
// allocation or a file outside the target folder. Each input is extracted
// into a fresh folder below this process's scratch folder, which afterwards
// must hold nothing but that target.

#include "foundation/SetupBundle.h"
#include "fuzz/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path scratch = fuzz::scratchFolder();
    const std::filesystem::path target = scratch / "target";
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    bool overwrite = size > 0 && (data[size - 1] & 1);
    ::SetupBundleReader reader(in, overwrite);
    reader.readSetupBundleMember("Docs", fuzz::internalForm(target));

    for (const auto& entry : std::filesystem::directory_iterator(scratch))
        if (entry.path().filename() != "target") __builtin_trap(); // written outside the target
    std::filesystem::remove_all(target);
    return 0;
}

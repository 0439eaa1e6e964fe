// Any text as a run's manifest, which anyone who may write the installation
// can write: the reader stays within the text, takes only the three files
// undo restores, each once, and a manifest it reads writes back to a text
// that reads the same. A folder that holds it is taken as a run only with
// the wizard's heading.
//
// Input: the manifest's bytes.

#include "fuzz/Require.h"
#include "store/backups/BackupManifest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace bootwell::fuzz {
namespace {

void Check(std::string_view text)
{
    const ParsedManifest manifest = ParseManifest(text);
    if (manifest.Is != ParsedManifest::State::Valid) {
        Require(manifest.Entries.empty(), "a manifest that is not trusted names nothing");
        return;
    }
    std::set<std::string> named;
    for (const BackupEntry& entry : manifest.Entries) {
        Require(std::find(KeptFileNames.begin(), KeptFileNames.end(), entry.File) != KeptFileNames.end(),
                "only the three files are named");
        Require(named.insert(entry.File).second, "each file is named once");
        Require(!entry.Written.empty(), "each file names what the run wrote");
    }
    const ParsedManifest again = ParseManifest(ManifestText(manifest.Entries));
    Require(again.Is == ParsedManifest::State::Valid && again.Entries == manifest.Entries,
            "a manifest read is written back to the same");
}

}  // namespace
}  // namespace bootwell::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    bootwell::fuzz::Check(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

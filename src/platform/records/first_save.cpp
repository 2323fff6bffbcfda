#include "platform/records/first_save.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/assets/formats/file_read.h"
#include "platform/records/files.h"

namespace records {

namespace {

// A save record is 240 bytes; anything much larger is not one.
constexpr std::size_t kFirstSaveLimit = 4096;

}  // namespace

std::string seedFirstSave(const std::string& firstSave, const char* save) {
    // Whatever has the name (a save, a link, a folder) is the player's.
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::symlink_status(save, ec).type();
    if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none)
        return {};
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(firstSave.c_str(), bytes, kFirstSaveLimit))
        return "cannot read the first save " + firstSave;
    if (files::placeNew(save, bytes.data(), bytes.size()) == files::Created::Failed)
        return std::string("cannot copy the first save: ") + std::strerror(errno);
    return {};
}

}  // namespace records

/*
 * Builds a 24-bit BMP in memory and writes it to a file that must not exist beforehand. NewBmpFile
 * claims the name when constructed; write encodes the picture, stores it and closes the file, so
 * it can succeed once per object.
 */
#include "platform/assets/formats/bmp.h"

#include <cerrno>
#include <cstdio>

#include "platform/records/files.h"

namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    // Low byte first, as BMP stores its numbers: 54 becomes 36 00 00 00 in hex.
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> encodeBmp24(const std::uint8_t* rgbaTopDown, int width, int height) {
    if (width <= 0 || height <= 0 || !rgbaTopDown) return {};
    // Rounds up to a multiple of 4: width 5 gives 15 bytes, stored as 16. The padding stays 0 from
    // the vector's fill.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t pixelBytes = rowBytes * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> out(54 + pixelBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, static_cast<std::uint32_t>(54 + pixelBytes));
    put32(out, 10, 54);
    put32(out, 14, 40);
    put32(out, 18, static_cast<std::uint32_t>(width));
    put32(out, 22, static_cast<std::uint32_t>(height));  // positive: rows stored bottom-up
    put16(out, 26, 1);
    put16(out, 28, 24);
    // compression, image size, resolutions and colour counts stay 0
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = rgbaTopDown + static_cast<std::size_t>(height - 1 - y) * width * 4;
        std::uint8_t* dst = out.data() + 54 + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 2];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 0];
        }
    }
    return out;
}

NewBmpFile::NewBmpFile(const char* path) : path_(path != nullptr ? path : "") {
    files::Created outcome = files::Created::Failed;
    file_ = files::createNew(path, &outcome);
    nameTaken_ = outcome == files::Created::NameTaken;
}

// A file still open here was never written, so the empty file is removed and its name freed.
NewBmpFile::~NewBmpFile() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    std::remove(path_.c_str());
}

bool NewBmpFile::write(const std::uint8_t* rgbaTopDown, int width, int height) {
    if (file_ == nullptr) return false;
    const std::vector<std::uint8_t> bytes = encodeBmp24(rgbaTopDown, width, height);
    bool ok = !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    // Kept now, because the fclose and remove below may change errno.
    int error = ok ? 0 : errno;
    if (std::fclose(file_) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // Keeps the destructor from closing the file again and deleting the finished picture.
    file_ = nullptr;
    if (!ok) {
        std::remove(path_.c_str());
        errno = error;   // why, for the player
    }
    return ok;
}

// 24-bit uncompressed BMP writer (14-byte file header, 40-byte info header,
// bottom-up rows of blue, green, red, each row padded to 4 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// rgbaTopDown: width * height * 4 bytes, top row first. Returns the file bytes.
std::vector<std::uint8_t> encodeBmp24(const std::uint8_t* rgbaTopDown, int width, int height);

// A picture file made only if nothing has its name yet, so a screenshot never
// replaces an earlier one. Written once; a file not written whole is removed.
class NewBmpFile {
public:
    explicit NewBmpFile(const char* path);
    ~NewBmpFile();
    NewBmpFile(const NewBmpFile&) = delete;
    NewBmpFile& operator=(const NewBmpFile&) = delete;

    bool created() const { return file_ != nullptr; }
    bool nameTaken() const { return nameTaken_; }
    // False (and no file left) when the picture could not be written whole.
    bool write(const std::uint8_t* rgbaTopDown, int width, int height);

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    bool nameTaken_ = false;
};

// Tiny PNG and JPEG files in every variant the decoders handle (bit depths,
// palettes, colour keys, interlacing, grey, CMYK, progressive), written with
// libpng and libjpeg. They seed the image fuzz target and are the pictures the
// Windows decoder is held to the Linux decoder on.
#pragma once

#include <string>
#include <vector>

struct ImageSample {
    std::string name;   // a file name; the extension tells the format
    std::vector<unsigned char> bytes;
};

// The same bytes on every run. Empty if a writer failed.
std::vector<ImageSample> imageSamples();

// Writes the sample images (tiny PNG and JPEG variants) as fuzz seeds:
// make_image_seeds <folder>.
#include <cstdio>
#include <string>

#include "image_samples.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::vector<ImageSample> samples = imageSamples();
    if (samples.empty()) return 1;
    for (const ImageSample& sample : samples) {
        const std::string path = std::string(argv[1]) + "/" + sample.name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(sample.bytes.data(), 1, sample.bytes.size(), f) != sample.bytes.size()) return 1;
        if (std::fclose(f) != 0) return 1;
    }
    return 0;
}

// Models and images loaded into the renderer, from the reading ahead or
// from their files.
#include <new>
#include <string>
#include <vector>

#include "platform/assets/asset_folder.h"
#include "platform/assets/asset_prefetch.h"
#include "platform/assets/formats/image_decode.h"
#include "platform/assets/formats/model_arrange.h"
#include "platform/gl/renderer_internal.h"

namespace kit {

using glkit::g;

// Returns kModelHandleBase plus the index in g.models, so the third model gets base + 2; -1 on
// failure. Removing an element from the middle would shift the handles after it.
int loadModel(const char* path) {
    if (!g.ready || !path) return -1;
    ArrangedModel arranged;
    // The prefetch is asked with the path as given; only when it has nothing is the file read,
    // through assetPath.
    if (!prefetch::takeModel(path, arranged) && !loadArrangedModel(assetPath(path).c_str(), arranged)) return -1;
    try {
        glkit::GpuModel model;
        if (!glkit::uploadModel(arranged, model)) {
            glkit::releaseModel(model);
            return -1;
        }
        model.path = path;
        g.models.push_back(std::move(model));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return glkit::kModelHandleBase + static_cast<int>(g.models.size()) - 1;
}

int loadImage(const char* path, int) {
    if (!g.ready || !path) return -1;
    RgbaImage image;
    if (!prefetch::takeImage(path, image) && !loadImageFile(assetPath(path).c_str(), image)) return -1;
    // makeTexture is given no length, so the buffer must hold four bytes for each pixel: 640 x 480
    // needs 1,228,800. The cast makes the product a size_t before it can overflow an int.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4)
        return -1;
    glkit::flushPrims();
    const GLuint texture = glkit::makeTexture(image.width, image.height, image.pixels.data(), GL_LINEAR);
    if (!texture) return -1;
    g.images.push_back(glkit::GpuImage{texture, image.width, image.height, path});
    return glkit::kImageHandleBase + static_cast<int>(g.images.size()) - 1;
}

}  // namespace kit

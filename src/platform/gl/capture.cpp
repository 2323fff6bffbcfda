// The draw target read back into a new picture file.
#include <algorithm>
#include <vector>

#include "platform/assets/formats/bmp.h"
#include "platform/gl/renderer_internal.h"

namespace kit {

using glkit::g;

int SaveDrawScreen(int x1, int y1, int x2, int y2, const char* fileName, int saveType, int, int, int) {
    if (!g.ready || !fileName || saveType != 0) return -1;
    x1 = std::clamp(x1, 0, glkit::kScreenWidth);
    x2 = std::clamp(x2, 0, glkit::kScreenWidth);
    y1 = std::clamp(y1, 0, glkit::kScreenHeight);
    y2 = std::clamp(y2, 0, glkit::kScreenHeight);
    if (x2 <= x1 || y2 <= y1) return -1;
    NewBmpFile file(fileName);  // before the read-back, which a taken name would waste
    if (!file.created()) return file.nameTaken() ? kNameTaken : -1;
    glkit::flushAll();
    const int w = x2 - x1, h = y2 - y1;
    // Most sessions take no picture: the screen-sized buffer is made on the first.
    g.readback.resize(static_cast<std::size_t>(glkit::kScreenWidth) * glkit::kScreenHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.offscreen ? g.pictureFbo : 0);
    glReadBuffer(g.offscreen ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    // GL rows run bottom-up; the file writer takes the top row first.
    glReadPixels(x1, glkit::kScreenHeight - y2, w, h, GL_RGBA, GL_UNSIGNED_BYTE, g.readback.data());
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    std::uint8_t* px = g.readback.data();
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(px + top * rowBytes, px + (top + 1) * rowBytes, px + bottom * rowBytes);
    if (!file.write(px, w, h)) return -1;
    if (g.pictureSaved != nullptr) g.pictureSaved(fileName);
    return 0;
}

}  // namespace kit

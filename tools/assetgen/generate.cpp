// The list of DATA files, in the order they are written.
#include "assetgen.h"
#include "platform/assets/data_marker.h"

#include <stdexcept>

#include "platform/assets/formats/model_arrange.h"

namespace assetgen {

std::vector<OutputFile> generateDataFiles() {
    std::vector<OutputFile> files;
    auto text = [&](const char* name, const std::string& s) {
        files.push_back({name, Bytes(s.begin(), s.end())});
    };
    text("block.mqo", mqoText(blockMesh(0)));
    text("block2.mqo", mqoText(blockMesh(1)));
    text("block3.mqo", mqoText(blockMesh(2)));
    text("block4.mqo", mqoText(blockMesh(3)));
    text("back.mqo", mqoText(backdropMesh(0)));
    text("back2.mqo", mqoText(backdropMesh(1)));
    text("back3.mqo", mqoText(backdropMesh(2)));
    text("back4.mqo", mqoText(backdropMesh(3)));
    text("coinlite.mqo", mqoText(coinMesh()));
    // Each model's arrangement for drawing beside it, so the game need not
    // parse and arrange the text at start.
    const std::size_t models = files.size();
    for (std::size_t i = 0; i < models; ++i) {
        const Bytes& source = files[i].bytes;
        MqoModel parsed;
        ArrangedModel arranged;
        if (!parseMqo(reinterpret_cast<const char*>(source.data()), source.size(), parsed) ||
            !arrangeModel(parsed, arranged))
            throw std::runtime_error("assetgen: " + files[i].name + " does not parse");
        files.push_back({files[i].name + kArrangedSuffix, arrangedModelFile(arranged, source.data(), source.size())});
    }

    files.push_back({"ready.wav", wavBytes(readySound())});
    files.push_back({"go.wav", wavBytes(goSound())});
    files.push_back({"start.wav", wavBytes(startSound())});
    files.push_back({"reflectable.wav", wavBytes(musicLoop())});
    files.push_back({"getcoin.wav", wavBytes(coinSound())});
    files.push_back({"over.wav", wavBytes(overSound())});
    files.push_back({"space1.wav", wavBytes(jumpSound(0))});
    files.push_back({"space2.wav", wavBytes(jumpSound(1))});
    files.push_back({"space3.wav", wavBytes(jumpSound(2))});
    files.push_back({"space4.wav", wavBytes(jumpSound(3))});

    files.push_back({"KESTRAVONTITLE.png", encodePng(titleLogo())});
    files.push_back({"titleback.jpg", encodeJpeg(titleBackground(), 92)});
    files.push_back({"EnterToStart.png", encodePng(enterPrompt())});
    // How the game tells its own DATA from any folder of that name.
    text(kDataMarkerName, kDataMarkerText);
    return files;
}

}  // namespace assetgen

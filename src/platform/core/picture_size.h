// The game picture. Every drawing coordinate, capture and pixel test works on
// this size, whatever the size of the window.
#pragma once

namespace picture {

constexpr int kWidth = 1200;
constexpr int kHeight = 600;

}  // namespace picture

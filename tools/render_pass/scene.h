#pragma once
// Paints the frames of a pass: the water, the far shore, the buoys, the boat with its
// dark pylon, its wake and the skier on the rope, as the camera sees them.
#include <cstdint>
#include <vector>

#include "render_pass/camera.h"
#include "render_pass/pass.h"

namespace pathvane::render {

class Scene {
 public:
  Scene(const Pass& pass, const Camera& camera);

  // Packed RGB, 3 bytes a pixel, rows top to bottom.
  void render(int frame, std::vector<std::uint8_t>& rgb) const;

 private:
  const Pass& pass_;
  const Camera& camera_;
  std::vector<std::uint8_t> background_;  // water, shore and sky: the same in every frame
};

}  // namespace pathvane::render

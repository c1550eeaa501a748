#pragma once
// Finds the frames where the boat crosses the entrance and the exit gates of a pass, from
// the video and the set-up of that video.
//
// The frames are taken at a reduced size, in order. A still picture of the course is made
// first: the per-pixel median of the first frames. On every frame the pixels that differ
// from it inside the course corridor (the water between and beside the gate buoys, mapped
// to the picture through the set-up) are the boat, its wake and the skier; for a boat
// coming towards the camera the boat's nearest water-line point is the lowest point of the
// nearest such blob, and below it the still picture shows the water the boat has not yet
// reached. Each point is taken to the course, and the boat's distance along the course is
// fitted against the frame number (a towboat keeps its speed), each frame weighted by how
// many pixels a metre along the course spans there, so that the near frames, where the
// picture resolves the boat's progress best, carry the fit through the far ones. The
// crossings are where the fitted pylon passes each gate line; a crossing outside the
// frames that showed the boat is "not found", never guessed. A boat going away from the
// camera shows no water-line point of its own (its wake and the skier are nearer), and is
// "not found" too.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "core/projective.h"
#include "vision/grey_picture.h"

namespace pathvane::vision {

// The frames of one video, one at a time.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual long long frame_count() const = 0;
  // Frame n's picture, valid until the next call; false when it cannot be had.
  virtual bool frame(long long n, PixelBuffer& out) = 0;
};

// Video pixels (continuous: pixel i covers [i, i + 1)) to the twips of the capture the
// set-up was marked on: twips = scale * pixel + offset.
struct PictureToTwips {
  double scale_x = 15, scale_y = 15;
  double offset_x = -7.5, offset_y = -7.5;
  // A capture of capture_width x capture_height pixels of the whole video picture, its
  // pixel j showing twips 15 j at its centre.
  static PictureToTwips of_capture(int video_width, int video_height, int capture_width,
                                   int capture_height);
};

struct CrossingSearch {
  // The calibration: capture twips to course metres, and the gate buoys' calibration
  // points 1..4 (index 0 unused; 1 and 3 the far gate, 2 and 4 the near one) whose survey
  // values place the gates on the course.
  Coefficients mapping;
  std::array<CalibrationPoint, 5> points{};
  // The size of the capture the set-up was marked on: the whole video picture scaled to it.
  int capture_width = 800, capture_height = 600;
  int analysis_width = 960;    // wider frames are reduced to about this width
  int background_frames = 5;   // the first frames, whose median is the still picture
  int threshold = 24;          // grey levels from the still picture that count as moving
  double corridor_half = 2.2;  // metres either side of the course's centre line looked at
  // How far the boat's nearest water-line point (bow wave, the shadow under the bow) stands
  // ahead of the pylon, metres along the course.
  double bow_ahead = 3.2;
  // The fit takes up a constant edge offset in pixels only when the picture's scale along
  // the course varies more than this many times through the pass.
  double edge_term_scale_ratio = 10;
};

struct BoatCrossings {
  enum class Outcome { Searched, Refused, Cancelled };
  Outcome outcome = Outcome::Searched;
  std::optional<long long> entrance;  // the frame nearest the pylon's entrance crossing
  std::optional<long long> exit;
  std::string note;  // why something was refused or not found; empty when both were found
  // The fitted crossing times (fractional frames), for figures; NaN when not worked out.
  double entrance_time = 0, exit_time = 0;
  int frames_seen = 0;  // frames on which the boat was found
};

// Looks for the crossings. keep_going (when given) is told the fraction done after every
// frame and stops the search by answering false.
BoatCrossings find_boat_crossings(FrameSource& source, const CrossingSearch& search,
                                  const std::function<bool(double)>& keep_going = {});

}  // namespace pathvane::vision

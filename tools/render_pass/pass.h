#pragma once
// One synthetic pass: its options, the boat's and the skier's positions at every frame,
// and the truth the measurement should find.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render_pass/camera.h"
#include "render_pass/camera_motion.h"
#include "render_pass/course.h"
#include "render_pass/encoder.h"

namespace pathvane::render {

// Height of the top of the boat's pylon above the water, metres.
inline constexpr double kPylonHeight = 1.95;

struct PassOptions {
  std::filesystem::path output = "SamplePass.avi";
  int width = 720;
  int height = 480;
  int fps = 30;
  Codec codec = Codec::mjpeg;
  double speed_kmh = 58.0;
  Direction direction = Direction::toward;
  LineLength line = kLineLengths[5];    // "11.25"
  int lead_in = 45;                     // frames before the entrance crossing
  int lead_out = 45;                    // frames after the exit crossing
  std::vector<LateralPath::Knot> path;  // empty: the default path
  Vec3 camera{1.25, -459.0, 2.8};
  Vec3 aim{1.25, -118.0, 0.0};
  double fov_degrees = 1.1;
  // The picture as it is seen, width:height; 0:0 for the default: 16:9 for a picture of
  // that shape (square pixels), else 4:3.
  int aspect_num = 0;
  int aspect_den = 0;
  bool skier = true;
  // Grain of the camera's sensor: the standard deviation of the noise added to every
  // pixel, grey levels (0: none).
  double noise = 0;
  // One frame in this many has a blob of spray over the pylon (0: never).
  int spray = 0;
  CameraMotionOptions motion;  // lens and sway; none by default
  std::optional<std::filesystem::path> setup_file;            // also write the standard setup file
  std::vector<std::pair<int, std::filesystem::path>> stills;  // frame, PNG file
};

// The camera of an end-course tower: 40 m behind the near gate on the boat's reference
// line, 6 m above the water, looking up the course with a 16-degree field across; both
// gates fit in a 16:9 or a 4:3 picture.
inline constexpr Vec3 kTowerCamera{1.25, -299.0, 6.0};
inline constexpr Vec3 kTowerAim{1.25, -228.0, 0.0};
inline constexpr double kTowerFov = 16.0;

// The largest picture rendered.
inline constexpr int kMostWidth = 3840;
inline constexpr int kMostHeight = 2160;

// The display aspect of a pass's pictures, width over height, as a fraction.
std::pair<int, int> display_aspect(const PassOptions& options);

// The default lateral path: flat through each buoy's window for line 11.25, with the
// boat 3 cm towards buoy 1, on the line at buoy 2, 25 cm towards buoy 3, 15 cm away from
// buoy 4, 26 cm towards buoy 5 and 5 cm away from buoy 6 (coming toward the camera).
std::vector<LateralPath::Knot> default_path();

// Reads the command line (without the program name). On failure the error names the
// option; --help gives help = true.
struct ParsedOptions {
  PassOptions options;
  bool help = false;
  std::string error;
};
ParsedOptions parse_options(const std::vector<std::string>& arguments);
std::string usage();

struct BoatState {
  double distance = 0;  // from the entrance gate, metres
  Vec3 centre;          // the pylon's foot at the water line
  Vec3 forward;         // unit direction of travel
};

struct SkierState {
  Vec3 position;  // at the water line
  Vec3 forward;
};

class Pass {
 public:
  explicit Pass(const PassOptions& options);

  const PassOptions& options() const { return options_; }
  const LateralPath& path() const { return path_; }
  int frame_count() const { return frame_count_; }
  double metres_per_frame() const { return metres_per_frame_; }
  // The frames an exact operator selects: nearest to the entrance and exit crossings.
  int start_frame() const { return start_frame_; }
  int end_frame() const { return end_frame_; }

  double distance_at(int frame) const;
  BoatState boat_at_distance(double distance) const;
  BoatState boat(int frame) const { return boat_at_distance(distance_at(frame)); }
  SkierState skier(int frame) const;

 private:
  PassOptions options_;
  LateralPath path_;
  double metres_per_frame_ = 0;
  int frame_count_ = 0;
  int start_frame_ = 0;
  int end_frame_ = 0;
};

// The truth of one skier buoy.
struct BuoyTruth {
  int buoy = 0;
  Point2 position;
  double window_start = 0;  // boat distance from the entrance gate, metres
  double window_end = 0;
  int first_frame = 0;  // the plan's frames for the exact start and end frames
  int last_frame = 0;
  double window_mean = 0;  // mean offset over the window, by distance
  double frames_mean = 0;  // mean offset over the plan's frames
  double deviation = 0;    // frames_mean to three decimals, + towards the buoy
  double cumulative = 0;
  bool buoy_warning = false;
  bool cumulative_warning = false;
};
std::array<BuoyTruth, kBuoys> buoy_truth(const Pass& pass);

// Checks the options against each other and the camera; an error naming the option, or
// empty when the pass can be rendered.
std::string check_pass(const Pass& pass, const Camera& camera);

Camera make_camera(const PassOptions& options);

// The lens and the sway of a pass's camera: the sway grows over the lead-in.
CameraMotion make_motion(const Pass& pass, const Camera& camera);

}  // namespace pathvane::render

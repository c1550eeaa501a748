/*
 * Parses and checks the renderer's command line into PassOptions, then turns those options into a
 * Pass that maps each frame to a boat distance, a boat pose and a skier pose along a lateral path.
 * parse_options checks each option's own range as it reads it, then fills the tower defaults and
 * cross-checks the output extension, the camera height and the aim. check_pass needs both a Pass
 * and its Camera: it checks the frame count, whether the gate buoys and boat stay in view, and the
 * still frames. buoy_truth reads the same Pass to derive each buoy's window, its frame range and
 * the mean offsets a measurement should report. The helper parsers at the top accept only plain
 * decimal text.
 */
#include "render_pass/pass.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "core/number_text.h"

namespace pathvane::render {
namespace {

// A whole text as one finite number, or nothing.
std::optional<double> strict_number(const std::string& text) {
  // strtod skips leading whitespace, so a space or tab is refused here first; empty text is
  // refused because strtod would consume nothing.
  if (text.empty() || text.find_first_of(" \t") != std::string::npos) return std::nullopt;
  // strtod sets errno only on a range error and otherwise leaves it alone, so a stale ERANGE from
  // earlier code would wrongly reject good text.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be consumed: "1.5x" leaves end at the 'x' and fails. ERANGE covers
  // overflow such as "1e400" and, where strtod reports it, underflow.
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) {
    return std::nullopt;
  }
  // No hexadecimal or "inf"/"nan" spellings.
  if (text.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
  return value;
}

// Accepts whole values only, within 1e9 either way so the cast fits an int: "3.0" gives 3 and
// "3e2" gives 300, but "2.5" fails.
std::optional<int> strict_int(const std::string& text) {
  const std::optional<double> v = strict_number(text);
  if (!v || *v != std::floor(*v) || std::abs(*v) > 1e9) return std::nullopt;
  return static_cast<int>(*v);
}

// getline drops a trailing empty field, so one is added back. For example, "1,2," gives
// {"1","2",""}, "a,,b" keeps its empty middle field, and empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// Needs exactly three parts, each a strict number, so both "1,2" and "1,2,3," are refused.
std::optional<Vec3> strict_point(const std::string& text) {
  const std::vector<std::string> parts = split(text, ',');
  if (parts.size() != 3) return std::nullopt;
  const auto x = strict_number(parts[0]);
  const auto y = strict_number(parts[1]);
  const auto z = strict_number(parts[2]);
  if (!x || !y || !z) return std::nullopt;
  return Vec3{*x, *y, *z};
}

// The bounds are inclusive, so a point lying exactly on the right or bottom edge still counts as
// inside.
bool inside(const PicturePoint& p, const Camera& camera) {
  return p.x >= 0 && p.y >= 0 && p.x <= camera.width() && p.y <= camera.height();
}

// Rounds to the millimetre before formatting: 12.34567 becomes 12.346.
std::string metres(double value) {
  return general_form(std::round(value * 1000) / 1000);
}

}  // namespace

// The knots are flat at zero from 300 m before the entrance to the entrance, then two knots per
// buoy, then zero again to 300 m past the course end. The lead always uses kLineLengths[5],
// whatever line the pass uses.
std::vector<LateralPath::Knot> default_path() {
  // Coming toward the camera, buoys 1, 3, 5 lie on the side of positive x; the flat parts
  // cover each window of line 11.25 with a metre to spare on either side.
  const double offsets[kBuoys] = {0.03, -0.02, 0.25, 0.15, 0.26, 0.05};
  const double lead = boat_lead(kLineLengths[5].reach);
  std::vector<LateralPath::Knot> knots{{-300, 0}, {0, 0}};
  for (int i = 0; i < kBuoys; ++i) {
    // end is where the boat stands when the skier's window for buoy i closes.
    const double end = kFirstBuoy + kBuoySpacing * i + lead;
    // Both ends of the flat part are rounded to a tenth of a metre.
    const double a = std::round((end - kWindowLength - 1.0) * 10) / 10;
    const double b = std::round((end + 1.0) * 10) / 10;
    knots.push_back({a, offsets[i]});
    knots.push_back({b, offsets[i]});
  }
  knots.push_back({kCourseLength, 0});
  knots.push_back({kCourseLength + 300, 0});
  return knots;
}

// An explicit aspect is used only when both terms are positive. Otherwise the size is compared in
// long long: 1280x720 gives 11520 on both sides, so 16:9, while 720x480 gives 6480 against 7680,
// so 4:3.
std::pair<int, int> display_aspect(const PassOptions& o) {
  if (o.aspect_num > 0 && o.aspect_den > 0) return {o.aspect_num, o.aspect_den};
  if (static_cast<long long>(o.width) * 9 == static_cast<long long>(o.height) * 16) return {16, 9};
  return {4, 3};
}

std::string usage() {
  return "render_pass: renders a synthetic slalom pass with its truth files.\n"
         "\n"
         "  --output FILE       video file (default SamplePass.avi; .mp4 for h264, hevc)\n"
         "  --size WxH          picture size in pixels, even numbers from 64x48 to\n"
         "                      3840x2160 (default 720x480), e.g. 1280x720, 1920x1080\n"
         "  --aspect W:H        the picture's shape as seen (default 16:9 for a 16:9\n"
         "                      size, with square pixels, else 4:3)\n"
         "  --fps N             frames per second, 1 to 120 (default 30), e.g. 25, 50, 60\n"
         "  --codec NAME        mjpeg (default) or mpeg4, both in AVI; h264 or hevc in MP4\n"
         "  --speed KMH         boat speed, above 0 and at most 120 km/h (default 58)\n"
         "  --direction DIR     toward (default) or away from the camera\n"
         "  --line LENGTH       line length: 18.25, 16.00, 14.25, 13.00, 12.00, 11.25\n"
         "                      (default), 10.75, 10.25, 9.75 or 9.25\n"
         "  --lead-in N         frames before the boat enters the course (default 45)\n"
         "  --lead-out N        frames after it leaves the course (default 45)\n"
         "  --path D:O,D:O,...  the boat's lateral offset O (metres, course x - 1.25) at\n"
         "                      distance D (metres from the entrance gate), joined\n"
         "                      smoothly; distances ascending\n"
         "  --camera X,Y,Z      camera position in course metres (default 1.25,-459,2.8)\n"
         "  --camera tower      an end-course tower: 40 m behind the near gate, 6 m up\n"
         "                      (1.25,-299,6), aimed at 1.25,-228,0 with a field of 16\n"
         "                      degrees, unless --aim or --fov say otherwise\n"
         "  --aim X,Y,Z         the point the camera looks at (default 1.25,-118,0)\n"
         "  --fov DEGREES       horizontal field of view, 0.1 to 120 (default 1.1)\n"
         "  --skier yes|no      draw the skier on the rope (default yes)\n"
         "  --setup-file FILE   also write the setup data file for this camera\n"
         "  --still N:FILE      also write frame N as a PNG picture (repeatable)\n"
         "  --lens K            the lens's distortion (division model about the picture's\n"
         "                      centre, the corner at radius 1): -0.05 is a 5 % barrel,\n"
         "                      positive a pincushion; from -0.2 to 0.2 (default 0)\n"
         "  --sway DX,DY[,R]    the tower's largest shift from the first frame, video\n"
         "                      pixels across and down (at most 10 each), and roll in\n"
         "                      degrees (at most 1): reached over the lead-in, then\n"
         "                      wavering; the truth files follow the picture\n"
         "  --noise SIGMA       the sensor's grain: noise of this standard deviation in\n"
         "                      grey levels on every pixel, 0 to 40 (default 0)\n"
         "  --spray N           one frame in N has a blob of spray over the pylon\n"
         "                      (default 0: never); the truth is unchanged\n"
         "  --help              this text\n";
}

// Arguments are read left to right. A repeated option overwrites the earlier value, except
// --still, which appends. The first error returns at once, along with whatever options were filled
// so far.
ParsedOptions parse_options(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  PassOptions& o = parsed.options;
  // Stores "option: reason" and returns a copy of parsed, so every error path is a single return.
  auto fail = [&parsed](const std::string& option, const std::string& why) {
    parsed.error = option + ": " + why;
    return parsed;
  };
  bool output_given = false;
  // tower records whether the last --camera given was "tower". aim_given and fov_given let an
  // explicit --aim or --fov win, whatever their order relative to it.
  bool tower = false, aim_given = false, fov_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    // Help returns before any later argument is read and before the final cross-checks.
    if (name == "--help" || name == "-h") {
      parsed.help = true;
      return parsed;
    }
    // Any argument not starting with "--", such as a stray value, is refused here.
    if (name.rfind("--", 0) != 0) return fail(name, "unknown option (see --help)");
    static const char* const kKnown[] = {
        "--output", "--size", "--aspect", "--fps",    "--codec", "--speed",      "--direction",
        "--line",   "--lead-in", "--lead-out", "--path", "--camera", "--aim", "--fov",
        "--skier",  "--setup-file", "--still", "--lens", "--sway",
        "--noise",  "--spray"};
    bool known = false;
    for (const char* k : kKnown) known = known || name == k;
    if (!known) return fail(name, "unknown option (see --help)");
    // Each known option takes exactly one value, consumed whatever it looks like: "--output
    // --size" sets the output to "--size".
    if (i + 1 >= arguments.size()) return fail(name, "a value is missing");
    const std::string& value = arguments[++i];

    if (name == "--output") {
      if (value.empty()) return fail(name, "the file name is empty");
      o.output = value;
      output_given = true;
    } else if (name == "--size") {
      const std::vector<std::string> parts = split(value, 'x');
      const auto w = parts.size() == 2 ? strict_int(parts[0]) : std::nullopt;
      const auto h = parts.size() == 2 ? strict_int(parts[1]) : std::nullopt;
      if (!w || !h) return fail(name, "give the size as WIDTHxHEIGHT, for example 720x480");
      // The sizes must be even and in range: 721x480 fails on odd width, and 62x48 fails as too
      // narrow.
      if (*w < 64 || *w > kMostWidth || *h < 48 || *h > kMostHeight || *w % 2 || *h % 2) {
        return fail(name, "width and height must be even, 64 to 3840 by 48 to 2160");
      }
      o.width = *w;
      o.height = *h;
    } else if (name == "--aspect") {
      const std::vector<std::string> parts = split(value, ':');
      const auto w = parts.size() == 2 ? strict_int(parts[0]) : std::nullopt;
      const auto h = parts.size() == 2 ? strict_int(parts[1]) : std::nullopt;
      // Each term must lie from 1 to 100, and neither may exceed four times the other: 16:9
      // passes, 5:1 fails.
      if (!w || !h || *w < 1 || *h < 1 || *w > 100 || *h > 100 || *w > 4 * *h || *h > 4 * *w) {
        return fail(name, "give the shape as WIDTH:HEIGHT, for example 4:3 or 16:9");
      }
      o.aspect_num = *w;
      o.aspect_den = *h;
    } else if (name == "--fps") {
      const auto v = strict_int(value);
      if (!v || *v < 1 || *v > 120)
        return fail(name, "the frame rate must be a whole number from 1 to 120");
      o.fps = *v;
    } else if (name == "--codec") {
      if (value == "mjpeg") {
        o.codec = Codec::mjpeg;
      } else if (value == "mpeg4") {
        o.codec = Codec::mpeg4;
      } else if (value == "h264") {
        o.codec = Codec::h264;
      } else if (value == "hevc") {
        o.codec = Codec::hevc;
      } else {
        return fail(name, "choose mjpeg, mpeg4, h264 or hevc");
      }
    } else if (name == "--speed") {
      const auto v = strict_number(value);
      if (!v || *v <= 0 || *v > 120)
        return fail(name, "the boat speed must be above 0 and at most 120 km/h");
      o.speed_kmh = *v;
    } else if (name == "--direction") {
      if (value == "toward") {
        o.direction = Direction::toward;
      } else if (value == "away") {
        o.direction = Direction::away;
      } else {
        return fail(name, "choose toward or away");
      }
    } else if (name == "--line") {
      const auto line = find_line_length(value);
      if (!line)
        return fail(name,
                    "choose 18.25, 16.00, 14.25, 13.00, 12.00, 11.25, 10.75, 10.25, 9.75 or 9.25");
      o.line = *line;
    } else if (name == "--lead-in" || name == "--lead-out") {
      const auto v = strict_int(value);
      if (!v || *v < 0 || *v > 3000)
        return fail(name, "give a whole number of frames from 0 to 3000");
      (name == "--lead-in" ? o.lead_in : o.lead_out) = *v;
    } else if (name == "--path") {
      std::vector<LateralPath::Knot> knots;
      // An empty value yields no knots and fails below as "no point given". A trailing comma
      // yields an empty knot, which fails the pair check.
      for (const std::string& knot : split(value, ',')) {
        const std::vector<std::string> parts = split(knot, ':');
        const auto d = parts.size() == 2 ? strict_number(parts[0]) : std::nullopt;
        const auto off = parts.size() == 2 ? strict_number(parts[1]) : std::nullopt;
        if (!d || !off)
          return fail(
              name,
              "give DISTANCE:OFFSET pairs separated by commas, for example 0:0,110:0.25,259:0");
        if (*d < -1000 || *d > 1259) return fail(name, "distances must lie from -1000 to 1259 m");
        if (std::abs(*off) > 20)
          return fail(name, "offsets must lie within 20 m of the centre line");
        // Distances must strictly ascend, so a repeated distance is refused as well.
        if (!knots.empty() && *d <= knots.back().distance)
          return fail(name, "distances must ascend");
        knots.push_back({*d, *off});
      }
      if (knots.empty()) return fail(name, "no point given");
      o.path = knots;
    } else if (name == "--camera" && value == "tower") {
      o.camera = kTowerCamera;
      tower = true;
    } else if (name == "--camera" || name == "--aim") {
      const auto p = strict_point(value);
      if (!p) return fail(name, "give X,Y,Z in metres, for example 1.25,-459,2.8");
      if (std::abs(p->x) > 10000 || std::abs(p->y) > 10000 || std::abs(p->z) > 10000) {
        return fail(name, "coordinates must lie within 10 km of the course");
      }
      (name == "--camera" ? o.camera : o.aim) = *p;
      // A later numeric --camera cancels an earlier "tower", so the tower aim and field are not
      // applied to it.
      if (name == "--camera") tower = false;
      if (name == "--aim") aim_given = true;
    } else if (name == "--fov") {
      const auto v = strict_number(value);
      if (!v || *v < 0.1 || *v > 120)
        return fail(name, "the field of view must lie from 0.1 to 120 degrees");
      o.fov_degrees = *v;
      fov_given = true;
    } else if (name == "--skier") {
      if (value != "yes" && value != "no") return fail(name, "choose yes or no");
      o.skier = value == "yes";
    } else if (name == "--setup-file") {
      if (value.empty()) return fail(name, "the file name is empty");
      o.setup_file = value;
    } else if (name == "--lens") {
      const auto v = strict_number(value);
      if (!v || std::abs(*v) > 0.2) return fail(name, "the distortion must lie from -0.2 to 0.2");
      o.motion.lens_k = *v;
    } else if (name == "--sway") {
      const std::vector<std::string> parts = split(value, ',');
      std::vector<double> v;
      for (const std::string& part : parts) {
        const auto n = strict_number(part);
        if (!n) return fail(name, "give DX,DY or DX,DY,ROLL");
        v.push_back(*n);
      }
      if (v.size() < 2 || v.size() > 3) return fail(name, "give DX,DY or DX,DY,ROLL");
      if (std::abs(v[0]) > 10 || std::abs(v[1]) > 10 || (v.size() == 3 && std::abs(v[2]) > 1)) {
        return fail(name, "at most 10 pixels each way and a roll of 1 degree");
      }
      o.motion.sway_x = v[0];
      o.motion.sway_y = v[1];
      o.motion.sway_roll = v.size() == 3 ? v[2] : 0;
    } else if (name == "--noise") {
      const auto v = strict_number(value);
      if (!v || *v < 0 || *v > 40) return fail(name, "the noise must lie from 0 to 40 grey levels");
      o.noise = *v;
    } else if (name == "--spray") {
      const auto v = strict_int(value);
      if (!v || *v < 0 || *v > 10000) return fail(name, "give a whole number of frames, 0 for never");
      o.spray = *v;
    } else if (name == "--still") {
      // The value is split at the first colon, so the file name may itself contain colons. The
      // frame range is checked in check_pass, because the frame count is not known yet.
      const std::size_t colon = value.find(':');
      const auto frame =
          colon == std::string::npos ? std::nullopt : strict_int(value.substr(0, colon));
      if (!frame || colon + 1 >= value.size()) return fail(name, "give FRAME:FILE.png");
      o.stills.push_back({*frame, value.substr(colon + 1)});
    }
  }
  // The tower's aim and field, unless given.
  if (tower && !aim_given) o.aim = kTowerAim;
  // Applied after the loop, so "--fov 20 --camera tower" still keeps the field of 20.
  if (tower && !fov_given) o.fov_degrees = kTowerFov;
  // A default output name takes the chosen codec's container extension.
  if (!output_given) o.output = std::string("SamplePass") + container_extension(o.codec);
  // An explicit output name must carry that same extension, so an h264 pass cannot be written
  // under a .avi name.
  if (o.output.extension() != container_extension(o.codec)) {
    return fail("--output", std::string("this codec is written in a ") +
                                container_extension(o.codec) + " file");
  }
  // These checks run after the tower defaults, so the tower camera and aim are checked too.
  if (o.camera.z <= 0)
    return fail("--camera", "the camera must be above the water (height above 0 m)");
  if (o.camera.y >= -kCourseLength) {
    return fail("--camera", "the camera must stand behind the near gate (course y below -259)");
  }
  const Vec3 view = o.aim - o.camera;
  // The squared length must reach 1e-6, so the aim must lie at least a millimetre from the camera.
  if (dot(view, view) < 1e-6) return fail("--aim", "the aim must differ from the camera position");
  // The horizontal part must exceed a thousandth of the vertical part. An aim 10 m straight below
  // the camera with 5 mm of horizontal offset gives 0.005 < 0.01 and is refused.
  if (std::hypot(view.x, view.y) < 1e-3 * std::abs(view.z)) {
    return fail("--aim", "the camera cannot look straight up or down");
  }
  return parsed;
}

Pass::Pass(const PassOptions& options)
    : options_(options), path_(options.path.empty() ? default_path() : options.path) {
  // At the default 58 km/h and 30 fps: 58 / 3.6 = 16.11 m/s, which is about 0.537 m per frame.
  metres_per_frame_ = options_.speed_kmh / 3.6 / options_.fps;
  start_frame_ = options_.lead_in;
  // Held below the largest int; check_pass refuses passes of more than 20000 frames.
  const double exit = std::min(options_.lead_in + kCourseLength / metres_per_frame_, 1e9);
  // end_frame is the frame nearest the exit crossing. frame_count runs through the floor of the
  // crossing plus lead_out. For example, an exit at 525.4 gives end frame 525 and 526 + 45 = 571
  // frames.
  end_frame_ = static_cast<int>(std::floor(exit + 0.5));
  frame_count_ = static_cast<int>(std::floor(exit)) + 1 + options_.lead_out;
}

double Pass::distance_at(int frame) const {
  // Frame lead_in sits at distance 0. Earlier frames give negative distances and later ones run
  // past the course.
  return (frame - options_.lead_in) * metres_per_frame_;
}

BoatState Pass::boat_at_distance(double distance) const {
  // The sign of travel along course y: negative when coming toward the camera.
  const double along = options_.direction == Direction::toward ? -1.0 : 1.0;
  BoatState b;
  b.distance = distance;
  b.centre = {kReferenceX + path_.offset(distance), course_y_at(distance, options_.direction), 0};
  // Heading is the path's slope (offset per metre) across, against one metre along y, then
  // normalized.
  b.forward = normalized(Vec3{path_.slope(distance), along, 0});
  return b;
}

SkierState Pass::skier(int frame) const {
  const BoatState boat = this->boat(frame);
  const double reach = options_.line.reach;
  const Direction dir = options_.direction;
  // The skier's distance s solves D - s = sqrt(L^2 - (x_skier(s) - x_boat)^2).
  auto gap = [&](double s) {
    const double dx = skier_course_x(s, dir) - boat.centre.x;
    return boat.distance - s - std::sqrt(std::max(reach * reach - dx * dx, 0.0));
  };
  // At low, D - s equals the rope length and the root is at most that, so gap is not below zero.
  // At high, gap is not above zero. Bisection keeps the sign change between them.
  double low = boat.distance - reach;
  double high = boat.distance;
  // 60 halvings shrink the bracket by 2^60, far below any visible distance.
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (low + high);
    (gap(mid) > 0 ? low : high) = mid;
  }
  const double s = 0.5 * (low + high);
  SkierState skier;
  skier.position = {skier_course_x(s, dir), course_y_at(s, dir), 0};
  // The skier faces along the rope toward the pylon's foot.
  skier.forward = normalized(boat.centre - skier.position);
  return skier;
}

// Unlike default_path, this uses the chosen line's lead. Distances map linearly onto frames:
// start_frame to end_frame, n frames in all, span the whole course.
std::array<BuoyTruth, kBuoys> buoy_truth(const Pass& pass) {
  std::array<BuoyTruth, kBuoys> truth{};
  const Direction dir = pass.options().direction;
  const std::array<Point2, kBuoys> buoys = skier_buoys(dir);
  const double lead = boat_lead(pass.options().line.reach);
  const double s = pass.start_frame();
  const double n = pass.end_frame() - pass.start_frame() + 1;
  static constexpr double kCumulativeLimit[kBuoys] = {0.20, 0.28, 0.35, 0.40, 0.45, 0.49};
  double cumulative = 0;
  for (int i = 0; i < kBuoys; ++i) {
    BuoyTruth& t = truth[static_cast<std::size_t>(i)];
    t.buoy = i + 1;
    t.position = buoys[static_cast<std::size_t>(i)];
    const double a = kFirstBuoy + kBuoySpacing * i + lead;
    t.window_start = a - kWindowLength;
    t.window_end = a;
    // For example, with s = 45, n = 481 and a window starting a tenth of the way along the course,
    // the first frame is 45 + floor(48.1) = 93.
    t.first_frame = static_cast<int>(s + int_floor((a - kWindowLength) * n / kCourseLength));
    t.last_frame = static_cast<int>(s + int_floor(a * n / kCourseLength));

    // Simpson's rule over the window.
    constexpr int kSteps = 400;
    // Simpson's rule needs an even number of steps: the weights run 1, 4, 2, 4, ..., 4, 1.
    const double h = kWindowLength / kSteps;
    double sum = 0;
    for (int k = 0; k <= kSteps; ++k) {
      const double w = (k == 0 || k == kSteps) ? 1 : (k % 2 ? 4 : 2);
      sum += w * pass.path().offset(t.window_start + k * h);
    }
    // sum·h/3 is the integral over the window; dividing by the window's length gives the mean
    // offset.
    t.window_mean = sum * h / 3 / kWindowLength;

    double frames_sum = 0;
    // The sum is inclusive of both ends, so one offset is counted per frame in the plan.
    for (int f = t.first_frame; f <= t.last_frame; ++f) {
      frames_sum += pass.path().offset(pass.distance_at(f));
    }
    t.frames_mean = frames_sum / (t.last_frame - t.first_frame + 1);
    // Rounds half up to three decimals: 0.2345 becomes 0.235, and -0.2345 becomes floor(-234.0) /
    // 1000 = -0.234.
    const double rounded = int_floor(t.frames_mean * 1000 + 0.5) / 1000;
    // Flips the sign so that a positive value means toward the buoy: the even buoys flip when
    // coming toward the camera, the odd buoys when going away.
    const bool negate = dir == Direction::away ? (t.buoy % 2 == 1) : (t.buoy % 2 == 0);
    t.deviation = negate ? -rounded : rounded;
    if (t.deviation == 0) t.deviation = 0;  // no negative zero
    cumulative += t.deviation;
    t.cumulative = cumulative;
    // The warnings need strictly more than the limit, so a deviation of exactly 0.2 gives no
    // warning. The limits grow buoy by buoy.
    t.buoy_warning = t.deviation > 0.2;
    t.cumulative_warning = t.cumulative > kCumulativeLimit[i];
  }
  return truth;
}

Camera make_camera(const PassOptions& o) {
  const auto [num, den] = display_aspect(o);
  // The display aspect reaches the camera as a single ratio, for example 16 / 9.
  return Camera(o.camera, o.aim, o.fov_degrees, o.width, o.height,
                static_cast<double>(num) / den);
}

CameraMotion make_motion(const Pass& pass, const Camera& camera) {
  // The lead-in length is passed along because the sway is reached over the lead-in.
  return CameraMotion(pass.options().motion, camera, pass.options().lead_in);
}

// Checks run in a fixed order and the first failure is returned, so one message names one option.
std::string check_pass(const Pass& pass, const Camera& camera) {
  const PassOptions& o = pass.options();
  if (pass.frame_count() > 20000) {
    return "--speed: the pass would take more than 20000 frames; raise the speed or lower --fps";
  }
  // The loop reads entries 1 to 4 only, matching the names; entry 0 and the empty name go unused.
  const std::array<Point2, 5> gates = gate_buoys();
  static const char* const kNames[5] = {"", "upper right", "lower right", "upper left",
                                        "lower left"};
  for (int k = 1; k <= 4; ++k) {
    const Point2 g = gates[static_cast<std::size_t>(k)];
    const auto p = camera.project({g.x, g.y, 0});
    // A point the camera cannot project counts as outside the picture.
    if (!p || !inside(*p, camera)) {
      return std::string("--camera, --aim, --fov: the ") + kNames[k] +
             " gate buoy falls outside the picture";
    }
  }
  // Within the course the boat's centre and the top of its pylon stay in the picture.
  for (int f = pass.start_frame(); f <= pass.end_frame(); ++f) {
    const BoatState b = pass.boat(f);
    const auto foot = camera.project(b.centre);
    // Both the foot and the pylon's top must be seen, so a tall pylon near the top edge also
    // fails.
    const auto top = camera.project(b.centre + Vec3{0, 0, kPylonHeight});
    if (!foot || !top || !inside(*foot, camera) || !inside(*top, camera)) {
      return "--path: the boat leaves the picture at " + metres(b.distance) +
             " m from the entrance gate (offset " + metres(b.centre.x - kReferenceX) + " m)";
    }
  }
  for (const auto& [frame, file] : o.stills) {
    // Frames are numbered from 0, so frame_count itself is already out of range.
    if (frame < 0 || frame >= pass.frame_count()) {
      return "--still: frame " + std::to_string(frame) + " is not in the video (0 to " +
             std::to_string(pass.frame_count() - 1) + ")";
    }
    // The extension must be exactly ".png".
    if (file.extension() != ".png") return "--still: the picture file must end in .png";
  }
  // An empty string means the pass can be rendered.
  return {};
}

}  // namespace pathvane::render

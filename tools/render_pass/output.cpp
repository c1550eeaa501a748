/*
 * Renders a pass and writes every file it produces. render_pass builds the pass, the camera, its
 * motion and the scene, then paints each frame. Each frame goes to the video writer and to any PNG
 * stills asked for at that frame. After the video come the two CSV truth tables and the optional
 * setup file. PendingFiles gives each output a ".part" name and renames them all only at the end.
 * Any early return lets its destructor delete what was written, and format makes values that round
 * to zero from below print without a minus sign.
 */
#include "render_pass/output.h"

#include <cmath>
#include <cstdio>
#include <system_error>

#include "render_pass/scene.h"

namespace pathvane::render {
namespace {

// "runs/pass.avi" with "_frames.csv" gives "runs/pass_frames.csv"; the video's extension is
// dropped.
std::filesystem::path sibling(const std::filesystem::path& video, const char* suffix) {
  return video.parent_path() / (video.stem().string() + suffix);
}

// "pass.avi" gives "pass.avi.part" in the same directory, so the later rename stays within one
// directory.
std::filesystem::path temporary(const std::filesystem::path& file) {
  return file.parent_path() / (file.filename().string() + ".part");
}

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  std::string s = text;
  // -0.0000001 printed with %.6f reads "-0.000000"; the sign is dropped for that form and for the
  // four-decimal form.
  if (s == "-0.000000" || s == "-0.0000") s.erase(0, 1);
  return s;
}

std::string frames_csv(const Pass& pass, const Camera& camera, const CameraMotion& motion) {
  std::string text =
      "frame,time_s,distance_m,course_x,course_y,offset_m,video_x,video_y,twips_x,twips_y,"
      "pylon_top_x,pylon_top_y,camera_dx,camera_dy,camera_roll\r\n";
  // Where a course point is seen on a frame, through the lens and the sway.
  auto seen = [&](int f, Vec3 point) -> std::optional<PicturePoint> {
    // Projects through the real camera, then, unless the camera is still, through the sway of
    // frame f. If either step gives no point the result is empty, and the depth always comes from
    // the projection.
    const auto p = camera.project(point);
    if (!p || motion.still()) return p;
    const auto s = motion.seen(f, p->x, p->y);
    if (!s) return std::nullopt;
    return PicturePoint{s->x, s->y, p->depth};
  };
  for (int f = 0; f < pass.frame_count(); ++f) {
    const BoatState b = pass.boat(f);
    const auto foot = seen(f, b.centre);
    const auto top = seen(f, b.centre + Vec3{0, 0, kPylonHeight});
    // time_s is f/fps: frame 45 at 30 fps gives 1.5000.
    text += std::to_string(f) + "," + format("%.4f", static_cast<double>(f) / pass.options().fps) +
            "," + format("%.6f", b.distance) + "," + format("%.6f", b.centre.x) + "," +
            format("%.6f", b.centre.y) + "," + format("%.6f", b.centre.x - kReferenceX);
    if (foot && top) {
      const Twips t = camera.to_twips(foot->x, foot->y);
      text += "," + format("%.4f", foot->x) + "," + format("%.4f", foot->y) + "," +
              format("%.4f", t.x) + "," + format("%.4f", t.y) + "," + format("%.4f", top->x) + "," +
              format("%.4f", top->y);
    } else {
      // Six empty fields keep every row at the header's 15 columns when the foot or the pylon top
      // has no picture point.
      text += ",,,,,,";
    }
    const CameraShift shift = motion.shift_at(f);
    text += "," + format("%.6f", shift.dx) + "," + format("%.6f", shift.dy) + "," +
            format("%.8f", shift.roll) + "\r\n";
  }
  return text;
}

std::string buoys_csv(const Pass& pass) {
  std::string text =
      "buoy,buoy_x,buoy_y,window_start_m,window_end_m,start_frame,end_frame,first_frame,"
      "last_frame,window_mean_offset_m,frames_mean_offset_m,deviation_m,cumulative_m,"
      "buoy_warning,cumulative_warning\r\n";
  // start_frame and end_frame come from the pass, so they are the same on every row.
  for (const BuoyTruth& t : buoy_truth(pass)) {
    text += std::to_string(t.buoy) + "," + format("%.6f", t.position.x) + "," +
            format("%.6f", t.position.y) + "," + format("%.6f", t.window_start) + "," +
            format("%.6f", t.window_end) + "," + std::to_string(pass.start_frame()) + "," +
            std::to_string(pass.end_frame()) + "," + std::to_string(t.first_frame) + "," +
            std::to_string(t.last_frame) + "," + format("%.6f", t.window_mean) + "," +
            format("%.6f", t.frames_mean) + "," + format("%.3f", t.deviation) + "," +
            format("%.3f", t.cumulative) + "," + (t.buoy_warning ? "1" : "0") + "," +
            (t.cumulative_warning ? "1" : "0") + "\r\n";
  }
  return text;
}

// Files written so far under temporary names; removed unless committed.
class PendingFiles {
 public:
  // Removes every temporary name still listed. The error_code form never throws, so a file that is
  // already gone is ignored.
  ~PendingFiles() {
    std::error_code ignored;
    for (const auto& [temp, final_name] : files_) std::filesystem::remove(temp, ignored);
  }
  std::filesystem::path add(const std::filesystem::path& final_name) {
    files_.push_back({temporary(final_name), final_name});
    return files_.back().first;
  }
  // Renames in the order of add. It stops at the first failure and keeps the list, so the
  // destructor still removes the temporary names of the files not renamed.
  std::string commit() {
    for (const auto& [temp, final_name] : files_) {
      std::error_code ec;
      std::filesystem::rename(temp, final_name, ec);
      if (ec) return "\"" + final_name.string() + "\" could not be written: " + ec.message();
    }
    files_.clear();
    return {};
  }

 private:
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files_;
};

std::string write_text(const std::filesystem::path& file, const std::string& text) {
  // "wb" writes the CR LF line ends exactly as given. fclose is checked as well, because buffered
  // data can fail at close.
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return "\"" + file.string() + "\" could not be created";
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) return "\"" + file.string() + "\" could not be written";
  return {};
}

}  // namespace

std::filesystem::path frames_file(const std::filesystem::path& video) {
  return sibling(video, "_frames.csv");
}

std::filesystem::path buoys_file(const std::filesystem::path& video) {
  return sibling(video, "_buoys.csv");
}

pathvane::SetupFile standard_setup(const PassOptions& options, const std::string& file_name) {
  // The camera as the capture sees it: its pixels are capture pixels, and the capture
  // squeezes the picture as seen into 800 x 600.
  const auto [num, den] = display_aspect(options);
  const Camera camera(options.camera, options.aim, options.fov_degrees, kCaptureWidth,
                      kCaptureHeight, static_cast<double>(num) / den);
  pathvane::SetupFile setup;
  setup.file_name = file_name;
  // The description says "tower" only when all three coordinates equal kTowerCamera exactly.
  const bool tower = options.camera.x == kTowerCamera.x && options.camera.y == kTowerCamera.y &&
                     options.camera.z == kTowerCamera.z;
  // The suffix is empty at 4:3 (4*3 == 3*4); 16:9 gives 48 != 36 and the suffix " (seen at 16:9)".
  const std::string seen =
      num * 3 == den * 4 ? "" : " (seen at " + std::to_string(num) + ":" + std::to_string(den) + ")";
  setup.description = std::string("Standard course - gate buoys of the ") +
                      (tower ? "tower" : "sample") + " camera" + seen + " in an 800x600 capture";
  const std::array<Point2, 5> gates = gate_buoys();
  // The marks stand where the gate buoys are seen on the first frame: through the lens.
  const CameraMotion motion(options.motion, camera, 1);
  // k runs over 1..4 because gate_buoys leaves index 0 unused.
  for (int k = 1; k <= 4; ++k) {
    const Point2 g = gates[static_cast<std::size_t>(k)];
    const auto p = camera.project({g.x, g.y, 0});
    const auto s = p ? motion.seen(0, p->x, p->y) : std::nullopt;
    // A gate buoy with no picture point, through the lens or the sway, gets a default Twips.
    const Twips t = s ? camera.to_twips(s->x, s->y) : Twips{};
    // Rounds to 0.0001 twips: 1234.56789 becomes 1234.5679.
    const auto tidy = [](double v) { return std::round(v * 10000) / 10000; };
    setup.points[static_cast<std::size_t>(k)] = {tidy(t.x), tidy(t.y), g.x, g.y};
  }
  setup.coefficients = solve_calibration(setup.points).coefficients;
  setup.jump_x = 0;
  setup.jump_y = 0;
  setup.last_values = {10, 2, 1};
  return setup;
}

RenderResult render_pass(const PassOptions& options) {
  const Pass pass(options);
  const Camera camera = make_camera(options);
  // The pass and camera are checked before anything is written, so a rejected pass creates no
  // file.
  if (std::string error = check_pass(pass, camera); !error.empty()) return {false, error};

  PendingFiles pending;
  // The video is registered first, so a writer failure partway through still has its partial file
  // deleted.
  const std::filesystem::path video = pending.add(options.output);
  const CameraMotion motion = make_motion(pass, camera);
  // A camera with a lens or a sway paints the pinhole picture with a margin first.
  const Camera pinhole = motion.still() ? camera : motion.margin_camera(camera);
  const Scene scene(pass, pinhole);
  std::vector<std::uint8_t> rgb, painted;
  {
    // The braces end the writer, and with it the video file's handles, before the text files are
    // written and everything is renamed.
    const auto [aspect_num, aspect_den] = display_aspect(options);
    VideoWriter writer(video, options.codec, options.width, options.height, options.fps,
                       aspect_num, aspect_den);
    if (!writer.ok()) return {false, "--output: " + writer.error()};
    for (int f = 0; f < pass.frame_count(); ++f) {
      if (motion.still()) {
        scene.render(f, rgb);
      } else {
        scene.render(f, painted);
        motion.apply(f, painted, rgb);
      }
      if (!writer.add(rgb)) return {false, "--output: " + writer.error()};
      // Every still asked for at this frame is written from the same finished picture, after the
      // lens and sway.
      for (const auto& [frame, file] : options.stills) {
        if (frame != f) continue;
        const std::string error = write_png(pending.add(file), rgb, options.width, options.height);
        if (!error.empty()) return {false, "--still: " + error};
      }
    }
    if (!writer.finish()) return {false, "--output: " + writer.error()};
  }
  // The frames table uses the real camera, not the margin camera the scene is painted with.
  if (std::string e =
          write_text(pending.add(frames_file(options.output)), frames_csv(pass, camera, motion));
      !e.empty()) {
    return {false, "--output: " + e};
  }
  if (std::string e = write_text(pending.add(buoys_file(options.output)), buoys_csv(pass));
      !e.empty()) {
    return {false, "--output: " + e};
  }
  if (options.setup_file) {
    const std::filesystem::path temp = pending.add(*options.setup_file);
    const pathvane::SetupFile setup = standard_setup(options, options.setup_file->string());
    const std::string text = format_setup_file(setup);
    if (std::string e = write_text(temp, text); !e.empty()) return {false, "--setup-file: " + e};
  }
  // Nothing takes its final name until every file is complete.
  if (std::string e = pending.commit(); !e.empty()) return {false, e};
  return {};
}

}  // namespace pathvane::render

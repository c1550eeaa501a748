#pragma once
// The setup screen's check of its camera: once the set-up is complete, every surveyed
// buoy searched on the captured set-up frame and listed with its residual, the lens
// fitted over the buoys the operator keeps and, when it is well determined and worth more
// than a centimetre, taken into the calibration; and a click near a buoy snapped to the
// buoy's found centre at the water line.
#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "platform/captured_frame.h"
#include "screens/camera_check.h"

class QPainter;
class QThread;

namespace pathvane {

class BuoyList;

class SetupCameraCheck : public QObject {
  Q_OBJECT
 public:
  // The list is made on panel_parent; the check edits calibration.
  SetupCameraCheck(QWidget* panel_parent, Calibration& calibration);
  // Waits for a search under way: it works on copies only.
  ~SetupCameraCheck() override;

  BuoyList& list() { return *list_; }

  // The captured set-up frame the buoys are searched on.
  void set_capture(const CapturedFrame& capture);

  // The set-up was completed from the marks: the lens of any earlier check is gone; every
  // buoy is searched and the lens checked again.
  void check_completed();
  // A setup file was loaded: its lens stays unless the buoys on the frame determine one.
  void check_loaded();
  // The set-up is no longer complete: nothing found stands for it.
  void forget();

  // The found centre of a buoy near a click (twips), or nothing.
  std::optional<PicturePoint2> snap(double x_twips, double y_twips);

  const std::vector<CheckedBuoy>& buoys() const { return buoys_; }
  // A search of the buoys is under way (it runs off the interface thread: on a 4K frame it
  // takes longer than a frame of the interface may).
  bool searching() const { return searching_; }
  // Each found buoy as a small circle at its centre, kept ones solid.
  void paint(QPainter& painter) const;

 signals:
  // What is drawn changed.
  void changed();

 private:
  const cv::Mat& warmth();
  void search();
  // The search's result, on the interface thread; one of an older search is dropped.
  void searched(int generation, cv::Mat warmth, CaptureOnFrame geometry,
                std::vector<CheckedBuoy> buoys);
  void keep(int index, bool kept);
  // A buoy's radius on the frame (pixels) at a picture point, from the calibration at
  // hand; nothing without a usable one.
  std::optional<double> buoy_radius_at(double x_twips, double y_twips) const;
  // The lens fitted again over the kept buoys, taken into the calibration as the file
  // lens rule allows, and the list shown.
  void refit();

  Calibration& calibration_;
  BuoyList* list_ = nullptr;
  CapturedFrame capture_;
  CaptureOnFrame geometry_;
  cv::Mat warmth_;
  std::vector<CheckedBuoy> buoys_;
  bool from_file_ = false;  // the set-up came from a setup file
  bool searching_ = false;
  int generation_ = 0;      // of the latest search
  std::unique_ptr<QThread> worker_;
  SetupLens file_lens_;     // and that file's lens
};

}  // namespace pathvane

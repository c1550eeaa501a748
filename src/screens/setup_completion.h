#pragma once
// Complete on the setup screen, as far as the set-up goes: the mapping solved from the
// four gate marks and their survey values, grid 1 made to hold it, and the set-up named
// after where it came from: the setup file it was loaded from while its marks and values
// are still the file's, else the frame it was marked on by hand.
#include <string>
#include <utility>

#include "core/calibration.h"
#include "core/clock.h"

namespace pathvane {

class SetupCompletion {
 public:
  // typed_description: the grid description box; frame_number: the frame on show.
  SetupCompletion(std::string typed_description, long long frame_number, LocalTime when)
      : typed_description_(std::move(typed_description)),
        frame_number_(frame_number),
        when_(when) {}

  struct Outcome {
    bool solved = false;       // no unique solution leaves the calibration as it was
    bool hand_marked = false;  // grid 1 was named after the frame (its boxes to be shown)
  };
  // Solves the calibration's points; when solved, its coefficients are in use, grid 1
  // holds the set-up and the set-up is complete.
  Outcome complete(Calibration& calibration) const;

 private:
  // Names grid 1; true when the set-up was marked by hand.
  bool name_grid(Calibration& calibration) const;

  std::string typed_description_;
  long long frame_number_;
  LocalTime when_;
};

}  // namespace pathvane

#pragma once
// Starts the whole program in a fresh program folder and a fresh per-user folder, with
// recording dialogs and a fixed clock, and stops it afterwards.
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/program.h"
#include "core/clock.h"
#include "support/recording_dialogs.h"
#include "support/temp_folder.h"

namespace pathvane::testing {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program; call from the test (or from a SetUp override) after preparing
  // the program folder.
  Program& start();

  // Starts the program and goes to the video screen with file, as the operator does: the
  // file in the start screen's File Name, then Next Screen.
  VideoScreen& open_video_screen(const std::string& file);

  // Lets the event loop run until the program's measurement has ended (the operator's
  // actions come from the event loop meanwhile); fails the test if it does not end.
  void wait_for_measurement();

  // A top-level screen by its objectName.
  QWidget* screen(const char* name) const;

  // A control of a screen by objectName, failing the test when missing.
  template <typename T>
  T* control(const char* screen_name, const char* control_name) const {
    QWidget* s = screen(screen_name);
    EXPECT_NE(s, nullptr) << "no screen " << screen_name;
    if (!s) return nullptr;
    T* c = s->findChild<T*>(control_name);
    EXPECT_NE(c, nullptr) << "no control " << control_name << " on " << screen_name;
    return c;
  }

  // A working file (log, listing, pass file) as the program writes it: in the per-user
  // folder, never in the program folder.
  std::filesystem::path working_file(const std::string& name) const { return user_folder_ / name; }

  static LocalTime fixed_time() { return {2026, 3, 7, 9, 5, 0}; }

  TempFolder folder_;       // the program folder: the program's files, the test's videos
  TempFolder user_folder_;  // the per-user folder: the working files
  ScopedRecordingDialogs dialogs_;
  Program* program_ = nullptr;
};

}  // namespace pathvane::testing

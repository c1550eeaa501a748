/*
 * Sets up and tears down ProgramTest and provides the helpers tests use to start the program and
 * drive its screens. SetUp installs the fixed clock and the program folder and points the
 * data-folder environment variable at the per-user folder before any test calls start; TearDown
 * stops the program and then resets each of these.
 */
#include "support/program_fixture.h"

#include "app/measuring_cycle.h"
#include "platform/app_folders.h"
#include "screens/video_screen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace pathvane::testing {

void ProgramTest::SetUp() {
  set_clock([] { return fixed_time(); });
  set_program_folder(folder_.str());
  // The working files go where the environment says, as for an operator who sets it.
  qputenv(kDataFolderVariable, QByteArray::fromStdString(user_folder_.str()));
}

void ProgramTest::TearDown() {
  // The program is stopped first, while the folders and clock it started with are still set.
  stop_program();
  set_program_folder("");
  set_user_data_folder("");
  qunsetenv(kDataFolderVariable);
  set_clock(nullptr);
  QApplication::processEvents();
}

Program& ProgramTest::start() {
  program_ = &start_program();
  return *program_;
}

VideoScreen& ProgramTest::open_video_screen(const std::string& file) {
  start();
  // Both lookups go by objectName on the screen named Form1, and control records a test failure
  // when either one is missing.
  control<QLineEdit>("Form1", "txtCapturedFiles")->setText(QString::fromStdString(file));
  QTest::mouseClick(control<QPushButton>("Form1", "Command1"), Qt::LeftButton);
  return program_->video_screen();
}

void ProgramTest::wait_for_measurement() {
  const MeasuringCycle& cycle = program_->cycle();
  // Waits at most 600000 ms, ten minutes, and also stops early when the program has ended; in that
  // case the next assertion fails if the cycle is still running.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !cycle.running() || program_->ended(); }, 600000));
  ASSERT_FALSE(cycle.running()) << "the measurement did not end";
}

QWidget* ProgramTest::screen(const char* name) const {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == name) return w;
  }
  return nullptr;
}

}  // namespace pathvane::testing

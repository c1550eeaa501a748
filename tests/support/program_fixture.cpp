#include "support/program_fixture.h"

namespace pathvane::testing {

void ProgramTest::SetUp() {
  set_clock([] { return fixed_time(); });
  set_program_folder(folder_.str());
  set_user_data_folder(user_folder_.str());
}

void ProgramTest::TearDown() {
  stop_program();
  set_program_folder("");
  set_user_data_folder("");
  set_clock(nullptr);
  QApplication::processEvents();
}

Program& ProgramTest::start() {
  program_ = &start_program();
  return *program_;
}

QWidget* ProgramTest::screen(const char* name) const {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == name) return w;
  }
  return nullptr;
}

}  // namespace pathvane::testing

#pragma once
// The results screen "Results". Placeholder until the report lands.
#include <QWidget>

namespace pathvane {

class Program;

class ResultsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ResultsScreen(Program& program);

 private:
  Program& program_;
};

}  // namespace pathvane

/*
 * Shows the found buoys in a frame: show_buoys writes each buoy's row, its check box and the lens
 * line, and clear_buoys empties the rows. The itemChanged handler turns the operator's ticks into
 * kept_changed. filling_ is set only while this code edits the rows itself, so those edits are not
 * reported.
 */
#include "screens/buoy_list.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace pathvane {

BuoyList::BuoyList(QWidget* parent) : QFrame(parent) {
  setObjectName("fmCameraCheck");
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  lblLens_ = new QLabel(this);
  lblLens_->setObjectName("lblLens");
  lblLens_->setWordWrap(true);
  lstBuoys_ = new QListWidget(this);
  lstBuoys_->setObjectName("lstBuoys");
  layout->addWidget(lblLens_);
  layout->addWidget(lstBuoys_, 1);
  connect(lstBuoys_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // Text and check-state changes made by the code also fire itemChanged; filling_ drops them so
    // kept_changed comes only from the operator.
    if (filling_) return;
    emit kept_changed(lstBuoys_->row(item), item->checkState() == Qt::Checked);
  });
}

void BuoyList::show_buoys(const std::vector<CheckedBuoy>& buoys, const std::string& lens_text) {
  filling_ = true;
  lblLens_->setText(QString::fromStdString(lens_text));
  // Rows keep their place so the list does not jump under the operator's pointer.
  if (lstBuoys_->count() != static_cast<int>(buoys.size())) {
    lstBuoys_->clear();
    for (std::size_t i = 0; i < buoys.size(); ++i) lstBuoys_->addItem(QString());
  }
  for (std::size_t i = 0; i < buoys.size(); ++i) {
    const CheckedBuoy& b = buoys[i];
    QListWidgetItem* item = lstBuoys_->item(static_cast<int>(i));
    item->setText(QString::fromStdString(course::buoy_name(b.buoy) + ": " + checked_buoy_text(b)));
    const bool found = b.status == CheckedBuoy::Status::Found;
    // Only found buoys get a check box. Other rows stay enabled but cannot be checked, and
    // clearing their check-state data removes any box a reused row still had.
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (found) flags |= Qt::ItemIsUserCheckable;
    item->setFlags(flags);
    if (found) {
      item->setCheckState(b.kept ? Qt::Checked : Qt::Unchecked);
    } else {
      item->setData(Qt::CheckStateRole, QVariant());
    }
  }
  filling_ = false;
  show();
}

void BuoyList::clear_buoys(const std::string& lens_text) {
  filling_ = true;
  lstBuoys_->clear();
  lblLens_->setText(QString::fromStdString(lens_text));
  filling_ = false;
}

}  // namespace pathvane

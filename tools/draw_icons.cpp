// Draws the setup screen's two state icons and writes them as .ico files into the folder
// given on the command line: "face02.ico", a smiling face for a complete set-up, and
// "msgbox03.ico", a warning sign for a set-up that is not complete yet.
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

constexpr int kSize = 32;

QImage smiling_face() {
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 60, 0), 1.5));
  p.setBrush(QColor(255, 214, 0));
  p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 30, 0));
  p.drawEllipse(QRectF(9, 9, 4.5, 6));
  p.drawEllipse(QRectF(18.5, 9, 4.5, 6));
  p.setPen(QPen(QColor(40, 30, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(8, 8, 16, 15), -20 * 16, -140 * 16);
  return image;
}

QImage warning_sign() {
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath triangle;
  triangle.moveTo(16, 2);
  triangle.lineTo(30.5, 29);
  triangle.lineTo(1.5, 29);
  triangle.closeSubpath();
  p.setPen(QPen(QColor(120, 0, 0), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(230, 30, 30));
  p.drawPath(triangle);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(14.2, 10, 3.6, 11), 1.5, 1.5);
  p.drawEllipse(QRectF(14.2, 22.5, 3.6, 3.6));
  return image;
}

bool write_icon(const QImage& image, const QString& file) {
  QImageWriter writer(file, "ico");
  if (writer.write(image)) return true;
  std::fprintf(stderr, "draw_icons: %s: %s\n", qPrintable(file), qPrintable(writer.errorString()));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // makes the image format plugins available
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_icons FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const bool ok = write_icon(smiling_face(), folder + "/face02.ico") &&
                  write_icon(warning_sign(), folder + "/msgbox03.ico");
  return ok ? 0 : 1;
}

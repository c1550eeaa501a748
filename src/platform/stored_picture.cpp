/*
 * Turns a shown frame into the JPEG bytes a StoredPicture keeps, tagged with its frame and sample,
 * and reads those bytes back into an image; a failure either way gives an empty result.
 */
#include "platform/stored_picture.h"

#include <QBuffer>
#include <QByteArray>

namespace pathvane {

StoredPicture store_picture(const QImage& picture, long long frame, int sample) {
  StoredPicture stored;
  if (picture.isNull()) return stored;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The picture is made plain 24-bit RGB before encoding, whatever format it came in; if encoding
  // fails, the empty StoredPicture is returned without a frame or sample.
  if (!picture.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPG", kStoredPictureQuality)) {
    return stored;
  }
  stored.jpeg = bytes.toStdString();
  stored.frame = frame;
  stored.sample = sample;
  return stored;
}

QImage picture_of(const StoredPicture& stored) {
  if (stored.empty()) return {};
  QImage picture;
  picture.loadFromData(reinterpret_cast<const uchar*>(stored.jpeg.data()),
                       static_cast<int>(stored.jpeg.size()), "JPG");
  return picture;
}

}  // namespace pathvane

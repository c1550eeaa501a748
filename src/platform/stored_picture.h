#pragma once
// Captured pictures as the pass file keeps them: JPEG files. A picture of 800 x 600 is
// about 50 to 150 kB as JPEG at the quality used here, against 1.4 MB as raw pixels; the
// pictures only illustrate the printed record (the measurement is made on the capture
// itself), so the small loss of JPEG does no harm.
#include <QImage>

#include "core/run_state.h"

namespace pathvane {

inline constexpr int kStoredPictureQuality = 85;

// The picture as a stored picture of the frame (and sample); empty when there is no
// picture or it cannot be encoded.
StoredPicture store_picture(const QImage& picture, long long frame, int sample = 0);

// The stored picture's pixels; a null image when there is none or it cannot be read.
QImage picture_of(const StoredPicture& stored);

}  // namespace pathvane

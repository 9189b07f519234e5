#pragma once

#include <QIcon>
#include <QImage>

namespace tarvolin {

// A greyscale picture of a small satellite over the Earth's limb, 285 x 204 pixels, drawn here.
QImage SatellitePicture();

// The program's icon: the satellite alone.
QIcon SatelliteIcon();

} // namespace tarvolin

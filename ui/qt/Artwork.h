#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace bootwell {

// The wizard's pictures and icon, drawn in code so that they stay sharp at
// any size and need no image files next to the program.
class Artwork {
public:
    static constexpr QSize SetupPictureSize{164, 312};
    static constexpr QSize AboutPictureSize{51, 37};

    // The main dialog's left strip. The design is laid out for
    // SetupPictureSize; another size keeps the motif and stretches the
    // background, so the strip can fill whatever space the dialog font
    // gives it.
    static QPixmap SetupPicture(QSize size = SetupPictureSize);
    // The About box's picture.
    static QPixmap AboutPicture();
    // The application icon at one size: a simpler picture at 16 pixels and
    // below, where the badge would be a blur.
    static QPixmap Icon(int side);
    // The application icon at 16, 32 and 48 pixels.
    static QIcon AppIcon();
};

}  // namespace bootwell

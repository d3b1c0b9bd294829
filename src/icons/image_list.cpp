#include "image_list.h"

#include <QPainter>

namespace {

// Icons come in whatever sizes their authors drew; scaling keeps the proportions and centring
// keeps a narrow icon from sticking to one edge of the cell.
QPixmap FitInto(const QPixmap& source, QSize size) {
    if (source.size() == size) {
        return source;
    }
    const QPixmap scaled = source.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap fitted(size);
    fitted.fill(Qt::transparent);
    QPainter painter(&fitted);
    painter.drawPixmap((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2,
                       scaled);
    return fitted;
}

}  // namespace

TImageList::TImageList(QObject* parent) : TImageList(QSize(kDefaultSize, kDefaultSize), parent) {}

TImageList::TImageList(QSize image_size, QObject* parent)
    : QObject(parent), image_size_(image_size) {}

int TImageList::AddIcon(const QIcon& icon) {
    if (icon.isNull() || image_size_.isEmpty()) {
        return -1;
    }
    // Rendered at ratio 1: the list's size is in device pixels, like the images it replaces.
    const QPixmap rendered = icon.pixmap(image_size_, 1.0);
    if (rendered.isNull()) {
        return -1;
    }
    QPixmap image = FitInto(rendered, image_size_);
    image.setDevicePixelRatio(1.0);
    images_.push_back(std::move(image));
    return Count() - 1;
}

QPixmap TImageList::Pixmap(int index) const {
    return index >= 0 && index < Count() ? images_[index] : QPixmap();
}

QIcon TImageList::GetIcon(int index) const {
    const QPixmap image = Pixmap(index);
    return image.isNull() ? QIcon() : QIcon(image);
}

#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QVector>

// A list of same-sized images handed out by index, the way item views take their decorations.
// Images are only ever appended, so an index once handed out keeps naming the same image.
class TImageList : public QObject {
    Q_OBJECT

  public:
    static constexpr int kDefaultSize = 16;

    explicit TImageList(QObject* parent = nullptr);
    explicit TImageList(QSize image_size, QObject* parent = nullptr);

    int Count() const { return static_cast<int>(images_.size()); }
    int Width() const { return image_size_.width(); }
    int Height() const { return image_size_.height(); }
    QSize ImageSize() const { return image_size_; }

    // Appends the icon fitted to the image size; the new index, or -1 when it renders nothing.
    int AddIcon(const QIcon& icon);

    // Null for an index outside the list, so a caller holding -1 simply draws nothing.
    QPixmap Pixmap(int index) const;
    QIcon GetIcon(int index) const;

    // Called once the list's designed images are in place; later appends are the program's own.
    virtual void Loaded() {}

  private:
    QSize image_size_;
    QVector<QPixmap> images_;
};

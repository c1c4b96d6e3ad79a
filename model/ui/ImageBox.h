#pragma once
// A picture box: loads JPEG, BMP or PNG files and bytes (the format is taken from the content,
// never from the name), shows the picture fitted with its proportions kept, scales it and saves
// it as JPEG. A failed load returns false, leaves fileName() empty and the box empty; it never
// throws. EXIF rotation is not applied, so imageWidth()/imageHeight() are the stored size.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

class ImageBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int JpegQuality = 85;

    explicit ImageBox(QWidget* parent = nullptr);

    // "" clears the box and returns true.
    bool setFileName(const QString& path);
    QString fileName() const { return m_fileName; }
    // The bytes of a whole picture file; fileName() becomes fileName, the file they are a copy
    // of (none by default).
    bool loadFromMemory(const QByteArray& bytes, const QString& fileName = QString());
    void clear();

    bool isEmpty() const { return m_image.isNull(); }
    const QImage& image() const { return m_image; }
    int imageWidth() const { return m_image.width(); }
    int imageHeight() const { return m_image.height(); }
    // Scales to exactly width x height; ignored for a size below 1 or an empty box.
    void resizeImage(int width, int height);

    // JPEG file bytes of the current picture; empty when the box is empty.
    QByteArray saveJpeg() const;
    // Writes the JPEG atomically; false when the box is empty or the file cannot be written.
    bool saveJpegFile(const QString& path) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QString m_fileName;
};

// Writes the program's icon as the files an installation needs, into the directory given: the
// desktop's sizes as <N>x<N>/velomire.png, the same picture as scalable/velomire.svg (each pixel
// a square), and velomire.ico (one PNG-compressed 32 x 32 image) for the Windows resource.
// Usage: velomire_icon_files <directory>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cstdio>

#include "views/qt/velomire_icon.h"

namespace {

// The sizes of the freedesktop icon theme's hicolor directories that the desktop entry asks for.
constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

QByteArray PngBytes(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// Whole multiples keep the pixels sharp; the other sizes are smoothed.
QImage Scaled(const QImage& image, int size) {
  const bool multiple = size % image.width() == 0;
  return image.scaled(size, size, Qt::IgnoreAspectRatio,
                      multiple ? Qt::FastTransformation : Qt::SmoothTransformation);
}

// Each opaque pixel as a unit square, a row's run of one colour as one rectangle.
QByteArray SvgBytes(const QImage& image) {
  QByteArray svg = QStringLiteral(
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                       "viewBox=\"0 0 %1 %2\" shape-rendering=\"crispEdges\">\n")
                       .arg(image.width())
                       .arg(image.height())
                       .toUtf8();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width();) {
      const QRgb colour = image.pixel(x, y);
      int end = x + 1;
      while (end < image.width() && image.pixel(end, y) == colour) ++end;
      if (qAlpha(colour) != 0) {
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" fill=\"%4\"/>\n")
                   .arg(x)
                   .arg(y)
                   .arg(end - x)
                   .arg(QColor(colour).name())
                   .toUtf8();
      }
      x = end;
    }
  }
  return svg + "</svg>\n";
}

void AppendLittle16(QByteArray& out, quint16 value) {
  const quint16 little = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

void AppendLittle32(QByteArray& out, quint32 value) {
  const quint32 little = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// The ICO container: its header, one directory entry, then the PNG itself.
QByteArray IcoBytes(const QImage& image, const QByteArray& png) {
  constexpr quint32 kHeaderAndEntry = 6 + 16;
  QByteArray ico;
  AppendLittle16(ico, 0);  // reserved
  AppendLittle16(ico, 1);  // an icon
  AppendLittle16(ico, 1);  // one image
  ico.append(static_cast<char>(image.width()));
  ico.append(static_cast<char>(image.height()));
  ico.append('\0');         // no palette: the PNG holds true colour
  ico.append('\0');         // reserved
  AppendLittle16(ico, 1);   // colour planes
  AppendLittle16(ico, 32);  // bits per pixel of the PNG
  AppendLittle32(ico, static_cast<quint32>(png.size()));
  AppendLittle32(ico, kHeaderAndEntry);
  return ico + png;
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return !bytes.isEmpty() && QDir().mkpath(QFileInfo(path).path()) &&
         file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool WriteIconFiles(const QString& directory) {
  const QImage image = velomire::VelomireIconImage().convertToFormat(QImage::Format_ARGB32);
  for (const int size : kIconSizes) {
    const QString name = QStringLiteral("%1/%2x%2/velomire.png").arg(directory).arg(size);
    if (!WriteBytes(name, PngBytes(Scaled(image, size)))) return false;
  }
  return WriteBytes(directory + "/scalable/velomire.svg", SvgBytes(image)) &&
         WriteBytes(directory + "/velomire.ico", IcoBytes(image, PngBytes(image)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velomire_icon_files <directory>\n");
    return 2;
  }
  if (!WriteIconFiles(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "velomire_icon_files: cannot write the icon files\n");
    return 1;
  }
  return 0;
}

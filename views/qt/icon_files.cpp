// Writes the program's icon as the files the installation needs: a PNG for the desktop entry
// and, given a second path, an ICO (one PNG-compressed 32 x 32 image) for the Windows resource.
// Usage: velomire_icon_files <png> [<ico>]
#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <cstdio>

#include "views/qt/velomire_icon.h"

namespace {

QByteArray PngBytes(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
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

bool WriteBytes(const char* path, const QByteArray& bytes) {
  QFile file(QString::fromLocal8Bit(path));
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: velomire_icon_files <png> [<ico>]\n");
    return 2;
  }
  const QImage image = velomire::VelomireIconImage().convertToFormat(QImage::Format_ARGB32);
  const QByteArray png = PngBytes(image);
  if (png.isEmpty() || !WriteBytes(argv[1], png) ||
      (argc == 3 && !WriteBytes(argv[2], IcoBytes(image, png)))) {
    std::fprintf(stderr, "velomire_icon_files: cannot write the icon files\n");
    return 1;
  }
  return 0;
}

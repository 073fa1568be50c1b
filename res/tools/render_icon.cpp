// Build-time tool: renders the icon's SVG to one PNG per size.
//   render_icon <svg> <out-dir> <size>...   writes <out-dir>/<size>.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <svg> <out-dir> <size>...\n", argv[0]);
    return 2;
  }
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    // Text that is not a number becomes 0, which makes a null image; saving that fails, so the
    // tool ends with 1.
    const int size = QString::fromLatin1(argv[i]).toInt();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    // Drawing has to be finished before the image is saved.
    painter.end();
    const QString out =
        QString::fromLocal8Bit(argv[2]) + QLatin1Char('/') + QString::number(size) + ".png";
    // The first failed size stops the run; PNGs already written for earlier sizes stay in the
    // output directory.
    if (!image.save(out, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
      return 1;
    }
  }
  return 0;
}

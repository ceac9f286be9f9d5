// imagegen TABLE OUTDIR: draws every picture of the table into OUTDIR.
#include "tools/imagegen/Painters.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

// Reads the table first and draws nothing if it has an error; then each row that is not derived is
// drawn and written in table order. The first failure ends the run, and pictures written before it
// are not removed. The exit code is 2 for a wrong argument count, 1 for a failure.
int main(int argc, char** argv) {
    // The last argument 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: imagegen TABLE OUTDIR\n");
        return 2;
    }
    QString error;
    const QList<PictureRow> table = ReadPictureTable(QString::fromLocal8Bit(argv[1]), &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    int written = 0;
    for (const PictureRow& pic : table) {
        if (pic.derived()) continue;
        DrawnPicture drawn;
        if (!DrawPicture(pic, &drawn, &error) || !WritePicture(pic, drawn, out, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        ++written;
    }
    std::printf("%d pictures written to %s\n", written, qPrintable(out));
    return 0;
}

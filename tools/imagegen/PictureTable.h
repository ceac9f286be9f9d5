#pragma once
// The table of panel pictures (pictures.tsv): read by the generator and the
// tests alike, so a picture's name, size and mask are written down once.
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

struct PictureRow {
    QString name;
    int width = 0;
    int height = 0;
    QString mask;  // empty when the picture has none
    QString kind;
    QStringList args;
    QString origin;

    // Written by the program at start-up, not shipped.
    bool derived() const { return kind == QLatin1String("derived"); }
    bool has(const char* arg) const { return args.contains(QLatin1String(arg)); }
    int number(const char* key, int fallback) const {
        const QString prefix = QLatin1String(key) + QLatin1Char('=');
        for (const QString& a : args)
            if (a.startsWith(prefix)) return a.mid(prefix.size()).toInt();
        return fallback;
    }
};

// Reads the table; on a malformed line returns what was read so far and
// sets the error.
inline QList<PictureRow> ReadPictureTable(const QString& path, QString* error) {
    QList<PictureRow> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) *error = "cannot open " + path;
        return table;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    int line = 0;
    while (!in.atEnd()) {
        const QString text = in.readLine();
        ++line;
        if (text.isEmpty() || text.startsWith('#')) continue;
        const QStringList f = text.split('\t');
        bool okW = false, okH = false;
        PictureRow s;
        if (f.size() == 7) {
            s.name = f[0];
            s.width = f[1].toInt(&okW);
            s.height = f[2].toInt(&okH);
            s.mask = f[3] == "-" ? QString() : f[3];
            s.kind = f[4];
            s.args = f[5] == "-" ? QStringList() : f[5].split(' ', Qt::SkipEmptyParts);
            s.origin = f[6];
        }
        if (!okW || !okH || s.width <= 0 || s.height <= 0 || s.name.isEmpty()) {
            if (error) *error = QString("%1:%2: malformed row").arg(path).arg(line);
            return table;
        }
        table.append(s);
    }
    if (error) error->clear();
    return table;
}

inline const PictureRow* FindPicture(const QList<PictureRow>& table, const QString& name) {
    for (const PictureRow& s : table)
        if (s.name == name || s.mask == name) return &s;
    return nullptr;
}

#pragma once
#include <QString>
#include <QTemporaryDir>
#include <string>

// A fresh simulated instrument root for one test: sets WAVEGEN_ROOT to a new
// temporary folder and removes it afterwards.
class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    QString dir() const { return dir_.path(); }
    // Host path of a board path, e.g. file("/home/root/Parm.dat").
    QString file(const QString& boardPath) const { return dir_.path() + boardPath; }
    // Creates the parent folders of a board path and writes the bytes there.
    void write(const QString& boardPath, const QByteArray& bytes) const;
    QByteArray read(const QString& boardPath) const;
    bool exists(const QString& boardPath) const;

private:
    QTemporaryDir dir_;
    std::string previous_;
    bool hadPrevious_ = false;
};
